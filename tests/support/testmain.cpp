// Test main of the tests that use Qt: one private HOME per process and a QCoreApplication
// for tests that need an event loop.
#include "testenv.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    ScopedTestHome home;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

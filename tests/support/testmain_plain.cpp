// Test main of the tests that need only the standard library (the font file reader).
#include "testenv.h"
#include "testwatchdog.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    TestWatchdog::install();
    ScopedTestHome home;
    TestIsolation::install();
    return RUN_ALL_TESTS();
}

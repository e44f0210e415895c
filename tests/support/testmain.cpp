// Test main of the tests that use Qt: one private HOME per test case and a QCoreApplication
// for tests that need an event loop.
#include "qtisolation.h"
#include "testenv.h"
#include "testwatchdog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    TestWatchdog::install();
    ScopedTestHome home;
    TestIsolation::install();
    installQtIsolation();
    // TYPARIUM_TEST_GUI: a test that needs platform fonts runs itself again in a GUI application.
    std::unique_ptr<QCoreApplication> app(qEnvironmentVariableIsSet("TYPARIUM_TEST_GUI")
                                              ? new QGuiApplication(argc, argv)
                                              : new QCoreApplication(argc, argv));
    return RUN_ALL_TESTS();
}

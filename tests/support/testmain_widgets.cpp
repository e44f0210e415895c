// Test main of the tests of widgets: one private HOME per test case and a QApplication
// (offscreen in CTest) for menus, controls, fonts and pixmaps.
#include "qtisolation.h"
#include "testenv.h"
#include "testwatchdog.h"

#include "offscreenscreen.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    TestWatchdog::install();
    ScopedTestHome home;
    TestIsolation::install();
    installQtIsolation();
    // Test discovery runs the program without CTest's environment; never open a real display.
    useDesktopSizedOffscreenScreen(home.root());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

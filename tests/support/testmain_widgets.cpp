// Test main of the tests of widgets: one private HOME per test case and a QApplication
// (offscreen in CTest) for menus, controls, fonts and pixmaps.
#include "qtisolation.h"
#include "testenv.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <fstream>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    ScopedTestHome home;
    TestIsolation::install();
    installQtIsolation();
    // Test discovery runs the program without CTest's environment; never open a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen screen as large as a desktop's (its own default is 800 x 600, smaller
    // than the main window's layout), so that windows open as they do for a user.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const std::string config = home.root() + "/offscreen-screen.json";
        std::ofstream(config) << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1680,)"
                                 R"( "height": 1050, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

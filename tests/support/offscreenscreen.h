#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <fstream>
#include <string>

// The offscreen platform's screen made as large as a desktop's (its own default is 800 x 600,
// narrower than the main window's layout), so that windows open as they do for a user. The
// screen's description is written into `folder`; another platform is left as it is.
inline void useDesktopSizedOffscreenScreen(const std::string &folder)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return;
    const std::string config = folder + "/offscreen-screen.json";
    std::ofstream(config) << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": 1680,)"
                             R"( "height": 1050, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
}

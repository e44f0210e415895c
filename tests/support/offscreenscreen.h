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
    // At QT_SCALE_FACTOR the screen has that many more pixels, so that windows see the same
    // desktop at every scale, as a user does.
    bool scaled = false;
    const double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&scaled);
    const double scale = scaled && factor > 0 ? factor : 1.0;
    const std::string config = folder + "/offscreen-screen.json";
    std::ofstream(config) << R"({"screens": [{"name": "Desktop", "x": 0, "y": 0, "width": )" << int(1680 * scale)
                          << R"(, "height": )" << int(1050 * scale)
                          << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
}

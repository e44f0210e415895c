#pragma once

#include <QByteArray>
#include <QString>

class ApplicationDelegate;

// How the application takes up the web preview, which lives in a library of its own.
namespace WebPreviewInstall {
// Before the application object exists: the font scheme and shared GL contexts.
void prepareProcess();
// The menu command, the text service and the start-up option open the window.
void attach(ApplicationDelegate &delegate);
// Why the web engine cannot start in this process, empty when it can: Chromium ends the
// whole process when it runs as the administrator with its sandbox on.
QString whyEngineCannotStart(bool runsAsRoot, const QByteArray &disableSandbox,
                             const QByteArray &chromiumFlags);
}

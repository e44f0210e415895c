#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class CommandWindow;
class SourcesController;
class WebPreviewController;

// How the application takes up the web preview, which lives in a library of its own.
namespace WebPreviewInstall {
// Before the application object exists: the font scheme and shared GL contexts.
void prepareProcess();
// Once the main window stands: its "Web Preview" command and the start-up option open the
// window. Answers what opens it on a page, for the text service.
std::function<void(const QString &)> attach(CommandWindow &window, SourcesController *sources);
// The web preview's window, or null after telling the user why the engine cannot start.
WebPreviewController *open(SourcesController *sources);
// Why the web engine cannot start in this process, empty when it can: Chromium ends the
// whole process when it runs as the administrator with its sandbox on.
QString whyEngineCannotStart(bool runsAsRoot, const QByteArray &disableSandbox,
                             const QByteArray &chromiumFlags);
}

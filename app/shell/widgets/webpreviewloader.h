#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CommandWindow;
class SourcesController;
struct WebPreviewPluginEntry;

// The web preview and the store's web pages run in Qt WebEngine, which lives in a plug-in of
// its own: loading and starting the engine costs every start a few hundred milliseconds, so
// it is loaded when a web page is first asked for.
namespace WebPreviewLoader {
// Once the main window stands: its "Web Preview" command, the start-up option and the
// store's pages load the plug-in when used. Answers what opens the preview on a page.
std::function<void(const QString &)> attach(CommandWindow &window, SourcesController *sources);
// The plug-in, loaded on the first call; null when it cannot be loaded (`error` says why).
const WebPreviewPluginEntry *entry(QString *error = nullptr);
// Where the plug-in is looked for: beside the program, then where it is installed.
QStringList pluginPaths();
}

#pragma once

#include "activation/fontcontroller.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FontSet;
class LaunchWatcher;
class SpecialSet;

// What host requests, application sets and other programs' font requests keep in the source
// list: the request sets of each program and the application sets with their programs.
namespace HostActivation {

// The source list's request groups ("Global Requests" 51, "Plug-In Requests" 52) and
// "Application Sets" (30) by kind, also while the user hides them; unset, they are looked for
// below the engine's source-list root.
void setFixedItemProvider(std::function<std::shared_ptr<SpecialSet>(int type)> provider);

// Where the server containers activated for programs are kept while the application runs
// (the source list's tables): `record` adds to a program's entry, `take` empties it and
// answers what it held. Both may be called from any thread; unset, nothing is kept.
struct ServerRequestTables
{
    std::function<void(const QString &path, const FontContainerList &containers, bool fromPlugin)> record;
    std::function<FontContainerList(const QString &path, bool fromPlugin)> take;
};
void setServerRequestTables(ServerRequestTables tables);

// Records that the program at the path had the objects activated for it: their local
// containers join its request set under "Plug-In Requests" (fromPlugin) or "Global Requests",
// which is made when missing; server containers go to the program's entry of the server
// tables. System fonts and fonts in system folders are never recorded.
void addFontRequestForPath(const QString &path, const ActivationObjectList &objects,
                           bool fromPlugin);
// The request sets of one kind, in their order (empty without a source list).
QList<std::shared_ptr<FontSet>> requestSets(bool fromPlugin);
// The containers recorded for the program at the path.
FontContainerList recordedRequestContainers(const QString &path, bool fromPlugin);
// The server containers recorded for the program at the path, its entry emptied.
FontContainerList takeRecordedServerContainers(const QString &path, bool fromPlugin);

FontContainerPtr containerOf(const ActivationObject &object);

// One application set as the launch handling reads it: the programs (program files or
// desktop entries) and the fonts to activate when one starts / deactivate when all ended.
struct ApplicationSetEntry
{
    QStringList applicationPaths;
    FontContainerList autoactivateContainers;
    FontContainerList autodeactivateContainers;
};
// The application sets of the source list, in their order.
QList<ApplicationSetEntry> applicationSets();

// Follows program starts and ends from now on (the last step of start-up); the watcher is
// the application's one, for others that follow programs too.
LaunchWatcher *startWatchingApplicationLaunches(int intervalMilliseconds = 250);
// Whether a program (its file and desktop-entry id) is the one an application-set path names.
bool applicationPathNamesProgram(const QString &setPath, const QString &programPath,
                                 const QString &desktopId);
// The programs running at the watcher's last look (file and desktop-entry id).
QList<QPair<QString, QString>> runningPrograms();

} // namespace HostActivation

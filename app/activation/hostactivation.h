#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class LibraryObject;
using LibraryObjectPtr = std::shared_ptr<LibraryObject>;
using LibraryObjectList = QList<LibraryObjectPtr>;

// What host requests, application sets and other programs' font requests ask of the
// activation: the one place where they start activations and deactivations and record the
// requests in the source list.
namespace HostActivation {

// Activates the objects (containers and faces) for a host in the background; when done the
// host named by pluginInfo ("targetApp", "targetClass") gets 'TSBP'. False when nothing was
// to be done (the host is then released at once).
bool activateForPlugin(const LibraryObjectList &objects, const QVariantMap &pluginInfo);
// Activates the objects for an application set (never permanently), not waiting.
bool activateForApplicationSet(const LibraryObjectList &objects);
// Activates the objects for another program's font request and waits.
bool activateForSystemRequestAndWait(const LibraryObjectList &objects);
// Deactivates the objects; with wait, returns when they are inactive.
void deactivate(const LibraryObjectList &objects, bool waitUntilDone);

// Records that the application at the path asked for the objects (the font-request sets).
void addFontRequestForPath(const QString &path, const LibraryObjectList &objects,
                           bool fromPlugin);
// The requests recorded so far, per application path (plug-in requests when fromPlugin).
QList<FontContainerPtr> recordedRequestContainers(const QString &path, bool fromPlugin);

// Waits until no activation started here is running (tests, quit).
void waitForRunningActivations();

FontContainerPtr containerOf(const LibraryObjectPtr &object);

// One application set as the launch handling reads it: the programs (program files or
// desktop entries) and the fonts to activate when one starts / deactivate when all ended.
struct ApplicationSetEntry
{
    QStringList applicationPaths;
    LibraryObjectList autoactivateContainers;
    LibraryObjectList autodeactivateContainers;
};
using ApplicationSetsProvider = std::function<QList<ApplicationSetEntry>()>;
// The source list installs the reader of its application sets, in their order.
void setApplicationSetsProvider(ApplicationSetsProvider provider);
QList<ApplicationSetEntry> applicationSets();

// Follows program starts and ends from now on (the last step of start-up).
void startWatchingApplicationLaunches(int intervalMilliseconds = 250);
// Whether a program (its file and desktop-entry id) is the one an application-set path names.
bool applicationPathNamesProgram(const QString &setPath, const QString &programPath,
                                 const QString &desktopId);
// The programs running at the watcher's last look (file and desktop-entry id).
QList<QPair<QString, QString>> runningPrograms();

} // namespace HostActivation

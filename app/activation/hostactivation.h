#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>
#include <QVariantMap>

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

} // namespace HostActivation

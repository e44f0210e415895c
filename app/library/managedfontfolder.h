#pragma once

#include "library/librarytypes.h"

#include <QString>
#include <QStringList>

// Putting a container's files somewhere else: into the managed font folder in its
// INITIAL/TITLE layout, into a destination folder, or into a folder of the caller's.
// A container's files are all the files that travel with it (FontContainer::allFilePaths:
// its own files, metrics, outline files and resource-fork sidecars).
//
// Moves are whole or nothing: the move is written down (MoveJournal), every file is copied (or
// hard-linked) to its target, the container follows the new path, and the originals are
// removed once the library has committed it. When any file cannot be placed, what was placed
// is removed again, the originals stay, and the failure is reported through
// shouldProceedMoveOrCopyProcessAfterError.
namespace FileManager {

bool putContainerIntoAppSupport(const FontContainerPtr &container,
                                const QString &destination = QString());
// The full path the container's main file is to have in the layout under basePath; its
// folder is made. Empty when basePath exists but is not a folder (reported, left alone).
QString _createPathAndFoldersForContainer(const FontContainerPtr &container,
                                          const QString &basePath);
bool _moveContainer(const FontContainerPtr &container, const QString &path, bool refreshDB);
bool _copyContainer(const FontContainerPtr &container, const QString &path, bool refreshDB);
// Copies into a new numbered folder named after the title beside `path`; the container
// keeps its path.
bool copyContainer(const FontContainerPtr &container, const QString &path);
// Moves every file into the folder, replacing items of the same names atomically.
bool moveContainer(const FontContainerPtr &container, const QString &folder);

// The layout folder of a title under a base: base/INITIAL/TITLE (not numbered).
QString layoutFolderForTitle(const QString &basePath, const QString &title);

// Asks whether to go on after a failed move or copy: "no such file" goes on silently;
// anything else is shown in the critical alert and stops the task.
bool shouldProceedMoveOrCopyProcessAfterError(const QString &error, bool noSuchFile = false);

} // namespace FileManager

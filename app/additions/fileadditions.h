#pragma once

#include "fontfile/regularfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QFile;

// File-system operations used throughout the application: comparing files, unique names,
// removing emptied folders, display names, and finding font files in a selection.
// Every operation keeps no state and may run on any thread; paths are full paths.
//
// Linux keeps no Finder flags: the hidden flag is a leading dot of the name, the locked flag
// and custom folder icons do not exist, and no application registry answers for classic
// creator codes.
namespace FileManager {

// --- Opening outside files ---

// Opens an outside file (a font, a companion of one, a file chosen for import) for reading,
// only when it is a regular file: a FIFO, device or socket is refused without waiting on it
// (fontfile::RegularFile). False, with the reason in the user's words, when it is refused.
bool openRegularFile(QFile &file, const QString &path, QString *reason = nullptr);
// Why a file was not opened, in the user's words ("It is a named pipe (FIFO), ...").
QString refusalReason(fontfile::FileRefusal refusal, int errorNumber);

// --- Comparing and listing ---

// True when both files hold the same bytes (true at once for the same path).
bool compareFile(const QString &path, const QString &otherPath);
// The base path, then the base path's folder joined with each name not yet in the list.
QStringList makeFullPathsForFiles(const QStringList &fileNames, const QString &basePath);
// Full paths of the folder's direct entries (hidden ones included); empty and *ok false
// when the folder cannot be listed.
QStringList filesInFolder(const QString &folder, bool *ok = nullptr);

// True when `path` is `folder` itself or lies below it, compared component by component
// after making both absolute and clean ("/a/Fonts" is not inside "/a/Fonts2").
bool pathIsInsideFolder(const QString &path, const QString &folder);

// --- Removing ---

// Removes `folder` when it holds nothing but ".DS_Store" files and the names in `ownNames`
// (leftovers of the container that left it), then its parents while they are empty; with a
// `stopAt` only folders strictly inside it. `stopAt` itself, the home folder, the user's
// XDG folders (Desktop, Downloads, ...), the root, the system font folders and any folder
// named ".../Library/Fonts" are never removed. With an empty `stopAt` only `folder` is
// considered. True when `folder` was removed.
bool deleteFolderIfEmpty(const QString &folder, const QString &stopAt = QString(),
                         const QStringList &ownNames = QStringList());
// True when the path is a folder holding nothing but ".DS_Store".
bool folderIsEmpty(const QString &path);
// True when the item and everything below it may be deleted by this user.
bool isDeletableItemAtPath(const QString &path);

// --- Attributes ---

// The hidden flag is the name's leading dot: these never rename; they answer whether the
// item exists and has (makeFileInvisible) or lacks (makeFileVisible) that dot.
bool makeFileVisible(const QString &path);
bool makeFileInvisible(const QString &path);
// No locked flag on Linux: nothing to clear.
void unlockItemAtPathRecursive(const QString &path);
// Folders have no custom icons here: false when the image cannot be read, else true.
bool setIcon(const QString &imagePath, const QString &folder);

// The classic type code of a file: from Finder info when its resource-fork source carries
// one, else from the extension and the file's first bytes ('sfnt', 'FFIL', 'LWFN'); 0 when
// unknown.
quint32 fileTypeForPath(const QString &path);

// --- Names ---

QString appDisplayNameAtPath(const QString &path);
// The last component; without its extension unless the path is an existing folder.
QString specialDisplayNameAtPath(const QString &path);
// A default title for a set (collection) made from the paths.
QString titleForFiles(const QStringList &paths);
QString collectionTitleForFiles(const QStringList &paths);
// "/Network/Servers/..." as "/private/Network/Servers/..." when that folder exists.
QString advancedNetworkPath(const QString &path);

// --- Applications (no classic creator registry on Linux: nothing is found) ---

// The programs of the desktop entries whose program file or shown name contains `namePart`
// (any case) and that open documents with the extension (any program without one).
QStringList applicationsNamed(const QString &namePart, const QString &extension);

// --- Unique paths: the first candidate that does not exist yet, numbered from 2 ---

QString nonexistingPathForFolder(const QString &path); // "path 2"
QString validPathForFile(const QString &path);         // "Sample2.ttf"
QString validPathFromPath(const QString &path);        // "Sample.ttf 2"
QString validZipPathFromPath(const QString &path);     // "name.zip", "name 2.zip"

// --- Copying and moving single items, with the files that carry their resource fork ---

// Copies a file with its permissions and extended attributes (where its fork and Finder
// info may live). Refuses to overwrite. On failure nothing is left at `target`.
bool copyItemAtPath(const QString &source, const QString &target, QString *error = nullptr);
// Renames, or copies and removes the source across file systems. Refuses to overwrite.
bool moveItemAtPath(const QString &source, const QString &target, QString *error = nullptr);
// Removes a file or a whole folder.
bool removeItemAtPath(const QString &path, QString *error = nullptr);

// --- Finding font files ---

// A file of a selection that stood for a font file but could not be looked at (a metadata
// file that is a FIFO), with the reason in the user's words.
struct PassedOverFile
{
    QString path;
    QString reason;
};
using PassedOverFiles = QList<PassedOverFile>;

// Lower-cased extensions that make a file a font file.
const QStringList &fontFileExtensions();
// Appends the path, or the font file a "tpxfont" metadata file names, when it is a font file.
void __addPossibleFontPath(const QString &path, QStringList &array,
                           const QStringList &validExtensions,
                           PassedOverFiles *passedOver = nullptr);

// Every font file in or below the given files and folders; those passed over are appended
// to `passedOver` when given.
QStringList fullFontPathsInFolders(const QStringList &paths,
                                   PassedOverFiles *passedOver = nullptr);
// The tree of the selection: {"TITLE", "CONTENT", "SUB_ITEMS"}; an empty map when no font
// file was found. `numberOfFilesToImport` grows by the number of font files in the tree.
QVariantMap folderStructureWithFontPathsForFiles(const QStringList &paths,
                                                 int *numberOfFilesToImport,
                                                 PassedOverFiles *passedOver = nullptr);
QVariantMap _folderStructureWithFontPathsForDirectoryURL(const QString &folder,
                                                         int *numberOfFilesToImport,
                                                         const QStringList &validExtensions,
                                                         PassedOverFiles *passedOver = nullptr);
// The font file that a Mac PostScript outline file or a metadata file stands for; empty
// when none.
QString resolveFontpathIfLWFNOrTpxfont(const QString &path);
// True for a file that begins with the zip local-header signature.
bool isZipFile(const QString &path);

} // namespace FileManager

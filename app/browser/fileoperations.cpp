/*
 * Carries out the disk and clipboard side of removing, copying and pasting fonts. Removal runs
 * from a plan that splits the containers into refused and removable ones, through a question to
 * the user and the library's own removal, to trashing or deleting the files and then pruning
 * folders left empty. Pasting into a set reads one process-wide list of copied containers behind a
 * mutex. For a copy to disk, the destination is settled first and a filtered list then goes to the
 * exporter.
 */
#include "browser/fileoperations.h"

#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "library/fontcontainer.h"
#include "maintenance/trash.h"
#include "platform/paths.h"
#include "sets/containerexport.h"
#include "sets/fontset.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace FontFileOperations {

// Null and Nimbrel containers add no line, so a list of nothing else gives an empty text.
QString copiedPathsText(const FontContainerList &containers)
{
    QStringList lines;
    for (const FontContainerPtr &container : containers)
        if (container && !container->isNimbrel())
            lines.append(QLatin1Char('"') + container->path() + QLatin1Char('"'));
    return lines.join(QLatin1Char('\n'));
}

// Only looks at the disk and changes nothing. Null and Nimbrel containers land in neither half of
// the plan, so both halves can be empty for a list that is not.
RemovalPlan planRemoval(const FontContainerList &containers)
{
    RemovalPlan plan;
    for (const FontContainerPtr &container : containers) {
        if (!container || container->isNimbrel())
            continue;
        const QFileInfo file(container->path());
        // Removing a file needs write access to its folder.
        const bool mayDelete = !file.exists() || QFileInfo(file.absolutePath()).isWritable();
        // A file already gone counts as deletable, so its container can still leave the library. A
        // system font is refused even where its folder is writable.
        if (container->isSystemFont() || !mayDelete) {
            plan.refusedTitles.append(container->title());
        } else {
            plan.removable.append(container);
            plan.removableTitles.append(container->title());
        }
    }
    return plan;
}

// Ten titles are shown in full; of 13, the first ten are followed by "...and 3 more.", which gets
// a bullet like the rest.
QString listingOfTitles(const QStringList &titles)
{
    QStringList shown = titles;
    if (shown.size() > 10) {
        // Counted before the list is shortened; afterwards the difference would be 0.
        const qsizetype cut = shown.size() - 10;
        shown = shown.mid(0, 10);
        shown.append(QCoreApplication::translate("FontFileOperations", "...and %1 more.").arg(cut));
    }
    QStringList lines;
    for (const QString &title : std::as_const(shown))
        lines.append(QStringLiteral("• ") + title);
    return lines.join(QLatin1Char('\n'));
}

// Each file is tried on its own, so one failure does not keep the others back. A name that is
// skipped, such as a file already missing, appears in neither moved nor failed.
TrashResult trashContainerFiles(const FontContainerPtr &container, bool deleteInstead)
{
    TrashResult result;
    if (!container)
        return result;
    const QDir folder = QFileInfo(container->path()).absoluteDir();
    // Resolved once, so that a folder reached through a symbolic link still compares equal to the
    // resolved folder of each file.
    const QString canonicalFolder = QFileInfo(folder.absolutePath()).canonicalFilePath();
    for (const QString &name : container->fileNamesToRemove()) {
        // Only bare names pass: a separator or a dot name could lead out of the container's
        // folder.
        if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..")
            || name == QLatin1String("."))
            continue;
        const QString path = folder.filePath(name);
        const QFileInfo info(path);
        // A stored path is not trusted: only regular files that really lie in the folder.
        if (!info.exists() || info.isSymLink() || !info.isFile()
            || QFileInfo(info.absolutePath()).canonicalFilePath() != canonicalFolder)
            continue;
        QString reason;
        bool done = false;
        if (deleteInstead) {
            QFile file(path);
            done = file.remove();
            reason = file.errorString();
        } else {
            done = Trash::moveToTrash(path, &reason);
        }
        if (done) {
            result.moved.append(path);
        } else {
            // Every failed path is kept, but only the first reason that is not empty.
            result.failed.append(path);
            if (result.reason.isEmpty())
                result.reason = reason;
        }
    }
    // An emptied folder goes only inside the managed font folder, never one of the user's.
    const QString root = UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("fontFolderLocation"));
    if (!result.moved.isEmpty() && result.failed.isEmpty() && !root.isEmpty()
        && FileManager::pathIsInsideFolder(folder.absolutePath(), root))
        FileManager::deleteFolderIfEmpty(folder.absolutePath(), root);
    return result;
}

namespace {

// Guards g_pasteboard; hold it for every read and write of the list.
std::mutex g_pasteboardLock;
FontContainerList g_pasteboard;

// Empty when the path does not exist, which the callers rely on to stop.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Expects canonical paths. The added slash keeps out the root itself and its siblings: for
// /a/Fonts, /a/Fonts/x is inside, /a/FontsOld is not. Without the test for an empty root, every
// absolute path would count as inside.
bool isStrictlyInside(const QString &path, const QString &root)
{
    return !root.isEmpty() && path.startsWith(root + QLatin1Char('/'));
}

// Folders that belong to the user as a whole, never removed even inside the root.
bool isProtectedFolder(const QString &path)
{
    static const QStandardPaths::StandardLocation kinds[]
        = {QStandardPaths::HomeLocation,     QStandardPaths::DesktopLocation,
           QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
           QStandardPaths::MusicLocation,     QStandardPaths::PicturesLocation,
           QStandardPaths::MoviesLocation,    QStandardPaths::TempLocation};
    for (const auto kind : kinds)
        for (const QString &location : QStandardPaths::standardLocations(kind))
            if (canonical(location) == path)
                return true;
    return path == QLatin1String("/");
}

bool isMetricsFile(const QString &name)
{
    return name.endsWith(QLatin1String("afm"), Qt::CaseInsensitive);
}

} // namespace

void setContainersInPasteboard(const FontContainerList &containers)
{
    std::lock_guard guard(g_pasteboardLock);
    g_pasteboard = containers;
}

// Hands out a copy taken under the lock, so the caller can walk it without holding the lock.
FontContainerList containersInPasteboard()
{
    std::lock_guard guard(g_pasteboardLock);
    return g_pasteboard;
}

// The cast gives null for a null item or one that is no FontSet, and the type test then turns down
// a FontSet of another type. An empty pasteboard also answers false.
bool pasteIntoSet(const SourceItemPtr &set)
{
    const auto plain = std::dynamic_pointer_cast<FontSet>(set);
    const FontContainerList containers = containersInPasteboard();
    if (!plain || plain->type() != SourceItemTypeSet || containers.isEmpty())
        return false;
    plain->addContainers(containers);
    return true;
}

// Climbs from the folder towards the root and answers the removed folders, deepest first. With
// root /r and /r/a/b holding only .DS_Store, b goes, then a if nothing else is in it, and the walk
// ends at /r, which is not inside itself. An empty or missing root or folder removes nothing.
QStringList pruneEmptiedFolders(const QString &folder, const QString &root)
{
    QStringList removed;
    const QString top = canonical(root);
    QString current = canonical(folder);
    while (isStrictlyInside(current, top) && !isProtectedFolder(current)) {
        // Hidden and system entries are listed too, so that they count as content and keep the
        // folder.
        const QFileInfoList entries
            = QDir(current).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QStringList leftovers;
        // All entries are judged before the first is removed: one foreign file, subfolder or link
        // leaves the metrics files beside it in place.
        for (const QFileInfo &entry : entries) {
            const bool leftover = !entry.isSymLink() && entry.isFile()
                                  && (entry.fileName() == QLatin1String(".DS_Store") || isMetricsFile(entry.fileName()));
            if (!leftover)
                return removed;
            leftovers.append(entry.absoluteFilePath());
        }
        for (const QString &path : std::as_const(leftovers)) {
            // Metrics files go to the trash like the fonts they belonged to.
            const bool gone = isMetricsFile(path) ? QFile::moveToTrash(path) : QFile::remove(path);
            if (!gone)
                return removed;
        }
        // Removes only an empty folder, so a file that arrived after the listing ends the walk
        // here.
        if (!QDir().rmdir(current))
            return removed;
        removed.append(current);
        current = QFileInfo(current).absolutePath();
    }
    return removed;
}

// The result stays empty when nothing is removable, the user cancels or the library declines; no
// file has been touched by then. Without a removeFromLibrary callback the files go right after the
// question.
RemovalResult removeContainers(Prompt &prompt, const FontContainerList &containers, bool deleteInstead,
                               const std::function<bool(const FontContainerList &)> &removeFromLibrary,
                               const QString &managedRoot)
{
    RemovalResult result;
    const RemovalPlan plan = planRemoval(containers);
    if (!plan.refusedTitles.isEmpty()) {
        const char *format = deleteInstead
                                 ? "You can't delete the following font files because of insufficient privileges:\n\n%@"
                                 : "You can't move the following font files to the trash because of insufficient "
                                   "privileges:\n\n%@";
        prompt.alert(localizedString("Warning"),
                     localizedString(format).replace(QLatin1String("%@"), listingOfTitles(plan.refusedTitles)),
                     {localizedString("OK")}, Prompt::Style::Critical);
    }
    if (plan.removable.isEmpty()) {
        prompt.beep();
        return result;
    }
    const char *question = deleteInstead
                               ? "Do you really want to remove these fonts from Typarium and delete the font files "
                                 "from the hard disk?\n\n%@\n\nPlease note that you can't undo this operation."
                               : "Do you really want to remove these fonts from Typarium and move the font files to "
                                 "the trash?\n\n%@";
    // The confirming button must stay first: any answer but index 0 leaves everything as it is.
    const QStringList buttons{localizedString(deleteInstead ? "Delete" : "Move to Trash"), localizedString("Cancel")};
    if (prompt.alert(localizedString("Proceed?"),
                     localizedString(question).replace(QLatin1String("%@"), listingOfTitles(plan.removableTitles)),
                     buttons, Prompt::Style::Critical)
        != 0)
        return result;
    // The files stay until the library has let go of the containers.
    if (removeFromLibrary && !removeFromLibrary(plan.removable))
        return result;
    // Lists what left the library, including containers whose files then could not be removed;
    // those paths are in failed.
    result.removed = plan.removable;
    for (const FontContainerPtr &container : plan.removable) {
        const TrashResult trashed = trashContainerFiles(container, deleteInstead);
        result.moved += trashed.moved;
        result.failed += trashed.failed;
        // Runs after each container. Of two fonts sharing a folder, the first pass stops at the
        // second's file, and the second pass can clear the folder.
        result.prunedFolders += pruneEmptiedFolders(QFileInfo(container->path()).absolutePath(), managedRoot);
    }
    return result;
}

// The desktop needs no question and is created if missing. Otherwise the user chooses, starting at
// home; copyToFolder turns down an empty answer.
QString copyDestinationFolder(Prompt &prompt, CopyDestination destination)
{
    if (destination == CopyDestination::Desktop) {
        const QString desktop = Paths::desktopDirectory();
        QDir().mkpath(desktop);
        return desktop;
    }
    return prompt.chooseFolder(localizedString("Select Destination Folder"), localizedString("Copy To:"),
                               localizedString("Copy"), QDir::homePath());
}

bool copyToFolder(const FontContainerList &containers, const QString &name, int sourceType,
                  const QString &folder, bool asArchive)
{
    // A server's fonts leave it only through its own export right.
    static const QList<int> serverSources{111, 112, 120, 121, 122};
    // Refused without a beep, unlike a copy that fails below.
    if (serverSources.contains(sourceType) || folder.isEmpty())
        return false;
    // Null, server and repeated containers drop out and the order stays: A, null, B, A becomes A,
    // B.
    FontContainerList copied;
    for (const FontContainerPtr &container : containers)
        if (container && !container->isOnServer() && !copied.contains(container))
            copied.append(container);
    if (FileManager::copyContainers(copied, folder,
                                    asArchive ? FileManager::ExportZipArchive : FileManager::ExportFolder, name))
        return true;
    // Nothing to copy: the copier's notice says so.
    Prompt::current().beep();
    return false;
}

} // namespace FontFileOperations

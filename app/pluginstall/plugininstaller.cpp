/*
 * Installs a plug-in from a zip archive into the plug-in folder of its host application, and
 * removes it again. Both operations prepare their work in a work folder made for the destination
 * and change the installed copy only by renaming. install() checks the row, unpacks, adds the Qt
 * libraries if wanted and then swaps the copies; the first step that fails ends it with an outcome
 * and a message. A default-made Result stands for success.
 */
#include "pluginstall/plugininstaller.h"

#include "additions/workfolder.h"
#include "additions/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace PluginInstall {

namespace {

Result failure(Outcome outcome, const QString &message)
{
    return Result{outcome, message};
}

// Uses lstat(), which does not follow links, so a link whose target is gone still counts as
// existing and is moved aside or replaced like any other entry.
bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// A link to a folder is not a real folder here. removeItem() depends on this to unlink such a link
// instead of emptying the folder behind it.
bool isRealFolder(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes a file, a link (never what it leads to) or a folder tree.
bool removeItem(const QString &path)
{
    if (isRealFolder(path))
        return QDir(path).removeRecursively();
    // An item that is already gone counts as removed.
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

// A plain rename(2): it fails between file systems and does not replace a folder that has
// contents, which is why callers clear the target first.
bool renameItem(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

UnpackLimits pluginLimits()
{
    UnpackLimits limits;
    // This is 2,147,483,648 bytes, or 2 GiB, one more than a 32-bit int can hold; the LL suffix
    // makes the multiplication 64-bit.
    limits.maxUnpackedBytes = 2048LL * 1024 * 1024;
    limits.tooLargeReason = QStringLiteral("it is too large");
    return limits;
}

QString extractFailed(const QString &archive, const QString &folder)
{
    return QStringLiteral("Extracting file '%1' to '%2' failed!").arg(archive, folder);
}

// Moves every entry of `from` into `to`, which is made when missing.
bool mergeInto(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    // Hidden adds dot files and System adds broken links and special files, which entryList()
    // would otherwise leave out.
    const QStringList names =
        QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString target = to + QLatin1Char('/') + name;
        // An entry of the same name is replaced as a whole, not merged: if both sides have a
        // folder "A", the old "A" and everything in it goes. A failure part way leaves `to` half
        // merged, which install() can accept because it merges into the unpacked copy, not the
        // installed one.
        if (exists(target) && !removeItem(target))
            return false;
        if (!renameItem(from + QLatin1Char('/') + name, target))
            return false;
    }
    return true;
}

} // namespace

Result install(const ExternalPlugInsController &package, const PluginRow &row)
{
    // The name is checked first because it becomes part of the archive name and of paths further
    // down.
    if (!PluginPackage::isValidPluginFilename(row.pluginFilename))
        return failure(Outcome::NoFilename,
                       QStringLiteral("PlugIn has no filename: %1").arg(row.pluginFilename));
    const QString archive = package.pathForResource(row.pluginFilename, QStringLiteral("zip"));
    if (archive.isEmpty())
        return failure(Outcome::ArchiveMissing,
                       QStringLiteral("PlugIn '%1.zip' not found in PlugIns.bundle!")
                           .arg(row.pluginFilename));
    const QString destination = row.applicationPluginDestination;
    const QString target = row.pluginPath();
    // The order matters: empty and placeholder destinations are turned away before mkpath() could
    // create a folder for them, and writability is tested once the folder exists.
    if (destination.isEmpty() || destination == ExternalPlugInsController::placeholderString()
        || !QDir().mkpath(destination) || !QFileInfo(destination).isWritable())
        return failure(Outcome::NotWritable,
                       QStringLiteral("Could not write to folder '%1'").arg(destination));

    // Made for the destination instead of a general temporary folder, since the renames below work
    // only within one file system.
    const WorkFolder work(destination, QStringLiteral("typarium-install"));
    if (!work.isValid())
        return failure(Outcome::NotWritable,
                       QStringLiteral("Could not write to folder '%1'").arg(destination));

    // Everything is unpacked and checked before the installed copy is touched.
    UnpackBudget budget;
    const QString unpacked = work.path(QStringLiteral("unpacked"));
    QString reason;
    const QString newCopy = unpacked + QLatin1Char('/') + row.pluginFilename;
    // The archive must hold an entry with the plug-in's own name at its top level: for
    // "Foo.plugin", the archive "Foo.plugin.zip" has to unpack to "unpacked/Foo.plugin".
    if (!unpackZipArchive(archive, unpacked, budget, pluginLimits(), &reason) || !exists(newCopy))
        return failure(Outcome::ExtractFailed, extractFailed(archive, destination));
    if (row.installLibQt) {
        const QString qtArchive = package.pathForResource(QStringLiteral("libqt"), QStringLiteral("zip"));
        // Used only in the error message, where it names the final place; the libraries themselves
        // go into the new copy.
        const QString frameworks = target + QStringLiteral("/Contents/Frameworks/");
        const QString qtFolder = work.path(QStringLiteral("libqt"));
        // The libraries go inside the plug-in, so it has to be a real folder; with a link, the
        // merge would write to wherever the link leads.
        if (qtArchive.isEmpty() || !isRealFolder(newCopy)
            || !unpackZipArchive(qtArchive, qtFolder, budget, pluginLimits(), &reason)
            || !mergeInto(qtFolder, newCopy + QStringLiteral("/Contents/Frameworks")))
            return failure(Outcome::ExtractFailed,
                           extractFailed(qtArchive.isEmpty() ? QStringLiteral("libqt.zip") : qtArchive,
                                         frameworks));
    }

    // The old copy steps aside, the new one moves in; the old one comes back on failure.
    const QString aside = work.path(QStringLiteral("previous"));
    // Noted before the rename, because afterwards the target is gone either way. On a first
    // installation it is false and there is nothing to bring back.
    const bool hadCopy = exists(target);
    if (hadCopy && !renameItem(target, aside))
        return failure(Outcome::CannotRemoveOld,
                       QStringLiteral("Could not remove file at path '%1'").arg(target));
    if (!renameItem(newCopy, target)) {
        if (hadCopy)
            renameItem(aside, target);
        return failure(Outcome::ExtractFailed, extractFailed(archive, destination));
    }
    return Result{};
}

Result remove(const PluginRow &row)
{
    const QString destination = row.applicationPluginDestination;
    // Unlike install(), this does not create a missing destination; it reports the plug-in as not
    // installed. The filename is checked before pluginPath() is looked up on disk.
    if (destination.isEmpty() || destination == ExternalPlugInsController::placeholderString()
        || !isRealFolder(destination) || !PluginPackage::isValidPluginFilename(row.pluginFilename)
        || !exists(row.pluginPath()))
        return failure(Outcome::NotInstalled,
                       QStringLiteral("Application not found or PlugIn not installed"));
    const QString target = row.pluginPath();
    const QString cannotRemove = QStringLiteral("Could not remove file at path '%1'").arg(target);
    // Out of the host's sight in one step, then deleted: a host never sees half a plug-in.
    const WorkFolder work(destination, QStringLiteral("typarium-install"));
    // The rename decides the result: once it succeeds, the plug-in's path is free and the removal
    // counts as done.
    if (!work.isValid() || !renameItem(target, work.path(QStringLiteral("removed"))))
        return failure(Outcome::CannotRemoveOld, cannotRemove);
    return Result{};
}

} // namespace PluginInstall

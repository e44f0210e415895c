#include "library/managedfontfolder.h"

#include "library/engineaccess.h"
#include "additions/fileadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/movejournal.h"
#include "additions/userdefaults.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace FileManager {

namespace {

const QString kAdobeFonts = QStringLiteral("/Library/Application Support/Adobe/Fonts");

QString folderOf(const QString &path) { return QFileInfo(path).path(); }

QString managedRoot()
{
    return UserDefaults::standardUserDefaults().stringForKey("fontFolderLocation");
}

// Where a file of the container lands when its main file goes to `targetMain`: beside it
// under its own relative name; the main file and its sidecars take the target's name.
QString targetFor(const QString &source, const QString &sourceFolder, const QString &mainName,
                  const QString &targetMain)
{
    const QString targetFolder = folderOf(targetMain);
    const QString targetName = QFileInfo(targetMain).fileName();
    QString relative = QDir(sourceFolder).relativeFilePath(source);
    if (relative == mainName)
        relative = targetName;
    else if (relative == "._" + mainName)
        relative = "._" + targetName;
    else if (relative == ".AppleDouble/" + mainName)
        relative = ".AppleDouble/" + targetName;
    return targetFolder + '/' + relative;
}

struct Placement
{
    QStringList sources;
    QStringList targets;
};

Placement plan(const FontContainer &container, const QString &targetMain)
{
    Placement placement;
    const QString sourceFolder = folderOf(container.path());
    const QString mainName = QFileInfo(container.path()).fileName();
    for (const QString &source : container.allFilePaths()) {
        placement.sources.append(source);
        placement.targets.append(targetFor(source, sourceFolder, mainName, targetMain));
    }
    return placement;
}

// Puts every source at its target (a hard link where allowed, else a copy). All or nothing:
// on failure the targets made so far are removed again and the error is answered.
bool placeAll(const Placement &placement, bool preferLink, QString *error)
{
    for (const QString &target : placement.targets) {
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            *error = QStringLiteral("%1: %2").arg(target, QString::fromLocal8Bit(strerror(EEXIST)));
            return false;
        }
    }
    QStringList made;
    for (qsizetype i = 0; i < placement.sources.size(); ++i) {
        const QString &source = placement.sources[i];
        const QString &target = placement.targets[i];
        bool ok = QDir().mkpath(folderOf(target));
        if (!ok)
            *error = QStringLiteral("%1: %2").arg(folderOf(target), localizedString("could not create the folder"));
        if (ok && preferLink && !QFileInfo(source).isDir()
            && link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
            made.append(target);
            continue;
        }
        if (ok)
            ok = copyItemAtPath(source, target, error);
        if (!ok) {
            for (const QString &placed : std::as_const(made))
                removeItemAtPath(placed);
            return false;
        }
        made.append(target);
    }
    return true;
}

void removeOriginals(const Placement &placement, const QString &oldFolder)
{
    QStringList ownNames;
    for (const QString &source : placement.sources) {
        QString error;
        if (!removeItemAtPath(source, &error))
            qWarning() << "Could not remove the moved original" << error;
        ownNames.append(QFileInfo(source).fileName());
    }
    // Emptied folders go only inside the managed font folder: a user's folder that held the
    // font (Downloads, Desktop, any of their own) stays.
    const QString root = managedRoot();
    if (root.isEmpty() || !pathIsInsideFolder(oldFolder, root))
        return;
    QDir(oldFolder).rmdir(".AppleDouble"); // only when the move emptied it
    deleteFolderIfEmpty(oldFolder, root, ownNames);
}

bool sameItem(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

bool shouldProceedMoveOrCopyProcessAfterError(const QString &error, bool noSuchFile)
{
    // The engine decides: it also stops the running import on a real error.
    return EngineAccess::current().shouldProceedMoveOrCopyProcessAfterError(error, noSuchFile);
}

QString layoutFolderForTitle(const QString &basePath, const QString &title)
{
    const QString name = stringByReplacingSlashWithColon(title);
    const QString upper = name.toUpper();
    const QChar first = upper.isEmpty() ? QChar() : upper.at(0);
    const bool letter = first >= QLatin1Char('A') && first <= QLatin1Char('Z');
    const QString initial = letter ? QString(first) : QStringLiteral("OTHER");
    if (name.isEmpty())
        return basePath + '/' + initial;
    // A title of dots alone would name the folder itself or its parent.
    const QString safe = (name == "." || name == "..") ? QStringLiteral("OTHER") : name;
    return basePath + '/' + initial + '/' + safe;
}

QString _createPathAndFoldersForContainer(const FontContainerPtr &container,
                                          const QString &basePath)
{
    const QFileInfo base(basePath);
    if (base.exists() && !base.isDir()) {
        // Never delete what the preference names by mistake.
        shouldProceedMoveOrCopyProcessAfterError(
            localizedString("\"%1\" is not a folder.").arg(basePath));
        return {};
    }
    if (!base.exists() && !QDir().mkpath(basePath)) {
        shouldProceedMoveOrCopyProcessAfterError(
            localizedString("The folder \"%1\" could not be created.").arg(basePath));
        return {};
    }
    const QString folder = validPathFromPath(layoutFolderForTitle(basePath, container->title()));
    QDir().mkpath(folder);
    return folder + '/' + container->mainFilename();
}

bool _moveContainer(const FontContainerPtr &container, const QString &path, bool refreshDB)
{
    if (!container || path.isEmpty())
        return false;
    const QString oldPath = container->path();
    if (sameItem(oldPath, path))
        return false;
    const Placement placement = plan(*container, path);
    if (placement.sources.isEmpty()) {
        shouldProceedMoveOrCopyProcessAfterError(oldPath, true);
        return false;
    }
    QString error;
    // Written down before anything moves: whatever ends the program, the next start finds the
    // files in the library or puts them back.
    const MoveJournal::Entry entry{placement.sources, placement.targets, true};
    if (refreshDB && !MoveJournal::shared().record(entry, &error)) {
        shouldProceedMoveOrCopyProcessAfterError(error);
        return false;
    }
    if (!placeAll(placement, true, &error)) {
        if (refreshDB)
            MoveJournal::shared().forget(entry);
        shouldProceedMoveOrCopyProcessAfterError(error);
        return false;
    }
    if (!refreshDB) {
        removeOriginals(placement, folderOf(oldPath));
        return true;
    }
    container->updatePathTo(path);
    // The originals go once the library holds the new path.
    const QString oldFolder = folderOf(oldPath);
    MoveJournal::shared().followed(entry, !DBController::sharedController().transactionIsRunning(),
                                   [placement, oldFolder] { removeOriginals(placement, oldFolder); });
    return true;
}

bool _copyContainer(const FontContainerPtr &container, const QString &path, bool refreshDB)
{
    if (!container || !QFileInfo::exists(container->path()) || path.isEmpty())
        return false;
    const Placement placement = plan(*container, path);
    QString error;
    // A copy the library never came to hold is taken away again at the next start.
    const MoveJournal::Entry entry{placement.sources, placement.targets, false};
    if (refreshDB && !MoveJournal::shared().record(entry, &error)) {
        shouldProceedMoveOrCopyProcessAfterError(error);
        return false;
    }
    if (!placeAll(placement, false, &error)) {
        if (refreshDB)
            MoveJournal::shared().forget(entry);
        shouldProceedMoveOrCopyProcessAfterError(error);
        return false;
    }
    for (const QString &target : placement.targets)
        makeFileVisible(target);
    if (refreshDB) {
        container->updatePathTo(path);
        MoveJournal::shared().followed(entry, !DBController::sharedController().transactionIsRunning(), {});
    }
    return true;
}

bool copyContainer(const FontContainerPtr &container, const QString &path)
{
    if (!container)
        return false;
    const QString folder = validPathFromPath(
        folderOf(path) + '/' + stringByReplacingSlashWithColon(container->title()));
    QDir().mkpath(folder);
    return _copyContainer(container, folder + '/' + QFileInfo(path).fileName(), false);
}

bool moveContainer(const FontContainerPtr &container, const QString &folder)
{
    if (!container)
        return false;
    const QString oldFolder = folderOf(container->path());
    // Moving onto itself would remove the very files it moves.
    if (sameItem(oldFolder, folder))
        return true;
    const QString target = folder + '/' + container->mainFilename();
    Placement placement = plan(*container, target);
    if (placement.sources.isEmpty())
        return false;
    // Place every file under a private name first, then rename over the old items: a reader
    // sees either the old file or the new one, and a failure leaves the old ones.
    Placement staged = placement;
    const QString stamp = QStringLiteral(".tpx-%1-").arg(getpid());
    for (QString &name : staged.targets)
        name = folderOf(name) + '/' + stamp + QFileInfo(name).fileName();
    QString error;
    if (!placeAll(staged, true, &error)) {
        shouldProceedMoveOrCopyProcessAfterError(error);
        return false;
    }
    for (qsizetype i = 0; i < staged.targets.size(); ++i) {
        if (rename(QFile::encodeName(staged.targets[i]).constData(),
                   QFile::encodeName(placement.targets[i]).constData())
            != 0) {
            error = QStringLiteral("%1: %2").arg(placement.targets[i],
                                                 QString::fromLocal8Bit(strerror(errno)));
            for (qsizetype j = i; j < staged.targets.size(); ++j)
                removeItemAtPath(staged.targets[j]);
            // The files renamed so far are whole copies; the container stays where it was.
            shouldProceedMoveOrCopyProcessAfterError(error);
            return false;
        }
    }
    container->updatePathTo(target);
    // The layout folder it leaves goes too once empty, up to the managed root.
    removeOriginals(placement, oldFolder);
    return true;
}

bool putContainerIntoAppSupport(const FontContainerPtr &container, const QString &destination)
{
    if (!container || container->isInSystemFolder())
        return false;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool move = defaults.integerForKey("manageFontsOption") != 0;
    if (!destination.isEmpty()) {
        const QString target = _createPathAndFoldersForContainer(container, destination);
        if (target.isEmpty())
            return false;
        return move ? _moveContainer(container, target, true)
                    : _copyContainer(container, target, true);
    }
    if (!defaults.boolForKey("manageFonts"))
        return false;
    const QString base = defaults.stringForKey("fontFolderLocation");
    if (base.isEmpty())
        return false;
    const QString path = container->path();
    if (EngineAccess::current().pathIsOnValidVolume(path)) {
        const QString store = defaults.stringForKey("storeFontFolder");
        if (pathIsInsideFolder(path, base) || pathIsInsideFolder(path, kAdobeFonts)
            || (!store.isEmpty() && pathIsInsideFolder(path, store)))
            return false;
        const QString target = _createPathAndFoldersForContainer(container, base);
        if (target.isEmpty())
            return false;
        return move ? _moveContainer(container, target, true)
                    : _copyContainer(container, target, true);
    }
    // A volume that may go away is never moved from, only copied.
    const QString target = _createPathAndFoldersForContainer(container, base);
    return !target.isEmpty() && _copyContainer(container, target, true);
}

} // namespace FileManager

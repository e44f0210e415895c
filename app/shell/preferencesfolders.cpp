/*
 * Validates, records and fills the two font folders, with the user defaults as the only state kept
 * between calls. A chosen path is cleaned and checked first, and its key is written only when no
 * refusal comes back. Recording the managed folder moves nothing; a separate run then places the
 * library's containers one by one. Changing the store folder can bring the old contents along in
 * the same call, first the containers, then the leftover items by name.
 */
#include "shell/preferencesfolders.h"

#include "activation/fontcontroller.h"
#include "additions/fileadditions.h"
#include "library/fontcontainer.h"
#include "library/managedfontfolder.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace FontFolderLocations {

using namespace FileManager;

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

const QString kManaged = QStringLiteral("fontFolderLocation");
const QString kStore = QStringLiteral("storeFontFolder");

QString cleaned(const QString &path)
{
    return advancedNetworkPath(QDir::cleanPath(Paths::expandTilde(path)));
}

// `path` must already be cleaned, since it is compared as text. An empty `current` skips both
// comparisons with the old folder.
Refusal check(const QString &path, const QString &current)
{
    if (path.isEmpty())
        return Refusal::NotAFolder;
    const QFileInfo info(path);
    // A path that does not exist yet passes, because the folder can be made later.
    if (info.exists() && !info.isDir())
        return Refusal::NotAFolder;
    if (!current.isEmpty() && QDir::cleanPath(current) == path)
        return Refusal::SameFolder;
    if (!current.isEmpty() && pathIsInsideFolder(path, current))
        return Refusal::InsideOldFolder;
    return Refusal::None;
}

// Moves what is left of `from` into `to` by name; a folder that exists on both sides is
// merged, a file that exists on both sides stays and is reported.
void moveRemainingItems(const QString &from, const QString &to, QStringList *failed)
{
    // Hidden and System bring in dot files and dangling links, which would otherwise keep the old
    // subfolders from emptying.
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        const QFileInfo targetInfo(target);
        // A link to a folder is moved as a link and not entered, so nothing outside `from` is
        // pulled in.
        if (entry.isDir() && !entry.isSymLink() && targetInfo.isDir()) {
            moveRemainingItems(entry.filePath(), target, failed);
            QDir().rmdir(entry.filePath()); // only when it emptied
            continue;
        }
        QString error;
        // exists() follows links and is false for a dangling one, hence the extra isSymLink()
        // test: such a link holds the name too.
        if (targetInfo.exists() || targetInfo.isSymLink() || !moveItemAtPath(entry.filePath(), target, &error)) {
            qWarning().noquote() << "Left in the old store folder:" << entry.filePath() << error;
            failed->append(entry.filePath());
        }
    }
}

} // namespace

QString defaultManagedFolder() { return cleaned(QStringLiteral("~/Typarium/Font Library")); }
QString defaultStoreFolder() { return cleaned(QStringLiteral("~/Typarium/Font Downloads")); }

bool movesFonts() { return prefs().integerForKey(QStringLiteral("manageFontsOption")) != 0; }

Refusal setManagedFolder(const QString &chosen)
{
    const QString path = cleaned(chosen);
    const Refusal refusal = check(path, prefs().stringForKey(kManaged));
    if (refusal == Refusal::None)
        prefs().setString(path, kManaged);
    return refusal;
}

void resetManagedFolder()
{
    // The key is written first because createManagedFolder() reads the folder back from it.
    prefs().setString(defaultManagedFolder(), kManaged);
    createManagedFolder();
}

bool createManagedFolder()
{
    const QString folder = prefs().stringForKey(kManaged);
    return !folder.isEmpty() && QDir().mkpath(folder);
}

MoveResult moveOrCopyNow()
{
    MoveResult result;
    const QString base = prefs().stringForKey(kManaged);
    if (base.isEmpty() || !createManagedFolder()) {
        result.stopped = true;
        return result;
    }
    unlockItemAtPathRecursive(base);
    const QString store = prefs().stringForKey(kStore);
    const bool move = movesFonts();
    FontController &engine = FontController::sharedController();
    for (const FontContainerPtr &container : engine.allContainers()) {
        const QString path = container->path();
        // Fonts already under the managed folder are passed over, so a run after a stopped one
        // goes on with the rest.
        if (container->isNimbrel() || container->isOnServer() || container->isInSystemFolder()
            || FontController::pathIsSystemFont(path) || pathIsInsideFolder(path, base)
            || (!store.isEmpty() && pathIsInsideFolder(path, store)))
            continue;
        const QString target = FileManager::_createPathAndFoldersForContainer(container, base);
        // A volume that may go away is only ever copied from.
        const bool moveThis = move && engine.pathIsOnValidVolume(path);
        const bool ok = !target.isEmpty()
                        && (moveThis ? FileManager::_moveContainer(container, target, true)
                                     : FileManager::_copyContainer(container, target, true));
        if (ok) {
            ++result.placed;
            continue;
        }
        result.failed.append(path);
        // A container whose file has vanished is listed as failed without ending the run. If the
        // file is still there, the placing itself failed and the loop stops.
        if (QFileInfo::exists(path)) {
            result.stopped = true;
            break;
        }
    }
    return result;
}

Refusal storeFolderRefusal(const QString &chosen)
{
    const QString path = cleaned(chosen);
    const Refusal refusal = check(path, cleaned(prefs().stringForKey(kStore)));
    if (refusal == Refusal::None && QDir::cleanPath(prefs().stringForKey(kManaged)) == path)
        return Refusal::IsManagedFolder;
    return refusal;
}

Refusal setStoreFolder(const QString &chosen, bool moveContents, MoveResult *result)
{
    // Has to be read before the key is overwritten below, or the old location would be lost.
    const QString oldFolder = cleaned(prefs().stringForKey(kStore));
    const QString path = cleaned(chosen);
    const Refusal refusal = storeFolderRefusal(chosen);
    if (refusal != Refusal::None)
        return refusal;
    prefs().setString(path, kStore);
    QDir().mkpath(path);
    if (!moveContents || oldFolder.isEmpty() || !QFileInfo(oldFolder).isDir()) {
        prefs().synchronize();
        return Refusal::None;
    }
    MoveResult local;
    // Counts and failures are added to what the caller's result already holds. The function
    // returns None even when items stayed behind, so `failed` is where to look.
    MoveResult &out = result ? *result : local;
    for (const FontContainerPtr &container : FontController::sharedController().allContainers()) {
        const QString containerPath = container->path();
        if (container->isOnServer() || !pathIsInsideFolder(containerPath, oldFolder))
            continue;
        // Keeps the subfolder: from /d/Old to /d/New, a container at /d/Old/A/x.otf gives "A" and
        // goes to /d/New/A. One directly in /d/Old gives ".", which cleanPath drops.
        const QString relativeFolder = QDir(oldFolder).relativeFilePath(QFileInfo(containerPath).path());
        const QString targetFolder = QDir::cleanPath(path + QLatin1Char('/') + relativeFolder);
        // Never over an item already in the new folder: the container then stays behind.
        if (QDir().mkpath(targetFolder)
            && FileManager::_moveContainer(container, targetFolder + QLatin1Char('/') + container->mainFilename(), true))
            ++out.placed;
        else
            out.failed.append(containerPath);
    }
    // Comes after the containers because it moves by name and updates no library row. Emptied
    // subfolders are removed, the old folder itself is not.
    moveRemainingItems(oldFolder, path, &out.failed);
    prefs().synchronize();
    return Refusal::None;
}

} // namespace FontFolderLocations

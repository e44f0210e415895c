#include "browser/fileoperations.h"

#include "additions/fileadditions.h"
#include "library/fontcontainer.h"
#include "maintenance/trash.h"
#include "shell/userdefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FontFileOperations {

QString copiedPathsText(const FontContainerList &containers)
{
    QStringList lines;
    for (const FontContainerPtr &container : containers)
        if (container && !container->isNimbrel())
            lines.append(QLatin1Char('"') + container->path() + QLatin1Char('"'));
    return lines.join(QLatin1Char('\n'));
}

RemovalPlan planRemoval(const FontContainerList &containers)
{
    RemovalPlan plan;
    for (const FontContainerPtr &container : containers) {
        if (!container || container->isNimbrel())
            continue;
        const QFileInfo file(container->path());
        // Removing a file needs write access to its folder.
        const bool mayDelete = !file.exists() || QFileInfo(file.absolutePath()).isWritable();
        if (container->isSystemFont() || !mayDelete) {
            plan.refusedTitles.append(container->title());
        } else {
            plan.removable.append(container);
            plan.removableTitles.append(container->title());
        }
    }
    return plan;
}

QString listingOfTitles(const QStringList &titles)
{
    QStringList shown = titles;
    if (shown.size() > 10) {
        const qsizetype cut = shown.size() - 10;
        shown = shown.mid(0, 10);
        shown.append(QCoreApplication::translate("FontFileOperations", "...and %1 more.").arg(cut));
    }
    QStringList lines;
    for (const QString &title : std::as_const(shown))
        lines.append(QStringLiteral("• ") + title);
    return lines.join(QLatin1Char('\n'));
}

TrashResult trashContainerFiles(const FontContainerPtr &container, bool deleteInstead)
{
    TrashResult result;
    if (!container)
        return result;
    const QDir folder = QFileInfo(container->path()).absoluteDir();
    const QString canonicalFolder = QFileInfo(folder.absolutePath()).canonicalFilePath();
    for (const QString &name : container->fileNamesToRemove()) {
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

} // namespace FontFileOperations

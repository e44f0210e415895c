/*
 * Lets a line edit take a drag on the strength of its first local path and hand that path on by
 * signal when dropped. Entering, moving and dropping each reduce the mime data to local paths and
 * put them to acceptsPaths, so the answer follows the current switches and visibility.
 */
#include "additions/widgets/droptextfield.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>

DragAndDropTextField::DragAndDropTextField(QWidget *parent) : QLineEdit(parent)
{
    setAcceptDrops(true);
}

namespace {

// A folder the file manager shows as one item: an application or other bundle.
bool isBundle(const QFileInfo &info)
{
    static const QStringList suffixes{QStringLiteral("app"), QStringLiteral("bundle"), QStringLiteral("framework"),
                                      QStringLiteral("plugin"), QStringLiteral("rtfd")};
    return info.isDir() && suffixes.contains(info.suffix(), Qt::CaseInsensitive);
}

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    // Addresses that aren't local are skipped, so a web link followed by /tmp/a.png yields
    // /tmp/a.png as first path.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace

bool DragAndDropTextField::acceptsPaths(const QStringList &paths) const
{
    if (paths.isEmpty() || !isVisible() || !isEnabled())
        return false;
    const QFileInfo info(paths.first());
    // Takes precedence over the other three switches: a folder is refused here even with m_folders
    // set.
    if (m_onlyImages)
        return info.isFile() && !QImageReader::imageFormat(info.filePath()).isEmpty();
    // Must come before the folder test: a bundle is a directory too, and m_folders would decide
    // for it.
    if (isBundle(info))
        return m_bundles;
    if (info.isDir())
        return m_folders;
    return m_files;
}

void DragAndDropTextField::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsPaths(localPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragAndDropTextField::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsPaths(localPaths(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragAndDropTextField::dropEvent(QDropEvent *event)
{
    // The drag was checked on entering; the file may have changed since.
    const QStringList paths = localPaths(event->mimeData());
    if (!acceptsPaths(paths)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit fileWasDragged(paths.first());
}

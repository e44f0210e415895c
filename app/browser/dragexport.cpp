/*
 * Holds what a drag out of the lists carries: receivers inside the application read mutex-guarded
 * globals, while other programs get files written on demand. sourceItemDragData stores the item,
 * then wraps a stager function in a StagedDragData; the first request for text/uri-list runs it
 * through retrieveData and stageOnce. The stager narrows the fonts with exportable, names the
 * result with exportName and lets stage copy them below stagingRoot. The globals hold just the
 * latest drag, so they must be set before it begins.
 */
#include "browser/dragexport.h"

#include "additions/localization.h"
#include "browser/sourcelistdisplay.h"
#include "sets/containerexport.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/sourceitemtype.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ListDrags {

const char *const kFontsMimeType = "application/x-typarium-library-fonts";
const char *const kSourceItemMimeType = "application/x-typarium-source-item";

namespace {

// Guards both globals below. The getters return copies made under the lock, so a caller's list
// stays as it was when the next drag stores another.
std::mutex g_lock;
FontContainerList g_fonts;
SourceItemPtr g_item;

bool isServerSource(int type)
{
    return type == 101 || type == 111 || type == 112 || SourceItemTypes::isServerType(type);
}

} // namespace

void setDraggedFonts(const FontContainerList &fonts)
{
    std::lock_guard guard(g_lock);
    g_fonts = fonts;
}

FontContainerList draggedFonts()
{
    std::lock_guard guard(g_lock);
    return g_fonts;
}

void setDraggedItem(const SourceItemPtr &item)
{
    std::lock_guard guard(g_lock);
    g_item = item;
}

SourceItemPtr draggedItem()
{
    std::lock_guard guard(g_lock);
    return g_item;
}

bool mayLeaveApplication(const SourceItemPtr &shown)
{
    // No server client grants the export right this far.
    return !shown || !isServerSource(shown->type());
}

bool itemMayLeaveApplication(const SourceItemPtr &item)
{
    if (!item)
        return false;
    static const QList<int> fixed{2, 3, 9, 10, 11};
    return !fixed.contains(item->type()) && !isServerSource(item->type());
}

QMimeData *sourceItemDragData(const SourceItemPtr &item)
{
    if (!item || !SourceListDisplay::canDragItem(item->type()) || !std::dynamic_pointer_cast<FontSet>(item))
        return nullptr;
    setDraggedItem(item);
    // Empties the fonts of an earlier drag, so that draggedFonts does not answer them while an
    // item is being dragged.
    setDraggedFonts({});
    // An empty stager leaves the marker as the one format offered: the item can still be dropped
    // inside the application, but no files are offered.
    if (!itemMayLeaveApplication(item))
        return new StagedDragData(kSourceItemMimeType, {});
    const FontContainerList fonts = item->containers();
    const QString title = item->title();
    const SourceItemPtr structure = structureSourceFor(item);
    // The lambda runs after this function has returned, if at all, so it captures copies. It
    // passes exportName no containers: an item "Serif" with a single font is exported as "Serif",
    // not under the font's title.
    return new StagedDragData(kSourceItemMimeType, [fonts, title, structure](QString *error) {
        return stage(exportable(fonts), exportName({}, {title}), error, structure);
    });
}

FontContainerList exportable(const FontContainerList &containers)
{
    FontContainerList result;
    for (const FontContainerPtr &container : containers) {
        if (!container || container->isNimbrel() || result.contains(container))
            continue;
        if (container->isOnServer() && !container->isDownloadedFromServer())
            continue;
        if (QFileInfo::exists(container->path()))
            result.append(container);
    }
    return result;
}

QString exportName(const FontContainerList &exported, const QStringList &selectedRowTitles)
{
    // One exported container wins over the row title. With two containers and one row
    // "..Text/Display", the dots go and the slash becomes a colon, giving "Text:Display"; a slash
    // left in would make stage create nested folders.
    QString name = exported.size() == 1 ? exported.first()->title()
                   : selectedRowTitles.size() == 1 ? selectedRowTitles.first()
                                                   : QString();
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    return name.isEmpty() ? localizedString("Untitled") : name;
}

QString stagingRoot()
{
    // QTemporaryDir makes it with mkdtemp: a fresh name, mode 0700.
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/typarium-drag-XXXXXX"));
    // The static is built once, so a folder that could not be made stays invalid for the session,
    // and later calls answer an empty path too.
    return root.isValid() ? root.path() : QString();
}

SourceItemPtr structureSourceFor(const SourceItemPtr &item)
{
    const int type = item ? item->type() : 0;
    const bool keep = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("libraryDragToFinderMaintainStructureOption"));
    return keep && (type == 6 || type == 7 || type == 8) ? item : SourceItemPtr();
}

QString stage(const FontContainerList &containers, const QString &name, QString *error,
              const SourceItemPtr &structureSource)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QString();
    };
    if (containers.isEmpty())
        return fail(localizedString("The selected fonts could not be exported because the original fonts files are "
                                    "no longer available."));
    const QString root = stagingRoot();
    if (root.isEmpty())
        return fail(QStringLiteral("No private temporary folder"));
    // mkdtemp overwrites the six X characters in this buffer with the name it chose, so the buffer
    // is decoded again below to learn the folder.
    QByteArray pattern = QFile::encodeName(root + QStringLiteral("/XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const QString drag = QFile::decodeName(pattern);
    const QString folder = drag + QLatin1Char('/') + name;
    if (!QDir().mkpath(folder))
        return fail(localizedString("The folder \"%1\" could not be created.").arg(folder));
    const std::atomic_bool stop{false};
    if (structureSource)
        FileManager::copySetWithStructure(structureSource, folder, stop);
    else
        for (const FontContainerPtr &container : containers)
            FileManager::copyFilesOfContainer(container, folder);
    if (QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        return fail(localizedString("None of the font files could be copied."));
    // An unset option would convert to 0, the zip archive's value, so isValid is tested as well
    // and an unset option gives the plain folder.
    const QVariant option = UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("libraryDragToFinderOption"));
    // Disk images do not exist here: any other kind is a plain folder.
    if (!option.isValid() || option.toInt() != FileManager::ExportZipArchive)
        return folder;
    const QString zip = folder + QStringLiteral(".zip");
    QString reason;
    if (!FileManager::writeZipArchive(folder, zip, stop, &reason))
        return fail(reason);
    // Removed only once the archive is written, since the archive is made from it.
    QDir(folder).removeRecursively();
    return zip;
}

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
}

StagedDragData::StagedDragData(const char *marker, Stager stager)
    : m_marker(QString::fromLatin1(marker)), m_stager(std::move(stager))
{
}

QStringList StagedDragData::formats() const
{
    return m_stager ? QStringList{m_marker, kUriList} : QStringList{m_marker};
}

bool StagedDragData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

void StagedDragData::stageOnce() const
{
    if (m_staged)
        return;
    // Set before the call and kept on failure: a receiver asking again gets the stored path or
    // finds it empty, without a second export.
    m_staged = true;
    m_path = m_stager(&m_error);
}

QVariant StagedDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == m_marker)
        return QByteArray();
    if (mimeType != kUriList || !m_stager)
        return {};
    stageOnce();
    if (m_path.isEmpty())
        return {};
    const QUrl url = QUrl::fromLocalFile(m_path);
    // Raw requests get the URL as one line ended by CR LF, as the uri-list format wants; other
    // types get a list of URLs.
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString)
        return QByteArray(url.toEncoded() + "\r\n");
    return QVariantList{url};
}

QStringList droppedPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

} // namespace ListDrags

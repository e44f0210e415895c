#include "browser/widgets/listoperationsglue.h"

#include "additions/localization.h"
#include "additions/prompt.h"
#include "browser/dragexport.h"
#include "browser/dropvalidation.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/outlineviews.h"
#include "sets/fontset.h"
#include "shell/userdefaults.h"

namespace {

Qt::DropAction dropAction(SourceListDrops::Operation operation)
{
    switch (operation) {
    case SourceListDrops::Operation::Copy: return Qt::CopyAction;
    case SourceListDrops::Operation::Move: return Qt::MoveAction;
    case SourceListDrops::Operation::Link: return Qt::LinkAction;
    case SourceListDrops::Operation::None: break;
    }
    return Qt::IgnoreAction;
}

void showExportFailure(const QString &reason)
{
    Prompt::current().alert(localizedString("Error"), reason, {localizedString("OK")}, Prompt::Style::Critical);
}

} // namespace

ListOperationsGlue::ListOperationsGlue(SourcesController &sources, LibraryController &library,
                                       ExtendedOutlineView *sourceView, LibraryOutlineView *fontView,
                                       std::function<bool()> sheetShown, QObject *parent)
    : QObject(parent), m_sources(sources), m_library(library), m_sourceView(sourceView), m_fontView(fontView),
      m_sheetShown(std::move(sheetShown)), m_sourceOps(sources), m_fontOps(library, sources)
{
    m_fontOps.setStatusBadge({[this](qint64 count, int type) { showBadge(count, type); }, [this] { removeBadge(); }});
    fontView->setDragAndDrop([this] { return fontDragData(); },
                             [this](const QMimeData *data, bool perform) {
                                 const SourceItemPtr shown = m_sources.selectedSet();
                                 // The lists' own drags carry their exports too: only the file
                                 // manager's files are imported.
                                 if (data->hasFormat(QString::fromLatin1(ListDrags::kFontsMimeType))
                                     || data->hasFormat(QString::fromLatin1(ListDrags::kSourceItemMimeType))
                                     || !data->hasUrls() || !FontListDrops::acceptsFiles(shown, m_sheetShown()))
                                     return Qt::IgnoreAction;
                                 if (perform && !FontListDrops::acceptFiles(Prompt::current(), shown,
                                                                            ListDrags::droppedPaths(data)))
                                     return Qt::IgnoreAction;
                                 return Qt::CopyAction;
                             });
    sourceView->setDragAndDrop([this](const QModelIndex &row) { return sourceDragData(row); },
                               [this](const QMimeData *data, const QModelIndex &target, int childIndex,
                                      Qt::KeyboardModifiers modifiers, bool perform) {
                                   SourceListDrops::ViewDrop drop;
                                   drop.data = data;
                                   drop.target = target.isValid() ? m_sources.itemAt(target) : SourceItemPtr();
                                   drop.childIndex = childIndex;
                                   drop.ctrlHeld = modifiers & Qt::ControlModifier;
                                   drop.altHeld = modifiers & Qt::AltModifier;
                                   drop.sheetShown = m_sheetShown();
                                   return dropAction(SourceListDrops::handleViewDrop(
                                       m_sources, m_sourceOps, Prompt::current(), drop, perform));
                               });
    connect(fontView, &LibraryOutlineView::dragExportFailed, this, &showExportFailure);
    connect(sourceView, &ExtendedOutlineView::dragExportFailed, this, &showExportFailure);
}

QMimeData *ListOperationsGlue::fontDragData()
{
    FontContainerList fonts;
    for (const FontContainerPtr &container : m_library.selectedContainers())
        if (container && !(container->isOnServer() && container->canOnlyPreviewButNotDownload())
            && !fonts.contains(container))
            fonts.append(container);
    if (fonts.isEmpty())
        return nullptr;
    ListDrags::setDraggedFonts(fonts);
    ListDrags::setDraggedItem({});
    const SourceItemPtr shown = m_sources.selectedSet();
    if (!ListDrags::mayLeaveApplication(shown))
        return new ListDrags::StagedDragData(ListDrags::kFontsMimeType, {});
    QStringList rowTitles;
    for (const QModelIndex &row : m_library.selectedRows())
        if (const FontBaseContainerPtr object = m_library.rowAt(row))
            rowTitles.append(object->title());
    return new ListDrags::StagedDragData(ListDrags::kFontsMimeType, [fonts, rowTitles](QString *error) {
        const FontContainerList exported = ListDrags::exportable(fonts);
        return ListDrags::stage(exported, ListDrags::exportName(exported, rowTitles), error);
    });
}

QMimeData *ListOperationsGlue::sourceDragData(const QModelIndex &row)
{
    const SourceItemPtr item = m_sources.itemAt(row);
    static const QList<int> fixed{2, 3, 9, 10, 11, 100, 101, 110, 111, 112};
    if (!item || fixed.contains(item->type()) || !std::dynamic_pointer_cast<FontSet>(item))
        return nullptr;
    ListDrags::setDraggedItem(item);
    ListDrags::setDraggedFonts({});
    if (!ListDrags::itemMayLeaveApplication(item))
        return new ListDrags::StagedDragData(ListDrags::kSourceItemMimeType, {});
    const FontContainerList fonts = item->containers();
    const QString title = item->title();
    const SourceItemPtr structure = ListDrags::structureSourceFor(item);
    return new ListDrags::StagedDragData(ListDrags::kSourceItemMimeType, [fonts, title, structure](QString *error) {
        return ListDrags::stage(ListDrags::exportable(fonts), ListDrags::exportName({}, {title}), error, structure);
    });
}

void ListOperationsGlue::showBadge(qint64 count, int type)
{
    removeBadge();
    if (!m_fontView)
        return;
    // Over the list; keys wait while it shows.
    auto *badge = new FontActionStatusView(m_fontView);
    badge->setGeometry(m_fontView->rect());
    badge->createBadgeFor(count, type);
    badge->show();
    badge->raise();
    m_statusView = badge;
    m_fontView->setStatusViewVisible(true);
    badge->repaint();
}

void ListOperationsGlue::removeBadge()
{
    if (m_statusView) {
        m_statusView->hide();
        m_statusView->deleteLater();
        m_statusView = nullptr;
    }
    if (m_fontView) {
        m_fontView->setStatusViewVisible(false);
        m_fontView->update();
    }
}

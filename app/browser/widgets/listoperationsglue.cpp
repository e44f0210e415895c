/*
 * Ties the source list and the font list to the operations behind them: drag and drop, context
 * menus, check boxes, the status badge, in-place renaming and the marking of sets. The constructor
 * hooks the handlers to both views and controllers. A menu entry comes back as an action name with
 * a tag; performSourceMenuCommand and performFontMenuCommand run the names in their own sets and
 * pass the rest to the window through runWindowCommand. Commands read the current selection from
 * the controllers when they run, so a clicked row has to be selected before its command starts.
 */
#include "browser/widgets/listoperationsglue.h"

#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/filemanager.h"
#include "library/prompt.h"
#include "browser/dragexport.h"
#include "browser/dropvalidation.h"
#include "browser/fileoperations.h"
#include "browser/sourcelistdisplay.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/contextmenuwidgets.h"
#include "browser/widgets/outlineviews.h"
#include "sets/fontset.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QMenu>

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

// Both controllers are held by reference and have to outlive this object, because the handlers
// installed here keep calling them. sheetShown is called without a test for emptiness, and calling
// an empty std::function throws, so a callable one must be passed.
ListOperationsGlue::ListOperationsGlue(SourcesController &sources, LibraryController &library,
                                       ExtendedOutlineView *sourceView, LibraryOutlineView *fontView,
                                       std::function<bool()> sheetShown, QObject *parent)
    : QObject(parent), m_sources(sources), m_library(library), m_sourceView(sourceView), m_fontView(fontView),
      m_sheetShown(std::move(sheetShown)), m_sourceOps(sources), m_fontOps(library, sources)
{
    m_fontOps.setStatusBadge({[this](qint64 count, int type) { showBadge(count, type); }, [this] { removeBadge(); }});
    // With perform false the drop handler only tells whether the drop would be taken; with perform
    // true it also imports the files. An import that acceptFiles turns down gives
    // Qt::IgnoreAction, the same answer as a drop that is not acceptable at all.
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
    sourceView->setOutlineDelegate(this);
    connect(&sources, &SourcesController::renameFinished, this, &ListOperationsGlue::renameFinished);
    // A row's check box: the same activation as the menu command, on the selection.
    connect(&library, &LibraryController::activationToggleRequested, this,
            [this](const QModelIndex &row, int rowState) {
                // A click on the box of a row outside the selection selects that row alone first.
                if (m_fontView && !m_library.selectedRows().contains(row))
                    m_fontView->selectionModel()->select(
                        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                // toggle is given no row and works on the selection, which is why the clicked row
                // had to be selected first. The signal carries no modifiers, so Alt is read from
                // the keyboard at this moment.
                m_fontOps.toggle(rowState, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
            });
    // The box of a damaged or missing font says why it does not switch.
    connect(fontView, &LibraryOutlineView::unswitchableBoxClicked, this, [this](const QModelIndex &index) {
        // The object is read from column 0, whichever column the index came with. The variant can
        // hold different kinds of object, so two readers are tried in turn; if neither finds one,
        // nothing is explained.
        const QModelIndex row = index.siblingAtColumn(0);
        const QVariant value = row.data(LibraryController::ObjectRole);
        std::shared_ptr<LibraryObject> object = Browser::rowFromVariant(value);
        if (!object)
            object = Browser::faceFromVariant(value);
        if (object)
            m_fontOps.explainUnswitchable(Prompt::current(), {object});
    });
    fontView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(fontView, &QWidget::customContextMenuRequested, this, &ListOperationsGlue::showFontMenu);
    connect(fontView, &LibraryOutlineView::dragExportFailed, this, &showExportFailure);
    connect(sourceView, &ExtendedOutlineView::dragExportFailed, this, &showExportFailure);
}

// Builds the drag from the selected containers. One that comes up twice is added once, and a
// server font that can only be previewed is left out. A null result means that there is nothing to
// drag.
QMimeData *ListOperationsGlue::fontDragData()
{
    FontContainerList fonts;
    for (const FontContainerPtr &container : m_library.selectedContainers())
        if (container && !(container->isOnServer() && container->canOnlyPreviewButNotDownload())
            && !fonts.contains(container))
            fonts.append(container);
    if (fonts.isEmpty())
        return nullptr;
    // Both calls come before the check below, so they also run for a drag that has to stay inside
    // the application. Such a drag still has the fonts' type, but its export function is empty.
    ListDrags::setDraggedFonts(fonts);
    ListDrags::setDraggedItem({});
    const SourceItemPtr shown = m_sources.selectedSet();
    if (!ListDrags::mayLeaveApplication(shown))
        return new ListDrags::StagedDragData(ListDrags::kFontsMimeType, {});
    QStringList rowTitles;
    for (const QModelIndex &row : m_library.selectedRows())
        if (const FontBaseContainerPtr object = m_library.rowAt(row))
            rowTitles.append(object->title());
    // Both lists are captured by value: the export is made from the selection as it was when the
    // drag began, even if the selection changes before the files are staged.
    return new ListDrags::StagedDragData(ListDrags::kFontsMimeType, [fonts, rowTitles](QString *error) {
        const FontContainerList exported = ListDrags::exportable(fonts);
        return ListDrags::stage(exported, ListDrags::exportName(exported, rowTitles), error);
    });
}

QMimeData *ListOperationsGlue::sourceDragData(const QModelIndex &row)
{
    return ListDrags::sourceItemDragData(m_sources.itemAt(row));
}

// removeBadge runs first, so a new badge replaces the one before it. The view's status flag is set
// last because removeBadge has just cleared it.
void ListOperationsGlue::showBadge(qint64 count, int type)
{
    removeBadge();
    if (!m_fontView)
        return;
    m_statusView = showBadgeOver(m_fontView, count, type);
    m_fontView->setStatusViewVisible(true);
}

// The badge is a child of the list and covers its whole rectangle, raised above the list's other
// children. The caller keeps the pointer to take it down again.
FontActionStatusView *ListOperationsGlue::showBadgeOver(QWidget *list, qint64 count, int type)
{
    auto *badge = new FontActionStatusView(list);
    badge->setGeometry(list->rect());
    badge->createBadgeFor(count, type);
    badge->show();
    badge->raise();
    // The engine's work may hold the event loop: the badge is drawn now.
    badge->repaint();
    return badge;
}

// Works with or without a badge. The badge is hidden at once but deleted only when control is back
// in the event loop, so events already on their way to it find a living object.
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

// --- Context menus ---

namespace {

SourceListMenus::Options sourceMenuOptions(const LibraryController &library)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    SourceListMenus::Options options;
    options.showCollections = defaults.boolForKey(QStringLiteral("showCollections"));
    options.showApplicationSets = defaults.boolForKey(QStringLiteral("showApplicationSets"));
    // The shown item's fonts are the list's rows.
    options.printableFontsSelected = library.rowCount() > 0;
    return options;
}

// exec returns when the menu has closed. deleteLater rather than delete leaves the menu and its
// actions alive until the event loop is reached again.
void runMenu(QMenu *menu, const QPoint &globalPoint)
{
    menu->exec(globalPoint);
    menu->deleteLater();
}

} // namespace

// The entries are made for the selected item; the row only adds its number, with -1 standing for
// no row.
MenuEntries ListOperationsGlue::sourceMenuEntries(const QModelIndex &row) const
{
    return SourceListMenus::contextMenu(m_sources.selectedSet(), row.isValid() ? row.row() : -1,
                                        sourceMenuOptions(m_library));
}

MenuEntries ListOperationsGlue::fontMenuEntries() const
{
    FontListMenus::Input input;
    input.source = m_sources.selectedSet();
    input.containers = m_library.selectedContainers();
    input.faces = m_library.selectedFontsOrContainers();
    // One row standing for one face or container.
    input.singleObject = m_library.selectedRows().size() == 1 && input.faces.size() == 1;
    // The disk is asked about one path at most; a selection of several objects leaves fileMissing
    // at its default. A font on a server is not looked up on disk.
    if (input.singleObject && input.containers.size() == 1 && input.containers.first())
        input.fileMissing = !input.containers.first()->isOnServer()
                            && !QFileInfo::exists(input.containers.first()->path());
    input.canReveal = PreviewTableMenus::canRevealFiles(m_library.selectedFonts());
    input.rootSets = m_sources.normalSetsSet()->subSets();
    return FontListMenus::contextMenu(input);
}

// Returns null when there are no entries, so callers must test the result. The menu's commands act
// on the selected item, whereas the Rename entry added below keeps the item of the given row.
QMenu *ListOperationsGlue::menuForRow(const QModelIndex &row)
{
    const MenuEntries entries = sourceMenuEntries(row);
    if (entries.isEmpty())
        return nullptr;
    QMenu *menu = menuFromEntries(entries, [this](const QString &action, int tag) {
        performSourceMenuCommand(action, tag);
    }, m_sourceView);
    menu->setObjectName(QStringLiteral("sourceListMenu"));
    // Items that take a new title in place offer it here too, beside their removal.
    if (const SourceItemPtr item = m_sources.itemAt(row); row.isValid() && item && SourcesController::isRenamable(*item)) {
        auto *rename = new QAction(localizedString("Rename"), menu);
        rename->setObjectName(QStringLiteral("renameSourceItem"));
        connect(rename, &QAction::triggered, this, [this, item] { startEditing(item); });
        QAction *before = nullptr;
        // Rename goes above the first entry whose text begins with the translated word for Remove.
        // Without such an entry before stays null, insertAction then appends, and a separator is
        // put above Rename to set it apart.
        for (QAction *action : menu->actions())
            if (action->text().startsWith(localizedString("Remove"))) {
                before = action;
                break;
            }
        menu->insertAction(before, rename);
        if (!before)
            menu->insertSeparator(rename);
    }
    return menu;
}

void ListOperationsGlue::tryToDeleteSelection()
{
    m_sourceOps.deleteSelection(Prompt::current());
}

// Returns true when the double click was dealt with here, a beep included, and false when there is
// no item, no view or no action for the item's type. Expansion is handled before the selection is
// touched, so opening or closing a row does not select it.
bool ListOperationsGlue::doubleClickedRow(const QModelIndex &row, bool wasSelected)
{
    const SourceItemPtr item = m_sources.itemAt(row);
    if (!item || !m_sourceView)
        return false;
    const SourceListMenus::DoubleClick what = SourceListMenus::doubleClick(item->type());
    if (what == SourceListMenus::DoubleClick::NotHandled)
        return false;
    if (what == SourceListMenus::DoubleClick::ToggleExpansion) {
        // A tree view keeps expansion on the first column's index, so a click in another column is
        // mapped to column 0.
        m_sourceView->setExpanded(row.siblingAtColumn(0), !m_sourceView->isExpanded(row.siblingAtColumn(0)));
        return true;
    }
    // The editors work on the selected item: the clicked one alone.
    if (!wasSelected || m_sources.selectedSet() != item)
        m_sources.selectItem(item);
    switch (what) {
    case SourceListMenus::DoubleClick::EditSmartSet:
        runWindowCommand(QStringLiteral("menuEditSmartGroup"));
        break;
    case SourceListMenus::DoubleClick::EditApplicationSet:
        runWindowCommand(QStringLiteral("menuEditApplicationSet"));
        break;
    default:
        // A server's smart set opens in the editor, saved by its server; the rest of a
        // server's items are configured by its own client.
        if (item->type() == SourceItemTypeServerSmartSet)
            runWindowCommand(QStringLiteral("menuEditSmartGroup"));
        else
            QApplication::beep();
        break;
    }
    return true;
}

QMenu *ListOperationsGlue::addMenu(QWidget *parent)
{
    QMenu *menu = menuFromEntries(SourceListMenus::addMenu(m_sources.selectedSet(), sourceMenuOptions(m_library)),
                                  [this](const QString &action, int tag) { performSourceMenuCommand(action, tag); },
                                  parent);
    menu->setObjectName(QStringLiteral("addSourceMenu"));
    return menu;
}

// The outcome travels through the signal as an int and is cast back here. Beep ends the attempt; a
// title in use is explained first, and then startEditing opens the editor for another try.
void ListOperationsGlue::renameFinished(const SourceItemPtr &item, const QString &title, int outcome)
{
    switch (SourceListOperations::RenameOutcome(outcome)) {
    case SourceListOperations::RenameOutcome::Beep:
        QApplication::beep();
        return;
    case SourceListOperations::RenameOutcome::TitleInUse:
        Prompt::current().alert(localizedString("Warning"), SourceListOperations::titleInUseMessage(title),
                                {localizedString("OK")}, Prompt::Style::Critical);
        // The editor opens again with the whole text selected.
        startEditing(item);
        return;
    default:
        return;
    }
}

// Registers handlers under the window's command names, which end in a colon, while the menus'
// action names do not. The handlers capture this, so they must not be called once this object is
// gone. They look up focus and selection when they run, not when they are installed.
void ListOperationsGlue::installCommands(
    const std::function<void(const QString &, std::function<void()>)> &setHandler)
{
    for (const char *action : {"addNewSet", "addNewFolder", "addNewCollection"})
        setHandler(QString::fromLatin1(action) + QLatin1Char(':'),
                   [this, action] { performSourceMenuCommand(QString::fromLatin1(action), 0); });
    // An empty selection beeps instead of making an empty set.
    setHandler(QStringLiteral("addNewSetFromSelection:"), [this] {
        const FontContainerList containers = m_library.selectedContainers();
        if (containers.isEmpty())
            return QApplication::beep();
        startEditing(m_sourceOps.addSetWithContainers({}, containers).item);
    });
    setHandler(QStringLiteral("addToTemporarySet:"), [this] {
        const FontContainerList containers = m_library.selectedContainers();
        if (containers.isEmpty() || !m_sourceOps.addContainersToTemporarySet(containers))
            QApplication::beep();
    });
    setHandler(QStringLiteral("revealInFinder:"), [this] { performFontMenuCommand(QStringLiteral("revealInFinder"), 0); });
    // Copy To and Copy to Desktop take the focused list's fonts: the source list's set under
    // its title, else the font list's selection.
    const struct
    {
        const char *action;
        FontFileOperations::CopyDestination destination;
        bool asArchive;
    } copies[] = {{"menuCopy:", FontFileOperations::CopyDestination::ChosenFolder, false},
                  {"menuCopyAsArchive:", FontFileOperations::CopyDestination::ChosenFolder, true},
                  {"menuCopyToDesktop:", FontFileOperations::CopyDestination::Desktop, false},
                  {"menuCopyToDesktopAsArchive:", FontFileOperations::CopyDestination::Desktop, true}};
    // Each handler holds its own copy of the entry, since the table is gone when this function
    // returns.
    for (const auto &copy : copies)
        setHandler(QString::fromLatin1(copy.action), [this, copy] {
            const bool fromSet = m_sourceView && m_sourceView->hasFocus();
            const SourceItemPtr set = m_sources.selectedSet();
            if (fromSet && !set)
                return;
            // The fonts are gathered before the folder question, so what is copied is what was
            // selected when the command started. An empty folder string means that no copy is
            // made.
            const FontContainerList containers = fromSet ? set->containers() : m_library.selectedContainers();
            const int sourceType = fromSet ? set->type() : m_library.sourceType();
            const QString folder = FontFileOperations::copyDestinationFolder(Prompt::current(), copy.destination);
            if (!folder.isEmpty())
                FontFileOperations::copyToFolder(containers, fromSet ? set->title() : QString(), sourceType, folder,
                                                 copy.asArchive);
        });
    // Remove acts on the focused list: the source list's item, else the font list's fonts.
    setHandler(QStringLiteral("remove:"), [this] {
        if (m_sourceView && m_sourceView->hasFocus())
            m_sourceOps.deleteSelection(Prompt::current());
        else
            m_fontOps.softRemove(Prompt::current());
    });
    // Chooses its list by focus as above, but calls deleteSelectionFromLibrary and hardRemove in
    // place of deleteSelection and softRemove.
    setHandler(QStringLiteral("removeFromTPX:"), [this] {
        if (m_sourceView && m_sourceView->hasFocus())
            m_sourceOps.deleteSelectionFromLibrary(Prompt::current());
        else
            m_fontOps.hardRemove(Prompt::current());
    });
}

// No menu opens while the status view is up. For a scroll area Qt gives this signal's point in
// viewport coordinates, so indexAt can use it as it is, and the viewport, not the view, has to map
// it to the screen.
void ListOperationsGlue::showFontMenu(const QPoint &viewportPoint)
{
    if (!m_fontView || m_fontOps.isStatusViewVisible())
        return;
    // A click on a row outside the selection selects that row alone first.
    const QModelIndex clicked = m_fontView->indexAt(viewportPoint);
    QItemSelectionModel *selection = m_fontView->selectionModel();
    if (clicked.isValid() && !selection->isRowSelected(clicked.row(), clicked.parent())) {
        selection->setCurrentIndex(clicked, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The library is given the new selection directly, because fontMenuEntries reads it next
        // and must not see the old one.
        m_library.setSelectedRows(selection->selectedRows());
    }
    QMenu *menu = menuFromEntries(fontMenuEntries(), [this](const QString &action, int tag) {
        performFontMenuCommand(action, tag);
    }, m_fontView);
    menu->setObjectName(QStringLiteral("fontListMenu"));
    runMenu(menu, m_fontView->viewport()->mapToGlobal(viewportPoint));
}

// Selects the item's row and opens its title editor. A null item, or one that has no row in the
// list, does nothing, so callers need not test what they pass. The index is looked up on each
// call, as rows may have moved since the caller got the item.
void ListOperationsGlue::startEditing(const SourceItemPtr &item)
{
    if (!m_sourceView || !item)
        return;
    const QModelIndex index = m_sources.indexForItem(item.get());
    if (!index.isValid())
        return;
    m_sourceView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The title editor opens only where the list allows editing.
    if (index.flags() & Qt::ItemIsEditable)
        m_sourceView->startRenaming(index);
}

// Null and repeated containers are dropped and the first-seen order is kept. If nothing remains,
// the clipboard keeps what it had.
void ListOperationsGlue::copyContainers(const FontContainerList &containers)
{
    FontContainerList copied;
    for (const FontContainerPtr &container : containers)
        if (container && !copied.contains(container))
            copied.append(container);
    if (copied.isEmpty())
        return;
    QApplication::clipboard()->setText(FontFileOperations::copiedPathsText(copied));
    FontFileOperations::setContainersInPasteboard(copied);
}

namespace {

// The entries the lists carry out themselves; the others go to the window's commands.
const QSet<QString> &ownSourceCommands()
{
    // These names and the branches of performSourceMenuCommand have to match. A name listed here
    // without a branch does nothing, and a branch whose name is not listed is never reached,
    // because the action goes to the window instead. The set is built on the first call and then
    // shared.
    static const QSet<QString> own{
        QStringLiteral("activateSelectedFonts"), QStringLiteral("deactivateSelectedFonts"),
        QStringLiteral("outlineViewShouldDeleteSelection"), QStringLiteral("menuDeleteSet"),
        QStringLiteral("menuDeleteSetFromTyparium"), QStringLiteral("menu_duplicateSourceItem"),
        QStringLiteral("addNewSet"), QStringLiteral("addNewFolder"), QStringLiteral("addNewCollection"),
        QStringLiteral("changeLabelColorForSelection"), QStringLiteral("copy")};
    return own;
}

const QSet<QString> &ownFontCommands()
{
    // The font list's counterpart, tied in the same way to the branches of performFontMenuCommand.
    static const QSet<QString> own{
        QStringLiteral("activateSelectedFonts"), QStringLiteral("deactivateSelectedFonts"),
        QStringLiteral("changeLabelColorForSelection"), QStringLiteral("setRatingForSelection"),
        QStringLiteral("revealInFinder"), QStringLiteral("menuGoToConflicts"), QStringLiteral("menuAddSelectionToSet"),
        QStringLiteral("shouldSoftDeleteSelectedRows"), QStringLiteral("shouldHardDeleteSelectedRows"),
        QStringLiteral("menuMoveToTrash"), QStringLiteral("menuDelete"), QStringLiteral("copy")};
    return own;
}

} // namespace

// True for a command the list runs itself or one the window says it has, asked under the window's
// name. Without m_hasCommand only the list's own commands count.
bool ListOperationsGlue::handlesSourceMenuCommand(const QString &action) const
{
    return ownSourceCommands().contains(action) || (m_hasCommand && m_hasCommand(windowCommandFor(action)));
}

bool ListOperationsGlue::handlesFontMenuCommand(const QString &action) const
{
    return ownFontCommands().contains(action) || (m_hasCommand && m_hasCommand(windowCommandFor(action)));
}

// With no item selected nothing runs, the window's commands included. The local pointer shares
// ownership of the item, so it stays alive for the whole call even if a command deletes it from
// the list.
void ListOperationsGlue::performSourceMenuCommand(const QString &action, int tag)
{
    const SourceItemPtr item = m_sources.selectedSet();
    if (!item)
        return;
    if (!ownSourceCommands().contains(action))
        return runWindowCommand(action);
    Prompt &prompt = Prompt::current();
    if (action == QLatin1String("activateSelectedFonts") || action == QLatin1String("deactivateSelectedFonts")) {
        QList<std::shared_ptr<LibraryObject>> objects;
        for (const FontContainerPtr &container : item->containers())
            objects.append(container);
        // Activation and deactivation share this path. For activation the list then goes through
        // fetchNotDownloaded and is replaced by what comes back; if that is empty, there is
        // nothing to activate now.
        ActivationObjectList activation = FontListOperations::activationObjects(
            objects, action == QLatin1String("activateSelectedFonts"));
        // Server fonts not here yet are fetched by their servers first.
        if (action == QLatin1String("activateSelectedFonts"))
            activation = m_fontOps.fetchNotDownloaded(activation);
        if (activation.isEmpty())
            return;
        if (action == QLatin1String("activateSelectedFonts"))
            FontController::sharedController().activateContainers(activation);
        else
            FontController::sharedController().deactivateContainers(activation);
    } else if (action == QLatin1String("outlineViewShouldDeleteSelection") || action == QLatin1String("menuDeleteSet")) {
        m_sourceOps.deleteSelection(prompt);
    } else if (action == QLatin1String("menuDeleteSetFromTyparium")) {
        m_sourceOps.deleteSelectionFromLibrary(prompt);
    } else if (action == QLatin1String("menu_duplicateSourceItem")) {
        const SourceListOperations::Created created = m_sourceOps.duplicate(item);
        if (created.openSmartSetEditor)
            runWindowCommand(QStringLiteral("menuEditSmartGroup"));
        else if (created.startEditing)
            startEditing(created.item);
    } else if (action == QLatin1String("addNewSet") || action == QLatin1String("addNewFolder")
               || action == QLatin1String("addNewCollection")) {
        const SourceListOperations::Created created = action == QLatin1String("addNewSet") ? m_sourceOps.addSet()
                                                      : action == QLatin1String("addNewFolder")
                                                          ? m_sourceOps.addFolder()
                                                          : m_sourceOps.addCollection();
        if (created.startEditing)
            startEditing(created.item);
    } else if (action == QLatin1String("changeLabelColorForSelection")) {
        // The tag carries the label's number. It is stored before the notification and
        // itemChanged, so whoever reads the label in response gets the new one.
        item->setLabelColorID(tag);
        // The information pane's header shows the selected item's label.
        NotificationCenter::defaultCenter().postNotification(QStringLiteral("labelColorChanged"));
        m_sources.itemChanged(item.get());
    } else if (action == QLatin1String("copy")) {
        copyContainers(item->containers());
    }
}

void ListOperationsGlue::performFontMenuCommand(const QString &action, int tag)
{
    if (!ownFontCommands().contains(action))
        return runWindowCommand(action);
    Prompt &prompt = Prompt::current();
    if (action == QLatin1String("activateSelectedFonts")) {
        m_fontOps.activateSelected();
    } else if (action == QLatin1String("deactivateSelectedFonts")) {
        m_fontOps.deactivateSelected();
    } else if (action == QLatin1String("revealInFinder")) {
        if (const QStringList files = m_library.filesToReveal(); !files.isEmpty())
            showInFileManager(files);
    } else if (action == QLatin1String("changeLabelColorForSelection") || action == QLatin1String("setRatingForSelection")) {
        PreviewTableMenus::perform(action, tag, m_library.selectedFonts());
        if (m_fontView)
            m_fontView->viewport()->update();
    } else if (action == QLatin1String("menuGoToConflicts")) {
        m_sources.gotoConflicts();
    } else if (action == QLatin1String("menuAddSelectionToSet")) {
        // A tag that leads to no set, an empty selection and the set already shown all give false,
        // and so a beep.
        if (!addToSet(tag, m_library.selectedContainers()))
            QApplication::beep();
    } else if (action == QLatin1String("shouldSoftDeleteSelectedRows")) {
        m_fontOps.softRemove(prompt);
    } else if (action == QLatin1String("shouldHardDeleteSelectedRows")) {
        m_fontOps.hardRemove(prompt);
    } else if (action == QLatin1String("menuMoveToTrash") || action == QLatin1String("menuDelete")) {
        // One call serves both commands; the flag is true for menuDelete and false for
        // menuMoveToTrash.
        m_fontOps.removeSelectedFiles(prompt, action == QLatin1String("menuDelete"));
    } else if (action == QLatin1String("copy")) {
        copyContainers(m_library.selectedContainers());
    }
}

QString ListOperationsGlue::windowCommandFor(const QString &action)
{
    // Entries named apart from the window's command that carries them out; the others
    // ("fontExport", "batchComment", "addNewSmartGroup", the server's) share its name.
    static const QHash<QString, QString> commands{
        {QStringLiteral("info"), QStringLiteral("fontGetInfo:")},
        {QStringLiteral("menuExportSelectedFonts"), QStringLiteral("fontExport:")},
        {QStringLiteral("menuEditSmartGroup"), QStringLiteral("editSmartGroup:")},
        {QStringLiteral("menuPrintSelectedSet"), QStringLiteral("print:")},
        {QStringLiteral("menuPrintSelectedFonts"), QStringLiteral("print:")},
        {QStringLiteral("menuCheckCharacterCoverageAndInkUsageForSelectedSet"),
         QStringLiteral("checkCharacterCoverageAndInkUsage:")},
        {QStringLiteral("downloadSelectedContainersFromServer"), QStringLiteral("server_downloadSelectedFonts:")},
    };
    // A name in the table is replaced, any other gets a colon: "info" becomes "fontGetInfo:",
    // "batchComment" becomes "batchComment:". An empty name stays empty, so it cannot turn into a
    // lone colon.
    return action.isEmpty() ? QString() : commands.value(action, action + QLatin1Char(':'));
}

void ListOperationsGlue::runWindowCommand(const QString &action) const
{
    if (m_runCommand && !action.isEmpty())
        m_runCommand(windowCommandFor(action));
}

bool ListOperationsGlue::addToSet(int tag, const FontContainerList &selected)
{
    // fontMenuEntries gives the menu these same sub-sets, so the tag leads back to the set that
    // was shown as long as the sets have not changed in between. The cast gives null for an item
    // that is not a FontSet, and the test below refuses it.
    const auto set = std::dynamic_pointer_cast<FontSet>(
        FontListMenus::setForAddToSetTag(m_sources.normalSetsSet()->subSets(), tag));
    FontContainerList containers;
    for (const FontContainerPtr &container : selected)
        if (container && !containers.contains(container))
            containers.append(container);
    if (!set || containers.isEmpty() || set == m_sources.selectedSet())
        return false;
    set->addContainers(containers);
    if (m_sourceView)
        m_sourceView->viewport()->update();
    return true;
}

// --- Sets holding the selected font ---

void ListOperationsGlue::highlightSetsFlagChanged(Qt::KeyboardModifiers modifiers)
{
    // Alt is tested as one bit, so it also counts with other modifiers held.
    if (modifiers & Qt::AltModifier)
        highlightMatchingSets();
    else
        resetHighlightedSets();
}

void ListOperationsGlue::highlightMatchingSets()
{
    // Sets are marked for one selected file alone: the walk stops at a second one, and a
    // whole library selected is not gathered for a key that only tells of a single file.
    FontContainerList files;
    // Returning true goes on to the next file, false ends the walk. With files A, A, B the first
    // call adds A, the second passes over it, and the third adds B, reaches size 2 and stops.
    m_library.forEachSelectedContainer([&files](const FontContainer &file) {
        if (!files.isEmpty() && files.constFirst().get() == &file)
            return true;
        // shared_from_this joins the owners the file already has; a new shared pointer made from
        // the raw address would delete it a second time. The const is cast away because the list
        // holds non-const pointers.
        files.append(std::const_pointer_cast<FontContainer>(
            std::static_pointer_cast<const FontContainer>(file.shared_from_this())));
        return files.size() < 2;
    });
    // Two kinds of nothing differ here: no value leaves the marks as they are, an empty list
    // clears them.
    std::optional<SourceItemList> marked = m_sourceOps.setsToHighlight(files);
    if (!marked)
        return; // several fonts: the marks stay
    if (marked->isEmpty())
        return resetHighlightedSets();
    // A key event passes every parent on its way: the same marks are not drawn again.
    if (m_highlighted == marked)
        return;
    m_highlighted = std::move(marked);
    // repaint draws the marks before it returns, while resetHighlightedSets only schedules a
    // redraw.
    if (m_sourceView)
        m_sourceView->viewport()->repaint();
}

void ListOperationsGlue::resetHighlightedSets()
{
    // Without marks there is nothing to take away, so no redraw is asked for.
    if (!m_highlighted)
        return;
    m_highlighted.reset();
    if (m_sourceView)
        m_sourceView->viewport()->update();
}

// Compares addresses, so another object with the same title is not taken for a marked one. With no
// marks or a null item the answer is false.
bool ListOperationsGlue::isHighlighted(const SourceItem *item) const
{
    if (!m_highlighted || !item)
        return false;
    for (const SourceItemPtr &marked : *m_highlighted)
        if (marked.get() == item)
            return true;
    return false;
}

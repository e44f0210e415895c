#include "shell/widgets/mainwindowframe.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/localization.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "server/connection/vlservercontroller.h"
#include "shell/appcontroller.h"
#include "shell/userdefaults.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

namespace {

constexpr const char *kTagProperty = "tag";

const char *const kPreferencesReadByValidation[] = {
    "manageFonts", "hideSourceList", "informationVisible", "previewVisible", "showInfoBadges",
    "familyView", "openTypeView", "WYSIWYGfontList", "hideBrokenFontsInLibraryOutlineView",
    "showCollections", "showApplicationSets", "minitpxIsPreferedWindow",
    "showSystemFontsInLibrary", "showSystemFontsInSmartGroups", "showInfoBadgesForSmartGroups",
    "familyViewCount"};

} // namespace

// What the engine asks of the main window during imports and removals.
class FrameImportTarget : public ImportUpdateTarget
{
public:
    explicit FrameImportTarget(MainWindowFrame *frame, SourcesController *sources)
        : m_frame(frame), m_sources(sources) {}
    bool isMainWindowController() const override { return true; }
    bool startSomeActionAsSheetWithMessage(const QString &message) override
    {
        m_frame->showProgress(message);
        return true;
    }
    void stopSomeSheetAction() override { m_frame->stopProgress(); }
    void startImportingSomeFonts() override
    {
        m_frame->showProgress(localizedString("Importing Fonts..."));
    }
    void analyzingFontsFinished() override { m_frame->stopProgress(); }
    void importCancel() override { m_frame->stopProgress(); }
    std::shared_ptr<SourceItem> selectedSourceItem() const override
    {
        return m_sources->selectedSet();
    }
    void selectSourceItem(const std::shared_ptr<SourceItem> &item) override
    {
        m_sources->selectItem(item);
    }
    void reloadSourceList() override { m_sources->reloadData(); }
    void refreshFontList() override { m_sources->refreshLibraryOutline(); }
    void expandSourceItem(const std::shared_ptr<SourceItem> &item) override
    {
        m_sources->setExpanded(item, true);
        m_frame->sourceView()->expand(m_sources->indexForItem(item.get()));
    }

private:
    MainWindowFrame *m_frame;
    SourcesController *m_sources;
};

MainWindowFrame::MainWindowFrame(SourcesController *sources, LibraryController *library,
                                 QWidget *parent)
    : QMainWindow(parent), m_sources(sources), m_library(library)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Typarium"));
    setAccessibleName(QStringLiteral("Typarium"));
    resize(1100, 700);
    m_importTarget = std::make_unique<FrameImportTarget>(this, sources);
    FontController::sharedController().setMainWindowController(m_importTarget.get());
    buildViews();
    buildMenus();
    buildToolBar();
    installOwnHandlers();
    connect(qApp, &QApplication::focusChanged, this, [this] { validateAll(); });
    connect(&UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, this,
            [this] { validateAll(); });
    validateAll();
}

MainWindowFrame::~MainWindowFrame()
{
    // Closing the window moves the focus; nothing may validate a half-destroyed frame.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(&UserDefaults::standardUserDefaults(), nullptr, this, nullptr);
    FontController &engine = FontController::sharedController();
    if (engine.mainWindowController() == m_importTarget.get())
        engine.setMainWindowController(nullptr);
}

void MainWindowFrame::buildViews()
{
    m_sourceView = new QTreeView;
    m_sourceView->setObjectName(QStringLiteral("sourceList"));
    m_sourceView->setAccessibleName(localizedString("Source List"));
    m_sourceView->setModel(m_sources);
    m_sourceView->setHeaderHidden(true);
    m_sourceView->setUniformRowHeights(true);
    m_sourceView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sourceView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 1; column < m_sources->columnCount(); ++column)
        m_sourceView->hideColumn(column);

    m_fontView = new QTreeView;
    m_fontView->setObjectName(QStringLiteral("fontList"));
    m_fontView->setAccessibleName(localizedString("Font List"));
    m_fontView->setModel(m_library);
    m_fontView->setUniformRowHeights(true);
    m_fontView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fontView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fontView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fontView->setAlternatingRowColors(true);
    m_fontView->header()->setStretchLastSection(true);
    // The name column takes the room; the others keep the header's default.
    for (int column = 0; column < m_library->columnCount(); ++column)
        if (m_library->headerData(column, Qt::Horizontal, LibraryController::IdentifierRole)
                == QLatin1String("main"))
            m_fontView->setColumnWidth(column, 360);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("mainSplitter"));
    m_splitter->addWidget(m_sourceView);
    m_splitter->addWidget(m_fontView);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({240, 860});
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    m_sourceView->setVisible(
        !UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideSourceList")));

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("statusText"));
    statusBar()->addWidget(m_status, 1);

    connect(m_sourceView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (m_syncing || !current.isValid())
                    return;
                if (!m_sources->selectItem(m_sources->itemAt(current)))
                    syncSourceSelection();
                validateAll();
            });
    connect(m_sources, &SourcesController::selectionChanged, this,
            &MainWindowFrame::syncSourceSelection);
    connect(m_sources, &QAbstractItemModel::modelReset, this, [this] {
        applyExpansion({});
        syncSourceSelection();
    });
    connect(m_fontView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        m_library->setSelectedRows(m_fontView->selectionModel()->selectedRows());
        validateAll();
    });
    connect(m_library, &LibraryController::scrollToIndex, m_fontView,
            [this](const QModelIndex &index) {
                m_syncing = true;
                m_fontView->selectionModel()->select(
                    index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                m_syncing = false;
                m_fontView->scrollTo(index);
            });
    connect(m_library, &LibraryController::statusTextChanged, m_status, &QLabel::setText);
    connect(m_library, &LibraryController::beep, this, [] { QApplication::beep(); });
    connect(m_sources, &SourcesController::beep, this, [] { QApplication::beep(); });
    applyExpansion({});
}

void MainWindowFrame::applyExpansion(const QModelIndex &parent)
{
    for (int row = 0; row < m_sources->rowCount(parent); ++row) {
        const QModelIndex index = m_sources->index(row, 0, parent);
        const SourceItemPtr item = m_sources->itemAt(index);
        if (item && m_sources->isExpanded(item.get())) {
            m_sourceView->expand(index);
            applyExpansion(index);
        }
    }
}

void MainWindowFrame::syncSourceSelection()
{
    const SourceItemPtr selected = m_sources->selectedSet();
    const QModelIndex index = selected ? m_sources->indexForItem(selected.get()) : QModelIndex();
    m_syncing = true;
    if (index.isValid()) {
        m_sourceView->selectionModel()->setCurrentIndex(index,
                                                        QItemSelectionModel::ClearAndSelect);
        m_sourceView->scrollTo(index);
    }
    m_syncing = false;
}

void MainWindowFrame::buildMenus()
{
    QMenuBar *bar = menuBar();
    const MenuId order[] = {MenuId::File, MenuId::Edit,  MenuId::View,   MenuId::Font, MenuId::Server,
                            MenuId::Tools, MenuId::Store, MenuId::Window, MenuId::Help};
    for (MenuId id : order) {
        QMenu *menu = bar->addMenu(localizedString(titleOfMenu(id).toUtf8().constData()));
        menu->menuAction()->setProperty(kTagProperty, tagOfMenu(id));
        if (tagOfMenu(id))
            m_actionsByTag.insert(tagOfMenu(id), menu->menuAction());
        QHash<QString, QMenu *> submenus;
        for (const MenuCommand &command : menuCommands()) {
            if (command.menu != id)
                continue;
            QMenu *into = menu;
            if (!command.submenu.isEmpty()) {
                into = submenus.value(command.submenu);
                if (!into) {
                    if (command.separatorBefore)
                        menu->addSeparator();
                    into = menu->addMenu(localizedString(command.submenu.toUtf8().constData()));
                    submenus.insert(command.submenu, into);
                }
            } else if (command.separatorBefore && !menu->isEmpty()) {
                menu->addSeparator();
            }
            QAction *action = into->addAction(localizedString(command.title.toUtf8().constData()));
            action->setObjectName(command.action);
            action->setProperty(kTagProperty, command.tag);
            action->setCheckable(command.checkable);
            if (!command.shortcut.isEmpty())
                action->setShortcut(QKeySequence(command.shortcut, QKeySequence::PortableText));
            action->setShortcutContext(Qt::ApplicationShortcut);
            if (command.tag)
                m_actionsByTag.insert(command.tag, action);
            m_actionsByName.insert(command.action, action);
            connect(action, &QAction::triggered, this, [this, name = command.action] {
                if (const auto handler = m_handlers.value(name))
                    handler();
                validateAll();
            });
        }
        connect(menu, &QMenu::aboutToShow, this, &MainWindowFrame::validateAll);
    }
    // Standard keys of the desktop where it has its own.
    if (QAction *quit = actionNamed(QStringLiteral("terminate:")))
        quit->setShortcuts(QKeySequence::keyBindings(QKeySequence::Quit));
}

void MainWindowFrame::buildToolBar()
{
    m_toolBar = addToolBar(localizedString("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("mainToolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    struct Item { int tag; const char *theme; QStyle::StandardPixmap fallback; };
    const Item items[] = {
        {501, "folder-new", QStyle::SP_FileDialogNewFolder},
        {507, "document-open", QStyle::SP_DialogOpenButton},
        {101, "media-playback-start", QStyle::SP_DialogApplyButton},
        {102, "media-playback-stop", QStyle::SP_DialogCancelButton},
        {103, "dialog-information", QStyle::SP_MessageBoxInformation},
        {406, "view-sidebar", QStyle::SP_FileDialogDetailedView},
        {407, "view-preview", QStyle::SP_FileDialogContentsView},
    };
    for (const Item &item : items) {
        QAction *action = actionWithTag(item.tag);
        if (!action)
            continue;
        action->setIcon(QIcon::fromTheme(QString::fromLatin1(item.theme),
                                         style()->standardIcon(item.fallback)));
        m_toolBar->addAction(action);
        m_toolbarActions.append(action);
    }
}

void MainWindowFrame::flipPreference(const char *key)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString name = QString::fromLatin1(key);
    defaults.setBool(!defaults.boolForKey(name), name);
}

void MainWindowFrame::installOwnHandlers()
{
    setHandler(QStringLiteral("performClose:"), [] {
        if (QWidget *window = QApplication::activeWindow())
            window->close();
    });
    setHandler(QStringLiteral("performMiniaturize:"), [] {
        if (QWidget *window = QApplication::activeWindow())
            window->showMinimized();
    });
    setHandler(QStringLiteral("toggleWindow:"), [this] {
        if (isVisible()) {
            hide();
        } else {
            show();
            raise();
            activateWindow();
        }
    });
    setHandler(QStringLiteral("showOrHideSourceList:"), [this] {
        flipPreference("hideSourceList");
        m_sourceView->setVisible(
            !UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideSourceList")));
    });
    setHandler(QStringLiteral("toggleGroupFonts:"), [this] {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        flipPreference("familyView");
        if (defaults.boolForKey(QStringLiteral("familyView"))) {
            m_otGroupingActive = defaults.boolForKey(QStringLiteral("openTypeView"));
            m_library->setFamiliesViewType();
        } else if (m_otGroupingActive) {
            // Style linking comes back as it was before families were grouped, then goes.
            defaults.setBool(true, QStringLiteral("openTypeView"));
            flipPreference("openTypeView");
            m_library->setGroupOpenTypeFonts();
        } else {
            m_library->setFamiliesViewType();
        }
    });
    setHandler(QStringLiteral("toggleGroupFontsCount:"), [this] {
        flipPreference("familyViewCount");
        m_library->setFamiliesViewType();
    });
    setHandler(QStringLiteral("toggleGroupOpenTypeFonts:"), [this] {
        flipPreference("openTypeView");
        m_library->setGroupOpenTypeFonts();
    });
    setHandler(QStringLiteral("toggleSytemFontsInLibrary:"), [this] {
        flipPreference("showSystemFontsInLibrary");
        const SourceItemPtr selected = m_sources->selectedSet();
        if (selected && selected->type() == 1)
            m_sources->refreshLibraryOutline();
        m_sources->reloadData();
    });
    setHandler(QStringLiteral("expandOutlineTree:"), [] {
        if (auto *view = qobject_cast<QTreeView *>(QApplication::focusWidget()))
            view->expandAll();
    });
    setHandler(QStringLiteral("collapseOutlineTree:"), [] {
        if (auto *view = qobject_cast<QTreeView *>(QApplication::focusWidget()))
            view->collapseAll();
    });
    auto selectedObjects = [this] {
        ActivationObjectList objects;
        for (const FontContainerPtr &container : m_library->selectedContainers())
            objects.append(ActivationObject(container));
        return objects;
    };
    setHandler(QStringLiteral("activateSelection:"), [selectedObjects] {
        const ActivationObjectList objects = selectedObjects();
        if (!objects.isEmpty())
            FontController::sharedController().activateContainers(objects);
    });
    setHandler(QStringLiteral("deactivateSelection:"), [selectedObjects] {
        const ActivationObjectList objects = selectedObjects();
        if (!objects.isEmpty())
            FontController::sharedController().deactivateContainers(objects);
    });
}

void MainWindowFrame::setHandler(const QString &action, std::function<void()> handler)
{
    m_handlers.insert(action, std::move(handler));
}

QAction *MainWindowFrame::actionWithTag(int tag) const { return m_actionsByTag.value(tag); }
QAction *MainWindowFrame::actionNamed(const QString &action) const
{
    return m_actionsByName.value(action);
}

MenuState MainWindowFrame::currentState(bool toolbarItem) const
{
    MenuState state;
    state.isToolbarItem = toolbarItem;
    state.isStartingUp = AppController::sharedController().isStartingUp();
    state.modalOrSheet = QApplication::activeModalWidget() != nullptr;
    state.mainVisible = isVisible();
    const SourceItemPtr selected = m_sources->selectedSet();
    state.selectedType = selected ? selected->type() : -1;
    state.serversShowLibrary = ServerListener::sharedController().showLibrary();
    // The target: the font list when it has the focus (toolbar items always ask it).
    const bool listIsTarget = toolbarItem || QApplication::focusWidget() == m_fontView;
    const FontContainerList containers = m_library->selectedContainers();
    if (listIsTarget) {
        state.targetIsFontList = true;
        state.targetActivates = true;
        state.targetSelects = true;
        state.targetExpandsItems = true;
        for (const FontContainerPtr &container : containers) {
            if (container->isActive())
                state.canDeactivateFonts = true;
            else
                state.canActivateFonts = true;
            if (!container->isOnServer())
                state.someNonServerFontsAreSelected = true;
        }
        state.someFontsAreSelected = !m_library->selectedFonts().isEmpty() || !containers.isEmpty();
    } else if (QApplication::focusWidget() == m_sourceView) {
        state.targetExpandsItems = true;
    }
    state.fontListHasSelectedContainers = !containers.isEmpty();
    state.infoPaneVisible = m_sources->isInfoVisible();
    state.storeValidSelection = m_sources->validStoreSelection();
    state.storeBrowserSelected = state.selectedType == 2;
    state.favoritesSelected = m_sources->favoritesSelected();
    state.cartSelected = m_sources->cartSelected();
    state.orderHistorySelected = m_sources->orderHistorySelected();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const char *key : kPreferencesReadByValidation)
        state.preferences.insert(QString::fromLatin1(key),
                                 defaults.objectForKey(QString::fromLatin1(key)));
    return state;
}

void MainWindowFrame::validateAll()
{
    const MenuState menuState = currentState(false);
    const MenuState toolbarState = currentState(true);
    auto apply = [this](QAction *action, const MenuState &state, bool menuItem) {
        const int tag = action->property(kTagProperty).toInt();
        const QString name = action->objectName();
        const MenuValidation result = validateMenuItem(tag, state);
        const bool handled = name.isEmpty() || m_handlers.contains(name);
        action->setEnabled(result.enabled && handled);
        if (menuItem && !result.title.isEmpty())
            action->setText(localizedString(result.title.toUtf8().constData()));
        if (result.state >= 0 && action->isCheckable())
            action->setChecked(result.state == 1);
    };
    for (QAction *action : std::as_const(m_actionsByName))
        if (!m_toolbarActions.contains(action))
            apply(action, menuState, true);
    for (QAction *action : std::as_const(m_toolbarActions))
        apply(action, toolbarState, true);
    if (QAction *server = actionWithTag(800))
        server->setEnabled(validateMenuItem(800, menuState).enabled);
}

QList<QModelIndex> MainWindowFrame::visibleSourceRows() const
{
    QList<QModelIndex> rows;
    for (QModelIndex index = m_sources->index(0, 0); index.isValid();
         index = m_sourceView->indexBelow(index))
        rows.append(index);
    return rows;
}

void MainWindowFrame::restoreSourceSelection()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 row = defaults.integerForKey(QStringLiteral("indexOfSelectedItem"));
    const QList<QModelIndex> rows = visibleSourceRows();
    bool selected = false;
    if (row >= 0 && row < rows.size()) {
        const SourceItemPtr item = m_sources->itemAt(rows.at(int(row)));
        selected = item && m_sources->selectItem(item);
    }
    if (!selected)
        m_sources->selectFirstSelectableItem();
    applyExpansion({});
    syncSourceSelection();
}

void MainWindowFrame::saveSourceListState()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const SpecialSet::Ptr root = m_sources->rootItem();
    if (root && root->count() > 0) {
        const SourceItemPtr first = root->itemAtIndex(0);
        defaults.setString(first->selectedColumnIdentifier(),
                           QStringLiteral("selectedColumnIdentifier"));
        defaults.setBool(first->sortDescending(), QStringLiteral("sortDescending"));
    }
    const QModelIndex current = m_sourceView->currentIndex();
    const int row = visibleSourceRows().indexOf(current.siblingAtColumn(0));
    if (row >= 0)
        defaults.setInteger(row, QStringLiteral("indexOfSelectedItem"));
    // Local items belong to no server.
    defaults.removeObjectForKey(QStringLiteral("databaseIdentifierOfSelectedItem"));
}

void MainWindowFrame::showProgress(const QString &message)
{
    statusBar()->showMessage(message);
}

void MainWindowFrame::stopProgress()
{
    statusBar()->clearMessage();
    validateAll();
}

void MainWindowFrame::closeEvent(QCloseEvent *event)
{
    // The quit path decides; it may ask or refuse.
    event->ignore();
    emit closeRequested();
}

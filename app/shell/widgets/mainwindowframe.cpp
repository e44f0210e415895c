#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/statusline.h"
#include "shell/widgets/mainwindowframeparts.h"

#include "activation/fontcontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/corecontroller.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/fontcommandtarget.h"
#include "library/prompt.h"
#include "browser/librarycontroller.h"
#include "browser/librarylayout.h"
#include "browser/selectionorder.h"
#include "browser/widgets/batcheditsheet.h"
#include "browser/widgets/fontrowcell.h"
#include "browser/widgets/importreportsheet.h"
#include "browser/widgets/listoperationsglue.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/panels.h"
#include "browser/widgets/progresssheet.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/sourcelistbadges.h"
#include "browser/widgets/sourcelistconfigurationwindow.h"
#include "browser/widgets/toolbar.h"
#include "browser/widgets/gradient.h"
#include "browser/widgets/conflictviews.h"
#include "browser/widgets/miniwindow.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/previewsettingsbar.h"
#include "browser/widgets/previewtableview.h"
#include "browser/widgets/searchfield.h"
#include "browser/minicontroller.h"
#include "browser/previewsettings.h"
#include "browser/previewtablemodel.h"
#include "browser/fileoperations.h"
#include "inspect/previewconfiguration.h"
#include "shell/widgets/exportsheet.h"
#include "inspect/widgets/informationpane.h"
#include <QToolButton>
#include "sets/containerexport.h"
#include "sets/fontset.h"
#include "sets/smartsetrefreshhold.h"
#include "browser/sourcescontroller.h"
#include "browser/sourceselectionanswers.h"
#include "library/fontimportreportinfo.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlserversessions.h"
#include "server/session/vlserversession.h"
#include "store/widgets/storecommands.h"
#include "store/widgets/storedownloadswindow.h"
#include "shell/appcontroller.h"
#include "additions/windowplacement.h"
#include "additions/widgets/windowgeometry.h"
#include "additions/userdefaults.h"

#include <QAction>
#include <cmath>
#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QScreen>
#include <QShortcut>
#include <QSplitterHandle>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QPainter>
#include <QScrollBar>
#include <QWindow>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTreeView>

#include <utility>

using namespace MainWindowFrameParts;

namespace {

constexpr const char *kTagProperty = "tag";

const QString kSplitKey = QStringLiteral("NSSplitView Subview Frames MainWindowSplitView");

const QString kOldSplitKey = QStringLiteral("RBSplitView V Main");

const QString kHideSourceList = QStringLiteral("hideSourceList");

const char *const kPreferencesReadByValidation[] = {
    "manageFonts", "hideSourceList", "informationVisible", "previewVisible", "showInfoBadges",
    "familyView", "openTypeView", "WYSIWYGfontList", "hideBrokenFontsInLibraryOutlineView",
    "showCollections", "showApplicationSets", "minitpxIsPreferedWindow",
    "showSystemFontsInLibrary", "showSystemFontsInSmartGroups", "showInfoBadgesForSmartGroups",
    "familyViewCount"};

constexpr int kSourceBarHeight = 23;

const QString kSourcesSplitKey = QStringLiteral("NSSplitView Subview Frames SourcesSplitView");

// The grip at the right end of the source list's bar: dragging it moves the main divider,
// which widens the divider's grab area by the handle.
class DividerDragHandle : public QWidget
{
public:
    explicit DividerDragHandle(MainWindowFrame *frame) : m_frame(frame)
    {
        setObjectName(QStringLiteral("splitViewDragger"));
        setFixedSize(15, kSourceBarHeight);
        setCursor(Qt::SplitHCursor);
        setToolTip(localizedString("Drag to resize the source list"));
        setAccessibleName(localizedString("Source list width"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QColor dark = palette().color(QPalette::Mid);
        const QColor light = palette().color(QPalette::Light);
        const int top = height() / 2 - 4;
        for (int i = 0; i < 3; ++i) {
            const int x = 4 + i * 3;
            painter.setPen(dark);
            painter.drawLine(x, top, x, top + 8);
            painter.setPen(light);
            painter.drawLine(x + 1, top, x + 1, top + 8);
        }
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_grab = event->position().toPoint().x();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        ExtendedSplitView *split = m_frame->splitView();
        const int right = mapTo(split, event->position().toPoint()).x() + (width() - m_grab);
        m_frame->moveSourceListDivider(right);
    }

private:
    MainWindowFrame *m_frame;
    int m_grab = 0;
};

} // namespace

namespace MainWindowFrameParts {

QString subviewFrameString(const QRect &rect, bool hidden)
{
    return QStringLiteral("%1, %2, %3, %4, %5, NO")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height())
        .arg(hidden ? QStringLiteral("YES") : QStringLiteral("NO"));
}

int savedDividerPosition(const QString &key, const QString &oldKey, bool sideBySide)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QStringList frames = defaults.objectForKey(key).toStringList();
    if (!frames.isEmpty())
        return frames.first().split(QStringLiteral(", ")).value(sideBySide ? 2 : 3).toInt();
    const QStringList fields = defaults.stringForKey(oldKey).split(QLatin1Char(' '));
    const double value = fields.size() >= 3 ? fields[1].toDouble() : 0.0;
    return value > 0 ? int(std::lround(value)) : 0;
}

ExtendedSplitView *makePaneSplit(const QString &name, QWidget *list, QWidget *pane)
{
    auto *split = new ExtendedSplitView(Qt::Vertical);
    split->setObjectName(name);
    split->setDividerThickness(MainWindowFrame::kLibraryDividerThickness);
    split->setDrawOwnDivider(true);
    split->addWidget(list);
    split->addWidget(pane);
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    return split;
}

} // namespace MainWindowFrameParts

// What the engine asks of the main window during imports and removals.
class FrameImportTarget : public ImportUpdateTarget
{
public:
    explicit FrameImportTarget(MainWindowFrame *frame, SourcesController *sources)
        : m_frame(frame), m_sources(sources) {}
    bool isMainWindowController() const override { return true; }
    bool startSomeActionAsSheetWithMessage(const QString &message) override
    {
        return m_frame->startSomeActionAsSheet(message);
    }
    void stopSomeSheetAction() override { m_frame->stopSomeSheetAction(); }
    void startImportingSomeFonts() override { m_frame->startImportSheet(); }
    void startImportingCountedFonts(int count) override
    {
        if (ProgressSheet *sheet = m_frame->importSheet())
            sheet->startCounting(count);
    }
    void setLoadingFontNamed(const QString &fileName) override
    {
        if (ProgressSheet *sheet = m_frame->importSheet())
            sheet->advance(fileName);
    }
    void analyzingFontsFinished() override { m_frame->endImportSheet(); }
    void importCancel() override
    {
        m_sources->reloadData();
        m_frame->endImportSheet();
        m_frame->showImportReport();
    }
    void setFontImportReportInfo(const std::shared_ptr<FontImportReportInfo> &info) override
    {
        m_frame->setFontImportReportInfo(info);
    }
    std::shared_ptr<SourceItem> selectedSourceItem() const override
    {
        return m_sources->selectedSet();
    }
    void selectSourceItem(const std::shared_ptr<SourceItem> &item) override
    {
        // The engine adds a new set on its worker; the source list learns of it here, or
        // the selection would fall back to the first item.
        if (item && !m_sources->isShown(item.get()))
            m_sources->reloadData();
        if (item && item->parent()) {
            const QModelIndex parent = m_sources->indexForItem(item->parent());
            if (const SourceItemPtr parentItem = m_sources->itemAt(parent)) {
                m_sources->setExpanded(parentItem, true);
                m_frame->sourceView()->expand(parent);
            }
        }
        m_sources->selectItem(item);
    }
    void reloadSourceList() override { m_sources->reloadData(); }
    void showFontActionStatus(qint64 count, int type) override
    {
        m_frame->showFontActionStatus(count, type);
    }
    void removeFontActionStatus() override { m_frame->removeFontActionStatus(); }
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

namespace {

// Sees the Alt key go down and up wherever the focus is in the window.
class ModifierWatcher : public QObject
{
public:
    ModifierWatcher(QWidget *window, ListOperationsGlue *glue) : QObject(window), m_window(window), m_glue(glue) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == m_window) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The event's modifiers tell the state before or after the key, by platform: the
            // key itself tells whether Alt is down.
            if (key->key() == Qt::Key_Alt && !key->isAutoRepeat())
                m_glue->highlightSetsFlagChanged(event->type() == QEvent::KeyPress ? Qt::AltModifier
                                                                                   : Qt::NoModifier);
        }
        return false;
    }

private:
    QWidget *m_window;
    ListOperationsGlue *m_glue;
};

// The application's own keys (bring back the main window, quit, preferences, help) in every
// window of ours that has no menus: those of the main window do not answer while it is
// hidden, and a window without menus would leave no way back to it.
class ApplicationKeys : public QObject
{
public:
    ApplicationKeys(QWidget *frame, QList<QAction *> actions) : QObject(frame), m_frame(frame), m_actions(std::move(actions))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || window == m_frame || window->windowType() == Qt::Popup
            || window->windowType() == Qt::ToolTip || window->findChild<QMenuBar *>())
            return false;
        window->addActions(m_actions);
        return false;
    }

private:
    QWidget *m_frame;
    QList<QAction *> m_actions;
};

} // namespace

MainWindowFrame::MainWindowFrame(SourcesController *sources, LibraryController *library,
                                 QWidget *parent)
    : QMainWindow(parent), m_sources(sources), m_library(library)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Typarium"));
    setAccessibleName(QStringLiteral("Typarium"));
    m_importTarget = std::make_unique<FrameImportTarget>(this, sources);
    FontController::sharedController().setMainWindowController(m_importTarget.get());
    buildViews();
    buildMenus();
    buildToolBar();
    installOwnHandlers();
    QList<QAction *> applicationKeys;
    for (const char *action : {"toggleWindow:", "terminate:", "showPreferences:", "showClientHelp:"})
        if (QAction *command = actionNamed(QString::fromLatin1(action)))
            applicationKeys.append(command);
    new ApplicationKeys(this, applicationKeys);
    restoreWindowFrame();
    restoreSplitPosition();
    if (const int pane = savedDividerPosition(kSourcesSplitKey, QStringLiteral("RBSplitView H Sources"), false);
        pane > 0)
        m_sourcesSplit->setSizes({pane, m_infoPaneHeight});
    else
        // First start: the pane's size is given once the column's is known (first shown).
        m_paneSizePending = true;
    m_infoPane->setHidden(!m_sources->isInfoVisible());
    m_infoButton->setChecked(m_sources->isInfoVisible());
    showOrHideSourceList();
    adjustMinimumWindowWidth();
    m_fontView->setFocus();
    connect(qApp, &QApplication::focusChanged, this, [this] { validateAll(); });
    // A window that takes no focus of its own (the slideshow) may still become the commands'
    // target when it comes to the front.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { validateAll(); });
    // A list's column widths, saved as the list is laid out, change no command. A command
    // that sets preferences and then changes the list (a regrouping) is validated once, when
    // it is done: the state before its change is no one's.
    connect(&UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key.startsWith(QLatin1String("NSOutlineView Widths ")) || m_validationQueued)
            return;
        m_validationQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_validationQueued = false;
            validateAll();
        });
    });
    // Activate and Deactivate follow an activation made anywhere (a check box, another
    // program's request).
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("ActivationStateOfLoadedFontsChanged"),
                                                    [this](const QVariant &, const QVariantMap &) { validateAll(); });
    validateAll();
}

MainWindowFrame::~MainWindowFrame()
{
    // Closing the window moves the focus; nothing may validate a half-destroyed frame.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(&UserDefaults::standardUserDefaults(), nullptr, this, nullptr);
    // The mini window is a window of its own; it shows this window's lists.
    delete m_miniWindow;
    FontController &engine = FontController::sharedController();
    if (engine.mainWindowController() == m_importTarget.get())
        engine.setMainWindowController(nullptr);
}

void MainWindowFrame::selectLibraryRows(const QModelIndexList &rows)
{
    QItemSelection selection;
    for (const QModelIndex &row : rows)
        selection.select(row, row.siblingAtColumn(m_library->columnCount(row.parent()) - 1));
    // Through the list's own selection, so everything that follows it follows.
    m_fontView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QTreeView *MainWindowFrame::sourceView() const { return m_sourceView; }
QTreeView *MainWindowFrame::fontView() const { return m_fontView; }

void MainWindowFrame::buildViews()
{
    m_sourceView = new ExtendedOutlineView;
    m_sourceView->setObjectName(QStringLiteral("sourceList"));
    m_sourceView->setAccessibleName(localizedString("Source List"));
    m_sourceView->setModel(m_sources);
    auto *sourceCell = new ExtendedSpecialCell(m_sourceView);
    // The badges, and the mark of the sets that hold the selected font.
    sourceCell->setRowProvider([this, badges = SourceListBadges::rowProvider(m_sourceView)](
                                   const QModelIndex &index, ExtendedSpecialCell::Row &row) {
        badges(index, row);
        row.highlightCell = m_listGlue && m_listGlue->isHighlighted(m_sources->itemAt(index).get());
    });
    m_sourceView->setItemDelegate(sourceCell);
    // The badges follow their preferences.
    connect(&UserDefaults::standardUserDefaults(), &UserDefaults::valueChanged, m_sourceView->viewport(),
            qOverload<>(&QWidget::update));
    m_sourceView->setHeaderHidden(true);
    m_sourceView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sourceView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sourceView->setFrameShape(QFrame::NoFrame);
    for (int column = 1; column < m_sources->columnCount(); ++column)
        m_sourceView->hideColumn(column);

    m_fontView = new LibraryOutlineView;
    m_fontView->setObjectName(QStringLiteral("fontList"));
    m_fontView->setAccessibleName(localizedString("Font List"));
    m_fontView->setModel(m_library);
    m_fontView->setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    m_fontView->setUniformRowHeights(true);
    m_fontView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_fontView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fontView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fontView->setFrameShape(QFrame::NoFrame);
    m_fontView->installEventFilter(this);
    m_sourceView->installEventFilter(this);
    m_listGlue = new ListOperationsGlue(*m_sources, *m_library, m_sourceView, m_fontView,
                                        [this] { return attachedSheet() != nullptr; }, this);
    m_listGlue->setCommandRunner([this](const QString &action) { runEntryCommand(action); });
    m_listGlue->setCommandQuery([this](const QString &action) { return hasHandler(action); });
    // Alt pressed or released anywhere in this window marks or unmarks the sets.
    qApp->installEventFilter(new ModifierWatcher(this, m_listGlue));

    buildLibraryView();

    m_sourcesContainer = new QWidget;
    m_sourcesContainer->setObjectName(QStringLiteral("sourcesContainerView"));
    auto *sourcesLayout = new QVBoxLayout(m_sourcesContainer);
    sourcesLayout->setContentsMargins(0, 0, 0, 0);
    sourcesLayout->setSpacing(0);
    // The source list above the information pane.
    m_infoPane = new InformationPane(UserDefaults::standardUserDefaults());
    m_infoPane->setObjectName(QStringLiteral("informationPane"));
    // The pane asks the font list's answers whether files are there, never the disk.
    m_infoPane->setFileAnswers([this](const QString &path) {
        const ExtendedCell *cell = m_fontView->mainCell();
        return cell ? cell->knownFiles()(path) : true;
    });
    m_infoPane->setRelocateMovedFonts([this] { runHandler(QStringLiteral("relocateMovedFonts:")); });
    m_listGlue->fontOperations().setRelocateMovedFonts([this] { runHandler(QStringLiteral("relocateMovedFonts:")); });
    m_sourcesSplit = makePaneSplit(QStringLiteral("SourcesSplitView"), m_sourceView, m_infoPane);
    connect(m_sourcesSplit, &QSplitter::splitterMoved, this, [this] {
        if (m_sourcesSplit->sizes().value(1) > 0)
            m_infoPaneHeight = m_sourcesSplit->sizes().value(1);
        saveSplit(m_sourcesSplit, kSourcesSplitKey);
    });
    sourcesLayout->addWidget(m_sourcesSplit, 1);
    // The bar under the source list; its handle at the right drags the main divider.
    auto *sourceBar = new GradientView;
    sourceBar->setObjectName(QStringLiteral("sourceListBar"));
    sourceBar->setFixedHeight(kSourceBarHeight);
    auto *barLayout = new QHBoxLayout(sourceBar);
    barLayout->setContentsMargins(4, 0, 0, 0);
    m_infoButton = new QToolButton(sourceBar);
    m_infoButton->setObjectName(QStringLiteral("toggleInformationButton"));
    m_infoButton->setIcon(QIcon::fromTheme(QStringLiteral("dialog-information"),
                                           style()->standardIcon(QStyle::SP_MessageBoxInformation)));
    m_infoButton->setIconSize(QSize(14, 14));
    m_infoButton->setCheckable(true);
    m_infoButton->setAutoRaise(true);
    m_infoButton->setToolTip(localizedString("Show or hide the information"));
    m_infoButton->setAccessibleName(localizedString("Information"));
    connect(m_infoButton, &QToolButton::clicked, this,
            [this] { runHandler(QStringLiteral("toggleInformation:")); });
    barLayout->addWidget(m_infoButton);
    // The add button: its menu is made for the selected item when it opens.
    auto *addButton = new QToolButton(sourceBar);
    addButton->setObjectName(QStringLiteral("addSourceButton"));
    addButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), style()->standardIcon(QStyle::SP_FileDialogNewFolder)));
    addButton->setIconSize(QSize(14, 14));
    addButton->setAutoRaise(true);
    addButton->setPopupMode(QToolButton::InstantPopup);
    addButton->setToolTip(localizedString("Add a smart set, folder or other item"));
    addButton->setAccessibleName(localizedString("Add"));
    auto *addMenu = new QMenu(addButton);
    addMenu->setObjectName(QStringLiteral("addSourceMenu"));
    connect(addMenu, &QMenu::aboutToShow, this, [this, addMenu] {
        addMenu->clear();
        qDeleteAll(addMenu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly));
        QMenu *made = m_listGlue->addMenu(addMenu);
        for (QAction *action : made->actions())
            addMenu->addAction(action);
    });
    addButton->setMenu(addMenu);
    barLayout->addWidget(addButton);
    barLayout->addStretch(1);
    m_dragger = new DividerDragHandle(this);
    barLayout->addWidget(m_dragger);
    sourcesLayout->addWidget(sourceBar);
    m_sourcesContainer->setMinimumWidth(int(kSourceListMinimum));
    m_sourcesContainer->setMaximumWidth(int(kSourceListMaximum));

    m_contentContainer = new QWidget;
    m_contentContainer->setObjectName(QStringLiteral("mainContentContainerView"));
    auto *contentLayout = new QVBoxLayout(m_contentContainer);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    // The dark line that separates the toolbar from the content.
    auto *topBorder = new ColoredBackgroundView;
    topBorder->setObjectName(QStringLiteral("topBorder"));
    topBorder->setBackgroundColor(QColor::fromRgbF(0.251f, 0.251f, 0.251f));
    topBorder->setFixedHeight(1);
    m_topBorder = topBorder;
    contentLayout->addWidget(m_topBorder);
    m_parkedViews = new QWidget(this);
    m_parkedViews->hide();

    m_splitter = new ExtendedSplitView(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("MainWindowSplitView"));
    m_splitter->setDividerThickness(1);
    m_splitter->addWidget(m_sourcesContainer);
    m_splitter->addWidget(m_contentContainer);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Only the source list collapses, by dragging it small or a double click on the divider.
    m_splitter->setCollapsible(0, true);
    m_splitter->setCollapsible(1, false);
    m_splitter->handle(1)->installEventFilter(this);
    connect(m_splitter, &QSplitter::splitterMoved, this, &MainWindowFrame::splitViewDidResize);
    setCentralWidget(m_splitter);
    switchToView(MainContentViewKind::Library);

    m_status = new StatusLine;
    m_status->setObjectName(QStringLiteral("statusText"));
    statusBar()->addWidget(m_status, 1);
    // In the bar from the start: a message added later would lay out the whole window and
    // redraw the list under it.
    m_backgroundStatus = new StatusLine;
    m_backgroundStatus->setObjectName(QStringLiteral("analysisStatus"));
    m_backgroundStatus->setFitsText(true);
    statusBar()->addPermanentWidget(m_backgroundStatus);

    connect(m_sourceView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (m_syncing || !current.isValid())
                    return;
                if (!m_sources->selectItem(m_sources->itemAt(current)))
                    syncSourceSelection();
                validateAll();
            });
    // The user's opening and closing of items is stored; what could not be stored goes back.
    for (const bool expanded : {true, false})
        connect(m_sourceView, expanded ? &QTreeView::expanded : &QTreeView::collapsed, this,
                [this, expanded](const QModelIndex &index) {
                    const SourceItemPtr item = m_sources->itemAt(index);
                    if (m_syncing || !item || m_sources->isExpanded(item.get()) == expanded)
                        return;
                    if (!m_sources->setExpanded(item, expanded)) {
                        m_syncing = true;
                        m_sourceView->setExpanded(index, !expanded);
                        m_syncing = false;
                    }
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
        m_library->setSelectedRanges(*m_fontView->selectionModel());
        if (QGuiApplication::keyboardModifiers() & Qt::AltModifier)
            m_listGlue->highlightMatchingSets();
        // Moving through the list with the arrow keys, the preview follows once the moves rest.
        if (m_fontView->canPreviewSelection())
            refreshPreviewFonts();
        else
            m_previewFontsStale = true;
        showInfoForSelectedRows();
        validateForNewSelection();
    });
    connect(m_fontView, &LibraryOutlineView::previewDelayElapsed, this, [this] {
        if (m_previewFontsStale)
            refreshPreviewFonts();
    });
    // Queued: the list settles its selected fonts after telling. A new source resets the rows
    // twice; both are followed once.
    connect(m_library, &QAbstractItemModel::modelReset, this, [this] {
        if (!std::exchange(m_resetFollowUpQueued, true))
            QMetaObject::invokeMethod(this, &MainWindowFrame::followListReset, Qt::QueuedConnection);
    });
    connect(m_library, &LibraryController::listSelectionChanged, this, [this] { refreshPreviewFonts(); },
            Qt::QueuedConnection);
    connect(m_library, &LibraryController::scrollToIndex, m_fontView,
            [this](const QModelIndex &index) {
                m_syncing = true;
                // Scrolling opens the row of a face; then the whole selection in one call.
                m_fontView->scrollTo(index);
                QItemSelectionModel *selection = m_fontView->selectionModel();
                selection->select(
                    m_library->selectionForView([this](const QModelIndex &row) { return m_fontView->isExpanded(row); }),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                // The keys and a shift-click go on from the selection brought back, as from
                // the one the user made: new rows leave no current row of their own.
                if (!selection->currentIndex().isValid() || !selection->isSelected(selection->currentIndex()))
                    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                m_syncing = false;
            });
    // Each source keeps where its list was scrolled to, and is shown there again.
    connect(m_fontView->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!m_restoringScroll)
            m_library->setScrollerPosition(m_fontView->scrollerPosition());
    });
    connect(m_sources, &SourcesController::scrollFontListTo, m_fontView, [this](double position) {
        m_restoringScroll = true;
        // The new rows' height first: the bar's range follows them only at their layout. The
        // reset of a shown list laid them out already; a second layout of a whole library
        // costs as much as the first.
        m_fontView->layOutPendingRows();
        m_fontView->setScrollerPosition(position);
        m_restoringScroll = false;
    });
    connect(m_fontView, &LibraryOutlineView::infoRequested, this,
            [this] { runHandler(QStringLiteral("fontGetInfo:")); });
    connect(m_fontView, &LibraryOutlineView::doubleClickedColumn, this,
            [this](int column, Qt::KeyboardModifiers modifiers) {
                m_library->didDoubleClickOnColumn(column, modifiers.testFlag(Qt::AltModifier));
            });
    connect(m_fontView, &LibraryOutlineView::deleteRequested, this,
            [this] { runHandler(QStringLiteral("remove:")); });
    // The status line tells about the list only while the list is shown; the store and the
    // conflicts have status lines of their own.
    connect(m_library, &LibraryController::statusTextChanged, m_status, [this](const QString &text) {
        if (showsLibraryView())
            m_status->setText(text);
    });
    connect(m_library, &LibraryController::beep, this, [] { QApplication::beep(); });
    connect(m_library, &LibraryController::errorOccurred, this, [](const QString &message) {
        Prompt::current().alert(localizedString("Error"), message, {localizedString("OK")}, Prompt::Style::Warning);
    });
    connect(m_sources, &SourcesController::beep, this, [] { QApplication::beep(); });
    connect(m_fontView, &LibraryOutlineView::beeped, this, [] { QApplication::beep(); });
    connect(m_sourceView, &ExtendedOutlineView::beeped, this, [] { QApplication::beep(); });
    applyExpansion({});
}

MainContentViewKind MainWindowFrame::contentKindForSourceType(int type)
{
    switch (type) {
    case 2: case 9: case 10: case 11: return MainContentViewKind::Store;
    case 3: return MainContentViewKind::Conflicts;
    case 101: return MainContentViewKind::ServerOverview;
    case 110: return MainContentViewKind::ServerAccounts;
    case 112: case 120: case 121: return MainContentViewKind::ServerFonts;
    case 199: return MainContentViewKind::ConnectPlaceholder;
    default: return MainContentViewKind::Library;
    }
}

void MainWindowFrame::setContentProvider(MainContentViewKind kind, std::function<QWidget *()> provider)
{
    m_contentProviders.insert(int(kind), std::move(provider));
}

void MainWindowFrame::switchToView(MainContentViewKind kind)
{
    auto viewOf = [this](MainContentViewKind wanted) -> QWidget * {
        if (wanted == MainContentViewKind::Library)
            return m_libraryView;
        const auto provider = m_contentProviders.value(int(wanted));
        return provider ? provider() : nullptr;
    };
    QWidget *view = viewOf(kind);
    // Account management needs a connection; without one the overview stands in.
    if (!view && kind == MainContentViewKind::ServerAccounts)
        view = viewOf(MainContentViewKind::ServerOverview);
    // A source without a view of its own (a server's sets and the server itself) lists its
    // fonts like any set, never an empty area.
    if (!view)
        view = m_libraryView;
    if (view == m_contentView)
        return;
    // The previous view is only taken out; its owner keeps it for the next switch.
    if (m_contentView) {
        m_contentContainer->layout()->removeWidget(m_contentView);
        m_contentView->hide();
        if (m_contentView->parentWidget() == m_contentContainer)
            m_contentView->setParent(m_parkedViews);
    }
    m_contentView = view;
    if (view) {
        m_contentContainer->layout()->addWidget(view);
        view->show();
    }
    // (The first view is placed while the window is being built.)
    if (!m_status)
        return;
    m_status->setText(showsLibraryView() ? m_library->statusText() : QString());
    // The commands follow what is shown: the list's selection no longer is, or is again.
    validateAll();
}

bool MainWindowFrame::showsLibraryView() const { return m_contentView == m_libraryView; }

void MainWindowFrame::setBackgroundStatus(const QString &text) { m_backgroundStatus->setText(text); }

QString MainWindowFrame::backgroundStatus() const { return m_backgroundStatus->text(); }

double MainWindowFrame::minWindowWidth() const
{
    const int preview = int(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("previewVisible")));
    return m_splitter->dividerThickness() + kSourceListMaximum
        + LibraryLayout::libraryMinimumWidth(preview, 1.0, kMainContentMinimumWidth);
}

void MainWindowFrame::adjustMinimumWindowWidth()
{
    // A screen narrower than the layout (a small one, or a large scale) bounds it.
    const QRect area = WindowGeometry::usableArea(this, isVisible() ? geometry() : QRect());
    int minimum = int(std::ceil(minWindowWidth()));
    if (area.isValid())
        minimum = std::min(minimum, area.width());
    setMinimumWidth(minimum);
    if (width() < minimum)
        resize(minimum, height());
}

bool MainWindowFrame::sourceListCollapsed() const
{
    return m_sourcesContainer->isHidden() || m_splitter->sizes().value(0) == 0;
}

void MainWindowFrame::showOrHideSourceList()
{
    const bool hide = UserDefaults::standardUserDefaults().boolForKey(kHideSourceList);
    if (hide && !m_sourcesContainer->isHidden()) {
        if (m_splitter->sizes().value(0) > 0)
            m_lastSourceWidth = m_splitter->sizes().value(0);
        m_sourcesContainer->hide();
    } else if (!hide && sourceListCollapsed()) {
        m_sourcesContainer->show();
        const int width = qBound(int(kSourceListMinimum), m_lastSourceWidth, int(kSourceListMaximum));
        const int total = m_splitter->width() - m_splitter->handleWidth();
        m_splitter->setSizes({width, qMax(0, total - width)});
    }
}

void MainWindowFrame::splitViewDidResize()
{
    const QList<int> sizes = m_splitter->sizes();
    if (sizes.value(0) == 0 && !m_sourcesContainer->isHidden()) {
        // Dragged below its minimum: the pane collapses as by a double click.
        m_sourcesContainer->hide();
    } else if (sizes.value(0) > 0) {
        m_lastSourceWidth = sizes.value(0);
    }
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(sourceListCollapsed(), kHideSourceList);
    defaults.setObject(QStringList{subviewFrameString(m_sourcesContainer->geometry(), sourceListCollapsed()),
                                   subviewFrameString(m_contentContainer->geometry(), false)},
                       kSplitKey);
}

void MainWindowFrame::restoreSplitPosition()
{
    const int width = savedDividerPosition(kSplitKey, kOldSplitKey, true);
    m_lastSourceWidth = qBound(int(kSourceListMinimum), width > 0 ? width : 200, int(kSourceListMaximum));
    m_splitter->setSizes({m_lastSourceWidth, qMax(1, this->width() - m_lastSourceWidth)});
}

QDialog *MainWindowFrame::attachedSheet() const
{
    // A sheet that was ended is gone even while its deletion is pending.
    return m_sheet && m_sheet->isVisible() ? m_sheet.data() : nullptr;
}

bool MainWindowFrame::beginSheet(QDialog *sheet)
{
    if (attachedSheet()) {
        QApplication::beep();
        sheet->deleteLater();
        return false;
    }
    m_sheet = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    validateAll();
    return true;
}

void MainWindowFrame::openBatchSheet(int section)
{
    openBatchSheetForFonts(m_library->selectedFonts(), section);
}

void MainWindowFrame::openBatchSheetForFonts(const FontList &selected, int section)
{
    BatchEdit::FontList fonts;
    for (const FontPtr &font : selected)
        if (!font->isOnServer())
            fonts.append(font);
    if (fonts.isEmpty()) {
        QApplication::beep();
        return;
    }
    auto *sheet = new BatchEditSheet(fonts, BatchEditSheet::Section(section), this);
    // Nothing was written when the library refused the changes: the user is told why.
    connect(sheet, &BatchEditSheet::saved, this, [](const BatchEdit::Result &result) {
        if (!result.ok)
            Prompt::current().alert(localizedString("Error"),
                                    localizedString("The changes could not be saved: %1").arg(result.error),
                                    {localizedString("OK")}, Prompt::Style::Warning);
    });
    beginSheet(sheet);
}

void MainWindowFrame::runHandler(const QString &action)
{
    QAction *command = actionNamed(action);
    if (command && command->isEnabled())
        command->trigger();
    else if (const auto handler = m_handlers.value(action); handler && !command)
        handler();
}

void MainWindowFrame::runEntryCommand(const QString &action)
{
    // The menu enabled the entry from the row it was opened on; the menu bar's validation
    // reads the focused list and may not have run since the click.
    const auto handler = m_handlers.value(action);
    if (!handler) {
        qWarning("No command carries out the menu entry %s", qPrintable(action));
        Prompt::current().beep();
        return;
    }
    handler();
    validateAll();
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
    if (selected)
        switchToView(contentKindForSourceType(selected->type()));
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
        if (id == MenuId::Store)
            m_actionsByTag.insert(kStoreMenuTag, menu->menuAction());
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
                if (runOnFrontTarget(name)) {
                    validateAll();
                    return;
                }
                if (const auto handler = m_handlers.value(name))
                    handler();
                validateAll();
            });
        }
        connect(menu, &QMenu::aboutToShow, this, &MainWindowFrame::validateAll);
        // Only items that say why they are off carry a tip of their own.
        menu->setToolTipsVisible(true);
    }
    for (QAction *action : std::as_const(m_actionsByName))
        m_validatedItems.append({action, action->property(kTagProperty).toInt(), action->objectName(), {}, {}});
    // Standard keys of the desktop where it has its own.
    if (QAction *quit = actionNamed(QStringLiteral("terminate:")))
        quit->setShortcuts(QKeySequence::keyBindings(QKeySequence::Quit));
}

void MainWindowFrame::buildToolBar()
{
    // Toolbar items run the menu command of the same action, validated as toolbar items.
    m_toolBar = new MainToolbar(
        [this](const QString &action) {
            if (const auto handler = m_handlers.value(action))
                handler();
            validateAll();
        },
        [this](int tag, const QString &action) {
            if (!m_handlers.contains(action))
                return false;
            return validateMenuItem(tag, m_toolbarState ? *m_toolbarState : currentState(true)).enabled;
        },
        this);
    m_toolBar->setSheetPresenter([this](QDialog *sheet) { return beginSheet(sheet); });
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    m_toolBar->loadConfiguration();
}

void MainWindowFrame::validateToolbarItems()
{
    m_toolbarState = currentState(true);
    m_toolBar->validateVisibleItems();
    m_toolbarState.reset();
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
        showOrHideSourceList();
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
    setHandler(QStringLiteral("configureSourceList:"), [this] {
        beginSheet(new SourceListConfigurationWindow(*m_sources,
                                                     ServerListener::sharedController()._showFontStore(), this));
    });
    setHandler(QStringLiteral("togglePreview:"), [this] { togglePreview(); });
    setHandler(QStringLiteral("toggleInformation:"), [this] {
        m_sources->toggleInformation();
        applyInfoVisible();
        validateToolbarItems();
    });
    setHandler(QStringLiteral("fontExport:"), [this] { fontExport(); });
    setHandler(QStringLiteral("editFind:"), [this] {
        if (!showsLibraryView()) {
            QApplication::beep();
            return;
        }
        m_searchField->selectSearchField();
    });
    setHandler(QStringLiteral("toggleMainOrMiniWindow:"), [this] {
        if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("minitpxIsPreferedWindow")))
            miniController()->changeToNormalWindow();
        else
            changeToMiniWindow();
    });
    // The desktop's full-screen key; the window manager's own control works as well.
    auto *fullScreen = new QAction(this);
    fullScreen->setObjectName(QStringLiteral("toggleFullScreen"));
    fullScreen->setShortcuts(QKeySequence::keyBindings(QKeySequence::FullScreen));
    connect(fullScreen, &QAction::triggered, this, [this] { setFullScreen(!isFullScreen()); });
    addAction(fullScreen);
    setHandler(QStringLiteral("batchLabel:"), [this] { openBatchSheet(BatchEditSheet::Label); });
    setHandler(QStringLiteral("batchRate:"), [this] { openBatchSheet(BatchEditSheet::Rating); });
    setHandler(QStringLiteral("batchComment:"), [this] { openBatchSheet(BatchEditSheet::Comment); });
    // From the source list the selected item's fonts are switched, else the font list's.
    setHandler(QStringLiteral("activateSelection:"), [this] {
        if (commandTarget() == m_sourceView)
            m_listGlue->performSourceMenuCommand(QStringLiteral("activateSelectedFonts"), 0);
        else
            m_listGlue->fontOperations().activateSelected();
    });
    setHandler(QStringLiteral("deactivateSelection:"), [this] {
        if (commandTarget() == m_sourceView)
            m_listGlue->performSourceMenuCommand(QStringLiteral("deactivateSelectedFonts"), 0);
        else
            m_listGlue->fontOperations().deactivateSelected();
    });
    m_listGlue->installCommands([this](const QString &action, std::function<void()> handler) {
        setHandler(action, std::move(handler));
    });
    setHandler(QStringLiteral("moveSelectedFontsToTrash:"),
               [this] { m_listGlue->fontOperations().removeSelectedFiles(Prompt::current(), false); });
    // Fonts put aside by a copy go into the selected set.
    setHandler(QStringLiteral("paste:"), [this] {
        if (!FontFileOperations::pasteIntoSet(m_sources->selectedSet()))
            QApplication::beep();
        else
            m_sources->refreshLibraryOutline();
    });
}

void MainWindowFrame::setHandler(const QString &action, std::function<void()> handler)
{
    m_handlers.insert(action, std::move(handler));
    ++m_handlersGeneration;
}

QAction *MainWindowFrame::actionWithTag(int tag) const { return m_actionsByTag.value(tag); }

QWidget *MainWindowFrame::commandTarget() const
{
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    // No window is active: one in front of this has just closed and the desktop has not
    // activated the next yet. The commands go where this window's focus was.
    return QApplication::activeWindow() ? nullptr : focusWidget();
}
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
    state.miniShown = m_miniWindow && (m_miniWindow->isVisible() || m_miniWindow->isMinimized());
    state.miniCanOpen = MiniController::canOpenWindow(attachedSheet() != nullptr);
    const SourceItemPtr selected = m_sources->selectedSet();
    state.selectedType = selected ? selected->type() : -1;
    state.someServerHidden = VLServerSessions::shared().registry().canUnhideServers();
    if (const SpecialSet *server = selected ? selected->_serverItem() : nullptr)
        if (const auto connection = server->serverController()) {
            const VLServerController::State serverState = connection->state();
            state.serverConnected = serverState.isConnected;
            state.serverLoggedIn = serverState.isLoggedIn;
            state.serverLoginRunning = serverState.loginProcessIsRunning;
            state.serverHasSourceWritePermissions = serverState.hasSourceWritePermissions;
            state.serverHidesPasswordManagement = serverState.hidesPasswordManagement;
            state.serverCanSeeAccountManagement = serverState.isLoggedIn && serverState.canSeeAccountManagment;
            state.serverHasSmartSets = serverState.serverHasSmartSourcesImplementation;
            if (const VLServerSession *session = VLServerSessions::shared().sessionForItem(server)) {
                const VLRights rights = session->rights();
                state.serverCanChangeSettings = rights.canChangeOptions || rights.canCreateBackups;
                state.serverCanManageLicenses = rights.canManageLicenses;
            }
            state.selectedHasWritePermissions = selected->hasWritePermissions();
            // Download All Fonts: some font of the server is not here yet.
            for (const FontContainerPtr &container : server->containers())
                if (container && container->isNotDownloadedFromServer()) {
                    state.serverItemHasNotDownloaded = true;
                    break;
                }
            state.selectionHasNotDownloaded = !m_library->forEachSelectedContainer([](const FontContainer &container) {
                return !container.isNotDownloadedFromServer() || container.isNotDownloadedFromServerAndCanNotDownload();
            });
        }
    state.serversShowLibrary = ServerListener::sharedController().showLibrary();
    // The target: a window in front with faces of its own, else the font list when it has the
    // focus (toolbar items always ask it), and only while the window shows it: the store's or
    // the conflicts' area in its place takes none of the list's commands, whatever stays
    // selected in it.
    const QWidget *target = commandTarget();
    FontCommandTarget *front = toolbarItem ? nullptr : frontCommandTarget();
    const bool listShown = showsLibraryView();
    const bool listIsTarget = !front && listShown && (toolbarItem || target == m_fontView);
    // Walked, not gathered: a whole library selected makes no lists for the menus.
    bool hasContainers = false;
    bool sourcePrintable = false;
    if (front) {
        state.frontWindowHasFonts = true;
        state.targetActivates = true;
        state.targetSelects = true;
        state.targetReveals = true;
        state.targetAddsToTemporarySet = true;
        state.someFontsAreSelected = front->someFontsAreSelected();
        state.someNonServerFontsAreSelected = front->someNonServerFontsAreSelected();
        state.canActivateFonts = front->canActivateFonts();
        state.canDeactivateFonts = front->canDeactivateFonts();
        state.canRevealFiles = front->canRevealFilesInFinder();
    } else if (listIsTarget) {
        state.targetIsFontList = true;
        state.targetActivates = true;
        state.targetSelects = true;
        state.targetExpandsItems = true;
        state.targetReveals = true;
        state.targetAddsToTemporarySet = true;
        // Whether a file can be shown is asked of the disk: of a few files only, so that a
        // selection of thousands whose files are gone costs no more than that.
        constexpr int kFilesLookedFor = 16;
        const LibraryController::SelectedFilesState files = m_library->selectedFilesState(kFilesLookedFor);
        hasContainers = files.any;
        state.canDeactivateFonts = files.canDeactivate;
        state.canActivateFonts = files.canActivate;
        state.someNonServerFontsAreSelected = files.someNotOnServer;
        for (const QString &path : files.revealable)
            if ((state.canRevealFiles = QFileInfo::exists(path)))
                break;
        state.someFontsAreSelected =
            hasContainers || !m_library->forEachSelectedFace([](const Font &) { return false; });
        // Only files of the library itself can leave it.
        state.canRemoveFontsFromLibrary = state.someNonServerFontsAreSelected;
        // Sets, folders, collections, the parts of application sets and the request sets give
        // up fonts; the library's own list and the others keep them.
        static const QSet<int> takesRemoval{7, 8, 21, 32, 33, 51, 52};
        state.canRemoveFonts = hasContainers && takesRemoval.contains(state.selectedType);
    } else if (commandTarget() == m_sourceView) {
        // The selected item stands for a selection of its fonts.
        state.targetExpandsItems = true;
        state.targetSelects = true;
        state.targetActivates = true;
        // The list's source: its containers as the list was given them, not asked for again.
        const SourceSelectionAnswers answers = selected && selected == m_library->sourceItem()
                                                   ? answersForSourceItem(selected.get(), m_library->givenContainers())
                                                   : answersForSourceItem(selected.get());
        state.someFontsAreSelected = answers.someFontsAreSelected;
        state.someNonServerFontsAreSelected = answers.someNonServerFontsAreSelected;
        state.canActivateFonts = answers.canActivateFonts;
        state.canDeactivateFonts = answers.canDeactivateFonts;
        sourcePrintable = answers.somePrintableFontsAreSelected;
    } else if (target == m_previewTable) {
        state.targetSelects = true;
        state.someFontsAreSelected = !m_previewTable->selectedFonts().isEmpty();
    }
    // The list's own check skips damaged faces and server faces that can only be previewed.
    state.somePrintableFontsAreSelected =
        front ? false
        : listIsTarget ? m_library->somePrintableFontsAreSelected()
        : commandTarget() == m_sourceView ? sourcePrintable
                                                       : state.someFontsAreSelected;
    state.fontListHasSelectedContainers =
        listIsTarget ? hasContainers : !m_library->forEachSelectedContainer([](const FontContainer &) { return false; });
    state.infoPaneVisible = m_sources->isInfoVisible();
    state.storeValidSelection = m_sources->validStoreSelection();
    state.storeBrowserSelected = state.selectedType == 2;
    state.favoritesSelected = m_sources->favoritesSelected();
    state.cartSelected = m_sources->cartSelected();
    state.orderHistorySelected = m_sources->orderHistorySelected();
    state.storeSignedIn = !CoreController::sharedController().storeSignInKey().isEmpty();
    if (const StoreDownloadsWindow *downloads = StoreCommands::downloadsWindow())
        state.storeDownloadsVisible = downloads->isVisible();
    static const QStringList preferenceKeys = [] {
        QStringList keys;
        for (const char *key : kPreferencesReadByValidation)
            keys.append(QString::fromLatin1(key));
        return keys;
    }();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const QString &key : preferenceKeys)
        state.preferences.insert(key, defaults.objectForKey(key));
    return state;
}

void MainWindowFrame::validateAll()
{
    validateWith(currentState(false));
}

void MainWindowFrame::validateForNewSelection()
{
    // Moving from face to face mostly leaves every command as it was. Whatever else changes
    // what the items show (a command run, a menu opened, the focus, a preference, a server)
    // validates them all itself. With the list as the target the toolbar reads the same
    // state; otherwise it reads the list's selection, which the menus' state leaves out.
    const MenuState menuState = currentState(false);
    if (m_validated && commandTarget() == m_fontView && m_validated->target == m_fontView
        && m_validated->handlersGeneration == m_handlersGeneration && m_validated->state == menuState)
        return;
    validateWith(menuState);
}

void MainWindowFrame::validateWith(const MenuState &menuState)
{
    static const QString quit = QStringLiteral("terminate:");
    for (ValidatedItem &item : m_validatedItems) {
        QAction *action = item.action;
        const MenuValidation result = validateMenuItem(item.tag, menuState);
        const bool handled = item.name.isEmpty() || m_handlers.contains(item.name);
        // Quit is the application's, not a window's: a sheet open over some window (a login
        // waiting for its server) does not keep the user from quitting, which ends the sheet.
        action->setEnabled((result.enabled || item.name == quit) && handled);
        if (!result.title.isEmpty()) {
            if (result.title != item.title) {
                item.title = result.title;
                item.localizedTitle = localizedString(result.title.toUtf8().constData());
            }
            action->setText(item.localizedTitle);
        }
        if (result.state >= 0 && action->isCheckable())
            action->setChecked(result.state == 1);
    }
    // Collections and application sets are made in their items of the source list: while an
    // item is not shown, its command says where to show it.
    const auto explain = [this, &menuState](int tag, const char *key, const char *why) {
        if (QAction *action = actionWithTag(tag))
            action->setToolTip(menuState.pref(key) ? QString() : localizedString(why));
    };
    explain(505, "showCollections",
            "Collections are kept under \u201CCollections\u201D in the source list. Show it with "
            "View > Configure Source List... to make one.");
    explain(506, "showApplicationSets",
            "Application sets are kept under \u201CApplication Sets\u201D in the source list. Show it with "
            "View > Configure Source List... to make one.");
    // With the list as the target the toolbar's state is the menus' own: a large selection is
    // read once.
    if (commandTarget() == m_fontView) {
        MenuState toolbar = menuState;
        toolbar.isToolbarItem = true;
        m_toolbarState = toolbar;
        m_toolBar->validateVisibleItems();
        m_toolbarState.reset();
    } else {
        validateToolbarItems();
    }
    // A connected server may hide the store.
    setShowFontStoreMenu(ServerListener::sharedController()._showFontStore());
    if (QAction *server = actionWithTag(800))
        server->setEnabled(validateMenuItem(800, menuState).enabled);
    m_validated = Validated{menuState, m_handlersGeneration, commandTarget()};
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
    // The rows are counted as they were saved: with the first item open, as the first
    // selection opens it.
    if (const QList<QModelIndex> top = visibleSourceRows(); !top.isEmpty())
        if (const SourceItemPtr first = m_sources->itemAt(top.first()); first && !m_sources->isExpanded(first.get()))
            m_sources->setExpanded(first, true);
    applyExpansion({});
    const QList<QModelIndex> rows = visibleSourceRows();
    const SourceItemPtr item = row >= 0 && row < rows.size() ? m_sources->itemAt(rows.at(int(row))) : nullptr;
    // Exactly the saved row, so that its list is built once (a click's path would first
    // select the first item when nothing is selected yet).
    if (item && item->isItemSelectable()) {
        // A smart set shown first is evaluated now; the others fill in once the window shows.
        if (item->type() == SourceItemTypeSmartSet && SmartSetRefreshHold::isHeld())
            if (const auto set = std::dynamic_pointer_cast<FontSet>(item))
                SmartSetRefreshHold::refreshNow(*set);
        m_sources->selectRowOfItem(item);
    } else {
        m_sources->selectFirstSelectableItem();
    }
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
    saveWindowState();
}

void MainWindowFrame::showProgress(const QString &message) { startSomeActionAsSheet(message); }

void MainWindowFrame::stopProgress() { stopSomeSheetAction(); }

bool MainWindowFrame::startSomeActionAsSheet(const QString &message)
{
    if (attachedSheet())
        return false;
    if (!isVisible())
        show();
    auto *sheet = new ProgressSheet(message, this);
    m_progressSheet = sheet;
    return beginSheet(sheet);
}

void MainWindowFrame::stopSomeSheetAction()
{
    // Another sheet in front stays; only the progress sheet ends here.
    if (m_progressSheet && attachedSheet() == m_progressSheet)
        m_progressSheet->done(QDialog::Accepted);
    validateAll();
}

void MainWindowFrame::startImportSheet()
{
    if (attachedSheet())
        return;
    auto *sheet = new ProgressSheet(localizedString("Preparing..."), this);
    sheet->showCounting();
    connect(sheet, &ProgressSheet::cancelRequested, this, [this] {
        FontController::sharedController().stopLoadingThread();
        m_sources->reloadData();
        endImportSheet();
        showImportReport();
    });
    m_importSheet = sheet;
    beginSheet(sheet);
}

void MainWindowFrame::endImportSheet()
{
    if (m_importSheet)
        m_importSheet->done(QDialog::Accepted);
    m_importSheet = nullptr;
    validateAll();
}

void MainWindowFrame::setFontImportReportInfo(std::shared_ptr<FontImportReportInfo> info)
{
    m_importReport = std::move(info);
}

bool MainWindowFrame::showImportReport()
{
    const bool wanted = m_showReportAfterImport && m_importReport;
    m_showReportAfterImport = false;
    if (!wanted)
        return false;
    auto *sheet = new ImportReportSheet(m_importReport->attributedTextReport(), this);
    connect(sheet, &QDialog::finished, this, [this] { m_importReport.reset(); });
    return beginSheet(sheet);
}

void MainWindowFrame::closeEvent(QCloseEvent *event)
{
    // The quit path decides; it may ask or refuse.
    event->ignore();
    emit closeRequested();
}

bool MainWindowFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_fontView || watched == m_sourceView)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste)) {
            runHandler(QStringLiteral("paste:"));
            return true;
        }
        if (watched == m_fontView && key->matches(QKeySequence::Copy)) {
            ListOperationsGlue::copyContainers(m_library->selectedContainers());
            return true;
        }
    }
    if (watched == m_librarySplit && event->type() == QEvent::Resize) {
        // The standard layout first, then the minimums of both parts are put back.
        const bool handled = QMainWindow::eventFilter(watched, event);
        QTimer::singleShot(0, this, &MainWindowFrame::librarySplitDidResize);
        return handled;
    }
    if (m_splitter && watched == m_splitter->handle(1) && event->type() == QEvent::MouseButtonDblClick) {
        UserDefaults::standardUserDefaults().setBool(true, kHideSourceList);
        showOrHideSourceList();
        return true;
    }
    if (event->type() == QEvent::KeyPress && (watched == m_fontView || watched == m_sourceView)) {
        // Ctrl+Delete removes the selection from the library, with Shift it goes to the
        // trash; plain Delete is the list's own.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool deleteKey = key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
        if (deleteKey && (key->modifiers() & Qt::ControlModifier)) {
            if (key->modifiers() & Qt::ShiftModifier) {
                if (const auto handler = m_handlers.value(QStringLiteral("moveSelectedFontsToTrash:")))
                    handler();
            } else {
                runHandler(QStringLiteral("removeFromTPX:"));
            }
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

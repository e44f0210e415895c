/*
 * Builds a small frameless window around a list and keeps it in step with a MiniController. User
 * actions go to the controller; its signals lead back to applyMode, updateWysiwyg and
 * rebuildSourceMenu, which read its state and set the widgets from it. Font View and Set View
 * share one list, so applyMode swaps the model and wires up selection and expansion again. The
 * WYSIWYG size is kept in the user defaults, not in the window. The constructor makes its widgets
 * before its last two calls, because those run the refresh code.
 */
#include "browser/widgets/miniwindow.h"

#include "browser/librarycontroller.h"
#include "browser/minicontroller.h"
#include "browser/minicontrollermodels.h"
#include "browser/widgets/miniviews.h"
#include "browser/widgets/sourcecells.h"
#include "additions/userdefaults.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QSizeGrip>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A default QFont is the application's font, so only the size and weight differ from it.
QFont smallFont(bool bold = false)
{
    QFont font;
    font.setPointSizeF(9);
    font.setBold(bold);
    return font;
}

// An empty key sequence leaves the action without a shortcut. Being checkable, an action flips its
// own mark when chosen; applyMode and updateWysiwyg then set the mark from the controller's state.
QAction *modeAction(QMenu *menu, const QString &title, int tag, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(title);
    action->setData(tag);
    action->setCheckable(true);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

} // namespace

MiniWindow::MiniWindow(MiniController *controller, LibraryController *fontList, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_controller(controller), m_fontList(fontList)
{
    // Whatever paintEvent leaves unpainted stays see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(tr("Typarium"));
    setMinimumSize(240, 220);
    // Qt holds back the resize event of a widget that is not shown yet, so resizeEvent cannot run
    // before m_actionPanel exists.
    resize(280, 420);

    // Both models live as long as the window; applyMode only chooses which of them the list shows.
    // The font model is a proxy over fontList, so its indexes must be mapped before they leave the
    // window.
    m_fontModel = new MiniFontListModel(this);
    m_fontModel->setSourceModel(fontList);
    m_setModel = new MiniSetModel(controller, this);

    // Title area: back to the main window, the view's name, the view menu.
    m_titleBar = new QWidget(this);
    m_titleBar->setFixedHeight(24);
    m_titleBar->installEventFilter(this);
    m_mainButton = new QToolButton(m_titleBar);
    m_mainButton->setAutoRaise(true);
    m_mainButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));
    m_mainButton->setToolTip(tr("Switch to Main Window"));
    // Icon-only buttons are read by what they do.
    m_mainButton->setAccessibleName(tr("Switch to Main Window"));
    m_modeLabel = new QLabel(m_titleBar);
    m_modeLabel->setFont(smallFont(true));
    m_modeLabel->setAlignment(Qt::AlignCenter);
    m_viewButton = new QToolButton(m_titleBar);
    m_viewButton->setAutoRaise(true);
    m_viewButton->setPopupMode(QToolButton::InstantPopup);
    m_viewButton->setArrowType(Qt::DownArrow);
    m_viewButton->setToolTip(tr("View"));
    m_viewButton->setAccessibleName(tr("View"));
    m_modeMenu = new QMenu(this);
    m_fontViewAction = modeAction(m_modeMenu, tr("Font View"), MiniController::FontViewTag, QKeySequence(Qt::CTRL | Qt::Key_1));
    m_setViewAction = modeAction(m_modeMenu, tr("Set View"), MiniController::SetViewTag, QKeySequence(Qt::CTRL | Qt::Key_2));
    // The group is exclusive: checking one view unchecks the other, and choosing the checked one
    // again leaves it checked.
    auto *group = new QActionGroup(this);
    group->addAction(m_fontViewAction);
    group->addAction(m_setViewAction);
    m_modeMenu->addSeparator();
    m_detailedAction = modeAction(m_modeMenu, tr("Detailed Format"), MiniController::DetailedFormatTag, {});
    m_wysiwygAction = modeAction(m_modeMenu, tr("WYSIWYG"), MiniController::WysiwygTag, {});
    // The shortcuts are window-wide, so the actions are added to the window as well and do not
    // depend on the popup menu alone.
    addActions(m_modeMenu->actions());
    m_viewButton->setMenu(m_modeMenu);
    auto *titleLayout = new QHBoxLayout(m_titleBar);
    titleLayout->setContentsMargins(6, 2, 6, 0);
    titleLayout->addWidget(m_mainButton);
    titleLayout->addWidget(m_modeLabel, 1);
    titleLayout->addWidget(m_viewButton);

    // Font View's bar: the source chooser and the WYSIWYG size.
    m_sourceBar = new QWidget(this);
    m_sourceButton = new QToolButton(m_sourceBar);
    m_sourceButton->setPopupMode(QToolButton::InstantPopup);
    m_sourceButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_sourceButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sourceButton->setFont(smallFont());
    m_sourceButton->setFocusPolicy(Qt::StrongFocus);
    m_sourceMenu = new QMenu(this);
    m_sourceButton->setMenu(m_sourceMenu);
    m_sizeSlider = new QSlider(Qt::Horizontal, m_sourceBar);
    // This lifts the slider's initial 0 to 9 and emits valueChanged. The handler that saves the
    // size is connected further down; connected before this line, it would overwrite the stored
    // size with 9.
    m_sizeSlider->setRange(9, 48);
    m_sizeSlider->setFixedWidth(70);
    m_sizeSlider->setToolTip(tr("WYSIWYG size"));
    m_sizeSlider->setAccessibleName(tr("WYSIWYG size"));
    m_sizeLabel = new QLabel(m_sourceBar);
    m_sizeLabel->setFont(smallFont());
    m_sizeLabel->setMinimumWidth(34);
    auto *sourceLayout = new QHBoxLayout(m_sourceBar);
    sourceLayout->setContentsMargins(6, 0, 6, 4);
    sourceLayout->addWidget(m_sourceButton, 1);
    sourceLayout->addWidget(m_sizeSlider);
    sourceLayout->addWidget(m_sizeLabel);

    // Set View's switch between the user's sets and the servers' sets.
    m_radioBar = new QWidget(this);
    m_localRadio = new QRadioButton(tr("Local Sets"), m_radioBar);
    m_serverRadio = new QRadioButton(tr("Server Sets"), m_radioBar);
    for (QRadioButton *radio : {m_localRadio, m_serverRadio})
        radio->setFont(smallFont());
    auto *radioLayout = new QHBoxLayout(m_radioBar);
    radioLayout->setContentsMargins(8, 0, 8, 4);
    radioLayout->addWidget(m_localRadio);
    radioLayout->addWidget(m_serverRadio);
    radioLayout->addStretch();

    m_list = new MiniOutlineView(this);
    m_list->setIndentation(14);
    // The delegate belongs to a column number of the view, not to a model, so it stays set when
    // applyMode swaps models.
    m_list->setItemDelegateForColumn(MiniSetModel::MainColumn, new ExtendedSpecialCell(m_list));
    // A click on a set's box works on that set: it becomes the selected one first.
    connect(m_setModel, &MiniSetModel::checkboxClicked, m_list, [this](const QModelIndex &row) {
        if (m_list->model() == m_setModel && !m_list->selectionModel()->isSelected(row))
            m_list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });

    auto *grip = new QSizeGrip(this);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch();
    bottom->addWidget(grip, 0, Qt::AlignRight | Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_sourceBar);
    layout->addWidget(m_radioBar);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    // The progress sheet hangs from the title area.
    m_actionPanel = new QFrame(this);
    m_actionPanel->setFrameShape(QFrame::StyledPanel);
    m_actionPanel->setAutoFillBackground(true);
    m_actionLabel = new QLabel(m_actionPanel);
    m_actionLabel->setWordWrap(true);
    auto *progress = new QProgressBar(m_actionPanel);
    // An empty range turns the bar into a busy indicator without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    auto *panelLayout = new QVBoxLayout(m_actionPanel);
    panelLayout->addWidget(m_actionLabel);
    panelLayout->addWidget(progress);
    m_actionPanel->hide();

    connect(m_mainButton, &QToolButton::clicked, controller, &MiniController::changeToNormalWindow);
    auto *back = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M), this);
    connect(back, &QShortcut::activated, controller, &MiniController::changeToNormalWindow);
    // The signal is triggered, not toggled: setChecked in applyMode does not emit it, so
    // refreshing the marks cannot call the controller again.
    connect(m_fontViewAction, &QAction::triggered, this, [this] { m_controller->changeMode(MiniController::FontViewTag); });
    connect(m_setViewAction, &QAction::triggered, this, [this] { m_controller->changeMode(MiniController::SetViewTag); });
    connect(m_detailedAction, &QAction::triggered, controller, &MiniController::toggleDetailedFormatView);
    connect(m_wysiwygAction, &QAction::triggered, controller, &MiniController::toggleWYSIWYGMode);
    // Only a change by the user gets here, since updateWysiwyg blocks the slider's signals. The
    // size is stored first because updateWysiwyg reads it back from the defaults.
    connect(m_sizeSlider, &QSlider::valueChanged, this, [this](int size) {
        UserDefaults::standardUserDefaults().setInteger(size, QStringLiteral("WYSIWYGsize"));
        updateWysiwyg();
    });
    // One connection covers both buttons, as they exclude each other: choosing Server Sets turns
    // this one off, which gives type 1. The comparison ignores the toggle that applyMode causes
    // when it shows a state the controller already has.
    connect(m_localRadio, &QRadioButton::toggled, this, [this](bool on) {
        if (on != m_controller->isLocalSetSelected())
            m_controller->setSelectedSetViewType(on ? 0 : 1);
    });
    connect(controller, &MiniController::modeChanged, this, &MiniWindow::applyMode);
    connect(controller, &MiniController::wysiwygChanged, this, &MiniWindow::updateWysiwyg);
    connect(controller, &MiniController::sourceMenuChanged, this, &MiniWindow::rebuildSourceMenu);
    connect(controller, &MiniController::beep, this, [] { QApplication::beep(); });
    connect(controller, &MiniController::sheetRequested, this, [this](const QString &text, bool) {
        // The text comes first, since the panel's height follows from its size hint.
        m_actionLabel->setText(text);
        if (!isVisible())
            show();
        m_actionPanel->setGeometry(0, 0, width(), m_actionPanel->sizeHint().height());
        m_actionPanel->show();
        m_actionPanel->raise();
    });
    connect(controller, &MiniController::sheetFinished, m_actionPanel, &QWidget::hide);
    // The direct call to applyMode fills the widgets whether or not changeMode emitted
    // modeChanged.
    controller->changeMode();
    applyMode();
}

// Brings the window in line with the controller's mode. It may run again in the same mode: the
// model and its connections change only when the other model is due, while the rest is set afresh.
void MiniWindow::applyMode()
{
    const bool fontView = m_controller->showsFontsInOutlineView();
    m_modeLabel->setText(m_controller->modeTitle());
    m_fontViewAction->setChecked(fontView);
    m_setViewAction->setChecked(!fontView);
    m_detailedAction->setChecked(m_controller->detailedFormat());
    m_detailedAction->setEnabled(m_controller->formatMenuItemsEnabled());
    m_wysiwygAction->setEnabled(m_controller->formatMenuItemsEnabled());
    QAbstractItemModel *model = fontView ? static_cast<QAbstractItemModel *>(m_fontModel) : m_setModel;
    if (m_list->model() != model) {
        m_list->setModel(model);
        // After the view's own handlers, which forget what was expanded.
        disconnect(m_setModel, nullptr, this, nullptr);
        // Without the disconnect above, going to Font View and back would connect this pair twice.
        if (model == m_setModel) {
            // Slots run in the order of their connection: the view, connected inside setModel,
            // folds everything on modelReset, then restoreExpansion opens it again. Saving has to
            // happen before the reset, while the old indexes are still valid.
            connect(m_setModel, &QAbstractItemModel::modelAboutToBeReset, this, &MiniWindow::saveExpansion);
            connect(m_setModel, &QAbstractItemModel::modelReset, this, &MiniWindow::restoreExpansion);
        }
        // setModel gives the view a new selection model, so this connection is made again after
        // each swap.
        connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_list->model() == m_setModel) {
                const QModelIndexList rows = m_list->selectionModel()->selectedRows(MiniSetModel::MainColumn);
                // An empty selection is reported as null.
                m_controller->setSelectedSet(rows.isEmpty() ? nullptr : m_setModel->itemAt(rows.first()));
            } else {
                fontSelectionChanged();
            }
        });
    }
    m_list->setSelectionMode(m_controller->allowsMultipleSelection() ? QAbstractItemView::ExtendedSelection
                                                                      : QAbstractItemView::SingleSelection);
    QHeaderView *header = m_list->header();
    // Otherwise the last column would stretch too and compete with the name column for the space.
    header->setStretchLastSection(false);
    // The check box column is narrower than the style's default minimum.
    header->setMinimumSectionSize(16);
    if (fontView) {
        const QStringList &columns = MiniFontListModel::columnIdentifiers();
        // Columns 0 and 1 always show; from column 2 on the controller decides.
        for (int column = 0; column < columns.size(); ++column)
            m_list->setColumnHidden(column, column >= 2 && !m_controller->formatColumnShown(columns.at(column)));
        header->setSectionResizeMode(0, QHeaderView::Fixed);
        header->resizeSection(0, 22);
        // Column 1 takes what the others leave. At the initial width of 280 the list has 278
        // pixels, so with columns 2 and 3 shown at most 278 - 22 - 70 - 160 = 26 remain.
        header->setSectionResizeMode(1, QHeaderView::Stretch);
        header->resizeSection(2, 70);
        header->resizeSection(3, 160);
        // Indentation and branch arrows go to column 1, which keeps the boxes of column 0 in line.
        m_list->setTreePosition(1);
        m_list->setMainColumn(1);
    } else {
        header->setSectionResizeMode(MiniSetModel::StatusColumn, QHeaderView::Fixed);
        header->resizeSection(MiniSetModel::StatusColumn, 22);
        header->setSectionResizeMode(MiniSetModel::MainColumn, QHeaderView::Stretch);
        m_list->setTreePosition(MiniSetModel::MainColumn);
        m_list->setMainColumn(MiniSetModel::MainColumn);
        // Runs on each call, so a first row the user folded opens again.
        m_list->expand(m_setModel->index(0, 0));
    }
    m_sourceBar->setVisible(m_controller->sourceBarVisible());
    m_radioBar->setVisible(m_controller->radioButtonsVisible());
    m_localRadio->setEnabled(m_controller->radioCellEnabled(0));
    m_serverRadio->setEnabled(m_controller->radioCellEnabled(1));
    (m_controller->isLocalSetSelected() ? m_localRadio : m_serverRadio)->setChecked(true);
    updateWysiwyg();
    // If rows were selected, this fires the selection handler, which passes on an empty selection.
    m_list->clearSelection();
}

// Both receivers get indexes of the library list, never of the proxy. An empty selection is passed
// on as an empty list.
void MiniWindow::fontSelectionChanged()
{
    QModelIndexList rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows.append(m_fontModel->mapToSource(index));
    if (m_mainSelection)
        m_mainSelection->selectLibraryRows(rows);
    else
        m_fontList->setSelectedRows(rows);
}

// Reloads after every activation must not fold the tree the user opened.
void MiniWindow::saveExpansion()
{
    m_expandedSets.clear();
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int row = 0; row < m_setModel->rowCount(parent); ++row) {
            const QModelIndex index = m_setModel->index(row, 0, parent);
            // Only open rows are entered, so an open row inside a folded one is not remembered.
            if (m_list->isExpanded(index)) {
                m_expandedSets.insert(m_setModel->itemAt(index).get());
                walk(index);
            }
        }
    };
    walk({});
}

// The set has no order, so a child may be expanded before its parent; the tree view also remembers
// that for rows not on display.
void MiniWindow::restoreExpansion()
{
    m_list->expand(m_setModel->index(0, 0));
    for (const SourceItem *item : std::as_const(m_expandedSets))
        m_list->expand(m_setModel->indexForItem(item, 0));
}

// Runs on sourceMenuChanged alone. Choosing an entry only tells the controller; the button's text
// and icon follow with that signal.
void MiniWindow::rebuildSourceMenu()
{
    m_sourceMenu->clear();
    const QList<MiniMenuEntry> &entries = m_controller->sourceMenu();
    // The title entry stays out of the menu: the button shows it.
    fillSourceMenu(m_sourceMenu, entries.mid(1), [this](const SourceItemPtr &item) {
        m_controller->setSelectedSourceItem(item);
    });
    const SourceItemPtr chosen = m_controller->selectedSourceItem();
    // With no source chosen the button is disabled and blank.
    m_sourceButton->setEnabled(chosen != nullptr);
    m_sourceButton->setText(chosen ? chosen->title() : QString());
    m_sourceButton->setToolTip(chosen ? chosen->title() : QString());
    m_sourceButton->setIcon(chosen ? QIcon(QPixmap::fromImage(MenuItemView::downsizedSourceItemImage(
                                         MenuItemView::imageForSourceItem(*chosen))))
                                   : QIcon());
}

void MiniWindow::updateWysiwyg()
{
    const bool on = m_controller->wysiwyg();
    m_wysiwygAction->setChecked(on);
    m_sizeLabel->setText(m_controller->wysiwygSizeText());
    // Without the blocker, setValue would save the size and call this method again. A stored 60
    // shows as 48, the slider's maximum, and is not written back.
    const QSignalBlocker block(m_sizeSlider);
    m_sizeSlider->setValue(int(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("WYSIWYGsize"))));
    m_sizeSlider->setVisible(on);
    m_sizeLabel->setVisible(on);
}

// A minimized window is reported as true whatever isVisible says.
void MiniWindow::reportState()
{
    m_controller->setWindowState(isVisible() || isMinimized(), false);
}

void MiniWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reportState();
}

// The window system also sends hide events when it minimizes a window, with isVisible still true.
// The state is therefore read, not taken as false.
void MiniWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    reportState();
}

void MiniWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        reportState();
    // The background depends on whether the window is active.
    if (event->type() == QEvent::ActivationChange)
        update();
}

void MiniWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A hidden panel can wait: the sheetRequested handler sets its geometry before showing it.
    if (m_actionPanel->isVisible())
        m_actionPanel->setGeometry(0, 0, width(), m_actionPanel->sizeHint().height());
}

bool MiniWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The window has no frame: its title area moves it.
    if (watched == m_titleBar && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MiniWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintMiniWindowBackground(painter, rect(), isActiveWindow());
}

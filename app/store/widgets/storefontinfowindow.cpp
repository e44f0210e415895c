/*
 * Shows the store's information about a font, one window for each window controller. The static
 * install() links the shared controller's requests to windows: one signal creates a window,
 * another brings an existing one forward. Inside a window, user actions go to its controller,
 * whose change signals make the matching show method read the state again and redraw that part.
 * The constructor connects these signals first and then runs the same methods once for the initial
 * state. The controller is held by a guarded pointer, which the show methods check because it can
 * become null while the window lives.
 */
#include "store/widgets/storefontinfowindow.h"

#include "store/storecharactersets.h"
#include "store/widgets/storecharactersetfeaturesview.h"
#include "store/widgets/storecharactersetinfowindow.h"

#include "additions/localization.h"
#include "additions/widgets/windowgeometry.h"
#include "store/storefontinfo.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The item data role under which a row of the character map list carries its node.
const int kItemRole = Qt::UserRole + 1;
// The controller names tabs by these keys and the tab widget by index, so the order here must
// match the order of the addTab() calls.
const QStringList kTabs = {QStringLiteral("summary"), QStringLiteral("license"), QStringLiteral("characters")};

// The register of the windows made so far. Its guarded pointers turn null when a window is
// deleted, so readers have to skip null entries.
QList<QPointer<StoreFontInfoWindow>> &windows()
{
    static QList<QPointer<StoreFontInfoWindow>> list;
    return list;
}

void bringForward(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// The parent is also the context of both connections, so they end when it is destroyed.
void StoreFontInfoWindow::install(QWidget *parent)
{
    StoreFontInfoController &manager = StoreFontInfoController::sharedController();
    const QPointer<QWidget> owner(parent);
    QObject::connect(&manager, &StoreFontInfoController::windowOpened, parent,
                     [owner](StoreFontInfoWindowController *controller) {
                         auto *window = new StoreFontInfoWindow(*controller, owner);
                         bringForward(window);
                     });
    QObject::connect(&manager, &StoreFontInfoController::windowWanted, parent,
                     [](StoreFontInfoWindowController *controller) {
                         // Windows are matched by controller identity, so two windows that show
                         // similar fonts are not confused.
                         for (StoreFontInfoWindow *window : openWindows())
                             if (window->controller() == controller)
                                 bringForward(window);
                     });
}

// Copies the live entries into a plain list. The result is a snapshot: its pointers are not
// guarded, so it should be used at once and not kept.
QList<StoreFontInfoWindow *> StoreFontInfoWindow::openWindows()
{
    QList<StoreFontInfoWindow *> open;
    for (const QPointer<StoreFontInfoWindow> &window : std::as_const(windows()))
        if (window)
            open.append(window);
    return open;
}

StoreFontInfoWindow::StoreFontInfoWindow(StoreFontInfoWindowController &controller, QWidget *parent)
    : QWidget(parent, Qt::Window), m_controller(&controller)
{
    // Closing deletes the window, which in turn clears its entry in the register.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("StoreFontInfo"));
    setWindowTitle(localizedString("Font Information"));
    windows().append(this);

    m_previous = new QToolButton(this);
    m_previous->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_previous->setAccessibleName(localizedString("Previous Weight"));
    m_previous->setToolTip(m_previous->accessibleName());
    m_previous->setFocusPolicy(Qt::StrongFocus);
    m_next = new QToolButton(this);
    m_next->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    m_next->setAccessibleName(localizedString("Next Weight"));
    m_next->setToolTip(m_next->accessibleName());
    m_next->setFocusPolicy(Qt::StrongFocus);
    m_chooser = new QComboBox(this);
    m_chooser->setAccessibleName(localizedString("Weight"));
    m_chooser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_progress = new QProgressBar(this);
    // A range of 0 to 0 makes this a busy indicator without a percentage; it is shown and hidden
    // by the controller's busy state.
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(80);
    m_progress->setTextVisible(false);
    m_progress->setAccessibleName(localizedString("Loading"));
    auto *top = new QHBoxLayout;
    top->addWidget(m_previous);
    top->addWidget(m_chooser, 1);
    top->addWidget(m_next);
    top->addWidget(m_progress);

    m_summary = new QWidget;
    m_summaryLayout = new QVBoxLayout(m_summary);
    // The stretch stays last in this layout; showSummary() inserts the rows above it at position
    // 0, which keeps them at the top.
    m_summaryLayout->addStretch(1);
    auto *summaryArea = new QScrollArea;
    summaryArea->setWidgetResizable(true);
    summaryArea->setFrameShape(QFrame::NoFrame);
    summaryArea->setWidget(m_summary);
    m_licence = new QPlainTextEdit;
    m_licence->setReadOnly(true);
    m_licence->setAccessibleName(localizedString("Licence"));
    m_image = new QLabel;
    m_image->setAccessibleName(localizedString("Character Map"));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_imageArea = new QScrollArea;
    m_imageArea->setWidget(m_image);
    m_imageArea->setAccessibleName(localizedString("Character Map"));
    m_imageArea->setBackgroundRole(QPalette::Base);
    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(localizedString("Information"));
    m_tabs->addTab(summaryArea, localizedString("&Summary"));
    m_tabs->addTab(m_licence, localizedString("&Licence"));
    m_tabs->addTab(m_imageArea, localizedString("C&haracters"));

    // The character maps' list opens beside the Characters tab; it cannot be dragged shut.
    m_mapsPanel = new QWidget;
    m_mapModel = new QStandardItemModel(this);
    m_maps = new QTreeView(m_mapsPanel);
    m_maps->setAccessibleName(localizedString("Character Maps"));
    m_maps->setModel(m_mapModel);
    m_maps->setHeaderHidden(true);
    m_maps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_maps->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *panelLayout = new QVBoxLayout(m_mapsPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_maps);
    auto *split = m_split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_tabs);
    split->addWidget(m_mapsPanel);
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 1);
    m_mapsPanel->setMinimumWidth(180);
    m_mapsPanel->hide();

    m_close = new QPushButton(localizedString("Close"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    WindowGeometry::place(this, controller.initialFrame(), QSize(560, 440));

    auto *closeAction = new QAction(this);
    closeAction->setShortcuts({QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)});
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    addAction(closeAction);

    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_previous, &QToolButton::clicked, &controller, &StoreFontInfoWindowController::previousWeight);
    connect(m_next, &QToolButton::clicked, &controller, &StoreFontInfoWindowController::nextWeight);
    // activated comes only from a choice by the user, so filling the chooser from code does not
    // select a weight again.
    connect(m_chooser, &QComboBox::activated, &controller, &StoreFontInfoWindowController::selectWeight);
    // Tab clicks are reported as keys. The controller's tabChanged then sets the index, and
    // setting an index that is already current emits nothing, so the two connections do not loop.
    connect(m_tabs, &QTabWidget::currentChanged, &controller,
            [this](int index) { m_controller->setTab(kTabs.value(index)); });
    connect(&controller, &StoreFontInfoWindowController::tabChanged, this, [this] {
        // An unknown key gives -1 from indexOf(), which is raised to 0, so the summary is shown.
        m_tabs->setCurrentIndex(qMax(0, kTabs.indexOf(m_controller->tab())));
        const bool open = m_controller->characterMapsOpen();
        // The list takes a third of the width when it opens.
        if (open && !m_mapsPanel->isVisible())
            m_split->setSizes({m_split->width() * 2 / 3, m_split->width() / 3});
        m_mapsPanel->setVisible(open);
    });
    connect(&controller, &StoreFontInfoWindowController::weightChanged, this, &StoreFontInfoWindow::showWeight);
    connect(&controller, &StoreFontInfoWindowController::summaryChanged, this, &StoreFontInfoWindow::showSummary);
    connect(&controller, &StoreFontInfoWindowController::licenseChanged, this,
            [this] { m_licence->setPlainText(m_controller->licenseText()); });
    connect(&controller, &StoreFontInfoWindowController::characterMapsChanged, this,
            &StoreFontInfoWindow::showCharacterMaps);
    connect(&controller, &StoreFontInfoWindowController::imageChanged, this, &StoreFontInfoWindow::showImage);
    connect(&controller, &StoreFontInfoWindowController::busyChanged, m_progress, &QWidget::setVisible);
    // The window carries a general title until this signal comes; the controller's own title is
    // taken over here.
    connect(&controller, &StoreFontInfoWindowController::raiseWanted, this, [this] {
        setWindowTitle(m_controller->title());
        bringForward(this);
    });
    // The selection model belongs to the model set on the view, so this connection must come after
    // setModel(). Replacing the model would need a new connection.
    connect(m_maps->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &index) {
        const auto *item = static_cast<const StoreInfoCharacterMapItem *>(
            index.data(kItemRole).value<void *>());
        // An invalid index, as when no row is current, yields a null item and is ignored.
        if (item && m_controller)
            m_controller->selectCharacterMap(item);
    });

    // From here the present state is drawn by hand, since changes made before the connections
    // existed were not seen.
    m_tabs->setCurrentIndex(qMax(0, kTabs.indexOf(controller.tab())));
    m_mapsPanel->setVisible(controller.characterMapsOpen());
    m_progress->setVisible(controller.busy());
    showWeight();
    showSummary();
    m_licence->setPlainText(controller.licenseText());
    showCharacterMaps();
    showImage();
    m_chooser->setFocus();
}

// Converts the controller's rows to plain pairs; without a controller the list is empty.
QList<QPair<QString, QString>> StoreFontInfoWindow::summaryRows() const
{
    QList<QPair<QString, QString>> rows;
    for (const auto &row : m_controller ? m_controller->summaryRows() : QList<StoreFontInfoWindowController::Row>())
        rows.append({row.title, row.content});
    return rows;
}

// Refills the chooser and sets what can be reached from the current weight. Items are added in the
// order of weights(), because currentPosition() and the index sent to selectWeight() both count
// along that list.
void StoreFontInfoWindow::showWeight()
{
    if (!m_controller)
        return;
    // Clearing and filling a combo box moves its current index several times; the blocker hides
    // these steps from listeners.
    const QSignalBlocker blocker(m_chooser);
    m_chooser->clear();
    for (const QVariantMap &weight : m_controller->weights())
        m_chooser->addItem(weight.value(QStringLiteral("name")).toString());
    m_chooser->setCurrentIndex(m_controller->currentPosition());
    m_chooser->setEnabled(m_controller->chooserEnabled());
    m_previous->setEnabled(m_controller->canGoPrevious());
    m_next->setEnabled(m_controller->canGoNext());
}

void StoreFontInfoWindow::showSummary()
{
    // The rows are rebuilt as a whole for every weight.
    delete m_rows;
    m_features = nullptr;
    m_rows = new QWidget(m_summary);
    m_summaryLayout->insertWidget(0, m_rows);
    if (!m_controller)
        return;
    auto *form = new QFormLayout(m_rows);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignTop);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    for (const StoreFontInfoWindowController::Row &row : m_controller->summaryRows()) {
        auto *title = new QLabel(row.title + QLatin1Char(':'));
        title->setStyleSheet(QStringLiteral("font-weight: bold"));
        const QVariantMap *weight = m_controller->currentWeight();
        // The row is recognised by its translated title, so the controller must build that title
        // from the same localized string. If it differs, or there is no current weight, the row
        // falls through and appears as plain text.
        if (row.title == localizedString("Character Set Features") && weight) {
            // The codes as pictures with labels; each explains itself.
            m_features = new StoreCharacterSetFeaturesView;
            m_features->setFeatures(StoreCharacterSets::codes(weight->value(QStringLiteral("cf"))));
            connect(m_features, &StoreCharacterSetFeaturesView::codeClicked, this, [this](const QString &code) {
                // One explanation window is made on the first click and then reused for further
                // codes. It belongs to this window, not to the rows, so it outlives a rebuild of
                // the summary.
                if (!m_characterSetInfo)
                    m_characterSetInfo = new StoreCharacterSetInfoWindow(this);
                m_characterSetInfo->showInfoFor(code);
            });
            title->setBuddy(m_features);
            form->addRow(title, m_features);
            continue;
        }
        auto *content = new QLabel(row.content);
        content->setWordWrap(true);
        // Plain text keeps content that looks like markup from being interpreted by the label.
        content->setTextFormat(Qt::PlainText);
        content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        content->setFocusPolicy(Qt::StrongFocus);
        content->setAccessibleName(row.title);
        title->setBuddy(content);
        form->addRow(title, content);
    }
}

// Rebuilds the list from the controller's tree of character maps, opens it fully and makes the
// first row current without telling the controller.
void StoreFontInfoWindow::showCharacterMaps()
{
    m_mapModel->clear();
    if (!m_controller)
        return;
    // A std::function is used because the lambda has to call itself; it captures its own name by
    // reference and is valid only within this method. Each call adds the children of one node and
    // then descends into each child, so rows appear in tree order.
    std::function<void(const StoreInfoCharacterMapItem &, QStandardItem *)> add =
        [&add](const StoreInfoCharacterMapItem &node, QStandardItem *parent) {
            for (qint64 i = 0; i < node.numberOfItems(); ++i) {
                const auto child = node.itemAtIndex(i);
                auto *row = new QStandardItem(child->title());
                // The row holds a bare pointer and keeps nothing alive: the node must remain in
                // the controller's tree as long as the row exists, which is why a change of the
                // maps has to rebuild the list.
                row->setData(QVariant::fromValue(static_cast<void *>(child.get())), kItemRole);
                const int type = child->type();
                // Type 4 is in both tests: it is bold like type 1 and selectable like type 3. Type
                // 1 is bold but cannot be selected.
                if (type == 1 || type == 4) {
                    QFont bold = row->font();
                    bold.setBold(true);
                    row->setFont(bold);
                }
                // Only pictures can be chosen.
                Qt::ItemFlags flags = Qt::ItemIsEnabled;
                if (type == 3 || type == 4)
                    flags |= Qt::ItemIsSelectable;
                row->setFlags(flags);
                parent->appendRow(row);
                add(*child, row);
            }
        };
    add(m_controller->characterMapRoot(), m_mapModel->invisibleRootItem());
    m_maps->expandAll();
    if (m_mapModel->rowCount() > 0) {
        // Without the blocker, making the first row current would reach the currentChanged handler
        // and request a map while the list is only being filled.
        const QSignalBlocker blocker(m_maps->selectionModel());
        m_maps->setCurrentIndex(m_mapModel->index(0, 0));
    }
}

// Without a controller a null image is used, which clears the label.
void StoreFontInfoWindow::showImage()
{
    const QImage image = m_controller ? m_controller->characterMapImage() : QImage();
    m_image->setPixmap(QPixmap::fromImage(image));
    // The scroll area does not resize its widget, so the label must be given the image's size by
    // hand; the scroll bars then follow from it.
    m_image->resize(image.size());
    // Returns to the top left corner, as the area may still be scrolled from the previous map.
    m_imageArea->ensureVisible(0, 0);
}

// Remembers the window's place with the controller's owner. Moves and resizes that arrive before
// the window is visible, such as those from its initial placement, are not recorded.
void StoreFontInfoWindow::saveFrame()
{
    if (m_controller && m_controller->owner() && isVisible())
        m_controller->owner()->setLastUsedFrame(geometry());
}

void StoreFontInfoWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

void StoreFontInfoWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    saveFrame();
}

void StoreFontInfoWindow::closeEvent(QCloseEvent *event)
{
    // The frame is stored before closed() is called, while the controller is still there to reach
    // the owner. The window is still visible during a normal close, so the visibility test passes.
    saveFrame();
    if (m_controller)
        m_controller->closed();
    QWidget::closeEvent(event);
}

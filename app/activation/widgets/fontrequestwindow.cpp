/*
 * Presents pending font requests and passes the user's answers to a FontRequestController, which
 * holds the requests, the current page and the choices. Data runs in a circle: a click calls the
 * controller, its changed signal calls reload, and reload copies the controller's state back into
 * the widgets. Because that copying makes some widgets emit their change signals again,
 * m_reloading mutes those handlers meanwhile. The controller's opened, raised and closed signals
 * show and hide the window. install connects the shared window to FontQueryController and must run
 * once the QApplication exists.
 */
#include "activation/widgets/fontrequestwindow.h"

#include "additions/localization.h"
#include "library/fontcontainer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Looks for a theme icon named like the last part of the path, so "/usr/bin/editor" asks for
// "editor". Failing that it takes the theme's generic program icon, and then the style's own icon.
QIcon applicationIcon(const QString &path, const QStyle *style)
{
    return QIcon::fromTheme(QFileInfo(path).fileName(),
                            QIcon::fromTheme(QStringLiteral("application-x-executable"),
                                             style->standardIcon(QStyle::SP_DesktopIcon)));
}

// The tag becomes the button's id in the group. That id is what idClicked hands to the controller
// and what reload uses to find the button again, so it has to match the controller's numbering.
QRadioButton *addChoice(QButtonGroup *group, QVBoxLayout *layout, const QString &title, int tag)
{
    auto *button = new QRadioButton(title);
    group->addButton(button, tag);
    layout->addWidget(button);
    return button;
}

} // namespace

// Builds the widgets, connects them to the controller and ends with a first reload, so texts and
// states that depend on the controller are not set here.
FontRequestWindow::FontRequestWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
    , m_controller(new FontRequestController(this))
{
    setWindowTitle(localizedString("Font Request"));
    auto *outer = new QHBoxLayout(this);

    // The list of pending requests, open while two or more wait.
    m_requestTable = new QTableWidget(0, 3, this);
    m_requestTable->setHorizontalHeaderLabels(
        {QString(), localizedString("Font"), localizedString("Application")});
    m_requestTable->verticalHeader()->hide();
    m_requestTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_requestTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_requestTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_requestTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_requestTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_requestTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_requestTable->setWordWrap(true);
    m_requestTable->setFixedWidth(260);
    // Starts hidden; reload shows it when the controller's drawerOpen() says so.
    m_requestTable->hide();
    outer->addWidget(m_requestTable);

    auto *content = new QWidget(this);
    content->setMinimumWidth(420);
    auto *main = new QVBoxLayout(content);
    main->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content, 1);
    auto *heading = new QHBoxLayout;
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop);
    heading->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    m_needs = new QLabel(this);
    m_needs->setWordWrap(true);
    m_name = new QLabel(this);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont big = m_name->font();
    big.setBold(true);
    // Scales with the user's font: 10 points become 13.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_name->setFont(big);
    texts->addWidget(m_needs);
    texts->addWidget(m_name);
    texts->addStretch();
    heading->addLayout(texts, 1);
    main->addLayout(heading);

    m_pages = new QStackedWidget(this);
    main->addWidget(m_pages, 1);

    auto *initial = new QWidget;
    auto *initialLayout = new QVBoxLayout(initial);
    initialLayout->addWidget(new QLabel(localizedString("What do you want to do?")));
    m_options = new QButtonGroup(this);
    addChoice(m_options, initialLayout, localizedString("Ignore the request"),
              FontRequestController::IgnoreOption);
    // The title stays empty here because it contains the number of fonts found; reload writes it.
    addChoice(m_options, initialLayout, QString(), FontRequestController::ActivateOption);
    addChoice(m_options, initialLayout, localizedString("Search for the font in the store"),
              FontRequestController::StoreOption);
    initialLayout->addStretch();
    m_pages->addWidget(initial);

    auto *ignorePage = new QWidget;
    auto *ignoreLayout = new QVBoxLayout(ignorePage);
    ignoreLayout->addWidget(new QLabel(localizedString("Ignore:")));
    m_ignoreChoices = new QButtonGroup(this);
    // The ids 1 to 4 go to setIgnoreType as they are, and reload looks up the checked button by
    // ignoreType(), so titles may change freely but ids may not.
    addChoice(m_ignoreChoices, ignoreLayout, localizedString("Only this time"), 1);
    addChoice(m_ignoreChoices, ignoreLayout,
              localizedString("Every font this application requests"), 2);
    addChoice(m_ignoreChoices, ignoreLayout, localizedString("This font in this application"), 3);
    addChoice(m_ignoreChoices, ignoreLayout, localizedString("This font in every application"), 4);
    m_applyToAll = new QCheckBox(localizedString("Apply to all pending requests"));
    ignoreLayout->addSpacing(6);
    ignoreLayout->addWidget(m_applyToAll);
    ignoreLayout->addStretch();
    m_pages->addWidget(ignorePage);

    auto *selectPage = new QWidget;
    auto *selectLayout = new QVBoxLayout(selectPage);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    selectLayout->addWidget(new QLabel(localizedString("Choose the font to activate:")));
    m_fontOutline = new QTreeWidget;
    m_fontOutline->setRootIsDecorated(false);
    m_fontOutline->setHeaderLabels({localizedString("Name"), localizedString("PostScript Name"),
                                    localizedString("Path")});
    m_fontOutline->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_fontOutline->header()->setStretchLastSection(true);
    m_fontOutline->setTextElideMode(Qt::ElideMiddle);
    m_fontOutline->setMinimumHeight(140);
    selectLayout->addWidget(m_fontOutline);
    m_pages->addWidget(selectPage);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_back = new QPushButton(localizedString("Back"), this);
    m_forward = new QPushButton(this);
    // In a plain QWidget this affects only the look; the handling of Return belongs to QDialog,
    // hence the shortcuts below.
    m_forward->setDefault(true);
    m_forward->setAutoDefault(true);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    main->addLayout(buttons);
    // Return and Enter press the forward button, as the default button of a dialog.
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, m_forward, &QPushButton::animateClick);

    // idClicked comes only from a click and not from setChecked, so the two radio groups need no
    // m_reloading guard.
    connect(m_options, &QButtonGroup::idClicked, m_controller,
            &FontRequestController::changeFirstOption);
    connect(m_ignoreChoices, &QButtonGroup::idClicked, m_controller,
            &FontRequestController::setIgnoreType);
    // toggled is also emitted when reload calls setChecked, so without the guard a refresh would
    // be sent to the controller as a choice of the user.
    connect(m_applyToAll, &QCheckBox::toggled, m_controller, [this](bool on) {
        if (!m_reloading)
            m_controller->setApplyToAll(on);
    });
    connect(m_forward, &QPushButton::clicked, m_controller, &FontRequestController::forward);
    connect(m_back, &QPushButton::clicked, m_controller,
            &FontRequestController::goBackToFirstPage);
    // Only the first of the signal's arguments, the new current row, is taken. Refilling the table
    // changes the current cell as well, which must not count as selecting a request.
    connect(m_requestTable, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!m_reloading)
            m_controller->selectRequest(row);
    });
    // Clearing or refilling the tree changes the current item too; the guard keeps such changes
    // from reaching selectFont.
    connect(m_fontOutline, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_reloading)
            m_controller->selectFont(m_fontOutline->indexOfTopLevelItem(m_fontOutline->currentItem()));
    });

    // The rows are created in the order of fonts(), so the row's index also tells the receiver at
    // which font to start.
    connect(m_fontOutline, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        emit infoWindowRequested(m_controller->fonts(), QStringLiteral("summary"), true,
                                 m_fontOutline->indexOfTopLevelItem(item));
    });
    connect(m_controller, &FontRequestController::changed, this, &FontRequestWindow::reload);
    // The order matters: reload sets the contents, adjustSize fits the window to them, and only
    // then can it be centred. On a 1920 by 1040 area at the origin a 700 by 300 window goes to
    // (959 - 349, 519 - 149), that is (610, 370).
    connect(m_controller, &FontRequestController::opened, this, [this] {
        reload();
        adjustSize();
        if (const QScreen *screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
        raise();
        activateWindow();
    });
    // Unlike opening, this neither resizes nor centres, so the window stays where the user put it.
    connect(m_controller, &FontRequestController::raised, this, [this] {
        show();
        raise();
        activateWindow();
    });
    connect(m_controller, &FontRequestController::closed, this, &QWidget::hide);
    reload();
}

FontRequestWindow &FontRequestWindow::sharedWindow()
{
    // Held by pointer and never deleted, so no static destructor touches a widget after the
    // QApplication is gone.
    static FontRequestWindow *window = new FontRequestWindow;
    return *window;
}

void FontRequestWindow::install()
{
    FontRequestWindow &window = sharedWindow();
    // A request thread still waiting would hold up the quit.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.controller(),
                     &FontRequestController::endAllRequests);
    // From here on new requests go to the controller of the shared window. The lambda keeps a bare
    // pointer, which stays valid because that window lives until the process ends.
    FontQueryController::setRequestWindow(
        [controller = window.controller()](const FontQueryController::RequestInfosPtr &infos) {
            controller->addNewRequest(infos);
        });
}

// A QStackedWidget normally takes the size of its largest page; a page with the Ignored policy
// does not add to it. The policies are set before the early return because the page wanted may
// already be the current one, as at the first call, and the others must still be left out.
void FontRequestWindow::switchToPage(int page)
{
    // The pages differ in height: only the shown one counts, and the window keeps its top edge.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == page ? QSizePolicy::Preferred
                                                                           : QSizePolicy::Ignored);
    if (m_pages->currentIndex() == page)
        return;
    // Taken before the page changes, so that move() can undo any shift that resizing causes.
    const QPoint topLeft = pos();
    m_pages->setCurrentIndex(page);
    if (isVisible()) {
        layout()->activate(); // the size hints of the new page, before the window takes them
        adjustSize();
        move(topLeft);
    }
}

// Copies the whole state of the controller into the widgets and can be repeated at any time. Any
// new widget whose signal also fires on changes made by code needs the m_reloading check in its
// handler.
void FontRequestWindow::reload()
{
    m_reloading = true;
    const FontRequestController &c = *m_controller;
    const FontQueryController::RequestInfosPtr current = c.current();

    // Has to be read before setVisible below, since only a change of the list's visibility calls
    // for a new window size.
    const bool drawerWasOpen = m_requestTable->isVisible();
    m_requestTable->setRowCount(int(c.requests().size()));
    for (int row = 0; row < c.requests().size(); ++row) {
        const FontQueryController::RequestInfosPtr &infos = c.requests()[row].infos;
        auto *icon = new QTableWidgetItem(applicationIcon(infos->path, style()), QString());
        // setItem hands the item to the table, which deletes the one it replaces, so refilling on
        // each reload leaves nothing behind.
        m_requestTable->setItem(row, 0, icon);
        m_requestTable->setItem(row, 1, new QTableWidgetItem(infos->psName));
        m_requestTable->setItem(row, 2, new QTableWidgetItem(infos->app));
        for (int column = 1; column < 3; ++column)
            m_requestTable->item(row, column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_requestTable->setCurrentCell(c.currentIndex(), 1);
    m_requestTable->resizeRowsToContents();
    m_requestTable->setVisible(c.drawerOpen());
    if (drawerWasOpen != c.drawerOpen() && isVisible()) {
        layout()->activate();
        adjustSize();
    }

    // There may be no current request, as at the reload in the constructor; icon and texts then
    // stay as they are.
    if (current) {
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        m_icon->setPixmap(applicationIcon(current->path, style()).pixmap(QSize(iconSize, iconSize),
                                                                  devicePixelRatioF()));
        m_needs->setText(localizedString("%1 needs the font named").arg(current->app));
        m_name->setText(current->psName);
    }

    m_options->button(FontRequestController::ActivateOption)
        ->setText(localizedString("Activate (%1 Found)").arg(c.numberOfFontsFound()));
    // button() returns null for an unknown id, so 0, 1 and 2 must all have been given to
    // addChoice.
    for (int tag : {0, 1, 2})
        m_options->button(tag)->setEnabled(c.optionEnabled(tag));
    // The store choice disappears when it is not available, while the other two are only greyed.
    m_options->button(FontRequestController::StoreOption)->setVisible(c.optionEnabled(2));
    m_options->button(c.option())->setChecked(true);
    // The type may have no button; the radio checked before then stays checked.
    if (QAbstractButton *choice = m_ignoreChoices->button(c.ignoreType()))
        choice->setChecked(true);
    m_applyToAll->setEnabled(c.applyToAllEnabled());
    m_applyToAll->setChecked(c.applyToAll());

    // Rebuilt only when the fonts change: a selection or a click must keep its rows.
    if (c.page() == FontRequestController::SelectFontPage && c.fonts() != m_shownFonts) {
        // Remembers the list the rows were built from; the comparison above skips the rebuild
        // while it is unchanged.
        m_shownFonts = c.fonts();
        m_fontOutline->clear();
        for (const FontPtr &font : c.fonts()) {
            auto *item = new QTreeWidgetItem(m_fontOutline,
                                             {font->fullName(), font->psName(), font->infoPath()});
            item->setToolTip(2, font->infoPath());
            // Broken fonts are listed with a greyed name but can still be selected.
            if (font->_isBroken())
                item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        }
        m_fontOutline->resizeColumnToContents(0);
        m_fontOutline->resizeColumnToContents(1);
    }
    // Done apart from the rebuild, because the selection can change while the list stays the same,
    // and a rebuild has just lost it. A negative index means nothing is selected and leaves the
    // tree alone.
    if (c.page() == FontRequestController::SelectFontPage && c.selectedFont() >= 0)
        m_fontOutline->setCurrentItem(m_fontOutline->topLevelItem(c.selectedFont()));
    // Runs after the pages have their contents, since the window may be fitted to them here.
    switchToPage(int(c.page()));

    m_back->setVisible(c.backVisible());
    m_forward->setText(c.forwardTitle());
    m_forward->setEnabled(c.forwardEnabled());
    m_reloading = false;
}

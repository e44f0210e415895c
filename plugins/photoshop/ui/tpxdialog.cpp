/*
 * Shows the missing fonts as a tree and turns button clicks into calls on a
 * MissingFontsController. The controller owns the state: synchronizeDialog() copies its rows,
 * rebuilds the tree from them and maps each item to its row, and selectedRows() uses that map to
 * turn a selection back into rows. The first show registers the dialog for change notices and
 * starts a timer that drives the notify handler; a notice refreshes the controller and rebuilds
 * the tree. The fonts have to be set before the dialog is shown, since setting them does not
 * redraw it.
 */
#include "tpxdialog.h"

#include "replacedialog.h"

#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimerEvent>
#include <QTreeWidget>

#include <exception>

namespace TPX::Photoshop {

namespace {

QString translated(const char *context, const char *text) { return QCoreApplication::translate(context, text); }

// 11 points as the hosts' dialogs measure them (a point a pixel), so that a row's text keeps
// its descenders inside the 16-pixel rows.
QFont rowFont()
{
    // The point size of -1 leaves the size open; setPixelSize() then fixes it independently of the
    // screen's resolution.
    QFont font(QStringLiteral("LucidaGrande"), -1, QFont::Normal, false);
    font.setPixelSize(11);
    return font;
}

} // namespace

TPXDialog::TPXDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TPXDialog"));
    resize(740, 226);
    setSizeGripEnabled(false);
    auto label = [this](const char *name, int x) {
        auto *widget = new QLabel(this);
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(x, 4, 64, 20);
        return widget;
    };
    auto button = [this](const char *name, int y) {
        auto *widget = new QPushButton(this);
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(580, y, 136, 27);
        widget->setMinimumSize(0, 0);
        return widget;
    };
    lblStatus = label("lblStatus", 414);
    lblStyle = label("lblStyle", 156);
    lblType = label("lblType", 286);
    treeWidget = new QTreeWidget(this);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setGeometry(20, 28, 538, 181);
    treeWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    treeWidget->setUniformRowHeights(true);
    treeWidget->setSortingEnabled(true);
    treeWidget->setHeaderHidden(true);
    btnBuy = button("btnBuy", 88);
    lblName = label("lblName", 24);
    btnInfo = button("btnInfo", 24);
    btnInfo->setMinimumSize(21, 21);
    btnInfo->setAutoDefault(true);
    btnInfo->setDefault(false);
    btnActivate = button("btnActivate", 56);
    btnReplace = button("btnReplace", 120);
    btnOk = button("btnOk", 184);
    btnCancel = button("btnCancel", 152);
    btnOk->setDefault(true);
    retranslateUi();

    // Fixes the window at the 740 x 226 set above, which the absolute positions of the widgets
    // rely on.
    setFixedSize(size());
    treeWidget->setColumnCount(4);
    // The columns have to stay under the separate labels, as the tree's own header is hidden. With
    // the tree at x = 20 the second column starts near 20 + 127 = 147 and its label at 156; the
    // third starts near 278, its label at 286.
    const int widths[] = {127, 131, 128, 100};
    for (int column = 0; column < 4; ++column)
        treeWidget->setColumnWidth(column, widths[column]);
    treeWidget->sortByColumn(0, Qt::AscendingOrder);
    for (QLabel *header : {lblName, lblStyle, lblType, lblStatus})
        header->setBuddy(treeWidget);
    setTabOrder(treeWidget, btnInfo);
    setTabOrder(btnInfo, btnActivate);
    setTabOrder(btnActivate, btnBuy);
    setTabOrder(btnBuy, btnReplace);
    setTabOrder(btnReplace, btnCancel);
    setTabOrder(btnCancel, btnOk);

    connect(btnActivate, &QPushButton::clicked, this, &TPXDialog::activate);
    connect(btnInfo, &QPushButton::clicked, this, &TPXDialog::info);
    connect(btnBuy, &QPushButton::clicked, this, &TPXDialog::buy);
    connect(btnReplace, &QPushButton::clicked, this, &TPXDialog::replace);
    connect(btnOk, &QPushButton::clicked, this, &TPXDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &TPXDialog::reject);
    connect(treeWidget, &QTreeWidget::itemSelectionChanged, this, &TPXDialog::updateFontList);
    // The view does not take ownership of a delegate, so it is a member of the dialog.
    treeWidget->setItemDelegate(&m_delegate);
    // An empty controller from the start means the accessors and slots need no null check before
    // setFontData().
    m_controller = std::make_unique<MissingFontsController>(TPXFontList{});
}

// A dialog that was never shown has neither a timer nor a registration. Otherwise the handler must
// forget this object before it is gone.
TPXDialog::~TPXDialog()
{
    if (timerId)
        killTimer(timerId);
    if (m_registered)
        NotifiyHandlerFactory::getNotifyHandler(false)->unregisterNotifier(this);
}

void TPXDialog::retranslateUi()
{
    setWindowTitle(translated("TPXDialog", "Typarium"));
    lblStatus->setText(translated("TPXDialog", "Status"));
    lblStyle->setText(translated("TPXDialog", "Style"));
    lblType->setText(translated("TPXDialog", "Type"));
    lblName->setText(translated("TPXDialog", "Name"));
    btnBuy->setText(translated("TPXDialog", "Buy"));
    btnInfo->setText(translated("TPXDialog", "Information"));
    btnActivate->setText(translated("TPXDialog", "Activate"));
    btnReplace->setText(translated("TPXDialog", "Replace"));
    btnOk->setText(translated("TPXDialog", "Ok"));
    btnCancel->setText(translated("TPXDialog", "Cancel"));
    treeWidget->setAccessibleName(translated("TPXDialog", "Missing fonts"));
}

// Replaces the controller and with it the replacements recorded so far.
void TPXDialog::setFontData(const TPXFontList &fonts)
{
    m_controller = std::make_unique<MissingFontsController>(fonts);
}

const ReplacementMap &TPXDialog::replacements() const { return m_controller->replacements(); }

void TPXDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as a restore after minimising. A
    // running timer marks the set-up as done, so the dialog registers only once.
    if (event->spontaneous() || timerId)
        return;
    NotifiyHandlerFactory::getNotifyHandler(false)->registerNotifier(this);
    m_registered = true;
    timerId = startTimer(500);
    synchronizeDialog();
}

void TPXDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != timerId)
        return;
    // Runs about twice a second while the dialog exists, also while the modal replace dialog is
    // open on top of it.
    guarded([] { NotifiyHandlerFactory::getNotifyHandler(false)->push(); });
}

void TPXDialog::OnTPXNotify(const std::string &)
{
    // The notice's text is not used. If the refresh throws, the error is reported and the tree is
    // rebuilt from what the controller then holds.
    guarded([this] { m_controller->refresh(); });
    synchronizeDialog();
}

void TPXDialog::guarded(const std::function<void()> &work)
{
    // Nothing may leave through the event loop into the host.
    try {
        work();
    } catch (const std::exception &e) {
        // Without a sink the error is dropped silently.
        if (m_errorSink)
            m_errorSink(std::string("error: ") + e.what());
    } catch (...) {
        if (m_errorSink)
            m_errorSink("error: unknown");
    }
}

void TPXDialog::synchronizeDialog()
{
    // Clearing the tree could otherwise emit a selection change and run updateFontList() while
    // rowData still names deleted items.
    const QSignalBlocker blocker(treeWidget);
    treeWidget->clear();
    rowData.clear();
    // The dialog's own copy, because rowData points into it and the controller may change its rows
    // before the next rebuild. m_rows must not be altered while rowData is filled.
    m_rows = m_controller->rows();
    const QFont font = rowFont();
    for (const MissingFontsController::Row &row : m_rows) {
        auto *item = new QTreeWidgetItem(treeWidget, 0);
        const QString texts[] = {QString::fromStdString(row.family), QString::fromStdString(row.style),
                                 QString::fromStdString(row.technology), translated("QDialog", row.status.c_str())};
        for (int column = 0; column < 4; ++column) {
            item->setFont(column, font);
            item->setText(column, texts[column]);
        }
        item->setForeground(3, QBrush(QColor(row.statusColour.red, row.statusColour.green, row.statusColour.blue)));
        // Keyed by item and not by index, since the tree sorts itself and its order differs from
        // that of m_rows. The loop variable has to be a reference, or this would store the address
        // of a temporary copy.
        rowData[item] = &row;
        for (const MissingFontsController::Row &match : row.matches) {
            auto *child = new QTreeWidgetItem(item, 0);
            child->setFont(0, font);
            child->setText(0, QString::fromStdString(match.description));
            child->setToolTip(0, QString::fromStdString(match.description));
            child->setFirstColumnSpanned(true);
            rowData[child] = &match;
        }
        item->setChildIndicatorPolicy(row.matches.empty() ? QTreeWidgetItem::DontShowIndicator
                                                          : QTreeWidgetItem::ShowIndicator);
    }
    // Called by hand because the rebuild drops the selection while the tree's signals are blocked.
    updateFontList();
    // Queued: when shown by exec() its event loop is not running yet, and an accept now
    // would leave that loop waiting for ever.
    if (m_controller->nothingMissing())
        QMetaObject::invokeMethod(this, &QDialog::accept, Qt::QueuedConnection);
}

// The pointers lead into m_rows and hold only until the next synchronizeDialog(). A selected child
// gives the row of that match, not the row of the missing font above it.
std::vector<const MissingFontsController::Row *> TPXDialog::selectedRows() const
{
    std::vector<const MissingFontsController::Row *> rows;
    for (QTreeWidgetItem *item : treeWidget->selectedItems()) {
        const auto found = rowData.find(item);
        if (found != rowData.end())
            rows.push_back(found->second);
    }
    return rows;
}

void TPXDialog::updateFontList()
{
    // The selection alone decides the states, except that Replace also needs at least one font to
    // offer.
    const MissingFontsController::Buttons state = MissingFontsController::buttons(selectedRows());
    btnActivate->setText(translated("QDialog", state.activateText.c_str()));
    btnActivate->setEnabled(state.activateEnabled);
    btnInfo->setEnabled(state.infoEnabled);
    btnBuy->setEnabled(state.buyEnabled);
    btnReplace->setEnabled(state.replaceEnabled && !m_replacementFonts.empty());
}

void TPXDialog::activate()
{
    const auto rows = selectedRows();
    guarded([&] { m_controller->activate(rows); });
}

void TPXDialog::info()
{
    const auto rows = selectedRows();
    guarded([&] { m_controller->info(rows); });
}

void TPXDialog::buy()
{
    // Works on the current item, not on the selection. With no current item the lookup is for a
    // null key, which is never stored, so nothing happens.
    const auto found = rowData.find(treeWidget->currentItem());
    if (found == rowData.end())
        return;
    guarded([&] { m_controller->buy(found->second); });
}

void TPXDialog::replace()
{
    ReplaceDialog dialog(this, {}, m_replacementFonts);
    // The selection is read only after exec() returns. Timer events go on while the replace dialog
    // is open, and a rebuild in that time would leave row pointers taken earlier dangling.
    if (dialog.exec() == QDialog::Accepted && dialog.selectedFont)
        m_controller->replace(selectedRows(), dialog.selectedFont);
    // Also closes this dialog, through its queued accept, if the replacement leaves nothing
    // missing.
    synchronizeDialog();
}

} // namespace TPX::Photoshop

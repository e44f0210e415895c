/*
 * Lists the store's past orders and lets the user download them, fetch invoices, see font
 * information or pay an unpaid order again. The tree shows the controller's model directly, and
 * commands pass the currently selected rows back to the controller. What the main button does, and
 * whether it is enabled, is derived from the controller's actionFor() in updateButtons(), which
 * runs on changes of selection, model resets and progress messages. A repeated payment continues
 * through the shared cart controller, whose signal opens the checkout over this window.
 */
#include "store/widgets/storeorderhistorywindow.h"

#include "additions/localization.h"
#include "store/storecartcontroller.h"
#include "store/storeorderhistorycontroller.h"
#include "store/widgets/storecartwindow.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

StoreOrderHistoryWindow::StoreOrderHistoryWindow(StoreOrderHistoryController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("StoreOrderHistory"));
    setWindowTitle(localizedString("Order History"));
    m_list = new QTreeView(this);
    m_list->setObjectName(QStringLiteral("orderList"));
    m_list->setAccessibleName(localizedString("Orders"));
    m_list->setModel(&controller.model());
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    // Modes for single columns need the header to have those columns already, so this must come
    // after setModel(). The name takes the spare width and the columns from Purchased on fit their
    // contents.
    m_list->header()->setSectionResizeMode(StoreOrderModel::Name, QHeaderView::Stretch);
    for (int column = StoreOrderModel::Purchased; column < StoreOrderModel::ColumnCount; ++column)
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);

    m_status = new QLabel(this);
    m_status->setAccessibleName(localizedString("Status"));
    m_reload = new QPushButton(localizedString("&Reload"), this);
    m_info = new QPushButton(localizedString("In&fo"), this);
    m_info->setObjectName(QStringLiteral("infoButton"));
    m_info->setAccessibleName(localizedString("Font Information"));
    m_info->setToolTip(localizedString("Show the information of the selected fonts (Ctrl+I)"));
    m_invoice = new QPushButton(localizedString("&Invoice"), this);
    m_invoice->setObjectName(QStringLiteral("invoiceButton"));
    m_invoice->setToolTip(localizedString("Download the invoices of the selected orders"));
    m_download = new QPushButton(localizedString("&Download"), this);
    m_download->setObjectName(QStringLiteral("downloadButton"));
    m_download->setToolTip(localizedString("Download the selected orders or fonts into the library"));
    m_download->setDefault(true);
    m_period = new QComboBox(this);
    m_period->setObjectName(QStringLiteral("periodButton"));
    m_period->setAccessibleName(localizedString("Period"));
    m_period->addItems(StoreOrderHistoryController::periodTitles());
    // The combo box index is used as the period type, both here and in changePeriod(), so
    // periodTitles() must list the titles in the order of the types. Setting it here does not
    // start a change, because only a choice by the user emits activated.
    m_period->setCurrentIndex(controller.periodType());
    auto *periodLabel = new QLabel(localizedString("&Show:"), this);
    periodLabel->setBuddy(m_period);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(periodLabel);
    buttons->addWidget(m_period);
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_reload);
    buttons->addWidget(m_info);
    buttons->addWidget(m_invoice);
    buttons->addWidget(m_download);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    connect(m_period, &QComboBox::activated, this, [this](int period) { m_controller.changePeriod(period, true); });
    connect(m_download, &QPushButton::clicked, this, &StoreOrderHistoryWindow::downloadSelection);
    connect(m_invoice, &QPushButton::clicked, this, [this] {
        m_controller.downloadInvoice(m_list->selectionModel()->selectedRows());
    });
    connect(m_reload, &QPushButton::clicked, this, [this] { m_controller.loadOrderHistory(); });
    // A double click shows the fonts' information; Return downloads, as the default button does.
    m_list->setExpandsOnDoubleClick(false);
    // Information is shown for the whole selection, not only for the row under the pointer.
    connect(m_list, &QTreeView::doubleClicked, this, [this] {
        m_controller.showInfo(m_list->selectionModel()->selectedRows());
    });
    auto *returnKey = new QAction(m_list);
    returnKey->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The keys act only while the list itself has the focus, so Return keeps its usual meaning in
    // the other controls.
    returnKey->setShortcutContext(Qt::WidgetShortcut);
    connect(returnKey, &QAction::triggered, this, [this] {
        // The shortcut works independently of the button, so the button's state has to be tested
        // here; otherwise Return would start a download while orders are loading or nothing
        // fitting is selected.
        if (m_download->isEnabled())
            downloadSelection();
    });
    m_list->addAction(returnKey);
    auto *info = new QAction(this);
    info->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(info, &QAction::triggered, m_info, &QPushButton::click);
    addAction(info);
    connect(m_info, &QPushButton::clicked, this, [this] {
        m_controller.showInfo(m_list->selectionModel()->selectedRows());
    });
    // The selection model exists only for the model set above, so this too depends on setModel()
    // having been called.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &StoreOrderHistoryWindow::updateButtons);
    // A reset collapses the tree and drops the selection, so both are set up again. The view's own
    // reset handling was connected in setModel() and therefore runs before this.
    connect(&controller.model(), &QAbstractItemModel::modelReset, this, [this] {
        m_list->expandAll();
        if (m_list->model()->rowCount() > 0)
            m_list->setCurrentIndex(m_list->model()->index(0, 0));
        // Called explicitly because a selection model that is reset does not emit
        // selectionChanged; with an empty list nothing else would disable the buttons.
        updateButtons();
    });
    // A progress message also refreshes the buttons, as the controller's loading state may have
    // changed with it.
    connect(&controller, &StoreOrderHistoryController::progressText, this, [this](const QString &text) {
        m_status->setText(text);
        updateButtons();
    });
    connect(&controller, &StoreOrderHistoryController::ordersLoaded, this, [this] {
        // Counts top-level rows only, so rows nested under an order are not included: 0 gives "No
        // Orders", 1 gives "1 Order" and 5 gives "5 Orders".
        const int count = m_list->model()->rowCount();
        m_status->setText(count == 0 ? localizedString("No Orders")
                                     : QString::number(count) + QLatin1Char(' ')
                                           + (count == 1 ? localizedString("Order") : localizedString("Orders")));
    });
    // The context menu: the information, then what the selected orders allow.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex row = m_list->indexAt(at);
        if (!row.isValid())
            return;
        // A click outside the selection makes the clicked row the selection; a click inside it
        // keeps all selected rows, so the menu can act on several at once.
        if (!m_list->selectionModel()->isRowSelected(row.row(), row.parent()))
            m_list->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        auto *menu = new QMenu(this);
        // popup() returns at once, so the menu cannot be a local object; it deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(localizedString("Information..."), this, [this, rows] { m_controller.showInfo(rows); });
        menu->addSeparator();
        // At most one of the two commands is offered, depending on what the controller allows for
        // these rows as a whole; None adds neither.
        switch (m_controller.actionFor(rows)) {
        case StoreOrderHistoryController::OrderAction::RepeatPayment:
            menu->addAction(localizedString("Repeat Payment"), this, [this, rows] { m_controller.repeatPayment(rows); });
            break;
        case StoreOrderHistoryController::OrderAction::Download:
            menu->addAction(rows.size() == 1 ? localizedString("Download Font") : localizedString("Download Fonts"),
                            this, [this, rows] { m_controller.downloadFonts(rows); });
            break;
        case StoreOrderHistoryController::OrderAction::None:
            break;
        }
        menu->addAction(rows.size() == 1 ? localizedString("Download Invoice") : localizedString("Download Invoices"),
                        this, [this, rows] { m_controller.downloadInvoice(rows); });
        // The position is in the coordinates of the viewport, not of the tree with its header, so
        // it is mapped through the viewport.
        menu->popup(m_list->viewport()->mapToGlobal(at));
    });
    // An unpaid order paid again: its checkout opens over the list.
    StoreCartController &cart = StoreCartController::sharedController();
    connect(&cart, &StoreCartController::checkOutReady, this, [this, &cart] {
        // The cart controller is shared, so its signal can also concern a checkout that did not
        // start here. Only a repayment from the history, with this window visible, opens the
        // sheet.
        if (!isVisible() || !cart.historyRepaymentActive())
            return;
        // The sheet is made for the first repayment and reused for later ones.
        if (!m_sheet)
            m_sheet = new StoreCheckOutSheet(cart, this);
        m_sheet->open();
    });
    // Gives the buttons their first state; without a selection Download, Invoice and Info start
    // disabled.
    updateButtons();
}

StoreCheckOutSheet *StoreOrderHistoryWindow::checkOutSheet() const
{
    return m_sheet;
}

// Carries out what the main button currently says. Everything except a repayment is treated as a
// download, including None, so callers rely on the button being enabled: a click requires it and
// the Return action checks it.
void StoreOrderHistoryWindow::downloadSelection()
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    if (m_controller.actionFor(rows) == StoreOrderHistoryController::OrderAction::RepeatPayment)
        m_controller.repeatPayment(rows);
    else
        m_controller.downloadFonts(rows);
}

// Derives the text and state of the buttons from the selection and the controller. actionFor() is
// also asked for an empty selection, so it must accept an empty list.
void StoreOrderHistoryWindow::updateButtons()
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    const bool selected = !rows.isEmpty();
    const auto action = m_controller.actionFor(rows);
    m_download->setText(action == StoreOrderHistoryController::OrderAction::RepeatPayment
                            ? localizedString("&Repeat Payment")
                            : localizedString("&Download"));
    // Downloading needs a selection, an action that fits it and no loading in progress. Invoice
    // and information depend on the selection alone and stay usable during loading, while Reload
    // depends only on loading.
    m_download->setEnabled(selected && action != StoreOrderHistoryController::OrderAction::None
                           && !m_controller.loading());
    m_invoice->setEnabled(selected);
    m_info->setEnabled(selected);
    m_reload->setEnabled(!m_controller.loading());
}

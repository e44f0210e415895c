/*
 * Shows a signed-in customer's orders as a two-level tree and acts on the selected rows. Loading
 * runs from sign-in through a store request to a parsed reply, which replaces the model's whole
 * tree at once. Selected rows are resolved to order or font items, and these drive downloads,
 * invoices, the information window and repeated payment. The items belong to the model and last
 * only until its root is replaced, so code that waits for a reply or an answer keeps copied
 * numbers instead of pointers.
 */
#include "store/storeorderhistorycontroller.h"

#include "store/storefontinfo.h"
#include <QSet>

#include "additions/localization.h"
#include "additions/characterlisting.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "store/storecartcontroller.h"
#include "store/storeconnection.h"
#include "store/storedownloadscontroller.h"
#include "store/storeitems.h"
#include "store/storerequest.h"
#include "store/storesession.h"
#include "store/storesignincontroller.h"

#include <QColor>
#include <QTimer>

#include <algorithm>

namespace {

// Owned here: created by the first sharedController() call and deleted by resetShared().
// References handed out earlier dangle after a reset, and the next call builds a fresh controller
// with an empty model and period 0.
StoreOrderHistoryController *s_shared = nullptr;

// A missing key gives an empty string, which is why callers test isEmpty() to find out whether a
// number is there. A value stored as a number is converted, so 1 reads as "1".
QString text(const QVariantMap &infos, const char *key)
{
    return infos.value(QLatin1String(key)).toString();
}

// A missing key reads as false, so an order without "paid" counts as unpaid. For a string value Qt
// takes "", "0" and "false" as false and other text as true.
bool flag(const QVariantMap &infos, const char *key)
{
    return infos.value(QLatin1String(key)).toBool();
}

} // namespace

// --- The model ---

StoreOrderModel::StoreOrderModel(QObject *parent) : QAbstractItemModel(parent) {}

// Defined here because the header only forward-declares OrderRootItem, and the unique_ptr needs
// the complete type to delete it.
StoreOrderModel::~StoreOrderModel() = default;

// Takes ownership of the new tree and frees the old one; null empties the model. Every OrderItem
// or OrderItemFont pointer taken from the old tree is dead afterwards. The swap has to stay
// between the two reset calls so that views drop their indexes along with the items.
void StoreOrderModel::setRootItem(std::unique_ptr<OrderRootItem> root)
{
    beginResetModel();
    m_root = std::move(root);
    endResetModel();
}

QString StoreOrderModel::columnIdentifier(int column)
{
    // The order must match the Column enum, because the column number is the array index: column 3
    // gives "licenses". A column outside the range gives an empty identifier, for which
    // orderText() and fontText() return empty text.
    static const char *names[] = {"name", "purchased", "format", "licenses", "status"};
    return column >= 0 && column < ColumnCount ? QLatin1String(names[column]) : QString();
}

bool StoreOrderModel::isPaid(const OrderItem &order)
{
    return flag(order.infos(), "paid");
}

QString StoreOrderModel::orderText(const OrderItem &order, const QString &column)
{
    const QVariantMap &infos = order.infos();
    if (column == QLatin1String("name"))
        return localizedString("Order No.") + QLatin1Char(' ') + text(infos, "id");
    if (column == QLatin1String("purchased"))
        return text(infos, "orderdate");
    if (column == QLatin1String("status"))
        return isPaid(order) ? localizedString("Cleared") : localizedString("Unsettled");
    // "format" and "licenses" end here: those cells are blank on an order row and filled on its
    // font rows.
    return QString();
}

QString StoreOrderModel::fontText(const OrderItemFont &font, const QString &column)
{
    const QVariantMap &infos = font.infos();
    if (column == QLatin1String("name"))
        return text(infos, "name");
    if (column == QLatin1String("format"))
        return text(infos, "format");
    if (column == QLatin1String("licenses")) {
        // The count is compared as text, so only exactly "1" takes the singular: "1" shows "1
        // Unit" and "3" shows "3 Units".
        const QString count = text(infos, "licensecount");
        return fillPlaceholders(count == QLatin1String("1") ? localizedString("%@ Unit") : localizedString("%@ Units"),
                                {count});
    }
    return QString();
}

// Null for a font row as well as for an invalid index, so callers can try this first and fontAt()
// second.
OrderItem *StoreOrderModel::orderAt(const QModelIndex &index) const
{
    if (!index.isValid() || !m_root || index.internalId() != 0)
        return nullptr;
    return m_root->itemAtIndex(index.row());
}

OrderItemFont *StoreOrderModel::fontAt(const QModelIndex &index) const
{
    if (!index.isValid() || !m_root || index.internalId() == 0)
        return nullptr;
    // Undoes the offset stored by index(): internal id 3 means the order in row 2. The row is
    // checked against that order's count below, before it is used as a subscript.
    const OrderItem *order = m_root->itemAtIndex(int(index.internalId()) - 1);
    if (!order || index.row() < 0 || index.row() >= order->count())
        return nullptr;
    return order->fonts()[size_t(index.row())].get();
}

// A font row's internal id is its order's row plus one; an order row's is 0.
QModelIndex StoreOrderModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_root || column < 0 || column >= ColumnCount || row < 0)
        return {};
    if (!parent.isValid())
        return row < m_root->count() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    // orderAt() gives null when the parent is a font row, which ends the tree at two levels.
    const OrderItem *order = orderAt(parent);
    if (!order || row >= order->count())
        return {};
    // The offset of one keeps the fonts of the first order apart from the orders themselves:
    // parent row 0 stores 1, parent row 2 stores 3.
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex StoreOrderModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // The parent is given in column 0 whatever the child's column, since rowCount() grants
    // children to that column only. A font with id 3 gets the order in row 2 as its parent.
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int StoreOrderModel::rowCount(const QModelIndex &parent) const
{
    if (!m_root)
        return 0;
    if (!parent.isValid())
        return m_root->count();
    if (parent.column() != 0)
        return 0;
    const OrderItem *order = orderAt(parent);
    return order ? order->count() : 0;
}

int StoreOrderModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant StoreOrderModel::data(const QModelIndex &index, int role) const
{
    const OrderItem *order = orderAt(index);
    const OrderItemFont *font = fontAt(index);
    if (!order && !font)
        return {};
    // At this point exactly one of the two pointers is set. Taking the order in both cases lets a
    // font row share its order's colour.
    const OrderItem *owner = order ? order : font->parent();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QString column = columnIdentifier(index.column());
        return order ? orderText(*order, column) : fontText(*font, column);
    }
    case Qt::AccessibleTextRole:
        // Puts into words what the red colour shows: the name cell of an unpaid order reads "Order
        // No. 12, Unsettled" in English. Font rows and other columns give no separate accessible
        // text.
        if (index.column() == Name && order)
            return orderText(*order, QStringLiteral("name")) + QStringLiteral(", ")
                   + orderText(*order, QStringLiteral("status"));
        return {};
    case Qt::ForegroundRole:
        // An unpaid order and its fonts stand out.
        if (owner && !isPaid(*owner))
            return QColor(Qt::red);
        return {};
    default:
        return {};
    }
}

QVariant StoreOrderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Name: return localizedString("Name");
    case Purchased: return localizedString("Purchased");
    case Format: return localizedString("Format");
    case Licenses: return localizedString("Licenses");
    case Status: return localizedString("Status");
    default: return {};
    }
}

// --- The controller ---

StoreOrderHistoryController &StoreOrderHistoryController::sharedController()
{
    if (!s_shared)
        s_shared = new StoreOrderHistoryController;
    return *s_shared;
}

void StoreOrderHistoryController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

StoreOrderHistoryController::StoreOrderHistoryController()
{
    // Signed off: the orders are no longer the customer's to see.
    connect(&StoreSignInController::sharedController(), &StoreSignInController::signedOutNotice, this,
            [this] { m_model.setRootItem(nullptr); });
    // An order paid again shows itself paid; one that failed stays as it was.
    connect(&StoreCartController::sharedController(), &StoreCartController::historyRepaymentEnded, this,
            [this](bool failed) {
                if (!failed)
                    reloadOrders();
            });
}

// The position in the list is the period number that changePeriod() takes, so "Last 12 Months" is
// 2. Reordering the titles would change what the store is asked for.
QStringList StoreOrderHistoryController::periodTitles()
{
    return {localizedString("Last 30 Days"), localizedString("Last 6 Months"), localizedString("Last 12 Months"),
            localizedString("All Orders")};
}

// Takes one of three routes to the list. A customer who is already signed in goes straight to
// loading, otherwise a silent sign-in is tried, and only when that reports invalid does the
// sign-in sheet follow. An error in the silent sign-in just clears the progress text and leaves
// the list alone.
void StoreOrderHistoryController::loadOrderHistory()
{
    StoreSignInController &signIn = StoreSignInController::sharedController();
    if (signIn.signedIn()) {
        signedIn();
        return;
    }
    StoreSignInController::Delegate delegate;
    delegate.context = this;
    delegate.silentSignInStarted = [this] { emit progressText(localizedString("Connecting...")); };
    delegate.silentSignInInvalid = [this] {
        emit progressText(QString());
        StoreSignInController::Delegate sheet;
        sheet.context = this;
        sheet.signInDidSucceed = [this] { signedIn(); };
        sheet.signInDidCancel = [this] { emit signInCancelled(); };
        StoreSignInController::sharedController().signInWithDelegate(sheet);
    };
    delegate.silentSignInDone = [this] {
        // The notice goes out before loading starts, so directly connected listeners learn of the
        // sign-in ahead of the order request.
        emit StoreSignInController::sharedController().signedInNotice();
        signedIn();
    };
    delegate.silentSignInError = [this] { emit progressText(QString()); };
    signIn.silentlySignInAndNotify(delegate);
}

void StoreOrderHistoryController::signedIn()
{
    // Cleared before the request because reloadOrders() leaves the model untouched when the
    // connection fails; without this, the previous list would stay on show after a new sign-in.
    m_model.setRootItem(nullptr);
    reloadOrders();
}

// With reload false the number is only remembered and goes out with the next request. The value is
// not range-checked here.
void StoreOrderHistoryController::changePeriod(int period, bool reload)
{
    m_periodType = period;
    if (reload)
        reloadOrders();
}

void StoreOrderHistoryController::reloadOrders()
{
    // A new list replaces the one on its way.
    if (m_connection) {
        m_connection->abandon();
        m_connection->deleteLater();
    }
    emit progressText(localizedString("Connecting..."));
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::OrderList;
    form.values = {QString::number(m_periodType)};
    m_connection = StoreConnection::send(form, this, StoreConnection::Options{});
    connect(m_connection, &StoreConnection::finished, this,
            [this, connection = m_connection.data()](const StoreConnection::Result &result) {
                // The connection is captured as a plain pointer since m_connection is cleared on
                // the next line. Clearing it before any signal goes out means loading() is already
                // false when listeners of progressText run.
                connection->deleteLater();
                m_connection = nullptr;
                emit progressText(QString());
                // Without usable data the list on show stays and ordersLoaded is not emitted. Only
                // a failed request is reported as an error; a successful but empty answer ends
                // quietly.
                if (!result.ok || result.data.isEmpty()) {
                    if (!result.ok)
                        StoreSession::requestError();
                    return;
                }
                const auto reply = StoreReply::parse(result.data);
                const QVariantMap status = reply ? reply->value(QStringLiteral("status")).toMap() : QVariantMap();
                StoreSession::sharedSession().processStatus(status);
                // A reply that cannot be parsed, or a status code other than 0, empties the list.
                // ordersLoaded still follows, so its listeners must cope with a model that has no
                // root.
                if (reply && StoreStatus::fromDictionary(status).code == 0)
                    m_model.setRootItem(
                        OrderRootItem::orderItemWithArray(reply->value(QStringLiteral("order")).toList()));
                else
                    m_model.setRootItem(nullptr);
                emit ordersLoaded();
                StoreCartController &cart = StoreCartController::sharedController();
                if (cart.lastPaymentSuccessful()) {
                    // Reset before the timer starts, so one payment leads to one question even if
                    // the list loads again within the half second. Having the controller as the
                    // timer's context cancels the call if the controller is deleted first.
                    cart.setLastPaymentSuccessful(false);
                    QTimer::singleShot(500, this, &StoreOrderHistoryController::askToDownloadFonts);
                }
            });
}

// Takes the order in row 0 as the latest one. An unpaid order, an order flagged "shipping" or an
// empty list ends without a question.
void StoreOrderHistoryController::askToDownloadFonts()
{
    const OrderItem *last = m_model.rootItem() ? m_model.rootItem()->itemAtIndex(0) : nullptr;
    if (!last || !StoreOrderModel::isPaid(*last) || flag(last->infos(), "shipping"))
        return;
    // Copied before the alert opens, because a reload while it is open frees the item that the
    // pointer refers to.
    const QString id = text(last->infos(), "id");
    const int answer = Prompt::current().alert(localizedString("Download Order"),
                                               localizedString("Do you want to download your last order?"),
                                               {localizedString("Download"), localizedString("Cancel")},
                                               Prompt::Style::Informational);
    // The list may have changed while the question was open.
    const OrderItem *first = m_model.rootItem() ? m_model.rootItem()->itemAtIndex(0) : nullptr;
    // Answer 0 is the first button, "Download". The order is looked up again and must carry the
    // same number: if order 12 was asked about and order 13 now heads the list, nothing is
    // downloaded.
    if (answer == 0 && !id.isEmpty() && first && text(first->infos(), "id") == id)
        StoreDownloadsController::sharedController().downloadOrder(*first);
}

// Adds to the two lists without clearing them, so callers pass empty ones. An order is entered
// once however many of its cells or fonts are selected: an unpaid order chosen along with two of
// its fonts gives one entry. The pointers hold until the model's root is replaced.
void StoreOrderHistoryController::sortOrders(const QModelIndexList &rows, QList<const OrderItem *> &paid,
                                             QList<const OrderItem *> &unpaid) const
{
    for (const QModelIndex &row : rows) {
        const OrderItem *order = m_model.orderAt(row);
        if (!order)
            if (const OrderItemFont *font = m_model.fontAt(row))
                order = font->parent();
        if (!order)
            continue;
        QList<const OrderItem *> &list = StoreOrderModel::isPaid(*order) ? paid : unpaid;
        if (!list.contains(order))
            list.append(order);
    }
}

StoreOrderHistoryController::OrderAction StoreOrderHistoryController::actionFor(const QModelIndexList &rows) const
{
    QList<const OrderItem *> paid, unpaid;
    sortOrders(rows, paid, unpaid);
    // A single paid order decides for the whole selection: one paid and one unpaid order give
    // Download. Two fonts of the same unpaid order count as one order and give RepeatPayment.
    if (!paid.isEmpty())
        return OrderAction::Download;
    return unpaid.size() == 1 ? OrderAction::RepeatPayment : OrderAction::None;
}

void StoreOrderHistoryController::repeatPayment(const QModelIndexList &rows)
{
    QList<const OrderItem *> paid, unpaid;
    sortOrders(rows, paid, unpaid);
    // Applies the same condition as actionFor(), and also refuses a second request while one is
    // still running.
    if (!paid.isEmpty() || unpaid.size() != 1 || m_repayment)
        return;
    // Both numbers are copied into the reply handler, as the list may be reloaded and the order
    // freed before the store answers.
    const QString id = text(unpaid.first()->infos(), "id");
    const QString invoice = text(unpaid.first()->infos(), "renr");
    if (id.isEmpty() || invoice.isEmpty()) {
        Prompt::current().beep();
        return;
    }
    emit progressText(localizedString("Connecting..."));
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::RepeatPayment;
    form.values = {id, invoice};
    m_repayment = StoreConnection::send(form, this, StoreConnection::Options{});
    connect(m_repayment, &StoreConnection::finished, this,
            [this, id, invoice, connection = m_repayment.data()](const StoreConnection::Result &result) {
                connection->deleteLater();
                m_repayment = nullptr;
                emit progressText(QString());
                // A failed connection and an unreadable reply both end up as an empty optional and
                // are reported the same way.
                const auto reply = result.ok ? StoreReply::parse(result.data) : std::nullopt;
                if (!reply) {
                    StoreSession::requestError();
                    return;
                }
                const QVariantMap status = reply->value(QStringLiteral("status")).toMap();
                StoreSession::sharedSession().processStatus(status);
                // Only an order the store agrees to have paid again goes to the checkout.
                if (StoreStatus::fromDictionary(status).code != 0) {
                    Prompt::current().alert(localizedString("Error"),
                                            localizedString("The store cannot take the payment of this order "
                                                            "at the moment. Please try again later."),
                                            {localizedString("OK")}, Prompt::Style::Critical);
                    return;
                }
                std::unique_ptr<StoreItem> root = StoreItem::storeItemWithArray(
                    reply->value(QStringLiteral("families")).toList(), StoreSession::sharedSession().vatFactor());
                // The count has to be read before the next statement, which moves the item tree
                // into the cart and leaves root null.
                StoreItems::reportRefusedItems(root->refusedCount());
                StoreCartController::sharedController().repayOrder(id, invoice, std::move(root),
                                                                   reply->value(QStringLiteral("licenses")).toList());
            });
}

// Collects first and starts downloads afterwards, so that a font is not fetched once alone and
// again with its order. Unpaid or "shipping" entries are passed over silently, and for a font the
// flag on its order counts too.
void StoreOrderHistoryController::downloadFonts(const QModelIndexList &rows)
{
    QList<const OrderItem *> orders;
    QList<const OrderItemFont *> fonts;
    for (const QModelIndex &row : rows) {
        if (const OrderItem *order = m_model.orderAt(row)) {
            if (StoreOrderModel::isPaid(*order) && !flag(order->infos(), "shipping") && !orders.contains(order))
                orders.append(order);
        } else if (const OrderItemFont *font = m_model.fontAt(row)) {
            // This check catches only orders that came earlier in the rows. For the rows "font of
            // A, order A" the font is still added here and taken out after the loop.
            const OrderItem *owner = font->parent();
            if (owner && StoreOrderModel::isPaid(*owner) && !flag(font->infos(), "shipping")
                && !flag(owner->infos(), "shipping") && !fonts.contains(font) && !orders.contains(owner))
                fonts.append(font);
        }
    }
    // An order chosen after one of its fonts takes the font's place.
    fonts.erase(std::remove_if(fonts.begin(), fonts.end(),
                               [&orders](const OrderItemFont *font) { return orders.contains(font->parent()); }),
                fonts.end());
    StoreDownloadsController &downloads = StoreDownloadsController::sharedController();
    for (const OrderItem *order : std::as_const(orders))
        if (!text(order->infos(), "id").isEmpty())
            downloads.downloadOrder(*order);
    for (const OrderItemFont *font : std::as_const(fonts))
        if (!text(font->parent()->infos(), "id").isEmpty() && !text(font->infos(), "materialnr").isEmpty()
            && !text(font->infos(), "name").isEmpty())
            downloads.downloadFont(*font);
}

QList<QVariantMap> StoreOrderHistoryController::currentSelection(const QModelIndexList &rows) const
{
    QModelIndexList sorted;
    // Cells are reduced to column 0, so each index stands for its whole row. Repeats that arise
    // from this are harmless, because fonts already added are skipped below.
    for (const QModelIndex &row : rows)
        if (row.isValid())
            sorted.append(row.siblingAtColumn(0));
    // Sorts an order just ahead of its own fonts: the order in row 2 has the key (2, -1), its
    // first font (2, 0), and the order in row 3 (3, -1).
    const auto key = [](const QModelIndex &index) {
        return index.parent().isValid() ? std::pair(index.parent().row(), index.row()) : std::pair(index.row(), -1);
    };
    std::sort(sorted.begin(), sorted.end(),
              [&key](const QModelIndex &a, const QModelIndex &b) { return key(a) < key(b); });
    QList<QVariantMap> weights;
    // Fonts are told apart by address, so the same typeface bought in two orders appears twice,
    // while a font chosen both directly and through its order appears once.
    QSet<const OrderItemFont *> seen;
    const auto add = [&](const OrderItemFont *font) {
        if (!seen.contains(font)) {
            seen.insert(font);
            weights.append(font->infos());
        }
    };
    for (const QModelIndex &row : std::as_const(sorted)) {
        if (const OrderItem *order = m_model.orderAt(row)) {
            for (const auto &font : order->fonts())
                add(font.get());
        } else if (const OrderItemFont *font = m_model.fontAt(row)) {
            add(font);
        }
    }
    return weights;
}

void StoreOrderHistoryController::showInfo(const QModelIndexList &rows) const
{
    const QList<QVariantMap> weights = currentSelection(rows);
    if (!weights.isEmpty())
        StoreFontInfoController::sharedController().showInfosForWeights(weights, QStringLiteral("summary"));
}

// Reduces the rows to distinct orders first, so selecting several fonts of one order fetches its
// invoice once. Orders without a number or an invoice entry are skipped without a message.
void StoreOrderHistoryController::downloadInvoice(const QModelIndexList &rows)
{
    QList<const OrderItem *> orders;
    for (const QModelIndex &row : rows) {
        const OrderItem *order = m_model.orderAt(row);
        if (!order)
            if (const OrderItemFont *font = m_model.fontAt(row))
                order = font->parent();
        if (order && !orders.contains(order))
            orders.append(order);
    }
    for (const OrderItem *order : std::as_const(orders)) {
        const QString id = text(order->infos(), "id");
        const QString invoice = text(order->infos(), "invoice");
        if (!id.isEmpty() && !invoice.isEmpty())
            StoreDownloadsController::sharedController().downloadInvoiceWithName(
                fillPlaceholders(localizedString("Order No. %@ Invoice"), {id}), invoice);
    }
}

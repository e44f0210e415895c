#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPointer>

#include <memory>

class OrderItem;
class OrderItemFont;
class OrderRootItem;
#include "store/storeconnection.h"

// The customer's orders as a tree: orders, each with its fonts. Columns by identifier:
// "name", "purchased", "format", "licenses", "status". Rows of an unpaid order are red.
class StoreOrderModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { Name, Purchased, Format, Licenses, Status, ColumnCount };

    explicit StoreOrderModel(QObject *parent = nullptr);
    ~StoreOrderModel() override;

    void setRootItem(std::unique_ptr<OrderRootItem> root);
    const OrderRootItem *rootItem() const { return m_root.get(); }
    // The order or the font a row shows (one of them is null).
    OrderItem *orderAt(const QModelIndex &index) const;
    OrderItemFont *fontAt(const QModelIndex &index) const;

    static QString columnIdentifier(int column);
    // What a cell shows, by column identifier.
    static QString orderText(const OrderItem &order, const QString &column);
    static QString fontText(const OrderItemFont &font, const QString &column);
    static bool isPaid(const OrderItem &order);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::unique_ptr<OrderRootItem> m_root;
};

// The order history: signs the customer in (silently, else through the sheet), loads the
// orders of the chosen period and starts the downloads of bought fonts, orders and invoices.
class StoreOrderHistoryController : public QObject
{
    Q_OBJECT
public:
    static StoreOrderHistoryController &sharedController();
    static void resetShared();

    StoreOrderModel &model() { return m_model; }
    int periodType() const { return m_periodType; }

    void loadOrderHistory();
    // The periods the list offers, by the number the store is sent ("data[method]").
    static QStringList periodTitles();
    void changePeriod(int period, bool reload);
    // What the download button does for the selected rows: paid orders or fonts download, one
    // unpaid order alone is paid again, anything else (several unpaid orders) nothing.
    enum class OrderAction { Download, RepeatPayment, None };
    OrderAction actionFor(const QModelIndexList &rows) const;
    // Exactly one unpaid order and nothing paid: the store is asked for that order's fonts and
    // licences (request 15) and the checkout pays it again; without its numbers a beep.
    void repeatPayment(const QModelIndexList &rows);
    // The selected rows, in row order.
    void downloadFonts(const QModelIndexList &rows);
    void downloadInvoice(const QModelIndexList &rows);
    // The fonts the rows stand for, in row order without repeats: an order gives its fonts.
    QList<QVariantMap> currentSelection(const QModelIndexList &rows) const;
    // Opens the store's information window on the selected fonts.
    void showInfo(const QModelIndexList &rows) const;
    bool loading() const { return m_connection != nullptr; }

signals:
    // "Connecting..." while a request runs; empty when it ended.
    void progressText(const QString &text);
    // The customer cancelled the sign-in the order history asked for.
    void signInCancelled();
    void ordersLoaded();

private:
    StoreOrderHistoryController();
    void reloadOrders();
    void signedIn();
    // After a settled payment: offers to download the first order of the list.
    void askToDownloadFonts();
    // The paid and unpaid orders of the rows (a font row stands for its order).
    void sortOrders(const QModelIndexList &rows, QList<const OrderItem *> &paid,
                    QList<const OrderItem *> &unpaid) const;

    StoreOrderModel m_model;
    QPointer<StoreConnection> m_connection;
    QPointer<StoreConnection> m_repayment;
    int m_periodType = 0;
};

/*
 * Keeps the shop's state in memory and answers by request number: handle() changes the state, then
 * reply() hands the service the body for that code. The order matters, because the status added to
 * a body counts the cart at that moment. An order number from request 500 becomes a listed order
 * only when request 502 reports it paid, which also empties the cart. Unpaid orders from earlier
 * take a separate path and leave the cart alone.
 */
#pragma once

// The loopback store's shopping cart, checkout and card payment: it keeps a cart per run,
// creates orders, settles or refuses card payments as told, applies a voucher and lists the
// paid orders. Installed on a StoreService as its request observer. Tests only.

#include "storeservice.h"

#include <QMap>

class CartStore
{
public:
    // The defaults let a test give only number, name and price. "L1" is the licence id that
    // replies 10 and 15 describe, so another value here has no matching entry there.
    struct Weight
    {
        QString materialnr;
        QString name;
        QString price;
        QString family = QStringLiteral("Test Sans");
        QString license = QStringLiteral("L1");
    };

    // `also` sees every request first (sign-in answers, for example).
    explicit CartStore(StoreService &service, std::function<void(const StoreService::Request &)> also = {})
        : m_service(service), m_also(std::move(also))
    {
        // The observer captures this object, so it must outlive every request the service may
        // still pass on.
        service.setRequestObserver([this](const StoreService::Request &request) { handle(request); });
    }

    // A weight with the same number replaces the earlier one. Fill the catalogue before requests
    // come in: request 11 skips numbers it doesn't find here.
    void addToCatalogue(const Weight &weight) { m_catalogue.insert(weight.materialnr, weight); }
    // A font the customer put into the cart in an earlier visit.
    void putInCart(const QString &number)
    {
        if (!m_cart.contains(number))
            m_cart.append(number);
    }
    QStringList cart() const { return m_cart; }
    // Answers of the card request (code) and the payment state: "paid", "refused" or
    // "inprogress"; each answer is used once, the last one for ever after.
    void setCardCodes(QList<int> codes) { m_cardCodes = std::move(codes); }
    void setPaymentStates(QStringList states) { m_states = std::move(states); }
    // An order made earlier and never paid: listed unpaid until a payment settles it; its fonts
    // come back for the repeated payment (request 15).
    void addUnpaidOrder(const QString &id, const QStringList &numbers)
    {
        QVariantList articles;
        for (const QString &n : numbers)
            articles.append(QVariantMap{{"name", m_catalogue.value(n).name}, {"materialnr", n}, {"format", "OT"},
                                        {"licensecount", "1"}});
        // The "R-" number is built the same way in request 500 and checked in request 15; keep the
        // three alike.
        m_orders.prepend(QVariantMap{{"id", id}, {"renr", "R-" + id}, {"paid", false}, {"orderdate", "1700000000"},
                                     {"articles", articles}});
        m_unpaid.insert(id, numbers);
    }
    // The archive every download of an order or font (600, 601) answers with.
    void setArchive(const QByteArray &zip)
    {
        m_service.setAnswer(600, zip);
        m_service.setAnswer(601, zip);
    }
    QString refusal = QStringLiteral("Card limit exceeded");
    QString vatFactor = QStringLiteral("1.19");
    // Counts the orders made by request 500, paid or not; those from addUnpaidOrder are left out.
    // After two requests m_nextOrder is 102, which gives 2.
    int ordersCreated() const { return m_nextOrder - 100; }

private:
    QVariantMap status(int code = 0) const
    {
        return StoreService::status(code, {{"currency", "EUR"}, {"vatfactor", vatFactor},
                                           {"cartcount", QString::number(m_cart.size())}});
    }
    void reply(int code, QVariantMap body)
    {
        // A body that brings its own status keeps it; this is how card codes and errors such as 31
        // or 40 get through.
        if (!body.contains(QStringLiteral("status")))
            body.insert(QStringLiteral("status"), status());
        m_service.setReply(code, body);
    }
    template <typename T>
    static T next(QList<T> &list, T fallback)
    {
        // With {5, 0} the first call returns 5 and leaves {0}, and every later call returns 0. An
        // empty list gives the fallback and stays empty.
        if (list.isEmpty())
            return fallback;
        return list.size() > 1 ? list.takeFirst() : list.first();
    }

    QVariantList families(const QStringList &numbers) const
    {
        QMap<QString, QVariantList> byFamily;
        // The map sorts by name, so this list remembers the order of first appearance: weights of
        // families B, A, B come out as B with two weights, then A with one.
        QStringList order;
        for (const QString &number : numbers) {
            // An unknown number yields a default Weight, so it appears under "Test Sans" with an
            // empty name and price.
            const Weight w = m_catalogue.value(number);
            if (!order.contains(w.family))
                order.append(w.family);
            const QVariantMap material{{"materialnr", w.materialnr}, {"price", w.price}, {"format", "OpenType"},
                                       {"license", w.license}, {"licensecount", m_counts.value(number, "1")}};
            byFamily[w.family].append(QVariantMap{{"name", w.name}, {"materials", QVariantList{material}}});
        }
        QVariantList out;
        for (const QString &family : order)
            out.append(QVariantMap{{"name", family}, {"id", family}, {"weights", byFamily.value(family)}});
        return out;
    }

    void handle(const StoreService::Request &request)
    {
        // Runs before the switch, so changes it makes to the cart already show in this request's
        // answer.
        if (m_also)
            m_also(request);
        const QStringList numbers = request.field("data[materialnr]").split(u',', Qt::SkipEmptyParts);
        switch (request.code()) {
        case 10:
            reply(10, {{"families", families(m_cart)},
                       {"licenses", QVariantList{QVariantMap{{"id", "L1"}, {"name", "Desktop Licence"},
                                                             {"content", "Use on five computers."}}}},
                       {"voucherused", m_voucher},
                       {"vouchercode", m_voucher ? "SPRING" : ""},
                       {"vouchermsg", m_voucher ? "10% off" : ""}});
            break;
        case 11:
            // Numbers already in the cart are skipped, so asking twice adds a font once.
            for (const QString &n : numbers)
                if (m_catalogue.contains(n) && !m_cart.contains(n))
                    m_cart.append(n);
            reply(11, {});
            break;
        case 12:
            for (const QString &n : numbers)
                m_cart.removeAll(n);
            reply(12, {});
            break;
        case 17:
            // One count goes to all numbers listed. It is kept apart from the cart, so a font
            // removed and added again still has it.
            for (const QString &n : numbers)
                m_counts.insert(n, request.field("data[licensecount]"));
            reply(17, {});
            break;
        case 13:
            reply(13, {{"tob", "Terms of business: pay what you owe."}});
            break;
        case 7:
            reply(7, {{"countrylist", QVariantMap{{"276", "Germany"}, {"840", "United States"}}}});
            break;
        case 6:
            reply(6, {{"userinfo", QVariantMap{{"vorname", "Ada"}, {"name", "Lovelace"}, {"company", ""},
                                                {"adresse", QVariantMap{{"strasse1", "Main St 1"},
                                                                        {"strasse2", ""}, {"zip", "10115"},
                                                                        {"ort", "Berlin"}, {"state", ""},
                                                                        {"nationcode", "276"}}}}}});
            break;
        case 500: {
            // The first order gets "100" and "R-100". The cart stays as it is until the payment
            // succeeds.
            const QString id = QString::number(m_nextOrder++);
            m_pending = id;
            reply(500, {{"orderid", id}, {"renr", "R-" + id}});
            break;
        }
        case 501:
            reply(501, {{"status", status(next(m_cardCodes, 0))}});
            break;
        case 502: {
            // With no states set, the first query already reports "paid". "refused" leaves both
            // flags false and adds the message.
            const QString state = next(m_states, QStringLiteral("paid"));
            QVariantMap payment{{"inprogress", state == "inprogress"}, {"paid", state == "paid"}};
            if (state == "refused")
                payment.insert("msg", refusal);
            // Tested before the branch for new orders, which would otherwise book the current cart
            // under the old order's id and empty it.
            if (state == "paid" && m_unpaid.contains(request.field("data[orderid]"))) {
                // An order of the history paid again is paid now; it comes first.
                const QString id = request.field("data[orderid]");
                m_unpaid.remove(id);
                m_paid.append(id);
                for (qsizetype i = 0; i < m_orders.size(); ++i)
                    if (m_orders[i].toMap().value("id").toString() == id) {
                        // toMap() gives a copy, so the changed order has to be put back. The loop
                        // must end here, as the list has shifted under its index.
                        QVariantMap order = m_orders.takeAt(i).toMap();
                        order.insert("paid", true);
                        m_orders.prepend(order);
                        break;
                    }
            } else if (state == "paid" && !m_paid.contains(request.field("data[orderid]"))) {
                // Remembering the id makes a repeated query harmless: a cart filled since then is
                // neither booked nor emptied.
                m_paid.append(request.field("data[orderid]"));
                QVariantList articles;
                for (const QString &n : std::as_const(m_cart))
                    articles.append(QVariantMap{{"name", m_catalogue.value(n).name}, {"materialnr", n},
                                                {"format", "OT"}, {"licensecount", "1"}});
                m_orders.append(QVariantMap{{"id", request.field("data[orderid]")},
                                            {"renr", request.field("data[renr]")},
                                            {"paid", true}, {"orderdate", "1700000000"},
                                            {"articles", articles}});
                // Cleared before the reply is built, so its status reports a cart count of "0".
                m_cart.clear();
            }
            reply(502, {{"payment", payment}});
            break;
        }
        case 14: {
            const QString code = request.field("data[code]");
            if (code == "-1") {
                m_voucher = false;
                reply(14, {});
            } else if (code == "SPRING") {
                m_voucher = true;
                reply(14, {{"vouchercode", "SPRING"}, {"vouchermsg", "10% off"}});
            } else {
                // A failed code leaves a voucher applied earlier in force: "USED" answers 32, any
                // other unknown code 31.
                reply(14, {{"status", status(code == "USED" ? 32 : 31)}});
            }
            break;
        }
        case 4:
            reply(4, {{"order", m_orders}});
            break;
        case 15: {
            const QString id = request.field("data[orderid]");
            // Both numbers must fit: order "7" needs "R-7". Once paid, the order is gone from
            // m_unpaid and gets status 40 too.
            if (!m_unpaid.contains(id) || request.field("data[renr]") != "R-" + id) {
                reply(15, {{"status", status(40)}});
                break;
            }
            reply(15, {{"families", families(m_unpaid.value(id))},
                       {"licenses", QVariantList{QVariantMap{{"id", "L1"}, {"name", "Desktop Licence"},
                                                             {"content", "Use on five computers."}}}}});
            break;
        }
        // Other codes set no reply here, so whatever the service holds for them stays.
        default:
            break;
        }
    }

    StoreService &m_service;
    std::function<void(const StoreService::Request &)> m_also;
    QMap<QString, Weight> m_catalogue;
    QStringList m_cart;
    QMap<QString, QString> m_counts;
    QList<int> m_cardCodes;
    QStringList m_states;
    QVariantList m_orders;
    QStringList m_paid;
    // Order id to font numbers; an entry lasts until request 502 settles the order.
    QMap<QString, QStringList> m_unpaid;
    QString m_pending;
    bool m_voucher = false;
    // ordersCreated() subtracts this same 100; change both together.
    int m_nextOrder = 100;
};

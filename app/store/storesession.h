#pragma once

#include "store/storerequest.h"

#include <QObject>
#include <QString>

#include <functional>

// What the store's last status told the whole process: currency, preview-image prefix, VAT
// factor, stage and the counters of favourites, cart and orders; and the two requests every
// store item starts with, the status probe and the new-password request. Both run
// asynchronously, so the window never waits on a silent store.
class StoreSession : public QObject
{
    Q_OBJECT
public:
    static StoreSession &sharedSession();
    static void resetShared();

    // Applies a reply's "status" dictionary (an empty one when there was no reply).
    void processStatus(const QVariantMap &status);

    QString currency() const { return m_currency; }
    QString imageURL() const { return m_imageURL; }
    double vatFactor() const { return m_vatFactor; }
    bool showsVATColumn() const { return m_showsVAT; }
    quint64 numberOfFontsInFavorites() const { return m_favourites; }
    quint64 numberOfFontsInCart() const { return m_cart; }
    quint64 numberOfOrders() const { return m_orders; }
    QString favouritesText() const { return StoreStatus::countText(m_favourites, false); }
    QString cartText() const { return StoreStatus::countText(m_cart, false); }
    QString ordersText() const { return StoreStatus::countText(m_orders, true); }

    enum class Reachability { Reachable, Refused, Unavailable, Outdated };
    // The status probe; the user is told when the store is unavailable or this version is no
    // longer served. `done` runs on the calling thread.
    void checkServerIsReachable(QObject *context, std::function<void(Reachability)> done);
    // Asks the store to send a new password to the address; `passwordRestored` follows in
    // every case.
    void requestNewPasswordFor(const QString &email);
    // The shared failure of a request without a usable reply: "Store Unavailable".
    static void requestError();
    // What the user is told when the store does not answer.
    static QString unavailableMessage();

signals:
    // New counters: the source list redraws its badges.
    void statusChanged();
    // The sign-in key was refused (code 101): the customer is signed off.
    void signedOff();
    // Unconnected: the stage is read where it is needed; tests watch it change.
    void stageChanged(const QString &stage);
    void passwordRestored();

private:
    StoreSession() = default;

    QString m_currency;
    QString m_imageURL;
    double m_vatFactor = 1.0;
    bool m_showsVAT = false;
    quint64 m_favourites = 0;
    quint64 m_cart = 0;
    quint64 m_orders = 0;
};

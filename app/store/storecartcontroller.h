#pragma once

#include "store/storecart.h"
#include "store/storeconnection.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

// The customer's shopping cart on the store service and its checkout: the cart's contents,
// adding and removing fonts, the licence count, the three checkout views (overview, card
// data, summary), the card payment with its outcomes and repeated payment, and the vouchers.
// The windows show its state and hand every action to it.
class StoreCartController : public QObject
{
    Q_OBJECT
public:
    enum View { NoView = -1, OverviewView = 20, CardView = 21, SummaryView = 22 };

    // What the checkout sheet's controls are allowed to do now.
    struct CheckoutState
    {
        bool continueEnabled = false;
        bool backEnabled = false;
        bool segmentEnabled[3] = {true, true, true}; // overview, card data, summary
        bool cancelVisible = true;
        bool progressRunning = false;
        bool freeCheckOut = false;
        QString continueTitle;
        int failingFields = 0; // marks shown beside the card fields
    };

    // The payment's end, as the customer is told it.
    enum class Outcome { Failed, InvalidCard, Refused, NotSettled, Paid };

    static StoreCartController &sharedController();
    static void resetShared();

    // --- The cart ---
    void loadCart();
    void addToCart(const QStringList &materialNumbers);
    void removeFromCart(const QStringList &materialNumbers);
    // Zero or less sends no count field.
    void changeLicenseCount(const QString &materialNumber, qint64 count);
    const StoreItem *rootItem() const { return m_root.get(); }
    const QList<StoreCart::Line> &lines() const { return m_lines; }
    bool loading() const { return m_cartConnection != nullptr; }
    // Something was added during this run: the store shows its cart buttons from then on.
    bool addedSomething() const { return m_addedSomething; }

    // --- Vouchers ---
    bool voucherUsed() const { return m_voucherUsed; }
    QString voucherCode() const { return m_voucherCode; }
    QString voucherValue() const { return m_voucherValue; }
    void redeemVoucher(const QString &code);
    void deleteVoucher();
    bool voucherBusy() const { return m_voucherConnection != nullptr; }

    // --- The checkout ---
    void checkOut();
    void continueClicked();
    void goBack();
    void segmentClicked(int view);
    void cancelCheckOut();
    int currentView() const { return m_view; }
    CheckoutState state() const;
    StoreCart::Totals totals() const { return m_totals; }
    QString currency() const;
    QString billingAddress() const { return m_billingAddress; }
    QString termsText() const { return m_terms; }
    LicenseItem::Ptr licences() const { return m_licenceTree; }
    QStringList cardSummary() const; // name, masked number, masked code, expiry
    // The sheet's card fields; held only while the sheet is open.
    const StoreCart::CardData &card() const { return m_card; }
    void setCard(const StoreCart::CardData &card);
    bool termsAccepted() const { return m_terms0k; }
    bool licencesAccepted() const { return m_eulaOk; }
    void setTermsAccepted(bool accepted);
    void setLicencesAccepted(bool accepted);

    // --- Paying an order of the order history again ---
    // The checkout over that unpaid order's fonts and licences; the payment pays the order
    // the store already has (no new order is made). Ends with `historyRepaymentEnded`.
    void repayOrder(const QString &orderId, const QString &invoiceNumber, std::unique_ptr<StoreItem> root,
                    const QVariantList &licences);
    bool historyRepaymentActive() const { return m_historyRepayment; }
    // The fonts the checkout sheet lists: the cart's, or the order's being paid again.
    const QList<StoreCart::Line> &checkOutLines() const { return m_historyRepayment ? m_repayLines : m_lines; }

    // --- The payment ---
    bool paymentActive() const { return m_paymentActive; }
    bool repaymentActive() const { return m_rePaymentActive; }
    bool lastPaymentSuccessful() const { return m_lastPaymentSuccessful; }
    void setLastPaymentSuccessful(bool successful) { m_lastPaymentSuccessful = successful; }

    // A cart reply as the store sends it, and the checkout's three replies, applied without a
    // request (pictures of the windows).
    void applyCartReply(const QVariantMap &reply);
    void applyCheckOutReplies(const QString &terms, const QVariantMap &countries, const QVariantMap &userInfo);

    // Tests: the present moment, and the pause between two payment-state requests.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setPollInterval(int milliseconds) { m_pollInterval = milliseconds; }
    static constexpr int kPaymentStateRequests = 10;

signals:
    void cartChanged();
    void voucherChanged();
    void progressText(const QString &text);
    // The checkout is ready: the window shows the sheet.
    void checkOutReady();
    void stateChanged();
    void paymentStatus(const QString &text);
    void checkOutClosed();
    // After an outcome that names the order history.
    void showOrderHistory();
    // The sheet of an order-history repayment closed; `failed` when the order stays unpaid.
    void historyRepaymentEnded(bool failed);
    // The customer cancelled the sign-in the cart asked for: the store item is wanted.
    void signInCancelled();
    // The voucher window: a message for an error, the applied voucher, or the removal done.
    void voucherError(const QString &message);
    void voucherRedeemed();
    void voucherDeleted();
    void voucherBusyChanged(bool busy);

private:
    StoreCartController();
    void reloadCart();
    void sendCartOperation(StoreRequest::Kind kind, const QStringList &numbers, const QString &count);
    void withSignIn(std::function<void()> then, std::function<void()> cancelled);
    StoreConnection *sendStep(StoreRequest::Kind kind, std::function<void(const QVariantMap &)> handle);
    void finishCheckOutSteps(const QVariantMap &userInfo);
    void switchToView(int view);
    bool cardPasses() const;
    bool visibleCardCheck();
    void setCheckOutBusy(bool busy);

    void initiatePayment();
    void createOrder();
    void payByCard();
    void askPaymentState();
    void paymentOutcome(Outcome outcome, const QString &message = {});
    void closeCheckOut();
    void voucherRequest(const QString &code, bool removing);

    std::unique_ptr<StoreItem> m_root;
    QList<StoreCart::Line> m_lines;
    QVariantList m_licencesArray;
    QPointer<StoreConnection> m_cartConnection;
    QPointer<StoreConnection> m_stepConnection;
    QPointer<StoreConnection> m_paymentConnection;
    QPointer<StoreConnection> m_voucherConnection;
    QStringList m_toAddAfterSignIn;
    bool m_addedSomething = false;

    bool m_voucherUsed = false;
    QString m_voucherCode;
    QString m_voucherValue;

    int m_view = NoView;
    bool m_ccChecked = false;
    bool m_checkOutBusy = false;
    StoreCart::Totals m_totals;
    QString m_billingAddress;
    QString m_terms;
    QVariantMap m_countries;
    LicenseItem::Ptr m_licenceTree;
    StoreCart::CardData m_card;
    bool m_terms0k = false;
    bool m_eulaOk = false;

    bool m_paymentActive = false;
    bool m_rePaymentActive = false;
    bool m_historyRepayment = false;
    bool m_historyRepaymentFailed = false;
    QList<StoreCart::Line> m_repayLines;
    QVariantList m_repayLicences;
    bool m_lastPaymentSuccessful = false;
    QString m_orderId;
    QString m_invoiceNumber;
    StoreCart::CardData m_paying; // the card of the running payment, dropped when it ends
    int m_stateRequests = 0;
    QTimer m_pollTimer;
    int m_pollInterval = 1000;
    std::function<QDateTime()> m_clock;
};

/*
 * Keeps the store's cart and walks its customer through checkout and payment by a chain of
 * asynchronous requests to the store service. Cart changes are sent first and then answered by a
 * fresh load of the whole cart, so the local lines mirror what the store reports. Checkout fetches
 * terms, countries and customer data in turn, then opens one of three views, whose permitted
 * actions are computed on demand from the member flags. Payment creates an order unless one is
 * being paid again, sends the card, polls the payment state and ends in a single outcome handler.
 * Windows learn of changes through signals.
 */
#include "store/storecartcontroller.h"

#include "additions/configuration.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "store/storesession.h"
#include "store/storesignincontroller.h"

#include <QDate>

namespace {

// Created on first use and owned here by hand. A reference from sharedController() dangles after
// resetShared(), so it must be fetched again.
StoreCartController *s_shared = nullptr;

using Kind = StoreRequest::Kind;

// A failed transfer and an empty answer both come back as no value. Callers that treat them
// differently look at result.ok as well, as reloadCart() and sendStep() do before they report a
// request error.
std::optional<QVariantMap> replyOf(const StoreConnection::Result &result)
{
    if (!result.ok || result.data.isEmpty())
        return std::nullopt;
    return StoreReply::parse(result.data);
}

int statusCode(const QVariantMap &reply)
{
    return StoreStatus::fromDictionary(reply.value(QStringLiteral("status")).toMap()).code;
}

void applyStatus(const QVariantMap &reply)
{
    StoreSession::sharedSession().processStatus(reply.value(QStringLiteral("status")).toMap());
}

// A request of this controller: the connection deletes itself after its one answer.
StoreConnection *send(const StoreRequest::Form &form, QObject *owner,
                      std::function<void(const StoreConnection::Result &)> done)
{
    StoreConnection *connection = StoreConnection::send(form, owner, StoreConnection::Options{});
    // The owner is the context object, so done does not run once the owner is destroyed.
    // deleteLater() waits for the event loop, which keeps the connection alive while done runs,
    // even when done starts the next request.
    QObject::connect(connection, &StoreConnection::finished, owner,
                     [connection, done = std::move(done)](const StoreConnection::Result &result) {
                         connection->deleteLater();
                         done(result);
                     });
    return connection;
}

// Gives up a running request so that its answer no longer reaches the controller. The pointer is
// set to null by hand because QPointer clears itself when the object is destroyed, which
// deleteLater() postpones; until then loading() would still say true.
void drop(QPointer<StoreConnection> &connection)
{
    if (connection) {
        connection->abandon();
        connection->deleteLater();
    }
    connection = nullptr;
}

// Turns the store's voucher status into text for the customer. Any code outside 31 to 38 gives an
// empty string, and voucherRequest() then emits no voucherError.
QString voucherMessage(qint64 code)
{
    switch (code) {
    case 31: return localizedString("Voucher not found.");
    case 32: return localizedString("Voucher already used.");
    case 33: return localizedString("Voucher is not valid yet.");
    case 34: return localizedString("Voucher no longer valid.");
    case 35: return localizedString("Voucher is not valid.");
    case 36: return localizedString("Voucher requires login.");
    case 37: return localizedString("Voucher is not applicable to any product in cart.");
    case 38: return localizedString("This shop does not accept this voucher.");
    default: return QString();
    }
}

} // namespace

StoreCartController &StoreCartController::sharedController()
{
    if (!s_shared)
        s_shared = new StoreCartController;
    return *s_shared;
}

void StoreCartController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

StoreCartController::StoreCartController()
{
    // Single shot, so that each pause is started by an answer saying the payment is still in
    // progress. A repeating timer could send a second state request before the first was answered.
    m_pollTimer.setSingleShot(true);
    connect(&m_pollTimer, &QTimer::timeout, this, &StoreCartController::askPaymentState);
    connect(&StoreSignInController::sharedController(), &StoreSignInController::signedOutNotice, this, [this] {
        // A running payment is left to reach its outcome; otherwise an open checkout closes with
        // the sign-out. This comes before the drop below because closeCheckOut() can start a cart
        // reload, which must be discarded along with any earlier one, or its answer would fill the
        // emptied cart again.
        if (m_view != NoView && !m_paymentActive)
            closeCheckOut();
        // Another customer's cart is not shown.
        drop(m_cartConnection);
        m_root.reset();
        m_lines.clear();
        m_voucherUsed = false;
        emit cartChanged();
    });
}

QString StoreCartController::currency() const
{
    return StoreSession::sharedSession().currency();
}

// --- The cart ---

void StoreCartController::withSignIn(std::function<void()> then, std::function<void()> cancelled)
{
    StoreSignInController &signIn = StoreSignInController::sharedController();
    if (signIn.signedIn()) {
        then();
        return;
    }
    StoreSignInController::Delegate silent;
    silent.context = this;
    silent.silentSignInStarted = [this] { emit progressText(localizedString("Connecting...")); };
    silent.silentSignInInvalid = [this, then, cancelled] {
        emit progressText(QString());
        StoreSignInController::Delegate sheet;
        sheet.context = this;
        sheet.signInDidSucceed = then;
        sheet.signInDidCancel = cancelled;
        StoreSignInController::sharedController().signInWithDelegate(sheet);
    };
    // The progress text is not cleared here because then goes on with the work; for loadCart()
    // that is reloadCart(), which sets the text again and clears it with its answer.
    silent.silentSignInDone = [then] {
        emit StoreSignInController::sharedController().signedInNotice();
        then();
    };
    silent.silentSignInError = [this] { emit progressText(QString()); };
    signIn.silentlySignInAndNotify(silent);
}

void StoreCartController::loadCart()
{
    // Forgets fonts still waiting for a sign-in, so that a sign-in finishing later does not add
    // them to the cart being loaded.
    m_toAddAfterSignIn.clear();
    withSignIn([this] { reloadCart(); }, [this] { emit signInCancelled(); });
}

void StoreCartController::reloadCart()
{
    // The newest load wins: an older request still under way is dropped, so its late answer cannot
    // overwrite newer contents.
    drop(m_cartConnection);
    m_lastPaymentSuccessful = false;
    emit progressText(localizedString("Connecting..."));
    StoreRequest::Form form;
    form.kind = Kind::CartContents;
    m_cartConnection = send(form, this, [this](const StoreConnection::Result &result) {
        // Cleared before any signal goes out, so that a listener to progressText or cartChanged
        // already sees loading() as false.
        m_cartConnection = nullptr;
        emit progressText(QString());
        const auto reply = replyOf(result);
        if (!reply) {
            if (!result.ok)
                StoreSession::requestError();
            return;
        }
        applyCartReply(*reply);
    });
}

// Replaces the cart's whole state from one reply, and also the voucher fields, so after a redeemed
// voucher the reload has the last word on them. The old item tree is destroyed here: a pointer
// taken from rootItem() is not valid beyond this call and must be fetched again on cartChanged.
void StoreCartController::applyCartReply(const QVariantMap &reply)
{
    m_voucherUsed = reply.value(QStringLiteral("voucherused")).toBool();
    m_voucherValue = reply.contains(QStringLiteral("vouchermsg")) ? reply.value(QStringLiteral("vouchermsg")).toString()
                                                                  : localizedString("No Description Available.");
    m_voucherCode = reply.value(QStringLiteral("vouchercode")).toString();
    applyStatus(reply);
    if (statusCode(reply) == 0) {
        m_root = StoreItem::storeItemWithArray(reply.value(QStringLiteral("families")).toList(),
                                               StoreSession::sharedSession().vatFactor());
        StoreItems::reportRefusedItems(m_root->refusedCount());
    } else {
        // A status other than 0 leaves no tree, and the lines built below are then empty, which in
        // turn makes checkOut() return at once.
        m_root.reset();
    }
    m_lines = m_root ? StoreCart::linesOf(*m_root) : QList<StoreCart::Line>();
    m_licencesArray = reply.value(QStringLiteral("licenses")).toList();
    emit voucherChanged();
    emit cartChanged();
}

void StoreCartController::applyCheckOutReplies(const QString &terms, const QVariantMap &countries,
                                               const QVariantMap &userInfo)
{
    // Follows the same rule as checkOut(): no second checkout over an open one, and none over an
    // empty cart. The terms arrive here as finished text, whereas checkOut() first passes the
    // reply's value through StoreCart::licenceText().
    if (m_view != NoView || m_lines.isEmpty())
        return;
    m_terms = terms;
    m_countries = countries;
    finishCheckOutSteps(userInfo);
}

void StoreCartController::addToCart(const QStringList &materialNumbers)
{
    // Each call replaces what an earlier one left waiting, even a call with an empty list, which
    // then does nothing more.
    m_toAddAfterSignIn.clear();
    if (materialNumbers.isEmpty())
        return;
    if (StoreSignInController::sharedController().signedIn()) {
        sendCartOperation(Kind::AddToCart, materialNumbers, QString());
        return;
    }
    // Kept until the customer has signed in through the sheet; cancelling drops nothing else.
    m_toAddAfterSignIn = materialNumbers;
    StoreSignInController::Delegate sheet;
    sheet.context = this;
    sheet.signInDidSucceed = [this] {
        // Taken and emptied in one step, so the fonts are sent once. The list is empty if
        // loadCart() or a later addToCart() cleared it while the sheet was open, and then nothing
        // is sent.
        const QStringList kept = std::exchange(m_toAddAfterSignIn, {});
        if (!kept.isEmpty())
            sendCartOperation(Kind::AddToCart, kept, QString());
    };
    StoreSignInController::sharedController().signInWithDelegate(sheet);
}

void StoreCartController::removeFromCart(const QStringList &materialNumbers)
{
    if (!materialNumbers.isEmpty())
        sendCartOperation(Kind::RemoveFromCart, materialNumbers, QString());
}

void StoreCartController::changeLicenseCount(const QString &materialNumber, qint64 count)
{
    if (materialNumber.isEmpty())
        return;
    sendCartOperation(Kind::ChangeLicenceCount, {materialNumber}, count > 0 ? QString::number(count) : QString());
}

// Sends one change and reloads the cart if the store reports status 0. The connection is kept in
// no member, so two changes can run side by side; each success calls reloadCart(), which drops the
// load begun by the other, and the last load fills the cart.
void StoreCartController::sendCartOperation(Kind kind, const QStringList &numbers, const QString &count)
{
    emit progressText(localizedString("Connecting..."));
    StoreRequest::Form form;
    form.kind = kind;
    // The numbers travel as one comma-separated value, so "A1" and "B2" become "A1,B2". The second
    // value stays empty except for a positive licence count.
    form.values = {numbers.join(u','), count};
    send(form, this, [this, kind](const StoreConnection::Result &result) {
        emit progressText(QString());
        const auto reply = replyOf(result);
        if (!reply)
            return;
        applyStatus(*reply);
        if (statusCode(*reply) != 0)
            return;
        if (kind == Kind::AddToCart)
            m_addedSomething = true;
        // The cart as the store now has it.
        reloadCart();
    });
}

// --- Vouchers ---

void StoreCartController::voucherRequest(const QString &code, bool removing)
{
    // One voucher request at a time: a second redeem or delete is ignored until the first is
    // answered.
    if (m_voucherConnection)
        return;
    StoreRequest::Form form;
    form.kind = Kind::RedeemVoucher;
    form.values = {code};
    emit voucherBusyChanged(true);
    m_voucherConnection = send(form, this, [this, removing](const StoreConnection::Result &result) {
        // Cleared ahead of voucherBusyChanged(false), so that voucherBusy() agrees with the signal
        // and a listener may start the next request at once.
        m_voucherConnection = nullptr;
        emit voucherBusyChanged(false);
        const auto reply = replyOf(result);
        if (!reply) {
            emit voucherError(localizedString("An unknown error occurred."));
            return;
        }
        const int code = statusCode(*reply);
        // Both directions share one request kind, and the flag kept from the call decides how the
        // status is read. A failed removal shows one fixed message, while a failed redemption is
        // explained by its code.
        if (removing) {
            if (code != 0) {
                emit voucherError(localizedString("The voucher couldn't be deleted."));
                return;
            }
            m_voucherUsed = false;
            m_voucherCode.clear();
            emit voucherDeleted();
            reloadCart();
            return;
        }
        if (code == 0) {
            m_voucherUsed = true;
            m_voucherValue = reply->contains(QStringLiteral("vouchermsg"))
                                 ? reply->value(QStringLiteral("vouchermsg")).toString()
                                 : localizedString("No Description Available.");
            m_voucherCode = reply->value(QStringLiteral("vouchercode")).toString();
            emit voucherRedeemed();
            emit voucherChanged();
            // The prices the voucher changed.
            reloadCart();
            return;
        }
        const QString message = voucherMessage(code);
        if (!message.isEmpty())
            emit voucherError(message);
    });
}

void StoreCartController::redeemVoucher(const QString &code)
{
    if (!code.trimmed().isEmpty())
        voucherRequest(code.trimmed(), false);
}

void StoreCartController::deleteVoucher()
{
    // Removal is a redeem request with the code "-1" in place of a voucher code.
    voucherRequest(QStringLiteral("-1"), true);
}

// --- The checkout ---

StoreConnection *StoreCartController::sendStep(Kind kind, std::function<void(const QVariantMap &)> handle)
{
    StoreRequest::Form form;
    form.kind = kind;
    emit progressText(localizedString("Connecting..."));
    m_stepConnection = send(form, this, [this, handle = std::move(handle)](const StoreConnection::Result &result) {
        // Must come before handle, which usually sends the next step and stores its connection in
        // the same member; clearing it afterwards would lose that connection, and cancelCheckOut()
        // could no longer drop it.
        m_stepConnection = nullptr;
        const auto reply = replyOf(result);
        if (!reply) {
            setCheckOutBusy(false);
            emit progressText(QString());
            if (!result.ok)
                StoreSession::requestError();
            if (std::exchange(m_historyRepayment, false))
                emit historyRepaymentEnded(true);
            return;
        }
        applyStatus(*reply);
        handle(*reply);
    });
    return m_stepConnection;
}

void StoreCartController::setCheckOutBusy(bool busy)
{
    m_checkOutBusy = busy;
}

void StoreCartController::repayOrder(const QString &orderId, const QString &invoiceNumber,
                                     std::unique_ptr<StoreItem> root, const QVariantList &licences)
{
    // Both numbers are required because initiatePayment() pays an existing order just when neither
    // is empty; with one missing it would create a new order.
    if (m_checkOutBusy || m_view != NoView || m_paymentActive || orderId.isEmpty() || invoiceNumber.isEmpty())
        return;
    // Set before checkOut() because checkOutLines() chooses between the order's lines and the
    // cart's by this flag.
    m_historyRepayment = true;
    m_historyRepaymentFailed = false;
    m_repayLines = root ? StoreCart::linesOf(*root) : QList<StoreCart::Line>();
    m_repayLicences = licences;
    m_orderId = orderId;
    m_invoiceNumber = invoiceNumber;
    checkOut();
    // checkOut() returns without becoming busy when the order has no lines. The flag is then taken
    // back, so that checkOutLines() shows the cart's lines again.
    if (!m_checkOutBusy)
        m_historyRepayment = false;
}

void StoreCartController::checkOut()
{
    if (m_checkOutBusy || m_view != NoView || checkOutLines().isEmpty())
        return;
    m_ccChecked = false;
    setCheckOutBusy(true);
    // The three requests run strictly one after another, each sent from the handler of the one
    // before. The busy flag holds from the first to the last and keeps a second checkout from
    // starting in between.
    sendStep(Kind::TermsOfBusiness, [this](const QVariantMap &reply) {
        m_terms = StoreCart::licenceText(reply.value(QStringLiteral("tob")));
        sendStep(Kind::CountryList, [this](const QVariantMap &reply) {
            m_countries = reply.value(QStringLiteral("countrylist")).toMap();
            sendStep(Kind::CustomerData, [this](const QVariantMap &reply) {
                emit progressText(QString());
                setCheckOutBusy(false);
                finishCheckOutSteps(reply.value(QStringLiteral("userinfo")).toMap());
            });
        });
    });
}

// Sets up a fresh checkout from the fetched data and opens its first view. The country list must
// be stored already, because the billing address is built with it. The card starts empty but for
// today's month and year, and both acceptance boxes start unticked.
void StoreCartController::finishCheckOutSteps(const QVariantMap &userInfo)
{
    m_billingAddress = StoreCart::billingAddress(userInfo, m_countries);
    m_card.clear();
    const QDate today = (m_clock ? m_clock() : QDateTime::currentDateTime()).date();
    m_card.month = today.month();
    m_card.year = today.year();
    m_terms0k = m_eulaOk = false;
    m_rePaymentActive = false;
    // An order of the history keeps its number; the cart's order is made at "Buy".
    if (!m_historyRepayment) {
        m_orderId.clear();
        m_invoiceNumber.clear();
    }
    m_totals = StoreCart::totals(checkOutLines(),
                                 StoreCart::vatFactorMillionths(StoreSession::sharedSession().vatFactor()));
    if (!m_totals.valid) {
        // A price that cannot be read is no price of 0: nothing is offered for sale.
        Prompt::current().alert(localizedString("Error"),
                                localizedString("The shopping cart holds a font without a valid price. "
                                                "Please reload the shopping cart and try again."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        // The view is still NoView here, so no sheet will close and report the end of the
        // repayment; it is reported now, as failed.
        if (m_historyRepayment) {
            m_historyRepayment = false;
            emit historyRepaymentEnded(true);
        }
        return;
    }
    m_licenceTree = StoreCart::licenceTree(m_historyRepayment ? m_repayLicences : m_licencesArray, checkOutLines());
    // A free order needs no card and opens straight at the summary. The view is set before
    // checkOutReady, so a window opening on that signal reads the right currentView();
    // switchToView() then announces the state.
    m_view = m_totals.isFree() ? SummaryView : OverviewView;
    emit checkOutReady();
    switchToView(m_view);
}

void StoreCartController::switchToView(int view)
{
    if (view != OverviewView && view != CardView && view != SummaryView)
        return;
    m_view = view;
    // From the first visit to the card view on, state() reports failing fields, so an empty card
    // is marked straight away.
    if (view == CardView)
        m_ccChecked = true;
    emit stateChanged();
}

// Whether the card would be accepted at the present moment, without turning on the marks. A free
// order passes with no card at all.
bool StoreCartController::cardPasses() const
{
    if (m_totals.isFree())
        return true;
    return StoreCart::cardFailures(m_card, m_clock ? m_clock() : QDateTime::currentDateTime()) == 0;
}

// Same test as cardPasses(), but it first turns the marks on and announces it, so a refused step
// shows the customer which fields failed.
bool StoreCartController::visibleCardCheck()
{
    m_ccChecked = true;
    emit stateChanged();
    return cardPasses();
}

StoreCartController::CheckoutState StoreCartController::state() const
{
    CheckoutState s;
    const bool passes = cardPasses();
    s.freeCheckOut = m_totals.isFree();
    s.failingFields = (m_ccChecked && !s.freeCheckOut)
                          ? StoreCart::cardFailures(m_card, m_clock ? m_clock() : QDateTime::currentDateTime())
                          : 0;
    const bool boxes = m_terms0k && m_eulaOk;
    // The cases are tried in order of strength: a running payment locks everything, a free order
    // asks for the two boxes alone, a repeated payment asks for a passing card and stays on the
    // card view, and the rest is the ordinary walk. Continue and back stay disabled wherever a
    // case does not enable them.
    if (m_paymentActive) {
        s.segmentEnabled[0] = s.segmentEnabled[1] = s.segmentEnabled[2] = false;
        s.cancelVisible = false;
        s.progressRunning = true;
    } else if (s.freeCheckOut) {
        s.continueEnabled = boxes;
    } else if (m_rePaymentActive) {
        s.continueEnabled = passes;
        s.segmentEnabled[0] = s.segmentEnabled[2] = false;
    } else {
        s.segmentEnabled[2] = passes;
        // In the ordinary walk the overview can always be left, the card view needs a passing
        // card, and the summary needs the card and both boxes. With a passing card and one box
        // ticked, Continue works in the card view but not in the summary.
        s.continueEnabled = m_view == OverviewView || (m_view == CardView && passes)
                            || (m_view == SummaryView && boxes && passes);
        s.backEnabled = m_view == CardView || m_view == SummaryView;
    }
    s.continueTitle = (m_view == SummaryView || m_rePaymentActive) ? localizedString("Buy")
                                                                    : localizedString("Continue");
    return s;
}

QStringList StoreCartController::cardSummary() const
{
    if (m_totals.isFree()) {
        const QString none = localizedString("Not Required.");
        return {none, none, none, none};
    }
    // Number and security code leave here masked. The expiry is not padded: month 3 of 2030 reads
    // "3/2030".
    return {m_card.firstName + u' ' + m_card.lastName, StoreCart::maskedNumber(m_card.number),
            StoreCart::maskedCode(m_card.securityCode), QStringLiteral("%1/%2").arg(m_card.month).arg(m_card.year)};
}

void StoreCartController::setCard(const StoreCart::CardData &card)
{
    if (m_view == NoView || m_paymentActive)
        return;
    m_card = card;
    // Both fields are reduced by digitsOnly() before they are stored, so card() can differ from
    // what the window handed in.
    m_card.number = StoreCart::digitsOnly(card.number, 16);
    m_card.securityCode = StoreCart::digitsOnly(card.securityCode, 4);
    emit stateChanged();
}

void StoreCartController::setTermsAccepted(bool accepted)
{
    m_terms0k = accepted;
    emit stateChanged();
}

void StoreCartController::setLicencesAccepted(bool accepted)
{
    m_eulaOk = accepted;
    emit stateChanged();
}

void StoreCartController::continueClicked()
{
    // Asks state() again, so the rules behind the button also hold for a call that did not come
    // from an enabled button.
    if (m_paymentActive || !state().continueEnabled)
        return;
    switch (m_view) {
    case OverviewView:
        switchToView(CardView);
        break;
    case CardView:
        // A repeated payment skips the summary, since the terms were accepted there before the
        // first attempt, and pays directly from the card view.
        if (m_rePaymentActive)
            initiatePayment();
        else if (visibleCardCheck())
            switchToView(SummaryView);
        break;
    case SummaryView:
        initiatePayment();
        break;
    default:
        break;
    }
}

void StoreCartController::goBack()
{
    if (m_paymentActive || m_totals.isFree() || m_rePaymentActive)
        return;
    if (m_view == SummaryView)
        switchToView(CardView);
    else if (m_view == CardView)
        switchToView(OverviewView);
}

void StoreCartController::segmentClicked(int view)
{
    if (view == m_view || m_paymentActive || m_totals.isFree())
        return;
    const CheckoutState s = state();
    // The views are numbered from 20, so CardView, 21, gives index 1 in segmentEnabled. A view
    // outside the three falls out of the range check below before the array is read.
    const int index = view - OverviewView;
    if (index < 0 || index > 2 || !s.segmentEnabled[index]) {
        // The refused click changed nothing here, but the signal lets a window bring its selected
        // segment back in line with currentView().
        emit stateChanged();
        return;
    }
    if (m_view == CardView && view == SummaryView && !visibleCardCheck())
        return;
    switchToView(view);
}

void StoreCartController::cancelCheckOut()
{
    if (m_paymentActive)
        return;
    // Without this the answer to a pending step would carry the chain on and open the sheet after
    // the customer cancelled.
    drop(m_stepConnection);
    setCheckOutBusy(false);
    closeCheckOut();
}

void StoreCartController::closeCheckOut()
{
    // Both values are taken before the flags they depend on are reset. An abandoned repeated
    // payment of a cart order ends with a reload of the cart, while an order from the history has
    // no bearing on the cart and reports its result instead.
    const bool history = std::exchange(m_historyRepayment, false);
    const bool reload = m_rePaymentActive && !history;
    m_view = NoView;
    m_card.clear();
    m_paying.clear();
    m_terms0k = m_eulaOk = false;
    m_rePaymentActive = false;
    m_ccChecked = false;
    emit checkOutClosed();
    if (history) {
        m_repayLines.clear();
        m_repayLicences.clear();
        emit historyRepaymentEnded(m_historyRepaymentFailed);
        return;
    }
    if (reload)
        reloadCart();
}

// --- The payment ---

void StoreCartController::initiatePayment()
{
    if (m_paymentActive || m_view == NoView)
        return;
    // Set before anything is sent: from here setCard(), the navigation and cancelCheckOut() are
    // refused until paymentOutcome() clears it.
    m_paymentActive = true;
    emit stateChanged();
    emit paymentStatus(localizedString("Exchanging Information"));
    if (m_totals.isFree()) {
        m_paying = StoreCart::CardData{QStringLiteral("FREE"), QStringLiteral("FREE"),
                                       QStringLiteral("0000000000000000"), QStringLiteral("0000"), 1, 0, 0};
    } else {
        m_paying = m_card;
    }
    // A repeated payment pays the order the previous attempt created, an order of the history
    // that order.
    if ((m_rePaymentActive || m_historyRepayment) && !m_orderId.isEmpty() && !m_invoiceNumber.isEmpty())
        payByCard();
    else
        createOrder();
}

void StoreCartController::createOrder()
{
    StoreRequest::Form form;
    form.kind = Kind::CreateOrder;
    m_paymentConnection = send(form, this, [this](const StoreConnection::Result &result) {
        m_paymentConnection = nullptr;
        const auto reply = replyOf(result);
        if (!reply) {
            paymentOutcome(Outcome::Failed);
            return;
        }
        // Old numbers are cleared first, so a refused or incomplete reply cannot leave those of an
        // earlier order behind. Payment goes on just with both numbers present.
        m_orderId.clear();
        m_invoiceNumber.clear();
        if (statusCode(*reply) == 0) {
            m_orderId = reply->value(QStringLiteral("orderid")).toString();
            m_invoiceNumber = reply->value(QStringLiteral("renr")).toString();
        }
        if (m_orderId.isEmpty() || m_invoiceNumber.isEmpty()) {
            paymentOutcome(Outcome::Failed);
            return;
        }
        payByCard();
    });
}

void StoreCartController::payByCard()
{
    StoreRequest::Form form;
    form.kind = Kind::PayByCard;
    const bool free = m_totals.isFree();
    // The values are told apart by position, so their order must stay as it is. A free order sends
    // "00/00" as its expiry instead of a formatted date.
    form.values = {m_orderId,
                   m_invoiceNumber,
                   m_paying.firstName,
                   m_paying.lastName,
                   free ? QStringLiteral("00/00") : StoreCart::expiryField(m_paying.month, m_paying.year),
                   m_paying.securityCode,
                   QString::number(m_paying.typeTag),
                   m_paying.number};
    m_paymentConnection = send(form, this, [this](const StoreConnection::Result &result) {
        m_paymentConnection = nullptr;
        // The card data travelled; nothing keeps them.
        m_paying.clear();
        if (const auto reply = replyOf(result)) {
            applyStatus(*reply);
            const int code = statusCode(*reply);
            // Status 50 is the one refusal that offers the customer another look at the card; any
            // other status but 0 ends as a general failure.
            if (code == 50) {
                paymentOutcome(Outcome::InvalidCard);
                return;
            }
            if (code != 0) {
                paymentOutcome(Outcome::Failed);
                return;
            }
        }
        // Without a reply the payment state decides.
        emit paymentStatus(localizedString("Verifying Payment"));
        // Each card payment gets its own full count of state requests, a retry included.
        m_stateRequests = 0;
        askPaymentState();
    });
}

void StoreCartController::askPaymentState()
{
    StoreRequest::Form form;
    form.kind = Kind::PaymentState;
    form.values = {m_orderId, m_invoiceNumber};
    m_paymentConnection = send(form, this, [this](const StoreConnection::Result &result) {
        m_paymentConnection = nullptr;
        ++m_stateRequests;
        const auto reply = replyOf(result);
        if (!reply || !reply->value(QStringLiteral("payment")).canConvert<QVariantMap>()
            || reply->value(QStringLiteral("payment")).toMap().isEmpty()) {
            paymentOutcome(Outcome::Failed);
            return;
        }
        const QVariantMap payment = reply->value(QStringLiteral("payment")).toMap();
        if (payment.value(QStringLiteral("inprogress")).toBool()) {
            // The count includes the answer just received. With a limit of 10 and a pause of 1000
            // ms, nine answers in progress each start a pause and the tenth gives up, after at
            // least nine seconds.
            if (m_stateRequests >= kPaymentStateRequests)
                paymentOutcome(Outcome::NotSettled);
            else
                m_pollTimer.start(m_pollInterval);
            return;
        }
        if (payment.value(QStringLiteral("paid")).toBool())
            paymentOutcome(Outcome::Paid);
        else
            paymentOutcome(Outcome::Refused, payment.value(QStringLiteral("msg")).toString());
    });
}

// Every payment ends here. The lock is lifted before the prompts, because the ways on from them, a
// return to the card view or closing the sheet, need a checkout that is no longer paying. The card
// copy is cleared again for attempts that ended before payByCard() was reached.
void StoreCartController::paymentOutcome(Outcome outcome, const QString &message)
{
    m_paymentActive = false;
    m_paying.clear();
    emit paymentStatus(QString());
    emit stateChanged();
    Prompt &prompt = Prompt::current();
    const QString error = localizedString("Error");
    switch (outcome) {
    case Outcome::Failed: {
        QString text = localizedString("An error occurred during the payment process. Please try again later.");
        const QString phone = Configuration::stringForKey(QStringLiteral("StoreSupportPhone"));
        const QString mail = Configuration::stringForKey(QStringLiteral("StoreSupportEmail"));
        // The contact sentence appears if at least one of the two settings is filled. With a phone
        // number and no mail address the text would end in a blank, which trimmed() removes; the
        // blank before the sentence is added outside it and stays.
        if (!phone.isEmpty() || !mail.isEmpty())
            text += u' ' + localizedString("If the payment still fails, please contact the store support: %1 %2")
                               .arg(phone, mail).trimmed();
        prompt.alert(error, text, {localizedString("OK")}, Prompt::Style::Critical);
        // A new "Buy" starts over with a new order; an order of the history stays itself.
        if (!m_historyRepayment) {
            m_orderId.clear();
            m_invoiceNumber.clear();
        }
        emit stateChanged();
        return;
    }
    case Outcome::InvalidCard:
    case Outcome::Refused: {
        const bool invalid = outcome == Outcome::InvalidCard;
        const int answer = invalid
            ? prompt.alert(error,
                           localizedString("Your credit card number or security code is invalid. "
                                           "Do you want to check it again?"),
                           {localizedString("Check Again"), localizedString("Cancel")}, Prompt::Style::Critical)
            : prompt.alert(m_historyRepayment ? localizedString("Repayment not Successful")
                                              : localizedString("Thank You for your Order"),
                           localizedString("Unfortunately the transaction with your credit card failed due to the "
                                           "following reason:\n\n%1\n\nDo you want to review your credit card "
                                           "information and retry the payment?")
                               .arg(message),
                           {localizedString("Retry"), localizedString("Cancel")}, Prompt::Style::Critical);
        // 0 is the first button, "Check Again" or "Retry". The sheet stays open on the card view
        // and the order numbers are kept, so "Buy" now pays the order that already exists.
        if (answer == 0) {
            m_rePaymentActive = true;
            switchToView(CardView);
            return;
        }
        if (m_historyRepayment) {
            // Set before closeCheckOut(), which passes this flag on in historyRepaymentEnded.
            m_historyRepaymentFailed = true;
            closeCheckOut();
            return;
        }
        closeCheckOut();
        emit showOrderHistory();
        return;
    }
    case Outcome::NotSettled: {
        // Remembered because closeCheckOut() resets the member, and the choice after it still
        // depends on it.
        const bool history = m_historyRepayment;
        prompt.alert(error,
                     history ? localizedString("Your payment couldn't be verified at the moment. Please try to "
                                               "repeat the payment of this order at another time.")
                             : localizedString("The payment process could not be completed. You can find a record "
                                               "of this incomplete order in the Order History section. Incomplete "
                                               "items are marked red. Please try to repeat the payment of this "
                                               "order at another time."),
                     {localizedString("Continue")}, Prompt::Style::Critical);
        m_historyRepaymentFailed = true;
        closeCheckOut();
        if (!history)
            emit showOrderHistory();
        return;
    }
    case Outcome::Paid:
        if (m_historyRepayment) {
            prompt.alert(localizedString("Repayment Successful"),
                         localizedString("The transaction has been successfully completed."),
                         {localizedString("Continue")}, Prompt::Style::Informational);
            m_historyRepaymentFailed = false;
            m_rePaymentActive = false;
            m_lastPaymentSuccessful = true;
            closeCheckOut();
            return;
        }
        prompt.alert(localizedString("Thank you for your Order"),
                     localizedString("Your order has been successfully created. You will now be redirected to "
                                     "your order history."),
                     {localizedString("Continue")}, Prompt::Style::Informational);
        // Reset first, so that closeCheckOut() does not start a reload of its own besides the one
        // below.
        m_rePaymentActive = false;
        closeCheckOut();
        m_lastPaymentSuccessful = true;
        // The bought fonts left the cart.
        reloadCart();
        // reloadCart() sets this flag to false as soon as it is called, so it has to be set after
        // that call for listeners to showOrderHistory to find it true.
        m_lastPaymentSuccessful = true;
        emit showOrderHistory();
        return;
    }
}

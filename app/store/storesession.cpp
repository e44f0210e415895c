/*
 * Holds the application's one store session: the latest status the server reported and the dialogs
 * that go with talking to it. A reachability probe passes its reply's status to processStatus,
 * which caches the values, announces changes by signal and drops the sign-in key when the server
 * calls for it; the probe then sorts the outcome into one answer for its caller. Password requests
 * take their own path and touch none of the cached status. Both requests are asynchronous, so
 * their results arrive in lambdas bound to the session.
 */
#include "store/storesession.h"

#include "additions/configuration.h"
#include "additions/corecontroller.h"
#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "store/storeconnection.h"

#include <QPointer>

namespace {

// Owned here: the first sharedSession call creates it and resetShared deletes it.
StoreSession *s_shared = nullptr;

const QString kStagePreference = QStringLiteral("storeStage");

QString unavailableMessage()
{
    return localizedString("The Font Store is currently unavailable. Please check your internet connection. If a "
                           "connection is already established, we apologize for the inconvenience.\nPlease try "
                           "again later.");
}

} // namespace

StoreSession &StoreSession::sharedSession()
{
    if (!s_shared)
        s_shared = new StoreSession;
    return *s_shared;
}

// References obtained earlier dangle after this; the next sharedSession call builds a fresh
// session.
void StoreSession::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

void StoreSession::processStatus(const QVariantMap &dictionary)
{
    const StoreStatus status = StoreStatus::fromDictionary(dictionary);
    m_currency = status.currency.isEmpty() ? QString()
                                           : localizedString(status.currency.toUtf8().constData(), "LocalizableSpecial");
    m_imageURL = status.imageURL;
    m_showsVAT = status.showsVAT;
    m_vatFactor = status.vatFactor;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The stage is compared with the stored preference, not a member, so a stage already known
    // from an earlier run is not announced again. The counts below are still the old ones while
    // stageChanged is handled; statusChanged comes once all are set.
    if (status.stage != defaults.stringForKey(kStagePreference)) {
        defaults.setString(status.stage, kStagePreference);
        emit stageChanged(status.stage);
    }
    m_favourites = status.favouritesCount;
    m_cart = status.cartCount;
    m_orders = status.orderCount;
    emit statusChanged();
    CoreController &core = CoreController::sharedController();
    // The key is cleared before the signal, so a slot already finds the session signed off, and a
    // repeated 101 without a new key does not emit again.
    if (status.code == 101 && !core.storeSignInKey().isEmpty()) {
        core.setStoreSignInKey(QString());
        emit signedOff();
    }
}

// The callback runs at the end, after any alert, and only while the context object still exists;
// with a null context it is never called.
void StoreSession::checkServerIsReachable(QObject *context, std::function<void(Reachability)> done)
{
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::StatusProbe;
    StoreConnection::Options options;
    options.timeoutMs = 10000;
    StoreConnection *probe = StoreConnection::send(form, context, options);
    const QPointer<QObject> guard(context);
    connect(probe, &StoreConnection::finished, this, [this, guard, done](const StoreConnection::Result &result) {
        // A failed transfer and a body that cannot be parsed both leave no reply, and both end as
        // Unavailable.
        const auto reply = result.ok ? StoreReply::parse(result.data) : std::nullopt;
        const QVariantMap status = reply ? reply->value(QStringLiteral("status")).toMap() : QVariantMap();
        processStatus(status);
        // Refused stands for a readable reply that is neither outdated nor of code 0. Outdated is
        // tested before the code, so an outdated reply with code 0 is still reported as Outdated.
        Reachability answer = Reachability::Refused;
        if (!reply) {
            requestError();
            answer = Reachability::Unavailable;
        } else if (StoreStatus::fromDictionary(status).outdated) {
            Prompt::current().alert(
                localizedString("Warning"),
                localizedString("You are using a version of Typarium that is not supported by the store anymore. "
                                "Please update today to take advantage of the latest application features and "
                                "store enhancements."),
                {localizedString("OK")}, Prompt::Style::Critical);
            answer = Reachability::Outdated;
        } else if (StoreStatus::fromDictionary(status).code == 0) {
            answer = Reachability::Reachable;
        }
        if (guard && done)
            done(answer);
    });
}

QString StoreSession::unavailableMessage()
{
    // The leading colons pick the file's free function; without them the method would call itself.
    return ::unavailableMessage();
}

void StoreSession::requestError()
{
    // A store that does not answer is a passing state of the network, not an error of ours.
    Prompt::current().alert(localizedString("Store Unavailable"), unavailableMessage(), {localizedString("OK")},
                            Prompt::Style::Warning);
}

void StoreSession::requestNewPasswordFor(const QString &email)
{
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::NewPassword;
    form.values = {email};
    StoreConnection::Options options;
    options.timeoutMs = 10000;
    StoreConnection *request = StoreConnection::send(form, this, options);
    connect(request, &StoreConnection::finished, this, [this](const StoreConnection::Result &result) {
        const auto reply = result.ok ? StoreReply::parse(result.data) : std::nullopt;
        // The -1 only marks a missing reply, which the first branch handles. Codes other than 0
        // and 16 show no dialog.
        const int code = reply ? StoreStatus::fromDictionary(reply->value(QStringLiteral("status")).toMap()).code : -1;
        if (!reply) {
            QString support = Configuration::stringForKey(QStringLiteral("StoreSupportContact"));
            QString message = localizedString("The new password could not be requested. Please try again later.");
            if (!support.isEmpty())
                message += QLatin1Char(' ') + localizedString("If the problem persists, please contact our support: ")
                           + support;
            Prompt::current().alert(localizedString("Error"), message, {localizedString("OK")},
                                    Prompt::Style::Critical);
        } else if (code == 16) {
            Prompt::current().alert(localizedString("Error"),
                                    localizedString("Sorry, but no user with the given e-mail found."),
                                    {localizedString("OK")}, Prompt::Style::Critical);
        } else if (code == 0) {
            Prompt::current().alert(localizedString("Success"),
                                    localizedString("A new password has been sent to the specified e-mail address."),
                                    {localizedString("OK")}, Prompt::Style::Informational);
        }
        // Sent after every outcome, failures included, so a listener can take it as the end of the
        // request but not as proof of success.
        emit passwordRestored();
    });
}

#include "store/storesignincontroller.h"

#include "additions/corecontroller.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "additions/keychain.h"
#include "store/storeconnection.h"
#include "store/storerequest.h"
#include "store/storesession.h"

namespace {

StoreSignInController *s_shared = nullptr;

// A delegate answers while its context lives.
bool answers(const StoreSignInController::Delegate &delegate, const std::function<void()> &operation)
{
    return operation && delegate.context;
}

} // namespace

const QString &StoreSignInController::emailPreference()
{
    static const QString key = QStringLiteral("storeSignInEmail");
    return key;
}

StoreSignInController &StoreSignInController::sharedController()
{
    if (!s_shared)
        s_shared = new StoreSignInController;
    return *s_shared;
}

void StoreSignInController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

StoreSignInController::StoreSignInController()
{
    StoreSession &session = StoreSession::sharedSession();
    connect(&session, &StoreSession::passwordRestored, this, [this] {
        m_passwordRequest = false;
        emit passwordRequestChanged(false);
    });
    // A reply refused the key: the session dropped it.
    connect(&session, &StoreSession::signedOff, this, [this] {
        if (!m_signedIn)
            return;
        m_signedIn = false;
        emit signedOutNotice();
    });
}

QString StoreSignInController::key() const
{
    return CoreController::sharedController().storeSignInKey();
}

void StoreSignInController::setEmail(const QString &email)
{
    const bool before = okEnabled();
    m_email = email;
    if (okEnabled() != before)
        emit okEnabledChanged(okEnabled());
}

bool StoreSignInController::okEnabled() const
{
    return isValidEmailAddress(m_email);
}

void StoreSignInController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged(busy);
}

void StoreSignInController::signInWithDelegate(const Delegate &delegate)
{
    m_delegate = delegate;
    m_email = UserDefaults::standardUserDefaults().stringForKey(emailPreference());
    m_password = m_email.isEmpty() ? QString() : Keychain::getPasswordFromKeychainForEmail(m_email);
    m_savePassword = false;
    emit sheetFieldsReset();
    emit okEnabledChanged(okEnabled());
    if (m_presentSheet)
        m_presentSheet();
}

void StoreSignInController::ok()
{
    if (!isValidEmailAddress(m_email) || m_password.isEmpty()) {
        Prompt::current().beep();
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("Please enter a valid e-mail address and password."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return;
    }
    setBusy(true);
    startRequest(m_email, m_password, false, m_delegate);
}

void StoreSignInController::startRequest(const QString &email, const QString &password, bool silent,
                                         const Delegate &delegate)
{
    m_signingIn = true;
    // A new sign-in replaces a running one; the old reply is never handled.
    if (m_connection) {
        m_connection->abandon();
        m_connection->deleteLater();
    }
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::SignIn;
    form.values = {email, password};
    StoreConnection::Options options;
    options.timeoutMs = 20000;
    m_connection = StoreConnection::send(form, this, options);
    connect(m_connection, &StoreConnection::finished, this,
            [this, silent, delegate, connection = m_connection.data()](const StoreConnection::Result &result) {
                connection->deleteLater();
                m_signingIn = false;
                const auto reply = result.ok ? StoreReply::parse(result.data) : std::nullopt;
                if (!reply) {
                    // A redirect elsewhere is refused, and said so: the password went nowhere.
                    const QString reason = result.redirectRefused ? result.error : QString();
                    if (silent) {
                        signInFailure(reason);
                        QMetaObject::invokeMethod(this, [delegate] {
                            if (answers(delegate, delegate.silentSignInError))
                                delegate.silentSignInError();
                        }, Qt::QueuedConnection);
                    } else {
                        QMetaObject::invokeMethod(this, [this, reason] { signInError(reason); }, Qt::QueuedConnection);
                    }
                    return;
                }
                const QVariantMap status = reply->value(QStringLiteral("status")).toMap();
                StoreSession::sharedSession().processStatus(status);
                const bool accepted = StoreStatus::fromDictionary(status).code == 0;
                const QString key = reply->value(QStringLiteral("login")).toMap().value(QStringLiteral("key")).toString();
                if (accepted && !key.isEmpty()) {
                    CoreController::sharedController().setStoreSignInKey(key);
                    m_signedIn = true;
                }
                if (silent) {
                    if (!(accepted && !key.isEmpty())) {
                        if (answers(delegate, delegate.silentSignInInvalid))
                            delegate.silentSignInInvalid();
                        return;
                    }
                    QMetaObject::invokeMethod(this, [delegate] {
                        if (answers(delegate, delegate.silentSignInDone))
                            delegate.silentSignInDone();
                    }, Qt::QueuedConnection);
                    return;
                }
                QMetaObject::invokeMethod(this, accepted && !key.isEmpty() ? &StoreSignInController::signInDone
                                                                           : &StoreSignInController::signInInvalid,
                                          Qt::QueuedConnection);
            });
}

void StoreSignInController::signInDone()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString previous = defaults.stringForKey(emailPreference());
    defaults.setString(m_email, emailPreference());
    if (m_savePassword) {
        if (previous != m_email)
            Keychain::removePasswordFromKeychainForEmail(previous);
        // A password the keyring refuses is simply not kept.
        Keychain::putPasswordInKeychainForEmail(m_email, m_password);
        emit passwordDidChange();
    }
    // The sheet's copy goes with the sheet.
    m_password.clear();
    setBusy(false);
    emit closeSheet();
    const Delegate delegate = m_delegate;
    if (answers(delegate, delegate.signInDidSucceed))
        delegate.signInDidSucceed();
    emit signedInNotice();
}

void StoreSignInController::signInInvalid()
{
    setBusy(false);
    Prompt::current().beep();
    Prompt::current().alert(localizedString("Sign in failed"),
                            localizedString("Please check your e-mail and password again."),
                            {localizedString("OK")}, Prompt::Style::Critical);
}

void StoreSignInController::signInFailure(const QString &reason)
{
    if (reason.isEmpty())
        StoreSession::requestError();
    else
        Prompt::current().alert(localizedString("Sign in failed"), reason, {localizedString("OK")},
                                Prompt::Style::Critical);
}

void StoreSignInController::signInError(const QString &reason)
{
    setBusy(false);
    signInFailure(reason);
    emit closeSheet();
}

void StoreSignInController::cancel()
{
    setBusy(false);
    if (m_connection) {
        m_connection->abandon();
        m_connection->deleteLater();
        m_connection = nullptr;
    }
    m_signingIn = false;
    m_password.clear();
    emit closeSheet();
    const Delegate delegate = m_delegate;
    if (answers(delegate, delegate.signInDidCancel))
        delegate.signInDidCancel();
}

void StoreSignInController::silentlySignInAndNotify(const Delegate &delegate)
{
    if (answers(delegate, delegate.silentSignInStarted))
        delegate.silentSignInStarted();
    const QString email = UserDefaults::standardUserDefaults().stringForKey(emailPreference());
    const QString password = email.isEmpty() ? QString() : Keychain::getPasswordFromKeychainForEmail(email);
    if (!isValidEmailAddress(email) || password.isEmpty()) {
        if (answers(delegate, delegate.silentSignInInvalid))
            delegate.silentSignInInvalid();
        return;
    }
    startRequest(email, password, true, delegate);
}

void StoreSignInController::signOff()
{
    CoreController::sharedController().setStoreSignInKey(QString());
    m_signedIn = false;
    emit signedOutNotice();
}

void StoreSignInController::forgotPassword()
{
    if (!isValidEmailAddress(m_email)) {
        Prompt::current().alert(localizedString("Error"),
                                localizedString("The entered e-mail address is invalid. Please check it again."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return;
    }
    m_passwordRequest = true;
    emit passwordRequestChanged(true);
    StoreSession::sharedSession().requestNewPasswordFor(m_email);
}

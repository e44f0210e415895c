#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "store/storeconnection.h"

// The store customer's sign-in: the key every later request carries, the signed-in state, the
// sign-in sheet's fields and its two ways in (the sheet, and a silent sign-in with the
// remembered address and the keychain's password). The key lives only in memory; the password
// only in the keychain, and there only when the customer asked for it.
class StoreSignInController : public QObject
{
    Q_OBJECT
public:
    // What a caller learns about its sign-in; every part is optional, and none answers once
    // `context` is gone.
    struct Delegate
    {
        QPointer<QObject> context;
        std::function<void()> silentSignInStarted;
        std::function<void()> silentSignInInvalid;
        std::function<void()> silentSignInDone;
        std::function<void()> silentSignInError;
        std::function<void()> signInDidSucceed;
        std::function<void()> signInDidCancel;
    };

    static StoreSignInController &sharedController();
    // Drops the shared controller (tests).
    static void resetShared();

    // Shows the sheet on the main window; answers false when another sheet is attached there.
    // Installed by the application's windows; without one the sheet is never shown.
    void setSheetPresenter(std::function<bool()> present) { m_presentSheet = std::move(present); }

    void signIn() { signInWithDelegate({}); }
    void signInWithDelegate(const Delegate &delegate);
    void silentlySignInAndNotify(const Delegate &delegate);
    void signOff();

    bool signedIn() const { return m_signedIn; }
    bool signingIn() const { return m_signingIn; }
    QString key() const;

    // The sheet's fields.
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    bool savePassword() const { return m_savePassword; }
    void setEmail(const QString &email);
    void setPassword(const QString &password) { m_password = password; }
    void setSavePassword(bool save) { m_savePassword = save; }
    bool okEnabled() const;
    // A request is under way: the fields and OK wait, Cancel stays.
    bool busy() const { return m_busy; }
    bool passwordRequestRunning() const { return m_passwordRequest; }

    // The sheet's actions.
    void ok();
    void cancel();
    void forgotPassword();

    static const QString &emailPreference(); // "storeSignInEmail"

signals:
    void sheetFieldsReset();
    void okEnabledChanged(bool enabled);
    void busyChanged(bool busy);
    void passwordRequestChanged(bool running);
    void closeSheet();
    void signedInNotice();
    void signedOutNotice();
    void passwordDidChange();

private:
    StoreSignInController();
    void startRequest(const QString &email, const QString &password, bool silent, const Delegate &delegate);
    void setBusy(bool busy);
    void signInDone();
    void signInInvalid();
    // No usable reply: the store's unavailable message, or why the request went nowhere.
    void signInError(const QString &reason);
    static void signInFailure(const QString &reason);

    std::function<bool()> m_presentSheet;
    QPointer<StoreConnection> m_connection;
    Delegate m_delegate;
    QString m_email;
    QString m_password;
    bool m_savePassword = false;
    bool m_signedIn = false;
    bool m_signingIn = false;
    bool m_busy = false;
    bool m_passwordRequest = false;
};

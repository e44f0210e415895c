#pragma once

#include <QString>

#include <functional>

// The store account of the Store pane: the e-mail address ("storeSignInEmail") and its
// password, which lives only in the keychain item of the store.
class StoreAccountSettings
{
public:
    StoreAccountSettings();

    QString email() const { return m_email; }
    // The password stored for the address; empty when there is none.
    QString password() const;
    // A new address; the shown password is then the new address's.
    void setEmail(const QString &email);
    // Stores the password for the current address (an empty one removes its item); false
    // without an address or when the keychain refuses.
    bool setPassword(const QString &password);

    // The store client's request for a new password; while none is installed the pane's
    // button stays disabled.
    using NewPasswordRequest = std::function<void(const QString &email)>;
    static void setNewPasswordRequest(NewPasswordRequest request);
    static bool canRequestNewPassword();
    // Checks the address and asks; false when the address is invalid (after the alert) or
    // the user declined. True when the request was handed to the store client.
    bool requestNewPassword();

private:
    QString m_email;
};

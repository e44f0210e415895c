/*
 * Keeps the store account's address in memory and in the user defaults, and reads or writes the
 * password in the keychain under whichever address is current. Changing the address therefore
 * changes which password is read next. The request for a new password goes through one function
 * shared by the whole process, so it has to be installed before requestNewPassword can hand
 * anything over.
 */
#include "shell/preferencesstore.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "additions/keychain.h"
#include "additions/userdefaults.h"

namespace {

const QString kEmail = QStringLiteral("storeSignInEmail");

StoreAccountSettings::NewPasswordRequest &newPasswordRequest()
{
    static StoreAccountSettings::NewPasswordRequest request;
    return request;
}

} // namespace

StoreAccountSettings::StoreAccountSettings()
    : m_email(UserDefaults::standardUserDefaults().stringForKey(kEmail))
{
}

QString StoreAccountSettings::password() const
{
    return Keychain::getPasswordFromKeychainForEmail(m_email);
}

void StoreAccountSettings::setEmail(const QString &email)
{
    // Editing the address forgets nothing: each address keeps its own item, and only
    // emptying the password field removes one.
    m_email = email;
    UserDefaults::standardUserDefaults().setString(email, kEmail);
}

bool StoreAccountSettings::setPassword(const QString &password)
{
    // An address of fewer than two characters counts as none: with "a" nothing is stored.
    if (m_email.size() < 2)
        return false;
    // A removal that answers false still counts as done when no password can be read back.
    if (password.isEmpty())
        return Keychain::removePasswordFromKeychainForEmail(m_email) || this->password().isEmpty();
    return Keychain::putPasswordInKeychainForEmail(m_email, password);
}

void StoreAccountSettings::setNewPasswordRequest(NewPasswordRequest request)
{
    newPasswordRequest() = std::move(request);
}

bool StoreAccountSettings::canRequestNewPassword() { return bool(newPasswordRequest()); }

bool StoreAccountSettings::requestNewPassword()
{
    if (!isValidEmailAddress(m_email)) {
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("The entered e-mail address is invalid. Please check it again."),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return false;
    }
    const int answer = Prompt::current().alert(
        localizedString("Forgot Password?"),
        localizedString("Do you want a new password to be sent to the specified e-mail address?"),
        {localizedString("Send new Password"), localizedString("Cancel")});
    // Answer 0 is the first button. Calling an empty std::function would throw, so its presence is
    // checked before the call.
    if (answer != 0 || !canRequestNewPassword())
        return false;
    newPasswordRequest()(m_email);
    return true;
}

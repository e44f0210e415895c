/*
 * Steps through the pages that register or update a store account. fetchUserInfo gathers the
 * store's data, the constructor turns it into the first form, setForm takes the user's edits, and
 * goNext checks a page before leaving it. Entering the Registering page sends the form; analyse
 * then reads the reply and leads to the confirmation or back to the page that needs a correction.
 * After construction the page changes through switchTo alone, which keeps the connection, the
 * marks and the VAT number in step with it.
 */
#include "store/storeaccountassistant.h"

#include "additions/keychain.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "store/storesignincontroller.h"

#include <algorithm>

namespace {

// A missing key gives an empty string, so callers need no check of their own.
QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

// A key the store sent replaces the field; a missing one leaves it.
void take(QString &field, const QVariantMap &map, const char *key)
{
    if (map.contains(QLatin1String(key)))
        field = text(map, key);
}

void warn(const QString &message)
{
    Prompt::current().alert(localizedString("Warning"), message, {localizedString("OK")}, Prompt::Style::Critical);
}

} // namespace

StoreAccountAssistant::StoreAccountAssistant(const QVariantMap &userInfo, QObject *parent) : QObject(parent)
{
    const QVariantMap countries = userInfo.value(QStringLiteral("countrylist")).toMap();
    for (auto it = countries.cbegin(); it != countries.cend(); ++it) {
        // The country's code is the key of the map, as text: "40" becomes 40, while a key such as
        // "4x" is not a number and the entry is dropped.
        bool ok = false;
        const int code = it.key().toInt(&ok);
        if (ok)
            m_countries.append({it.value().toString(), code});
    }
    // Sorted by name in the user's language, because the map itself is ordered by the text of the
    // codes. The first country after sorting becomes the default below.
    std::sort(m_countries.begin(), m_countries.end(),
              [](const auto &a, const auto &b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
    if (!m_countries.isEmpty())
        m_form.country = m_countries.first().second;
    // The first entry is no state but the hint that stands for no choice; requestForm sends it as
    // an empty value.
    m_form.state = states().first();

    // The presence of the key decides between update and registration, even if its map is empty.
    m_update = userInfo.contains(QStringLiteral("userinfo"));
    if (m_update) {
        const QVariantMap user = userInfo.value(QStringLiteral("userinfo")).toMap();
        const QVariantMap address = user.value(QStringLiteral("adresse")).toMap();
        take(m_form.firstName, user, "vorname");
        take(m_form.lastName, user, "name");
        take(m_form.company, user, "company");
        take(m_form.street, address, "strasse1");
        take(m_form.street2, address, "strasse2");
        take(m_form.city, address, "ort");
        take(m_form.zip, address, "zip");
        // An empty code keeps the default country chosen above, unlike the text fields, where an
        // empty value from the store replaces the field.
        if (!text(address, "nationcode").isEmpty())
            m_form.country = text(address, "nationcode").toInt();
        // A state missing from the list is ignored, so the form holds only what the list can show.
        if (!text(address, "state").isEmpty() && states().contains(text(address, "state")))
            m_form.state = text(address, "state");
        take(m_form.phone, user, "phone");
        take(m_form.mobilePhone, user, "handy");
        take(m_form.fax, user, "fax");
        take(m_form.vat, user, "ustid");
        m_form.email = UserDefaults::standardUserDefaults().stringForKey(StoreSignInController::emailPreference());
        // The saved password fills both fields, so a user who changes just the address still
        // passes the comparison in validate.
        const QString password = Keychain::getPasswordFromKeychainForEmail(m_form.email);
        m_form.password = m_form.password2 = password;
    }
    // An update skips the introduction, and backEnabled keeps the user from stepping back to it.
    m_page = m_update ? AccountInfo : Introduction;
}

// Collects the map the constructor expects. An update asks for the customer first and for the
// countries after it; a registration asks for the countries alone. The first request that fails
// ends the chain with nullopt. The replies are tied to context, so done is not called once that
// object is destroyed.
void StoreAccountAssistant::fetchUserInfo(bool update, QObject *context,
                                          std::function<void(std::optional<QVariantMap>)> done)
{
    const auto request = [context](StoreRequest::Kind kind, std::function<void(std::optional<QVariantMap>)> then) {
        StoreRequest::Form form;
        form.kind = kind;
        StoreConnection *connection = StoreConnection::send(form, context, StoreConnection::Options{});
        QObject::connect(connection, &StoreConnection::finished, context,
                         [connection, then = std::move(then)](const StoreConnection::Result &result) {
                             // The connection is the sender of this signal and must outlive it,
                             // hence deleteLater. A failed request and an empty reply both reach
                             // the next step as nullopt.
                             connection->deleteLater();
                             then(result.ok && !result.data.isEmpty() ? StoreReply::parse(result.data)
                                                                       : std::nullopt);
                         });
    };
    const auto countries = [request, done](QVariantMap info) {
        // The lambda is mutable because it adds the countries to its own copy of the customer's
        // data.
        request(StoreRequest::Kind::CountryList, [info, done](std::optional<QVariantMap> reply) mutable {
            if (!reply) {
                done(std::nullopt);
                return;
            }
            info.insert(QStringLiteral("countrylist"), reply->value(QStringLiteral("countrylist")).toMap());
            done(info);
        });
    };
    if (!update) {
        countries({});
        return;
    }
    request(StoreRequest::Kind::CustomerData, [countries, done](std::optional<QVariantMap> reply) {
        if (!reply) {
            done(std::nullopt);
            return;
        }
        QVariantMap info;
        // Without this key in the reply the map leaves it out too, and an assistant built from the
        // map starts as a registration.
        if (reply->contains(QStringLiteral("userinfo")))
            info.insert(QStringLiteral("userinfo"), reply->value(QStringLiteral("userinfo")).toMap());
        countries(info);
    });
}

QString StoreAccountAssistant::windowTitle() const
{
    return m_update ? localizedString("Store Account Update Assistant")
                    : localizedString("Store Account Registration Assistant");
}

QString StoreAccountAssistant::pageTitle() const
{
    switch (m_page) {
    case Introduction: return localizedString("Introduction");
    case AccountInfo:
    case AccountInfo2:
    case AccountInfo3: return localizedString("Account Information");
    case Registering: return m_update ? localizedString("Updating") : localizedString("Registering");
    case Confirmation: return m_failed ? localizedString("Error") : localizedString("Confirmation");
    }
    return QString();
}

QString StoreAccountAssistant::continueLabel() const
{
    return m_page == Confirmation ? localizedString("Finish") : localizedString("Continue");
}

// While the request runs there is nothing to continue to; m_done opens the way.
bool StoreAccountAssistant::continueEnabled() const
{
    return m_page == Registering ? m_done : true;
}

bool StoreAccountAssistant::backEnabled() const
{
    switch (m_page) {
    case Introduction:
    case Registering:
    case Confirmation: return false;
    // The introduction lies before this page in a registration only.
    case AccountInfo: return !m_update;
    default: return true;
    }
}

// A request under way cannot be called back by the user, and after its outcome there is nothing
// left to cancel.
bool StoreAccountAssistant::cancelEnabled() const
{
    return m_page != Registering && m_page != Confirmation;
}

// Built on the first call and shared from then on. The entry at the front is relied on elsewhere
// as the value for no state, so it must stay first and the list must not be empty.
const QStringList &StoreAccountAssistant::states()
{
    static const QStringList list = [] {
        QStringList out{QStringLiteral("US residents only")};
        for (const char *state :
             {"Alabama", "Alaska", "Arizona", "Arkansas", "California", "Colorado", "Connecticut", "Delaware",
              "District of Columbia", "Florida", "Georgia", "Hawaii", "Idaho", "Illinois", "Indiana", "Iowa",
              "Kansas", "Kentucky", "Louisiana", "Maine", "Maryland", "Massachusetts", "Michigan", "Minnesota",
              "Mississippi", "Missouri", "Montana", "Nebraska", "Nevada", "New Hampshire", "New Jersey",
              "New Mexico", "New York", "North Carolina", "North Dakota", "Ohio", "Oklahoma", "Oregon",
              "Pennsylvania", "Rhode Island", "South Carolina", "South Dakota", "Tennessee", "Texas", "Utah",
              "Vermont", "Virginia", "Washington", "West Virginia", "Wisconsin", "Wyoming"})
            out << QString::fromLatin1(state);
        return out;
    }();
    return list;
}

bool StoreAccountAssistant::isVatCountry(int code)
{
    static const QSet<int> codes{56,  250, 254, 258, 276, 380, 442, 528, 530, 208, 372, 826, 300, 620, 724,
                                 40,  246, 752, 196, 203, 233, 348, 428, 440, 470, 616, 703, 705, 100, 642};
    return codes.contains(code);
}

// A VAT number needs both a company and a country from the set. setForm and switchTo drop the
// number when either is missing, so a hidden field cannot send an old one.
bool StoreAccountAssistant::vatEnabled() const
{
    return !m_form.company.isEmpty() && isVatCountry(m_form.country);
}

// Takes over the whole form and then repairs the fields that depend on others. Edits are refused
// from Registering on, because finished saves the e-mail and password from m_form, and these must
// be the ones that were sent.
void StoreAccountAssistant::setForm(const Form &form)
{
    if (m_page == Registering || m_page == Confirmation)
        return;
    m_form = form;
    // Country code 840 alone keeps a chosen state; with another code the state returns to the
    // first entry and is sent empty.
    if (m_form.country != 840)
        m_form.state = states().first();
    if (!vatEnabled())
        m_form.vat.clear();
    // Emitted even if nothing differs, so a receiver that calls setForm in response needs a guard
    // of its own against endless recursion.
    emit formChanged();
}

void StoreAccountAssistant::missingInput()
{
    Prompt &prompt = Prompt::current();
    prompt.beep();
    prompt.alert(localizedString("Missing Input"),
                 localizedString("Fields marked with an asterisk (*) are required, all other fields are optional. "
                                 "Please check your input again."),
                 {localizedString("OK")}, Prompt::Style::Critical);
}

// Checks the fields of one page and returns whether it may be left. The old marks go first, so a
// corrected field does not stay marked. Pages without input pass.
bool StoreAccountAssistant::validate(Page page)
{
    m_marks.clear();
    // Blanks around the value do not count: " A " has one character and is marked where two are
    // needed.
    const auto need = [this](const QString &value, const char *field, int least) {
        if (value.trimmed().size() < least)
            m_marks.insert(QLatin1String(field));
    };
    switch (page) {
    case AccountInfo:
        need(m_form.firstName, "firstName", 2);
        need(m_form.lastName, "lastName", 2);
        need(m_form.street, "street", 2);
        need(m_form.city, "city", 2);
        need(m_form.zip, "zip", 2);
        break;
    case AccountInfo2:
        // The number is optional, so empty passes, but a single character is marked.
        if (!m_form.vat.isEmpty())
            need(m_form.vat, "vat", 2);
        break;
    case AccountInfo3:
        if (!isValidEmailAddress(m_form.email))
            m_marks.insert(QStringLiteral("email"));
        // The password is measured as typed, blanks included. Four characters mark both fields;
        // abcde repeated as abcdf marks just the repetition.
        if (m_form.password.size() < 5) {
            m_marks.insert(QStringLiteral("pass"));
            m_marks.insert(QStringLiteral("pass2"));
        } else if (m_form.password != m_form.password2) {
            m_marks.insert(QStringLiteral("pass2"));
        }
        break;
    default:
        break;
    }
    // Sent before the alert, so the marked fields can already be seen behind it, and sent on
    // success as well, so that old marks disappear.
    emit marksChanged();
    if (m_marks.isEmpty())
        return true;
    missingInput();
    return false;
}

// Answers whether the page changed. A failed check, a request still running and the last page give
// false; on the last page the owner is asked to close instead.
bool StoreAccountAssistant::goNext()
{
    switch (m_page) {
    case Introduction:
        switchTo(AccountInfo);
        return true;
    case AccountInfo:
    case AccountInfo2:
    case AccountInfo3:
        if (!validate(m_page))
            return false;
        // Counts on the order of the Page values: the three account pages and Registering must
        // follow one another. From AccountInfo3 this step reaches Registering and so sends the
        // form.
        switchTo(Page(m_page + 1));
        return true;
    case Registering:
        if (!m_done)
            return false;
        switchTo(Confirmation);
        return true;
    case Confirmation:
        emit closeRequested();
        return false;
    }
    return false;
}

void StoreAccountAssistant::goBack()
{
    // Asked again here, so a call while the button is disabled does nothing. It also keeps the
    // subtraction from leaving the first page.
    if (backEnabled())
        switchTo(Page(m_page - 1));
}

// After a failure the user returns to the first account page with the entered form intact; after a
// success there is nothing to correct and the call is ignored.
void StoreAccountAssistant::reviewData()
{
    if (m_page == Confirmation && m_failed)
        switchTo(AccountInfo);
}

// The confirmation closes without a question and a running request refuses to close. On the other
// pages the user is asked, and 0 is the position of OK, the button that confirms the cancelling.
bool StoreAccountAssistant::shouldClose()
{
    if (m_page == Confirmation)
        return true;
    if (!cancelEnabled())
        return false;
    const int answer = m_update
        ? Prompt::current().alert(localizedString("Are you sure you want to cancel?"),
                                  localizedString("Your account will remain unchanged if you cancel now."),
                                  {localizedString("OK"), localizedString("Cancel")}, Prompt::Style::Critical)
        : Prompt::current().alert(localizedString("Are you sure you want to cancel the account registration?"),
                                  localizedString("You will have to run the assistant again from the beginning "
                                                  "if you cancel now."),
                                  {localizedString("OK"), localizedString("Cancel")}, Prompt::Style::Critical);
    return answer == 0;
}

void StoreAccountAssistant::switchTo(Page page)
{
    // Leaving while a request is open drops it, so a late reply cannot move the assistant again.
    // When a reply has arrived, m_connection is already null and this is skipped.
    if (m_page == Registering && m_connection) {
        m_connection->abandon();
        m_connection->deleteLater();
    }
    m_page = page;
    // Marks belong to the account pages: they survive a move between those and are cleared
    // elsewhere.
    if (page != AccountInfo && page != AccountInfo2 && page != AccountInfo3 && !m_marks.isEmpty()) {
        m_marks.clear();
        emit marksChanged();
    }
    // A company or country without VAT numbers leaves no VAT number behind.
    if (page == AccountInfo2 && !vatEnabled())
        m_form.vat.clear();
    // m_page is set before this signal, so receivers that ask for titles or buttons get those of
    // the new page. The request starts after it, so its status text arrives when Registering is
    // already shown.
    emit pageChanged();
    if (page == Registering)
        startRegistering();
}

StoreRequest::Form StoreAccountAssistant::requestForm() const
{
    StoreRequest::Form form;
    form.kind = StoreRequest::Kind::RegisterAccount;
    const QString state = m_form.state == states().first() ? QString() : m_form.state;
    // The values carry no names here, so their order is what gives them meaning and must be kept.
    // The password goes in twice; validate has made sure that the repetition equals it.
    form.values = {m_form.firstName, m_form.lastName, m_form.company, m_form.street, m_form.street2,
                   m_form.city,      m_form.zip,      state,          QString::number(m_form.country),
                   m_form.phone,     m_form.mobilePhone, m_form.fax,  m_form.vat, m_form.email,
                   m_form.password,  m_form.password};
    // An update is the same kind of request as a registration, told apart by this extra field.
    if (m_update)
        form.extra = {{QStringLiteral("edit"), QStringLiteral("1")}};
    return form;
}

// Clears the outcome of an earlier try before sending, since the user can come here again after a
// failure or a correction.
void StoreAccountAssistant::startRegistering()
{
    m_failed = false;
    m_done = false;
    m_status = m_update ? localizedString("Updating...") : localizedString("Registering...");
    emit statusChanged();
    StoreConnection::Options options;
    // Ten seconds, in milliseconds.
    options.timeoutMs = 10000;
    m_connection = StoreConnection::send(requestForm(), this, options);
    connect(m_connection, &StoreConnection::finished, this,
            [this, connection = m_connection.data()](const StoreConnection::Result &result) {
                connection->deleteLater();
                // Cleared before analyse, which may call switchTo while the page is still
                // Registering; that would otherwise abandon a connection that has already
                // finished. The lambda keeps its own pointer for the deleteLater above.
                m_connection = nullptr;
                analyse(result.ok && !result.data.isEmpty() ? StoreReply::parse(result.data) : std::nullopt);
            });
}

// Reads the VAT check first and the status second. An unknown VAT code therefore fails the whole
// request, even beside a status of 0. No reply at all is a failure too.
void StoreAccountAssistant::analyse(const std::optional<QVariantMap> &reply)
{
    if (!reply) {
        m_failed = true;
        finished();
        return;
    }
    const QVariantMap status = reply->value(QStringLiteral("status")).toMap();
    // The fallback is 0, so a reply without a VAT check leaves no note.
    const qint64 vatCheck =
        StoreReply::integer(status.value(QStringLiteral("ustidcheck")).toMap().value(QStringLiteral("code")), 0);
    switch (vatCheck) {
    case 0: m_vatNote.clear(); break;
    case 1:
        m_vatNote = localizedString("Please note: Because we identified your VAT to be a German one, VAT will "
                                    "always be charged.");
        break;
    case 2:
        m_vatNote = localizedString("Please note: We can't verify your VAT at the moment. You will have to pay "
                                    "VAT until we verified it.");
        break;
    case 3:
        m_vatNote = localizedString("Please note: Unfortunately your VAT seems to be invalid. VAT will always be "
                                    "charged until you change the number in the account preferences.");
        break;
    default:
        m_failed = true;
        finished();
        return;
    }
    // Here the fallback is -1, which matches no case: a reply without a status code counts as
    // failed, not as accepted.
    switch (StoreReply::integer(status.value(QStringLiteral("code")), -1)) {
    case 0:
        finished();
        return;
    case 11:
        // The page changes before the alert, so the user sees the field in question behind it.
        // m_failed stays false and the form is kept; continuing from that page sends it again. The
        // other two corrections work alike.
        switchTo(AccountInfo3);
        warn(localizedString("The entered e-mail address is invalid. Please check it again."));
        return;
    case 13:
        switchTo(AccountInfo3);
        warn(localizedString("A user with the given e-mail address already exists. Please change it."));
        return;
    case 14:
        switchTo(AccountInfo2);
        warn(localizedString("The entered VAT Number is incorrect. Please check it again."));
        return;
    default:
        m_failed = true;
        finished();
        return;
    }
}

// Ends a request that needs no correction, whether it succeeded or failed. The account is stored
// on success alone, so a failed try leaves the saved e-mail and password untouched.
void StoreAccountAssistant::finished()
{
    m_done = true;
    if (!m_failed) {
        UserDefaults::standardUserDefaults().setString(m_form.email, StoreSignInController::emailPreference());
        Keychain::putPasswordInKeychainForEmail(m_form.email, m_form.password);
        StoreSignInController &signIn = StoreSignInController::sharedController();
        // Sent after the preference and the keychain are written, so a listener that reads them
        // finds the new values.
        emit signIn.passwordDidChange();
        if (!m_form.email.isEmpty()) {
            signIn.setEmail(m_form.email);
            if (!m_form.password.isEmpty())
                signIn.setPassword(m_form.password);
        }
    }
    // Both outcomes share this page; m_failed picks its title and text.
    switchTo(Confirmation);
}

QString StoreAccountAssistant::confirmationMessage() const
{
    const QString name = m_form.firstName + u' ' + m_form.lastName;
    if (m_failed)
        return (m_update ? localizedString("Dear %1,\n\nan unknown error occurred which made the update impossible. "
                                           "Please start this assistant again, click on \"Review data\" to check "
                                           "your entered information again or contact us.\n\nThank you.")
                         : localizedString("Dear %1,\n\nan unknown error occurred which made the registration "
                                           "impossible. Please start this assistant again, click on \"Review "
                                           "data\" to check your entered information again or contact us.\n\n"
                                           "Thank you."))
            .arg(name);
    // Both places are filled by one call, so a "%2" typed into a name is not taken for the place
    // of the VAT note. With VAT code 0 the note is empty and the text ends after the sentence on
    // the preferences.
    return (m_update ? localizedString("Dear %1,\n\nYour account has been successfully updated.\n\nYour e-mail "
                                       "and password have been entered into the preferences.\n\n%2")
                     : localizedString("Dear %1,\n\nThank your for your registration at the Font Store.\n\nYour "
                                       "e-mail and password have been entered into the preferences.\n\n%2"))
        .arg(name, m_vatNote);
}

// The store account assistant's pages, rules and account request against the loopback store.
#include "storetestsupport.h"
#include "../activation/scriptedprompt.h"

#include "additions/keychainstores.h"
#include "store/storeaccountassistant.h"
#include "store/storesignincontroller.h"

namespace storeaccount_test {

namespace {

// The keys are country codes as text, while the form holds the same code as a number, so country =
// 276 stands for Germany. The three entries cover the three cases of the page rules: 276 allows a
// VAT number, 840 allows a state, and 756 allows neither.
const QVariantMap kCountries{{"276", "Germany"}, {"840", "United States"}, {"756", "Switzerland"}};

// Passes the rules of all data pages. A test that spoils one field of it therefore knows that a
// refusal comes from that field and not from another gap in the form.
StoreAccountAssistant::Form goodForm()
{
    StoreAccountAssistant::Form f;
    f.firstName = "Ada";
    f.lastName = "Lovelace";
    f.company = "Type & Co";
    f.street = "Main St 1";
    f.city = "Berlin";
    f.zip = "10115";
    f.country = 276;
    f.vat = "DE123";
    f.email = "ada@example.com";
    f.password = f.password2 = "pw-Secret9";
    return f;
}

// Gives a test its own keychain and scripted answers in place of the real ones. Both are members,
// so they outlive the destructor body, which has to take the keychain out of use before it is
// destroyed.
struct StoreAccount : StoreTest
{
    InMemoryKeychainStore keychain;
    ScriptedPrompt prompt;

    StoreAccount()
    {
        Keychain::setStore(&keychain);
        // An address remembered by an earlier test would spoil the check that a refused
        // registration keeps nothing.
        UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
    }
    ~StoreAccount() override
    {
        // The shared sign-in controller goes first, while the keychain is still installed.
        // Afterwards the static pointer is cleared, because it would otherwise point to a
        // destroyed member in the next test.
        StoreSignInController::resetShared();
        Keychain::setStore(nullptr);
    }

    // Walks the data pages with the form and waits for the confirmation or a data page.
    void submit(StoreAccountAssistant &a, const StoreAccountAssistant::Form &form)
    {
        a.setForm(form);
        // The comparison relies on the order of the page values: pages that come before
        // Registering are the ones to walk through. A failed ASSERT leaves just this helper, not
        // the calling test, so callers check the page again afterwards.
        while (a.page() < StoreAccountAssistant::Registering)
            ASSERT_TRUE(a.goNext()) << int(a.page());
        ASSERT_TRUE(turnEventLoopUntil([&] { return a.page() != StoreAccountAssistant::Registering; }));
    }
};

} // namespace

TEST_F(StoreAccount, PageRulesMarkTheFieldsThatFail)
{
    // A dictionary with nothing but the country list means a new account. The assistant then
    // starts on the introduction, where there is nothing to go back to.
    StoreAccountAssistant a({{"countrylist", kCountries}});
    EXPECT_FALSE(a.updateMode());
    EXPECT_EQ(a.page(), StoreAccountAssistant::Introduction);
    EXPECT_FALSE(a.backEnabled());
    ASSERT_TRUE(a.goNext());
    EXPECT_TRUE(a.backEnabled());
    // Countries sorted by name.
    EXPECT_EQ(a.countries().value(0).first, "Germany");
    EXPECT_EQ(a.countries().value(2).second, 840);

    // One way to spoil a good form, the page that must refuse it, and the exact set of fields
    // marked there. A mark too many fails the test just as a missing one does.
    struct Case
    {
        std::function<void(StoreAccountAssistant::Form &)> change;
        StoreAccountAssistant::Page page;
        QSet<QString> marks;
    };
    // Several cases sit right at a limit. "A" is too short a first name but "Al" passes, as the
    // second case marks just zip and city. " 1 " fails as a zip although it has three characters
    // with its blanks. "abcd" marks both password fields, while "abcde" is long enough, so that
    // only the differing repetition is marked.
    const Case cases[] = {
        {[](auto &f) { f.firstName = "A"; }, StoreAccountAssistant::AccountInfo, {"firstName"}},
        {[](auto &f) { f.firstName = "Al"; f.zip = " 1 "; f.city = ""; }, StoreAccountAssistant::AccountInfo,
         {"zip", "city"}},
        {[](auto &f) { f.vat = "D"; }, StoreAccountAssistant::AccountInfo2, {"vat"}},
        {[](auto &f) { f.password = f.password2 = "abcd"; }, StoreAccountAssistant::AccountInfo3, {"pass", "pass2"}},
        {[](auto &f) { f.password2 = "abcdf"; f.password = "abcde"; }, StoreAccountAssistant::AccountInfo3,
         {"pass2"}},
        {[](auto &f) { f.email = "ada@"; }, StoreAccountAssistant::AccountInfo3, {"email"}},
    };
    for (const Case &c : cases) {
        // A new assistant for each case, so that no marks or page position carry over from the
        // case before.
        StoreAccountAssistant b({{"countrylist", kCountries}});
        b.goNext();
        StoreAccountAssistant::Form f = goodForm();
        c.change(f);
        b.setForm(f);
        // Pages before the expected one must accept the form; otherwise the refusal would be
        // tested on the wrong page.
        while (b.page() < c.page)
            ASSERT_TRUE(b.goNext());
        // The prompt is shared by all cases and keeps its alerts, so the test compares with the
        // count before the step: exactly one new alert per refusal.
        const int alerts = int(prompt.alerts.size());
        EXPECT_FALSE(b.goNext());
        EXPECT_EQ(b.page(), c.page);
        EXPECT_EQ(b.marks(), c.marks);
        EXPECT_EQ(prompt.alerts.size(), alerts + 1);
        EXPECT_EQ(prompt.alerts.back(), "Missing Input");
    }

    // VAT numbers only for a company in a VAT country; states only for the United States.
    StoreAccountAssistant::Form f = goodForm();
    a.setForm(f);
    EXPECT_TRUE(a.vatEnabled());
    f.company.clear();
    a.setForm(f);
    // Without a company the VAT number is dropped from the assistant's form, although the form
    // handed in still holds "DE123".
    EXPECT_FALSE(a.vatEnabled());
    EXPECT_TRUE(a.form().vat.isEmpty());
    f = goodForm();
    f.country = 840;
    f.state = "Ohio";
    a.setForm(f);
    EXPECT_FALSE(a.vatEnabled());
    EXPECT_TRUE(a.stateEnabled());
    EXPECT_EQ(a.form().state, "Ohio");
    f.country = 756;
    a.setForm(f);
    // Outside the United States the state field holds a hint instead of a state.
    EXPECT_EQ(a.form().state, "US residents only");
    EXPECT_FALSE(a.vatEnabled());
}

TEST_F(StoreAccount, RegistrationSendsTheFormAndKeepsTheAccount)
{
    // Has to be in place before submit(), which sends the request. Status 0 accepts the account,
    // and check code "2" leads to the closing sentence about paying VAT, tested below.
    service.setReply(1, {{"status", StoreService::status(0, {{"ustidcheck", QVariantMap{{"code", "2"}}}})}});
    StoreAccountAssistant a({{"countrylist", kCountries}});
    a.goNext();
    submit(a, goodForm());
    ASSERT_EQ(a.page(), StoreAccountAssistant::Confirmation);
    EXPECT_FALSE(a.failed());
    EXPECT_EQ(a.pageTitle(), "Confirmation");
    EXPECT_TRUE(a.confirmationMessage().startsWith("Dear Ada Lovelace,\n\nThank your for your registration"));
    EXPECT_TRUE(a.confirmationMessage().endsWith("You will have to pay VAT until we verified it."));
    // The address goes to the preferences and the password to the keychain, which is keyed by that
    // address.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(StoreSignInController::emailPreference()),
              "ada@example.com");
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("ada@example.com"), "pw-Secret9");

    const auto sent = service.requestsWithCode(1);
    ASSERT_EQ(sent.size(), 1);
    // The company name contains an ampersand on purpose. Unescaped it would end the field in the
    // request body, and the store would read just "Type ".
    EXPECT_EQ(sent[0].field("data[COMPANY]"), "Type & Co");
    EXPECT_EQ(sent[0].field("data[COUNTRY]"), "276");
    EXPECT_EQ(sent[0].field("data[STATE]"), "");
    EXPECT_EQ(sent[0].field("data[ustid]"), "DE123");
    EXPECT_EQ(sent[0].field("data[PASSWD1]"), "pw-Secret9");
    EXPECT_EQ(sent[0].field("data[PASSWD2]"), "pw-Secret9");
    // The edit flag marks the update of an existing account, so a new registration must not carry
    // it.
    EXPECT_FALSE(sent[0].body.contains("edit=1"));
    for (const QString &line : std::as_const(log.texts))
        EXPECT_FALSE(line.contains("pw-Secret9")) << line.toStdString();
    // Finish closes.
    bool closed = false;
    QObject::connect(&a, &StoreAccountAssistant::closeRequested, [&] { closed = true; });
    a.goNext();
    EXPECT_TRUE(closed);
}

TEST_F(StoreAccount, StoreAnswersLeadBackOrToTheErrorPage)
{
    // 13: the e-mail page again with a warning; entered again, a fresh request goes out.
    service.setReply(1, {{"status", StoreService::status(13)}});
    StoreAccountAssistant a({{"countrylist", kCountries}});
    a.goNext();
    submit(a, goodForm());
    EXPECT_EQ(a.page(), StoreAccountAssistant::AccountInfo3);
    EXPECT_EQ(prompt.askedAlerts().back().message,
              "A user with the given e-mail address already exists. Please change it.");
    // Set before goNext(), because leaving the third data page is what sends the request. Status
    // 14 then leads back to the second page, the one with the VAT number.
    service.setReply(1, {{"status", StoreService::status(14)}});
    ASSERT_TRUE(a.goNext());
    ASSERT_TRUE(turnEventLoopUntil([&] { return a.page() != StoreAccountAssistant::Registering; }));
    EXPECT_EQ(a.page(), StoreAccountAssistant::AccountInfo2);
    EXPECT_EQ(service.requestsWithCode(1).size(), 2);

    // 12, an unknown VAT check or no dictionary: the error page, nothing kept.
    for (const QByteArray &reply :
         {StorePlist::xml(QVariantMap{{"status", StoreService::status(12)}}),
          StorePlist::xml(QVariantMap{{"status", StoreService::status(0, {{"ustidcheck", QVariantMap{{"code", 7}}}})}}),
          QByteArray("<html>busy</html>")}) {
        // The loop hands over raw bytes because its last answer is a web page, which cannot be
        // written as a dictionary.
        service.setAnswer(1, reply);
        StoreAccountAssistant b({{"countrylist", kCountries}});
        b.goNext();
        submit(b, goodForm());
        EXPECT_EQ(b.page(), StoreAccountAssistant::Confirmation);
        EXPECT_TRUE(b.failed());
        EXPECT_EQ(b.pageTitle(), "Error");
        EXPECT_TRUE(b.confirmationMessage().contains("made the registration impossible"));
        // Reviewing returns to the first data page and not to the introduction.
        b.reviewData();
        EXPECT_EQ(b.page(), StoreAccountAssistant::AccountInfo);
    }
    // Covers all five refused attempts of this test: an address is remembered only once the store
    // has accepted it.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().stringForKey(StoreSignInController::emailPreference()).isEmpty());
}

TEST_F(StoreAccount, UpdateStartsFilledAndSendsEdit)
{
    UserDefaults::standardUserDefaults().setString("ada@example.com", StoreSignInController::emailPreference());
    // The user data below contains no password, so this entry is where the filled-in password
    // fields get theirs.
    Keychain::putPasswordInKeychainForEmail("ada@example.com", "pw-Secret9");
    service.setReply(6, {{"status", StoreService::status(0)},
                         {"userinfo", QVariantMap{{"vorname", "Ada"}, {"name", "Lovelace"}, {"handy", "0170"},
                                                  {"adresse", QVariantMap{{"strasse1", "Main St 1"}, {"ort", "Berlin"},
                                                                          {"zip", "10115"}, {"nationcode", "840"},
                                                                          {"state", "Ohio"}}}}}});
    service.setReply(7, {{"status", StoreService::status(0)}, {"countrylist", kCountries}});
    // Kept apart from done because the callback may also deliver nothing. Waiting for info alone
    // could not tell a failed fetch from one still running.
    std::optional<QVariantMap> info;
    bool done = false;
    QObject probe;
    StoreAccountAssistant::fetchUserInfo(true, &probe, [&](std::optional<QVariantMap> got) {
        info = got;
        done = true;
    });
    ASSERT_TRUE(turnEventLoopUntil([&] { return done; }));
    ASSERT_TRUE(info);
    StoreAccountAssistant a(*info);
    EXPECT_TRUE(a.updateMode());
    EXPECT_EQ(a.windowTitle(), "Store Account Update Assistant");
    EXPECT_EQ(a.page(), StoreAccountAssistant::AccountInfo);
    EXPECT_FALSE(a.backEnabled());
    EXPECT_EQ(a.form().mobilePhone, "0170");
    EXPECT_EQ(a.form().country, 840);
    EXPECT_EQ(a.form().state, "Ohio");
    EXPECT_EQ(a.form().password2, "pw-Secret9");
    // Submits the filled-in form unchanged, so the values taken from the store, such as nationcode
    // "840" turned into the number 840, must satisfy the page rules as they are.
    submit(a, a.form());
    ASSERT_EQ(a.page(), StoreAccountAssistant::Confirmation);
    EXPECT_TRUE(a.confirmationMessage().contains("successfully updated"));
    const auto sent = service.requestsWithCode(1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].field("edit"), "1");
    EXPECT_EQ(sent[0].field("data[STATE]"), "Ohio");
    // "edit" comes before the common suffix.
    const QByteArray body = sent[0].body;
    // A body without "edit=1" would give -1 and pass this comparison, so the check of the field's
    // value above is needed as well.
    EXPECT_LT(body.indexOf("edit=1"), body.indexOf("platform="));
}

} // namespace storeaccount_test

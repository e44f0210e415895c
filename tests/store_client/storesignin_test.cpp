// Signing in to the loopback store: the sheet's fields and actions, the silent sign-in, the
// keychain and the key in later requests.
#include "storetestsupport.h"

#include "additions/keychainstores.h"
#include "store/storesignincontroller.h"

namespace storesignin_test {

namespace {

// Exercises the shared sign-in controller from both entrances: the sheet, whose fields the tests
// fill and whose OK they press, and the silent sign-in, which works from the remembered address
// and the keychain. Requests go to the test service, which answers by password, and the outcome
// returns through delegate callbacks, notices and alerts. Keychain, prompt and sheet presenter are
// replaced in memory, so no window opens. Controller, preferences and sign-in key are shared by
// the process, so the fixture clears them around each test.
const QString kEmail = QStringLiteral("ada@example.com");

struct StoreSignIn : StoreTest
{
    InMemoryKeychainStore keychain;
    ScriptedPrompt prompt;
    StoreSignInController *controller;
    int sheetsShown = 0;
    bool sheetAttached = false;

    StoreSignIn()
    {
        Keychain::setStore(&keychain);
        // The remembered address and any earlier controller go before a new controller is fetched,
        // so it starts without the address or sign-in of another test.
        UserDefaults::standardUserDefaults().removeObjectForKey(StoreSignInController::emailPreference());
        StoreSignInController::resetShared();
        controller = &StoreSignInController::sharedController();
        // Stands in for the window: true means the sheet was shown, false that another sheet is in
        // the way. A refused sheet is not counted.
        controller->setSheetPresenter([this] {
            if (sheetAttached)
                return false;
            ++sheetsShown;
            return true;
        });
        // The store takes "right" and refuses anything else.
        service.setRequestObserver([this](const StoreService::Request &request) {
            // The reply is chosen as the request arrives, from the password in it, so one test can
            // be refused and then accepted without setting replies in between. This also overrides
            // any reply a test set for code 2 beforehand.
            if (request.code() == 2)
                service.setReply(2, request.field("data[password]") == QLatin1String("right")
                                        ? QVariantMap{{"status", StoreService::status(0)},
                                                      {"login", QVariantMap{{"key", "K3Y"}}}}
                                        : QVariantMap{{"status", StoreService::status(3)}});
        });
    }
    ~StoreSignIn() override
    {
        // The controller goes first, while the keychain it was working with is still in place.
        StoreSignInController::resetShared();
        Keychain::setStore(nullptr);
    }

    // Fills the sheet as the customer does and presses OK; answers once the outcome is known.
    void signInThroughSheet(const QString &email, const QString &password, bool save)
    {
        bool ended = false;
        StoreSignInController::Delegate delegate;
        delegate.context = controller;
        delegate.signInDidSucceed = [&ended] { ended = true; };
        controller->signInWithDelegate(delegate);
        // The fields are filled after the sheet opens, because opening it puts in the remembered
        // address and kept password.
        controller->setEmail(email);
        controller->setPassword(password);
        controller->setSavePassword(save);
        // Counted before OK, so that an alert from an earlier attempt does not end the wait.
        const int alerts = int(prompt.alerts.size());
        controller->ok();
        ASSERT_TRUE(turnEventLoopUntil([&] { return ended || int(prompt.alerts.size()) > alerts; }));
    }
};

} // namespace

TEST_F(StoreSignIn, TheOkButtonFollowsTheAddressAndBadInputSendsNothing)
{
    // Exactly one @ is accepted, followed by a domain with a dot. A one-letter host passes
    // (e.com), a one-letter ending does not (ex.c).
    const struct
    {
        const char *email;
        bool valid;
    } cases[] = {{"ada@example.com", true}, {"ada.example.com", false}, {"ada@@example.com", false},
                 {"a@b@example.com", false}, {"ada@e.com", true}, {"ada@ex.c", false}, {"ada@exa", false}, {"ada@examplecom", false},
                 {"", false}};
    for (const auto &c : cases) {
        controller->setEmail(QString::fromLatin1(c.email));
        EXPECT_EQ(controller->okEnabled(), c.valid) << c.email;
    }
    // A valid address without a password, or an invalid one for a new password: an alert only.
    controller->setEmail(kEmail);
    controller->setPassword(QString());
    controller->ok();
    controller->setEmail(QStringLiteral("ada"));
    controller->forgotPassword();
    EXPECT_EQ(prompt.alerts, (QStringList{"Warning", "Error"}));
    EXPECT_EQ(prompt.beeps, 1);
    // The condition is never true, so the loop turns for the full 200 ms and a request sent by
    // mistake has time to arrive.
    turnEventLoopUntil([] { return false; }, 200);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(controller->signingIn());
}

TEST_F(StoreSignIn, ARefusedSignInKeepsTheSheetAndASuccessfulOneCarriesTheKeyUntilSignOff)
{
    QStringList notices;
    QObject::connect(controller, &StoreSignInController::signedInNotice, [&] { notices << "in"; });
    QObject::connect(controller, &StoreSignInController::signedOutNotice, [&] { notices << "out"; });
    QObject::connect(controller, &StoreSignInController::closeSheet, [&] { notices << "closed"; });

    // Saving is ticked, yet the keychain stays empty: a password is stored only after the store
    // accepts it. No "closed" notice means the sheet stays up.
    signInThroughSheet(kEmail, QStringLiteral("wrong"), true);
    EXPECT_EQ(prompt.alerts, QStringList{"Sign in failed"});
    EXPECT_FALSE(controller->signedIn());
    EXPECT_FALSE(controller->busy());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(keychain.itemCount(), 0);

    // Only the password is changed; the address typed for the refused attempt is still in the
    // sheet, as the second request's username shows.
    controller->setPassword(QStringLiteral("right"));
    controller->ok();
    ASSERT_TRUE(turnEventLoopUntil([&] { return controller->signedIn() && !notices.isEmpty(); }));
    EXPECT_EQ(notices, (QStringList{"closed", "in"}));
    EXPECT_EQ(controller->key(), QStringLiteral("K3Y"));
    const auto attempts = service.requestsWithCode(2);
    ASSERT_EQ(attempts.size(), 2);
    EXPECT_EQ(attempts[1].field("data[username]"), kEmail);
    EXPECT_TRUE(attempts[1].field("key").isEmpty());

    // Every later request carries the key; after signing off none does.
    StoreRequest::Form probe;
    // Neither call is given the controller or the key, so the key has to come from state they
    // share with it.
    exchange(StoreConnection::addressFor(probe.kind), StoreRequest::body(probe));
    EXPECT_EQ(service.requests().last().field("key"), QStringLiteral("K3Y"));
    controller->signOff();
    // Signing off twice is allowed, and the second call sends its notice too, hence two "out"
    // entries below.
    controller->signOff();
    exchange(StoreConnection::addressFor(probe.kind), StoreRequest::body(probe));
    // Looks at the raw body, where even an empty key field would show.
    EXPECT_FALSE(service.requests().last().body.contains("key="));
    EXPECT_EQ(notices, (QStringList{"closed", "in", "out", "out"}));
    EXPECT_FALSE(controller->signedIn());
}

TEST_F(StoreSignIn, AnAcceptedReplyWithoutAKeySignsNobodyIn)
{
    // Without this the observer would replace the reply set next with one that carries a key.
    service.setRequestObserver({});
    service.setReply(2, {{"status", StoreService::status(0)}});
    signInThroughSheet(kEmail, QStringLiteral("right"), true);
    // Code 0 alone is not enough: without a key the attempt ends like a refusal, and the ticked
    // password is not stored.
    EXPECT_EQ(prompt.alerts, QStringList{"Sign in failed"});
    EXPECT_FALSE(controller->signedIn());
    EXPECT_TRUE(controller->key().isEmpty());
    EXPECT_EQ(keychain.itemCount(), 0);
}

TEST_F(StoreSignIn, TheKeychainKeepsOnlyAPasswordTheCustomerAskedToKeep)
{
    // Unticked: the address is remembered, the keychain untouched, and a silent sign-in finds
    // nothing to send.
    signInThroughSheet(kEmail, QStringLiteral("right"), false);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(StoreSignInController::emailPreference()), kEmail);
    EXPECT_EQ(keychain.itemCount(), 0);
    controller->signOff();
    int invalid = 0;
    StoreSignInController::Delegate silent;
    silent.context = controller;
    silent.silentSignInInvalid = [&invalid] { ++invalid; };
    const qsizetype sent = service.requests().size();
    controller->silentlySignInAndNotify(silent);
    // The event loop does not turn in between, so the delegate is told before the call returns.
    EXPECT_EQ(invalid, 1);
    EXPECT_EQ(service.requests().size(), sent);

    // Ticked under another address: the earlier item goes, the new one is kept.
    keychain.write(Keychain::storeService(), kEmail, QStringLiteral("old"));
    signInThroughSheet(QStringLiteral("bob@example.com"), QStringLiteral("right"), true);
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail(kEmail), QString());
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail(QStringLiteral("bob@example.com")), QStringLiteral("right"));
    // The count goes from 1 (ada's old item) to 1 (bob's): the item of the previously remembered
    // address is removed as the new one is added.
    EXPECT_EQ(keychain.itemCount(), 1);
    // The sheet opens with the remembered address and its kept password.
    controller->signInWithDelegate({});
    EXPECT_EQ(controller->email(), QStringLiteral("bob@example.com"));
    EXPECT_EQ(controller->password(), QStringLiteral("right"));
    // The tick does not carry over from the last sign-in, even though a kept password was filled
    // in.
    EXPECT_FALSE(controller->savePassword());
}

TEST_F(StoreSignIn, ASilentSignInReportsToItsDelegateAndLeavesThePreferenceAlone)
{
    // A silent sign-in has no fields to read, so the address and the password are both placed
    // where it looks for them.
    UserDefaults::standardUserDefaults().setString(kEmail, StoreSignInController::emailPreference());
    Keychain::putPasswordInKeychainForEmail(kEmail, QStringLiteral("right"));
    int signedInNotices = 0;
    QObject::connect(controller, &StoreSignInController::signedInNotice, [&] { ++signedInNotices; });
    QStringList told;
    StoreSignInController::Delegate delegate;
    delegate.context = controller;
    delegate.silentSignInStarted = [&] { told << "started"; };
    delegate.silentSignInDone = [&] { told << "done"; };
    delegate.silentSignInInvalid = [&] { told << "invalid"; };
    delegate.silentSignInError = [&] { told << "error"; };
    controller->silentlySignInAndNotify(delegate);
    // Each attempt reports twice, "started" and then one outcome, so two entries mean it is over.
    ASSERT_TRUE(turnEventLoopUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told, (QStringList{"started", "done"}));
    EXPECT_TRUE(controller->signedIn());
    // The delegate alone hears of a silent success; the general notice is left to the sheet.
    EXPECT_EQ(signedInNotices, 0);
    EXPECT_EQ(sheetsShown, 0);

    // A refused password and an unreadable reply.
    controller->signOff();
    told.clear();
    Keychain::putPasswordInKeychainForEmail(kEmail, QStringLiteral("changed"));
    controller->silentlySignInAndNotify(delegate);
    ASSERT_TRUE(turnEventLoopUntil([&] { return told.size() == 2; }));
    // The kept password is still the wrong one, but an unreadable reply says nothing about it, so
    // the outcome is "error" rather than "invalid".
    service.setFailure(2, StoreService::Failure::HtmlPage);
    controller->silentlySignInAndNotify(delegate);
    ASSERT_TRUE(turnEventLoopUntil([&] { return told.size() == 4; }));
    EXPECT_EQ(told, (QStringList{"started", "invalid", "started", "error"}));
    // One alert for both failures: the refused password is reported to the delegate only.
    EXPECT_EQ(prompt.alerts, QStringList{"Store Unavailable"});
    EXPECT_FALSE(controller->signedIn());
}

TEST_F(StoreSignIn, CancellingDropsTheRunningRequestAndAnotherSheetBlocksTheSheet)
{
    // The held reply keeps the request running, so cancel() meets it midway.
    service.setFailure(2, StoreService::Failure::Hold);
    int cancelled = 0;
    int succeeded = 0;
    StoreSignInController::Delegate delegate;
    delegate.context = controller;
    delegate.signInDidCancel = [&] { ++cancelled; };
    delegate.signInDidSucceed = [&] { ++succeeded; };
    controller->signInWithDelegate(delegate);
    EXPECT_EQ(sheetsShown, 1);
    controller->setEmail(kEmail);
    controller->setPassword(QStringLiteral("right"));
    controller->ok();
    EXPECT_TRUE(controller->busy());
    EXPECT_TRUE(controller->signingIn());
    controller->cancel();
    EXPECT_FALSE(controller->signingIn());
    EXPECT_FALSE(controller->busy());
    EXPECT_EQ(cancelled, 1);
    // Leaves 300 ms for a late outcome, which must neither reach the delegate nor sign anyone in.
    turnEventLoopUntil([] { return false; }, 300);
    EXPECT_EQ(succeeded, 0);
    EXPECT_FALSE(controller->signedIn());

    // From here the presenter refuses, so the count stays at the 1 from the first sheet.
    sheetAttached = true;
    controller->signInWithDelegate(delegate);
    EXPECT_EQ(sheetsShown, 1);
}

} // namespace storesignin_test

// The status every reply carries, the status probe and the new-password request.
#include "storetestsupport.h"

#include "store/storesession.h"

namespace storesession_test {

namespace {

// Feeds statuses to the process-wide session and checks the counters, VAT factor, stage and
// sign-in key that come out. The first test hands statuses over directly; the other two send
// requests to the test service and turn the event loop until the session answers. Alerts land in
// the scripted prompt, where the tests read them. The destructor resets the session while prompt
// and service still exist, so each test starts with a new state.
struct StoreSessionTest : StoreTest
{
    ScriptedPrompt prompt;
    StoreSession &session = StoreSession::sharedSession();
    ~StoreSessionTest() override { StoreSession::resetShared(); }
};

} // namespace

TEST_F(StoreSessionTest, AStatusReplacesCountersFactorAndStage)
{
    int stageChanges = 0, signOffs = 0;
    QObject::connect(&session, &StoreSession::stageChanged, [&] { ++stageChanges; });
    QObject::connect(&session, &StoreSession::signedOff, [&] { ++signOffs; });

    // No cart count is given, so the cart reads "0 Fonts"; one takes the singular, zero the
    // plural.
    session.processStatus({{"code", "0"}, {"favcount", "1"}, {"ordercount", "1"}, {"vatfactor", "1.19"},
                           {"stage", "live"}, {"currency", "EUR"}});
    EXPECT_EQ(session.favouritesText(), QStringLiteral("1 Font"));
    EXPECT_EQ(session.cartText(), QStringLiteral("0 Fonts"));
    EXPECT_EQ(session.ordersText(), QStringLiteral("1 Order"));
    EXPECT_TRUE(session.showsVATColumn());
    EXPECT_DOUBLE_EQ(session.vatFactor(), 1.19);
    EXPECT_EQ(session.currency(), QStringLiteral("EUR"));
    EXPECT_EQ(stageChanges, 1);

    // The same stage again changes nothing; code 101 signed out signs nobody off.
    session.processStatus({{"code", "101"}, {"stage", "live"}});
    EXPECT_EQ(stageChanges, 1);
    EXPECT_EQ(signOffs, 0);
    // The second status names no factor and no counters, so 1.19 falls back to 1.0 and "1 Font" to
    // "0 Fonts": values left out are reset, not kept.
    EXPECT_FALSE(session.showsVATColumn());
    EXPECT_DOUBLE_EQ(session.vatFactor(), 1.0);
    EXPECT_EQ(session.favouritesText(), QStringLiteral("0 Fonts"));

    // With a key set, the same code 101 does count as a sign-off and empties the key. Going from
    // live to test is the second stage change, and the preferences take the new stage.
    CoreController::sharedController().setStoreSignInKey("K");
    session.processStatus({{"code", "101"}, {"stage", "test"}});
    EXPECT_EQ(signOffs, 1);
    EXPECT_EQ(stageChanges, 2);
    EXPECT_TRUE(CoreController::sharedController().storeSignInKey().isEmpty());
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("storeStage"), QStringLiteral("test"));
}

TEST_F(StoreSessionTest, TheProbeTellsTheUserWhyTheStoreCannotBeShown)
{
    using R = StoreSession::Reachability;
    const struct
    {
        QVariantMap status;
        StoreService::Failure failure;
        R expected;
        QStringList alerts;
    } cases[] = {
        {{{"code", "0"}}, StoreService::Failure::None, R::Reachable, {}},
        {{{"code", "3"}}, StoreService::Failure::None, R::Refused, {}},
        {{{"code", "0"}, {"outdated", "1"}}, StoreService::Failure::None, R::Outdated, {"Warning"}},
        {{}, StoreService::Failure::HangUpHalfway, R::Unavailable, {"Store Unavailable"}},
        {{}, StoreService::Failure::HtmlPage, R::Unavailable, {"Store Unavailable"}},
    };
    for (const auto &c : cases) {
        // Reply, failure and alerts are all set anew, so no row sees what the row before left
        // behind.
        service.setReply(0, {{"status", c.status}, {"padding", QString(200, 'x')}});
        service.setFailure(0, c.failure);
        prompt.alerts.clear();
        std::optional<R> answer;
        QObject context;
        session.checkServerIsReachable(&context, [&](R r) { answer = r; });
        ASSERT_TRUE(turnEventLoopUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(prompt.alerts, c.alerts);
    }
}

TEST_F(StoreSessionTest, ANewPasswordRequestEndsWithItsNoticeInEveryCase)
{
    const struct
    {
        int code;
        StoreService::Failure failure;
        QStringList alerts;
        const char *message;
    } cases[] = {
        {0, StoreService::Failure::None, {"Success"}, "has been sent"},
        {16, StoreService::Failure::None, {"Error"}, "no user with the given e-mail"},
        {7, StoreService::Failure::None, {}, ""},
        {0, StoreService::Failure::ErrorPage, {"Error"}, "try again"},
    };
    // The signal marks the end of a request, not its success: it also comes for codes 16 and 7 and
    // for the error page. The third row, for instance, starts at 2 and waits for 3.
    int restored = 0;
    QObject::connect(&session, &StoreSession::passwordRestored, [&] { ++restored; });
    for (const auto &c : cases) {
        service.setReply(5, {{"status", StoreService::status(c.code)}});
        service.setFailure(5, c.failure);
        prompt.alerts.clear();
        const int before = restored;
        session.requestNewPasswordFor("ann+fonts@example.com");
        ASSERT_TRUE(turnEventLoopUntil([&] { return restored == before + 1; }));
        EXPECT_EQ(prompt.alerts, c.alerts);
        // Code 7 raises no alert, so there is no last alert to read.
        if (!c.alerts.isEmpty()) {
            EXPECT_TRUE(prompt.askedAlerts().back().message.contains(c.message)) << prompt.askedAlerts().back().message.toStdString();
        }
    }
    // In a form body a bare plus sign stands for a space, so this address shows that the plus
    // arrives intact.
    EXPECT_EQ(service.requestsWithCode(5).value(0).field("data[email]"), QStringLiteral("ann+fonts@example.com"));
}

} // namespace storesession_test

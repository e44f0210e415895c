/*
 * Checks how the core controller derives the store stage, the store address and the logging
 * switches from two constructor flags, developer and test, and from values in the standard user
 * defaults. The tests write preferences through one shared defaults object and read the outcome
 * from the controller or from that same object. Those values outlive a single controller, so what
 * one part of a test stores is still there for the next. The logging test also registers a server
 * with the shared listener and takes it out again at the end.
 */
#include "server/connection/vlservercontroller.h"
#include "additions/corecontroller.h"
#include "additions/userdefaults.h"

#include <gtest/gtest.h>

namespace corecontroller_test {

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

} // namespace

TEST(CoreController, StageFollowsTheModesAndFallsBackToLive)
{
    // A row holds both flags and the stored number, then the stage and address expected from them.
    // A stored number that the mode does not offer ends as Live: 0 in a developer build, or 4711
    // with both flags set.
    const struct
    {
        bool developer;
        bool test;
        int stored;
        CoreController::Stage stage;
        const char *storeURL;
    } cases[] = {
        // Without either mode the stored stage is ignored.
        {false, false, CoreController::Test, CoreController::Live, "https://store.velmora.com/typarium/"},
        {true, false, CoreController::Development, CoreController::Development, "https://store-dev.velmora.com/typarium/"},
        {true, false, CoreController::Test, CoreController::Test, "https://store-test.velmora.com/typarium/"},
        // A test build has no development stage: a stored one is live.
        {false, true, CoreController::Development, CoreController::Live, "https://store.velmora.com/typarium/"},
        {false, true, CoreController::Test, CoreController::Test, "https://store-test.velmora.com/typarium/"},
        {true, false, 0, CoreController::Live, "https://store.velmora.com/typarium/"},
        {true, true, 4711, CoreController::Live, "https://store.velmora.com/typarium/"},
    };
    for (const auto &c : cases) {
        // The preference has to be written before loadMenuState, or the controller would still see
        // the number of the previous row.
        prefs().setInteger(c.stored, CoreController::stagePreferenceKey());
        CoreController core(c.developer, c.test);
        core.loadMenuState();
        EXPECT_EQ(core.currentStage(), c.stage) << c.developer << c.test << c.stored;
        EXPECT_EQ(core.storeURL(), c.storeURL) << c.developer << c.test << c.stored;
    }

    CoreController test(false, true);
    test.toggleStoreSystem(CoreController::Development); // no such item in a test build
    EXPECT_EQ(test.markedStage(), CoreController::Live);
    test.toggleStoreSystem(CoreController::Test);
    // The argument reaches the debug window preference, read back as true below, and by then the
    // marked stage is in the preferences too.
    test.applicationWillTerminate(true);
    EXPECT_EQ(prefs().integerForKey(CoreController::stagePreferenceKey()), CoreController::Test);
    EXPECT_TRUE(prefs().boolForKey(CoreController::debugWindowPreferenceKey()));

    // Without either mode nothing is kept and no debug window comes back.
    prefs().setBool(true, CoreController::debugWindowPreferenceKey());
    CoreController plain(false, false);
    EXPECT_FALSE(plain.hasDebugMenu());
    EXPECT_FALSE(plain.debugWindowWasVisible());
    // The argument differs from the stored true on purpose: if this call wrote it, the check below
    // would read false.
    plain.applicationWillTerminate(false);
    EXPECT_TRUE(prefs().boolForKey(CoreController::debugWindowPreferenceKey()));
}

TEST(CoreController, DeveloperOptionsAndTheDeveloperOnlyItem)
{
    CoreController developer(true, false);
    // The suffix is taken before any option is switched, so it serves as the base that the later
    // results are compared with.
    const QString suffix = developer.storeAdditionalURLSuffix();
    EXPECT_TRUE(suffix.startsWith("&platform=linux&version="));
    EXPECT_EQ(developer.storeAdditionalURL(), suffix);
    developer.toggleState(CoreController::DisableStoreCache);
    EXPECT_EQ(developer.storeAdditionalURL(), suffix + "&nocache=1");
    EXPECT_FALSE(developer.shouldLogImageLoading());
    developer.toggleState(CoreController::LogImageLoading);
    EXPECT_TRUE(developer.shouldLogImageLoading());
    EXPECT_TRUE(developer.validateMenuItem(CoreController::kDeveloperOnlyTag));

    CoreController test(false, true);
    // The same two switches as above, which must change neither the address nor the image logging
    // in a test build.
    test.toggleState(CoreController::DisableStoreCache);
    test.toggleState(CoreController::LogImageLoading);
    EXPECT_EQ(test.storeAdditionalURL(), test.storeAdditionalURLSuffix());
    EXPECT_FALSE(test.shouldLogImageLoading());
    EXPECT_FALSE(test.validateMenuItem(CoreController::kDeveloperOnlyTag));
    // Another tag is accepted by the same controller, so the refusal above is tied to the
    // developer-only tag.
    EXPECT_TRUE(test.validateMenuItem(900));
}

TEST(CoreController, ServerLoggingSwitchesBothPreferencesAndTellsTheServers)
{
    auto server = std::make_shared<VLServerController>(nullptr, QStringLiteral("logging-test"));
    ServerListener::sharedController().addServer(server);
    prefs().setBool(true, "log_client_request");
    prefs().setBool(false, "log_server_response");
    // The state is 0 with both preferences off, 2 with both on and 1 when they differ, as with
    // true and false here.
    EXPECT_EQ(CoreController::serverLoggingState(), 1); // mixed
    CoreController::toggleServerLogging();             // mixed counts as off: both on
    EXPECT_EQ(CoreController::serverLoggingState(), 2);
    EXPECT_TRUE(server->logsRequests() && server->logsResponses());
    CoreController::toggleServerLogging();
    EXPECT_EQ(CoreController::serverLoggingState(), 0);
    EXPECT_FALSE(server->logsRequests() || server->logsResponses());
    // The listener is shared by the whole process, so a server left in it would also be told of
    // changes made by later tests.
    ServerListener::sharedController().removeServer(server.get());
}

} // namespace corecontroller_test

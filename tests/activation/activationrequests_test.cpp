// Activation and deactivation requests: worker threads, fontconfig seen from a child process,
// the count warnings and the duplicate-name question answered from a script, notices, the
// broadcast of the change and a caller that waits while its event loop turns.
#include "../library/modeltestutil.h"
#include "fakenotificationserver.h"
#include "fontconfigview.h"
#include "privatebus.h"
#include "scriptedprompt.h"
#include "testenv.h"

#include "additions/notificationcenter.h"
#include "platform/notifications.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace activationrequests_test {

namespace {

UserDefaults &prefs() { return UserDefaults::standardUserDefaults(); }

// Counts the named notification on the main thread.
struct NotificationCount
{
    explicit NotificationCount(const QString &name)
    {
        NotificationCenter::defaultCenter().addObserver(
            &owner, name, [this](const QVariant &, const QVariantMap &info) {
                ++count;
                lastInfo = info;
            });
    }
    QObject owner;
    int count = 0;
    QVariantMap lastInfo;
};

// A library with the private bus, a notice server and a scripted prompt.
class ActivationRequests : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
        ASSERT_FALSE(bus.address().isEmpty());
        server = std::make_unique<FakeNotificationServer>(bus.address());
        ASSERT_TRUE(server->registered);
        // Notices go to this test's bus, not to the one of an earlier test.
        DesktopNotices::resetShared();
        createdSharedLibrary();
    }

    // Waits until `more` notices beyond those already awaited have come.
    QStringList noticesAfter(int more)
    {
        m_awaitedNotices += more;
        EXPECT_TRUE(turnEventLoopUntil([&] { return server->notices.size() >= m_awaitedNotices; }));
        QStringList texts;
        for (const auto &n : server->notices)
            texts << n.summary + QLatin1Char('|') + n.body;
        return texts;
    }

    PrivateBus bus;
    std::unique_ptr<FakeNotificationServer> server;
    ScriptedPrompt prompt;
    FontController &engine = FontController::sharedController();
    qsizetype m_awaitedNotices = 0;
};

} // namespace

TEST_F(ActivationRequests, ContainersAndFacesReachFontconfigAndAreAnnounced)
{
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    const FontContainerPtr test = importFile(copyToHome("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(pair && test);
    ASSERT_EQ(pair->fonts().size(), 2);
    NotificationCount changed(QStringLiteral("ActivationStateOfLoadedFontsChanged"));

    ASSERT_TRUE(engine.activateContainers({pair}, true));
    // The waiting caller sees the broadcast before the entry returns.
    EXPECT_EQ(changed.count, 1);
    EXPECT_FALSE(engine.isActivatingOrDeactivatingFonts());
    EXPECT_EQ(AppController::sharedController().numberOfBusyThreads(), 0);
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    EXPECT_TRUE(engine.containersActivatedPermanently().contains(pair));
    EXPECT_EQ(noticesAfter(1).last(), "Fonts Activated|Activated 2 Fonts");

    // Everything asked for is active already: no worker.
    EXPECT_FALSE(engine.activateContainers({pair, pair->fonts().first()}, true));
    EXPECT_EQ(changed.count, 1);

    // One container of several faces is named in the deactivation notice.
    engine.deactivateContainers({pair}, true);
    EXPECT_EQ(changed.count, 2);
    EXPECT_TRUE(fcFaces().isEmpty());
    EXPECT_FALSE(pair->isActive());
    EXPECT_EQ(noticesAfter(1).last(), "Font Deactivated|Deactivated " + pair->fullName());

    // A single face, and a face together with its own container counts the container once.
    const FontPtr italic = pair->fonts().at(0)->psName() == "TypariumPair-Italic"
                               ? pair->fonts().at(0) : pair->fonts().at(1);
    ASSERT_TRUE(engine.activateContainers({italic}, true));
    EXPECT_EQ(fcFaces(), QStringList{"TypariumPair-Italic"});
    EXPECT_EQ(noticesAfter(1).last(), "Font Activated|Activated " + italic->fullName());
    ASSERT_TRUE(engine.activateContainers({test, italic}, true));
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumTest-Regular"}));
    EXPECT_EQ(noticesAfter(1).last(), "Font Activated|Activated " + test->fullName());

    // Several objects: the deactivation notice sums their faces.
    engine.deactivateContainers({test, italic}, true);
    EXPECT_TRUE(fcFaces().isEmpty());
    EXPECT_EQ(noticesAfter(1).last(), "Fonts Deactivated|Deactivated 2 Fonts");

    // With "alwaysActivateSuitcase" one face brings its whole container.
    prefs().setBool(true, QStringLiteral("alwaysActivateSuitcase"));
    ASSERT_TRUE(engine.activateContainers({italic}, true));
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    EXPECT_EQ(pair->stateForContainerActivity(), ContainerActivityStateActive);

    // Session activations register for the session only.
    prefs().setBool(false, QStringLiteral("alwaysActivateSuitcase"));
    ASSERT_TRUE(engine.activateContainers({test}, true, int(ActivationSetTillQuit)));
    EXPECT_TRUE(engine.containersActivatedTillQuit().contains(test));
    EXPECT_FALSE(test->isActivePermanently());
    EXPECT_TRUE(fcFaces().contains("TypariumTest-Regular"));
}

TEST_F(ActivationRequests, RemovingAnActiveFontTakesItOutOfFontconfig)
{
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    ASSERT_TRUE(pair);
    ASSERT_TRUE(engine.activateContainers({pair}, true));
    ASSERT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));

    prefs().setBool(true, QStringLiteral("deactivateAfterRemove"));
    engine._removeContainersThread({pair}, false, nullptr);
    EXPECT_FALSE(engine.containerForPath(pair->path()));
    // No other program sees the removed font any more; the file itself stays.
    EXPECT_TRUE(fcFaces().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(pair->path()));
}

TEST_F(ActivationRequests, CountWarningsAnsweredEachWay)
{
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    const FontContainerPtr test = importFile(copyToHome("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(pair && test);
    prefs().setBool(true, QStringLiteral("warnBeforeActivatingEnabled"));
    prefs().setBool(true, QStringLiteral("warnBeforeDeactivatingEnabled"));

    struct Case { int threshold; bool expectQuestion; int answer; bool expectActive; };
    const Case cases[] = {
        {3, false, 0, true},  // below the threshold: no question
        {2, true, 1, false},  // "Cancel"
        {2, true, 0, true},   // "Activate"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.threshold * 10 + c.answer);
        prefs().setInteger(c.threshold, QStringLiteral("warnBeforeActivatingNumber"));
        const int asked = int(prompt.askedAlerts().size());
        if (c.expectQuestion)
            prompt.answer({c.answer});
        EXPECT_EQ(engine.activateContainers({pair}, true), c.expectActive);
        if (c.expectQuestion) {
            ASSERT_EQ(prompt.askedAlerts().size(), asked + 1);
            const auto question = prompt.askedAlerts().last();
            EXPECT_EQ(question.title, "Warning");
            EXPECT_EQ(question.message, "Do you really want to activate 2 fonts?");
            EXPECT_EQ(question.buttons, (QStringList{"Activate", "Cancel"}));
            EXPECT_EQ(question.style, Prompt::Style::Critical);
        } else {
            EXPECT_EQ(prompt.askedAlerts().size(), asked);
        }
        EXPECT_EQ(fcFaces().size(), c.expectActive ? 2 : 0);
        if (c.expectActive && !c.expectQuestion) {
            prefs().setInteger(99, QStringLiteral("warnBeforeDeactivatingNumber"));
            engine.deactivateContainers({pair}, true);
            ASSERT_TRUE(fcFaces().isEmpty());
        }
    }

    // Deactivation of one face: the singular text; "Cancel" keeps it active.
    prefs().setInteger(1, QStringLiteral("warnBeforeDeactivatingNumber"));
    ASSERT_TRUE(engine.activateContainers({test}, true));
    const FontPtr face = test->fonts().first();
    prompt.answer({1});
    engine.deactivateContainers({face}, true);
    EXPECT_EQ(prompt.askedAlerts().last().message, "Do you really want to deactivate one font?");
    EXPECT_EQ(prompt.askedAlerts().last().buttons, (QStringList{"Deactivate", "Cancel"}));
    EXPECT_TRUE(test->isActive());
    EXPECT_TRUE(fcFaces().contains("TypariumTest-Regular"));
    prompt.answer({0});
    engine.deactivateContainers({face}, true);
    EXPECT_FALSE(fcFaces().contains("TypariumTest-Regular"));
    // Without the warning asked for, nothing is asked.
    const int asked = int(prompt.askedAlerts().size());
    engine.deactivateContainersCountWarning({pair}, false);
    EXPECT_EQ(prompt.askedAlerts().size(), asked);
}

TEST_F(ActivationRequests, DuplicatePostScriptNameQuestionAnsweredEachWay)
{
    const FontContainerPtr first = importFile(copyToHome("TypariumTest-Regular.ttf", "A"));
    const FontContainerPtr second = importFile(copyToHome("TypariumTest-Regular.ttf", "B"));
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(engine.activateContainers({first}, true));
    ASSERT_TRUE(first->isActive());
    const auto questions = [&] { return int(prompt.askedAlerts().size()); };

    // From the import (no double warning) the duplicate is left out without a question, but
    // not without a word: the engine answers which font and why, and the user is told.
    EXPECT_TRUE(engine.lastActivationNotActivated().isEmpty());
    const FontContainerPtr test = importFile(copyToHome("TypariumSans-Bold.otf"));
    EXPECT_TRUE(engine.activateContainersFromSystemRequest({second, test}, true, false, false,
                                                           true, false));
    EXPECT_FALSE(second->isActive());
    EXPECT_TRUE(test->isActive());
    EXPECT_EQ(questions(), 0);
    const auto skipped = engine.lastActivationNotActivated();
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(skipped.first().name, second->fullName());
    EXPECT_TRUE(skipped.first().reason.contains("same PostScript name"));
    EXPECT_TRUE(skipped.first().reason.contains(first->path()));
    const auto told = [&] {
        return std::any_of(server->notices.begin(), server->notices.end(), [&](const auto &n) {
            return n.summary == "A Font Was Not Activated" && n.body.contains(second->fullName())
                   && n.body.contains(first->path());
        });
    };
    EXPECT_TRUE(turnEventLoopUntil(told));
    m_awaitedNotices = server->notices.size();
    engine.deactivateContainers({test}, true);
    // A font the model does not activate is named with its reason too.
    const FontContainerPtr web = importFile(copyToHome("TypariumWeb-Regular.woff"));
    ASSERT_TRUE(web);
    engine.activateContainers({web}, true);
    EXPECT_FALSE(web->isActive());
    const auto refused = engine.lastActivationNotActivated();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused.first().reason, "Web fonts cannot be activated for other programs.");
    EXPECT_TRUE(turnEventLoopUntil([&] { return server->notices.size() > m_awaitedNotices; }));
    m_awaitedNotices = server->notices.size();

    // "Skip".
    prompt.answer({0});
    engine.activateContainers({second}, true);
    ASSERT_EQ(questions(), 1);
    const auto question = prompt.askedAlerts().last();
    EXPECT_TRUE(question.onMainThread);
    EXPECT_EQ(question.title, first->fullName() + " already activated");
    EXPECT_TRUE(question.message.contains(first->path()));
    EXPECT_EQ(question.buttons, (QStringList{"Skip", "Activate", "Activate Anyway"}));
    EXPECT_FALSE(second->isActive());
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(prefs().integerForKey("hideActivationWarningOption"), 0);

    // "Activate": the other one goes first.
    prompt.answer({1});
    engine.activateContainers({second}, true);
    EXPECT_EQ(questions(), 2);
    EXPECT_TRUE(second->isActive());
    EXPECT_FALSE(first->isActive());
    EXPECT_FALSE(engine.containersActivatedPermanently().contains(first));
    EXPECT_EQ(fcFaces(), QStringList{"TypariumTest-Regular"});

    // "Activate Anyway": both.
    prompt.answer({2});
    engine.activateContainers({first}, true);
    EXPECT_EQ(questions(), 3);
    EXPECT_TRUE(first->isActive());
    EXPECT_TRUE(second->isActive());
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumTest-Regular", "TypariumTest-Regular"}));

    // Answered for good: the stored choice is used without a question.
    engine.deactivateContainers({first}, true);
    prefs().setBool(true, "hideActivationWarning");
    prefs().setInteger(0, "hideActivationWarningOption");
    engine.activateContainers({first}, true);
    EXPECT_EQ(questions(), 3);
    EXPECT_FALSE(first->isActive());
}

TEST_F(ActivationRequests, WaitingCallerKeepsItsEventLoopTurningAndHostsAreReleased)
{
    const FontContainerPtr pair = importFile(copyToHome("TypariumPair.ttc"));
    const FontContainerPtr test = importFile(copyToHome("TypariumTest-Regular.ttf"));
    ASSERT_TRUE(pair && test);
    NotificationCount released(QStringLiteral("StopBlockingPlugin"));

    // The main thread's timers, which must keep running while a caller waits.
    prefs().setBool(true, QStringLiteral("warnBeforeActivatingEnabled"));
    prefs().setInteger(1, QStringLiteral("warnBeforeActivatingNumber"));
    std::atomic<int> ticks{0};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);

    // Not waiting: the entry returns at once and the worker's flag is what a caller waits on.
    const QVariantMap host{{"targetApp", "8BIM"}, {"targetClass", "TPS9"}};
    ASSERT_TRUE(engine.activateContainers({pair}, host));
    EXPECT_TRUE(engine.isActivatingOrDeactivatingFonts() || pair->isActive());
    ASSERT_TRUE(turnEventLoopUntil([&] { return released.count == 1; }));
    EXPECT_EQ(released.lastInfo, host);
    EXPECT_TRUE(pair->isActive());
    // A host request asks no count question.
    EXPECT_TRUE(prompt.askedAlerts().isEmpty());

    // The waiting caller: the question stays open until the timer has run three times, and
    // the worker is held at the activation lock until it has run three times more, which
    // only happens if the caller's wait keeps the event loop turning.
    prompt.answer({0});
    ticks = 0;
    prompt.modalUntil = [&] { return ticks >= 3; };
    std::atomic<bool> holding{false};
    std::atomic<bool> heldUntilTicks{false};
    std::thread holder([&] {
        std::lock_guard hold(engine._activationLock);
        holding = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ticks < 6 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        heldUntilTicks = ticks >= 6;
    });
    while (!holding)
        std::this_thread::yield();
    const bool started = engine.activateContainers({test}, true);
    holder.join();
    prompt.modalUntil = nullptr;
    ASSERT_TRUE(started);
    EXPECT_EQ(prompt.askedAlerts().size(), 1);
    EXPECT_TRUE(prompt.modalEndedByCondition) << "timers stopped during the question";
    EXPECT_TRUE(heldUntilTicks) << "timers stopped while the caller waited for the worker";
    EXPECT_TRUE(test->isActive());

    // Nothing to do for a host: released at once, no worker.
    EXPECT_FALSE(engine.activateContainers({pair}, host));
    ASSERT_TRUE(turnEventLoopUntil([&] { return released.count == 2; }));
    EXPECT_EQ(fcFaces().size(), 3);
}

} // namespace activationrequests_test

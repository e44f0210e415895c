#include "scriptedprompt.h"

#include "shell/appcontroller.h"
#include "additions/userdefaults.h"

#include <QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace workeralerts_test {

TEST(WorkerAlerts, AnsweredOnTheMainThreadWhileItsTimersRun)
{
    ScriptedPrompt prompt;
    prompt.answer({1});

    int ticks = 0;
    int ticksWhenAsked = -1;
    // The panel stays open until the main thread's timer has run five times since the ask
    // (counted from the panel's first look: a zero-time call posted behind the worker's
    // request would not run inside the panel's loop).
    prompt.modalUntil = [&] {
        if (ticksWhenAsked < 0)
            ticksWhenAsked = ticks;
        return ticks - ticksWhenAsked > 5;
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    std::atomic_bool done{false};
    std::atomic_int result{99};
    std::thread worker([&] {
        result = CriticalAlertPanelFromThread(QStringLiteral("Warning"),
                                              QStringLiteral("100% of %d fonts %@"),
                                              QStringLiteral("Activate"), QString(),
                                              QStringLiteral("Cancel"));
        done = true;
    });
    ASSERT_TRUE(turnEventLoopUntil([&] { return done.load(); }));
    worker.join();

    // The second button shown is the "other" one.
    EXPECT_EQ(result.load(), AlertOtherReturn);
    const auto asked = prompt.askedAlerts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].onMainThread);
    EXPECT_EQ(asked[0].message, QStringLiteral("100% of %d fonts %@"));
    EXPECT_EQ(asked[0].buttons, (QStringList{"Activate", "Cancel"}));
    EXPECT_EQ(asked[0].style, Prompt::Style::Critical);
    // The main thread's timers went on while the worker waited for the answer.
    EXPECT_TRUE(prompt.modalEndedByCondition);
}

TEST(WorkerAlerts, ButtonsMapToResultCodes)
{
    ScriptedPrompt prompt;
    struct Case { QString def, alt, other; int answer; int expected; };
    const Case cases[] = {
        {"OK", "", "", 0, AlertDefaultReturn},
        {"Yes", "No", "", 1, AlertAlternateReturn},
        {"Yes", "No", "Cancel", 2, AlertOtherReturn},
        {"Yes", "No", "Cancel", 0, AlertDefaultReturn},
        // A prompt closed without a button takes the last one.
        {"Yes", "No", "", -1, AlertAlternateReturn},
    };
    for (const Case &c : cases) {
        prompt.answer({c.answer});
        // From the main thread the alert runs directly.
        EXPECT_EQ(InformationalAlertPanelFromThread("T", "M", c.def, c.alt, c.other), c.expected)
            << c.def.toStdString() << c.alt.toStdString() << c.answer;
    }
    EXPECT_EQ(prompt.askedAlerts().last().style, Prompt::Style::Informational);

    // No button at all still gives the user a way out.
    EXPECT_EQ(CriticalAlertPanelFromThread("T", "M"), AlertDefaultReturn);
    EXPECT_EQ(prompt.askedAlerts().last().buttons.size(), 1);
}

TEST(WorkerAlerts, UnknownPanelTypeBeepsAndAnswersOther)
{
    ScriptedPrompt prompt;
    AlertPanelRequest request{{"title", "T"}, {"msg", "M"}, {"defaultButton", "OK"},
                              {"panelType", "NSRunSomethingElse"}};
    AppController::sharedController()._alertPanelFromThread(request);
    EXPECT_EQ(prompt.beeps, 1);
    EXPECT_TRUE(prompt.askedAlerts().isEmpty());
    EXPECT_EQ(request, (AlertPanelRequest{{"result", -1}}));

    request = {{"title", "T"}, {"msg", "M"}, {"defaultButton", "OK"},
               {"panelType", "NSRunAlertPanel"}};
    AppController::sharedController()._alertPanelFromThread(request);
    EXPECT_EQ(request, (AlertPanelRequest{{"result", 1}}));
}

TEST(BusyIndicator, OverlappingWorkShowsOneStatusItemUntilAllHaveEnded)
{
    UserDefaults::standardUserDefaults().setBool(true, "showStatusInMenuBar");
    AppController &app = AppController::sharedController();
    SignalLog<bool> shown(&app, &AppController::statusItemChanged);
    SignalLog<bool> flashes(&app, &AppController::statusItemEnabledChanged);

    app.setBusyStateForDeActivating(true);
    app.setBusyStateForDeActivating(true);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(app.hasStatusItem());
    ASSERT_TRUE(turnEventLoopUntil([&] { return flashes.count() >= 2; }, 5000));
    EXPECT_FALSE(flashes.values[0]);
    EXPECT_TRUE(flashes.values[1]);

    app.setBusyStateForDeActivating(false);
    EXPECT_TRUE(app.hasStatusItem());
    // From a worker thread the change is queued to the main thread.
    std::thread([&] { app.setBusyStateForDeActivating(false); }).join();
    ASSERT_TRUE(turnEventLoopUntil([&] { return !app.hasStatusItem(); }, 5000));
    ASSERT_EQ(shown.count(), 2);
    EXPECT_FALSE(shown.values[1]);

    // A stray "off" does not drive the count below zero and hide later work.
    app.setBusyStateForDeActivating(false);
    EXPECT_EQ(app.numberOfBusyThreads(), 0);
    app.setBusyStateForDeActivating(true);
    EXPECT_TRUE(app.hasStatusItem());
    app.setBusyStateForDeActivating(false);

    UserDefaults::standardUserDefaults().setBool(false, "showStatusInMenuBar");
    app.setBusyStateForDeActivating(true);
    EXPECT_EQ(app.numberOfBusyThreads(), 1);
    EXPECT_FALSE(app.hasStatusItem());
    app.setBusyStateForDeActivating(false);
    EXPECT_EQ(app.numberOfBusyThreads(), 0);
}

TEST(AppEntryPoints, AddressesAndTextService)
{
    AppController &app = AppController::sharedController();
    EXPECT_EQ(AppController::cleanURL("///store/x//"), "store/x");
    EXPECT_EQ(AppController::cleanURL("////"), "");

    SignalLog<QString> store(&app, &AppController::storeURLRequested);
    ASSERT_TRUE(app.isStartingUp());
    app.handleURLEvent("tpx:///store/x//");
    EXPECT_EQ(app._urlToProcessAfterStartUp(), "store/x");
    app.handleURLEvent("TPX://store/y");
    EXPECT_EQ(app._urlToProcessAfterStartUp(), "store/x");
    app._setIsStartingUp(false);
    app.handleURLEvent("tpx://store/z/");
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.values[0], "store/z");

    SignalLog<QString> preview(&app, &AppController::webPreviewRequested);
    app.openFile("HTTP://Example.org/Fonts");
    app.openFile("ftp://example.org");
    app.openFile("www.Example.org\n");
    app.openFile("https://Example.org?Q=Fonts#Top");
    ASSERT_EQ(preview.count(), 3);
    // The path and query keep their case: servers tell "Fonts" from "fonts".
    EXPECT_EQ(preview.values[0], "http://example.org/Fonts");
    EXPECT_EQ(preview.values[1], "www.example.org");
    EXPECT_EQ(preview.values[2], "https://example.org?Q=Fonts#Top");
}

} // namespace workeralerts_test

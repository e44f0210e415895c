/*
 * Runs the shared update controller against a peer that answers by path with replies set in the
 * test, then looks at what was offered, alerted or opened. The fixture points the controller at
 * the peer, tells it which build is running and gathers its signals in lists and a counter. A test
 * publishes a feed, starts a check through run(), which turns the event loop until the check ends
 * or an offer arrives, and reads the lists. A shown offer blocks further checks, so it is skipped,
 * postponed or closed before the next one. The last test needs no feed and asks only the static
 * selfUpdater() about folders.
 */
#include "../activation/scriptedprompt.h"
#include "../peers/storepeer.h"
#include "eventloop.h"

#include "shell/updatecontroller.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace update_test {

namespace {

QByteArray plist(const QVariantMap &map)
{
    return UserDefaults::xmlDataFromPropertyList(map);
}

// gtest builds a new fixture for each test, so the lists and the counter start empty, while the
// controller is one shared object for the whole process.
struct Update : ::testing::Test
{
    ScriptedPrompt prompt;
    StorePeer peer;
    UpdateController &controller = UpdateController::sharedController();
    QList<UpdateController::Offer> offers;
    QList<QUrl> opened;
    QStringList licences;
    int finished = 0;

    Update()
    {
        // "update/" is appended as it stands, so peer.url() has to end in a slash; the replies are
        // registered under /typarium/update/ to match.
        controller.setFeedURL(QUrl(peer.url() + QStringLiteral("update/")));
        // The build comes first here and the version second, the reverse of feed().
        controller.setRunningBuild(QStringLiteral("2.5.10"), QStringLiteral("2.5"));
        controller.setOpenURLHandler([this](const QUrl &url) { opened << url; });
        QObject::connect(&controller, &UpdateController::offerReady,
                         [this](const UpdateController::Offer &offer) { offers << offer; });
        QObject::connect(&controller, &UpdateController::checkFinished, [this] { ++finished; });
        QObject::connect(&controller, &UpdateController::licenceRequested,
                         [this](const QString &html) { licences << html; });
    }

    // Publishes the two documents a check reads: version.plist names the version and build, and a
    // second list named after the build describes it. For build 3.0.1 that is
    // /typarium/update/3.0.1.plist.
    void feed(const QString &version, const QString &build, const QVariantMap &info = {})
    {
        peer.setReplyForPath("/typarium/update/version.plist",
                             plist({{"version", version}, {"build", build}}));
        QVariantMap description = info;
        // Inserted after the copy, so these notes replace an "en" entry that a test passes in
        // info.
        description.insert("en", QByteArray("<p>Release notes</p>"));
        peer.setReplyForPath("/typarium/update/" + build.toUtf8() + ".plist", plist(description));
    }

    // Runs one check to its end: finished, or an offer shown.
    void run(bool notify, bool showSkipped)
    {
        // Counted from the present state, so one test can call run() several times. An offer alone
        // ends the wait as well.
        const int before = finished;
        const qsizetype offersBefore = offers.size();
        controller.checkAndNotify(notify, showSkipped);
        // A failed assertion leaves only run(); the calling test goes on to its own expectations.
        ASSERT_TRUE(turnEventLoopUntil(
            [&] { return finished > before || offers.size() > offersBefore; }));
    }
};

} // namespace

// Compared as text, 2.5.9 would come after 2.5.10, because "9" sorts after "1"; compared number by
// number, 9 is less than 10.
TEST_F(Update, BuildsCompareByTheirNumbers)
{
    // 2.5.9 is older than the running 2.5.10: nothing is offered.
    feed("2.5", "2.5.9");
    run(true, true);
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_EQ(prompt.alerts, QStringList{"You're Up To Date!"});
    // The same build neither; an automatic check says nothing.
    feed("2.5", "2.5.10");
    run(false, false);
    EXPECT_TRUE(offers.isEmpty());
    // Still the one alert of the first check; the list is not cleared in between.
    EXPECT_EQ(prompt.alerts.size(), 1);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().objectForKey("updateLastCheck").toDateTime().isValid());

    feed("3.0", "3.0.1");
    run(true, true);
    ASSERT_EQ(offers.size(), 1);
    EXPECT_FALSE(offers[0].isMessage);
    // The first number of the version rises from 2 to 3, which makes it an upgrade; going from 2.5
    // to 2.6 in the next test gives "Update".
    EXPECT_EQ(offers[0].buttonTitle, "Upgrade");
    EXPECT_EQ(offers[0].message, "Version 3.0 (Build 3.0.1) of Typarium is now available.");
    EXPECT_EQ(offers[0].html, "<p>Release notes</p>");
    // While the offer is shown no other check starts.
    controller.offerShown();
    const int requests = peer.requests().size();
    controller.checkAndNotify(true, true);
    EXPECT_EQ(peer.requests().size(), requests);
}

TEST_F(Update, SkippedVersionsAreOfferedOnlyFromTheMenu)
{
    feed("2.6", "2.6.1");
    run(false, false);
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].buttonTitle, "Update");
    controller.offerShown();
    controller.skipThisVersion();
    // The key holds both version and build, so the skip covers this one pair.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("SKIPPED_VERSION_2.6(2.6.1)"));

    // With showSkipped false the offer is held back, and run() ends through checkFinished instead.
    run(false, false);
    EXPECT_EQ(offers.size(), 1);
    EXPECT_TRUE(prompt.alerts.isEmpty());
    run(true, true);
    EXPECT_EQ(offers.size(), 2);
    controller.offerShown();
    controller.remindMeLater();
    // Asking to be reminded also takes back the earlier skip.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("SKIPPED_VERSION_2.6(2.6.1)"));
}

TEST_F(Update, BrokenOrSilentFeedsEndTheCheckWithTheErrorOnlyFromTheMenu)
{
    // Keeps the case with the held reply short, as it waits out the timeout in both of its runs.
    controller.setTimeoutMs(300);
    struct Case { const char *name; QByteArray version; int status; StorePeer::Mode mode; };
    // The feed of the server error is complete, so only the status 500 can make that case fail.
    const Case cases[] = {
        {"not a property list", "<html>maintenance</html>", 200, StorePeer::Mode::Answer},
        {"no build", plist({{"version", "9"}}), 200, StorePeer::Mode::Answer},
        {"server error", plist({{"version", "9"}, {"build", "9.0"}}), 500, StorePeer::Mode::Answer},
        {"hung", "", 200, StorePeer::Mode::Hold},
        {"hung up", "", 200, StorePeer::Mode::HangUp},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer.setMode(c.mode);
        peer.setReplyForPath("/typarium/update/version.plist", c.version, c.status);
        // The alerts add up over the cases; without this the silent run would see the alert of the
        // case before.
        prompt.alerts.clear();
        run(false, false);
        EXPECT_TRUE(prompt.alerts.isEmpty());
        run(true, true);
        EXPECT_EQ(prompt.alerts, QStringList{"Failed to Check for an Update"});
        EXPECT_TRUE(offers.isEmpty());
    }
    // A build description that cannot be read ends the check the same way.
    peer.setMode(StorePeer::Mode::Answer);
    // This list is readable and newer than the running build, so the check goes on to ask for
    // 9.0.plist.
    peer.setReplyForPath("/typarium/update/version.plist", plist({{"version", "9"}, {"build", "9.0"}}));
    peer.setReplyForPath("/typarium/update/9.0.plist", "garbage");
    prompt.alerts.clear();
    run(true, true);
    EXPECT_EQ(prompt.alerts, QStringList{"Failed to Check for an Update"});
    EXPECT_TRUE(offers.isEmpty());
}

TEST_F(Update, MessageBuildsShowTheMessageUnlessIgnored)
{
    // The limit equals the running build 2.5.10, so this tests that "or equal" is included.
    const QVariantMap info{{"showMessageForBuildsPriorOrEqualToBuild", "2.5.10"},
                           {"message", QVariantMap{{"en", QByteArray("<p>Please upgrade</p>")}}}};
    feed("3.0", "3.0.1", info);
    run(false, false);
    ASSERT_EQ(offers.size(), 1);
    EXPECT_TRUE(offers[0].isMessage);
    EXPECT_EQ(offers[0].html, "<p>Please upgrade</p>");
    controller.offerShown();
    controller.remindMeLater();

    UserDefaults::standardUserDefaults().setBool(true, "updateIgnoreMessage");
    run(true, true);
    EXPECT_EQ(offers.size(), 1);
    EXPECT_EQ(prompt.alerts, QStringList{"You're Up To Date!"});
}

TEST_F(Update, UpdatingChecksTheClientAndTheLicenceThenOpensTheDownloadPage)
{
    // The running build 2.5.10 is below the required 2.6, so update() warns and opens nothing.
    feed("3.0", "3.0.1", {{"minimumClientBuild", "2.6"}, {"minimumClientVersion", "2.6"}});
    run(true, true);
    controller.offerShown();
    // Set before update(), which raises the warning that takes this answer.
    prompt.answer({0});
    controller.update();
    EXPECT_EQ(prompt.alerts, QStringList{"Warning"});
    EXPECT_TRUE(opened.isEmpty());

    // The limit is a number here, not a text, and 3 still covers the running build 2.5.10.
    feed("3.0", "3.0.2", {{"showEULAForBuildsPriorOrEqualToBuild", 3},
                          {"EULA", QVariantMap{{"en", QByteArray("<p>Terms</p>")}}}});
    // The warning left the offer showing; it has to be closed before another check can start.
    controller.offerClosed();
    run(true, true);
    controller.offerShown();
    controller.update();
    ASSERT_EQ(licences, QStringList{"<p>Terms</p>"});
    EXPECT_TRUE(opened.isEmpty());
    // update() stops at the licence, and the page opens only after this agreement.
    controller.eulaAgree();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "https");
}

TEST_F(Update, NextCheckFollowsTheFrequencyInTheCalendar)
{
    UserDefaults &prefs = UserDefaults::standardUserDefaults();
    prefs.setBool(true, "updateCheckFrequently");
    const QDateTime last(QDate(2031, 3, 1), QTime(10, 0));
    // Frequencies 0 to 3 mean an hour, a day, a week and a month. The dates are built in local
    // time, so 10:00 stays 10:00 even if the clocks change during March, which a fixed number of
    // seconds would not give.
    const struct { int frequency; QDateTime next; } cases[] = {
        {0, last.addSecs(3600)}, {1, QDateTime(QDate(2031, 3, 2), QTime(10, 0))},
        {2, QDateTime(QDate(2031, 3, 8), QTime(10, 0))}, {3, QDateTime(QDate(2031, 4, 1), QTime(10, 0))}};
    for (const auto &c : cases) {
        prefs.setObject(last.toUTC(), "updateLastCheck");
        prefs.setInteger(c.frequency, "updateCheckFrequency");
        controller.frequencyDidChange();
        EXPECT_EQ(prefs.objectForKey("updateNextCheck").toDateTime(), c.next.toUTC()) << c.frequency;
        EXPECT_TRUE(controller.hasPendingTimer());
    }
    // A date in the past checks at once.
    feed("2.5", "2.5.10");
    prefs.setObject(QDateTime::currentDateTimeUtc().addDays(-1), "updateNextCheck");
    const int requests = peer.requests().size();
    controller.startupCheck();
    // Exactly one finished check also shows that the frequency changes above started none.
    ASSERT_TRUE(turnEventLoopUntil([&] { return finished == 1; }));
    EXPECT_GT(peer.requests().size(), requests);
    EXPECT_TRUE(prompt.alerts.isEmpty());
}

TEST_F(Update, ServersThatForbidClientUpdatesStopEveryCheck)
{
    UserDefaults::standardUserDefaults().setBool(true, "disableClientUpdates");
    // A newer build is on offer, so a check that got through would show up in the peer's requests.
    feed("9.0", "9.0.1");
    controller.check();
    controller.startupCheck();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.isChecking());
    EXPECT_TRUE(peer.requests().isEmpty());
}

// Only a copy in the user's folders that carries its own information and its updater
// replaces itself; a copy of the system's package manager goes to the download page.
TEST(UpdateSelfInstall, OnlyACopyOutsideTheSystemWithItsUpdaterUpdatesItself)
{
    const QString copy = QDir::homePath() + QStringLiteral("/Applications/Typarium");
    // The folder is completed step by step: empty, then with the updater, then with Info.plist,
    // and only the last state gives a path. An empty Info.plist is enough.
    QDir().mkpath(copy);
    const QString updater = copy + QStringLiteral("/typarium-updater");
    EXPECT_TRUE(UpdateController::selfUpdater(copy).isEmpty());
    QFile program(updater);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(UpdateController::selfUpdater(copy).isEmpty()) << "no Info.plist";
    QFile info(copy + QStringLiteral("/Info.plist"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    info.close();
    EXPECT_EQ(UpdateController::selfUpdater(copy), updater);
    EXPECT_TRUE(UpdateController::selfUpdater(QStringLiteral("/usr/bin")).isEmpty());
}

} // namespace update_test

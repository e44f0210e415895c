// Rights and restrictions as the server sends them, and the offline period on a test clock.
#include "server/connection/vlrights.h"

#include "server/shared/vlmapobject.h"

#include "eventloop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace rights_test {

namespace {
constexpr qint64 kDay = VLOffline::kSecondsPerDay;
}

TEST(ServerRights, OfflineTimersAndTheirEndFollowTheClock)
{
    // An empty warningAfter means that no warning is planned, while 0 means that it is due at
    // once.
    struct Case { qint64 offlineUsage; qint64 warnDays; std::optional<qint64> warningAfter; };
    // The warning comes the given days before the end: 3 - 1 leaves 2 days to wait. Warning spans
    // of 3 or 5 days already cover the whole period, so the wait is 0 and never negative. A span
    // of 0 switches the warning off.
    const Case cases[] = {{3, 5, 0}, {3, 3, 0}, {3, 1, 2 * kDay}, {3, 0, std::nullopt}};
    for (const Case &c : cases) {
        qint64 now = 1000;
        // The clock is handed in and reads now by reference, so the end of the period is exactly
        // 1000 plus three days.
        VLOfflineUsage usage([&now] { return now; });
        usage.setOfflineUsage(c.offlineUsage);
        const auto timers = usage.recalculateBecauseOfLogoutOrDisconnect(c.warnDays);
        ASSERT_TRUE(timers) << c.warnDays;
        EXPECT_EQ(timers->disconnectAfter, 3 * kDay);
        EXPECT_EQ(timers->warningAfter, c.warningAfter) << c.warnDays;
        EXPECT_EQ(usage.validTill(), 1000 + 3 * kDay);
        usage.disableOfflineUsageBecauseExpired();
        EXPECT_FALSE(usage.offlineUsageAllowed());
        EXPECT_EQ(usage.offlineUsageDescription(false), QStringLiteral("Not allowed"));
    }
    // For ever, not at all and run out start no period.
    for (const qint64 value : {VLOffline::kForever, VLOffline::kNotAllowed, VLOffline::kExpired}) {
        VLOfflineUsage usage([] { return 5; });
        usage.setOfflineUsage(value);
        // An old end is set first to show that the recalculation clears it to 0 even though it
        // starts no period.
        usage.setValidTill(99);
        EXPECT_FALSE(usage.recalculateBecauseOfLogoutOrDisconnect(1)) << value;
        EXPECT_EQ(usage.validTill(), 0);
    }
    VLOfflineUsage described([] { return 5; });
    described.setOfflineUsage(VLOffline::kForever);
    EXPECT_EQ(described.offlineUsageDescription(false), QStringLiteral("Valid Forever"));
    EXPECT_EQ(described.offlineUsageDescription(true), QStringLiteral("Valid Forever"));
    // One day takes the singular, other counts the plural.
    described.setOfflineUsage(1);
    EXPECT_EQ(described.offlineUsageDescription(true), QStringLiteral("Allowed for 1 day"));
    described.setOfflineUsage(4);
    EXPECT_EQ(described.offlineUsageDescription(true), QStringLiteral("Allowed for 4 days"));
}

TEST(ServerRights, ExpiryWarningCountsWholeDaysThenHours)
{
    const QString tail = QStringLiteral(
        " Please log in to the Typarium Server to renew your offline usage and collect new font data.");
    // 30 hours are one whole day and the remaining 6 hours are dropped. Below one day the text
    // changes to hours, and 5 hours and 59 seconds count as 5.
    EXPECT_EQ(VLOffline::expiryWarningText(30 * 3600), QStringLiteral("Offline font usage will expire in 1 day.") + tail);
    EXPECT_EQ(VLOffline::expiryWarningText(5 * 3600 + 59), QStringLiteral("Offline font usage will expire in 5 hours.") + tail);
    EXPECT_EQ(VLOffline::expiryWarningText(3 * kDay + 10), QStringLiteral("Offline font usage will expire in 3 days.") + tail);
}

TEST(ServerRights, ServerSwitchesAreOnOnlyForMinusOne)
{
    // Values are stored as text and read as numbers. A switch set to "1" is off, since only -1
    // turns it on.
    VLMapObject user;
    user.setStringForKey("1", "lockDownLocalFonts");
    user.setStringForKey("-1", "disableClientUpdate");
    user.setStringForKey("-1", "enableFontAutoDownload");
    user.setStringForKey("-2", "hideFontstore");
    user.setStringForKey("4", "offlineUsage");
    const VLRestrictions r = VLRestrictions::fromLoginUser(user);
    EXPECT_FALSE(r.lockdownLocalFontFolder);
    EXPECT_TRUE(r.disableClientUpdates);
    EXPECT_TRUE(r.enableFontAutoDownload);
    EXPECT_FALSE(r.canMultilogin); // missing reads as 0
    // This one is a number and no switch, so -2 is passed on unchanged, as is the 4 for the
    // offline usage.
    EXPECT_EQ(r.fontStoreUsage, -2);
    EXPECT_EQ(r.offlineUsage, 4);
    EXPECT_EQ(r.hideLocalLibrary, 0);

    VLMapObject level;
    // Rights of a security level are granted by "1", unlike the switches above.
    for (const char *key : {"manageSourcesRight", "statisticsRight", "deleteFontFilesRight", "manageGroupsRight"})
        level.setStringForKey("1", key);
    const VLRights master = VLRights::fromSecurityLevel(level, false);
    EXPECT_TRUE(master.hasSourceWritePermissions);
    EXPECT_TRUE(master.canDeleteFontsFromServer);
    EXPECT_TRUE(master.canSeeAccountManagment);
    EXPECT_FALSE(master.canChangeOptions);
    // On a slave the right to write sources moves to the field for the master. Deleting fonts and
    // seeing accounts are withdrawn, and statistics stay visible.
    const VLRights slave = VLRights::fromSecurityLevel(level, true);
    EXPECT_FALSE(slave.hasSourceWritePermissions);
    EXPECT_TRUE(slave.hasSourceWritePermissionsOnMaster);
    EXPECT_TRUE(slave.canSeeStatistics);
    EXPECT_FALSE(slave.canDeleteFontsFromServer);
    EXPECT_FALSE(slave.canSeeAccountManagment);
}

TEST(ServerRights, OfflineTimersWarnThenEndThePeriod)
{
    VLOfflineTimers timers;
    // The spies must exist before start(), or a warning that is due at once could be missed.
    QSignalSpy warned(&timers, &VLOfflineTimers::warningDue);
    QSignalSpy ended(&timers, &VLOfflineTimers::periodEnded);

    // A second left with three days of warning: the warning at once, then the end, after
    // which no more warnings come.
    timers.start(QStringLiteral("S1"), VLOffline::timersUntil(501, 500, 3));
    ASSERT_TRUE(turnEventLoopUntil([&] { return ended.size() == 1; }, 5000));
    ASSERT_EQ(warned.size(), 1);
    // The warning carries the time at which the period ends, and the end signal carries the
    // identifier given to start().
    EXPECT_EQ(warned.at(0).at(0).toLongLong(), 501);
    EXPECT_EQ(ended.at(0).at(0).toString(), QStringLiteral("S1"));
    EXPECT_FALSE(timers.isWarning());

    // A period of two months: the warning waits (no early firing), a new start replaces it, a
    // stop ends both.
    timers.start(QStringLiteral("S2"), VLOffline::timersUntil(60 * kDay, 0, 1));
    EXPECT_TRUE(timers.isRunning());
    EXPECT_TRUE(timers.isWarning());
    // The condition is never true, so the event loop runs for the full 100 ms. Sixty days are
    // 5,184,000,000 ms, more than a 32-bit int holds, and a wait that overflowed could fire in
    // this time.
    turnEventLoopUntil([] { return false; }, 100);
    EXPECT_EQ(warned.size(), 1);
    timers.start(QStringLiteral("S2"), VLOffline::timersUntil(60 * kDay, 0, 0));
    EXPECT_FALSE(timers.isWarning());
    timers.stop();
    EXPECT_FALSE(timers.isRunning());
    // Neither the second start nor stop() reports an end; the count is still that of S1.
    EXPECT_EQ(ended.size(), 1);
}

} // namespace rights_test

// The known font servers: written into their cache databases, loaded again at the next
// launch in a private HOME, with their offline periods running on a test clock, hidden and
// unhidden, and their restrictions merged.
#include "server/connection/vlserverregistry.h"
#include "server/connection/vlservercache.h"

#include "additions/userdefaults.h"
#include "library/dbcontroller.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace registry_test {

namespace {

constexpr qint64 kDay = VLOffline::kSecondsPerDay;
constexpr qint64 kStart = 800'000'000; // seconds since 2001

struct TestClock
{
    qint64 now = kStart;
    // The function reads now at each call, so a test moves time by assigning to it, even for a
    // registry that already exists. It holds a pointer to this object, which therefore must
    // outlive the registry and stay where it is.
    VLOffline::Clock clock() { return [this] { return now; }; }
};

// The name and hostname follow the identifier while the address is the same for all, so sharing an
// address alone does not make two servers duplicates. offlineUsage is kForever, kExpired or a
// number of days.
VLServerFacts facts(const QString &identifier, qint64 offlineUsage, bool manuallyAdded = false)
{
    VLServerFacts f;
    f.name = QStringLiteral("Studio ") + identifier;
    f.identifier = identifier;
    f.address = QStringLiteral("192.0.2.10");
    f.hostname = QStringLiteral("studio-") + identifier;
    f.port = 6524;
    f.manuallyAdded = manuallyAdded;
    f.version = QStringLiteral("2.1 (9001)");
    f.platform = QStringLiteral("Linux 12");
    f.serverType = 1;
    f.restrictions.offlineUsage = offlineUsage;
    f.serverBuildNumber = 9001;
    f.serverVersionNumber = QStringLiteral("2.1");
    return f;
}

// The launch after this one: every database closed, a fresh registry.
void relaunch()
{
    // The database controller is shared by the whole process, so its databases stay open when a
    // registry goes out of scope. They are closed here one by one, and the caller then makes the
    // new registry.
    for (const QString &identifier : VLServerRegistry::knownDatabaseIdentifiers())
        DBController::sharedController().closeServerDatabaseWithIdentifier(identifier);
}

// Looks at a server's database directly, past the registry, to see what was really stored. Returns
// the columns of the first row as text, or an empty list if the database cannot be opened or there
// is no row. Opened read-only, so a missing file is not created by looking.
QStringList rawRow(const QString &identifier, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList row;
    if (sqlite3_open_v2(QFile::encodeName(DBController::serverDatabasePath(identifier)).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and that one has to be closed too.
        sqlite3_close(db);
        return row;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
    // The statement has to go before the connection, because sqlite3_close refuses while one is
    // still open. Finalizing a null statement does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return row;
}

} // namespace

TEST(ServerRegistry, ServersAreStoredAndLoadedAgainInOrder)
{
    TestClock clock;
    {
        // The inner block ends this registry before the databases are closed and the next one is
        // made.
        VLServerRegistry registry(clock.clock());
        ASSERT_TRUE(registry.setInfoForServer(facts(QStringLiteral("9"), VLOffline::kForever)));
        ASSERT_TRUE(registry.setInfoForServer(facts(QStringLiteral("10"), VLOffline::kForever)));
        // Typed in by address: shown although its fonts may not be used offline.
        ASSERT_TRUE(registry.setInfoForServer(facts(QStringLiteral("a"), VLOffline::kExpired, true)));
        // Not allowed offline and not typed in: remembered but not shown.
        ASSERT_TRUE(registry.setInfoForServer(facts(QStringLiteral("b"), VLOffline::kExpired)));
    }
    relaunch();
    // A database set aside and a stray file are not servers.
    QFile::rename(DBController::serverDatabasePath(QStringLiteral("a")),
                  Paths::applicationSupportDirectory() + QStringLiteral("/a.TPXSDB"));
    QFile(Paths::applicationSupportDirectory() + QStringLiteral("/_old.tpxsdb")).open(QIODevice::WriteOnly);
    QFile(Paths::applicationSupportDirectory() + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
    // The renamed database of "a" is still found, so the case of the extension does not matter,
    // while the name with a leading underscore and the text file are passed over. The order is
    // descending with digits compared as numbers: 10 comes before 9, where plain text would put 9
    // first.
    EXPECT_EQ(VLServerRegistry::knownDatabaseIdentifiers(),
              QStringList({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("10"), QStringLiteral("9")}));

    VLServerRegistry registry(clock.clock());
    // Returns only the servers to be shown. "b" has a database and is listed above, but it is
    // neither returned nor registered.
    const QList<VLKnownServer> loaded = registry.loadKnownServers();
    QStringList order;
    for (const VLKnownServer &server : loaded)
        order.append(server.databaseIdentifier);
    EXPECT_EQ(order, QStringList({QStringLiteral("a"), QStringLiteral("10"), QStringLiteral("9")}));
    EXPECT_FALSE(registry.isRegistered(QStringLiteral("b")));

    const VLKnownServer &typedIn = loaded.at(0);
    EXPECT_TRUE(typedIn.manuallyAdded);
    EXPECT_EQ(typedIn.offlineUsage, VLOffline::kExpired);
    const VLKnownServer &ten = loaded.at(1);
    EXPECT_EQ(ten.infos.value(QStringLiteral("name")), QStringLiteral("Studio 10"));
    EXPECT_EQ(ten.infos.value(QStringLiteral("address")), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(ten.infos.value(QStringLiteral("hostname")), QStringLiteral("studio-10"));
    EXPECT_EQ(ten.infos.value(QStringLiteral("port")), QStringLiteral("6524"));
    EXPECT_EQ(ten.infos.value(QStringLiteral("version")), QStringLiteral("2.1 (9001)"));
    // The value that goes with kForever. Such a server has no end to wait for and therefore no
    // timers.
    EXPECT_EQ(ten.infos.value(QStringLiteral("showIfDisconnected")), QStringLiteral("-1"));
    EXPECT_EQ(ten.offlineUsage, VLOffline::kForever);
    EXPECT_FALSE(ten.timers);
    // Found on the network: a known server where it was, the same identifier answering
    // elsewhere (not trusted with saved credentials), a new one, and a hostile name.
    using D = VLServerRegistry::Discovered;
    // The identifier and the address are judged together. The first find of N1 registers it and
    // creates its cache folder at once, which is why the same call returns Known the second time.
    EXPECT_EQ(registry.serverDiscovered(QStringLiteral("10"), QStringLiteral("192.0.2.10")), D::Known);
    EXPECT_EQ(registry.serverDiscovered(QStringLiteral("10"), QStringLiteral("198.51.100.66")), D::KnownElsewhere);
    EXPECT_EQ(registry.serverDiscovered(QStringLiteral("N1"), QStringLiteral("198.51.100.66")), D::New);
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("N1")));
    EXPECT_TRUE(QDir(VLServerLightContainerController::cacheRoot().c_str() + QStringLiteral("/N1")).exists());
    EXPECT_EQ(registry.serverDiscovered(QStringLiteral("N1"), QStringLiteral("198.51.100.66")), D::Known);
    // Identifiers become file and folder names, and ".." or a slash would lead out of the intended
    // folder. A refused name is not registered either.
    for (const QString &name : {QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("semi;colon")})
        EXPECT_EQ(registry.serverDiscovered(name, QStringLiteral("198.51.100.66")), D::Refused);
    EXPECT_FALSE(registry.isRegistered(QStringLiteral("..")));
    // Each shown server has its private font folder.
    EXPECT_TRUE(QDir(VLServerRegistry::basefolderForDatabaseIdentifier(QStringLiteral("10"))).exists());
}

TEST(ServerRegistry, OfflinePeriodStartsAtLaunchAndEndsByTheClock)
{
    TestClock clock;
    // The warning is due this many days before the end, so warningAfter below is disconnectAfter
    // less one day.
    UserDefaults::standardUserDefaults().setInteger(1, QStringLiteral("warnDaysBeforeEndingOfflineUsage"));
    {
        VLServerRegistry registry(clock.clock());
        ASSERT_TRUE(registry.setInfoForServer(facts(QStringLiteral("S1"), 3)));
    }
    relaunch();
    {
        VLServerRegistry registry(clock.clock());
        VLKnownServer server;
        // Loading starts the period: three days from the clock's now, with the warning after two.
        // While it runs the server counts as kForever, and only the timers tell that an end is
        // set.
        ASSERT_EQ(registry.loadServer(QStringLiteral("S1"), &server), VLServerRegistry::LoadResult::Loaded);
        EXPECT_EQ(server.offlineUsage, VLOffline::kForever);
        ASSERT_TRUE(server.timers);
        EXPECT_EQ(server.timers->validTill, kStart + 3 * kDay);
        EXPECT_EQ(server.timers->disconnectAfter, 3 * kDay);
        EXPECT_EQ(server.timers->warningAfter, 2 * kDay);
        // The period is stored: a later launch does not start it again.
        EXPECT_EQ(rawRow(QStringLiteral("S1"), "SELECT showIfDisconnected, validTill FROM serverInfo;"),
                  QStringList({QStringLiteral("0"), QString::number(kStart + 3 * kDay)}));
    }
    relaunch();
    // Two of the three days are gone. One day is left, and less the one day of warning that makes
    // 0.
    clock.now = kStart + 2 * kDay;
    {
        VLServerRegistry registry(clock.clock());
        VLKnownServer server;
        ASSERT_EQ(registry.loadServer(QStringLiteral("S1"), &server), VLServerRegistry::LoadResult::Loaded);
        ASSERT_TRUE(server.timers);
        EXPECT_EQ(server.timers->disconnectAfter, kDay);
        EXPECT_EQ(server.timers->warningAfter, 0); // one day left: warned at once
    }
    relaunch();
    // Exactly at the end the period is already over; there is no grace second. The server is still
    // loaded, but as expired: no timers, -2 in place of the running 0, and the end cleared to 0.
    clock.now = kStart + 3 * kDay;
    {
        VLServerRegistry registry(clock.clock());
        VLKnownServer server;
        ASSERT_EQ(registry.loadServer(QStringLiteral("S1"), &server), VLServerRegistry::LoadResult::Loaded);
        EXPECT_EQ(server.offlineUsage, VLOffline::kExpired);
        EXPECT_FALSE(server.timers);
        EXPECT_EQ(server.infos.value(QStringLiteral("showIfDisconnected")), QStringLiteral("-2"));
        EXPECT_EQ(server.infos.value(QStringLiteral("validTill")), QStringLiteral("0"));
    }
}

TEST(ServerRegistry, DuplicatesAndUnusableIdentifiersAreNotLoaded)
{
    VLServerRegistry registry;
    // Has an identifier of its own, but the name, hostname and address of X1.
    VLServerFacts copy = facts(QStringLiteral("X2"), VLOffline::kForever);
    copy.name = QStringLiteral("Studio X1");
    copy.hostname = QStringLiteral("studio-X1");
    ASSERT_TRUE(registry.setInfoForServer(facts(QStringLiteral("X1"), VLOffline::kForever)));
    ASSERT_TRUE(registry.setInfoForServer(copy));
    relaunch();
    VLServerRegistry next;
    // The order decides: whichever of the two is loaded first is kept, and the other is then
    // reported as a duplicate.
    EXPECT_EQ(next.loadServer(QStringLiteral("X1")), VLServerRegistry::LoadResult::Loaded);
    EXPECT_EQ(next.loadServer(QStringLiteral("X2")), VLServerRegistry::LoadResult::Duplicate);

    // A parent folder, a path, an empty name and one of 300 characters. Loading, storing and
    // asking for the folder must each turn them down by themselves, since each can be called
    // without the others.
    for (const QString &identifier : {QStringLiteral(".."), QStringLiteral("a/b"), QString(),
                                      QString(300, QLatin1Char('x'))}) {
        EXPECT_EQ(next.loadServer(identifier), VLServerRegistry::LoadResult::NotOpened) << identifier.left(20).toStdString();
        EXPECT_FALSE(next.setInfoForServer(facts(identifier, VLOffline::kForever)));
        EXPECT_EQ(VLServerRegistry::basefolderForDatabaseIdentifier(identifier), QString());
    }
    // ".." followed by the extension gives this file name. It must not exist, so refusing happened
    // before any database was created.
    EXPECT_FALSE(QFile::exists(Paths::applicationSupportDirectory() + QStringLiteral("/...tpxsdb")));
}

TEST(ServerRegistry, HiddenServersStayRegistered)
{
    VLServerRegistry registry;
    registry.registerServer(QStringLiteral("H1"));
    registry.registerServer(QStringLiteral("H2"));
    EXPECT_FALSE(registry.canUnhideServers());
    registry.hideServer(QStringLiteral("H1"));
    // Hiding the same server twice or hiding an unknown one changes nothing. The list returned by
    // unhideAllServers below proves it, as it holds H1 just once and no "gone".
    registry.hideServer(QStringLiteral("H1"));
    registry.hideServer(QStringLiteral("gone"));
    EXPECT_TRUE(registry.canUnhideServers());
    EXPECT_TRUE(registry.isHiddenServerWithDatabaseIdentifier(QStringLiteral("H1")));
    EXPECT_FALSE(registry.isHiddenServerWithDatabaseIdentifier(QStringLiteral("H2")));
    // Hiding only affects what is shown; the server remains known to the registry.
    EXPECT_TRUE(registry.isRegistered(QStringLiteral("H1")));

    EXPECT_EQ(registry.unhideAllServers(), QStringList{QStringLiteral("H1")});
    EXPECT_FALSE(registry.canUnhideServers());

    registry.hideServer(QStringLiteral("H2"));
    // Reports whether the server was hidden, so the second call for the same one gives false.
    EXPECT_TRUE(registry.removeServerWithDatabaseIdentifierFromHiddenServers(QStringLiteral("H2")));
    EXPECT_FALSE(registry.removeServerWithDatabaseIdentifierFromHiddenServers(QStringLiteral("H2")));
}

TEST(ServerRegistry, TypedInPortDefaultsAndIsRemembered)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The typed number is wider than a port, and only its low 16 bits count: 65536 becomes 0 and
    // 65616 becomes 80. A result of 0 is replaced by 6524, and in this table the remembered port
    // is set exactly when that happens.
    struct Case { qint64 typed; quint16 port; bool remembered; };
    for (const Case &c : {Case{7000, 7000, false}, Case{0, 6524, true}, Case{65536, 6524, true},
                          Case{65536 + 80, 80, false}}) {
        // User defaults outlast a pass of the loop, so the value left by an earlier case has to go
        // first.
        defaults.removeObjectForKey(QStringLiteral("lastManuallySelectedServerPort"));
        EXPECT_EQ(VLServerRegistry::portForManuallyAddedServer(QStringLiteral("fonts.example"), c.typed), c.port);
        EXPECT_EQ(defaults.hasUserValueForKey(QStringLiteral("lastManuallySelectedServerPort")), c.remembered) << c.typed;
    }
    EXPECT_EQ(VLServerRegistry::lastManuallyAddedServer(), QStringLiteral("fonts.example"));
}

TEST(ServerRegistry, RestrictionsOfAllLoggedInServersAddUp)
{
    VLServerRegistry registry;
    // Left at its defaults, this one restricts nothing, so whatever is restricted in the result
    // comes from the second.
    VLRestrictions first;
    VLRestrictions second;
    second.hideLocalLibrary = -1;
    second.lockdownLocalFontFolder = true;
    // One server is enough to restrict a feature; the other allowing it does not lift that.
    // Features neither of them touches stay available.
    auto merged = registry.refreshHiddenAndDisabledFeaturesAvailability({first, second});
    EXPECT_FALSE(merged.showLibrary);
    EXPECT_TRUE(merged.showFontStore);
    EXPECT_FALSE(merged.importDisabled);
    EXPECT_TRUE(merged.lockdownLocalFontFolder);
    // The merged lockdown is also written to the user defaults, where it can be read without a
    // registry.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("lockdownLocalFontFolder")));

    // A -2 restriction is kept for the next launch, also while no server is logged in.
    VLServerFacts strict = facts(QStringLiteral("R1"), VLOffline::kForever);
    strict.restrictions.fontStoreUsage = -2;
    ASSERT_TRUE(registry.setInfoForServer(strict));
    // With nobody logged in, the library and the lockdown are free again, since those came only
    // from the list passed before. The font store stays hidden because of the -2 stored with R1.
    merged = registry.refreshHiddenAndDisabledFeaturesAvailability({});
    EXPECT_FALSE(merged.showFontStore);
    EXPECT_TRUE(merged.showLibrary);
    EXPECT_FALSE(merged.lockdownLocalFontFolder);
    // A new registry knows the kept restriction from the start, without loading servers or merging
    // first.
    EXPECT_FALSE(VLServerRegistry().merged().showFontStore);
}

} // namespace registry_test

#include "dbtestutil.h"

#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"

#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace dbkill_test {

namespace {

// In the child: the first row written into the watched table reports, through the pipe,
// that the batch is under way (its transaction open, its first change made), and the child
// then waits there to be killed.
int g_startedFd = -1;
const char *g_watchedTable = nullptr;

void reportFirstChange(void *, int, const char *, const char *table, sqlite3_int64)
{
    if (g_startedFd < 0 || strcmp(table, g_watchedTable) != 0)
        return;
    const char started = 's';
    if (write(g_startedFd, &started, 1) != 1)
        _exit(2);
    close(g_startedFd);
    g_startedFd = -1;
    for (;;)
        pause();
}

int watchEveryConnection(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_update_hook(db, reportFirstChange, nullptr);
    return SQLITE_OK;
}

// Runs work in a child process and kills it once its batch has written the first row into
// the table.
void killMidway(const char *table, const std::function<void()> &work)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        g_startedFd = fds[1];
        g_watchedTable = table;
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(watchEveryConnection));
        work();
        _exit(0); // finishing means the batch was not long enough to be interrupted
    }
    close(fds[1]);
    char started = 0;
    const bool began = read(fds[0], &started, 1) == 1;
    close(fds[0]);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(began) << "the batch never wrote into " << table;
    ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before it could be interrupted";
}

// A statement long enough to be interrupted: millions of rows from a recursive query.
const QString kLongInsert = QStringLiteral(
    "INSERT INTO t (v) SELECT x FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
    "SELECT x + 1 FROM c) SELECT x FROM c LIMIT 200000000);");

} // namespace

TEST(LibraryDatabaseKillSafety, KilledBatchLeavesTheFileAsBefore)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Typarium.tpxdb");
    ASSERT_TRUE(DBTest::exec(path, "CREATE TABLE t (v); INSERT INTO t VALUES ('before');"));
    killMidway("t", [&] {
        DBController db(path);
        db.executeSqlQueryByAddingTransaction(
            QStringList{"INSERT INTO t VALUES ('first of batch')", kLongInsert,
                        "INSERT INTO t VALUES ('last of batch')"});
    });
    EXPECT_EQ(DBTest::rows(path, "SELECT v FROM t;"), (SqlRows{{"before"}}));
    EXPECT_EQ(DBTest::rows(path, "PRAGMA integrity_check;"), (SqlRows{{"ok"}}));
}

TEST(ServerDatabaseKillSafety, KilledBulkInsertKeepsTheOldRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("server.tpxsdb");
    {
        DBController library(dir.filePath("Typarium.tpxdb"));
        auto server = library.openServerDatabaseWithIdentifier("killsafety");
        ASSERT_TRUE(server);
        QStringList container(42);
        container[0] = "7";
        container[2] = "/old/path.otf";
        ASSERT_TRUE(server->insertServerContainersAndFonts({{container, {QStringList(20)}}}).ok);
    }
    const QString serverPath = DBController::serverDatabasePath("killsafety");
    killMidway("containers", [&] {
        DBController library(dir.filePath("Typarium.tpxdb"));
        auto server = library.openServerDatabaseWithIdentifier("killsafety");
        QStringList container(42);
        container[0] = "7";
        container[2] = "/new/path.otf";
        server->insertServerContainersAndFonts({{container, {}}});
    });
    EXPECT_EQ(DBTest::rows(serverPath, "SELECT containerID, path FROM containers;"),
              (SqlRows{{"7", "/old/path.otf"}}));
    EXPECT_EQ(DBTest::rows(serverPath, "SELECT count(*) FROM fonts;"), (SqlRows{{"1"}}));
    (void)path;
}

} // namespace dbkill_test

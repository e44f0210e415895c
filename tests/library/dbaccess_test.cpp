/*
 * Exercises the SQL entry points of DBController against throwaway SQLite files in temporary
 * directories. Most tests share one fixture: they write through its open controller and check the
 * outcome with DBTest::rows, which is given the file's path instead of the controller and so sees
 * committed rows only. The delegate test counts the callbacks that failing statements trigger. The
 * last three tests start from a locked or damaged file and check what opening it, or the
 * first-start check, reports.
 */
#include "dbtestutil.h"

#include "library/dbcontroller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dbaccess_test {

namespace {
// Members are initialised in the order declared: the directory must exist before path is built
// from it, and path before db opens the file. Destruction runs backwards, so the controller is
// gone before the directory is removed.
struct Library
{
    QTemporaryDir dir;
    QString path = dir.filePath("Typarium.tpxdb");
    DBController db{path};
    // UNIQUE gives the tests a failure on demand: writing the same text twice. An INTEGER PRIMARY
    // KEY is SQLite's rowid, so ids count up from 1 in an empty table.
    Library() { db.executeSqlQuery("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT UNIQUE);"); }
    // value(0) on an empty list gives a null string, so a read that returns nothing fails the
    // comparison with "0" instead of going out of range.
    QString count() { return DBTest::rows(path, "SELECT count(*) FROM t;").value(0).value(0); }
};
}

TEST(LibraryDatabaseAccess, FailedInsertHandsOutNoRowId)
{
    Library lib;
    EXPECT_EQ(lib.db.executeSqlQueryAndReturnLastRowID("INSERT INTO t (v) VALUES ('a');"), 1);
    SqlError error;
    // The unique value makes the second insert fail; the first row's id is no answer.
    EXPECT_EQ(lib.db.executeSqlQueryAndReturnLastRowID("INSERT INTO t (v) VALUES ('a');", &error), 0);
    EXPECT_EQ(error.code, SQLITE_CONSTRAINT_UNIQUE);
    // An ignored insert succeeds as a statement but writes no row. SQLite's own last rowid would
    // still be 1 here, so the 0 shows that a skipped row is told apart from a written one.
    EXPECT_EQ(lib.db.executeSqlQueryAndReturnLastRowID("INSERT OR IGNORE INTO t (v) VALUES ('a');"), 0);
    // The id is 2 because neither the failed nor the ignored insert used one up: SQLite takes the
    // largest rowid present plus one.
    EXPECT_EQ(lib.db.executeSqlQueryAndReturnLastRowID("INSERT INTO t (v) VALUES (?);", {QStringLiteral("b")}), 2);
    // Large ids survive as 64 bits.
    EXPECT_EQ(lib.db.executeSqlQueryAndReturnLastRowID("INSERT INTO t (id, v) VALUES (5000000000, 'c');"),
              5000000000LL);
}

TEST(LibraryDatabaseAccess, ScopedTransactionsCommitRollBackAndRefuseToNest)
{
    Library lib;
    {
        DBController::Transaction outer(lib.db);
        ASSERT_TRUE(outer.isActive());
        // A connection holds one transaction at a time, so the second object stays inactive and
        // carries the reason in error().
        DBController::Transaction inner(lib.db);
        EXPECT_FALSE(inner.isActive());
        EXPECT_EQ(inner.error().code, SQLITE_MISUSE);
        lib.db.executeSqlQuery("INSERT INTO t (v) VALUES ('kept');");
        // A batch inside the transaction cannot open one of its own.
        EXPECT_FALSE(lib.db.executeSqlQueryByAddingTransaction("INSERT INTO t (v) VALUES ('x');"));
        EXPECT_TRUE(outer.commit());
    }
    {
        DBController::Transaction dropped(lib.db);
        lib.db.executeSqlQuery("INSERT INTO t (v) VALUES ('dropped');");
    } // not committed: rolled back
    // One row is left: 'x' was refused with its batch, and 'dropped' went when its transaction
    // object left scope.
    EXPECT_EQ(DBTest::rows(lib.path, "SELECT v FROM t;"), (SqlRows{{"kept"}}));

    // Prepared statements reused inside a transaction.
    DBController::Transaction bulk(lib.db);
    SqlStatement insert = bulk.prepare("INSERT INTO t (v) VALUES (?);");
    for (int i = 0; i < 100; ++i) {
        // Parameters count from 1. The reset() at the end of each round is required, since SQLite
        // refuses to bind to a statement that has been stepped but not reset.
        insert.bind(1, QString::number(i));
        ASSERT_EQ(insert.step(), SQLITE_DONE);
        insert.reset();
    }
    EXPECT_TRUE(bulk.commit());
    // 'kept' from above plus the numbers 0 to 99.
    EXPECT_EQ(lib.count(), "101");
}

TEST(LibraryDatabaseAccess, BatchRunsWholeOrNotAtAll)
{
    Library lib;
    SqlError error;
    EXPECT_FALSE(lib.db.executeSqlQueryByAddingTransaction(
        QStringList{"INSERT INTO t (v) VALUES ('1')", "INSERT INTO t (v) VALUES ('1')",
                    "INSERT INTO t (v) VALUES ('3')"}, &error));
    EXPECT_EQ(error.code, SQLITE_CONSTRAINT_UNIQUE);
    // The second statement breaks the UNIQUE rule, and the row the first one wrote is undone with
    // it.
    EXPECT_EQ(lib.count(), "0");
    // An empty batch counts as success.
    EXPECT_TRUE(lib.db.executeSqlQueryByAddingTransaction(QString()));
    EXPECT_TRUE(lib.db.executeSqlQueryByAddingTransaction("INSERT INTO t (v) VALUES ('1');\nINSERT INTO t (v) VALUES ('2');\n"));
    EXPECT_EQ(lib.count(), "2");

    // Without a transaction, a plain text keeps what ran before the failing statement.
    EXPECT_FALSE(lib.db.executeSqlQuery("INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('b');"));
    EXPECT_EQ(DBTest::rows(lib.path, "SELECT v FROM t ORDER BY id;"), (SqlRows{{"1"}, {"2"}, {"a"}}));
}

TEST(LibraryDatabaseAccess, LongTransactionJoinsBatchesAndCommitsOnce)
{
    Library lib;
    lib.db.beginTransaction();
    // Calls are not counted: the single commitTransaction() below ends the transaction in spite of
    // the two begins.
    lib.db.beginTransaction(); // does nothing
    EXPECT_TRUE(lib.db.transactionIsRunning());
    // A transaction begun with beginTransaction() lets a batch join it, whereas one held by a
    // Transaction object makes the batch fail.
    EXPECT_TRUE(lib.db.executeSqlQueryByAddingTransaction("INSERT INTO t (v) VALUES ('joined');"));
    DBController::Transaction nested(lib.db);
    EXPECT_FALSE(nested.isActive());
    EXPECT_EQ(lib.count(), "0"); // another connection does not see it yet
    lib.db.commitTransaction();
    EXPECT_FALSE(lib.db.transactionIsRunning());
    EXPECT_EQ(lib.count(), "1");
    lib.db.commitTransaction(); // nothing open: nothing run
}

TEST(LibraryDatabaseAccess, QueriesAnswerRowsAndFirstStrings)
{
    Library lib;
    lib.db.executeSqlQuery("INSERT INTO t (v) VALUES ('x'); INSERT INTO t (v) VALUES (NULL);");
    SqlRows rows;
    EXPECT_TRUE(lib.db.queryRows("SELECT id, v FROM t ORDER BY id;", &rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (QStringList{"1", "x"}));
    EXPECT_TRUE(rows[1][1].isNull());
    EXPECT_EQ(lib.db.numberOfRowsForQuery("SELECT * FROM t;"), 2);
    EXPECT_EQ(lib.db.firstStringForQuery("SELECT v FROM t WHERE id = 99;"), "");
    // A NULL in the row still gives a non-null string. A null string is what the closed database
    // returns further down, so isNull() separates the two.
    EXPECT_FALSE(lib.db.firstStringForQuery("SELECT v FROM t WHERE id = 2;").isNull());
    EXPECT_EQ(lib.db.firstStringForQuery("SELECT v FROM t ORDER BY id;"), "x");
    EXPECT_TRUE(lib.db.tableExists("t"));
    // The name has to be compared as plain text. Pasted between quotes, it would make the
    // condition true for every row and report a table.
    EXPECT_FALSE(lib.db.tableExists("t' OR '1'='1"));
    EXPECT_TRUE(lib.db.columnExists("t", "v"));
    EXPECT_FALSE(lib.db.columnExists("t", "w"));

    lib.db._closeDatabase();
    SqlError closed;
    EXPECT_FALSE(lib.db.executeSqlQuery("SELECT 1;", &closed));
    // SQLite's result codes are not negative, so -1 cannot be mistaken for one of them.
    EXPECT_EQ(closed.code, -1);
    EXPECT_EQ(lib.db.numberOfRowsForQuery("SELECT * FROM t;"), 0);
    EXPECT_TRUE(lib.db.firstStringForQuery("SELECT 1;").isNull());
}

namespace {
class RecordingDelegate : public DBControllerDelegate
{
public:
    bool isStartingUp() const override { return startingUp; }
    void stopLoadingThread() override { ++stops; }
    void diskIsFull() override { ++diskFull; }
    bool startingUp = false;
    int stops = 0;
    int diskFull = 0;
};
}

TEST(LibraryDatabaseAccess, OrdinarySqlErrorsStopNothing)
{
    Library lib;
    RecordingDelegate delegate;
    lib.db.setDelegate(&delegate);
    EXPECT_FALSE(lib.db.executeSqlQuery("SELECT * FROM missing;"));
    EXPECT_EQ(delegate.stops, 0);
    EXPECT_FALSE(lib.db.executeSqlQuery("INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('a');"));
    EXPECT_EQ(delegate.stops, 1); // a constraint failure is no ordinary SQL error
    // During start-up the same constraint failure still returns false, but the count stays at 1:
    // the loading thread is not told to stop.
    delegate.startingUp = true;
    EXPECT_FALSE(lib.db.executeSqlQuery("INSERT INTO t (v) VALUES ('a');"));
    EXPECT_EQ(delegate.stops, 1);
}

TEST(LibraryDatabaseAccess, LockedDatabaseNamesTheHoldingProcess)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Typarium.tpxdb");
    DBTest::LockHolder holder(path);
    ASSERT_GT(holder.pid, 0);
    DBController db(path);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(db.openError().message, "The database is locked.");
    EXPECT_EQ(db.openError().sqlError.primaryCode(), SQLITE_BUSY);
    bool named = false;
    // An entry ends with the process id in brackets, for example "(4711)". Comparing with the
    // opening bracket keeps 14711 from matching.
    for (const QString &p : db.openError().holdingProcesses)
        named = named || p.endsWith(QStringLiteral("(%1)").arg(holder.pid));
    EXPECT_TRUE(named) << db.openError().holdingProcesses.join(", ").toStdString();
}

TEST(LibraryDatabaseAccess, BusyFileIsNotTakenForANewOrAncientOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Typarium.tpxdb");
    {
        DBController db(path);
        db.checkIfIsFirstStart();
        db.commitTransaction();
    }
    DBController db(path);
    ASSERT_TRUE(db.isOpen());
    // Here the lock comes after the opening, so the controller is open and meets it only in its
    // first queries. A failed read must not pass for a missing table, nor lead to advice to delete
    // a good library.
    DBTest::LockHolder holder(path);
    const auto result = db.checkIfIsFirstStart();
    EXPECT_EQ(result.road, DBController::FirstStartResult::Refused);
    EXPECT_EQ(result.sqlError.primaryCode(), SQLITE_BUSY);
    EXPECT_FALSE(result.alertMessage.contains("delete")) << result.alertMessage.toStdString();
    const auto migration = db._updateDatabaseIfNeeded();
    EXPECT_EQ(migration.sqlError.primaryCode(), SQLITE_BUSY);
    EXPECT_FALSE(migration.alertMessage.contains("delete"));
}

TEST(LibraryDatabaseAccess, DamagedFileIsMovedAsideOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Typarium.tpxdb");
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The content lacks the header every SQLite file starts with, so it cannot be read as a
    // database.
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    DBController db(path);
    EXPECT_TRUE(db.isOpen());
    // The space at the end of the filter selects the file moved aside, whose name goes on after
    // it, and leaves out the new Typarium.tpxdb.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter("Typarium.tpxdb ").size(), 1);
}

} // namespace dbaccess_test

#include "dbtestutil.h"

#include "library/dbcontroller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Refuses to create the generation table, as a full disk would after its old copy was
// dropped.
int refuseVersionTable(void *, int action, const char *table, const char *, const char *,
                       const char *)
{
    return action == SQLITE_CREATE_TABLE && table && QByteArray(table) == "versionInfo"
               ? SQLITE_DENY
               : SQLITE_OK;
}

} // namespace

TEST(LibraryMigration, AFailedGenerationRecordIsRolledBackAndReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Typarium.tpxdb"));
    {
        DBController created(path);
        ASSERT_EQ(created.checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
        created.commitTransaction();
    }
    ASSERT_TRUE(DBTest::exec(path, "UPDATE versionInfo SET featuresGeneration = 40;"));

    {
        DBController db(path);
        ASSERT_TRUE(db.isOpen());
        sqlite3_set_authorizer(db.rawDB(), refuseVersionTable, nullptr);
        const DBController::FirstStartResult result = db.checkIfIsFirstStart();
        EXPECT_EQ(result.road, DBController::FirstStartResult::Refused);
        EXPECT_TRUE(result.sqlError.isError());
        EXPECT_FALSE(result.alertMessage.isEmpty());
        EXPECT_FALSE(db.transactionIsRunning());
        sqlite3_set_authorizer(db.rawDB(), nullptr, nullptr);
    }
    // The old record is whole, so the next start runs the last steps again and succeeds.
    EXPECT_EQ(DBTest::rows(path, "SELECT featuresGeneration FROM versionInfo;"),
              (SqlRows{{"40"}}));
    DBController again(path);
    EXPECT_EQ(again.checkIfIsFirstStart().road, DBController::FirstStartResult::Migrated);
    EXPECT_EQ(DBTest::rows(path, "SELECT featuresGeneration FROM versionInfo;"),
              (SqlRows{{"41"}}));
}

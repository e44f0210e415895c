#include "dbtestutil.h"

#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "testenv.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace migrationrecord_test {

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

namespace {

// A new, empty library database at the path.
void createEmptyLibrary(const QString &path)
{
    DBController created(path);
    ASSERT_EQ(created.checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
    created.commitTransaction();
}

// A fixture's path as an SQL text literal.
std::string quotedFixture(const std::string &file)
{
    return "'" + QString::fromStdString(TestPaths::fixture(file)).replace("'", "''").toStdString() + "'";
}

} // namespace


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
              (SqlRows{{"42"}}));
}

// Libraries written before the typographic names were read get the names users know their
// faces by, read once from the files; a face whose file is gone keeps what was stored.
TEST(LibraryMigration, FacesTakeTheirTypographicNamesOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Typarium.tpxdb"));
    ASSERT_NO_FATAL_FAILURE(createEmptyLibrary(path));
    const std::string rows =
        "INSERT INTO containers (containerID, path, familyName) VALUES "
        "(1, " + quotedFixture("TypariumWide-ExtraBold.ttf") + ", 'Typarium Wide ExtraBold'), "
        "(2, " + quotedFixture("TypariumWide-Bold.ttf") + ", 'Typarium Wide'), "
        "(3, '/nonexistent/Gone.ttf', 'Gone ExtraBold'), "
        "(4, " + quotedFixture("TypariumInk.ttc") + ", '');"
        "INSERT INTO fonts (containerID, psName, familyName, style, rating) VALUES "
        "(1, 'TypariumWide-ExtraBold', 'Typarium Wide ExtraBold', 'Regular', 4), "
        "(2, 'TypariumWide-Bold', 'Typarium Wide', 'Bold', 0), "
        "(3, 'Gone-ExtraBold', 'Gone ExtraBold', 'Regular', 0), "
        "(4, 'TypariumInk-Heavy', 'Typarium Ink Heavy', 'Regular', 0), "
        "(4, 'TypariumInk-Regular', 'Typarium Ink', 'Regular', 0);";
    ASSERT_TRUE(DBTest::exec(path, QString::fromStdString(rows)));
    const SqlRows expected{{"Typarium Wide", "ExtraBold", "4"},
                           {"Typarium Wide", "Bold", "0"},
                           {"Gone ExtraBold", "Regular", "0"},
                           {"Typarium Ink", "Heavy", "0"},
                           {"Typarium Ink", "Regular", "0"}};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(DBTest::exec(path, "UPDATE versionInfo SET featuresGeneration = 41;"));
        {
            DBController db(path);
            EXPECT_EQ(db.checkIfIsFirstStart().road, DBController::FirstStartResult::Migrated);
            db.commitTransaction();
        }
        EXPECT_EQ(DBTest::rows(path, "SELECT familyName, style, rating FROM fonts ORDER BY ROWID;"),
                  expected);
        EXPECT_EQ(DBTest::rows(path, "SELECT familyName FROM containers ORDER BY containerID;"),
                  (SqlRows{{"Typarium Wide"}, {"Typarium Wide"}, {"Gone ExtraBold"}, {"Typarium Ink"}}));
    }
}

// Collections of PostScript-outline faces stored as TrueType collections are read as
// OpenType PostScript when the library is loaded, and stored so; TrueType collections, missing
// files and other formats keep what was stored.
TEST(LibraryMigration, StoredCollectionsOfCFFFacesBecomeOpenTypePostScript)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Typarium.tpxdb"));
    ASSERT_NO_FATAL_FAILURE(createEmptyLibrary(path));
    const std::string rows =
        "INSERT INTO containers (containerID, path, format) VALUES "
        "(1, " + quotedFixture("TypariumPress.ttc") + ", 8), "
        "(2, " + quotedFixture("TypariumPair.ttc") + ", 8), "
        "(3, '/nonexistent/Gone.ttc', 8), "
        "(4, " + quotedFixture("TypariumSans-Bold.otf") + ", 3), "
        "(5, " + quotedFixture("TypariumTest-Regular.ttf") + ", 5);";
    ASSERT_TRUE(DBTest::exec(path, QString::fromStdString(rows)));
    const SqlRows expected{{"3"}, {"8"}, {"8"}, {"3"}, {"5"}};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        {
            DBController db(path);
            EXPECT_NE(db.checkIfIsFirstStart().road, DBController::FirstStartResult::Refused);
            db.commitTransaction();
            FontList faces;
            FontContainerList containers;
            EXPECT_TRUE(db._readAllFontsFromDB(&faces, &containers));
            SqlRows loaded;
            for (const FontContainerPtr &container : std::as_const(containers))
                loaded.append({QString::number(container->formatType())});
            EXPECT_EQ(loaded, expected);
        }
        EXPECT_EQ(DBTest::rows(path, "SELECT format FROM containers ORDER BY containerID;"), expected);
    }
}

} // namespace migrationrecord_test

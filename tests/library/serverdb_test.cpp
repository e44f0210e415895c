/*
 * Exercises the database files that a library controller keeps per server: opening by identifier,
 * table layout, bulk insert, batches, activation state and migration. A test opens a database
 * through the controller, writes through the object it gets, and mostly checks the result by
 * reading the file by its path. The identifier ties these together, since the controller's calls
 * take it and the static path function turns it into the file name. The files lie in the
 * application support folder, not in the temporary folder that holds the library, so the tests use
 * different identifiers.
 */
#include "dbtestutil.h"

#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace serverdb_test {

namespace {
struct Server
{
    // Declared before the controller because members are destroyed in reverse order: the
    // controller goes first, and its folder is removed after that.
    QTemporaryDir dir;
    DBController library{dir.filePath("Typarium.tpxdb")};
};

// A container as a list of 42 texts addressed by position. Positions not set here stay null
// strings, and the insert fills in values of its own: no text here is "-1", yet lastActivated is
// read back as -1.
QStringList containerRow(qint64 id, const QString &path)
{
    QStringList row(42);
    row[0] = QString::number(id);
    row[2] = path;
    row[3] = "Family";
    row[4] = "3";
    row[8] = "1";     // information from the server's record
    row[9] = "(c) it's";
    row[28] = "600000000";
    row[31] = "2";
    row[36] = "custom";
    return row;
}

// A face as 20 texts by position. It carries no container ID: the insert takes that from the
// container row the face is paired with, so the faces given with container 12 are stored under 12.
QStringList fontRow(const QString &psName, const QString &languages)
{
    QStringList row(20);
    row[1] = "file.otf";
    row[2] = psName;
    row[11] = "0.8";
    row[12] = "-0.2";
    row[17] = languages;
    row[18] = "5";
    return row;
}
} // namespace

TEST(ServerDatabase, NewFileHasTheServerTablesAtTheCurrentGeneration)
{
    Server s;
    const auto first = s.library.openServerDatabaseWithIdentifier("srv-1.example_A");
    ASSERT_TRUE(first);
    // A second open answers the same object, not a second connection to the file.
    EXPECT_EQ(s.library.openServerDatabaseWithIdentifier("srv-1.example_A"), first);
    const QString path = DBController::serverDatabasePath("srv-1.example_A");
    EXPECT_EQ(path, Paths::applicationSupportDirectory() + "/srv-1.example_A.tpxsdb");
    EXPECT_TRUE(QFileInfo::exists(path));

    // The shared tables are those of a library file.
    QTemporaryDir libDir;
    {
        // The inner block destroys this controller before its file is read for the comparison.
        DBController fresh(libDir.filePath("new.tpxdb"));
        fresh.checkIfIsFirstStart();
        fresh.commitTransaction();
    }
    // The library file serves as the reference, so a column changed in only one of the two layouts
    // fails here without a list to maintain.
    for (const char *table : {"versionInfo", "containers", "fonts", "sourceItems", "setContainers",
                              "smartGroupRules"})
        EXPECT_EQ(DBTest::tableInfo(path, table), DBTest::tableInfo(libDir.filePath("new.tpxdb"), table))
            << table;
    EXPECT_EQ(DBTest::tableInfo(path, "smartSourcesTable"),
              (QStringList{"smartSourceId|INTEGER|-|1", "parentSourceId|INTEGER|0|0",
                           "title|TEXT|''|0", "platform|INTEGER|0|0", "isGlobal|INTEGER|0|0",
                           "matchAll|INTEGER|0|0", "labelColorId|INTEGER|0|0", "comment|TEXT|''|0",
                           "modificationDate|INTEGER|0|0", "createdBy|INTEGER|0|0",
                           "creationDate|INTEGER|0|0", "deleted|INTEGER|0|0"}));
    // Seven are the six tables compared above and smartSourcesTable; a further table would fail
    // the count.
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM sqlite_master WHERE type = 'table';"),
              (SqlRows{{"7"}}));
    EXPECT_EQ(DBTest::rows(path, "SELECT featuresGeneration, count(*) FROM versionInfo;"),
              (SqlRows{{"42", "1"}}));

    // Closing also reaches holders of the pointer: the object still exists through "first", but
    // its statements fail. A later open works again.
    s.library.closeServerDatabaseWithIdentifier("srv-1.example_A");
    EXPECT_FALSE(first->executeSqlQuery("SELECT 1;"));
    EXPECT_TRUE(s.library.openServerDatabaseWithIdentifier("srv-1.example_A"));
}

TEST(ServerDatabase, UnsafeIdentifiersNeverBecomePaths)
{
    Server s;
    // The list holds path parts, separators, white space, a wildcard and a letter outside ASCII.
    // "name\n" catches a pattern whose end anchor also matches before a final line break. 201
    // characters are one too many, as the 200 accepted below show.
    const QStringList unsafe = {"", ".", "..", "../escape", "a/b", "a\\b", "white space",
                                QString(201, 'x'), "name\n", QString::fromUtf8("n\u00e4me"), "*"};
    for (const QString &id : unsafe) {
        EXPECT_FALSE(DBController::isSafeDatabaseIdentifier(id)) << id.toStdString();
        EXPECT_TRUE(DBController::serverDatabasePath(id).isEmpty());
        EXPECT_FALSE(s.library.openServerDatabaseWithIdentifier(id)) << id.toStdString();
    }
    // "../escape" taken as a path would have put its file one level above the support folder, so
    // that is where to look.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(Paths::applicationSupportDirectory()).dir().filePath("escape.tpxsdb")));
    EXPECT_TRUE(DBController::isSafeDatabaseIdentifier(QString(200, 'x')));
    EXPECT_TRUE(DBController::isSafeDatabaseIdentifier("_old.server-2"));
}

TEST(ServerDatabase, BulkInsertReplacesContainersWithTheirFaces)
{
    Server s;
    const auto db = s.library.openServerDatabaseWithIdentifier("bulk");
    ASSERT_TRUE(db);
    ServerInsertOutcome outcome = db->insertServerContainersAndFonts(
        {{containerRow(12, "/a.otf"), {fontRow("A", "12 3 7"), fontRow("B", ""), fontRow("C", "1")}},
         {containerRow(13, "/b.otf"), {fontRow("D", "")}}});
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.containersWritten, 2);
    EXPECT_EQ(outcome.fontsWritten, 4);

    const QString path = DBController::serverDatabasePath("bulk");
    EXPECT_EQ(DBTest::rows(path, "SELECT containerID, path, familyName, format, isMultifile, copyrigth, "
                                 "labelColorID, lastActivated, addedDate, hasLanguageSupportInfo, "
                                 "licenseCount, licenseCustom1, activate FROM containers WHERE containerID = 12;"),
              (SqlRows{{"12", "/a.otf", "Family", "3", "1", "(c) it's", "0", "-1", "600000000", "2",
                        "2", "custom", "0"}}));
    // The languages "12 3 7" come back as "3 7 12": sorted as numbers, since a sort as text would
    // have left 12 in front.
    EXPECT_EQ(DBTest::rows(path, "SELECT psName, rating, labelColorID, ascender, descender, supportedLanguages, "
                                 "opentypeFeatures, disable, comment FROM fonts WHERE containerID = 12 ORDER BY psName;"),
              (SqlRows{{"A", "0", "0", "0.8", "-0.2", "3 7 12", "5", "0", ""},
                       {"B", "0", "0", "0.8", "-0.2", "", "5", "0", ""},
                       {"C", "0", "0", "0.8", "-0.2", "1", "5", "0", ""}}));

    // The same container again replaces its row and all its faces.
    outcome = db->insertServerContainersAndFonts({{containerRow(12, "/moved.otf"), {fontRow("Z", "")}}});
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(DBTest::rows(path, "SELECT containerID, path FROM containers ORDER BY containerID;"),
              (SqlRows{{"12", "/moved.otf"}, {"13", "/b.otf"}}));
    // A, B and C are gone although the second call named only Z, and container 13, which that call
    // did not mention, keeps its face.
    EXPECT_EQ(DBTest::rows(path, "SELECT containerID, psName FROM fonts ORDER BY containerID, psName;"),
              (SqlRows{{"12", "Z"}, {"13", "D"}}));

    // An empty list changes nothing and succeeds.
    EXPECT_TRUE(db->insertServerContainersAndFonts({}).ok);
}

TEST(ServerDatabase, BatchesAlwaysOpenTheirOwnTransaction)
{
    Server s;
    const auto db = s.library.openServerDatabaseWithIdentifier("batch");
    ASSERT_TRUE(db);
    // The failing batch comes first on purpose: SQLite refuses a BEGIN inside an open transaction,
    // so the next batch succeeds only if this one left none open.
    EXPECT_TRUE(db->executeSqlQueryByAddingTransaction("INSERT INTO lastImportedNope VALUES (1);") == false);
    EXPECT_TRUE(db->executeSqlQueryByAddingTransaction("INSERT INTO setContainers VALUES (1, 12);\n"
                                                      "INSERT INTO setContainers VALUES (1, 13);\n"));
    // With a transaction already open, the batch cannot start its own and must fail before its
    // insert runs. The COMMIT then has nothing of set 2 to store, which the last check confirms.
    EXPECT_TRUE(db->executeSqlQuery("BEGIN;"));
    EXPECT_FALSE(db->executeSqlQueryByAddingTransaction("INSERT INTO setContainers VALUES (2, 14);"));
    EXPECT_TRUE(db->executeSqlQuery("COMMIT;"));
    const auto sets = s.library.serverContainersForSetsFromDatabase("batch");
    EXPECT_EQ(sets.value(1), (QList<qint64>{12, 13}));
    EXPECT_FALSE(sets.contains(2));
}

TEST(ServerDatabase, ActivationStateListsDisabledFacesOfActiveContainers)
{
    Server s;
    const auto db = s.library.openServerDatabaseWithIdentifier("state");
    ASSERT_TRUE(db);
    // Container 12 is active and 13 is not. X is an enabled face of the active container and C a
    // disabled face of the inactive one, so neither may be listed.
    ASSERT_TRUE(db->executeSqlQuery(
        "INSERT INTO containers (containerID, path, activate) VALUES (12, '/a', 1), (13, '/b', 0);"
        "INSERT INTO fonts (containerID, psName, disable) VALUES (12, 'A', 1), (12, 'B', 1), "
        "(12, 'X', 0), (13, 'C', 1);"));
    QHash<qint64, QStringList> active;
    ASSERT_TRUE(s.library.containersToActivateForServerDatabase("state", &active));
    EXPECT_EQ(active.size(), 1);
    EXPECT_EQ(active.value(12), (QStringList{"A", "B"}));

    // The two lists are filled independently: the faces come back even though their containers are
    // left out.
    SqlRows containers, fonts;
    s.library._getContainers(containers, fonts, "state");
    EXPECT_EQ(containers.size(), 0); // format is null: not a known format
    EXPECT_EQ(fonts.size(), 4);
    EXPECT_EQ(fonts.first().size(), 21); // every column and the row id
}

TEST(ServerDatabase, MigratesAGeneration36File)
{
    Server s;
    const QString path = DBController::serverDatabasePath("old");
    // The old file is written by hand before the controller has opened anything, so its folder may
    // not exist yet.
    QDir().mkpath(Paths::applicationSupportDirectory());
    ASSERT_TRUE(DBTest::exec(path,
        "CREATE TABLE versionInfo (shortVersion TEXT, bundleVersion TEXT, featuresGeneration INTEGER, neededVersionInfo TEXT);"
        "INSERT INTO versionInfo VALUES ('3.5', '8000', 36, '');"
        "CREATE TABLE containers (containerID INTEGER PRIMARY KEY, path TEXT, format INTEGER);"
        "CREATE TABLE fonts (containerID INTEGER, psName TEXT);"
        "INSERT INTO containers VALUES (1, '/Users/Shared/Typarium Server/old/A.otf', 1), (2, '/x/folder/', 1);"
        "INSERT INTO fonts VALUES (1, 'A'), (2, 'B'), (3, 'C');"));
    ASSERT_TRUE(s.library.openServerDatabaseWithIdentifier("old"));
    // Container 1 now points into the folder with the leading dot, and container 2, whose path
    // ends in a slash, is removed.
    EXPECT_EQ(DBTest::rows(path, "SELECT containerID, path FROM containers;"),
              (SqlRows{{"1", "/Users/Shared/.Typarium Server/old/A.otf"}}));
    // B leaves with container 2, and C leaves because no container 3 exists.
    EXPECT_EQ(DBTest::rows(path, "SELECT psName FROM fonts;"), (SqlRows{{"A"}}));
    // Neither table was in the file as written above, so opening it has created both.
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM sqlite_master WHERE name IN ('smartGroupRules', 'smartSourcesTable');"),
              (SqlRows{{"2"}}));
    EXPECT_EQ(DBTest::rows(path, "SELECT featuresGeneration FROM versionInfo;"), (SqlRows{{"42"}}));
}

TEST(ServerDatabase, FileThatCannotBeOpenedAnswersNull)
{
    Server s;
    // A folder takes the name of the database file, which SQLite cannot open as a database.
    QDir().mkpath(Paths::applicationSupportDirectory() + "/folder.tpxsdb");
    EXPECT_FALSE(s.library.openServerDatabaseWithIdentifier("folder"));
    // Asked twice so that a failed open is not remembered as an open database.
    EXPECT_FALSE(s.library.openServerDatabaseWithIdentifier("folder"));
    QHash<qint64, QStringList> active;
    // Failure is told apart from a database with nothing active, which would also leave the hash
    // empty.
    EXPECT_FALSE(s.library.containersToActivateForServerDatabase("folder", &active));
}

} // namespace serverdb_test

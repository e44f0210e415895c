/*
 * Builds library files in the layouts of earlier generations and lets checkIfIsFirstStart()
 * migrate or refuse them. The helpers produce the SQL for the old tables and rows, which is run on
 * the file before a controller opens it, and the row a container must have afterwards. The
 * migration test compares the column layout with a newly created file and the contents with values
 * that depend on the generation, since a file only goes through the steps it has not had yet. The
 * refusal tests check the alert and that the containers table keeps its layout.
 */
#include "dbtestutil.h"

#include "library/dbcontroller.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dbmigration_test {

namespace {

// The library file of an earlier release at the given generation: the columns that the
// migration adds are absent from files older than the step that adds them.
QString oldGenerationSql(int g)
{
    // These 29 columns are common to all generations built here. The steps below append 13 more,
    // which gives the 42 of a current file.
    QStringList containers = {
        "containerID INTEGER PRIMARY KEY", "count", "path TEXT", "familyName TEXT",
        "format INTEGER", "encoding INTEGER", "fontID INTEGER", "isBroken INTEGER",
        "isMultifile INTEGER", "copyrigth TEXT", "version TEXT", "trademark TEXT",
        "description TEXT", "manufacturer TEXT", "vendorURL TEXT", "designer TEXT",
        "designerURL TEXT", "license TEXT", "licenseURL TEXT", "isInSystemFolder INTEGER",
        "isSystemFont INTEGER", "alias BLOB", "comment TEXT DEFAULT ''", "vendorID INTEGER",
        "windowsFamily TEXT", "embeddingRights INTEGER", "labelColorID INTEGER",
        "lastActivated INTEGER", "addedDate INTEGER"};
    QStringList fonts = {"containerID INTEGER", "fileName TEXT", "psName TEXT", "fullName TEXT",
                         "familyName TEXT", "uniqueName TEXT", "style TEXT", "isBroken INTEGER",
                         "rating INTEGER", "comment TEXT DEFAULT ''", "labelColorID INTEGER",
                         "ascender REAL", "descender REAL"};
    // Each condition names the first generation that already has the columns; for a lower g the
    // migration must add them. They are appended in rising order because SQLite's ADD COLUMN also
    // appends, so both ways lead to the same column order. For g = 30, fonts has 18 columns and
    // containers 30.
    if (g >= 20) {
        containers << "activate INTEGER DEFAULT 0";
        fonts << "disable INTEGER DEFAULT 0";
    }
    if (g >= 29)
        fonts << "taggingUsages TEXT DEFAULT ''" << "taggingThemes TEXT DEFAULT ''"
              << "taggingCategories TEXT DEFAULT ''";
    if (g >= 30)
        fonts << "supportedLanguages TEXT DEFAULT ''";
    if (g >= 32)
        containers << "hasLanguageSupportInfo INTEGER DEFAULT 0";
    if (g >= 34)
        containers << "licenseCount INTEGER DEFAULT 0" << "licenseName TEXT DEFAULT ''"
                   << "licenseLocation TEXT DEFAULT ''" << "licenseComment TEXT DEFAULT ''";
    if (g >= 35)
        fonts << "opentypeFeatures INTEGER DEFAULT 0" << "aatFeatures INTEGER DEFAULT 0";
    if (g >= 36)
        containers << "isNimbrel INTEGER DEFAULT 0";
    if (g >= 38)
        for (int i = 1; i <= 5; ++i)
            containers << QStringLiteral("licenseCustom%1 TEXT DEFAULT ''").arg(i);
    if (g >= 39)
        containers << "bookmarkData BLOB DEFAULT NULL";

    QString sql = QStringLiteral("CREATE TABLE containers (%1);\nCREATE TABLE fonts (%2);\n")
                      .arg(containers.join(", "), fonts.join(", "));
    sql += "CREATE TABLE versionInfo (shortVersion TEXT, bundleVersion TEXT, featuresGeneration INTEGER, neededVersionInfo TEXT);\n";
    // The version 3.0 is read back later through lastDBOpenerVersion(). The empty last value asks
    // for no minimum version.
    sql += QStringLiteral("INSERT INTO versionInfo VALUES ('3.0', '100', %1, '');\n").arg(g);
    sql += "CREATE TABLE sourceItems (serialID INTEGER, type INTEGER, title TEXT, labelColorID INTEGER DEFAULT 0, sortDirection INTEGER DEFAULT 0, specialFlag INTEGER DEFAULT 0, selectedColumnIdentifier TEXT DEFAULT 'main', comment TEXT DEFAULT '', parentSerialID INTEGER DEFAULT 0);\n"
           "CREATE TABLE setContainers (serialID INTEGER, containerID INTEGER);\n"
           "CREATE TABLE smartGroupRules (serialID INTEGER, baseCriteria INTEGER, subCriteria INTEGER, value TEXT);\n"
           "CREATE TABLE lastImported (containerID INTEGER);\n"
           "CREATE TABLE fontRequestRules (ignore INTEGER, app TEXT, font TEXT, active INTEGER);\n";
    if (g >= 20)
        sql += "CREATE TABLE applicationSetPaths (serialID INTEGER, path TEXT);\n";
    // The tagging tables start at the same generation as the three tagging columns of fonts, so a
    // file has both or neither.
    if (g >= 29)
        sql += "CREATE TABLE tagging_usages (usageID INTEGER PRIMARY KEY, isVelmora INTEGER DEFAULT 0, velmoraID INTEGER DEFAULT 0, sorting INTEGER DEFAULT 0, name TEXT DEFAULT '');\n"
               "CREATE TABLE tagging_themes (themeID INTEGER PRIMARY KEY, isVelmora INTEGER DEFAULT 0, velmoraID INTEGER DEFAULT 0, sorting INTEGER DEFAULT 0, name TEXT DEFAULT '');\n"
               "CREATE TABLE tagging_categories (categoryID INTEGER PRIMARY KEY, isVelmora INTEGER DEFAULT 0, velmoraID INTEGER DEFAULT 0, sorting INTEGER DEFAULT 0, name TEXT DEFAULT '');\n";
    return sql;
}

// Only these two values differ between the test rows; the others are constant or derived from the
// id.
struct Container
{
    qint64 id;
    QString path;
};

QString insertContainer(const Container &c)
{
    // The id fills every %1, so id 2 gives 'Family 2' and '(c) 2'. The path goes in last, so that
    // a percent sign in it cannot be taken for a place still to be filled. Its apostrophes are
    // doubled for SQL. Columns not listed stay NULL.
    return QStringLiteral("INSERT INTO containers (containerID, count, path, familyName, format, "
                          "isBroken, copyrigth, comment, vendorID, labelColorID, lastActivated, "
                          "addedDate) VALUES (%1, 3, '%2', 'Family %1', 1, 0, '(c) %1', 'note', "
                          "1094992453, 2, 100, 200);\n")
        .arg(c.id).arg(QString(c.path).replace("'", "''"));
}

// Every column of a migrated container row: the values written above, then the defaults
// of the added columns.
QStringList expectedContainer(const Container &c, const QString &path, bool nimbrel)
{
    // The values follow the column order of the table, because the test compares them with SELECT
    // *. The first ten run from containerID to copyrigth.
    const QString id = QString::number(c.id);
    QStringList row = {id, "3", path, "Family " + id, "1", QString(), QString(), "0", QString(),
                       "(c) " + id};
    for (int i = 0; i < 11; ++i)
        row << QString(); // version .. isSystemFont
    // From alias to addedDate, which completes the 29 original columns.
    row << QString() << "note" << "1094992453" << QString() << QString() << "2" << "100" << "200";
    // activate, hasLanguageSupportInfo, licenseCount, the three license texts and isNimbrel, the
    // only added column whose value depends on the row.
    row << "0" << "0" << "0" << "" << "" << "" << (nimbrel ? "1" : "0");
    // The five licenseCustom columns, then bookmarkData, which stays NULL.
    row << "" << "" << "" << "" << "" << QString();
    return row;
}

} // namespace

// The parameter is the generation of the file to migrate.
class LibraryMigration : public testing::TestWithParam<int>
{
};

TEST_P(LibraryMigration, ReachesTheCurrentGenerationRowByRow)
{
    const int g = GetParam();
    QTemporaryDir dir;
    // A data home whose name holds LIKE wildcards: a pattern built from it must match only
    // itself.
    const QString dataHome = dir.filePath("da_ta%");
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    QDir().mkpath(dataHome);
    // Read as a LIKE pattern, da_ta% also matches daXtaYZ: the underscore stands for X and the
    // percent sign for YZ. Container 5 lies there and would be marked too if the wildcards were
    // not escaped.
    const QString wildcardTwin = dir.filePath("daXtaYZ");

    // A container file reached through a symbolic link to its folder.
    QDir().mkpath(dir.filePath("real"));
    // The file must exist, if only empty, because canonicalFilePath() returns an empty string for
    // a missing one.
    QFile(dir.filePath("real/Linked.otf")).open(QIODevice::WriteOnly);
    QFile::link(dir.filePath("real"), dir.filePath("link"));

    // One case each: a missing file, a file behind a link, a streamed file in the data home, a
    // file in the data home but outside .streamed, and a streamed file in the twin folder.
    const QList<Container> containers = {
        {1, "/nowhere/A.ttf"},
        {2, dir.filePath("link/Linked.otf")},
        {3, dataHome + "/.streamed/S.otf"},
        {4, dataHome + "/plain/P.otf"},
        {5, wildcardTwin + "/.streamed/T.otf"},
    };
    QString sql = oldGenerationSql(g);
    for (const Container &c : containers)
        sql += insertContainer(c);
    // The brackets in the name and the two rules that differ only in their value are material for
    // steps that rewrite stored data, checked at the end.
    sql += "INSERT INTO fonts (containerID, fileName, psName, rating, ascender) VALUES (1, 'A.ttf', 'Serif-Bold[1]', 4, 0.75);\n"
           "INSERT INTO smartGroupRules VALUES (7, 1001, 99, '0');\n"
           "INSERT INTO smartGroupRules VALUES (7, 1001, 99, '3');\n";
    const QString path = dir.filePath("Typarium.tpxdb");
    ASSERT_TRUE(DBTest::exec(path, sql));

    // The reference layout: a new file.
    QTemporaryDir newDir;
    {
        DBController fresh(newDir.filePath("new.tpxdb"));
        fresh.checkIfIsFirstStart();
        fresh.commitTransaction();
    }

    DBController db(path);
    const auto result = db.checkIfIsFirstStart();
    ASSERT_EQ(result.road, DBController::FirstStartResult::Migrated) << result.alertMessage.toStdString();
    EXPECT_FALSE(db._databaseIsUpdating());
    EXPECT_EQ(db.needsReindexForSpotlight(), g < 40);
    // This is the version the old file carried before the migration.
    EXPECT_EQ(db.lastDBOpenerVersion(), "3.0");

    for (const char *table : {"containers", "fonts", "applicationSetPaths", "tagging_usages",
                              "tagging_themes", "tagging_categories", "versionInfo"}) {
        // Names, types and order as in a new file (defaults of added columns may differ).
        auto strip = [](QStringList info) {
            // Keeps the first two fields: "activate|INTEGER|0|0" becomes "activate|INTEGER".
            for (QString &c : info)
                c = c.section('|', 0, 1);
            return info;
        };
        EXPECT_EQ(strip(DBTest::tableInfo(path, table)),
                  strip(DBTest::tableInfo(newDir.filePath("new.tpxdb"), table)))
            << table;
    }
    // The count of 1 shows that the version row was updated and no second one added.
    EXPECT_EQ(DBTest::rows(path, "SELECT featuresGeneration, neededVersionInfo, count(*) FROM versionInfo;"),
              (SqlRows{{"42", "", "1"}}));

    const SqlRows stored = DBTest::rows(path, "SELECT * FROM containers ORDER BY containerID;");
    ASSERT_EQ(stored.size(), containers.size());
    // The expected path is resolved as well, since the temporary directory may itself lie behind a
    // link.
    const QString resolved = QFileInfo(dir.filePath("real/Linked.otf")).canonicalFilePath();
    EXPECT_EQ(stored[0], expectedContainer(containers[0], containers[0].path, false));
    // Files below generation 41 get the link replaced by the real path; a file at 41 has passed
    // that step and keeps what it stores.
    EXPECT_EQ(stored[1], expectedContainer(containers[1], g < 41 ? resolved : containers[1].path, false));
    // Only the streamed file in the data home is marked, and only when the migration adds the
    // column. From 36 on the column exists and its stored 0 is left alone.
    EXPECT_EQ(stored[2], expectedContainer(containers[2], containers[2].path, g < 36));
    EXPECT_EQ(stored[3], expectedContainer(containers[3], containers[3].path, false));
    EXPECT_EQ(stored[4], expectedContainer(containers[4], containers[4].path, false));

    // Below 26 the brackets are taken out of the name and the digit between them stays.
    const QString psName = g < 26 ? "Serif-Bold1" : "Serif-Bold[1]";
    EXPECT_EQ(DBTest::rows(path, "SELECT * FROM fonts;"),
              (SqlRows{{"1", "A.ttf", psName, QString(), QString(), QString(), QString(), QString(),
                        "4", "", QString(), "0.75", QString(), "0", "", "", "", "", "0", "0"}}));
    // Below 33 the second criterion is rewritten according to the rule's value: 99 becomes 0 for
    // value '0' and 6 for value '3'. Later files keep 99.
    const QString zero = g < 33 ? "0" : "99";
    const QString six = g < 33 ? "6" : "99";
    EXPECT_EQ(DBTest::rows(path, "SELECT * FROM smartGroupRules ORDER BY value;"),
              (SqlRows{{"7", "1001", zero, "0"}, {"7", "1001", six, "3"}}));
    // Below 29 the migration creates the table and fills in its default rows. Later files bring
    // their own table, empty in this test, and no count is expected of them.
    if (g < 29) {
        EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM tagging_usages WHERE isVelmora = 1;"),
                  (SqlRows{{"12"}}));
    }
}

// Range leaves out its end, so this runs generations 15 to 41, 27 in all; 42 is the current one
// and needs no migration.
INSTANTIATE_TEST_SUITE_P(EveryGeneration, LibraryMigration, testing::Range(15, 42));

TEST(LibraryMigrationRefusal, TooOldNewerOrFaultyFilesAreLeftAlone)
{
    struct Case
    {
        const char *name;
        QString sql;
        QString title;
        QString messagePart;
        int exitCode;
    };
    // Generation 14 is one below the oldest that is migrated. The other three would be recent
    // enough, but lack the version table, ask for a higher program version, or have a column that
    // marks them as faulty. Only the last asks for an exit code other than 0.
    const QList<Case> cases = {
        {"generation 14", oldGenerationSql(14), "Warning", "not compatible", 0},
        {"no versionInfo", oldGenerationSql(30) + "DROP TABLE versionInfo;", "Warning", "not compatible", 0},
        {"needs newer", oldGenerationSql(40) + "UPDATE versionInfo SET neededVersionInfo = '99.1';",
         "Error", "needs at least version 99.1", 0},
        {"faulty pre-release", oldGenerationSql(30) + "ALTER TABLE fonts ADD COLUMN supportedLanguagesAreChecked INTEGER;",
         "Error", "kaputtgemacht", -1},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("Typarium.tpxdb");
        ASSERT_TRUE(DBTest::exec(path, c.sql)) << c.name;
        const QStringList before = DBTest::tableInfo(path, "containers");
        DBController db(path);
        const auto result = db.checkIfIsFirstStart();
        EXPECT_EQ(result.road, DBController::FirstStartResult::Refused) << c.name;
        EXPECT_EQ(result.alertTitle, c.title) << c.name;
        EXPECT_TRUE(result.alertMessage.contains(c.messagePart)) << c.name << ": " << result.alertMessage.toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << c.name;
        // The layouts at 14, 30 and 40 lack columns or steps of the current one, so a refusal that
        // came after the first changes to containers could show up here.
        EXPECT_EQ(DBTest::tableInfo(path, "containers"), before) << c.name;
        // The updating flag must be down after a refusal too, not only after a completed
        // migration.
        EXPECT_FALSE(db._databaseIsUpdating());
    }
}

TEST(LibraryMigrationRefusal, OlderNeededVersionIsAccepted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Typarium.tpxdb");
    // A minimum version below the running one is no obstacle: the file goes through the remaining
    // steps from generation 40 like one with an empty value.
    ASSERT_TRUE(DBTest::exec(path, oldGenerationSql(40) + "UPDATE versionInfo SET neededVersionInfo = '0.0.1';"));
    DBController db(path);
    EXPECT_EQ(db.checkIfIsFirstStart().road, DBController::FirstStartResult::Migrated);
}

} // namespace dbmigration_test

/*
 * Checks what DBController makes of a library at its first start: the tables, the default rows,
 * the character names and the settings taken from an unattended plist. A test lets
 * checkIfIsFirstStart() build the file, commits the transaction which that call normally leaves
 * open, and then reads the file by its path through DBTest. The commit has to come before the
 * reading, because another connection does not see open changes. Two tests begin with a prepared
 * file instead, one holding a foreign trigger and view, the other an outdated format. The locale
 * and the user defaults are state of the whole process, not of one test.
 */
#include "dbtestutil.h"
#include "testenv.h"

#include "library/dbcontroller.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dbcontroller_test {

namespace {

QString freshPath(const QTemporaryDir &dir, const char *name = "Typarium.tpxdb")
{
    return dir.filePath(QString::fromLatin1(name));
}

// A new library database, committed.
std::unique_ptr<DBController> createdLibrary(const QString &path)
{
    auto db = std::make_unique<DBController>(path);
    // EXPECT is used because GoogleTest's ASSERT macros return without a value and so do not
    // compile in a function that returns one.
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(db->checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
    // Creation ends with its transaction still open; without this commit a reader using the path
    // would find no tables.
    db->commitTransaction();
    // A caller that ignores the result destroys the controller at once, so nothing of it holds the
    // file when the next connection opens.
    return db;
}

// The tables of a new library database as the schema defines them:
// name|type|default|primary key. "-" is no default.
const std::map<QString, QStringList> &goldenLibrarySchema()
{
    // Each list is compared as a whole, so the order and number of columns count as well as their
    // text. "activate|INTEGER|0|0" reads as type INTEGER, default 0, not part of the primary key;
    // "count||-|0" is a column declared without a type. Defaults appear as SQL text, so '' is an
    // empty string and NULL an explicit default, both different from "-". A column added to the
    // schema has to be added here at the same position.
    static const std::map<QString, QStringList> schema = {
        {"versionInfo", {"shortVersion|TEXT|-|0", "bundleVersion|TEXT|-|0",
                         "featuresGeneration|INTEGER|-|0", "neededVersionInfo|TEXT|-|0"}},
        {"containers",
         {"containerID|INTEGER|-|1", "count||-|0", "path|TEXT|-|0", "familyName|TEXT|-|0",
          "format|INTEGER|-|0", "encoding|INTEGER|-|0", "fontID|INTEGER|-|0",
          "isBroken|INTEGER|-|0", "isMultifile|INTEGER|-|0", "copyrigth|TEXT|-|0",
          "version|TEXT|-|0", "trademark|TEXT|-|0", "description|TEXT|-|0",
          "manufacturer|TEXT|-|0", "vendorURL|TEXT|-|0", "designer|TEXT|-|0",
          "designerURL|TEXT|-|0", "license|TEXT|-|0", "licenseURL|TEXT|-|0",
          "isInSystemFolder|INTEGER|-|0", "isSystemFont|INTEGER|-|0", "alias|BLOB|-|0",
          "comment|TEXT|''|0", "vendorID|INTEGER|-|0", "windowsFamily|TEXT|-|0",
          "embeddingRights|INTEGER|-|0", "labelColorID|INTEGER|-|0",
          "lastActivated|INTEGER|-|0", "addedDate|INTEGER|-|0", "activate|INTEGER|0|0",
          "hasLanguageSupportInfo|INTEGER|0|0", "licenseCount|INTEGER|-|0",
          "licenseName|TEXT|''|0", "licenseLocation|TEXT|''|0", "licenseComment|TEXT|''|0",
          "isNimbrel|INTEGER|0|0", "licenseCustom1|TEXT|''|0", "licenseCustom2|TEXT|''|0",
          "licenseCustom3|TEXT|''|0", "licenseCustom4|TEXT|''|0", "licenseCustom5|TEXT|''|0",
          "bookmarkData|BLOB|NULL|0"}},
        {"fonts",
         {"containerID|INTEGER|-|0", "fileName|TEXT|-|0", "psName|TEXT|-|0",
          "fullName|TEXT|-|0", "familyName|TEXT|-|0", "uniqueName|TEXT|-|0",
          "style|TEXT|-|0", "isBroken|INTEGER|-|0", "rating|INTEGER|-|0",
          "comment|TEXT|''|0", "labelColorID|INTEGER|-|0", "ascender|REAL|-|0",
          "descender|REAL|-|0", "disable|INTEGER|0|0", "taggingUsages|TEXT|''|0",
          "taggingThemes|TEXT|''|0", "taggingCategories|TEXT|''|0",
          "supportedLanguages|TEXT|''|0", "opentypeFeatures|INTEGER|0|0",
          "aatFeatures|INTEGER|0|0"}},
        {"sourceItems",
         {"serialID|INTEGER|-|0", "type|INTEGER|-|0", "title|TEXT|-|0",
          "labelColorID|INTEGER|0|0", "sortDirection|INTEGER|0|0", "specialFlag|INTEGER|0|0",
          "selectedColumnIdentifier|TEXT|'main'|0", "comment|TEXT|''|0",
          "parentSerialID|INTEGER|0|0"}},
        {"setContainers", {"serialID|INTEGER|-|0", "containerID|INTEGER|-|0"}},
        {"smartGroupRules", {"serialID|INTEGER|-|0", "baseCriteria|INTEGER|-|0",
                             "subCriteria|INTEGER|-|0", "value|TEXT|-|0"}},
        {"lastImported", {"containerID|INTEGER|-|0"}},
        {"applicationSetPaths", {"serialID|INTEGER|-|0", "path|TEXT|-|0"}},
        {"fontRequestRules", {"ignore|INTEGER|-|0", "app|TEXT|-|0", "font|TEXT|-|0",
                              "active|INTEGER|-|0"}},
        {"tagging_usages", {"usageID|INTEGER|-|1", "isVelmora|INTEGER|0|0",
                            "velmoraID|INTEGER|0|0", "sorting|INTEGER|0|0", "name|TEXT|''|0"}},
        {"tagging_themes", {"themeID|INTEGER|-|1", "isVelmora|INTEGER|0|0",
                            "velmoraID|INTEGER|0|0", "sorting|INTEGER|0|0", "name|TEXT|''|0"}},
        {"tagging_categories", {"categoryID|INTEGER|-|1", "isVelmora|INTEGER|0|0",
                                "velmoraID|INTEGER|0|0", "sorting|INTEGER|0|0",
                                "name|TEXT|''|0"}},
        {"rightsTest", {"nix|TEXT|-|0"}},
    };
    return schema;
}

} // namespace

TEST(LibraryDatabaseSchema, NewFileMatchesTheSchemaTableByTable)
{
    QTemporaryDir dir;
    const QString path = freshPath(dir);
    createdLibrary(path);
    // Only the tables in the map are compared; a further table in the file goes unnoticed. EXPECT
    // lets the loop go on, so one run names every table that differs.
    for (const auto &[table, columns] : goldenLibrarySchema()) {
        EXPECT_EQ(DBTest::tableInfo(path, table), columns) << table.toStdString();
    }
    // The bundle scripts' tables and the indexes that keep loading linear.
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                 "('fonts_containerID', 'setContainers_serialID', "
                                 "'setContainers_containerID', 'smartGroupRules_serialID');")
                  .value(0).value(0), "4");
}

// A library an earlier release restored whole from a hostile backup keeps the backup's trigger
// and view; the next opening drops them, and a change to the fonts runs no foreign code.
TEST(LibraryDatabaseSchema, TriggersAndViewsBroughtInFromOutsideAreDroppedAtOpening)
{
    QTemporaryDir dir;
    const QString path = freshPath(dir);
    createdLibrary(path);
    // The doubled quotation mark puts a real one into the trigger's name, hostile"one. Dropping it
    // works only if the name is quoted again with that mark doubled; otherwise the DROP statement
    // would be malformed.
    ASSERT_TRUE(DBTest::exec(path, "CREATE TABLE filler (x); "
                                   "CREATE TRIGGER \"hostile\"\"one\" AFTER DELETE ON fonts "
                                   "BEGIN INSERT INTO filler VALUES (1); END; "
                                   "CREATE VIEW grow AS SELECT * FROM fonts;"));
    // Opening alone has to do the clean-up: checkIfIsFirstStart() is not called in this test after
    // the foreign objects are added.
    DBController db(path);
    ASSERT_TRUE(db.isOpen());
    EXPECT_EQ(DBTest::rows(path, "SELECT name FROM sqlite_master WHERE type IN ('trigger', 'view');"),
              SqlRows{});
    // Rows to delete, so that a trigger left behind would have fired.
    ASSERT_TRUE(DBTest::exec(path, "INSERT INTO fonts (containerID, psName) VALUES (1, 'A'), (2, 'B');"));
    ASSERT_EQ(DBTest::rows(path, "SELECT count(*) FROM fonts;"), (SqlRows{{"2"}}));
    ASSERT_TRUE(DBTest::exec(path, "DELETE FROM fonts;"));
    // The trigger fires once for each deleted row, so had it survived, two rows would stand here.
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM filler;"), (SqlRows{{"0"}}));
}

// The start-up leaves a new library's character names for later: they come in their own
// transaction once asked for (also when the creation's transaction is still open), once.
TEST(LibraryDatabaseCreation, DeferredCharacterNamesAreWrittenLater)
{
    // The two characters tell the sources apart: 65 has a Unicode name but no entity, while 160
    // has both and already has a row before the Unicode names arrive.
    const char *names = "SELECT character, unicodeName, htmlName FROM charinfo WHERE character IN (65, 160) "
                        "ORDER BY character;";
    // The first round commits the creation and then fills in the names, which needs a transaction
    // of their own. The second fills them in while the creation's transaction is open, and they
    // become visible with its commit.
    for (const bool committedFirst : {true, false}) {
        SCOPED_TRACE(committedFirst);
        QTemporaryDir dir;
        const QString path = freshPath(dir);
        DBController db(path);
        // Has to be set before the first-start check, which otherwise writes the names as part of
        // the creation.
        db.setDefersCharacterNames(true);
        ASSERT_EQ(db.checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
        if (committedFirst) {
            db.commitTransaction();
            // The entity names of the bundle script are there; the Unicode names are not yet.
            EXPECT_EQ(DBTest::rows(path, names), (SqlRows{{"160", "", "nbsp"}}));
        }
        db.fillDeferredCharacterNames();
        if (!committedFirst)
            db.commitTransaction();
        const SqlRows filled{{"65", "LATIN CAPITAL LETTER A", ""}, {"160", "NO-BREAK SPACE", "nbsp"}};
        EXPECT_EQ(DBTest::rows(path, names), filled);
        // In the first round nobody commits after the filling, so this shows that it closed the
        // transaction it had opened.
        EXPECT_FALSE(db.transactionIsRunning());
        db.fillDeferredCharacterNames(); // nothing left to write
        EXPECT_EQ(DBTest::rows(path, names), filled);
    }
}

TEST(LibraryDatabaseCreation, WritesTheDefaultRows)
{
    QTemporaryDir dir;
    const QString path = freshPath(dir);
    createdLibrary(path);
    EXPECT_EQ(DBTest::rows(path, "SELECT featuresGeneration, neededVersionInfo FROM versionInfo;"),
              (SqlRows{{"42", ""}}));
    EXPECT_EQ(DBTest::rows(path, "SELECT serialID, type, title FROM sourceItems;"),
              (SqlRows{{"1", "6", "Activated Fonts"}}));
    // The first column repeats serialID 1 of the source item above; that number ties a rule to its
    // set.
    EXPECT_EQ(DBTest::rows(path, "SELECT * FROM smartGroupRules;"), (SqlRows{{"1", "100", "0", "1"}}));
    EXPECT_EQ(DBTest::rows(path, "SELECT unicodeName, htmlName FROM charinfo WHERE character IN (65, 160, 8364) ORDER BY character;"),
              (SqlRows{{"LATIN CAPITAL LETTER A", ""}, {"NO-BREAK SPACE", "nbsp"}, {"EURO SIGN", "euro"}}));
    EXPECT_EQ(DBTest::rows(path, "SELECT unicodeName FROM charinfo WHERE character = 10;"),
              (SqlRows{{"LINE FEED (LF)"}}));
    // Every named character of the Unicode data file (controls by their Unicode 1 names) and
    // every character with an HTML entity, as a script counts them from the two files.
    SKIP_WITHOUT_FILE("/usr/share/unicode/UnicodeData.txt", "unicode-data");
    // The expected number is worked out from the installed data file and the bundled script, so it
    // follows whichever Unicode version the system has. Codes are gathered in a set: 160 occurs in
    // both sources and counts once. Names in angle brackets, such as the markers of character
    // ranges, are left out, except controls that have an older name.
    QProcess count;
    count.start(QString::fromStdString(TestPaths::python()),
                {QStringLiteral("-c"), QStringLiteral(R"(
import re, sys
codes = set()
for line in open('/usr/share/unicode/UnicodeData.txt'):
    f = line.split(';')
    if not f[1].startswith('<') or (f[1] == '<control>' and f[10]):
        codes.add(int(f[0], 16))
sql = open(sys.argv[1]).read()
codes.update(int(c) for c in re.findall(r'INTO charinfo VALUES \((\d+),', sql))
print(len(codes))
)"),
                 Paths::resourcesDirectory() + QStringLiteral("/DatabaseInit.sql")});
    ASSERT_TRUE(count.waitForFinished(60000));
    const QByteArray expected = count.readAllStandardOutput().trimmed();
    // Empty output means the script itself failed; its error text is then shown instead of a
    // puzzling mismatch of counts.
    ASSERT_FALSE(expected.isEmpty()) << count.readAllStandardError().toStdString();
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM charinfo;").value(0).value(0),
              QString::fromLatin1(expected));
    // "ADBE" with the first character in the highest byte.
    EXPECT_EQ(DBTest::rows(path, "SELECT vendorName FROM vendorinfo WHERE vendorID = 1094992453;"),
              (SqlRows{{"Adobe"}}));
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM tagging_categories WHERE isVelmora = 1 AND categoryID < 10000;")
                  .value(0).value(0), "12");
}

TEST(LibraryDatabaseCreation, AddsTheLanguageSmartSetAndDropsAnOlderFormat)
{
    QTemporaryDir dir;
    const QString path = freshPath(dir);
    // An older format: faces without containers.
    ASSERT_TRUE(DBTest::exec(path, "CREATE TABLE fonts (a); INSERT INTO fonts VALUES (1);"
                                   "CREATE TABLE versionInfo (x);"));
    // A default-constructed QLocale takes the current default, which is put back right after the
    // creation so that later tests do not run under en_GB.
    const QLocale saved;
    // The title and rule of the language set follow the default locale, so it must be in place
    // before the first-start check.
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    DBController db(path);
    // A file with a fonts table but no containers counts as a new library: the result is Created,
    // not Migrated or Refused.
    EXPECT_EQ(db.checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
    db.commitTransaction();
    QLocale::setDefault(saved);
    EXPECT_EQ(DBTest::rows(path, "SELECT serialID, type, title FROM sourceItems WHERE serialID = 3;"),
              (SqlRows{{"3", "6", "Language supports English"}}));
    // As with the first set, serialID 3 links this rule to its source item.
    EXPECT_EQ(DBTest::rows(path, "SELECT * FROM smartGroupRules WHERE serialID = 3;"),
              (SqlRows{{"3", "1100", "0", "149"}}));
    EXPECT_EQ(DBTest::rows(path, "SELECT count(*) FROM fonts;"), (SqlRows{{"0"}}));
    // The old table had the single column a; 20 is the full width of the current one, so the table
    // was replaced and not merely emptied.
    EXPECT_EQ(DBTest::tableInfo(path, "fonts").size(), 20);
}

TEST(LibraryDatabaseCreation, UnattendedPlistSetsDefaultsButNotMachineKeys)
{
    QTemporaryDir dir;
    const QString plist = dir.filePath("unattended.plist");
    QFile file(plist);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One key of each kind: showMiniWindow is an ordinary preference and is taken over, while
    // fontFolderLocation names a place on the machine and has to be ignored.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>fontFolderLocation</key><string>/elsewhere</string>"
               "<key>showMiniWindow</key><true/></dict></plist>\n");
    // Closing writes out what QFile still buffers; the controller reads the file by its path and
    // could otherwise find it incomplete.
    file.close();
    DBController db(freshPath(dir));
    db.setUnattendedPlistPath(plist);
    EXPECT_EQ(db.checkIfIsFirstStart().road, DBController::FirstStartResult::CreatedUnattended);
    // In the unattended case the creation commits by itself, so a caller must not expect an open
    // transaction as it does after Created.
    EXPECT_FALSE(db.transactionIsRunning());
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.boolForKey("showMiniWindow"));
    // The value is still the folder below the home directory, not /elsewhere from the plist.
    EXPECT_EQ(defaults.stringForKey("fontFolderLocation"),
              Paths::homeDirectory() + "/Typarium/Font Library");

    // An empty file counts as absent: the setup assistant runs in the open transaction.
    QTemporaryDir other;
    QFile empty(other.filePath("unattended.plist"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    empty.close();
    // A second directory is needed because the first one now holds a finished library, which would
    // not count as a first start.
    DBController second(freshPath(other));
    second.setUnattendedPlistPath(empty.fileName());
    EXPECT_EQ(second.checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
    EXPECT_TRUE(second.transactionIsRunning());
}

} // namespace dbcontroller_test

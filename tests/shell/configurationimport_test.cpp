/*
 * Tests taking parts of a saved configuration into a library that has changed since it was saved.
 * The fixture fills a library, saves it as a configuration backup and then alters the library, so
 * a test starts from two known, different states: the saved one in config and the live one in db.
 * Outcomes are read by SQL from the database files, and in one test also from the running source
 * list and rule controller. Refused or stopped imports must leave the live sets as they were and
 * no pending preferences file. Preferences take effect only when that file is applied at the next
 * start.
 */
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "activation/fontquerycontroller.h"
#include "browser/sourcescontroller.h"
#include "platform/paths.h"
#include "sets/configurationimport.h"
#include "shell/backupcontroller.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace configurationimport_test {

namespace {

// The folder has to exist before the copy, as QFile::copy() does not create it. The returned path
// is what importFile() is given.
QString copyFixture(const char *name, const QString &folder)
{
    QDir().mkpath(folder);
    const QString target = folder + u'/' + QLatin1String(name);
    QFile::copy(QString::fromStdString(TestPaths::fixture(name)), target);
    return target;
}

// A library with sets, a folder, a smart set, an application set, a request set and a rule,
// saved as a configuration by the backup; then the library is changed to a set of its own.
struct ConfigurationImportTest : ::testing::Test
{
    // Members are initialised in the order they are declared, so the library exists before the
    // constructor body imports fonts into it.
    DBController &db = createdSharedLibrary();
    QString fonts = Paths::homeDirectory() + "/My Fonts";
    QString config;
    qint64 first = 0;
    qint64 second = 0;

    ConfigurationImportTest()
    {
        const FontContainerPtr a = importFile(copyFixture("TypariumTest-Regular.ttf", fonts));
        const FontContainerPtr b = importFile(copyFixture("TypariumSans-Bold.otf", fonts));
        // EXPECT is used because fatal assertions cannot be used in a constructor. The body
        // therefore goes on after a failed import, and the next two lines use 0 instead of
        // dereferencing a null pointer.
        EXPECT_TRUE(a && b);
        first = a ? a->containerID() : 0;
        second = b ? b->containerID() : 0;
        // The serials are fixed so that later rows can refer to them: 911 lies inside 910, the
        // rule belongs to 920 and the path to 930. Sets 900 and 950 hold the first font and 911
        // the second. The first arg() call fills both places marked %1, and the second call then
        // fills %2.
        EXPECT_TRUE(db.executeSqlQuery(QStringLiteral(
            "INSERT INTO sourceItems (serialID, type, title) VALUES (900, 7, 'Serif');"
            "INSERT INTO sourceItems (serialID, type, title) VALUES (910, 8, 'Work');"
            "INSERT INTO sourceItems (serialID, type, title, parentSerialID) VALUES (911, 7, 'Inner', 910);"
            "INSERT INTO sourceItems (serialID, type, title) VALUES (920, 6, 'Active');"
            "INSERT INTO smartGroupRules VALUES (920, 1, 0, 'x');"
            "INSERT INTO sourceItems (serialID, type, title) VALUES (930, 31, 'Editor');"
            "INSERT INTO applicationSetPaths VALUES (930, '/usr/bin/editor');"
            "INSERT INTO sourceItems (serialID, type, title) VALUES (950, 51, '/usr/bin/app');"
            "INSERT INTO fontRequestRules VALUES (1, 'Writer', 'Arial', 1);"
            "INSERT INTO setContainers VALUES (900, %1);"
            "INSERT INTO setContainers VALUES (911, %2);"
            "INSERT INTO setContainers VALUES (950, %1);")
                                          .arg(first)
                                          .arg(second)));
        // Three keys for three outcomes: one that must be taken over, one that the import does not
        // know, and a folder location that belongs to the installation and must not be taken over.
        UserDefaults &prefs = UserDefaults::standardUserDefaults();
        prefs.setBool(true, "exportPanelMaintainStructure");
        prefs.setString("elsewhere", "someUnknownKey");
        prefs.setString("/their/fonts", "fontFolderLocation");

        std::atomic_bool stop{false};
        BackupController::Options options;
        options.destinationFolder = Paths::homeDirectory() + "/Backups";
        options.configBackup = true;
        QDir().mkpath(options.destinationFolder);
        const BackupController::Result made =
            BackupController::sharedController().createBackupNow(options, stop);
        EXPECT_TRUE(made.ok) << made.error.toStdString();
        config = made.path;

        // From here on the live library differs from the saved one. Of the items inserted above
        // only 950 stays, with its font, and the new set 990 gets the second font. That leaves two
        // rows in setContainers, the count the test with damaged files looks for.
        EXPECT_TRUE(db.executeSqlQuery(QStringLiteral(
            "DELETE FROM sourceItems WHERE type IN (6, 7, 8, 31);"
            "DELETE FROM setContainers WHERE serialID <> 950;"
            "DELETE FROM smartGroupRules; DELETE FROM applicationSetPaths;"
            "DELETE FROM fontRequestRules;"
            "INSERT INTO sourceItems (serialID, type, title) VALUES (990, 7, 'Local');"
            "INSERT INTO setContainers VALUES (990, %1);")
                                          .arg(second)));
        // The opposite of the saved value, so finding true after an import shows that it came from
        // the configuration.
        prefs.setBool(false, "exportPanelMaintainStructure");
        prefs.setString("/my/fonts", "fontFolderLocation");
        // The rules are also held by the running controller. Emptying its list means that rules
        // found there later were brought in by the import.
        FontQueryController::sharedController().setIgnoreList({});
    }
    ~ConfigurationImportTest() override { BackupController::resetShared(); }

    // Reads the live database from its file and not through db, so rows of a transaction that is
    // still open do not show. The test with another writer relies on this.
    QStringList rows(const QString &sql)
    {
        return sqliteLines(db.databasePath(), sql);
    }
    // Titles of the item types that the fixture clears and an import brings in, sorted so that
    // lists from before and after can be compared directly. Type 51 is not among them.
    QStringList sets() { return rows("SELECT title FROM sourceItems WHERE type IN (6, 7, 8, 31) ORDER BY title;"); }

    // Leaves out the last two arguments, a stop flag among them; the test of a stopped import
    // calls ConfigurationImport itself to pass one.
    ConfigurationImport::Result run(const ConfigurationImport::Options &options)
    {
        return ConfigurationImport().run(config, options, db, &FontController::sharedController(),
                                         Paths::pendingPreferencesFilePath());
    }
};

// Chooses all five parts, so tests differ only in whether the library's own sets are replaced or
// kept.
ConfigurationImport::Options everything(bool replace)
{
    ConfigurationImport::Options options;
    options.fontRequests = options.preferences = options.sets = options.smartSets =
        options.applicationSets = true;
    options.replace = replace;
    return options;
}

} // namespace

TEST(ConfigurationImportOptions, ContinueAndApplicationSetsWarning)
{
    // Nothing is chosen by default, so there is nothing to continue with; one part is enough. The
    // warning applies to application sets that are added and goes away once replace is set.
    ConfigurationImport::Options options;
    EXPECT_FALSE(options.canContinue());
    options.applicationSets = true;
    EXPECT_TRUE(options.canContinue());
    EXPECT_TRUE(options.showsApplicationSetsWarning());
    options.replace = true;
    EXPECT_FALSE(options.showsApplicationSetsWarning());
}

TEST_F(ConfigurationImportTest, ReplacingTakesSetsRulesAndOnlyKnownPreferences)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    // Created before the import, so it stands for a source list that was already running when the
    // database changed beneath it.
    SourcesController sources(nullptr);
    const ConfigurationImport::Result result = run(everything(true));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(result.needsRestart);

    // The library now holds what the configuration holds, and its own set is gone.
    const QString saved = ConfigurationImport::databasePath(config);
    // Each query runs on the live and the saved database and must print the same lines; the ORDER
    // BY keeps row order out of the comparison. Fonts in sets are matched by set title and not by
    // serial.
    for (const char *sql :
         {"SELECT title, type, parentSerialID FROM sourceItems WHERE type IN (6, 7, 8, 31) ORDER BY title;",
          "SELECT s.title, c.containerID FROM setContainers AS c, sourceItems AS s WHERE "
          "s.serialID = c.serialID ORDER BY s.title, c.containerID;",
          "SELECT baseCriteria, value FROM smartGroupRules ORDER BY 1, 2;",
          "SELECT path FROM applicationSetPaths ORDER BY path;",
          "SELECT ignore, app, font, active FROM fontRequestRules ORDER BY 2, 3;"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(rows(sql), sqliteLines(saved, sql));
    }
    EXPECT_FALSE(sets().contains("Local"));
    EXPECT_TRUE(rows("SELECT title FROM sourceItems WHERE type = 51;").contains("/usr/bin/app"));
    // The table alone is not enough: the running controller must have the rules too, as many as
    // were saved, with the one for Arial among them.
    const QList<FontQueryController::Rule> rules = FontQueryController::sharedController().ignoreList();
    EXPECT_EQ(rules.size(), sqliteLines(saved, "SELECT * FROM fontRequestRules;").size());
    EXPECT_TRUE(std::any_of(rules.begin(), rules.end(),
                            [](const FontQueryController::Rule &r) { return r.value("font") == "Arial"; }));

    // The running source list shows the imported sets after its reload.
    sources.reloadSetsFromDatabase(true);
    QStringList shown;
    for (const SourceItemPtr &item : sources.normalSetsSet()->subSets())
        shown << item->title();
    shown.sort();
    // Only sets at the top level are looked for. Inner has Work as its parent, so it is not
    // expected here.
    EXPECT_TRUE(shown.contains("Active") && shown.contains("Serif") && shown.contains("Work"));
    EXPECT_FALSE(shown.contains("Local"));
    ASSERT_EQ(sources.applicationRootSet()->subSets().size(), 1);

    // Preferences arrive at the next start: known keys only, this installation's folder kept.
    ASSERT_TRUE(BackupController::applyPendingPreferences());
    // Read after the pending file was applied. The saved true wins over the live false, while the
    // folder stays /my/fonts and not /their/fonts. The fixture set someUnknownKey in these same
    // preferences and did not remove it, so the check also needs that old value to be gone.
    UserDefaults &prefs = UserDefaults::standardUserDefaults();
    EXPECT_TRUE(prefs.boolForKey("exportPanelMaintainStructure"));
    EXPECT_FALSE(prefs.hasUserValueForKey("someUnknownKey"));
    EXPECT_EQ(prefs.stringForKey("fontFolderLocation"), "/my/fonts");
}

TEST_F(ConfigurationImportTest, AddingKeepsTheLibrarysOwnSets)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    ConfigurationImport::Options options;
    // The only part chosen, with replace left at its default: the saved sets join Local, and the
    // smart set Active stays behind.
    options.sets = true;
    const ConfigurationImport::Result result = run(options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Preferences were not chosen, so there is nothing that has to wait for a restart, and no
    // pending file may appear either.
    EXPECT_FALSE(result.needsRestart);
    const QStringList after = sets();
    for (const char *title : {"Inner", "Local", "Serif", "Work"})
        EXPECT_TRUE(after.contains(title)) << title;
    EXPECT_FALSE(after.contains("Active")) << "smart sets were not asked for";
    EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
}

// Damaged or hostile configurations are refused before anything changes, each with its
// reason, and quickly: nothing of the file runs, and sizes and formats are checked before a
// byte of it is read.
TEST_F(ConfigurationImportTest, DamagedOrHostileConfigurationChangesNothing)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    const QString database = ConfigurationImport::databasePath(config);
    const QString preferences = ConfigurationImport::preferencesPath(config);
    const QString saved = database + ".saved";
    const QString savedPreferences = preferences + ".saved";
    // Intact copies from which every round starts. Without them the damage of one round would
    // carry over to the next.
    ASSERT_TRUE(QFile::copy(database, saved));
    ASSERT_TRUE(QFile::copy(preferences, savedPreferences));
    // Counts to 10000000000 row by row, far longer than a test can wait. It is put where an import
    // that ran the file's own SQL would meet it, so merely coming to an end is part of the result.
    const QString endless = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                            "WHERE x < 10000000000) SELECT count(*) FROM c";
    // Puts back both files and then applies one kind of damage. A name that matches no branch,
    // such as "none", just puts them back, which the last check uses.
    const auto damage = [&](const QString &kind) {
        // Both must go first, because QFile::copy() does not overwrite. This also clears away a
        // FIFO left by the round before.
        for (const QString &path : {database, preferences})
            QFile::remove(path);
        QFile::copy(saved, database);
        QFile::copy(savedPreferences, preferences);
        // QFile::copy() carries the permissions over as well. The kinds that alter the database by
        // SQL need it to be writable.
        QFile::setPermissions(database, QFile::ReadOwner | QFile::WriteOwner);
        if (kind == "missing") {
            QFile::remove(database);
        } else if (kind == "garbage") {
            // Has a plausible size but does not begin with the header that marks an SQLite file.
            QFile file(database);
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            file.write(QByteArray(8192, 'x'));
        } else if (kind == "4 GB database" || kind == "3 GB preferences") {
            QFile file(kind == "4 GB database" ? database : preferences);
            // ReadWrite keeps the content, where WriteOnly alone would empty the file. The
            // beginning therefore stays valid and only the size is wrong.
            file.open(QIODevice::ReadWrite);
            // The LL suffix makes the product 64 bits wide: 4 times 1024 cubed is 4294967296, too
            // large for a 32-bit int. Growing a file this way writes no data, so on most file
            // systems it takes up little space.
            file.resize((kind == "4 GB database" ? 4LL : 3LL) * 1024 * 1024 * 1024);
        } else if (kind == "FIFO database") {
            // The name must be free, or mkfifo() fails. Opening a FIFO for reading normally blocks
            // until a writer comes, so an import that opened it without looking at the file type
            // first would hang.
            QFile::remove(database);
            ::mkfifo(QFile::encodeName(database).constData(), 0600);
        } else if (kind == "no table") {
            sqliteLines(database, "DROP TABLE setContainers;");
        } else if (kind == "view") {
            // The table gets another name and a view takes its place, so reading sourceItems looks
            // ordinary but would set off the endless count.
            sqliteLines(database, "ALTER TABLE sourceItems RENAME TO sourceItems_real;"
                                  "CREATE VIEW sourceItems AS SELECT * FROM sourceItems_real, (" + endless + ");");
        } else if (kind == "trigger") {
            // The merge renumbers the serials that collide with the library's.
            sqliteLines(database, "CREATE TRIGGER hostile AFTER UPDATE ON sourceItems BEGIN SELECT (" + endless + "); END;");
        }
    };
    const QStringList before = sets();
    for (const char *how : {"missing", "garbage", "4 GB database", "3 GB preferences", "FIFO database",
                            "no table", "view", "trigger"}) {
        SCOPED_TRACE(how);
        damage(QLatin1String(how));
        const ConfigurationImport::Result result = run(everything(true));
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(sets(), before);
        // The rows of 950 and 990 from the fixture. Even with replace chosen, nothing may be
        // deleted before the configuration has been accepted.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM setContainers;"), QStringList{"2"});
        // Views and triggers of the configuration must not find their way into the library's own
        // schema.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM sqlite_master WHERE type IN ('trigger', 'view');"),
                  QStringList{"0"});
        EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
    }
    // The counterpart to the rounds above: with the files put back the same import succeeds, so
    // the refusals were due to the damage and not to the setup.
    damage("none");
    EXPECT_TRUE(run(everything(true)).ok);
}

// Columns of their own (a newer release's, say) are left out; the rows still come over.
TEST_F(ConfigurationImportTest, ColumnsTheLibraryDoesNotKnowAreLeftOut)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    // Gives each saved item a value in a column that the library's table lacks, so copying rows
    // with all their columns would not fit the library.
    sqliteLines(ConfigurationImport::databasePath(config),
                "ALTER TABLE sourceItems ADD COLUMN extra; UPDATE sourceItems SET extra = 'theirs';");
    ConfigurationImport::Options options;
    options.sets = true;
    const ConfigurationImport::Result result = run(options);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(sets().contains("Serif"));
    // A negative index means that the name is nowhere in the table's description: the import must
    // not widen the library's table to make the rows fit.
    EXPECT_TRUE(rows("PRAGMA table_info(sourceItems);").join(' ').indexOf("extra") < 0);
}

// Cancel while the configuration is read: nothing changes and the result says so.
TEST_F(ConfigurationImportTest, AStoppedImportChangesNothing)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    const QStringList before = sets();
    // Set before the import starts, so the outcome does not depend on when a cancel arrives.
    const std::atomic_bool stop{true};
    // The empty braces stand in for the argument before the stop flag, which has to be given a
    // value for the flag to be passed at all.
    const ConfigurationImport::Result result =
        ConfigurationImport().run(config, everything(true), db, &FontController::sharedController(),
                                  Paths::pendingPreferencesFilePath(), {}, &stop);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("stopped")) << result.error.toStdString();
    EXPECT_EQ(sets(), before);
    EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
}

// A long run of another writer (the first import) is under way: the import neither commits
// it nor mixes into it, but refuses; once it has ended the import goes through.
TEST_F(ConfigurationImportTest, RefusedWhileAnotherWriterHoldsItsTransaction)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    const QStringList before = sets();
    // Opened on the same db object that the import is given, so a commit or rollback by the import
    // would end this transaction and take the pending row with it.
    db.beginTransaction();
    ASSERT_TRUE(db.transactionIsRunning());
    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral(
        "INSERT INTO sourceItems (serialID, type, title) VALUES (991, 7, 'Pending');")));

    const ConfigurationImport::Result refused = run(everything(true));
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(db.transactionIsRunning()) << "the other writer's transaction was ended";
    // Read from the file, outside the transaction: Pending would appear here only if the import
    // had committed it.
    EXPECT_EQ(sets(), before) << "the other writer's rows were committed";
    EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));

    // The writer's own commit keeps its rows; then the import runs.
    db.commitTransaction();
    EXPECT_TRUE(sets().contains("Pending"));
    // Adds without replacing, so the row just committed is not at stake. Success here shows that
    // the refusal was due to the open transaction and that nothing of it lingers.
    ConfigurationImport::Options options;
    options.sets = true;
    const ConfigurationImport::Result done = run(options);
    ASSERT_TRUE(done.ok) << done.error.toStdString();
    EXPECT_TRUE(sets().contains("Serif"));
}

} // namespace configurationimport_test

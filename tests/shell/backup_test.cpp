/*
 * Makes backups of a font library and restores them, from the archive as written or from a
 * rewritten copy. Most tests import copied font files, let the controller write an archive or a
 * configuration folder, then restore it into a folder under the home directory. Outcomes are
 * checked from outside the controller: SQL on the database file, file digests, directory listings
 * and a Python zip reader. The controller, library, font manager and preferences are shared
 * objects, so the fixture creates the library first and resets the backup controller last. A
 * failed restore is judged by what it leaves alone: the database bytes, the destination folder and
 * the pending preferences file.
 */
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "library/dbschema.h"
#include "platform/fontmanager.h"
#include "platform/paths.h"
#include "shell/backupcontroller.h"
#include "additions/userdefaults.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace backup_test {

namespace {

// Reads the whole file and hashes it, so contents can be compared without keeping a copy. Tests of
// failing restores take one digest of the database before the call and one after it; equal values
// mean that the file holds the same bytes.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Makes the folder and its parents first, because QFile::copy() does not create them.
// QFile::copy() does not overwrite either, so a file of that name already in the folder stays as
// it is.
QString copyFixture(const char *name, const QString &folder)
{
    QDir().mkpath(folder);
    const QString target = folder + u'/' + QLatin1String(name);
    QFile::copy(QString::fromStdString(TestPaths::fixture(name)), target);
    return target;
}

// Runs a short Python program with the arguments; its standard output.
QString python(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // With -c the program is a single argument and the rest arrive as sys.argv[1] onwards. They go
    // as a list without a shell, so spaces and brackets in backup names need no quoting.
    process.start(QString::fromStdString(TestPaths::python()), QStringList{"-c", program} + arguments);
    process.waitForFinished(60000);
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and this
    // one returns text. An uncaught Python exception gives a non-zero exit code, and its traceback
    // on standard error becomes the failure message.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each test gets a new fixture. The stop flag stays false, so calls that take it run to their end;
// a std::atomic_bool cannot be copied, so the controller is given this very object.
struct Backup : ::testing::Test
{
    BackupController &backups = BackupController::sharedController();
    std::atomic_bool stop{false};
    // The space in the name means that stored paths and archive entries are tried with one.
    QString fonts = Paths::homeDirectory() + "/My Fonts";
    QString out = Paths::homeDirectory() + "/Backups";

    Backup()
    {
        createdSharedLibrary();
        // The backup destination exists before a test names it in its options; the fonts folder is
        // left to copyFixture(), which makes it on first use.
        QDir().mkpath(out);
    }
    // Runs after each test on the fixture, passed or failed. The reference in backups was taken
    // before this reset and must not be used after it.
    ~Backup() override { BackupController::resetShared(); }
};

} // namespace

// The full round trip. Four fonts are imported and one loses its file before the backup, so three
// rows and five files come back: the .ttf, the .ttc, and the .pfb with its two metrics files.
TEST_F(Backup, FullBackupRestoresFontsRowsAndPreferencesIntoTheChosenFolder)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    const FontContainerPtr test = importFile(copyFixture("TypariumTest-Regular.ttf", fonts));
    const FontContainerPtr pair = importFile(copyFixture("TypariumPair.ttc", fonts));
    const FontContainerPtr type1 = importFile(copyFixture("TypariumSans-Bold.pfb", fonts));
    // The .pfm and .afm are copied after the .pfb was imported and are not imported themselves, so
    // they have no rows: the count below is 4, not 6. They still have to travel with the .pfb.
    copyFixture("TypariumSans-Bold.pfm", fonts);
    copyFixture("TypariumSans-Bold.afm", fonts);
    const FontContainerPtr gone = importFile(copyFixture("TypariumSans-Bold.otf", fonts + "/gone"));
    ASSERT_TRUE(test && pair && type1 && gone);
    // The file goes but its row stays, so the backup meets a container with nothing on disk. Its
    // name must be absent from the archive, and the library has 4 rows before the restore and 3
    // after it.
    QDir(fonts + "/gone").removeRecursively();
    UserDefaults::standardUserDefaults().setString("Tuesday", "someUserChoice");
    const QString database = DBController::sharedController().databasePath();
    ASSERT_EQ(sqliteLines(database, "SELECT COUNT(*) FROM containers;"), QStringList{"4"});

    BackupController::Options options;
    options.destinationFolder = out;
    // With both flags set the result is one .tpxbackup file; with configBackup alone it is a
    // .tpxconfig folder.
    options.configBackup = options.fullBackup = true;
    const BackupController::Result made = backups.createBackupNow(options, stop);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    EXPECT_EQ(made.path, out + "/Typarium (" + BackupController::dateForName() + ").tpxbackup");
    // Only the archive: no configuration folder beside it, no work files left.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(made.path).fileName()});
    // The archive's layout, read by an independent zip reader.
    const QString names = python("import sys, zipfile; print('\\n'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))",
                                 {made.path});
    // The names are sorted and joined by newlines, so an entry has a newline before it unless it
    // is the first; the two patterns cover both cases. Either match also means that the database
    // lies at the root of the archive and not in a folder.
    EXPECT_TRUE(names.contains("\nFontDatabase.db\n") || names.startsWith("FontDatabase.db\n")) << names.toStdString();
    EXPECT_TRUE(names.contains("com.velmora.Typarium.plist"));
    // The leading slash in the pattern shows that fonts lie in a folder inside the archive, unlike
    // the database.
    EXPECT_TRUE(names.contains("/TypariumTest-Regular.ttf"));
    EXPECT_TRUE(names.contains("/TypariumSans-Bold.pfm"));
    EXPECT_FALSE(names.contains("TypariumSans-Bold.otf"));

    // A second backup the same day takes the next name.
    const BackupController::Result second = backups.createBackupNow(options, stop);
    ASSERT_TRUE(second.ok);
    // The first name is taken, so a 2 follows the closing bracket directly. The first archive must
    // stay as it was, since it is the one restored below.
    EXPECT_EQ(second.path, out + "/Typarium (" + BackupController::dateForName() + ")2.tpxbackup");

    // Restored into a folder that holds something: the fonts go into "Typarium Fonts".
    const QString chosen = Paths::homeDirectory() + "/Restored";
    QDir().mkpath(chosen);
    // The temporary QFile creates an empty file and closes it at the end of the statement. That
    // one file is enough to make the chosen folder non-empty.
    QFile(chosen + "/notes.txt").open(QIODevice::WriteOnly);
    // The library still holds its four rows at this point. Finding 3 afterwards, and not 7, shows
    // that the backup's rows replaced them and were not added.
    const BackupController::Result restored = backups.restoreBackupNow(made.path, chosen, stop);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    EXPECT_EQ(restored.path, chosen + "/Typarium Fonts");
    const QStringList paths = sqliteLines(database, "SELECT path FROM containers ORDER BY path;");
    ASSERT_EQ(paths.size(), 3);
    for (const QString &path : paths) {
        // Stored paths must be rewritten to the new place. The slash at the end keeps a sibling
        // folder whose name merely starts the same from matching.
        EXPECT_TRUE(path.startsWith(restored.path + "/")) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    QStringList restoredFiles;
    // Searches subfolders and hidden files, so the checks hold however the fonts are arranged
    // below the restored folder and a stray hidden file is noticed too.
    for (QDirIterator it(restored.path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        restoredFiles << it.next();
    // Only the fonts: the backup's database and preferences went no further than the work folder.
    for (const QString &file : restoredFiles)
        EXPECT_TRUE(file.endsWith(".ttf") || file.endsWith(".ttc") || file.contains("TypariumSans-Bold."))
            << file.toStdString();
    // Each file is looked up by its name in whatever folder it landed, then compared with the
    // source in the fonts folder, which was not removed.
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumPair.ttc", "TypariumSans-Bold.pfb",
                             "TypariumSans-Bold.pfm", "TypariumSans-Bold.afm"}) {
        const auto match = std::find_if(restoredFiles.begin(), restoredFiles.end(),
                                        [&](const QString &f) { return f.endsWith(u'/' + QLatin1String(name)); });
        // Has to end the test here, because the next line dereferences match and the end iterator
        // must not be dereferenced.
        ASSERT_NE(match, restoredFiles.end()) << name;
        EXPECT_EQ(digestOf(*match), digestOf(fonts + u'/' + QLatin1String(name))) << name;
    }
    // The preferences for the next start name the folder and keep the user's choices.
    ASSERT_TRUE(BackupController::applyPendingPreferences());
    // These values are right only after applyPendingPreferences(): the restore leaves its
    // preferences in a pending file. The last check wants that file gone, so that the same values
    // are not applied again at a later start.
    UserDefaults &prefs = UserDefaults::standardUserDefaults();
    // The location is the folder the fonts really went to, with "Typarium Fonts" at its end, and
    // not the folder that was chosen.
    EXPECT_EQ(prefs.stringForKey("fontFolderLocation"), restored.path);
    EXPECT_EQ(prefs.stringForKey("someUserChoice"), "Tuesday");
    EXPECT_TRUE(prefs.boolForKey("standardApplicationSetsInstalled"));
    EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
}

// Without fullBackup the result is an ordinary folder, so its files can be read in place: the
// database and the preferences, and no fonts.
TEST_F(Backup, ConfigurationBackupIsAFolderOfDatabaseAndPreferences)
{
    importFile(copyFixture("TypariumTest-Regular.ttf", fonts));
    BackupController::Options options;
    options.destinationFolder = out;
    options.configBackup = true;
    const BackupController::Result made = backups.createBackupNow(options, stop);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    EXPECT_TRUE(made.path.endsWith(".tpxconfig"));
    QStringList entries = QDir(made.path).entryList(QDir::Files);
    // By default entryList() sorts without regard to case, which puts "com" before "Font". This
    // sort compares character codes, where F is 70 and c is 99, so the database comes first as
    // expected below.
    entries.sort();
    EXPECT_EQ(entries, (QStringList{"FontDatabase.db", "com.velmora.Typarium.plist"}));
    // On Unix, permissions() also reports what the current user may do, as separate flags. The
    // mask keeps just the nine owner, group and other bits, and the expected value is mode 0644.
    const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                        | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(made.path + "/com.velmora.Typarium.plist") & modeBits,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Queries the copy in the backup, not the library: the row of the one imported font must be in
    // it.
    EXPECT_EQ(sqliteLines(made.path + "/FontDatabase.db", "SELECT COUNT(*) FROM containers;"), QStringList{"1"});
}

// Six altered copies of a good archive and one file that is no zip at all. Each copy must be
// refused with a message, and after each the library must be open and its file the same.
TEST_F(Backup, DamagedOrHostileArchivesAreRefusedWithTheLibraryUntouched)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    importFile(copyFixture("TypariumTest-Regular.ttf", fonts));
    BackupController::Options options;
    options.destinationFolder = out;
    options.configBackup = options.fullBackup = true;
    const BackupController::Result good = backups.createBackupNow(options, stop);
    ASSERT_TRUE(good.ok);
    const QString database = DBController::sharedController().databasePath();
    // Taken after the backup, so whatever making a backup may do to the database is already
    // counted and only the restores are measured.
    const QByteArray before = digestOf(database);

    // Variants of the good archive, rewritten entry by entry.
    const char *rewrite = R"(
import sys, zipfile, sqlite3, tempfile, os, stat
src, dst, kind = sys.argv[1], sys.argv[2], sys.argv[3]
zin = zipfile.ZipFile(src)
zout = zipfile.ZipFile(dst, 'w')
for info in zin.infolist():
    data = zin.read(info.filename)
    if info.filename == 'FontDatabase.db':
        if kind == 'truncated':
            data = data[:len(data) // 3]
        elif kind == 'generation':
            path = tempfile.mktemp()
            open(path, 'wb').write(data)
            db = sqlite3.connect(path); db.execute('UPDATE versionInfo SET featuresGeneration = 999'); db.commit(); db.close()
            data = open(path, 'rb').read()
        elif kind == 'nodb':
            continue
    zout.writestr(info, data)
if kind == 'traversal':
    zout.writestr('../escaped.txt', 'x')
elif kind == 'absolute':
    zout.writestr('/tmp/typarium-absolute.txt', 'x')
elif kind == 'link':
    link = zipfile.ZipInfo('A/link')
    link.create_system = 3
    link.external_attr = (stat.S_IFLNK | 0o777) << 16
    zout.writestr(link, '/etc/passwd')
zout.close()
)";
    // The first three kinds add an entry to an otherwise whole archive: a path that climbs out of
    // the folder, an absolute path and a symbolic link. The other three alter the database: cut to
    // a third of its length, marked as generation 999, or left out. The strings must match those
    // in the Python program; a kind it does not know gives an unaltered copy, which would restore.
    const char *kinds[] = {"traversal", "absolute", "link", "truncated", "generation", "nodb"};
    // The test does not create this folder, so its absence after each round shows that a refused
    // restore makes no destination. The rounds share the name, and each must find it absent.
    const QString chosen = Paths::homeDirectory() + "/Restore Here";
    for (const char *kind : kinds) {
        SCOPED_TRACE(kind);
        // Each variant is made from the good archive and not from the previous variant, so
        // alterations do not add up.
        const QString hostile = out + "/hostile-" + kind + ".tpxbackup";
        python(QString::fromLatin1(rewrite), {good.path, hostile, QString::fromLatin1(kind)});
        const BackupController::Result result = backups.restoreBackupNow(hostile, chosen, stop);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
        // A digest is stricter than a row count: a restore that wrote rows and took them out again
        // could leave the same count but other bytes.
        EXPECT_EQ(digestOf(database), before);
        // The next round uses the same controller, so a refusal must not leave the library closed.
        EXPECT_TRUE(DBController::sharedController().isOpen());
        EXPECT_FALSE(QFile::exists(chosen));
        EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
        // The climbing entry is named ../escaped.txt. Unpacked in a work folder beside the
        // destination, directly under the home directory, it would land here.
        EXPECT_FALSE(QFile::exists(Paths::homeDirectory() + "/escaped.txt"));
        // No work folder is left beside the destination.
        EXPECT_EQ(QDir(Paths::homeDirectory()).entryList({".typarium-restore-*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList());
    }
    // Not an archive at all.
    QFile junk(out + "/junk.tpxbackup");
    junk.open(QIODevice::WriteOnly);
    junk.write("not a zip");
    // Closing writes the buffered bytes to disk. Without it the restore could find an empty file
    // instead of one with the wrong content.
    junk.close();
    EXPECT_FALSE(backups.restoreBackupNow(junk.fileName(), chosen, stop).ok);
    EXPECT_EQ(digestOf(database), before);
}

// Another program holds the library file, so the restore can neither read the library's
// own tables nor take its place: the library is unchanged, still open, and every later edit
// is stored; nothing of the restore is left behind and the message says so.
TEST_F(Backup, ARestoreWhoseLastStepFailsKeepsTheLibraryOpenAndEveryLaterEdit)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    importFile(copyFixture("TypariumTest-Regular.ttf", fonts));
    BackupController::Options options;
    options.destinationFolder = out;
    options.configBackup = options.fullBackup = true;
    const BackupController::Result made = backups.createBackupNow(options, stop);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    DBController &library = DBController::sharedController();
    const QString database = library.databasePath();
    const QByteArray before = digestOf(database);

    // A connection of its own, separate from the controller's. BEGIN EXCLUSIVE takes the lock at
    // once and not at the first write, so it is already held when the restore starts.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString chosen = Paths::homeDirectory() + "/Restore Here";
    const BackupController::Result result = backups.restoreBackupNow(made.path, chosen, stop);
    // The lock must go before the checks, which read the file and insert a row. This transaction
    // wrote nothing, so rolling it back does not affect the digest. There is no ASSERT between
    // taking the lock and this point that could leave the connection open.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains("unchanged")) << result.error.toStdString();
    EXPECT_EQ(digestOf(database), before);
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
    ASSERT_TRUE(library.isOpen());
    // The row is written through the controller and then read from the database file by its path.
    // That would fail if the controller were still attached to some other file after the failed
    // restore.
    ASSERT_TRUE(library.executeSqlQuery(
        QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (901, 7, 'Later');")));
    EXPECT_EQ(sqliteLines(database, "SELECT title FROM sourceItems WHERE serialID = 901;"),
              QStringList{"Later"});
}

// Restored on the computer it was made on: a font that was active is one entry, active from
// its restored file in the scope it had, and its old registration is gone (at the next start
// it would come back as a second entry).
TEST_F(Backup, ARestoredActiveFontIsOneEntryActiveFromItsRestoredFile)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    const FontContainerPtr active = importFile(copyFixture("TypariumTest-Regular.ttf", fonts), true);
    const FontContainerPtr inactive = importFile(copyFixture("TypariumSans-Bold.otf", fonts));
    ASSERT_TRUE(active && inactive);
    FontManager &manager = FontManager::sharedManager();
    // Registers the first font with the manager in the persistent scope, the state that the
    // restore must carry over to the new file. The second font is not registered here and serves
    // as the contrast.
    ASSERT_TRUE(manager.registerFontsForFiles({active->path()}, FontManagerScope::Persistent));
    BackupController::Options options;
    options.destinationFolder = out;
    options.configBackup = options.fullBackup = true;
    const BackupController::Result made = backups.createBackupNow(options, stop);
    ASSERT_TRUE(made.ok) << made.error.toStdString();

    const BackupController::Result restored =
        backups.restoreBackupNow(made.path, Paths::homeDirectory() + "/Restored", stop);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    const QString database = DBController::sharedController().databasePath();
    // Looked up by container ID because the path is what changes: the ID must survive the restore
    // while the path becomes that of the restored file.
    const QStringList rows = sqliteLines(
        database, QStringLiteral("SELECT path FROM containers WHERE containerID = %1;").arg(active->containerID()));
    // Exactly one row is required before rows[0] is read, as an empty list has no first element.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(manager.scopeForFile(rows[0]), FontManagerScope::Persistent);
    EXPECT_EQ(manager.scopeForFile(active->path()), FontManagerScope::None);
    EXPECT_EQ(manager.availableFontFiles().count(active->path()), 0);
    const QStringList others = sqliteLines(
        database, QStringLiteral("SELECT path FROM containers WHERE containerID = %1;").arg(inactive->containerID()));
    ASSERT_EQ(others.size(), 1);
    // The font that was not active must not become active through the restore.
    EXPECT_EQ(manager.scopeForFile(others[0]), FontManagerScope::None);
    // Two fonts before and two after; 4 would mean that restored rows were added beside the old
    // ones.
    EXPECT_EQ(sqliteLines(database, "SELECT COUNT(*) FROM containers;"), QStringList{"2"});
}

// A backup of an earlier release (here: before the streaming service, the containers'
// bookmarks and custom licence fields) restores: its rows come over by the columns it has, and the next start
// brings the library up to date as it does any library of that release.
TEST_F(Backup, ABackupOfAnEarlierReleaseRestoresAndIsBroughtUpToDate)
{
    SKIP_WITHOUT_PROGRAM("sqlite3", "sqlite3");
    const FontContainerPtr font = importFile(copyFixture("TypariumTest-Regular.ttf", fonts));
    ASSERT_TRUE(font);
    BackupController::Options options;
    options.destinationFolder = out;
    options.configBackup = options.fullBackup = true;
    const BackupController::Result made = backups.createBackupNow(options, stop);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QString older = out + "/older.tpxbackup";
    // Copies the archive entry by entry and alters just the database. Seven columns are dropped:
    // isNimbrel, bookmarkData and licenseCustom1 to licenseCustom5, since range(1, 6) ends at 5.
    // The generation becomes 35. The changes are committed and the connection closed before the
    // file is read back, so the new archive holds them.
    python(R"(
import sys, zipfile, sqlite3, tempfile
src, dst = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as zin, zipfile.ZipFile(dst, 'w') as zout:
    for info in zin.infolist():
        data = zin.read(info.filename)
        if info.filename == 'FontDatabase.db':
            path = tempfile.mktemp()
            open(path, 'wb').write(data)
            db = sqlite3.connect(path)
            for column in ['isNimbrel', 'bookmarkData'] + ['licenseCustom%d' % i for i in range(1, 6)]:
                db.execute('ALTER TABLE containers DROP COLUMN ' + column)
            db.execute('UPDATE versionInfo SET featuresGeneration = 35')
            db.commit()
            db.close()
            data = open(path, 'rb').read()
        zout.writestr(info, data)
)",
           {made.path, older});
    const BackupController::Result restored =
        backups.restoreBackupNow(older, Paths::homeDirectory() + "/Restored", stop);
    ASSERT_TRUE(restored.ok) << restored.error.toStdString();
    const QString database = DBController::sharedController().databasePath();
    // The restore itself does not update the library: the old generation is kept and the dropped
    // column is still missing.
    EXPECT_EQ(sqliteLines(database, "SELECT featuresGeneration FROM versionInfo;"), QStringList{"35"});
    // Each line of table_info has its fields parted by bars, so a bar on both sides matches a
    // whole column name and not a part of one.
    EXPECT_FALSE(sqliteLines(database, "PRAGMA table_info(containers);").join(' ').contains("|bookmarkData|"));
    EXPECT_EQ(sqliteLines(database, "SELECT COUNT(*) FROM containers WHERE path LIKE '%/TypariumTest-Regular.ttf';"),
              QStringList{"1"});

    // Stands for the next start. The new reference is taken after the reset, so that
    // checkIfIsFirstStart() runs on a fresh controller that meets the older library on disk.
    DBController::resetShared();
    DBController &library = DBController::sharedController();
    const DBController::FirstStartResult opened = library.checkIfIsFirstStart();
    EXPECT_EQ(opened.road, DBController::FirstStartResult::Migrated) << opened.alertMessage.toStdString();
    // Compared with the schema's own constant and not a fixed number, so the test still holds when
    // the generation is raised.
    EXPECT_EQ(sqliteLines(database, "SELECT featuresGeneration FROM versionInfo;"),
              QStringList{QString::number(DBSchema::kFeaturesGeneration)});
    EXPECT_TRUE(sqliteLines(database, "PRAGMA table_info(containers);").join(' ').contains("|bookmarkData|"));
    // The same query as before the update: bringing the columns up to date must neither lose the
    // restored row nor double it.
    EXPECT_EQ(sqliteLines(database, "SELECT COUNT(*) FROM containers WHERE path LIKE '%/TypariumTest-Regular.ttf';"),
              QStringList{"1"});
}

// Cancel before the archive is unpacked: the restore ends at its next step, changing nothing.
TEST_F(Backup, AStoppedRestoreChangesNothing)
{
    importFile(copyFixture("TypariumTest-Regular.ttf", fonts));
    BackupController::Options options;
    options.destinationFolder = out;
    options.configBackup = options.fullBackup = true;
    const BackupController::Result made = backups.createBackupNow(options, stop);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    const QString database = DBController::sharedController().databasePath();
    const QByteArray before = digestOf(database);
    // Already true when the restore begins, so the result does not depend on timing. It is a
    // separate flag because the backup above needs the fixture's flag to be false.
    const std::atomic_bool stopped{true};
    const QString chosen = Paths::homeDirectory() + "/Restore Here";
    const BackupController::Result result = backups.restoreBackupNow(made.path, chosen, stopped);
    EXPECT_FALSE(result.ok);
    // Checks the whole message, so a stop cannot be confused with a refusal for another reason.
    EXPECT_EQ(result.error, "The restore was stopped.");
    EXPECT_EQ(digestOf(database), before);
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
}

// Needs no library, so it does without the fixture. The files it creates are empty, so the kind
// cannot come from their content: an empty .tpxbackup counts as a full backup, while a name with
// nothing on disk is no backup. A .tpxconfig folder counts only with a FontDatabase.db inside.
TEST(BackupKinds, LoadBackupTakesArchivesAndConfigurationFolders)
{
    const QString home = Paths::homeDirectory();
    QDir().mkpath(home + "/Typarium (1).tpxconfig");
    QFile(home + "/Typarium (1).tpxconfig/FontDatabase.db").open(QIODevice::WriteOnly);
    QDir().mkpath(home + "/Empty.tpxconfig");
    QFile(home + "/Typarium (1).tpxbackup").open(QIODevice::WriteOnly);
    QFile(home + "/notes.txt").open(QIODevice::WriteOnly);
    const struct { const char *path; BackupController::BackupKind kind; } cases[] = {
        {"/Typarium (1).tpxconfig", BackupController::ConfigurationBackup},
        {"/Empty.tpxconfig", BackupController::NoBackup},
        {"/Typarium (1).tpxbackup", BackupController::FullBackup},
        {"/notes.txt", BackupController::NoBackup},
        {"/missing.tpxbackup", BackupController::NoBackup},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BackupController::kindOfBackup(home + QLatin1String(c.path)), c.kind) << c.path;
}

} // namespace backup_test

// Backups and configurations from outside, loaded as a user loads them (File > Load Backup,
// the archive chosen in its panel, then the folder for the fonts; a configuration folder
// entered in the same panel) in the running application. Their databases are read as data:
// nothing they carry runs, the library's schema stays our own, no path leads out of the
// chosen folder, and the window keeps answering while they are read.
#include "../activation/scriptedprompt.h"
#include "runningapp.h"
#include "testenv.h"
#include "zipwriter.h"

#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "platform/paths.h"
#include "sets/widgets/configurationimportsheet.h"
#include "shell/backupcontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <tuple>

namespace backuprestore_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

QString home()
{
    return QDir::homePath();
}

// The library file as another program sees it.
struct LibraryFile
{
    qint64 size = 0;
    QStringList schema;   // "type name" of every object, sorted
    QStringList paths;    // the containers' paths, sorted
    QStringList sets;     // the titles of sets and smart sets, sorted
};

QStringList column(sqlite3 *db, const char *sql)
{
    QStringList values;
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
        while (sqlite3_step(statement) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))));
    sqlite3_finalize(statement);
    values.sort();
    return values;
}

LibraryFile libraryFile()
{
    const QString path = DBController::sharedController().databasePath();
    LibraryFile file;
    file.size = QFileInfo(path).size();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        file.schema = column(db, "SELECT type || ' ' || name FROM sqlite_master;");
        file.paths = column(db, "SELECT path FROM containers;");
        file.sets = column(db, "SELECT title FROM sourceItems WHERE type IN (6, 7, 8);");
    }
    sqlite3_close(db);
    return file;
}

QStringList codeIn(const LibraryFile &file)
{
    QStringList code;
    for (const QString &object : file.schema)
        if (object.startsWith(QLatin1String("trigger ")) || object.startsWith(QLatin1String("view ")))
            code.append(object);
    return code;
}

// The event loop's longest pause while `work` runs and until `done` holds: how long the window
// could not answer.
qint64 longestPause(const std::function<void()> &work, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    beat.start(10);
    work();
    EXPECT_TRUE(waitUntil(done, 20000));
    longest = std::max(longest, clock.elapsed() - last);
    return longest;
}

// Answers the next file panel with `answer`, from the event loop the panel turns; the panel's
// own exec returns once this has.
void answerPanel(const std::function<bool(QFileDialog *)> &isIt, const std::function<void(QFileDialog *)> &answer)
{
    QTimer::singleShot(0, qApp, [=] {
        QFileDialog *panel = nullptr;
        if (waitUntil([&] { return (panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) && isIt(panel); }))
            answer(panel);
    });
}

// File > Load Backup with the file chosen in its panel and, for an archive, `destination` as
// the folder of the fonts.
void loadBackup(const QString &file, const QString &destination)
{
    MainWindowFrame *frame = mainWindow();
    ASSERT_TRUE(frame);
    QAction *load = frame->actionNamed(QStringLiteral("loadBackup:"));
    ASSERT_TRUE(load);
    // As the menu does when it opens.
    frame->validateAll();
    ASSERT_TRUE(load->isEnabled());
    const auto titled = [](const char *title) {
        return [title](QFileDialog *panel) { return panel->windowTitle() == QLatin1String(title); };
    };
    answerPanel(titled("Load Backup"), [=](QFileDialog *panel) {
        if (QFileInfo(file).isDir()) {
            // A configuration folder is chosen by entering it.
            panel->setDirectory(file);
            emit panel->directoryEntered(file);
            return;
        }
        panel->setDirectory(QFileInfo(file).path());
        panel->selectFile(QFileInfo(file).fileName());
        // Then the next panel asks where the fonts go.
        answerPanel(titled("Font File Destination"), [=](QFileDialog *folder) {
            folder->setDirectory(destination);
            static_cast<QDialog *>(folder)->accept();
        });
        static_cast<QDialog *>(panel)->accept();
    });
    load->trigger();
}

// A good backup the application wrote (File > Save Backup with the fonts), of a library of
// two fonts and a set, and the hostile ones made from it.
QString makeBackups()
{
    const QString fonts = home() + QStringLiteral("/Fonts");
    QDir().mkpath(fonts);
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
        QFile::copy(QString::fromStdString(TestPaths::fixture(name)), fonts + u'/' + QLatin1String(name));
    const QString backups = home() + QStringLiteral("/Backups");
    QDir().mkpath(backups);
    runApplication({fonts}, [&](ApplicationDelegate &) {
        EXPECT_TRUE(waitUntil([] { return !FontController::sharedController().isWorking(); }));
        QTest::qWait(50);
        ASSERT_TRUE(DBController::sharedController().executeSqlQuery(
            QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (777, 7, 'Mine');")));
        BackupController::Options options;
        options.destinationFolder = backups;
        options.configBackup = options.fullBackup = true;
        const std::atomic_bool stop{false};
        const BackupController::Result made = BackupController::sharedController().createBackupNow(options, stop);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        ASSERT_TRUE(QFile::rename(made.path, backups + QStringLiteral("/good.tpxbackup")));
    });
    QProcess generator;
    generator.start(QStringLiteral("/usr/bin/python3"),
                    {QString::fromStdString(TestPaths::sourceFixture("hostile_backups.py")),
                     backups + QStringLiteral("/good.tpxbackup"), backups});
    EXPECT_TRUE(generator.waitForFinished(60000));
    EXPECT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    return backups;
}

// A refused backup changed nothing: the library as it was, nothing in the chosen folder and no
// preferences left for the next start.
void expectNothingRestored(const LibraryFile &start, const QString &destination)
{
    const LibraryFile now = libraryFile();
    EXPECT_EQ(now.schema, start.schema);
    EXPECT_EQ(now.paths, start.paths);
    EXPECT_EQ(now.sets, start.sets);
    EXPECT_TRUE(QDir(destination).isEmpty());
    EXPECT_FALSE(QFile::exists(Paths::pendingPreferencesFilePath()));
}

// Every file below the folder, relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
         it.hasNext();)
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

// Backups that carry views where our tables are, paths that lead out of the chosen folder,
// oversized preferences or more members than any real backup has, and configurations whose
// databases carry views or a trigger: each is refused with its reason, quickly, the window
// answering all along, and the library stays as it was. A long unpacking stops at Cancel.
TEST(UserPathsBackups, HostileBackupsAndConfigurationsAreRefusedAndTheLibraryStaysAsItWas)
{
    const QString backups = makeBackups();
    // More members than a real backup has, all empty: refused by the archive's list alone.
    const QString many = backups + QStringLiteral("/many.tpxbackup");
    {
        QList<ZipEntry> entries{{QStringLiteral("FontDatabase.db"), QByteArray("x"), {}},
                                {QStringLiteral("com.velmora.Typarium.plist"), QByteArray("x"), {}}};
        for (int i = 0; entries.size() <= BackupController::kMaxBackupMembers; ++i)
            entries.append({QStringLiteral("A/%1/%2").arg(i / 1000).arg(i), QByteArray(), {}});
        writeZip(many, entries, false);
    }
    // Fewer, so that it is unpacked, for long enough to be cancelled.
    const QString slow = backups + QStringLiteral("/slow.tpxbackup");
    {
        QList<ZipEntry> entries{{QStringLiteral("FontDatabase.db"), QByteArray("x"), {}},
                                {QStringLiteral("com.velmora.Typarium.plist"), QByteArray("x"), {}}};
        for (int i = 0; i < 100000; ++i)
            entries.append({QStringLiteral("A/%1/%2").arg(i / 1000).arg(i), QByteArray(), {}});
        writeZip(slow, entries, false);
    }
    // Configurations of sparse giants (as truncate -s makes them): preferences of 3 GB, a
    // database of 4 GB. Refused by their sizes, before anything reads them.
    const QString configuration = backups + QStringLiteral("/config-trigger.tpxconfig");
    for (const auto &[name, file, size] :
         {std::tuple{"prefs-3g.tpxconfig", "com.velmora.Typarium.plist", qint64(3) << 30},
          std::tuple{"db-4g.tpxconfig", "FontDatabase.db", qint64(4) << 30}}) {
        const QString folder = backups + u'/' + QLatin1String(name);
        QDir().mkpath(folder);
        for (const char *part : {"com.velmora.Typarium.plist", "FontDatabase.db"})
            ASSERT_TRUE(QFile::copy(configuration + u'/' + QLatin1String(part), folder + u'/' + QLatin1String(part)));
        QFile giant(folder + u'/' + QLatin1String(file));
        ASSERT_TRUE(giant.open(QIODevice::ReadWrite));
        ASSERT_TRUE(giant.resize(size));
    }
    const QString destination = home() + QStringLiteral("/Restored");
    QDir().mkpath(destination);
    const QStringList before = filesBelow(home());

    runApplication([&](ApplicationDelegate &) {
        const LibraryFile start = libraryFile();
        ASSERT_FALSE(start.paths.isEmpty());
        ASSERT_TRUE(codeIn(start).isEmpty());
        ScriptedPrompt prompt;
        const struct
        {
            const char *file;
            const char *reason;
        } cases[] = {
            {"view-containers.tpxbackup", "unknown kind"},
            {"outside-paths.tpxbackup", "outside the backup"},
            {"prefs-huge.tpxbackup", "preferences are larger than"},
            {"many.tpxbackup", "too many files"},
            {"config-view.tpxconfig", "program code"},
            {"config-trigger.tpxconfig", "program code"},
            {"prefs-3g.tpxconfig", "preferences could not be read (it is larger than"},
            {"db-4g.tpxconfig", "database could not be read (it is larger than"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.file);
            const QString path = backups + u'/' + QLatin1String(c.file);
            const qsizetype asked = prompt.askedAlerts().size();
            ConfigurationImportSheet *sheet = nullptr;
            QElapsedTimer clock;
            clock.start();
            const qint64 pause = longestPause(
                [&] {
                    loadBackup(path, destination);
                    if (path.endsWith(QLatin1String(".tpxconfig"))) {
                        // The sheet asks what to take; everything is taken.
                        sheet = RunningApp::waitForWidget<ConfigurationImportSheet>("Import");
                        ASSERT_TRUE(sheet);
                        for (auto *box : {sheet->fontRequestsBox(), sheet->preferencesBox(), sheet->setsBox(),
                                          sheet->smartSetsBox(), sheet->applicationSetsBox()})
                            box->setChecked(true);
                        QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
                    }
                },
                [&] {
                    return prompt.askedAlerts().size() > asked && !BackupController::sharedController().isRunning()
                           && !(sheet && sheet->isImporting());
                });
            ASSERT_GT(prompt.askedAlerts().size(), asked);
            EXPECT_LT(clock.elapsed(), 5000);
            const QString message = prompt.askedAlerts().back().message;
            EXPECT_TRUE(message.contains(QLatin1String(c.reason))) << message.toStdString();
            EXPECT_LT(pause, 1000) << "the window did not answer for " << pause << " ms";
            if (sheet) {
                EXPECT_TRUE(sheet->isVisible());
                sheet->reject();
            }
            expectNothingRestored(start, destination);
        }

        // Cancel in the progress sheet while the archive unpacks: the restore stops at once.
        const qsizetype asked = prompt.askedAlerts().size();
        loadBackup(slow, destination);
        auto *status = RunningApp::waitForWidget<QDialog>("BackupStatus");
        ASSERT_TRUE(status);
        auto *buttons = status->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Cancel));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] {
            return prompt.askedAlerts().size() > asked && !BackupController::sharedController().isRunning();
        }, 20000));
        EXPECT_EQ(prompt.askedAlerts().back().message, QStringLiteral("The restore was stopped."));
        EXPECT_TRUE(QDir(destination).isEmpty());
        EXPECT_EQ(libraryFile().paths.size(), start.paths.size());
        EXPECT_TRUE(DBController::sharedController().isOpen());
    });
    // Nothing was left behind: no work folder, no file outside the chosen folder.
    QStringList after = filesBelow(home());
    after.removeIf([](const QString &file) { return file.startsWith(QLatin1String(".")); });
    QStringList expected = before;
    expected.removeIf([](const QString &file) { return file.startsWith(QLatin1String(".")); });
    EXPECT_EQ(after, expected);
}

// A backup whose database carries triggers is restored as data only: the library's schema
// is our own afterwards (no trigger, no table of theirs), the trigger that would have filled
// it never ran, and every font points into the chosen folder. A good backup still restores.
TEST(UserPathsBackups, BackupsCarryingTriggersRestoreAsDataOnlyAndAGoodOneStillRestores)
{
    const QString backups = makeBackups();
    for (const char *name : {"trigger-loop.tpxbackup", "trigger-grow.tpxbackup", "good.tpxbackup"}) {
        SCOPED_TRACE(name);
        const QString destination = home() + QStringLiteral("/Restored ") + QLatin1String(name);
        QDir().mkpath(destination);
        QString message;
        runApplication([&](ApplicationDelegate &delegate) {
            ScriptedPrompt prompt;
            const qint64 pause = longestPause([&] { loadBackup(backups + u'/' + QLatin1String(name), destination); },
                                              [&] {
                                                  return !prompt.askedAlerts().isEmpty()
                                                         && !BackupController::sharedController().isRunning();
                                              });
            ASSERT_FALSE(prompt.askedAlerts().isEmpty());
            message = prompt.askedAlerts().back().message;
            EXPECT_LT(pause, 1000) << "the window did not answer for " << pause << " ms";
            // The restart it asks for ends this run.
            EXPECT_TRUE(waitUntil([&] { return delegate.isQuitting(); }));
        });
        EXPECT_TRUE(message.contains(QLatin1String("restart"))) << message.toStdString();
        // The program starts again, as a new process would.
        TestIsolation::resetAsAtRestart();
        runApplication([&](ApplicationDelegate &) {
            const LibraryFile file = libraryFile();
            EXPECT_EQ(codeIn(file), QStringList());
            EXPECT_FALSE(file.schema.contains(QStringLiteral("table filler")));
            EXPECT_LT(file.size, 20LL * 1024 * 1024);
            // The fonts of the backup, in the chosen folder; the system's own fonts come
            // from the system, as before.
            int restored = 0;
            for (const QString &path : file.paths) {
                if (!path.startsWith(home() + u'/'))
                    continue;
                EXPECT_TRUE(path.startsWith(destination + u'/')) << path.toStdString();
                EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
                ++restored;
            }
            EXPECT_EQ(restored, 2);
            EXPECT_TRUE(file.sets.contains(QStringLiteral("Mine")));
        });
    }
}

// Backups whose library lacks a table or column the program reads, or has one of another
// type, are refused before anything of the library changes, the message naming what is
// missing; the library, its fonts and the chosen folder stay as they were, also after the
// next start. A backup of an earlier release, without the columns later ones added, restores:
// the start-up adds them.
TEST(UserPathsBackups, BackupsLackingWhatTheProgramReadsAreRefusedNamingItAndAnOlderOneRestores)
{
    const QString backups = makeBackups();
    QProcess generator;
    generator.start(QStringLiteral("/usr/bin/python3"),
                    {QString::fromStdString(TestPaths::sourceFixture("lacking_tables.py")),
                     backups + QStringLiteral("/good.tpxbackup"), backups});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    const QString destination = home() + QStringLiteral("/Restored");
    QDir().mkpath(destination);
    LibraryFile start;
    int faces = 0;
    runApplication([&](ApplicationDelegate &) {
        start = libraryFile();
        faces = DBController::sharedController().numberOfRowsForQuery(QStringLiteral("SELECT * FROM fonts;"));
        ASSERT_GT(faces, 0);
        ScriptedPrompt prompt;
        const struct
        {
            const char *file;
            const char *missing;
        } cases[] = {
            {"no-fonts.tpxbackup", "lacks the table \u201Cfonts\u201D"},
            {"fonts-renamed.tpxbackup", "lacks the table \u201Cfonts\u201D"},
            {"fonts-view.tpxbackup", "lacks the table \u201Cfonts\u201D"},
            {"no-setcontainers.tpxbackup", "lacks the table \u201CsetContainers\u201D"},
            {"no-sourceitems.tpxbackup", "lacks the table \u201CsourceItems\u201D"},
            {"no-psname.tpxbackup", "lacks the column \u201Cfonts.psName\u201D"},
            {"integer-path.tpxbackup", "lacks the column \u201Ccontainers.path\u201D of type TEXT"},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.file);
            const qsizetype asked = prompt.askedAlerts().size();
            loadBackup(backups + u'/' + QLatin1String(c.file), destination);
            ASSERT_TRUE(waitUntil([&] {
                return prompt.askedAlerts().size() > asked && !BackupController::sharedController().isRunning();
            }, 20000));
            const QString message = prompt.askedAlerts().back().message;
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.missing))) << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String(c.file))) << message.toStdString();
            expectNothingRestored(start, destination);
        }
        EXPECT_TRUE(DBController::sharedController().isOpen());
    });
    // The next start finds the library whole: no table lost, every face still there.
    TestIsolation::resetAsAtRestart();
    runApplication([&](ApplicationDelegate &) {
        EXPECT_EQ(libraryFile().schema, start.schema);
        EXPECT_EQ(DBController::sharedController().numberOfRowsForQuery(QStringLiteral("SELECT * FROM fonts;")), faces);
    });

    runApplication([&](ApplicationDelegate &delegate) {
        ScriptedPrompt prompt;
        loadBackup(backups + QStringLiteral("/generation-34.tpxbackup"), destination);
        ASSERT_TRUE(waitUntil([&] {
            return !prompt.askedAlerts().isEmpty() && !BackupController::sharedController().isRunning();
        }, 20000));
        EXPECT_TRUE(prompt.askedAlerts().back().message.contains(QLatin1String("restart")))
            << prompt.askedAlerts().back().message.toStdString();
        EXPECT_TRUE(waitUntil([&] { return delegate.isQuitting(); }));
    });
    TestIsolation::resetAsAtRestart();
    runApplication([&](ApplicationDelegate &) {
        // Brought up to date: our schema, and the restored fonts with their faces.
        EXPECT_EQ(libraryFile().schema, start.schema);
        int restored = 0;
        for (const FontContainerPtr &container : FontController::sharedController().allContainers()) {
            if (!container->path().startsWith(destination + u'/'))
                continue;
            EXPECT_TRUE(QFileInfo(container->path()).isFile()) << container->path().toStdString();
            EXPECT_GT(container->count(), 0);
            ++restored;
        }
        EXPECT_EQ(restored, 2);
    });
}

namespace {

// The titles of the library's sets, folders and smart sets, as stored, sorted.
QStringList storedSetTitles()
{
    return libraryFile().sets;
}

QModelIndex sourceRowTitled(QAbstractItemView *view, const QString &title)
{
    QAbstractItemModel *model = view->model();
    const QModelIndexList found =
        model->match(model->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return {};
    for (QModelIndex parent = found.first().parent(); parent.isValid(); parent = parent.parent())
        static_cast<QTreeView *>(view)->expand(parent);
    return found.first();
}

QStringList listedNames(MainWindowFrame *frame)
{
    QAbstractItemModel *model = frame->fontView()->model();
    const int name = RunningApp::columnOf(frame->fontView(), QStringLiteral("main"));
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, name).data().toString());
    names.sort();
    return names;
}

// File > Load Backup, answered in its panel as a user does it: `choose` picks the backup
// and opens it, then the sheet of what to take is answered with Import (adding, the sets
// and smart sets ticked, as it opens).
void addConfiguration(const std::function<void(QFileDialog *)> &choose)
{
    MainWindowFrame *frame = mainWindow();
    ASSERT_TRUE(frame);
    QAction *load = frame->actionNamed(QStringLiteral("loadBackup:"));
    ASSERT_TRUE(load);
    frame->validateAll();
    ASSERT_TRUE(load->isEnabled());
    answerPanel([](QFileDialog *panel) { return panel->windowTitle() == QLatin1String("Load Backup"); }, choose);
    load->trigger();
    // The sheet goes away once it has done its work.
    QPointer<ConfigurationImportSheet> sheet = RunningApp::waitForWidget<ConfigurationImportSheet>("Import");
    ASSERT_TRUE(sheet) << "Open did not open the backup";
    EXPECT_TRUE(sheet->setsBox()->isChecked());
    EXPECT_TRUE(sheet->smartSetsBox()->isChecked());
    QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }, 20000));
    QTest::qWait(50);
}

} // namespace

// The configuration backup just saved is opened from File > Load Backup by choosing it in the
// panel and clicking Open, and by typing its path and Return; each time it is added to the
// configuration it came from. Nothing doubles: the sets that are the same set stay one (a set
// the user emptied since gets its fonts back), the smart sets every library has are not
// copied, and a click on a restored set shows its fonts, not the whole library.
TEST(UserPathsBackups, AConfigurationOpenedWithOpenOrReturnAddsWithoutDoublingAnySet)
{
    const QString fonts = home() + QStringLiteral("/Fonts");
    QDir().mkpath(fonts);
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
        QFile::copy(QString::fromStdString(TestPaths::fixture(name)), fonts + u'/' + QLatin1String(name));
    const QString backups = home() + QStringLiteral("/Backups");
    QDir().mkpath(backups);
    runApplication({fonts}, [&](ApplicationDelegate &delegate) {
        EXPECT_TRUE(waitUntil([] { return !FontController::sharedController().isWorking(); }));
        QTest::qWait(50);
        const FontContainerPtr sans =
            FontController::sharedController().containerForPath(fonts + QStringLiteral("/TypariumSans-Bold.otf"));
        ASSERT_TRUE(sans);
        // A set of one font, and a folder holding a set.
        DBController &db = DBController::sharedController();
        ASSERT_TRUE(db.executeSqlQuery(
            QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (777, 7, 'Mine');"
                           "INSERT INTO setContainers VALUES (777, %1);"
                           "INSERT INTO sourceItems (serialID, type, title) VALUES (778, 8, 'Work');"
                           "INSERT INTO sourceItems (serialID, type, title, parentSerialID) "
                           "VALUES (779, 7, 'Inner', 778);")
                .arg(sans->containerID())));
        delegate.sources()->reloadSetsFromDatabase(false);
        const QStringList before = storedSetTitles();
        ASSERT_TRUE(before.contains(QStringLiteral("Activated Fonts")));

        BackupController::Options options;
        options.destinationFolder = backups;
        options.configBackup = true;
        const std::atomic_bool stop{false};
        const BackupController::Result made = BackupController::sharedController().createBackupNow(options, stop);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        ASSERT_TRUE(QFileInfo(made.path).isDir());
        // Since the backup the user emptied the set.
        ASSERT_TRUE(db.executeSqlQuery(QStringLiteral("DELETE FROM setContainers WHERE serialID = 777;")));
        delegate.sources()->reloadSetsFromDatabase(false);

        MainWindowFrame *frame = mainWindow();
        const QString folderName = QFileInfo(made.path).fileName();
        // Chosen in the panel's list and opened with its Open button.
        addConfiguration([&](QFileDialog *panel) {
            panel->setDirectory(backups);
            // The panel shows its folder in one of two views, as the user last chose.
            QAbstractItemView *list = nullptr;
            for (const char *name : {"listView", "treeView"})
                if (auto *view = panel->findChild<QAbstractItemView *>(QLatin1String(name)); view && view->isVisible())
                    list = view;
            ASSERT_TRUE(list);
            QModelIndex row;
            ASSERT_TRUE(waitUntil([&] {
                const QModelIndexList found = list->model()->match(list->rootIndex().isValid()
                                                                       ? list->model()->index(0, 0, list->rootIndex())
                                                                       : list->model()->index(0, 0),
                                                                   Qt::DisplayRole, folderName, 1, Qt::MatchExactly);
                row = found.value(0);
                return row.isValid();
            }));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
            auto *buttons = panel->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            ASSERT_TRUE(buttons && buttons->button(QDialogButtonBox::Open));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        EXPECT_EQ(storedSetTitles(), before) << storedSetTitles().join(u',').toStdString();
        SqlRows members;
        db.queryRows(QStringLiteral("SELECT containerID FROM setContainers WHERE serialID = 777;"), &members);
        EXPECT_EQ(members, (SqlRows{{QString::number(sans->containerID())}}));

        // A click on the restored set shows its one font.
        QTreeView *sourceList = frame->sourceView();
        const QModelIndex mine = sourceRowTitled(sourceList, QStringLiteral("Mine"));
        ASSERT_TRUE(mine.isValid());
        sourceList->scrollTo(mine);
        QTest::mouseClick(sourceList->viewport(), Qt::LeftButton, {}, sourceList->visualRect(mine).center());
        EXPECT_TRUE(waitUntil([&] { return listedNames(frame) == QStringList{QStringLiteral("Typarium Sans Bold")}; }))
            << listedNames(frame).join(u',').toStdString();

        // Typed into the name field, Return: the same backup once more, and still one of each.
        addConfiguration([&](QFileDialog *panel) {
            auto *name = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(name);
            name->setFocus();
            name->clear();
            QTest::keyClicks(name, made.path);
            QTest::qWait(300);
            if (QWidget *popup = QApplication::activePopupWidget())
                QTest::keyClick(popup, Qt::Key_Escape);
            QTest::keyClick(name, Qt::Key_Return);
        });
        EXPECT_EQ(storedSetTitles(), before) << storedSetTitles().join(u',').toStdString();
        members.clear();
        db.queryRows(QStringLiteral("SELECT containerID FROM setContainers WHERE serialID = 777;"), &members);
        EXPECT_EQ(members.size(), 1);
        EXPECT_EQ(db.numberOfRowsForQuery(QStringLiteral("SELECT * FROM smartGroupRules WHERE serialID = 1;")), 1);
    });
}

} // namespace backuprestore_test

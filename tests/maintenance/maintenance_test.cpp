/*
 * Exercises the maintenance commands against a real database file, real folders and a real trash:
 * optimizing the database, cleaning the managed fonts folder, removing fonts and caches through
 * the privileged helper, and switching the administrator-free mode. The fixture opens the database
 * and points the folder preference at a temporary directory. A scripted prompt supplies the
 * answers and records the alerts, so a test queues its answer before the command and reads the
 * alert after it. In most helper tests small shell scripts take the place of pkexec and fix the
 * exit status; the last test runs a helper against a directory tree of its own.
 */
#include "../activation/importtestsupport.h"
#include "../activation/scriptedprompt.h"
#include "privhelper_support.h"

#include "library/dbcontroller.h"
#include "maintenance/maintenancecontroller.h"
#include "maintenance/privilegedcommands.h"
#include "platform/paths.h"
#include "shell/preferencescontroller.h"
#include "additions/userdefaults.h"
#include "testenv.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace maintenance_test {

namespace {

// Creates the missing parent folders and a four-byte file. The content is no font, so tests that
// use this depend on paths alone and cannot import the file. A failed ASSERT here ends only this
// function, not the test that called it.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("font");
}

// Names at the top level of the trash. A folder trashed whole appears as one name, which lets a
// test tell it from a file trashed by itself.
QStringList trashed()
{
    return QDir(Paths::dataHome() + "/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

// Shared setup for the tests below. The database controller and the preferences are reached
// through shared objects, while the temporary folder and the prompt are new for each test.
class Maintenance : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the tests' own queries. It also leaves a transaction open, which matters to
        // a test that needs VACUUM.
        ASSERT_NE(DBController::sharedController().checkIfIsFirstStart().road,
                  DBController::FirstStartResult::Refused);
        base = work.filePath("Managed");
        // cleanManageFolder() takes no path, so this preference is how it finds the folder. The
        // folder itself is not created here; it appears with the first touch() below it.
        UserDefaults::standardUserDefaults().setString(base, "fontFolderLocation");
    }
    // Writes the row straight into the table, without an import, so the path need not exist on
    // disk and no faces are stored for it.
    void addToLibrary(const QString &path)
    {
        ASSERT_TRUE(DBController::sharedController().executeSqlQuery(
            "INSERT INTO containers (path, format) VALUES (?, 1)", {path}));
    }

    QTemporaryDir work;
    QString base;
    ScriptedPrompt prompt;
};

TEST_F(Maintenance, DatabaseIsVacuumedAndCheckedOnARealFile)
{
    DBController &db = DBController::sharedController();
    db.commitTransaction(); // the first start's import transaction
    // About 400,000 characters of paths, enough to make the file grow by many pages. Deleting the
    // rows frees those pages inside the file but does not shrink it, so the size is taken after
    // the DELETE and a smaller file afterwards can be credited to VACUUM.
    for (int i = 0; i < 200; ++i)
        addToLibrary(QString("/fonts/%1/%2.ttf").arg(QString(2000, 'x')).arg(i));
    ASSERT_TRUE(db.executeSqlQuery("DELETE FROM containers"));
    const qint64 before = QFileInfo(db.databasePath()).size();

    const CleanController::DatabaseReport report = CleanController::sharedController().optimizeDatabase();
    EXPECT_TRUE(report.vacuumed);
    EXPECT_TRUE(report.intact);
    EXPECT_TRUE(report.problems.isEmpty());
    EXPECT_LT(QFileInfo(db.databasePath()).size(), before);
    EXPECT_TRUE(prompt.alerts.isEmpty());

    // VACUUM cannot run inside the long transaction of an import: said, not swallowed.
    db.beginTransaction();
    // The integrity check does not depend on the vacuum: with the transaction open the report says
    // not vacuumed, yet still intact.
    const CleanController::DatabaseReport busy = CleanController::sharedController().optimizeDatabase();
    db.commitTransaction();
    EXPECT_FALSE(busy.vacuumed);
    EXPECT_TRUE(busy.intact);
    // The successful run before added no alert, so this one belongs to the failed vacuum.
    ASSERT_EQ(prompt.alerts.size(), 1);
    EXPECT_EQ(prompt.alerts.first(), "Optimizing Database Failed");
}

// Calls the scan directly with a list of library paths, so neither the database nor the prompt
// takes part. The result names what would be cleaned: a family folder without any library file as
// a whole, a loose file by itself.
TEST_F(Maintenance, ManagedFolderScanKeepsWhatTheLibraryHolds)
{
    touch(base + "/A/Alpha/Alpha.ttf");            // the library's
    touch(base + "/A/Abandoned/Abandoned.ttf");    // no container: the folder goes whole
    touch(base + "/A/Loose.ttf");                  // a file right in an initial's folder
    touch(base + "/B/Bare.otf");                   // the library's, right in its initial
    touch(base + "/C/Cafe\u0301/Cafe.ttf");        // decomposed on disk, composed in the library
    touch(base + "/D/Deep/sub/Deep.ttf");          // a deeper layout keeps its family folder
    touch(base + "/OTHER/.hidden");                // hidden entries count
    touch(base + "/Elsewhere/Kept.ttf");           // not an initial's folder: never touched
    // The accented folder is one code point here and a letter plus a combining mark on disk.
    // Compared unit by unit the two differ, and a font the library holds would be listed as
    // abandoned. The last path lies outside the managed folder and must not disturb the scan.
    const QStringList library = {base + "/A/Alpha/Alpha.ttf", base + "/B/Bare.otf",
                                 base + "/C/Caf\u00e9/Cafe.ttf", base + "/D/Deep/sub/Deep.ttf",
                                 "/usr/share/fonts/outside.ttf"};

    const auto scan = CleanController::scanManagedFolder(base, library, false);
    EXPECT_TRUE(scan.refusal.isEmpty());
    // Joined into one string, so a failure prints the whole list; the order of the entries is part
    // of the check.
    EXPECT_EQ(scan.entries.join('|').toStdString(),
              QStringList({base + "/A/Abandoned", base + "/A/Loose.ttf", base + "/OTHER/.hidden"})
                  .join('|')
                  .toStdString());

    // Refused when the library cannot say what is its own.
    EXPECT_FALSE(CleanController::scanManagedFolder(base, library, true).refusal.isEmpty());
    // An empty list would make every file look abandoned, so it is refused instead of being
    // scanned. The next check does the same for a folder that does not exist.
    EXPECT_FALSE(CleanController::scanManagedFolder(base, {}, false).refusal.isEmpty());
    EXPECT_FALSE(CleanController::scanManagedFolder(work.filePath("none"), library, false)
                     .refusal.isEmpty());
}

// Runs the same command twice on the same files, first with the answer that cancels (1), then with
// the one that confirms (0). The library row is found without a reload in between.
TEST_F(Maintenance, ManagedFolderCleaningListsEntriesBeforeTrashingThem)
{
    touch(base + "/K/Kept/Kept.ttf");
    touch(base + "/S/Stray/Stray.ttf");
    addToLibrary(base + "/K/Kept/Kept.ttf");

    // Cancelled at the list: nothing moves.
    prompt.answer({1});
    EXPECT_FALSE(CleanController::sharedController().cleanManageFolder());
    ASSERT_EQ(prompt.askedAlerts().size(), 1);
    EXPECT_EQ(prompt.askedAlerts().first().title, "Clean Organized Fonts Folder");
    // The list closes the message after a blank line. Ending with the stray folder alone shows
    // that the kept family was not listed before it.
    EXPECT_TRUE(prompt.askedAlerts().first().message.endsWith("\n\n" + base + "/S/Stray"));
    EXPECT_TRUE(QFileInfo::exists(base + "/S/Stray/Stray.ttf"));

    prompt.answer({0});
    EXPECT_TRUE(CleanController::sharedController().cleanManageFolder());
    EXPECT_FALSE(QFileInfo::exists(base + "/S/Stray"));
    EXPECT_TRUE(QFileInfo::exists(base + "/K/Kept/Kept.ttf"));
    // The family folder was moved as one entry, not its font file alone.
    EXPECT_EQ(trashed(), QStringList({"Stray"}));
}

// Both refusals come before anything is moved, and no answer is queued for either. The stray file
// has to survive both.
TEST_F(Maintenance, ManagedFolderCleaningIsRefusedAfterALoadErrorOrWithAnEmptyLibrary)
{
    touch(base + "/S/Stray/Stray.ttf");
    EXPECT_FALSE(CleanController::sharedController().cleanManageFolder());
    ASSERT_EQ(prompt.askedAlerts().size(), 1);
    EXPECT_TRUE(prompt.askedAlerts().first().message.contains("library is empty"));

    // A library that could not be read whole: its faces table is gone.
    addToLibrary(base + "/K/Kept/Kept.ttf");
    // The container row above keeps the library from being empty, so the second refusal can come
    // only from the failed load. Dropping the faces table makes the reload fail, and the ASSERT on
    // lastLoadFailed() confirms that state before the command runs.
    DBController &db = DBController::sharedController();
    ASSERT_TRUE(db.executeSqlQuery("DROP TABLE fonts"));
    db._loadAllFontsFromDB();
    ASSERT_TRUE(db.lastLoadFailed());
    EXPECT_FALSE(CleanController::sharedController().cleanManageFolder());
    ASSERT_EQ(prompt.askedAlerts().size(), 2);
    EXPECT_TRUE(prompt.askedAlerts().last().message.contains("could not be loaded completely"));
    EXPECT_TRUE(QFileInfo::exists(base + "/S/Stray/Stray.ttf"));
    EXPECT_TRUE(trashed().isEmpty());
}

// A stand-in for pkexec that ends as pkexec does when the dialog is dismissed or the user
// is not authorized.
QString launcherScript(const QTemporaryDir &dir, int status)
{
    // The status is part of the name, so scripts with different statuses can share a directory; a
    // repeated status rewrites its file. The directory has to outlive the runs that use the path.
    const QString path = dir.filePath(QString("pkexec-%1").arg(status));
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\nexit %1\n").arg(status).toUtf8());
    // Closed before it is used: this flushes the text, and Linux refuses to execute a file that is
    // still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Maps the exit status of the launcher to an outcome: 126 and 127 are pkexec's own, other statuses
// come from the helper. Only the denial raises an alert by itself; a failure of the helper is left
// to the command that asked for the run.
TEST_F(Maintenance, HelperRunsReportCancelDenialAndTheHelpersOwnStatus)
{
    QTemporaryDir scripts;
    const QString helper = launcherScript(scripts, 0); // any executable: pkexec never runs it
    struct Case
    {
        int launcherStatus;
        HelperRun::Outcome outcome;
        // How many alerts the run itself adds, not the total so far.
        int alerts;
    };
    for (const Case &c : {Case{126, HelperRun::Outcome::Cancelled, 0},
                          Case{127, HelperRun::Outcome::Denied, 1},
                          Case{5, HelperRun::Outcome::Failed, 0},
                          Case{0, HelperRun::Outcome::Succeeded, 0}}) {
        AuthController::setLauncherForTesting({launcherScript(scripts, c.launcherStatus)}, helper);
        // The prompt collects alerts across the whole loop, so each case compares with the count
        // before its run.
        const int before = prompt.alerts.size();
        const HelperRun run =
            AuthController::runAuthenticatedWithCommand(privhelper::CleanSystemFontFolders);
        EXPECT_EQ(run.outcome, c.outcome) << c.launcherStatus;
        EXPECT_EQ(prompt.alerts.size() - before, c.alerts) << c.launcherStatus;
    }
    // Still the alert of the 127 case, since the two cases after it add none.
    EXPECT_EQ(prompt.alerts.last(), "Authentication Error");

    // A failed clean is said with the helper's reason, never reported as done.
    AuthController::setLauncherForTesting({launcherScript(scripts, 4)}, helper);
    EXPECT_FALSE(CleanController::sharedController().retoreFontsAfterCleanInstall(false));
    ASSERT_FALSE(prompt.askedAlerts().isEmpty());
    EXPECT_EQ(prompt.askedAlerts().last().style, Prompt::Style::Critical);
    EXPECT_TRUE(prompt.askedAlerts().last().message.contains("nothing was removed"));

    // A missing helper is not started at all.
    AuthController::setLauncherForTesting({}, scripts.filePath("missing"));
    EXPECT_EQ(AuthController::runAuthenticatedWithCommand(102).outcome,
              HelperRun::Outcome::NotStarted);
    // The launcher setting is static and outlives the test, while the scripts go away with their
    // temporary directory.
    AuthController::setLauncherForTesting({}, QString());
}

// pkexec that could not ask the user at all is no denial: the user is told what is missing
// and how to get it, in the alert of the command that needed it, and sees no "Authentication
// Error". The texts are pkexec's own.
TEST_F(Maintenance, AMissingPkexecAgentOrPolkitServiceIsNamedInsteadOfADenial)
{
    QTemporaryDir scripts;
    const QString helper = launcherScript(scripts, 0);
    // Writes a launcher that prints the given text on its error output and exits with 127. The
    // status is the same for each text, so the text alone decides between a denial and a pkexec
    // that could not ask. The quoted END keeps the shell from expanding the backquote in one of
    // the messages.
    const auto pkexecSaying = [&](const QString &name, const QString &errors) {
        const QString path = scripts.filePath(name);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\ncat >&2 <<'END'\n%1\nEND\nexit 127\n").arg(errors).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QStringList{path};
    };
    // One launcher and helper pair with the outcome it should give; said is a part of the alert's
    // message, not the whole of it.
    struct Case
    {
        QStringList launcher;
        QString helper;
        HelperRun::Outcome outcome;
        QString said;
    };
    // The first case has a launcher list with one empty name, and the fourth a working launcher
    // with a helper that does not exist. The denied case has to stay last, because the check after
    // the loop runs with its launcher still set.
    const QList<Case> cases = {
        {{QString()}, helper, HelperRun::Outcome::NotStarted, "pkexec is not installed: install the pkexec package"},
        {pkexecSaying("no-agent", "Error creating textual authentication agent: Error opening current "
                                  "controlling terminal for the process (`/dev/tty'): No such device or address"),
         helper, HelperRun::Outcome::NotStarted, "No polkit authentication agent is running"},
        {pkexecSaying("no-polkitd", "Error getting authority: Error initializing authority: Could not "
                                    "connect: Connection refused"),
         helper, HelperRun::Outcome::NotStarted, "install the polkitd package"},
        {{launcherScript(scripts, 0)}, scripts.filePath("gone/typarium-privhelper"),
         HelperRun::Outcome::NotStarted,
         "The maintenance helper " + scripts.filePath("gone/typarium-privhelper") + " is missing"},
        {pkexecSaying("denied", "Error executing command as another user: Not authorized"), helper,
         HelperRun::Outcome::Denied, "The Security Server denied the authorization."},
    };
    for (const Case &c : cases) {
        AuthController::setLauncherForTesting(c.launcher, c.helper);
        // Taken before both runs: the direct one, which gives the outcome, and the one inside
        // fontCacheFiles(), which raises the command's alert.
        const int before = prompt.askedAlerts().size();
        const HelperRun run = AuthController::runAuthenticatedWithCommand(privhelper::ListSystemFontCaches);
        EXPECT_EQ(run.outcome, c.outcome) << c.said.toStdString();
        // As Tools > Remove Font Caches... says it.
        CleanController::sharedController().fontCacheFiles();
        const QList<ScriptedPrompt::Asked> asked = prompt.askedAlerts().mid(before);
        ASSERT_FALSE(asked.isEmpty()) << c.said.toStdString();
        EXPECT_TRUE(asked.last().message.contains(c.said)) << asked.last().message.toStdString();
        if (c.outcome == HelperRun::Outcome::NotStarted) {
            // The command shows the run's message unchanged, under its own title.
            EXPECT_EQ(AuthController::messageForRun(run), asked.last().message);
            EXPECT_EQ(asked.last().title, "Cleaning Font Caches");
        }
    }
    EXPECT_TRUE(AuthController::messageForRun(AuthController::runAuthenticatedWithCommand(105))
                    .isEmpty()) << "a denial was already told by its own alert";
    AuthController::setLauncherForTesting({}, QString());
}

// Some files stayed in the system folders (status 5): the clean is not reported as done, and
// the library still lets go of the fonts whose files went.
TEST_F(Maintenance, APartialCleanDropsTheFontsThatWentAndSaysWhatStayed)
{
    // A folder below the user's data directory that counts as a system folder, as asserted further
    // down. The fixtures are copied into it because one of the files gets deleted.
    const QString folder = Paths::dataHome() + "/fonts/moved";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), folder + "/TypariumTest-Regular.ttf"));
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumSans-Bold.otf"), folder + "/TypariumSans-Bold.otf"));
    const FontContainerPtr went = importFile(folder + "/TypariumTest-Regular.ttf");
    const FontContainerPtr stayed = importFile(folder + "/TypariumSans-Bold.otf");
    ASSERT_TRUE(went && stayed);
    ASSERT_TRUE(went->isInSystemFolder());
    // The launcher script only exits with a status, so the test itself deletes the file that the
    // helper is supposed to have removed.
    ASSERT_TRUE(QFile::remove(went->path()));

    QTemporaryDir scripts;
    AuthController::setLauncherForTesting({launcherScript(scripts, privhelper::RemoveFailed)},
                                          launcherScript(scripts, 0));
    EXPECT_FALSE(CleanController::sharedController().retoreFontsAfterCleanInstall(false));
    ASSERT_FALSE(prompt.askedAlerts().isEmpty());
    EXPECT_EQ(prompt.askedAlerts().last().style, Prompt::Style::Critical);
    EXPECT_TRUE(prompt.askedAlerts().last().message.contains("could not be removed"));
    EXPECT_FALSE(prompt.askedAlerts().last().message.contains("successfully"));
    FontController &engine = FontController::sharedController();
    // The font without a file is gone both by its ID and from the system fonts, while the one
    // still on disk keeps the very same container.
    EXPECT_FALSE(engine.containerWithContainerID(went->containerID()));
    EXPECT_FALSE(engine.systemFonts().contains(went));
    EXPECT_EQ(engine.containerWithContainerID(stayed->containerID()), stayed);
    AuthController::setLauncherForTesting({}, QString());
}

// Lists and removes real cache files through the helper, then switches the administrator-free
// mode, first directly and then through the preferences. It needs root and is skipped otherwise.
TEST_F(Maintenance, FontCachesOfTheUserAndTheSystemAreListedAndRemoved)
{
    SKIP_UNLESS_ROOT();
    HelperTree tree;
    tree.write("root/var/cache/fontconfig/system.cache-8", "system");
    touch(CleanController::userFontCacheFolder() + "/user.cache-8");
    // Set for the whole process, so the helper inherits them. PKEXEC_UID is the variable in which
    // pkexec passes on the calling user's ID; here the test fills it in.
    for (const auto &[name, value] :
         {std::pair{"TYPARIUM_PRIVHELPER_TEST_ROOT", tree.root()},
          std::pair{"TYPARIUM_PRIVHELPER_TEST_HOME", tree.home()},
          std::pair{"PKEXEC_UID", QString::number(getuid())}})
        qputenv(name, value.toUtf8());
    // The third argument places the rules folder inside the tree, where the administrator-free
    // mode keeps its rule during this test.
    AuthController::setLauncherForTesting({}, helperTestingPath(),
                                          tree.root() + "/etc/polkit-1/rules.d");

    const QList<CleanController::CacheFile> files = CleanController::sharedController().fontCacheFiles();
    ASSERT_EQ(files.size(), 2);
    // The user's caches come before the system's. The size of 6 is the length of the text "system"
    // written above.
    EXPECT_FALSE(files[0].system);
    EXPECT_EQ(files[1].path, tree.root() + "/var/cache/fontconfig/system.cache-8");
    EXPECT_EQ(files[1].size, 6);
    EXPECT_TRUE(files[1].system);

    // Confirms the removal; the files of both the user and the system go in the same call.
    prompt.answer({0});
    EXPECT_TRUE(CleanController::sharedController().removeFontCaches());
    EXPECT_TRUE(QDir(tree.root() + "/var/cache/fontconfig").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(CleanController::userFontCacheFolder() + "/user.cache-8"));
    EXPECT_EQ(prompt.alerts.last(), "Information");

    // The administrator-free mode reads as on exactly while the user's rule exists.
    EXPECT_FALSE(AuthController::runsInAdminFreeMode());
    EXPECT_TRUE(AuthController::setAdminFreeMode(true).succeeded());
    EXPECT_TRUE(AuthController::runsInAdminFreeMode());
    EXPECT_TRUE(AuthController::setAdminFreeMode(false).succeeded());
    EXPECT_FALSE(AuthController::runsInAdminFreeMode());

    // The preferences' check box: switching on asks first, and a cancel changes nothing.
    PreferencesController preferences;
    prompt.answer({1});
    // The return value is the mode now in force, not whether the call worked: false after a cancel
    // here, true once confirmed, and false again below when switching off succeeds.
    EXPECT_FALSE(preferences.setAdminFreeMode(true));
    EXPECT_EQ(prompt.alerts.last(), "Note");
    EXPECT_FALSE(AuthController::runsInAdminFreeMode());
    prompt.answer({0});
    EXPECT_TRUE(preferences.setAdminFreeMode(true));
    EXPECT_TRUE(AuthController::runsInAdminFreeMode());
    const int asked = prompt.alerts.size();
    EXPECT_FALSE(preferences.setAdminFreeMode(false)); // switching off asks nothing
    EXPECT_EQ(prompt.alerts.size(), asked);
    EXPECT_FALSE(AuthController::runsInAdminFreeMode());
    AuthController::setLauncherForTesting({}, QString());
}

} // namespace

} // namespace maintenance_test

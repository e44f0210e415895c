/*
 * Runs the conflict controller against real font files: scans by kind, removal of duplicates,
 * repair of missing files and deletion. A scan fills the controller's groups or containers, the
 * test marks or selects some of them, and the action then changes the engine, the database and the
 * disk. Removal runs on after its call returns, so tests wait first for the removal and then for
 * the engine before they check anything. Prompts are answered from a script, and the alerts asked
 * are kept for checking. The engine, the user defaults and the strict search setting are shared,
 * so they outlive a single controller.
 */
#include "conflictlibrary.h"

#include "library/fontconflictcollection.h"
#include "maintenance/conflictcontroller.h"
#include "maintenance/conflictscan.h"
#include "platform/paths.h"
#include "sets/fontset.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

namespace conflictcontroller_test {

namespace {

// The controllers under test are made anew, but they work on this one shared engine.
FontController &engine() { return FontController::sharedController(); }

// Finds a group by a member, so that tests need not rely on the order of the groups. Null when no
// group holds the member.
std::shared_ptr<FontConflictCollection> groupWith(const ConflictController &controller,
                                                  const FontContainerPtr &member)
{
    for (const auto &group : controller.groups())
        if (group->containers().contains(member))
            return group;
    return nullptr;
}

// Compares the object as well as the ID: a container that the test still holds counts as gone once
// the engine no longer answers it for its ID.
bool inLibrary(const FontContainerPtr &container)
{
    return engine().containerWithContainerID(container->containerID()) == container;
}

// The engine finishes its work through the event loop, which has to turn meanwhile. A failed
// ASSERT leaves only this helper; the calling test is marked as failed but goes on.
void waitForEngine()
{
    ASSERT_TRUE(turnEventLoopUntil([] { return !engine().isWorking(); }));
}

// Trashed files lie in the "files" folder of the desktop trash under the data home.
QString trashFolder() { return Paths::dataHome() + QStringLiteral("/Trash/files"); }

} // namespace

// One library holds a case for the scans in turn, so a scan that reports another scan's fonts
// fails on its count or its list.
TEST(ConflictScans, EveryKindFoundOnARealLibrary)
{
    ConflictLibrary lib;
    ConflictController controller;

    const auto duplicates = scanGroups(controller, ConflictScan::Duplicates);
    ASSERT_EQ(duplicates.size(), 1);
    EXPECT_EQ(duplicates[0]->containers().size(), 3);
    // The path that sorts first is kept by default.
    EXPECT_EQ(duplicates[0]->selectedContainer(), lib.triple[0]);
    EXPECT_TRUE(controller.duplicateButtons().selectAll);

    // Here the conflict is one PostScript name active in two containers, and the group's title is
    // that name.
    const auto twice = scanGroups(controller, ConflictScan::MultipleActivatedPsNames);
    ASSERT_EQ(twice.size(), 1);
    EXPECT_EQ(twice[0]->title(), QStringLiteral("TypariumSans-Bold"));
    EXPECT_EQ(twice[0]->count(), 2);
    // Both lie outside the font folders: one place, so still listed when filtered.
    controller.onlyWarningsMultipleForActivated = true;
    EXPECT_EQ(scanGroups(controller, ConflictScan::MultipleActivatedPsNames).size(), 1);

    EXPECT_EQ(scanContainers(controller, ConflictScan::MissingMainFile),
              FontContainerList{lib.moved});
    EXPECT_EQ(scanContainers(controller, ConflictScan::MissingPrinterFile),
              FontContainerList{lib.damaged});
    EXPECT_TRUE(scanContainers(controller, ConflictScan::ExpiredNimbrel).isEmpty());
}

TEST(ConflictScans, DuplicateCriteria)
{
    ConflictLibrary lib;
    ConflictController controller;
    // Same names, different bytes: a duplicate only when the bytes need not agree.
    QFile file(lib.triple[2]->path());
    // Bytes added after the font data leave its names readable but make the file differ from the
    // two other copies.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("trailing bytes");
    // Closing writes out the buffered bytes, so that the scan sees the changed file.
    file.close();
    auto groups = scanGroups(controller, ConflictScan::Duplicates);
    ASSERT_EQ(groups.size(), 1);
    // The two untouched copies still form a group; only the changed one has left it.
    EXPECT_FALSE(groups[0]->containers().contains(lib.triple[2]));

    // A static setting, so it holds for the existing controller too, from its next scan on.
    ConflictController::setStrictDuplicateSearch(false);
    groups = scanGroups(controller, ConflictScan::Duplicates);
    // The OpenType font, the Type 1 font and the suitcase share their one PostScript name.
    ASSERT_EQ(groups.size(), 2);
    // The changed copy is back with its two siblings now that only the names count.
    EXPECT_EQ(groupWith(controller, lib.triple[2])->count(), 3);
    EXPECT_EQ(groupWith(controller, lib.activeTwice[0])->count(), 3);
    // The second group mixes three formats, so it has no two members left to pair once formats
    // must agree, while the three copies of one file remain a group.
    controller.sameFormat = true;
    EXPECT_EQ(scanGroups(controller, ConflictScan::Duplicates).size(), 1);
}

TEST(ConflictScans, PlacesOfTheFilteredMultiActivationScan)
{
    const QString home = QDir::homePath();
    // The data home's font folder and ".fonts" count as one place. "/usr/share/fonts2" begins with
    // the text of a font folder without lying in it, so a match has to end at a whole folder name.
    // Whatever lies elsewhere shares place 3.
    const struct { QString path; int place; } cases[] = {
        {"/usr/share/fonts/truetype/a.ttf", 0},
        {"/usr/local/share/fonts/a.ttf", 1},
        {Paths::dataHome() + "/fonts/a.ttf", 2},
        {home + "/.fonts/a.ttf", 2},
        {"/usr/share/fonts2/a.ttf", 3},
        {home + "/a.ttf", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ConflictScan::placeOfPath(c.path), c.place) << c.path.toStdString();
}

TEST(ConflictScans, CancelledScanKeepsWhatItFound)
{
    ConflictLibrary lib;
    ConflictController controller;
    controller.changeConflictType(ConflictScan::MissingMainFile);
    ASSERT_TRUE(controller.startScan());
    EXPECT_FALSE(controller.startScan()); // one at a time
    // The cancel may arrive before or after the one missing file is found, so both zero and one
    // container are right afterwards. Waiting is still needed, because the scan ends on its own
    // time.
    controller.cancelCalculating();
    controller.waitForScan();
    EXPECT_LE(controller.containers().size(), 1);
    EXPECT_FALSE(controller.isScanning());
}

TEST(DuplicateRemoval, KeepsOneAndTrashesTheExactFilesOfTheRest)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    // The setting is stored in the shared defaults, so a test that depends on it sets it itself.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("confirmDelete"));
    ConflictController controller;
    scanGroups(controller, ConflictScan::Duplicates);
    const auto group = groupWith(controller, lib.triple[0]);
    ASSERT_TRUE(group);

    // Nothing marked: a warning, nothing else.
    EXPECT_FALSE(controller.removeDuplicates(false, true));
    EXPECT_EQ(prompt.askedAlerts().last().title, QStringLiteral("Warning"));

    // A set holding a removed version gets the kept one in its place.
    auto set = FontSet::setWithTitle(QStringLiteral("Work"), {lib.triple[2]}, lib.library.sets.get());
    lib.library.sets->addSubSet(set);
    controller.toggleGroupMark(group);
    // The second version is chosen instead of the default first one, so the result cannot come
    // from the sort order alone.
    controller.setKeptContainer(group, lib.triple[1]);
    // Answers are button positions: 0 goes ahead, 1 declines.
    prompt.answer({0});
    ASSERT_TRUE(controller.removeDuplicates(true, true));
    // The removal comes first, then the engine, since the removal gives the engine work to finish.
    controller.waitForRemoval();
    waitForEngine();

    // Position 0 holds the warning from the attempt with nothing marked.
    const auto confirm = prompt.askedAlerts().at(1);
    EXPECT_EQ(confirm.title, QStringLiteral("Proceed?"));
    EXPECT_TRUE(confirm.message.contains(lib.work + "/a/TypariumTest-Regular.ttf"));
    EXPECT_TRUE(confirm.message.contains(lib.work + "/c/TypariumTest-Regular.ttf"));
    EXPECT_FALSE(confirm.message.contains(lib.work + "/b/"));

    EXPECT_TRUE(inLibrary(lib.triple[1]));
    EXPECT_FALSE(inLibrary(lib.triple[0]));
    EXPECT_FALSE(inLibrary(lib.triple[2]));
    EXPECT_TRUE(QFile::exists(lib.work + "/b/TypariumTest-Regular.ttf"));
    EXPECT_FALSE(QFile::exists(lib.work + "/a/TypariumTest-Regular.ttf"));
    EXPECT_FALSE(QFileInfo::exists(lib.work + "/a")); // the emptied folder went too
    // Both trashed files have the same name, so a count of two shows that the second did not
    // overwrite the first.
    EXPECT_EQ(QDir(trashFolder()).entryList(QDir::Files).size(), 2);
    EXPECT_TRUE(controller.groups().isEmpty());
    // With no groups left there is nothing to select or invert, so both buttons are off.
    EXPECT_FALSE(controller.duplicateButtons().selectAll);
    EXPECT_FALSE(controller.duplicateButtons().invert);
    EXPECT_EQ(set->containers(), FontContainerList{lib.triple[1]});
}

TEST(DuplicateRemoval, AFailingTrashKeepsTheFontAndSaysSo)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("confirmDelete"));
    // A plain file where the trash folder should be: no move into the trash can succeed.
    QDir().mkpath(Paths::dataHome());
    QFile blocker(Paths::dataHome() + QStringLiteral("/Trash"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ConflictController controller;
    scanGroups(controller, ConflictScan::Duplicates);
    controller.selectAllDuplicates(true);
    // Files are to be moved: asked even with "confirmDelete" off.
    prompt.answer({0});
    // True says only that the removal has begun. The failure to move the files comes later, as the
    // second alert.
    ASSERT_TRUE(controller.removeDuplicates(false, true));
    controller.waitForRemoval();
    waitForEngine();

    // A version whose file could not be trashed must stay in the library too, or its file would be
    // left without an entry.
    for (const FontContainerPtr &c : lib.triple) {
        EXPECT_TRUE(inLibrary(c));
        EXPECT_TRUE(QFile::exists(c->path()));
    }
    ASSERT_EQ(prompt.askedAlerts().size(), 2);
    EXPECT_EQ(prompt.askedAlerts()[0].title, QStringLiteral("Proceed?"));
    EXPECT_EQ(prompt.askedAlerts()[1].title, QStringLiteral("Warning"));
    EXPECT_TRUE(prompt.askedAlerts()[1].message.contains(lib.work + "/b/TypariumTest-Regular.ttf"));
    // The conflict is still there to resolve.
    ASSERT_EQ(controller.groups().size(), 1);
    EXPECT_EQ(controller.groups()[0]->count(), 3);

    // Without the trash, the other versions leave the library and their files stay.
    controller.selectAllDuplicates(true);
    // No answer is scripted here: "confirmDelete" is off and no file is to be moved.
    ASSERT_TRUE(controller.removeDuplicates(false, false));
    controller.waitForRemoval();
    waitForEngine();
    // The kept version is the one whose path sorts first, as nothing else was chosen.
    EXPECT_TRUE(inLibrary(lib.triple[0]));
    EXPECT_FALSE(inLibrary(lib.triple[1]));
    EXPECT_TRUE(QFile::exists(lib.triple[1]->path()));
}

TEST(DuplicateRemoval, InvertSwapsOnlyGroupsOfTwo)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    // A second copy of the active font gives a group of two beside the group of three, so both
    // cases meet in one call.
    const FontContainerPtr second =
        importFile(lib.copy("TypariumSans-Bold.otf", "p2/TypariumSans-Bold.otf"), true);
    ConflictController controller;
    scanGroups(controller, ConflictScan::Duplicates);
    ASSERT_EQ(controller.groups().size(), 2);
    const auto three = groupWith(controller, lib.triple[0]);
    const auto two = groupWith(controller, lib.activeTwice[0]);
    ASSERT_TRUE(three && two);
    const FontContainerPtr keptOfTwo = two->selectedContainer();
    prompt.answer({1});
    // Declining returns false and must leave the choice as it was.
    EXPECT_FALSE(controller.invertDuplicateVersions());
    EXPECT_EQ(two->selectedContainer(), keptOfTwo);
    prompt.answer({0});
    EXPECT_TRUE(controller.invertDuplicateVersions());
    EXPECT_NE(two->selectedContainer(), keptOfTwo);
    // In a group of three there is no single other version to swap to, so its choice stays.
    EXPECT_EQ(three->selectedContainer(), lib.triple[0]);
}

TEST(MissingFileRepair, SameFontIsAcceptedAnotherFontIsRefused)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    ConflictController controller;
    ASSERT_EQ(scanContainers(controller, ConflictScan::MissingMainFile).size(), 1);

    using R = ConflictController::RepairResult;
    // A path with nothing there and a folder both count as no file; only a readable font gets as
    // far as the comparison.
    EXPECT_EQ(controller.repairWithFile(lib.moved, lib.work + "/nothing.ttc"), R::NoFile);
    EXPECT_EQ(controller.repairWithFile(lib.moved, lib.work), R::NoFile); // a folder
    EXPECT_EQ(controller.repairWithFile(lib.moved, lib.triple[0]->path()), R::DifferentFont);
    // Three refusals, but only one alert in all.
    EXPECT_EQ(prompt.askedAlerts().size(), 1);
    // A refused repair changes neither the path nor the list of missing files.
    EXPECT_EQ(lib.moved->path(), lib.work + "/m/TypariumPair.ttc");
    EXPECT_EQ(controller.count(), 1);

    EXPECT_EQ(controller.repairWithFile(lib.moved, lib.movedTo), R::Repaired);
    EXPECT_EQ(lib.moved->path(), lib.movedTo);
    // Read from the database, since the container's own path would look right even if the change
    // had not been stored.
    EXPECT_EQ(rowsOf(QStringLiteral("SELECT path FROM containers WHERE containerID = %1")
                         .arg(lib.moved->containerID()))
                  .value(0)
                  .value(0),
              lib.movedTo);
    EXPECT_EQ(controller.count(), 0);
    // The index by path must follow as well, or a later lookup would not find the repaired
    // container.
    EXPECT_EQ(engine().containerForPath(lib.movedTo), lib.moved);
}

TEST(MissingFileRepair, ReplacingAPathComponentChecksEachFile)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    // Two of the triple move from "old" folders; at the new place one file is another font.
    const QString oldA = lib.work + "/old/A/TypariumTest-Regular.ttf";
    const QString oldB = lib.work + "/old/B/TypariumTest-Regular.ttf";
    QDir().mkpath(lib.work + "/old/A");
    QDir().mkpath(lib.work + "/old/B");
    ASSERT_TRUE(QFile::rename(lib.triple[0]->path(), oldA));
    ASSERT_TRUE(QFile::rename(lib.triple[1]->path(), oldB));
    // The entries are brought in line with the files first; the moves after this happen without
    // the library knowing, which makes the files missing.
    lib.triple[0]->updatePathTo(oldA);
    lib.triple[1]->updatePathTo(oldB);
    QDir().mkpath(lib.work + "/new/A");
    QDir().mkpath(lib.work + "/new/B");
    ASSERT_TRUE(QFile::rename(oldA, lib.work + "/new/A/TypariumTest-Regular.ttf"));
    ASSERT_TRUE(QFile::remove(oldB));
    // Another font under the expected name: a check that the file exists would accept it, so the
    // font itself has to be compared.
    lib.copy("TypariumSans-Bold.otf", "new/B/TypariumTest-Regular.ttf");

    ConflictController controller;
    const FontContainerList missing = scanContainers(controller, ConflictScan::MissingMainFile);
    // The two moved here and the font that the library already has as missing.
    ASSERT_EQ(missing.size(), 3);
    const FontContainerList two{lib.triple[0], lib.triple[1]};
    // The paths part at "A" and "B", so "old" is the deepest folder they share.
    EXPECT_EQ(ConflictController::sharedFolderOfContainers(two), lib.work + "/old");
    controller.setSelectedContainers(two);
    // For the first, "old/A/" becomes "new/A/" and the font there is the same, so it counts. The
    // second finds the other font and keeps its old path, which gives 1.
    EXPECT_EQ(controller.repairByReplacingPathComponent(lib.work + "/old", lib.work + "/new"), 1);
    EXPECT_EQ(lib.triple[0]->path(), lib.work + "/new/A/TypariumTest-Regular.ttf");
    EXPECT_EQ(lib.triple[1]->path(), oldB);
    // Three were missing and one is repaired.
    EXPECT_EQ(controller.count(), 2);
    ASSERT_EQ(prompt.askedAlerts().size(), 1);
    EXPECT_TRUE(prompt.askedAlerts()[0].message.contains(lib.work + "/new/B/"));
}

TEST(DeletingFiles, OnlyTheFontsOwnFilesGoAndTheConfirmationNamesThem)
{
    ConflictLibrary lib;
    ScriptedPrompt prompt;
    // Neighbours that share the font's name but are not its files.
    const QString folder = lib.work + "/a";
    // Same folder and same base name, but another extension: deleting by base name would take this
    // font and the notes with it.
    lib.copy("TypariumSans-Bold.otf", "a/TypariumTest-Regular.otf");
    QFile notes(folder + "/TypariumTest-Regular.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    ConflictController controller;
    scanGroups(controller, ConflictScan::Duplicates);
    controller.setSelectedContainers({lib.triple[0]});
    prompt.answer({1}); // Cancel
    controller.deleteSelectedFiles(true);
    EXPECT_TRUE(QFile::exists(lib.triple[0]->path()));
    ASSERT_EQ(prompt.askedAlerts().size(), 1);
    // The message puts a bullet before a file it names, so one bullet means that one file would
    // go.
    EXPECT_EQ(prompt.askedAlerts()[0].message.count(QStringLiteral("\u2022")), 1);
    EXPECT_TRUE(prompt.askedAlerts()[0].message.contains(folder + "/TypariumTest-Regular.ttf"));

    // The selection survived the cancelled attempt, so the same call can be made again.
    prompt.answer({0});
    controller.deleteSelectedFiles(true);
    waitForEngine();
    EXPECT_FALSE(QFile::exists(folder + "/TypariumTest-Regular.ttf"));
    EXPECT_TRUE(QFile::exists(folder + "/TypariumTest-Regular.otf"));
    EXPECT_TRUE(QFile::exists(folder + "/TypariumTest-Regular.txt"));
    EXPECT_FALSE(inLibrary(lib.triple[0]));
    // The group keeps its two other versions.
    ASSERT_EQ(controller.groups().size(), 1);
    EXPECT_EQ(controller.groups()[0]->count(), 2);
}

namespace {

// A small library of one font: each entry a path under the work folder, made as a copy, a
// symbolic link or a hard link of another entry's file.
struct OneFontLibrary
{
    ImportTestLibrary library;
    QString work = QDir::homePath() + QStringLiteral("/fontwork");

    // The work folder is emptied because QFile::copy does not overwrite: a file left by an earlier
    // library of this kind would make the next copy fail.
    OneFontLibrary() { QDir(work).removeRecursively(); }

    FontContainerPtr copy(const QString &to)
    {
        const QString target = work + '/' + to;
        QDir().mkpath(QFileInfo(target).path());
        // EXPECT, not ASSERT, because a function that returns a value cannot use the fatal form.
        EXPECT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), target));
        return importFile(target);
    }
    // Makes the link with the system call and imports it as an entry of its own. The symbolic link
    // stores the full path of the other entry's file.
    FontContainerPtr link(const QString &to, const QString &from, bool hard)
    {
        const QString target = work + '/' + to;
        QDir().mkpath(QFileInfo(target).path());
        // The encoded names are kept in variables so that their bytes live until the system call
        // has used them.
        const QByteArray a = QFile::encodeName(work + '/' + from), b = QFile::encodeName(target);
        // The leading "::" is needed because this method's own name hides the system function.
        EXPECT_EQ(hard ? ::link(a.constData(), b.constData()) : ::symlink(a.constData(), b.constData()), 0);
        return importFile(target);
    }
};

} // namespace

// Entries that are one file are one member: a symbolic link, a hard link or the file itself
// never make a duplicate group of their own, and removing a real copy's group never takes
// the file the other entries use.
TEST(DuplicateRemoval, EntriesOfOneFileAreOneMemberAndTheirFileStays)
{
    OneFontLibrary lib;
    ScriptedPrompt prompt;
    UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("confirmDelete"));
    const FontContainerPtr real = lib.copy("z/TypariumTest-Regular.ttf");
    // The link's folder sorts before that of the real file, so an order by path puts the link
    // first.
    const FontContainerPtr symbolic = lib.link("a/TypariumTest-Regular.ttf", "z/TypariumTest-Regular.ttf", false);
    const FontContainerPtr hard = lib.link("h/TypariumTest-Regular.ttf", "z/TypariumTest-Regular.ttf", true);
    ASSERT_TRUE(real && symbolic && hard);
    ConflictController controller;
    // The three entries agree in names and in bytes, so both kinds of search would group them if
    // they counted as separate files.
    for (const bool strict : {true, false}) {
        ConflictController::setStrictDuplicateSearch(strict);
        EXPECT_TRUE(scanGroups(controller, ConflictScan::Duplicates).isEmpty()) << strict;
    }

    // A real copy beside them makes a group of two members.
    ConflictController::setStrictDuplicateSearch(true);
    const FontContainerPtr other = lib.copy("c/TypariumTest-Regular.ttf");
    ASSERT_EQ(scanGroups(controller, ConflictScan::Duplicates).size(), 1);
    const auto group = controller.groups()[0];
    // Four entries but two files: the copy is one member, and the three that share a file are the
    // other.
    EXPECT_EQ(group->count(), 2);
    controller.toggleGroupMark(group);
    // Keep the copy, so that the member standing for the linked entries leaves.
    controller.setKeptContainer(group, other);
    ASSERT_TRUE(controller.removeDuplicates(false, true));
    controller.waitForRemoval();
    waitForEngine();

    EXPECT_TRUE(prompt.askedAlerts().isEmpty()) << "no file was to be moved, nothing to ask";
    EXPECT_TRUE(QFile::exists(lib.work + "/z/TypariumTest-Regular.ttf"));
    // QFile::exists follows a symbolic link, so this also fails if the link is left pointing at
    // nothing.
    EXPECT_TRUE(QFile::exists(symbolic->path()) && QFile::exists(hard->path()));
    // Only the member's entry leaves; those that share its file stay with it.
    int left = 0;
    // Which of the three stands for the shared file is left open; the test asks only that exactly
    // one of them leaves.
    for (const FontContainerPtr &entry : {real, symbolic, hard})
        left += inLibrary(entry) ? 1 : 0;
    EXPECT_EQ(left, 2);
    EXPECT_TRUE(inLibrary(other));
    EXPECT_TRUE(QDir(trashFolder()).entryList(QDir::Files).isEmpty());
    // The setting is static and would carry over into the tests that run after this one.
    ConflictController::setStrictDuplicateSearch(true);
}

// A member whose file is gone or unreadable is never the one kept; trashing the others then
// always asks first and names the files, even with "confirmDelete" off.
TEST(DuplicateRemoval, AMemberWithoutAReadableFileIsNeverKept)
{
    for (const char *how : {"missing", "unreadable"}) {
        SCOPED_TRACE(how);
        // Made anew in each round, so the second round does not start with the files and entries
        // of the first.
        OneFontLibrary lib;
        ScriptedPrompt prompt;
        UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("confirmDelete"));
        // "a" sorts first and would be kept.
        const FontContainerPtr broken = lib.copy("a/TypariumTest-Regular.ttf");
        const FontContainerPtr good = lib.copy("b/TypariumTest-Regular.ttf");
        ASSERT_TRUE(broken && good);
        if (QLatin1String(how) == QLatin1String("missing"))
            ASSERT_TRUE(QFile::remove(broken->path()));
        else
            ASSERT_TRUE(QFile::setPermissions(broken->path(), QFileDevice::WriteOwner));
        // A user such as root can read a file whatever its permissions say, and then the
        // unreadable case cannot be set up. The round with the missing file comes first and has
        // run by then.
        if (QLatin1String(how) == QLatin1String("unreadable") && QFileInfo(broken->path()).isReadable())
            GTEST_SKIP() << "running with rights that read every file";

        ConflictController controller;
        // The bytes of a file that is gone or unreadable cannot be compared, so only a search by
        // names can put the two in one group.
        ConflictController::setStrictDuplicateSearch(false);
        ASSERT_EQ(scanGroups(controller, ConflictScan::Duplicates).size(), 1);
        const auto group = controller.groups()[0];
        EXPECT_EQ(group->selectedContainer(), good);
        // Choosing the broken member by hand is refused as well, not only passed over by default.
        controller.setKeptContainer(group, broken);
        EXPECT_EQ(group->selectedContainer(), good);

        controller.toggleGroupMark(group);
        // Scripted in both rounds, but the alert is checked only for the unreadable file, which is
        // still there to be moved.
        prompt.answer({0});
        ASSERT_TRUE(controller.removeDuplicates(false, true));
        controller.waitForRemoval();
        waitForEngine();
        EXPECT_TRUE(QFile::exists(good->path()));
        EXPECT_TRUE(inLibrary(good));
        EXPECT_FALSE(inLibrary(broken));
        if (QLatin1String(how) == QLatin1String("unreadable")) {
            ASSERT_EQ(prompt.askedAlerts().size(), 1);
            EXPECT_EQ(prompt.askedAlerts()[0].title, QStringLiteral("Proceed?"));
            EXPECT_TRUE(prompt.askedAlerts()[0].message.contains(broken->path()));
            // The message names the file that goes and not the one that stays.
            EXPECT_FALSE(prompt.askedAlerts()[0].message.contains(good->path()));
        }
        ConflictController::setStrictDuplicateSearch(true);
    }
}

} // namespace conflictcontroller_test

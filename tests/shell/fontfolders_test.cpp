// Moving the library's fonts into the managed folder and the store download folder with
// real fonts and a real library: whole containers, rows that follow, refusals, failures.
#include "../activation/importtestsupport.h"

#include "library/fontcontainer.h"
#include "shell/preferencesfolders.h"

#include <QTemporaryDir>

namespace fontfolders_test {

namespace {

using namespace FontFolderLocations;

FontController &engine() { return FontController::sharedController(); }

// A TrueType font, a Type 1 family with its metrics and a suitcase, imported in place.
QStringList importFixtures(const QString &folder, const ImportTestLibrary &library)
{
    // Seven files but four fonts: the .ttf, the two .pfb outlines and the .dfont. The .afm and
    // .pfm files are metrics that belong to the .pfb of the same base name, so they are moved with
    // it and are not counted as containers of their own.
    const char *names[] = {"TypariumTest-Regular.ttf", "TypariumSans-Bold.pfb", "TypariumSans-Bold.afm",
                           "TypariumSans-Bold.pfm", "TypariumTest.dfont", "GlyphStandard-Regular.pfb",
                           "GlyphStandard-Regular.afm"};
    QStringList copied;
    for (const char *name : names) {
        const QString target = folder + '/' + QString::fromLatin1(name);
        // QFile::copy returns false for a missing source or an existing target, so such a name is
        // left out of the returned list without failing the test here.
        if (QFile::copy(fixturePath(name), target))
            copied << target;
    }
    FontController::ImportArguments args;
    args.folders = {folder};
    args.fontSet = library.sets;
    engine()._importSubFolderStructuredFonts(args);
    return copied;
}

// Rows, the engine's tables and the files agree.
void expectRowsAndFilesAgree()
{
    // The check runs from the engine's containers outwards, to the disk and then to the row with
    // the same containerID. A row that no container refers to would not be noticed.
    for (const FontContainerPtr &container : engine().allContainers()) {
        EXPECT_TRUE(QFileInfo::exists(container->path())) << container->path().toStdString();
        const SqlRows row = rowsOf(QStringLiteral("SELECT path FROM containers WHERE containerID = %1;")
                                       .arg(container->containerID()));
        EXPECT_EQ(row.value(0).value(0), container->path());
    }
}

// Digests without their paths, so a set of files can be compared before and after a move that
// changes every path. The maps list their values in path order, which a move also changes, hence
// the sort. Equal digests are kept, so losing one of two identical files still shows.
QList<QByteArray> sortedDigests(const QStringList &folders)
{
    QList<QByteArray> digests;
    for (const QString &folder : folders)
        digests += filesWithDigests(folder).values();
    std::sort(digests.begin(), digests.end());
    return digests;
}

// moveOrCopyNow() takes no arguments: it works from these two preferences, so this has to run
// before it. The option is 1 for moving and 0 for copying.
void manage(const QString &folder, bool move)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setString(folder, "fontFolderLocation");
    defaults.setInteger(move ? 1 : 0, "manageFontsOption");
}

} // namespace

TEST(FontFolderLocations, MoveNowTakesWholeContainersAndTheirRows)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir source, managed;
    importFixtures(source.path(), library);
    // One container for each of the four fonts at least. Without this guard, an import that found
    // nothing would let the loops below pass without checking anything.
    ASSERT_GE(engine().allContainers().size(), 4);
    // Taken before the move, since afterwards the source folder is expected to be empty.
    const QList<QByteArray> before = sortedDigests({source.path()});
    // The test does not create the Library folder inside the temporary one, so the move has to
    // cope with a target that is not there yet.
    manage(managed.path() + "/Library", true);

    const MoveResult result = moveOrCopyNow();
    EXPECT_FALSE(result.stopped);
    // Containers are counted here, not files: a .pfb with its .afm and .pfm adds one.
    EXPECT_EQ(result.placed, engine().allContainers().size());
    EXPECT_TRUE(filesWithDigests(source.path()).isEmpty());
    EXPECT_EQ(sortedDigests({managed.path()}), before);
    for (const FontContainerPtr &container : engine().allContainers()) {
        // The closing slash matters: without it a folder whose name merely begins with Library
        // would pass too.
        EXPECT_TRUE(container->path().startsWith(managed.path() + "/Library/"));
        // The metrics travel with their outlines.
        if (container->path().endsWith("TypariumSans-Bold.pfb")) {
            const QString folder = QFileInfo(container->path()).path();
            EXPECT_TRUE(QFileInfo::exists(folder + "/TypariumSans-Bold.afm"));
            EXPECT_TRUE(QFileInfo::exists(folder + "/TypariumSans-Bold.pfm"));
        }
    }
    expectRowsAndFilesAgree();

    // Fonts already in the managed folder stay put on the next run.
    EXPECT_EQ(moveOrCopyNow().placed, 0);
}

TEST(FontFolderLocations, CopyNowLeavesTheOriginalsAndSkipsTheStoreFolder)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir source, store, managed;
    importFixtures(source.path(), library);
    // The store folder is the very folder the fonts were imported from, so every container is
    // inside it and the run has nothing to place.
    UserDefaults::standardUserDefaults().setString(source.path(), "storeFontFolder");
    manage(managed.path(), false);
    EXPECT_EQ(moveOrCopyNow().placed, 0); // everything lies in the store folder

    // Pointing the store folder at an empty directory makes the same containers eligible, so the
    // second run shows that the zero above came from the store folder and from nothing else.
    UserDefaults::standardUserDefaults().setString(store.path(), "storeFontFolder");
    // The whole map is kept this time, not only the digests: a copy must leave each original under
    // its own path with its own bytes.
    const QMap<QString, QByteArray> originals = filesWithDigests(source.path());
    const MoveResult result = moveOrCopyNow();
    EXPECT_EQ(result.placed, engine().allContainers().size());
    EXPECT_EQ(filesWithDigests(source.path()), originals);
    // After a copy the containers refer to the new files, although the originals still exist.
    for (const FontContainerPtr &container : engine().allContainers())
        EXPECT_TRUE(container->path().startsWith(managed.path()));
    expectRowsAndFilesAgree();
}

// A failure halfway (a file in the way of a layout folder) stops the task: what moved is
// moved with its row, what did not is untouched, no file is lost.
TEST(FontFolderLocations, InterruptedMoveLosesNothing)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir source, managed;
    importFixtures(source.path(), library);
    const QList<QByteArray> before = sortedDigests({source.path()});
    manage(managed.path(), true);
    // A directory cannot be created where a plain file already has that name, which gives a
    // failure that does not depend on permissions or on a full disk.
    QFile blocker(managed.path() + "/T"); // where every "Typarium…" title would go
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const MoveResult result = moveOrCopyNow();
    EXPECT_TRUE(result.stopped);
    // One failure and one alert: the run ends at the first container it cannot place and does not
    // go on to report the others.
    EXPECT_EQ(result.failed.size(), 1);
    EXPECT_EQ(prompt.alerts.size(), 1);
    // Both folders are read together because the fonts may be split between them now. The sum must
    // equal the starting set, with nothing missing and nothing doubled.
    QList<QByteArray> after = sortedDigests({source.path(), managed.path()});
    after.removeOne(QCryptographicHash::hash({}, QCryptographicHash::Sha256)); // the blocker
    EXPECT_EQ(after, before);
    expectRowsAndFilesAgree();

    QFile::remove(blocker.fileName());
    // With the obstacle gone, a plain second run finishes the job. It ends in the same state as an
    // uninterrupted move, so no repair step is needed in between.
    EXPECT_FALSE(moveOrCopyNow().stopped);
    EXPECT_TRUE(filesWithDigests(source.path()).isEmpty());
    EXPECT_EQ(sortedDigests({managed.path()}), before);
    expectRowsAndFilesAgree();
}

TEST(FontFolderLocations, ChoicesThatAreNoFolderOrLieInsideTheOldOneAreRefused)
{
    QTemporaryDir root;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Neither this folder nor the store folder is created on disk, so the refusals below have to
    // come from comparing paths.
    const QString managed = root.path() + "/Managed";
    const QString store = root.path() + "/Store";
    defaults.setString(managed, "fontFolderLocation");
    defaults.setString(store, "storeFontFolder");
    QFile file(root.path() + "/plain-file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // The store flag selects the setter under test. IsManagedFolder is expected from the store
    // setter alone, and the store path with a closing slash must still count as the same folder.
    struct Case { QString path; bool store; Refusal expected; };
    const Case cases[] = {
        {managed, false, Refusal::SameFolder},
        {managed + "/Inner", false, Refusal::InsideOldFolder},
        {file.fileName(), false, Refusal::NotAFolder},
        {store + "/", true, Refusal::SameFolder},
        {store + "/Sub", true, Refusal::InsideOldFolder},
        {file.fileName(), true, Refusal::NotAFolder},
        {managed, true, Refusal::IsManagedFolder},
    };
    for (const Case &c : cases) {
        // The store setter is called with the move requested, so a refusal has to be decided
        // before anything is moved.
        const Refusal refusal = c.store ? setStoreFolder(c.path, true) : setManagedFolder(c.path);
        EXPECT_EQ(refusal, c.expected) << c.path.toStdString();
    }
    // A refused choice leaves both preferences as they were.
    EXPECT_EQ(defaults.stringForKey("fontFolderLocation"), managed);
    EXPECT_EQ(defaults.stringForKey("storeFontFolder"), store);
    EXPECT_EQ(setManagedFolder(root.path() + "/Elsewhere"), Refusal::None);
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/Elsewhere")); // recorded, nothing made or moved
}

TEST(FontFolderLocations, StoreFolderMoveRewritesOnlyWhatMoved)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir root;
    const QString oldStore = root.path() + "/Downloads";
    // A bare prefix test on the path would take Downloads2 for a part of Downloads and rewrite the
    // rows of fonts that never moved.
    const QString sibling = root.path() + "/Downloads2"; // shares the name's start only
    QDir().mkpath(oldStore + "/Family");
    QDir().mkpath(sibling);
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), oldStore + "/Family/TypariumTest-Regular.ttf"));
    for (const char *name : {"TypariumSans-Bold.pfb", "TypariumSans-Bold.afm", "TypariumSans-Bold.pfm"})
        ASSERT_TRUE(QFile::copy(fixturePath(name), oldStore + '/' + name));
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest.dfont"), sibling + "/TypariumTest.dfont"));
    // Not a font, yet it has to follow the folder: the move covers the other files in it as well.
    QFile note(oldStore + "/readme.txt");
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    FontController::ImportArguments args;
    args.folders = {oldStore, sibling};
    args.fontSet = library.sets;
    engine()._importSubFolderStructuredFonts(args);
    // Set after the import and written directly, so that setStoreFolder() finds oldStore as the
    // folder to move away from.
    UserDefaults::standardUserDefaults().setString(oldStore, "storeFontFolder");
    const QString newStore = root.path() + "/New Downloads";

    MoveResult result;
    ASSERT_EQ(setStoreFolder(newStore, true, &result), Refusal::None);
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(", ").toStdString();
    // The .ttf is one and the .pfb with its two metrics files is the other. The readme moves
    // without being counted, and the .dfont lies outside the store folder.
    EXPECT_EQ(result.placed, 2);
    EXPECT_TRUE(QFileInfo::exists(newStore + "/Family/TypariumTest-Regular.ttf"));
    EXPECT_TRUE(QFileInfo::exists(newStore + "/TypariumSans-Bold.pfm"));
    EXPECT_TRUE(QFileInfo::exists(newStore + "/readme.txt"));
    EXPECT_TRUE(filesWithDigests(oldStore).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(sibling + "/TypariumTest.dfont"));
    // Comparing the two booleans checks both directions: the .dfont is still in the sibling
    // folder, and no other container is there.
    for (const FontContainerPtr &container : engine().allContainers())
        EXPECT_EQ(container->path().startsWith(sibling), container->path().endsWith(".dfont"));
    expectRowsAndFilesAgree();

    // Declining the move keeps the fonts and their rows in the old folder.
    const QString third = root.path() + "/Third";
    // New Downloads is the old folder by now, so this is where the fonts have to remain.
    ASSERT_EQ(setStoreFolder(third, false), Refusal::None);
    EXPECT_TRUE(QFileInfo::exists(newStore + "/Family/TypariumTest-Regular.ttf"));
    expectRowsAndFilesAgree();
}

// An item of the same name already in the new folder is never overwritten: the font stays
// in the old folder with its row, and is reported.
TEST(FontFolderLocations, StoreFolderMoveNeverOverwritesTheNewFoldersItems)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir root;
    const QString oldStore = root.path() + "/Downloads";
    const QString newStore = root.path() + "/Elsewhere";
    QDir().mkpath(oldStore);
    QDir().mkpath(newStore);
    ASSERT_TRUE(QFile::copy(fixturePath("TypariumTest-Regular.ttf"), oldStore + "/TypariumTest-Regular.ttf"));
    QFile theirs(newStore + "/TypariumTest-Regular.ttf");
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    // The content differs from the fixture, so an overwrite would show in the bytes read back
    // below.
    theirs.write("someone else's file");
    theirs.close();
    FontController::ImportArguments args;
    args.folders = {oldStore};
    args.fontSet = library.sets;
    engine()._importSubFolderStructuredFonts(args);
    ASSERT_EQ(engine().allContainers().size(), 1);
    UserDefaults::standardUserDefaults().setString(oldStore, "storeFontFolder");

    MoveResult result;
    // The new folder is accepted even though a font could not follow. Callers learn about that
    // from the result, not from the returned refusal.
    ASSERT_EQ(setStoreFolder(newStore, true, &result), Refusal::None);
    EXPECT_EQ(result.placed, 0);
    EXPECT_FALSE(result.failed.isEmpty());
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "someone else's file");
    EXPECT_EQ(engine().allContainers().first()->path(), oldStore + "/TypariumTest-Regular.ttf");
    expectRowsAndFilesAgree();
}

} // namespace fontfolders_test

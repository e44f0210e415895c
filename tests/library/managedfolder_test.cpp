/*
 * Checks how font containers are filed, copied, moved and exported as real files, comparing the
 * disk, the container's path and its database row. The fixture-based tests copy sample fonts into
 * a temporary folder, import them, run one operation and look at what it left behind. Import comes
 * before any move or export, because those work on containers and not on bare paths. The database,
 * the font controller and the user defaults are shared singletons, so the fixture writes its
 * settings again before each test.
 */
#include "activation/fontcontroller.h"
#include "additions/fileadditions.h"
#include "sets/containerexport.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/managedfontfolder.h"
#include "sets/fontset.h"
#include "additions/userdefaults.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Defined in managedfolder_import.cpp and managedfolder_reader.cpp.
FontContainerPtr importFileForFilesTest(const QString &path);

namespace managedfolder_test {

using namespace FileManager;

namespace {

QString fixture(const char *name) { return QString::fromStdString(TestPaths::fixture(name)); }

void copyFixture(const char *name, const QString &target)
{
    // Missing parent folders are made first, so a test can name a nested target directly.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // ASSERT_TRUE needs a void function and returns only from this helper: a failed copy is
    // recorded, but the calling test goes on.
    ASSERT_TRUE(copyItemAtPath(fixture(name), target)) << name;
}

void prepareLibrary()
{
    DBController &db = DBController::sharedController();
    const DBController::FirstStartResult result = db.checkIfIsFirstStart();
    // A refused start returns here, so the commit below is not reached.
    ASSERT_NE(result.road, DBController::FirstStartResult::Refused);
    // A new library is made in a transaction the shell commits once it is set up; moved
    // originals go only once their new paths are committed.
    db.commitTransaction();
}

FontContainerPtr importForFilesTest(const QString &path) { return importFileForFilesTest(path); }

// Hidden entries are listed too, so a leftover dot file would break an exact comparison. Sorting
// by name lets results be compared with literal lists. A folder that does not exist also gives an
// empty list.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Reads the path from the database and not from the container, so a test notices when the object
// and its row disagree. A container without a row gives an empty string.
QString storedPath(const FontContainerPtr &container)
{
    SqlRows rows;
    DBController::sharedController().queryRows(
        QStringLiteral("SELECT path FROM containers WHERE containerID = %1")
            .arg(container->containerID()),
        &rows);
    return rows.isEmpty() ? QString() : rows.first().value(0);
}

// Gives each test its own library folder and known settings. The temporary folder, with everything
// in it, is removed when the fixture is destroyed.
class ManagedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepareLibrary();
        // Only the path is set here and the folder is not created, which lets a test put something
        // else in its place.
        root = work.filePath("Managed");
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, "manageFonts");
        defaults.setString(root, "fontFolderLocation");
        // Zero means copy, the state setMove(false) also gives. It is reset here because a test
        // that called setMove(true) would otherwise affect the next one in the same process.
        defaults.setInteger(0, "manageFontsOption");
    }
    void setMove(bool move)
    {
        UserDefaults::standardUserDefaults().setInteger(move ? 1 : 0, "manageFontsOption");
    }
    QTemporaryDir work;
    QString root;
};

} // namespace

// The folder is base, initial, title. Only the initial is upper-cased, so "sample" goes to
// S/sample. A digit or an accented letter goes under OTHER. A slash becomes a colon so that it
// adds no folder level, an empty title adds no last part, and ".." is replaced so that the path
// cannot climb.
TEST(ManagedLayout, InitialsAndTitles)
{
    const struct { const char *title; const char *folder; } cases[] = {
        {"Sample", "/b/S/Sample"},   {"sample", "/b/S/sample"},  {"9 Point", "/b/OTHER/9 Point"},
        {"Élan", "/b/OTHER/Élan"}, {"Sans/Serif", "/b/S/Sans:Serif"}, {"", "/b/OTHER"},
        {"..", "/b/OTHER/OTHER"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layoutFolderForTitle("/b", QString::fromUtf8(c.title)), QString::fromUtf8(c.folder))
            << c.title;
}

TEST_F(ManagedFolder, CopyIntoLayoutNumbersTakenTitles)
{
    const QString source = work.filePath("incoming/Test.ttf");
    copyFixture("TypariumTest-Regular.ttf", source);
    // The same font under the same file name in two folders gives two containers with equal
    // titles, which is what forces the numbering.
    copyFixture("TypariumTest-Regular.ttf", work.filePath("incoming/again/Test.ttf"));
    FontContainerPtr first = importForFilesTest(source);
    FontContainerPtr second = importForFilesTest(work.filePath("incoming/again/Test.ttf"));
    ASSERT_TRUE(first && second);
    const QString title = first->title();
    // This matches the layout only for a title that starts with a plain letter; others are filed
    // under OTHER.
    const QString initial = title.left(1).toUpper();

    // The order matters: the first container takes the plain title folder and the second gets "
    // 2".
    ASSERT_TRUE(putContainerIntoAppSupport(first));
    ASSERT_TRUE(putContainerIntoAppSupport(second));
    EXPECT_EQ(first->path(), root + '/' + initial + '/' + title + "/Test.ttf");
    EXPECT_EQ(second->path(), root + '/' + initial + '/' + title + " 2/Test.ttf");
    EXPECT_EQ(storedPath(first), first->path());
    // The controller's lookup by path has to follow the container to its new place.
    EXPECT_EQ(FontController::sharedController().containerForPath(second->path()), second);
    EXPECT_TRUE(QFile::exists(source)); // copies leave the originals
    EXPECT_TRUE(compareFile(source, first->path()));

    // A container already inside the managed folder stays; a folder named Managed2 is not
    // inside Managed.
    const QString firstPath = first->path();
    // False here means that nothing was done. The path, the row and the list of title folders are
    // checked because a second copy would show up as a new numbered folder.
    EXPECT_FALSE(putContainerIntoAppSupport(first));
    EXPECT_EQ(first->path(), firstPath);
    EXPECT_EQ(storedPath(first), firstPath);
    EXPECT_EQ(QDir(root + '/' + initial).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({title, title + " 2"}));
    // The name-prefix case is built with this setting: "incoming/again2" starts with the text of
    // "incoming/again" but is a different folder, so the font in it must still be filed, as number
    // 3.
    UserDefaults::standardUserDefaults().setString(work.filePath("incoming/again"),
                                                   "storeFontFolder");
    const QString sibling = work.filePath("incoming/again2/Test.ttf");
    copyFixture("TypariumTest-Regular.ttf", sibling);
    FontContainerPtr third = importForFilesTest(sibling);
    ASSERT_TRUE(third);
    EXPECT_TRUE(putContainerIntoAppSupport(third));
    EXPECT_EQ(third->path(), root + '/' + initial + '/' + title + " 3/Test.ttf");
    EXPECT_TRUE(compareFile(sibling, third->path()));
    UserDefaults::standardUserDefaults().setBool(false, "manageFonts");
    // The fixture is imported where it lies, without a copy, so with management off its path must
    // stay exactly as it was.
    FontContainerPtr unmanaged = importForFilesTest(fixture("TypariumSans-Bold.otf"));
    ASSERT_TRUE(unmanaged);
    EXPECT_FALSE(putContainerIntoAppSupport(unmanaged));
    EXPECT_EQ(unmanaged->path(), fixture("TypariumSans-Bold.otf"));
    EXPECT_EQ(storedPath(unmanaged), unmanaged->path());
}

TEST_F(ManagedFolder, MoveTravelsWithCompanionsAndCleansUp)
{
    // Must be set before the containers are filed, as the fixture starts in copy mode.
    setMove(true);
    // A Windows Type 1 font with both metrics files, and a Mac PostScript suitcase with its
    // outline file.
    const QString type1 = work.filePath("user/Type1/TypariumSans-Bold.pfb");
    copyFixture("TypariumSans-Bold.pfb", type1);
    copyFixture("TypariumSans-Bold.pfm", work.filePath("user/Type1/TypariumSans-Bold.pfm"));
    copyFixture("TypariumSans-Bold.afm", work.filePath("user/Type1/TypariumSans-Bold.afm"));
    const QString suitcase = work.filePath("user/MacPS/TypariumSans.bin");
    copyFixture("macps-macbinary/TypariumSans.bin", suitcase);
    copyFixture("macps-macbinary/TyparSanBol", work.filePath("user/MacPS/TyparSanBol"));

    FontContainerPtr pfb = importForFilesTest(type1);
    FontContainerPtr mac = importForFilesTest(suitcase);
    ASSERT_TRUE(pfb && mac);
    ASSERT_TRUE(putContainerIntoAppSupport(pfb));
    ASSERT_TRUE(putContainerIntoAppSupport(mac));

    // Kept as a string because the container's path changes with the second move, and the folder
    // it left is checked afterwards.
    const QString pfbFolder = QFileInfo(pfb->path()).path();
    EXPECT_TRUE(FileManager::pathIsInsideFolder(pfbFolder, root));
    // Only the .pfb was imported; both metrics files must follow it through their shared base
    // name.
    EXPECT_EQ(entries(pfbFolder), QStringList({"TypariumSans-Bold.afm", "TypariumSans-Bold.pfb",
                                               "TypariumSans-Bold.pfm"}));
    // The outline file has no base name in common with the suitcase. Its name is the shortened
    // PostScript name: TypariumSans-Bold gives Typar, San and Bol.
    EXPECT_EQ(entries(QFileInfo(mac->path()).path()),
              QStringList({"TyparSanBol", "TypariumSans.bin"}));
    // The emptied source folders are the user's own: they stay.
    EXPECT_TRUE(entries(work.filePath("user/Type1")).isEmpty());
    EXPECT_TRUE(entries(work.filePath("user/MacPS")).isEmpty());

    // Moving the Type 1 font on inside the managed folder removes its emptied layout folders
    // up to, but not including, the managed root.
    const QString elsewhere = work.filePath("Managed/Z/Zed");
    QDir().mkpath(elsewhere);
    // Takes a folder and keeps the file name, and the metrics files go along again.
    ASSERT_TRUE(moveContainer(pfb, elsewhere));
    EXPECT_EQ(pfb->path(), elsewhere + "/TypariumSans-Bold.pfb");
    EXPECT_TRUE(QFile::exists(elsewhere + "/TypariumSans-Bold.afm"));
    // The layout folder it left is gone, and so is every parent that became empty; the
    // managed root stays.
    EXPECT_FALSE(QFileInfo::exists(pfbFolder));
    // Walks from the parent of the left folder up to the root. A level may survive only if it
    // still holds something, for example when the other font was filed under the same initial.
    for (QString up = QFileInfo(pfbFolder).path(); up != root; up = QFileInfo(up).path()) {
        // Also ends the loop: if the walk ever left the root, it would reach the top of the file
        // system and stay there, since the parent of "/" is "/".
        ASSERT_TRUE(FileManager::pathIsInsideFolder(up, root)) << up.toStdString();
        if (QFileInfo::exists(up)) {
            EXPECT_FALSE(QDir(up).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                << up.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(root).isDir());
}

TEST_F(ManagedFolder, MoveOntoItselfKeepsTheFiles)
{
    const QString font = work.filePath("here/Test.ttf");
    copyFixture("TypariumTest-Regular.ttf", font);
    FontContainerPtr container = importForFilesTest(font);
    ASSERT_TRUE(container);
    // Source and target are the same file here. Clearing the target first, as is done for a stale
    // file, would destroy the font, so the call must succeed without touching it.
    EXPECT_TRUE(moveContainer(container, work.filePath("here")));
    EXPECT_TRUE(compareFile(font, fixture("TypariumTest-Regular.ttf")));
    // This variant takes the full target path, not a folder, and answers false for the same
    // situation, still keeping the file.
    EXPECT_FALSE(_moveContainer(container, font, true));
    EXPECT_TRUE(QFile::exists(font));

    // An item of the same name in another folder is replaced.
    QDir().mkpath(work.filePath("there"));
    QFile stale(work.filePath("there/Test.ttf"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    // Closing writes the buffered bytes out, so the stale file really has other contents before
    // the move.
    stale.close();
    ASSERT_TRUE(moveContainer(container, work.filePath("there")));
    EXPECT_TRUE(compareFile(work.filePath("there/Test.ttf"), fixture("TypariumTest-Regular.ttf")));
    EXPECT_FALSE(QFile::exists(font));
    // The exact listing shows that neither the old item nor a temporary name stays beside the
    // moved font.
    EXPECT_EQ(entries(work.filePath("there")), QStringList({"Test.ttf"}));
}

TEST_F(ManagedFolder, InterruptedMoveLeavesEverythingInPlace)
{
    const QString pfb = work.filePath("src/TypariumSans-Bold.pfb");
    copyFixture("TypariumSans-Bold.pfb", pfb);
    copyFixture("TypariumSans-Bold.pfm", work.filePath("src/TypariumSans-Bold.pfm"));
    FontContainerPtr container = importForFilesTest(pfb);
    ASSERT_TRUE(container);
    // The metrics file's name is taken at the target: nothing may move.
    const QString target = work.filePath("dst/TypariumSans-Bold.pfb");
    // A folder takes the place of the .pfm while the .pfb's own target is free. The main file
    // alone could move, so this catches a move that leaves the pair split.
    QDir().mkpath(work.filePath("dst/TypariumSans-Bold.pfm"));
    EXPECT_FALSE(_moveContainer(container, target, true));
    // The object, the row, the source folder and the target are all checked, since a half-undone
    // move could leave just one of them wrong.
    EXPECT_EQ(container->path(), pfb);
    EXPECT_EQ(storedPath(container), pfb);
    EXPECT_EQ(entries(work.filePath("src")),
              QStringList({"TypariumSans-Bold.pfb", "TypariumSans-Bold.pfm"}));
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(ManagedFolder, MoveAcrossFileSystems)
{
    // Asks for a place on another file system than the work folder; an empty answer skips the test
    // instead of failing it.
    const std::string elsewhere = TestPaths::otherFileSystem(QFile::encodeName(work.path()).toStdString());
    if (elsewhere.empty())
        GTEST_SKIP() << "no second file system to move across";
    // QTemporaryDir replaces the XXXXXX with unique characters, so parallel runs do not collide.
    QTemporaryDir shm(QString::fromStdString(elsewhere) + "/typarium-test-XXXXXX");
    ASSERT_TRUE(shm.isValid());
    setMove(true);
    const QString pfb = shm.filePath("fonts/TypariumSans-Bold.pfb");
    copyFixture("TypariumSans-Bold.pfb", pfb);
    copyFixture("TypariumSans-Bold.afm", shm.filePath("fonts/TypariumSans-Bold.afm"));
    FontContainerPtr container = importForFilesTest(pfb);
    ASSERT_TRUE(container);
    // A plain rename cannot cross file systems, so the files have to be copied and the originals
    // removed. The checks below cover both halves: contents and companion at the target, nothing
    // left at the source.
    ASSERT_TRUE(putContainerIntoAppSupport(container));
    EXPECT_TRUE(FileManager::pathIsInsideFolder(container->path(), root));
    EXPECT_TRUE(compareFile(container->path(), fixture("TypariumSans-Bold.pfb")));
    EXPECT_TRUE(QFile::exists(QFileInfo(container->path()).path() + "/TypariumSans-Bold.afm"));
    EXPECT_TRUE(entries(shm.filePath("fonts")).isEmpty());
}

TEST_F(ManagedFolder, ManagedFolderThatIsAFileIsRefusedAndKept)
{
    // Works because the fixture never creates the root: an ordinary file can take its name.
    QFile file(root);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    file.close();
    const QString font = work.filePath("in/Test.ttf");
    copyFixture("TypariumTest-Regular.ttf", font);
    FontContainerPtr container = importForFilesTest(font);
    ASSERT_TRUE(container);
    EXPECT_FALSE(putContainerIntoAppSupport(container));
    // The user's file must not be replaced by a folder, and the container must still point to its
    // original font.
    EXPECT_TRUE(QFileInfo(root).isFile());
    EXPECT_EQ(container->path(), font);
}

TEST_F(ManagedFolder, FilesToRemove)
{
    // Five characters of the first word and three of each later one are kept, a new word starting
    // at a capital: Garamond-BoldItalic gives Garam, Bol, Ita. Shorter words stay whole, and
    // hyphens are dropped.
    const struct { const char *psName; const char *file; } rule[] = {
        {"Garamond-BoldItalic", "GaramBolIta"}, {"Times-Roman", "TimesRom"},
        {"ABC", "ABC"}, {"lowercasename", "lower"}, {"", ""}};
    for (const auto &c : rule)
        EXPECT_EQ(FontContainer::fileNameForPSName(c.psName), QString(c.file)) << c.psName;

    // The Type 1 font's short-named metrics file goes; a font file of the same short name and
    // another container's file never do.
    const QString folder = work.filePath("mixed");
    copyFixture("TypariumSans-Bold.pfb", folder + "/TypariumSans-Bold.pfb");
    copyFixture("TypariumSans-Bold.pfm", folder + "/TypariumSans-Bold.pfm");
    // Stored under the short name, so it can be found only through the PostScript name and not
    // through the .pfb's base name.
    copyFixture("TypariumSans-Bold.afm", folder + "/TyparSanBol.afm");
    copyFixture("TypariumTest-Regular.ttf", folder + "/TyparSanBol.ttf");
    copyFixture("TypariumTest-Regular.ttf", folder + "/TyparSanBol.bmap");
    FontContainerPtr pfb = importForFilesTest(folder + "/TypariumSans-Bold.pfb");
    // Importing this file makes it another container's property. The .ttf beside it is not
    // imported and must be spared for being a font file.
    FontContainerPtr other = importForFilesTest(folder + "/TyparSanBol.bmap");
    ASSERT_TRUE(pfb);
    // The short names above depend on this PostScript name, so a different one stops the test here
    // and not in a puzzling later check.
    ASSERT_EQ(pfb->psName(), "TypariumSans-Bold");
    QStringList names = pfb->fileNamesToRemove();
    EXPECT_EQ(names.first(), "TypariumSans-Bold.pfb");
    EXPECT_TRUE(names.contains("TyparSanBol.afm"));
    EXPECT_FALSE(names.contains("TyparSanBol.ttf"));
    ASSERT_TRUE(other);
    EXPECT_FALSE(names.contains("TyparSanBol.bmap"));
    // A set drops duplicates, so equal sizes mean that no name is listed twice.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
}

TEST_F(ManagedFolder, ExportZipAndFolder)
{
    const QString a = work.filePath("lib/Test.ttf");
    const QString b = work.filePath("lib/b/Test.ttf");
    copyFixture("TypariumTest-Regular.ttf", a);
    copyFixture("TypariumTest-Regular.ttf", b);
    copyFixture("TypariumSans-Bold.pfb", work.filePath("lib/t1/TypariumSans-Bold.pfb"));
    copyFixture("TypariumSans-Bold.pfm", work.filePath("lib/t1/TypariumSans-Bold.pfm"));
    FontContainerPtr one = importForFilesTest(a), two = importForFilesTest(b),
                     three = importForFilesTest(work.filePath("lib/t1/TypariumSans-Bold.pfb"));
    ASSERT_TRUE(one && two && three);
    QStringList notices;
    std::mutex lock;
    // The handler captures locals by reference, and the lock keeps the list whole should notices
    // arrive from another thread.
    setExportNoticeHandler([&](const QString &title, const QString &message) {
        std::lock_guard guard(lock);
        notices << title + "|" + message;
    });
    const QString out = work.filePath("Desktop");
    auto job = copyContainers({one, two, three}, out, ExportZipArchive);
    ASSERT_TRUE(job);
    // The export runs as a job, so its result path is read only after waiting.
    job->wait();
    ASSERT_EQ(job->resultPath(), out + "/Untitled.zip") << job->failureReason().toStdString();
    QProcess unzip;
    // The -Z1 option prints bare entry names, one per line; sorting them makes the order inside
    // the archive irrelevant.
    unzip.start("unzip", {"-Z1", job->resultPath()});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    QStringList listed = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    listed.sort();
    const QString title = three->title();
    // The first Test.ttf lies at the top, the second clashes and goes into a numbered folder, and
    // the font with a metrics file gets a folder named after its title.
    EXPECT_EQ(listed, QStringList({"Test.ttf", "Test.ttf 2/", "Test.ttf 2/Test.ttf", title + "/",
                                   title + "/TypariumSans-Bold.pfb",
                                   title + "/TypariumSans-Bold.pfm"}));
    EXPECT_EQ(notices.last(), "Export Finished|Created \"Untitled.zip\" on Desktop");

    // The existing archive is kept and the new one is numbered.
    auto again = copyContainers({one, two}, out, ExportZipArchive);
    again->wait();
    EXPECT_EQ(again->resultPath(), out + "/Untitled 2.zip");
    // The last argument replaces the archive of that name, so the result is Untitled.zip again and
    // not a third number.
    auto replace = copyContainers({one, two}, out, ExportZipArchive, QString(), true);
    replace->wait();
    EXPECT_EQ(replace->resultPath(), out + "/Untitled.zip");

    // A single container's files lie directly in the export folder, without a title folder
    // between. The slash in the name becomes a colon, so one folder is made and not two.
    auto folder = copyContainers({three}, out, ExportFolder, "Mine/Set");
    folder->wait();
    EXPECT_EQ(folder->resultPath(), out + "/Mine:Set");
    EXPECT_EQ(entries(out + "/Mine:Set"),
              QStringList({"TypariumSans-Bold.pfb", "TypariumSans-Bold.pfm"}));

    // With nothing to export there is no job to wait for: the result is null and the failure
    // arrives as a notice.
    EXPECT_EQ(copyContainers({}, out, ExportZipArchive), nullptr);
    EXPECT_TRUE(notices.last().startsWith("Export Failed"));
    // A name made only of dots falls back to the default; otherwise just the leading dots are
    // removed.
    EXPECT_EQ(cleanedExportName(".."), "Untitled Set");
    EXPECT_EQ(cleanedExportName("..Name"), "Name");
}

// Gives the archive's entry names in sorted order, folders ending in a slash. A timeout gives an
// empty list, so a comparison with expected names fails.
QStringList zipListing(const QString &zip)
{
    QProcess unzip;
    unzip.start("unzip", {"-Z1", zip});
    if (!unzip.waitForFinished(30000))
        return {};
    QStringList listed =
        QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    listed.sort();
    return listed;
}

TEST_F(ManagedFolder, ExportKeepsTheStructureOfASet)
{
    copyFixture("TypariumTest-Regular.ttf", work.filePath("lib/Test.ttf"));
    copyFixture("TypariumTest-Regular.ttf", work.filePath("lib/b/Test.ttf"));
    copyFixture("TypariumSans-Bold.otf", work.filePath("lib/TypariumSans-Bold.otf"));
    FontContainerPtr one = importForFilesTest(work.filePath("lib/Test.ttf")),
                     two = importForFilesTest(work.filePath("lib/b/Test.ttf")),
                     three = importForFilesTest(work.filePath("lib/TypariumSans-Bold.otf"));
    ASSERT_TRUE(one && two && three);

    // Work/Shop ─┬─ Serif/Old (one, three)
    //            └─ Inner ─┬─ Sans (two)
    //                      └─ Empty
    auto top = FontSet::folderWithTitle("Work/Shop", {}, nullptr);
    // Each set is told its parent here, and the parents get their children through addSubSets
    // below. Both directions are set before the export walks the tree.
    auto serif = FontSet::setWithTitle("Serif/Old", {one, three}, top.get());
    auto inner = FontSet::folderWithTitle("Inner", {}, top.get());
    auto sans = FontSet::setWithTitle("Sans", {two}, inner.get());
    auto empty = FontSet::setWithTitle("Empty", {}, inner.get());
    inner->addSubSets({sans, empty});
    top->addSubSets({serif, inner});

    const QString out = work.filePath("out");
    auto job = copyContainers({one, two, three}, out, ExportZipArchive, "Given", false, top);
    ASSERT_TRUE(job);
    job->wait();
    // The set's own title wins over the name "Given" that was passed in, with its slash turned
    // into a colon.
    ASSERT_EQ(job->resultPath(), out + "/Work:Shop.zip") << job->failureReason().toStdString();
    // Both Test.ttf files keep their names because they lie in different set folders. The empty
    // set still gets a folder, and the top set adds no level of its own.
    EXPECT_EQ(zipListing(job->resultPath()),
              QStringList({"Inner/", "Inner/Empty/", "Inner/Sans/", "Inner/Sans/Test.ttf",
                           "Serif:Old/", "Serif:Old/Test.ttf", "Serif:Old/TypariumSans-Bold.otf"}));

    // A plain set gives its containers' files side by side, a clash in a numbered folder.
    auto plain = FontSet::setWithTitle("Plain", {one, two, three}, nullptr);
    auto flat = copyContainers({one, two, three}, out, ExportFolder, QString(), false, plain);
    flat->wait();
    ASSERT_EQ(flat->resultPath(), out + "/Plain") << flat->failureReason().toStdString();
    EXPECT_EQ(entries(out + "/Plain"),
              QStringList({"Test.ttf", "Test.ttf 2", "TypariumSans-Bold.otf"}));
    // The numbered entry is a folder, and the font inside it keeps its original file name.
    EXPECT_EQ(entries(out + "/Plain/Test.ttf 2"), QStringList({"Test.ttf"}));
}

TEST_F(ManagedFolder, StoppedExportLeavesNothing)
{
    const QString a = work.filePath("lib/Test.ttf");
    copyFixture("TypariumTest-Regular.ttf", a);
    FontContainerPtr one = importForFilesTest(a);
    ASSERT_TRUE(one);
    const QString out = work.filePath("out");
    // Set before the call, so the outcome does not depend on timing: a false result, an error text
    // and no archive.
    std::atomic_bool stop{true};
    QString error;
    // The output folder is created first, so a missing folder cannot be what makes the write fail.
    QDir().mkpath(out);
    EXPECT_FALSE(writeZipArchive(work.filePath("lib"), out + "/x.zip", stop, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(out + "/x.zip"));

    auto job = copyContainers({one}, out, ExportZipArchive);
    // Here the stop races with the running job, so either ending is accepted as long as it is
    // complete in itself.
    job->stop();
    job->wait();
    // The stop may come after the last file: then the archive is whole, never partial.
    if (job->resultPath().isEmpty()) {
        EXPECT_FALSE(job->failureReason().isEmpty());
        // Hidden entries count as well, so a partial archive under a temporary name would be
        // noticed.
        EXPECT_TRUE(entries(out).isEmpty());
    } else {
        EXPECT_EQ(entries(out), QStringList({QFileInfo(job->resultPath()).fileName()}));
        EXPECT_EQ(zipListing(job->resultPath()), QStringList({"Test.ttf"}));
    }
}

} // namespace managedfolder_test

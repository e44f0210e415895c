/*
 * Exercises the file helpers on real files: comparing, copying, naming, deleting empty folders,
 * telling font types, and collecting fonts from folders. Each test builds its own temporary
 * directory, which vanishes with it, mostly from fixtures copied by the helper under test. Listing
 * results pass through names(), which sorts them, so the order in which a folder is read does not
 * matter. Checks that need extended attributes run only where the file system accepts them. The
 * FIFO test runs its steps through endsInTime, so a blocking call becomes a failure and not a hung
 * run.
 */
#include "additions/fileadditions.h"
#include "additions/userdefaults.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fileadditions_test {

using namespace FileManager;

namespace {

QString fixture(const char *name)
{
    return QString::fromStdString(TestPaths::fixture(name));
}

// Missing parent folders are made first. A failed ASSERT leaves only this helper, not the calling
// test, and it needs a function returning void, as the helpers that use it here do.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Goes through copyItemAtPath, which refuses to overwrite, so the target must not exist yet. A
// fault in that function will show up in many tests here.
void copyFixture(const char *name, const QString &target)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_TRUE(copyItemAtPath(fixture(name), target)) << name;
}

// Writes an XML property list whose single entry holds the path of a font. The listing and
// resolving functions follow this path to the font.
void writeMetadata(const QString &path, const QString &fontPath)
{
    writeFile(path, UserDefaults::xmlDataFromPropertyList(
                        QVariantMap{{"com_velmora_Typarium_PATH", fontPath}}));
}

QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << QFileInfo(p).fileName();
    // Sorting goes by character code: a leading dot comes before capitals, and capitals before
    // small letters. Expected lists have to be written in that order.
    out.sort();
    return out;
}

void makeFifo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

// Runs the steps on a thread of their own; when they have not ended in time the test fails,
// and the FIFOs are opened for writing and closed, which lets a reader blocked on one go on.
void endsInTime(const std::function<void()> &steps, const QStringList &fifos)
{
    // The steps run on another thread because a blocked open cannot be cancelled from outside. The
    // destructor of this future waits for the thread too, so returning early would not avoid the
    // hang.
    auto done = std::async(std::launch::async, steps);
    // get() passes on an exception thrown by the steps.
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return done.get();
    ADD_FAILURE() << "waits on a FIFO";
    // Repeated until the thread ends, as a reader let go from one FIFO may block on the next, or
    // on the same one again.
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        for (const QString &fifo : fifos)
            if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK); fd >= 0)
                ::close(fd);
    done.get();
}

} // namespace

TEST(FileAdditions, CompareFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c");
    writeFile(a, QByteArray(10000, 'x'));
    writeFile(b, QByteArray(10000, 'x'));
    QByteArray other(10000, 'x');
    // The files have equal sizes and differ in the last byte alone, so a comparison that stops
    // early would miss it.
    other[9999] = 'y';
    writeFile(c, other);
    EXPECT_TRUE(compareFile(a, b));
    EXPECT_FALSE(compareFile(a, c));
    // Two missing files count as equal; one missing file differs from one that exists.
    EXPECT_TRUE(compareFile(dir.filePath("missing"), dir.filePath("missing")));
    EXPECT_FALSE(compareFile(a, dir.filePath("missing")));
    writeFile(c, "short");
    EXPECT_FALSE(compareFile(a, c));
}

TEST(FileAdditions, PathsCompareComponentsNotPrefixes)
{
    // A folder counts as inside itself, a trailing slash makes no difference, and ".." is resolved
    // before comparing. "/a/Fonts2" shares the leading text with "/a/Fonts" but not the component,
    // so it is outside.
    EXPECT_TRUE(pathIsInsideFolder("/a/Fonts/S/x.ttf", "/a/Fonts"));
    EXPECT_TRUE(pathIsInsideFolder("/a/Fonts", "/a/Fonts/"));
    EXPECT_TRUE(pathIsInsideFolder("/a/b/../Fonts/x", "/a/Fonts"));
    EXPECT_FALSE(pathIsInsideFolder("/a/Fonts2/x.ttf", "/a/Fonts"));
    EXPECT_FALSE(pathIsInsideFolder("/a", "/a/Fonts"));
    // The full path leads the result; the other names follow in their given order, placed in the
    // folder of that path.
    EXPECT_EQ(makeFullPathsForFiles({"x.pfm", "x.pfb", "x.afm"}, "/f/x.pfb"),
              QStringList({"/f/x.pfb", "/f/x.pfm", "/f/x.afm"}));
}

TEST(FileAdditions, DeleteFolderIfEmptyStopsAtTheManagedRoot)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("Managed");
    writeFile(root + "/S/Sample/.DS_Store", "");
    // This file blocks removal unless the caller names it as its own, which the third argument
    // below does.
    writeFile(root + "/S/Sample/sample.AFM", "own metrics");
    // Another font's metrics file keeps its folder.
    writeFile(root + "/T/Other/other.afm", "foreign metrics");

    EXPECT_FALSE(deleteFolderIfEmpty(root + "/T/Other", root));
    EXPECT_TRUE(QFile::exists(root + "/T/Other/other.afm"));

    // Removal climbs: once Sample is gone, S is empty and goes as well, up to but not including
    // the root.
    EXPECT_TRUE(deleteFolderIfEmpty(root + "/S/Sample", root, {"sample.AFM"}));
    EXPECT_FALSE(QFileInfo::exists(root + "/S"));
    // The managed folder itself survives even when it is empty.
    ASSERT_TRUE(QDir(root + "/T").removeRecursively());
    writeFile(root + "/U/Solo/.DS_Store", "");
    // With S and T already gone, this leaves the root empty, which is the state the next check
    // needs.
    EXPECT_TRUE(deleteFolderIfEmpty(root + "/U/Solo", root));
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_FALSE(deleteFolderIfEmpty(root, root));

    // Outside the managed folder nothing is removed.
    writeFile(dir.filePath("user/Downloads/Font/.DS_Store"), "");
    EXPECT_FALSE(deleteFolderIfEmpty(dir.filePath("user/Downloads/Font"), root));
    EXPECT_TRUE(QFileInfo(dir.filePath("user/Downloads/Font")).isDir());

    // A sub-folder keeps a folder; "Library/Fonts" is never removed.
    QDir().mkpath(dir.filePath("x/sub"));
    EXPECT_FALSE(deleteFolderIfEmpty(dir.filePath("x")));
    QDir().mkpath(dir.filePath("Library/Fonts"));
    EXPECT_FALSE(deleteFolderIfEmpty(dir.filePath("Library/Fonts")));
    EXPECT_TRUE(QFileInfo(dir.filePath("Library/Fonts")).isDir());
}

TEST(FileAdditions, FolderIsEmptyAndDeletable)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("a/.DS_Store"), "");
    QDir().mkpath(dir.filePath("b/sub"));
    writeFile(dir.filePath("file"), "x");
    // A .DS_Store does not count as content. A plain file or a missing path is not an empty
    // folder, so both give false.
    EXPECT_TRUE(folderIsEmpty(dir.filePath("a")));
    EXPECT_FALSE(folderIsEmpty(dir.filePath("b")));
    EXPECT_FALSE(folderIsEmpty(dir.filePath("file")));
    EXPECT_FALSE(folderIsEmpty(dir.filePath("missing")));
    // Being deletable does not depend on being empty: this folder has a sub-folder.
    EXPECT_TRUE(isDeletableItemAtPath(dir.filePath("b")));
    EXPECT_FALSE(isDeletableItemAtPath(dir.filePath("missing")));
}

TEST(FileAdditions, UniquePaths)
{
    QTemporaryDir dir;
    const QString sample = dir.filePath("Sample.ttf");
    // A path that is free comes back unchanged.
    EXPECT_EQ(validPathFromPath(sample), sample);
    writeFile(sample, "x");
    writeFile(dir.filePath("Sample.ttf 2"), "x");
    // The number goes after the whole name and skips taken ones: with "Sample.ttf" and "Sample.ttf
    // 2" present, 3 is the first free number.
    EXPECT_EQ(validPathFromPath(sample), dir.filePath("Sample.ttf 3"));
    // This variant puts the number before the extension, without a space, so the file "Sample.ttf
    // 2" does not stand in its way.
    EXPECT_EQ(validPathForFile(sample), dir.filePath("Sample2.ttf"));
    EXPECT_EQ(nonexistingPathForFolder(sample), dir.filePath("Sample.ttf 3"));
    const QString untitled = dir.filePath("Untitled");
    EXPECT_EQ(validZipPathFromPath(untitled), untitled + ".zip");
    writeFile(untitled + ".zip", "x");
    // For archives the number follows a space and stands before the added ".zip".
    EXPECT_EQ(validZipPathFromPath(untitled), untitled + " 2.zip");
}

TEST(FileAdditions, DisplayNamesAndTitles)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("Folder.v2"));
    // The ending is dropped whatever its case, but only with its dot: "Ourapp" keeps its last
    // letters.
    EXPECT_EQ(appDisplayNameAtPath("/opt/Tool.APP"), "Tool");
    EXPECT_EQ(appDisplayNameAtPath("/opt/Ourapp"), "Ourapp");
    EXPECT_EQ(titleForFiles({dir.filePath("Sample.ttf")}), "Sample");
    // The folder has to exist on disk for this: ".v2" belongs to a folder's name, while a file
    // loses its extension.
    EXPECT_EQ(titleForFiles({dir.filePath("Folder.v2")}), "Folder.v2");
    EXPECT_EQ(titleForFiles({"/a", "/b"}), "Untitled Set");
    EXPECT_EQ(collectionTitleForFiles({"/a", "/b"}), "Untitled Collection");
    EXPECT_EQ(advancedNetworkPath("/home/user/Fonts"), "/home/user/Fonts");
    EXPECT_EQ(advancedNetworkPath("/Network/Servers/none/x"), "/Network/Servers/none/x");
    EXPECT_TRUE(applicationsNamed("XPress", "").isEmpty());
}

TEST(FileAdditions, FileTypesFromFinderInfoExtensionAndBytes)
{
    QTemporaryDir dir;
    // A type code is four ASCII characters packed with the first in the highest byte: 0x4C, 0x57,
    // 0x46, 0x4E spell LWFN.
    EXPECT_EQ(fileTypeForPath(fixture("macps-macbinary/TyparSanBol")), 0x4C57464Eu); // LWFN
    EXPECT_EQ(fileTypeForPath(fixture("macps-macbinary/TypariumSans.bin")), 0x4646494Cu); // FFIL
    EXPECT_EQ(fileTypeForPath(fixture("appledouble/TypariumTest Suitcase")), 0x4646494Cu);
    copyFixture("TypariumTest-Regular.ttf", dir.filePath("noextension"));
    // With no extension to go by, the type comes from the first bytes of the file.
    EXPECT_EQ(fileTypeForPath(dir.filePath("noextension")), 0x73666E74u); // sfnt
    writeFile(dir.filePath("text"), "hello");
    // Zero stands for no known type.
    EXPECT_EQ(fileTypeForPath(dir.filePath("text")), 0u);
    // Finder info kept as an extended attribute, where the file system keeps one.
    writeFile(dir.filePath("probe"), "");
    // Finder info is 32 bytes, type first and creator next, the rest zero here. The type is
    // therefore the first four letters, X P R P, or 0x58505250.
    const char info[32] = {'X', 'P', 'R', 'P', 'X', 'P', 'R', '3'};
    // Setting the attribute fails on file systems without user attributes; the check is then left
    // out and the test still passes.
    if (setxattr(QFile::encodeName(dir.filePath("probe")).constData(), "user.com.apple.FinderInfo",
                 info, sizeof info, 0) == 0) {
        EXPECT_EQ(fileTypeForPath(dir.filePath("probe")), 0x58505250u);
    }
}

TEST(FileAdditions, CopyKeepsExtendedAttributesAndRefusesToOverwrite)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("font.ttf");
    copyFixture("TypariumTest-Regular.ttf", source);
    const bool hasXattr = setxattr(QFile::encodeName(source).constData(),
                                   "user.com.apple.ResourceFork", "fork", 4, 0) == 0;
    const QString target = dir.filePath("copy.ttf");
    QString error;
    ASSERT_TRUE(copyItemAtPath(source, target, &error)) << error.toStdString();
    EXPECT_TRUE(compareFile(source, target));
    if (hasXattr) {
        char value[8] = {};
        // getxattr returns the length of the value, so 4 shows that the whole "fork" arrived.
        EXPECT_EQ(getxattr(QFile::encodeName(target).constData(),
                           "user.com.apple.ResourceFork", value, sizeof value), 4);
    }
    // The target exists from the first copy. The refusal must come with an error text, and the
    // refused move after it must leave the source in place.
    EXPECT_FALSE(copyItemAtPath(source, target, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(moveItemAtPath(source, target));
    EXPECT_TRUE(QFile::exists(source));
}

// A sparse file is copied with its holes: its data where it was, its size, and little room
// taken, however large it claims to be.
TEST(FileAdditions, CopyKeepsTheHolesOfASparseFile)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("sparse.ttf"), target = dir.filePath("copy.ttf");
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("head");
    // Seeking past the end leaves a hole: four bytes at the start, six at 2 GiB, and a size set to
    // 4 GiB with nothing written behind them.
    ASSERT_TRUE(file.seek(qint64(2) << 30));
    file.write("middle");
    ASSERT_TRUE(file.resize(qint64(4) << 30));
    // Closing flushes buffered data, so the copy sees the finished file.
    file.close();
    ASSERT_TRUE(copyItemAtPath(source, target));
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.size(), qint64(4) << 30);
    EXPECT_EQ(copy.read(4), "head");
    // Starts two bytes before the data at 2 GiB, so the ten bytes read take in the edges of both
    // holes, which must read as zeros.
    ASSERT_TRUE(copy.seek((qint64(2) << 30) - 2));
    EXPECT_EQ(copy.read(10), QByteArray("\0\0middle\0\0", 10));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // st_blocks counts units of 512 bytes. The limit of 16 MiB leaves room for file system
    // overhead and is far below the 4 GiB a filled-out copy would take.
    EXPECT_LT(qint64(st.st_blocks) * 512, qint64(16) << 20);
}

TEST(FindingFontFiles, FlatListByExtensionTypeCodeAndMetadata)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Selection");
    copyFixture("TypariumTest-Regular.ttf", folder + "/Capital.TTF");
    writeFile(folder + "/readme.txt", "text");
    // Has no extension, so it is found by its type, and it shows that sub-folders are searched.
    copyFixture("TypariumTest.dfont", folder + "/sub/Suitcase");
    copyFixture("TypariumSans-Bold.otf", folder + "/.Hidden.otf");
    // Metrics and outline files and AppleDouble sidecars are never listed by themselves.
    copyFixture("TypariumSans-Bold.pfm", folder + "/TypariumSans-Bold.pfm");
    copyFixture("macps-macbinary/TyparSanBol", folder + "/TyparSanBol");
    writeFile(folder + "/._Capital.TTF", "sidecar");
    // One metadata file points at a font, one at nothing, two at each other.
    const QString outside = dir.filePath("elsewhere/Pair.ttc");
    copyFixture("TypariumPair.ttc", outside);
    writeMetadata(folder + "/meta/Pair.tpxfont", outside);
    writeMetadata(folder + "/meta/Gone.tpxfont", dir.filePath("gone.ttf"));
    // Following these two must end by itself, and neither may add an entry.
    writeMetadata(folder + "/meta/LoopA.tpxfont", folder + "/meta/LoopB.tpxfont");
    writeMetadata(folder + "/meta/LoopB.tpxfont", folder + "/meta/LoopA.tpxfont");

    // The missing folder adds nothing and does not spoil the rest.
    const QStringList found = fullFontPathsInFolders({folder, dir.filePath("missing")});
    EXPECT_EQ(names(found), QStringList({".Hidden.otf", "Capital.TTF", "Pair.ttc", "Suitcase"}));
    // The entry carries the font's own path, even outside the selected folder, and not that of the
    // metadata file.
    EXPECT_TRUE(found.contains(outside));
}

TEST(FindingFontFiles, FolderTree)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("A");
    copyFixture("TypariumTest-Regular.ttf", a + "/B/one.ttf");
    copyFixture("TypariumSans-Bold.otf", a + "/B/two.otf");
    writeFile(a + "/C/notes.txt", "x");
    // Receives the number of fonts found, here the two in B.
    int count = 0;
    const QVariantMap root = folderStructureWithFontPathsForFiles({a}, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(root.value("TITLE").toString(), "A");
    EXPECT_TRUE(root.value("CONTENT").toStringList().isEmpty());
    const QVariantList subItems = root.value("SUB_ITEMS").toList();
    // The selected folder A appears as a node below the root, which takes its title from it. C
    // holds no fonts, so it gets no node.
    ASSERT_EQ(subItems.size(), 1);
    const QVariantMap nodeA = subItems[0].toMap();
    // A node without fonts directly in it has no CONTENT entry, whereas the root has an empty one;
    // readers of the tree must allow for both.
    EXPECT_FALSE(nodeA.contains("CONTENT"));
    ASSERT_EQ(nodeA.value("SUB_ITEMS").toList().size(), 1);
    const QVariantMap nodeB = nodeA.value("SUB_ITEMS").toList()[0].toMap();
    EXPECT_EQ(nodeB.value("TITLE").toString(), "B");
    EXPECT_EQ(names(nodeB.value("CONTENT").toStringList()), QStringList({"one.ttf", "two.otf"}));

    count = 0;
    const QVariantMap single = folderStructureWithFontPathsForFiles({a + "/B/one.ttf"}, &count);
    // For a single file there is no folder level: the root itself lists the font, and its title is
    // the file name without extension.
    EXPECT_EQ(single.value("TITLE").toString(), "one");
    EXPECT_EQ(single.value("CONTENT").toStringList(), QStringList({a + "/B/one.ttf"}));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(folderStructureWithFontPathsForFiles({a + "/B/one.ttf", a + "/B/two.otf"}, &count)
                  .value("TITLE").toString(),
              "Untitled Set");
    // With no font in the selection the map is empty, without even a title.
    EXPECT_TRUE(folderStructureWithFontPathsForFiles({a + "/C"}, &count).isEmpty());
}

TEST(FindingFontFiles, ResolveOutlineAndMetadataFiles)
{
    QTemporaryDir dir;
    // One suitcase beside the outline file: found whatever its name.
    copyFixture("macps-macbinary/TyparSanBol", dir.filePath("one/TyparSanBol"));
    copyFixture("macps-macbinary/TypariumSans.bin", dir.filePath("one/Family"));
    // The outline file cannot be used alone, so the answer is the suitcase in the same folder.
    EXPECT_EQ(resolveFontpathIfLWFNOrTpxfont(dir.filePath("one/TyparSanBol")),
              dir.filePath("one/Family"));
    // Two suitcases: only the one whose name holds the first five letters.
    copyFixture("macps-macbinary/TyparSanBol", dir.filePath("two/TyparSanBol"));
    copyFixture("macps-macbinary/TypariumSans.bin", dir.filePath("two/TypariumSans"));
    copyFixture("TypariumTest.dfont", dir.filePath("two/Other"));
    // The letters are "Typar": "TypariumSans" contains them and "Other" does not.
    EXPECT_EQ(resolveFontpathIfLWFNOrTpxfont(dir.filePath("two/TyparSanBol")),
              dir.filePath("two/TypariumSans"));
    // Now two names contain "Typar". An ambiguous match gives an empty path rather than a guess.
    copyFixture("TypariumTest.dfont", dir.filePath("two/Typar copy"));
    EXPECT_TRUE(resolveFontpathIfLWFNOrTpxfont(dir.filePath("two/TyparSanBol")).isEmpty());

    writeMetadata(dir.filePath("x.tpxfont"), "/some/font.otf");
    // The test creates no such font: the path comes back as written in the metadata.
    EXPECT_EQ(resolveFontpathIfLWFNOrTpxfont(dir.filePath("x.tpxfont")), "/some/font.otf");
    // An ordinary font needs no resolving, and empty is the answer for that too.
    EXPECT_TRUE(resolveFontpathIfLWFNOrTpxfont(fixture("TypariumTest-Regular.ttf")).isEmpty());
}

TEST(FindingFontFiles, ZipTestAndFolderListing)
{
    QTemporaryDir dir;
    // The length is given explicitly so that exactly these eight bytes are written. The test looks
    // for the four-byte signature, which the three-byte file below is too short to hold.
    writeFile(dir.filePath("a.zip"), QByteArray("PK\x03\x04rest", 8));
    writeFile(dir.filePath("short"), "PK\x03");
    writeFile(dir.filePath(".DS_Store"), "");
    EXPECT_TRUE(isZipFile(dir.filePath("a.zip")));
    EXPECT_FALSE(isZipFile(dir.filePath("short")));
    EXPECT_FALSE(isZipFile(dir.path()));
    EXPECT_FALSE(isZipFile(dir.filePath("missing")));
    bool ok = false;
    // The listing includes hidden files; callers have to pass over .DS_Store themselves.
    EXPECT_EQ(names(filesInFolder(dir.path(), &ok)), QStringList({".DS_Store", "a.zip", "short"}));
    EXPECT_TRUE(ok);
    // The flag tells a folder that cannot be read from one that is merely empty.
    filesInFolder(dir.filePath("missing"), &ok);
    EXPECT_FALSE(ok);
}

// FIFOs in a selection: one named as a font is listed (the reader then refuses it), one
// named as a metadata file is passed over with its reason, and none is waited on: not by the
// listing, the type test, the zip test, the comparison or the copy.
TEST(FindingFontFiles, FifosInASelectionAreNeverWaitedOn)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Selection");
    copyFixture("TypariumTest-Regular.ttf", folder + "/good.ttf");
    // One FIFO per route: a font extension, a metadata extension, no extension at all, and one
    // outside the folder, reached through the metadata file written below.
    const QStringList fifos = {folder + "/fifo.ttf", folder + "/fifo.tpxfont", folder + "/pipe",
                               dir.filePath("far/fifo.otf")};
    for (const QString &fifo : fifos)
        makeFifo(fifo);
    writeMetadata(folder + "/points-at-fifo.tpxfont", dir.filePath("far/fifo.otf"));

    // The steps capture local variables by reference, which holds because endsInTime does not
    // return before their thread has ended.
    endsInTime(
        [&] {
            PassedOverFiles passedOver;
            const QStringList found = fullFontPathsInFolders({folder}, &passedOver);
            // "fifo.otf" comes in through the metadata file that points at it, and "pipe" is left
            // out for lack of a font type.
            EXPECT_EQ(names(found), QStringList({"fifo.otf", "fifo.ttf", "good.ttf"}));
            // Only the metadata FIFO is reported: "pipe" is dropped without a reason.
            ASSERT_EQ(passedOver.size(), 1);
            EXPECT_EQ(passedOver[0].path, folder + "/fifo.tpxfont");
            EXPECT_EQ(passedOver[0].reason,
                      QStringLiteral("It is a named pipe (FIFO), not a regular file."));
            EXPECT_EQ(fileTypeForPath(folder + "/pipe"), 0u);
            EXPECT_FALSE(isZipFile(folder + "/pipe"));
            EXPECT_FALSE(compareFile(folder + "/good.ttf", folder + "/fifo.ttf"));
            QString error;
            EXPECT_FALSE(copyItemAtPath(folder + "/fifo.ttf", dir.filePath("copy.ttf"), &error));
            EXPECT_TRUE(error.contains(QStringLiteral("named pipe"))) << error.toStdString();
            // A refused copy must not leave a target behind.
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy.ttf")));
        },
        fifos);
}

} // namespace fileadditions_test

/*
 * Real font files are imported, listed for deletion and moved on disk, and the tests check which
 * neighbouring files and folders go along. The fixture gives each test a temporary folder with the
 * managed root inside it and points the user defaults there. A test copies fixtures into place,
 * makes a container from one of them through the import helper, then compares file names, the
 * container's path and the folders left behind.
 */
#include "additions/fileadditions.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/managedfontfolder.h"
#include "additions/userdefaults.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Defined in managedfolder_import.cpp and managedfolder_reader.cpp.
FontContainerPtr importFileForFilesTest(const QString &path);
void copyFixtureForFilesTest(const char *name, const QString &target);

namespace containerfiles_test {

using namespace FileManager;

namespace {

void copyFixture(const char *name, const QString &target)
{
    copyFixtureForFilesTest(name, target);
}

class ContainerFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so a refused library ends
        // the test before a font is copied or moved.
        ASSERT_NE(DBController::sharedController().checkIfIsFirstStart().road,
                  DBController::FirstStartResult::Refused);
        // As the shell does once a new library is set up: moved originals go at a commit.
        DBController::sharedController().commitTransaction();
        root = work.filePath("Managed");
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, "manageFonts");
        // The root lies in a new temporary folder for each test, so a location kept from an
        // earlier test would point at a folder already removed.
        defaults.setString(root, "fontFolderLocation");
        defaults.setInteger(1, "manageFontsOption");
    }
    QTemporaryDir work;
    QString root;
};

} // namespace

TEST_F(ContainerFiles, DeletionListsWhatAMoveCarriesButNotSharedOutlines)
{
    // A Type 1 font's metrics files under its long name travel with it, so they go with it.
    const QString type1 = work.filePath("t1/TypariumSans-Bold.pfb");
    copyFixture("TypariumSans-Bold.pfb", type1);
    copyFixture("TypariumSans-Bold.pfm", work.filePath("t1/TypariumSans-Bold.pfm"));
    // The copy has a lower-case name and an upper-case extension: matching it to the font must
    // ignore case, and the list must give the name as it stands on disk.
    copyFixture("TypariumSans-Bold.afm", work.filePath("t1/typariumsans-bold.AFM"));
    FontContainerPtr pfb = importFileForFilesTest(type1);
    ASSERT_TRUE(pfb);
    EXPECT_EQ(pfb->fileNamesToRemove(),
              QStringList({"TypariumSans-Bold.pfb", "TypariumSans-Bold.pfm",
                           "typariumsans-bold.AFM"}));

    // A suitcase alone takes its outline file; once another suitcase names it too, it stays.
    const QString first = work.filePath("mac/TypariumSans.bin");
    copyFixture("macps-macbinary/TypariumSans.bin", first);
    copyFixture("macps-macbinary/TyparSanBol", work.filePath("mac/TyparSanBol"));
    FontContainerPtr one = importFileForFilesTest(first);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->fileNamesToRemove(), QStringList({"TypariumSans.bin", "TyparSanBol"}));
    // The second suitcase lies beside the same outline file. The answer is not fixed at import:
    // for the same container object it shrinks from two names to one once this copy is imported.
    copyFixture("macps-macbinary/TypariumSans.bin", work.filePath("mac/Copy.bin"));
    FontContainerPtr two = importFileForFilesTest(work.filePath("mac/Copy.bin"));
    ASSERT_TRUE(two);
    EXPECT_EQ(one->fileNamesToRemove(), QStringList({"TypariumSans.bin"}));
    EXPECT_EQ(two->fileNamesToRemove(), QStringList({"Copy.bin"}));
}

TEST_F(ContainerFiles, MovingTheLastFontOutOfAUserFolderKeepsIt)
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    ASSERT_TRUE(downloads.startsWith(QDir::homePath())); // the test's own home
    for (const QString &folder : {downloads, work.filePath("user/Fonts")}) {
        const QString font = folder + "/Test.ttf";
        copyFixture("TypariumTest-Regular.ttf", font);
        FontContainerPtr container = importFileForFilesTest(font);
        ASSERT_TRUE(container);
        ASSERT_TRUE(putContainerIntoAppSupport(container));
        EXPECT_TRUE(pathIsInsideFolder(container->path(), root));
        EXPECT_FALSE(QFile::exists(font));
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    }
}

TEST_F(ContainerFiles, EmptiedManagedFolderGoesWithItsAppleDoubleFolder)
{
    const QString font = root + "/T/Test/Test.ttf";
    copyFixture("TypariumTest-Regular.ttf", font);
    QFile sidecar(root + "/T/Test/.AppleDouble/Test.ttf");
    QDir().mkpath(QFileInfo(sidecar).path());
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    // The length 8 is given because the literal starts with a zero byte, which would otherwise end
    // the string at once. With the 16 and 2 zero bytes the sidecar has 26 bytes.
    sidecar.write(QByteArray("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + QByteArray(16, '\0')
                  + QByteArray(2, '\0'));
    sidecar.close();
    FontContainerPtr container = importFileForFilesTest(font);
    ASSERT_TRUE(container);
    const QString target = root + "/U/Elsewhere/Test.ttf";
    QDir().mkpath(QFileInfo(target).path());
    ASSERT_TRUE(_moveContainer(container, target, true));
    EXPECT_EQ(container->path(), target);
    // Both T/Test and its parent T must be gone, though the hidden sidecar folder still lay
    // inside; the removal stops at the managed root.
    EXPECT_FALSE(QFileInfo::exists(root + "/T"));
    EXPECT_TRUE(QFileInfo(root).isDir());
}

} // namespace containerfiles_test

/*
 * Runs the export sheet against a real font library built in the test's home folder and checks
 * what ends up on disk. The fixture imports one single font and one collection and offers both as
 * a selection. Each test hands a selection to the sheet with resetUI, picks a tab and its options,
 * then starts exportTo. Exports finish later, so results, failures and files are read after
 * waitForExport. Questions and alerts go to the scripted prompt, which replies with queued button
 * indexes and records what was asked.
 */
#include "../activation/scriptedprompt.h"
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "platform/paths.h"
#include "sets/fontset.h"
#include "additions/userdefaults.h"
#include "shell/widgets/exportsheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace exportsheet_test {

namespace {

using Selection = ExportController::ExportSelection;
using Tabs = QList<int>;

// Imports a copy in the home folder, so the library never refers to the shared fixture itself.
// QFile::copy does not overwrite: if the name is already there, that existing file is what gets
// imported.
FontContainerPtr imported(const char *name)
{
    const QString folder = Paths::homeDirectory() + "/fonts";
    QDir().mkpath(folder);
    const QString path = folder + '/' + name;
    QFile::copy(QString::fromStdString(TestPaths::fixture(name)), path);
    return importFile(path);
}

// Picks an entry by its item data, so reordering the box does not break the tests. If no entry
// carries the value, findData gives -1 and the box ends up with nothing selected.
void selectData(QComboBox *box, int data) { box->setCurrentIndex(box->findData(data)); }

class ExportSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        createdSharedLibrary();
        test = imported("TypariumTest-Regular.ttf");
        pair = imported("TypariumPair.ttc");
        // A null container would crash the fonts() calls below; the assertion ends the set-up here
        // and the test body is then not run.
        ASSERT_TRUE(test && pair);
        selection.focus = Selection::Focus::LibraryList;
        selection.containers = {test, pair};
        // The single font gives one face and the collection two, so this list holds 3. The
        // question about 3 previews in the last test depends on that number.
        selection.fontsForImages = test->fonts() + pair->fonts();
        out = Paths::homeDirectory() + "/out";
        QDir().mkpath(out);
    }
    ScriptedPrompt prompt;
    FontContainerPtr test, pair;
    Selection selection;
    QString out;
};

} // namespace

TEST_F(ExportSheetTest, TabsFollowTheSelection)
{
    ExportSheet sheet;
    sheet.resetUI(selection);
    EXPECT_EQ(sheet.tabIdentifiers(), (Tabs{0, 1, 2}));
    EXPECT_TRUE(sheet.maintainStructureBox()->isHidden());

    // An empty selection has nothing to save as files or pictures, yet tab 2 stays available.
    sheet.resetUI(Selection());
    EXPECT_EQ(sheet.tabIdentifiers(), Tabs{2});

    Selection server = selection;
    // The same fonts on a server lose tab 0 while the other two stay.
    server.onServer = true;
    sheet.resetUI(server);
    EXPECT_EQ(sheet.tabIdentifiers(), (Tabs{1, 2}));

    // A set in the source list offers to keep its structure; the order stays files first.
    Selection set;
    set.focus = Selection::Focus::SourceList;
    // The leading dots of the title must not reach the suggested name: "..Client" becomes
    // "Client.zip" below.
    set.selectedItem = FontSet::setWithTitle("..Client", {test}, nullptr);
    set.containers = {test};
    sheet.resetUI(set);
    EXPECT_EQ(sheet.tabIdentifiers(), (Tabs{0, 1, 2}));
    EXPECT_FALSE(sheet.maintainStructureBox()->isHidden());
    sheet.selectTab(ExportController::FilesTab);
    EXPECT_EQ(sheet.suggestedFileName(), "Client.zip");
    sheet.show();
    const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR");
    for (int ratio : {1, 2}) {
        // The ratio also picks the tab: ratio 1 draws the tab at index 0 and ratio 2 the one at
        // index 1. The third tab is not drawn here.
        sheet.tabs()->setCurrentIndex(ratio - 1);
        QPixmap pixmap(sheet.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        sheet.render(&pixmap);
        if (!folder.isEmpty())
            pixmap.save(QStringLiteral("%1/export-sheet@%2x.png").arg(QString::fromLocal8Bit(folder)).arg(ratio));
    }
}

TEST_F(ExportSheetTest, ExportsFilesImagesAndInformation)
{
    ExportSheet sheet;
    sheet.resetUI(selection);

    // Fonts into a zip archive and into a folder.
    sheet.selectTab(ExportController::FilesTab);
    selectData(sheet.fileTypeButton(), ExportController::ZipArchive);
    // True means only that the export was started. Whether it worked is known after waitForExport,
    // as the missing folder at the end of this test shows.
    ASSERT_TRUE(sheet.exportTo(out + "/Fonts.zip"));
    sheet.waitForExport();
    EXPECT_EQ(sheet.lastFailure(), "");
    ASSERT_TRUE(QFile::exists(out + "/Fonts.zip")) << sheet.lastResult().toStdString();
    QProcess unzip;
    // The arguments make unzip list bare entry names, one per line, without extracting. The test
    // needs the tool installed, because waitForFinished returns false when it cannot start.
    unzip.start("unzip", {"-Z1", out + "/Fonts.zip"});
    ASSERT_TRUE(unzip.waitForFinished());
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(listing.contains("TypariumTest-Regular.ttf")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("TypariumPair.ttc")) << listing.toStdString();

    selectData(sheet.fileTypeButton(), ExportController::Folder);
    EXPECT_EQ(sheet.suggestedFileName(), "");
    ASSERT_TRUE(sheet.exportTo(out));
    sheet.waitForExport();
    // A folder export keeps the collection as one file, so three faces come out as 2 font files.
    // The count starts from lastResult, the place the sheet reports, and not from the folder
    // passed in.
    EXPECT_EQ(fontFilesUnder(sheet.lastResult()).size(), 2) << sheet.lastResult().toStdString();

    // Previews: one PNG per face, then all in one PDF.
    sheet.selectTab(ExportController::ImagesTab);
    selectData(sheet.imageFormatButton(), 4);
    selectData(sheet.imageAsButton(), 0);
    const QString images = out + "/images";
    QDir().mkpath(images);
    ASSERT_TRUE(sheet.exportTo(images));
    sheet.waitForExport();
    EXPECT_EQ(sheet.lastFailure(), "");
    // One picture is written for each face, so the collection counts twice here although it was
    // one file above.
    EXPECT_EQ(QDir(images).entryList({"*.png"}).size(), selection.fontsForImages.size());
    // From here all faces share one file, so the target passed to exportTo is a file path and no
    // longer a folder.
    selectData(sheet.imageAsButton(), 1);
    selectData(sheet.imageFormatButton(), 2);
    EXPECT_EQ(sheet.suggestedFileName(), "PreviewImages.pdf");
    ASSERT_TRUE(sheet.exportTo(out + "/PreviewImages.pdf"));
    sheet.waitForExport();
    QFile pdf(out + "/PreviewImages.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF starts with these five bytes, which shows that the content is one and not just the
    // name.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    // The information text; a folder that cannot take it is told, not passed over.
    sheet.selectTab(ExportController::InformationTab);
    EXPECT_EQ(sheet.suggestedFileName(), "Information.txt");
    ASSERT_TRUE(sheet.exportTo(out + "/Information.txt"));
    sheet.waitForExport();
    QFile info(out + "/Information.txt");
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(info.readAll()).contains(test->fullInfo()));
    // Nobody created this folder. The export still starts and returns true; the failure appears
    // after the wait, as the path that could not be written.
    ASSERT_TRUE(sheet.exportTo(out + "/missing/Information.txt"));
    sheet.waitForExport();
    EXPECT_EQ(sheet.lastFailure(), out + "/missing/Information.txt");
    // The list covers the whole test, so a single entry also proves that none of the earlier
    // exports raised an alert.
    EXPECT_EQ(prompt.alerts, QStringList{"Error"});
}

TEST_F(ExportSheetTest, ManyPreviewsAreAskedAboutAndOnePictureHoldsAtMost100)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, "warnBeforeExportingEnabled");
    // The limit equals the number of selected faces. Being asked at 3 shows that the question
    // comes on reaching the number, not only on passing it.
    defaults.setInteger(3, "warnBeforeExportingNumber");
    ExportSheet sheet;
    sheet.resetUI(selection);
    sheet.selectTab(ExportController::ImagesTab);
    selectData(sheet.imageFormatButton(), 4);
    selectData(sheet.imageAsButton(), 0);
    const QString images = out + "/asked";
    QDir().mkpath(images);

    // Cancelled: no file.
    prompt.answer({1});
    // The queued answer 1 is the index of "Cancel" in the button list checked below. Here exportTo
    // itself returns false, so there is no export to wait for.
    EXPECT_FALSE(sheet.exportTo(images));
    ASSERT_EQ(prompt.askedAlerts().size(), 1u);
    EXPECT_EQ(prompt.askedAlerts().back().message, "Do you really want to export 3 font previews into 3 files?");
    EXPECT_EQ(prompt.askedAlerts().back().buttons, (QStringList{"Export", "Cancel"}));
    EXPECT_TRUE(QDir(images).entryList(QDir::Files).isEmpty());
    prompt.answer({0});
    ASSERT_TRUE(sheet.exportTo(images));
    sheet.waitForExport();
    EXPECT_EQ(QDir(images).entryList({"*.png"}).size(), 3);

    // 101 faces never go into one picture; no question is asked first.
    for (int i = 0; i < 98; ++i)
        selection.fontsForImages.append(test->fonts().first());
    // The 3 faces of the fixture plus 98 repeats make 101, one over the limit. Repeated faces
    // count too. The sheet must be given the changed selection again, and the tab is chosen anew
    // after that.
    sheet.resetUI(selection);
    sheet.selectTab(ExportController::ImagesTab);
    selectData(sheet.imageAsButton(), 1);
    EXPECT_FALSE(sheet.exportTo(out + "/All.png"));
    EXPECT_EQ(prompt.askedAlerts().back().message, "You can't export more than 100 preview samples into one image.");
    // Three alerts in all: the cancelled question, the accepted one and this refusal. A warning
    // about the number of previews before the refusal would make it 4.
    EXPECT_EQ(prompt.askedAlerts().size(), 3u);
    EXPECT_FALSE(QFile::exists(out + "/All.png"));
}

} // namespace exportsheet_test

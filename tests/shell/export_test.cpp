/*
 * Checks the decisions behind the export window: which tabs a selection gets, which containers are
 * exported under which suggested name, and what the information file and image extensions look
 * like. The selections are plain values filled in by hand, so no window or list is needed. The
 * fonts are real, though: they are copied into the home directory and imported, because the
 * results depend on their names, their information and whether their files still exist.
 */
#include "../library/modeltestutil.h"
#include "testenv.h"

#include "platform/paths.h"
#include "sets/fontset.h"
#include "shell/exportcontroller.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace export_test {

namespace {

using Selection = ExportController::ExportSelection;
using Focus = Selection::Focus;

// Imports a copy and not the fixture itself, since a test may delete the file afterwards.
// QFile::copy does not overwrite, so a copy that is already there is used as it is. Callers check
// the result for null.
FontContainerPtr imported(const char *name)
{
    const QString folder = Paths::homeDirectory() + "/fonts";
    QDir().mkpath(folder);
    const QString path = folder + '/' + name;
    QFile::copy(QString::fromStdString(TestPaths::fixture(name)), path);
    return importFile(path);
}

} // namespace

TEST(Export, TabsFollowWhatTheSelectionHolds)
{
    createdSharedLibrary();
    const FontContainerPtr test = imported("TypariumTest-Regular.ttf");
    const FontContainerPtr pair = imported("TypariumPair.ttc");
    ASSERT_TRUE(test && pair);
    using Tabs = QList<int>;
    Selection none;
    EXPECT_EQ(ExportController::tabsForSelection(none), Tabs{ExportController::InformationTab});

    Selection ordinary;
    ordinary.focus = Focus::LibraryList;
    ordinary.containers = {test, pair};
    ordinary.fontsForImages = test->fonts();
    EXPECT_EQ(ExportController::tabsForSelection(ordinary), (Tabs{0, 1, 2}));

    // The same selection on a server loses tab 0 and keeps 1 and 2, until the server allows export
    // and all three return.
    Selection server = ordinary;
    server.onServer = true;
    EXPECT_EQ(ExportController::tabsForSelection(server), (Tabs{1, 2}));
    server.serverAllowsExport = true;
    EXPECT_EQ(ExportController::tabsForSelection(server), (Tabs{0, 1, 2}));

    // Only broken fonts: only the information.
    QFile::remove(test->path());
    // The container was imported while its file existed and is broken since the removal. Its fonts
    // are still listed for images, yet that must not bring the image tab back.
    Selection broken;
    broken.focus = Focus::LibraryList;
    broken.containers = {test};
    broken.fontsForImages = test->fonts();
    ASSERT_TRUE(test->isBroken());
    EXPECT_EQ(ExportController::tabsForSelection(broken), Tabs{ExportController::InformationTab});
}

TEST(Export, ContainersAndTheSuggestedName)
{
    createdSharedLibrary();
    const FontContainerPtr test = imported("TypariumTest-Regular.ttf");
    const FontContainerPtr pair = imported("TypariumPair.ttc");
    ASSERT_TRUE(test && pair);

    Selection one;
    one.focus = Focus::LibraryList;
    one.containers = {test};
    EXPECT_EQ(ExportController::containersToExport(one, true, true).suggestedName, test->fullName());

    // Two containers in one selected row (a family): the row's title.
    Selection family = one;
    // The row's title counts only while a single row is selected. With the count at 2 further
    // down, the title is still filled in but the name becomes "Untitled".
    family.containers = {test, pair};
    family.selectedRowCount = 1;
    family.selectedRowTitle = "Typarium";
    const ExportController::Choice fromRow = ExportController::containersToExport(family, true, true);
    EXPECT_EQ(fromRow.suggestedName, "Typarium");
    EXPECT_EQ(fromRow.containers.size(), 2);
    EXPECT_FALSE(fromRow.structureSource);
    family.selectedRowCount = 2;
    EXPECT_EQ(ExportController::containersToExport(family, true, true).suggestedName, "Untitled");

    // A set in the source list: its title without leading dots, and its structure when kept.
    auto set = FontSet::setWithTitle("..Client Work", {test, pair}, nullptr);
    Selection source;
    source.focus = Focus::SourceList;
    source.selectedItem = set;
    source.containers = {test, pair};
    EXPECT_TRUE(ExportController::showsMaintainStructure(source));
    const ExportController::Choice kept = ExportController::containersToExport(source, true, true);
    EXPECT_EQ(kept.suggestedName, "Client Work");
    EXPECT_EQ(kept.structureSource, set);
    // The last argument asks for the structure to be kept. With false, the same set yields no
    // structure source, although the selection has not changed.
    EXPECT_FALSE(ExportController::containersToExport(source, true, false).structureSource);
}

TEST(Export, InformationTextAndImageExtensions)
{
    createdSharedLibrary();
    const FontContainerPtr test = imported("TypariumTest-Regular.ttf");
    ASSERT_TRUE(test);
    const QString path = Paths::homeDirectory() + "/Information.txt";
    ASSERT_TRUE(ExportController::writeInformation({test}, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The heading is followed by two empty lines before the font's own information starts.
    EXPECT_TRUE(text.startsWith("Font Information\n\n\n" + test->fullInfo() + "\n"));
    EXPECT_TRUE(text.contains("\nGenerated with Typarium\nhttps://"));

    // Codes 0 to 4 have an extension, and numbers on either side, 5 and -2, give an empty string
    // and no default.
    const struct { int code; const char *extension; } cases[] = {
        {0, "tiff"}, {1, "gif"}, {2, "pdf"}, {3, "jpg"}, {4, "png"}, {5, ""}, {-2, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(ExportController::pathExtensionForImageFormatType(c.code), c.extension) << c.code;
    // Code -1 means that the preference decides: with 4 stored there, the result is "png", the
    // same as for code 4 itself.
    UserDefaults::standardUserDefaults().setInteger(4, "previewDragToFinderFormat");
    EXPECT_EQ(ExportController::pathExtensionForImageFormatType(-1), "png");
}

} // namespace export_test

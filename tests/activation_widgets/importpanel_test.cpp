/*
 * Builds real import panels over the shared user defaults and checks what they make of them. A
 * source type and the stored settings go in through the constructor and the defaults, clicks
 * change the format boxes, and the outcome is read back from the destination buttons, the format
 * filter and the Import button. The defaults are common to the whole process, so a test that
 * depends on a stored value writes it before building its panel.
 */
#include "testenv.h"
#include "widgetrenders.h"

#include "activation/importpaneloptions.h"
#include "activation/widgets/importpanel.h"
#include "additions/userdefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace importpanel_test {

namespace {

UserDefaults &defaults() { return UserDefaults::standardUserDefaults(); }

// Finds the button by its standard role, because the panel changes its text. The panel must have a
// button box that holds an Open button, as the result is used without a null check.
QPushButton *importButton(const ImportPanel &panel)
{
    return panel.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
}

void click(QCheckBox *box)
{
    // A check box only reacts to clicks on its indicator and label. Eight pixels from the left
    // hits the indicator even when a layout stretches the box far beyond its text, where the
    // centre would miss.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

} // namespace

TEST(ImportPanel, DestinationsFollowTheSelectedItem)
{
    // Source type, "importType" before, structure on; after, cell 2 enabled, cell 2 title.
    const struct { int type, before; bool structure; int after; bool third; const char *title; } cases[] = {
        {6, 2, false, 0, false, "Import into Selected Set"},
        {7, 2, false, 2, true, "Import into Selected Set"},
        {8, 2, true, 2, true, "Import into new Set Structure in Selected Folder"},
        {8, 1, false, 1, true, "Import into new Set in Selected Folder"},
        {110, 0, false, 1, false, "Import into Selected Server Set"},
        {121, 2, false, 2, true, "Import into new Server Set in Selected Server Folder"},
    };
    // The defaults have to be set before the panel is built, since the constructor takes its start
    // from them. For type 6 a stored 2 names a disabled cell, so the panel falls back to 0; for
    // type 8 a stored 1 is usable and stays.
    for (const auto &c : cases) {
        defaults().setInteger(c.before, QStringLiteral("importType"));
        defaults().setBool(c.structure, QStringLiteral("importCreateMultipleFolders"));
        ImportPanel panel(c.type);
        // The corrected choice is written back to the defaults as well as shown, so both must
        // agree.
        EXPECT_EQ(defaults().integerForKey(QStringLiteral("importType")), c.after) << c.type;
        EXPECT_EQ(panel.destinations()->checkedId(), c.after) << c.type;
        EXPECT_EQ(panel.destinations()->button(2)->isEnabled(), c.third) << c.type;
        EXPECT_EQ(panel.destinations()->button(2)->text(), QString::fromLatin1(c.title)) << c.type;
    }
}

TEST(ImportPanel, FormatTabsStayInStepAndDecideTheFilter)
{
    ImportPanel panel(13);
    panel.show();
    // Mouse clicks need a window that is laid out and on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(panel.canImport()); // nothing switched yet: every format

    // Basic TrueType off: its five formats off on the advanced tab and in the filter.
    click(panel.formatBox("fontImportDialogBasicTT"));
    for (const char *key : {"fontImportDialogAdvancedTT_MAC", "fontImportDialogAdvancedTT_PC",
                            "fontImportDialogAdvancedDFS", "fontImportDialogAdvancedAAT",
                            "fontImportDialogAdvancedTTC"})
        EXPECT_FALSE(panel.formatBox(key)->isChecked()) << key;
    // This box is not part of the basic TrueType group and must not be switched along with it.
    EXPECT_TRUE(panel.formatBox("fontImportDialogAdvancedOT_TT")->isChecked());
    FontFormatFilter filter = panel.result().formatFilter;
    // True means the format is rejected. These are the numbers of the five formats just switched
    // off.
    for (int format : {1, 5, 6, 7, 8})
        EXPECT_TRUE(filter.filterOutFormat(format)) << format;
    for (int format : {2, 3, 4, 9, 10, 11, 12})
        EXPECT_FALSE(filter.filterOutFormat(format)) << format;

    // On the advanced tab one format back on leaves the group off until all are on.
    panel.formatTabs()->setCurrentIndex(1);
    click(panel.formatBox("fontImportDialogAdvancedTT_PC"));
    EXPECT_FALSE(panel.formatBox("fontImportDialogBasicTT")->isChecked());
    // The filter is a copy taken at the time of the call, so it is fetched again after each
    // change.
    filter = panel.result().formatFilter;
    EXPECT_FALSE(filter.filterOutFormat(5));
    EXPECT_TRUE(filter.filterOutFormat(1));
    // Clicks toggle, so the PC box, already on again, is left out of this list.
    for (const char *key : {"fontImportDialogAdvancedTT_MAC", "fontImportDialogAdvancedDFS",
                            "fontImportDialogAdvancedAAT", "fontImportDialogAdvancedTTC"})
        click(panel.formatBox(key));
    EXPECT_TRUE(panel.formatBox("fontImportDialogBasicTT")->isChecked());

    // None on the advanced tab: nothing to import; the basic tab is judged by its own boxes.
    QPushButton *none = nullptr;
    // Searching only the second page keeps a button with the same text on the basic tab out of the
    // way.
    for (QPushButton *button : panel.formatTabs()->widget(1)->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("None"))
            none = button;
    ASSERT_TRUE(none);
    QTest::mouseClick(none, Qt::LeftButton);
    EXPECT_FALSE(panel.canImport());
    EXPECT_FALSE(importButton(panel)->isEnabled());
    // One basic format is now on for certain, so changing to the first tab must allow the import
    // again.
    defaults().setBool(true, QStringLiteral("fontImportDialogBasicWeb"));
    panel.formatTabs()->setCurrentIndex(0);
    EXPECT_TRUE(panel.canImport());
    saveRenders(panel, QStringLiteral("h23-importpanel"));
}

TEST(ImportPanel, AFolderIsImportedNotEntered)
{
    // Declared before the panel, so the folder is deleted only after the panel is gone.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Fonts")));
    ImportPanel panel(13);
    panel.setDirectory(dir.path());
    panel.show();
    panel.selectFile(dir.filePath(QStringLiteral("Fonts")));
    // Runs the event loop for a moment so the selection and the button text can settle before they
    // are read.
    QTest::qWait(50);
    // The button says what it does with the folder.
    EXPECT_EQ(importButton(panel)->text(), QStringLiteral("Import"));
    panel.accept();
    // The panel has its own result(), which hides the one of QDialog; the cast reaches the dialog
    // code.
    EXPECT_EQ(static_cast<QDialog &>(panel).result(), int(QDialog::Accepted));
    EXPECT_EQ(panel.selectedFiles(), QStringList{dir.filePath(QStringLiteral("Fonts"))});
}

} // namespace importpanel_test

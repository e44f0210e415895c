// The information window on real faces: a window per face reused and cascaded, each tab's
// values against the library model and the glyph analysis, coalesced edits, clamped sizes.
#include "../library/modeltestutil.h"
#include "../inspect/inspectsupport.h"
#include "testenv.h"
#include "rendersupport.h"
#include "fontfile/fontfilefunctions.h"
#include "fontfile/fontfileinfowrapper.h"
#include "inspect/inforowcustomisation.h"
#include "inspect/usereditcoalescer.h"
#include "inspect/widgets/charactergridview.h"
#include "inspect/widgets/infowindow.h"
#include "inspect/widgets/informationpanel.h"
#include "inspect/widgets/textpreviewview.h"
#include "library/facecharacters.h"
#include "additions/userdefaults.h"

#include "inspect/widgets/alignmentsegments.h"
#include "inspect/widgets/colorwell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace infowindow_test {

using namespace InspectTest;

namespace {

class InfoWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
        createdSharedLibrary();
        sans = importFile(QString::fromStdString(kDejaVuSans));
        serif = importFile(QString::fromStdString(kDejaVuSerif));
        // A fatal failure here keeps the test body from running, so the tests use both files
        // without checking them again.
        ASSERT_TRUE(sans && serif);
        prefs = std::make_unique<UserDefaults>(dir.filePath("prefs.plist"));
        manager = std::make_unique<InfoWindowManager>(*prefs, InfoWindow::factory(*prefs));
    }
    // The coalescer is shared by the whole program. Edits still waiting are written now, while
    // this test's faces and preferences exist, and do not run into the next test.
    void TearDown() override { UserEditCoalescer::shared().flush(); }
    // Null for an index without a window. The cast relies on the factory given to the manager,
    // which makes the windows.
    InfoWindow *window(int index) { return static_cast<InfoWindow *>(manager->windows().value(index)); }

    // The order of these members counts: they are destroyed from the last to the first, so the
    // manager goes before the preferences it was given, and the folder goes last.
    QTemporaryDir dir;
    FontContainerPtr sans, serif;
    std::unique_ptr<UserDefaults> prefs;
    std::unique_ptr<InfoWindowManager> manager;
};

TEST_F(InfoWindowTest, AWindowPerFaceIsReusedAndNewOnesCascade)
{
    const FontPtr a = sans->fonts().first(), b = serif->fonts().first();
    manager->getInfosForFonts({a}, "summary", true, 0);
    ASSERT_EQ(manager->windows().size(), 1);
    InfoWindow *first = window(0);
    EXPECT_EQ(first->windowTitle(), a->fullName());
    // The same face again: its window is used once more and the count stays at 1.
    manager->getInfosForFonts({a}, "summary", true, 0);
    EXPECT_EQ(manager->windows().size(), 1);
    manager->getInfosForFonts({b}, "summary", true, 0);
    ASSERT_EQ(manager->windows().size(), 2);
    // A new window stands 20 to the right of and 20 below the one before.
    EXPECT_EQ(window(1)->geometry().topLeft(), first->geometry().topLeft() + QPoint(20, 20));

    // Stepping a two-face list keeps the pop-up in step; the arrows step on the summary tab.
    manager->getInfosForFonts({a, b}, "summary", true, 5);
    InfoWindow *both = window(2);
    EXPECT_EQ(both->currentFont(), a);
    QTest::keyClick(both, Qt::Key_Right);
    EXPECT_EQ(both->currentFont(), b);
    EXPECT_EQ(both->fontPopUp()->currentIndex(), 1);
    both->selectTab("kerning");
    // Off the summary tab the arrow leaves the face alone. The tab chosen is stored as the
    // preferred one all the same.
    QTest::keyClick(both, Qt::Key_Left);
    EXPECT_EQ(both->currentFont(), b);
    EXPECT_EQ(prefs->stringForKey(InfoWindowManager::selectedTabKey()), "kerning");

    both->close();
    // Waited for, as the closed window may leave the manager's list only on a later pass of the
    // event loop.
    QTRY_COMPARE(manager->windows().size(), 2);
}

TEST_F(InfoWindowTest, TabsShowTheModelAndTheGlyphAnalysis)
{
    const FontPtr face = sans->fonts().first();
    manager->getInfosForFonts({face}, "summary", true, 0);
    InfoWindow *info = window(0);
    info->resize(900, 620);
    const InformationPanel *summary = info->summaryPanel();
    struct Row { const char *title; QString value; };
    for (const Row &row : {Row{"Name", face->fullName()}, Row{"PostScript Name", face->psName()},
                           Row{"Style", face->style()}, Row{"Version", face->version()},
                           Row{"Path", face->path()}}) {
        const InformationRow *shown = summary->itemWithTitle(row.title);
        // Fatal when a row is missing, since its text is read next; the message names the title.
        ASSERT_TRUE(shown) << row.title;
        EXPECT_EQ(shown->text(), row.value) << row.title;
    }
    EXPECT_TRUE(summary->copyText().contains("PostScript Name: " + face->psName()));
    saveRenders(*info, "infowindow-summary");

    // Glyph ids of the Basic Latin characters, from fontTools.
    QHash<uint32_t, int> expected;
    // The expected ids come from a second, independent reader of the same file, so a fault in the
    // program's own reading cannot confirm itself.
    for (const QString &line : pythonLines(QStringLiteral(R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); cmap = f.getBestCmap()
for c in range(0x20, 0x7F):
    if c in cmap: print(c, f.getGlyphID(cmap[c]))
)"), {QString::fromStdString(kDejaVuSans)})) {
        // Each printed line is a character code, a space and a glyph id.
        const QStringList parts = line.split(' ');
        expected.insert(parts[0].toUInt(), parts[1].toInt());
    }
    // The range holds 95 characters. If the script printed nothing, two empty tables would compare
    // equal; asking for more than 90 prevents that.
    ASSERT_GT(expected.size(), 90);
    info->selectTab("characters");
    const CharacterMapModel &map = info->characterMap();
    QHash<uint32_t, int> shown;
    for (int i = 0; i < map.cellCount(); ++i) {
        const CharCellData &cell = map.cellAt(i);
        // The same range as in the script, with 0x7F left out. Empty cells carry no character to
        // compare. The tables are hashed, so the order of the cells does not matter.
        if (!cell.isEmpty && cell.character >= 0x20 && cell.character < 0x7F)
            shown.insert(cell.character, cell.glyph);
    }
    EXPECT_EQ(shown, expected);
    saveRenders(*info, "infowindow-characters");

    info->selectTab("kerning");
    // The analysis is made on the face that FaceCharacters names for this purpose, and it is held
    // here because the pairs are read from it below.
    const std::unique_ptr<FontFileInfoWrapper> analysis =
        FontFileFunctions::sharedFunctions().infoWrapperForFont(FaceCharacters::analysisFace(*face),
                                                                true);
    ASSERT_TRUE(analysis && analysis->kerningPairs());
    EXPECT_EQ(info->kerningPairs().totalCount(), analysis->kerningPairs()->size());
    EXPECT_GT(info->kerningPairs().totalCount(), 0u);
    // The filter narrows the listed pairs; the total checked above counts them without it.
    info->kerningFilter()->setText("AV");
    EXPECT_GE(info->kerningPairs().listedCount(), 1u);
    saveRenders(*info, "infowindow-kerning");

    info->selectTab("detailedPreview");
    // Too large a size is cut to 1000, both in the window's own value and in the layout that draws
    // the text.
    info->setPreviewSize(5000);
    EXPECT_EQ(info->previewSize(), 1000);
    EXPECT_EQ(info->preview()->layout().fontSize(), 1000);
    info->setPreviewSize(48);
    EXPECT_EQ(info->preview()->layout().fontSize(), 48);
    saveRenders(*info, "infowindow-preview");
}

TEST_F(InfoWindowTest, TypingACommentWritesOnceAndOtherWindowsFollow)
{
    const FontPtr face = sans->fonts().first();
    manager->getInfosForFonts({face}, "summary", true, 0);
    // A second window on a list that begins with the same face, so both windows show the same
    // comment row.
    manager->getInfosForFonts({face, serif->fonts().first()}, "summary", true, 0);
    auto *edit = qobject_cast<QPlainTextEdit *>(window(0)->summaryPanel()->valueWidget("Comment"));
    ASSERT_TRUE(edit);
    edit->setFocus();
    QTest::keyClicks(edit, "nice");
    // Nothing is written while the typing goes on: the four keys are held back and reach the face
    // together, within the 3 seconds allowed below.
    EXPECT_TRUE(face->comment().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(face->comment(), QStringLiteral("nice"), 3000);
    auto *other = qobject_cast<QPlainTextEdit *>(window(1)->summaryPanel()->valueWidget("Comment"));
    ASSERT_TRUE(other);
    // The other window is told and not asked, so its field gets a wait of its own.
    QTRY_COMPARE(other->toPlainText(), QStringLiteral("nice"));
}

} // namespace

TEST_F(InfoWindowTest, DetailedPreviewSettingsReachThePreviewAndThePreferences)
{
    // Stored before the window is made, which takes its first settings from the preferences.
    prefs->setInteger(-1, "infoAlignment");
    prefs->setInteger(3, "infoJustification");
    // A character code and a placeholder: &#65; becomes "A" and <FONTNAME> the face's full name,
    // which gives the text checked below.
    prefs->setString("&#65; <FONTNAME>", "infoPreviewText");
    const FontPtr font = sans->fonts().first();
    manager->getInfosForFonts({font}, "detailedPreview", true, 0);
    InfoWindow *info = window(0);
    ASSERT_TRUE(info);
    info->selectTab("detailedPreview");
    TextPreviewLayout &layout = info->preview()->layout();
    ASSERT_TRUE(layout.face());
    // A stored justification of 3 is justification 0; the alignment row shows nothing.
    EXPECT_TRUE(layout.isJustified());
    EXPECT_EQ(info->alignmentControl()->justification()->checkedId(), 0);
    // A button group answers -1 when no button is checked.
    EXPECT_EQ(info->alignmentControl()->alignment()->checkedId(), -1);
    EXPECT_EQ(layout.text(), "A " + font->fullName());

    // Alignment and justification are two rows of buttons for one choice: choosing in one clears
    // the other, on the screen and in the preferences, where the cleared one is stored as -1.
    info->alignmentControl()->alignment()->button(2)->click();
    EXPECT_FALSE(layout.isJustified());
    EXPECT_EQ(layout.flush(), 1.0);
    EXPECT_EQ(info->alignmentControl()->justification()->checkedId(), -1);
    EXPECT_EQ(prefs->integerForKey("infoAlignment"), 2);
    EXPECT_EQ(prefs->integerForKey("infoJustification"), -1);

    // Tracking other than 0 locks kerning on for a face with pairs; 0 frees it again.
    ASSERT_TRUE(info->kerningCheckbox()->isEnabled());
    // Kerning is switched off first, so that tracking can be seen to switch it on and not merely
    // leave it on.
    info->kerningCheckbox()->click();
    EXPECT_FALSE(info->kerningCheckbox()->isChecked());
    EXPECT_FALSE(layout.kerning());
    // The tracking box is still off, so the field is disabled, yet it takes the 40. Only the click
    // on the box puts the value into force and locks kerning.
    info->trackingField()->setValue(40);
    EXPECT_FALSE(info->trackingField()->isEnabled());
    info->trackingCheckbox()->click();
    EXPECT_TRUE(info->trackingField()->isEnabled());
    EXPECT_TRUE(info->kerningCheckbox()->isChecked());
    EXPECT_FALSE(info->kerningCheckbox()->isEnabled());
    EXPECT_TRUE(layout.kerning());
    info->trackingField()->setValue(0);
    EXPECT_TRUE(info->kerningCheckbox()->isEnabled());

    // Leading: percent and points exclude each other; 150 % is 1.5 times the natural pitch.
    info->leadingPercentButton()->click();
    // Read before the percentage changes, as the later pitch is measured against it.
    const double natural = layout.linePitch();
    info->leadingPercentField()->setValue(150);
    EXPECT_NEAR(layout.linePitch(), natural * 1.5, 0.01);
    info->leadingPointsButton()->click();
    EXPECT_FALSE(info->leadingPercentField()->isEnabled());
    info->leadingPointsField()->setValue(80);
    // Points set the pitch outright, whatever the face's natural one is.
    EXPECT_DOUBLE_EQ(layout.linePitch(), 80);
    EXPECT_EQ(prefs->integerForKey("infoLeadingType"), 1);
    // 0 is no pitch of zero: the field shows it as "Auto".
    info->leadingPointsField()->setValue(0);
    EXPECT_EQ(info->leadingPointsField()->text(), "Auto");

    // Opacity makes the background translucent in the rendering.
    info->backgroundColorWell()->setColor(Qt::red);
    // The signal is sent by hand, standing in for a colour picked in the well, so the window takes
    // the colour over.
    emit info->backgroundColorWell()->colorChanged(Qt::red);
    // Above the field's range, so it ends at 100.
    info->opacityField()->setValue(150);
    EXPECT_EQ(info->opacityField()->value(), 100);
    info->opacityCheckbox()->click();
    info->opacityField()->setValue(0);
    EXPECT_EQ(prefs->integerForKey("infoOpacityValue"), 0);
    EXPECT_TRUE(prefs->boolForKey("infoOpacityEnabled"));
    const QColor stored = UserDefaults::unarchivedColor(prefs->objectForKey("infoBackgroundColor"));
    // Opacity is 0 by now, yet the stored colour is still full red. The two are kept apart, so
    // switching opacity off can bring the colour back.
    EXPECT_EQ(stored, QColor(Qt::red));
}

} // namespace infowindow_test

// The character toolbox on real faces: coverage of the input per face and the base columns.
#include "../library/modeltestutil.h"
#include "../inspect/inspectsupport.h"
#include "testenv.h"
#include "rendersupport.h"
#include "inspect/widgets/charactertoolbox.h"

#include "inspect/widgets/coveragetextview.h"
#include "additions/userdefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

namespace charactertoolbox_test {

using namespace InspectTest;

namespace {

TEST(CharacterToolbox, CoverageAndBaseColumnsOnRealFaces)
{
    // The test depends on faces installed on the system and is skipped where they are missing.
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_FILE(kSymbolFace, "fonts-font-awesome");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    const FontContainerPtr serif = importFile(QString::fromStdString(kDejaVuSerif));
    const FontContainerPtr symbols = importFile(QString::fromStdString(kSymbolFace));
    ASSERT_TRUE(sans && serif && symbols);
    CharacterToolbox toolbox;
    toolbox.input()->setPlainText("Hello, Wörld");
    // The input has 12 characters; the repeated l and o count once. The field is filled at once,
    // before there are faces to scan.
    EXPECT_EQ(toolbox.distinctField()->text().size(), 10); // H e l o , space W ö r d
    toolbox.setFonts({sans->fonts().first(), serif->fonts().first(), symbols->fonts().first()});
    // The scan finishes while the event loop runs, so the wait covers both its end and the filling
    // of the table.
    QTRY_VERIFY_WITH_TIMEOUT(!toolbox.isScanning() && toolbox.table()->rowCount() == 3, 20000);
    const CoverageScanResult &result = toolbox.result();
    EXPECT_EQ(result.numberOfUniqueCharacters, 10u);
    for (const CoverageEntry &entry : result.validFonts) {
        // Entries are told apart by name, because the order of the result is not assumed. The
        // symbol face lacks letters of the input, while the two text faces must cover all ten
        // characters.
        if (entry.name.contains("Awesome"))
            EXPECT_FALSE(entry.coversInput);
        else
            EXPECT_EQ(entry.coveredCharactersCount, 10u) << entry.name.toStdString();
    }
    // The base row of each column reads as no difference.
    int base = -1;
    // Bold type in column 2 is what marks the base for ink, so the test finds the row through it.
    for (int row = 0; row < 3; ++row)
        if (toolbox.table()->item(row, 2)->font().bold())
            base = row;
    // The row is used as an index below, and -1 would reach outside both the table and the result.
    ASSERT_GE(base, 0);
    EXPECT_TRUE(result.validFonts[size_t(base)].coversInput);
    // Row numbers and indexes into validFonts go together, so the cell must equal the text of the
    // entry measured against itself.
    EXPECT_EQ(toolbox.table()->item(base, 2)->text(),
              result.validFonts[size_t(base)].inkUsageTextRelativeTo(result.validFonts[size_t(base)]));
    // Column 3 has a base of its own, which can be moved to a row other than the ink base.
    const int other = base == 0 ? 1 : 0;
    toolbox.setAdvanceBase(other);
    EXPECT_TRUE(toolbox.table()->item(other, 3)->font().bold());

    toolbox.table()->selectRow(base);
    saveRenders(toolbox, "toolbox");
}

// Typing changes the text and measures again; a face that lacks a typed character can no
// longer be the base, so nothing is compared against values of an older text.
TEST(CharacterToolbox, TypingRecomputesAndTheBaseCoversTheText)
{
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    SKIP_WITHOUT_FILE(liberation, "fonts-liberation2");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    const FontContainerPtr other = importFile(QString::fromStdString(liberation));
    ASSERT_TRUE(sans && other);
    CharacterToolbox toolbox;
    toolbox.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbox));
    toolbox.input()->setPlainText("Hamburg");
    toolbox.setFonts({other->fonts().first(), sans->fonts().first()});
    // The input of the result is compared too. Otherwise a finished scan of the previous text,
    // which also has two rows, would pass for the new one.
    const auto scanned = [&](const QString &text) {
        return !toolbox.isScanning() && toolbox.result().input == text
               && toolbox.table()->rowCount() == 2;
    };
    QTRY_VERIFY_WITH_TIMEOUT(scanned("Hamburg"), 20000);
    // Finds a row by its face, since a new scan may order the rows differently; row numbers must
    // not be kept from one scan to the next.
    const auto rowOf = [&](const FontContainerPtr &container) {
        for (int row = 0; row < 2; ++row)
            if (toolbox.fontOfRow(row) == container->fonts().first())
                return row;
        return -1;
    };
    const int dejaVuRow = rowOf(sans), liberationRow = rowOf(other);
    // Both columns start with Liberation Sans as base, so the later move to DejaVu Sans can be
    // seen in both.
    ASSERT_TRUE(toolbox.setInkBase(liberationRow));
    ASSERT_TRUE(toolbox.setAdvanceBase(liberationRow));
    const QString before = toolbox.table()->item(dejaVuRow, 2)->text();
    EXPECT_TRUE(before.startsWith('+')) << before.toStdString();

    // U+2200 is in DejaVu Sans only.
    toolbox.input()->setFocus();
    // The cursor goes to the end so that the typed character is appended and gives the text the
    // next wait expects.
    toolbox.input()->moveCursor(QTextCursor::End);
    // A key whose text is outside ASCII, as a keyboard layout or input method gives it.
    QTest::sendKeyEvent(QTest::Click, toolbox.input(), Qt::Key_unknown, QStringLiteral("\u2200"), Qt::NoModifier);
    EXPECT_EQ(toolbox.table()->rowCount(), 0); // the old rows went with the old text
    QTRY_VERIFY_WITH_TIMEOUT(scanned("Hamburg\u2200"), 20000);
    const int dejaVu = rowOf(sans), lacking = rowOf(other);
    QTableWidget *table = toolbox.table();
    // DejaVu Sans has become the base by itself, as the one face left that covers the text, and
    // compared with itself it shows a difference of zero.
    EXPECT_EQ(table->item(dejaVu, 2)->text(), QStringLiteral("\u00B10.0 %"));
    EXPECT_EQ(table->item(dejaVu, 3)->text(), QStringLiteral("\u00B10.0 %"));
    EXPECT_TRUE(table->item(dejaVu, 2)->font().bold());
    // A face that does not cover the text gets a dash in place of a number, since its ink would be
    // that of fewer characters.
    EXPECT_EQ(table->item(lacking, 2)->text(), QStringLiteral("\u2014"));
    // Double-clicking the lacking face's cell does not make it the base.
    table->scrollToItem(table->item(lacking, 2));
    // The rectangle is in viewport coordinates, so the double click has to go to the viewport and
    // not to the table.
    const QRect cell = table->visualItemRect(table->item(lacking, 2));
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(table->item(dejaVu, 2)->font().bold());
    EXPECT_FALSE(table->item(lacking, 2)->font().bold());

    // Back to a text both cover: the base moved to DejaVu Sans stays there.
    QTest::keyClick(toolbox.input(), Qt::Key_Backspace);
    QTRY_VERIFY_WITH_TIMEOUT(scanned("Hamburg"), 20000);
    EXPECT_TRUE(toolbox.table()->item(rowOf(sans), 2)->font().bold());
    // Liberation Sans covers the text again, so its cell holds a comparison once more, though it
    // does not become the base again.
    EXPECT_NE(toolbox.table()->item(rowOf(other), 2)->text(), QStringLiteral("\u2014"));
}

TEST(CharacterToolbox, KeepsTheTextInsertsTypedCodesAndPreviewsDistinctCharacters)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr sans = importFile(QString::fromStdString(kDejaVuSans));
    ASSERT_TRUE(sans);
    // Preferences in a temporary folder keep the test away from the user's own settings.
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    // Stored before the toolbox exists, because the toolbox takes its text and insert mode from
    // the preferences when it is built.
    prefs.setString("abba", "characterToolbox_inputText");
    prefs.setInteger(1, "charToolboxCharacterInsertMode"); // hexadecimal
    CharacterToolbox toolbox(nullptr, &prefs);
    EXPECT_EQ(toolbox.input()->toPlainText(), "abba");

    // Typed codes: hexadecimal here; surrogates, zero and codes beyond Unicode are refused.
    toolbox.input()->moveCursor(QTextCursor::End);
    toolbox.codeField()->setText("U+00E9");
    EXPECT_TRUE(toolbox.insertCharacterCode());
    EXPECT_EQ(toolbox.input()->toPlainText(), "abba\u00E9");
    // The inserted character reaches the preferences at once, without the toolbox being closed.
    EXPECT_EQ(prefs.stringForKey("characterToolbox_inputText"), "abba\u00E9");
    // 110000 is one past the last code point, 10FFFF. "xyz" has no hexadecimal digits, and an
    // empty field is refused as well.
    for (const char *bad : {"D800", "0", "110000", "xyz", ""}) {
        toolbox.codeField()->setText(bad);
        EXPECT_FALSE(toolbox.insertCharacterCode()) << bad;
    }
    // The same digits depend on the mode: "65" is A in decimal, but 0x65, the letter e, in
    // hexadecimal as checked below. 1F600 does not fit in 16 bits, hence char32_t.
    const struct { const char *text; bool hex; char32_t code; } codes[] = {
        {"65", false, 'A'}, {"0x1F600", true, 0x1F600}, {"1f600", true, 0x1F600}, {"233", false, 0xE9}};
    for (const auto &c : codes)
        EXPECT_EQ(parseCharacterCode(c.text, c.hex), std::optional<char32_t>(c.code)) << c.text;
    EXPECT_EQ(parseCharacterCode("65", true), std::optional<char32_t>(0x65));

    toolbox.setFonts({sans->fonts().first()});
    QTRY_VERIFY_WITH_TIMEOUT(!toolbox.isScanning() && toolbox.table()->rowCount() == 1, 20000);
    EXPECT_EQ(toolbox.fontOfRow(0), sans->fonts().first());
    // A row past the end gives a null face, so callers can ask without checking the row count
    // first.
    EXPECT_EQ(toolbox.fontOfRow(1), nullptr);
    // The preview needs a selected row to have a face to draw with.
    toolbox.table()->selectRow(0);
    EXPECT_EQ(toolbox.preview()->text(), "abba\u00E9");
    toolbox.distinctPreviewBox()->setChecked(true);
    EXPECT_EQ(toolbox.preview()->text(), toolbox.distinctField()->text());
    toolbox.previewSizeField()->setValue(72);
    EXPECT_EQ(toolbox.preview()->fontSize(), 72);
    saveRenders(toolbox, "toolbox-distinct");
}

namespace {
// Counts the clearly red pixels. Blended edge pixels are left out: red at half strength on white
// is about (255, 128, 128) and fails the limits for green and blue.
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    return count;
}
} // namespace

TEST(CharacterToolbox, PreviewSamplesAsInputAndMissingCharactersInRed)
{
    SKIP_WITHOUT_FILE(kSymbolFace, "fonts-font-awesome");
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    createdSharedLibrary();
    const FontContainerPtr symbols = importFile(QString::fromStdString(kSymbolFace));
    ASSERT_TRUE(symbols);
    QTemporaryDir dir;
    UserDefaults prefs(dir.filePath("prefs.plist"));
    prefs.setString("free text", "characterToolbox_inputText");
    // These two strings fill the sample selector.
    prefs.setObject(QVariantList{"Sample one", "xyz"}, "previewSamples");
    {
        // This toolbox lives in a block of its own, so it is gone before the second one is built
        // from the same preferences.
        CharacterToolbox toolbox(nullptr, &prefs);
        // Nothing is stored about the kind of input yet, so free text is the default and the
        // sample selector is disabled.
        EXPECT_TRUE(toolbox.textInputButton()->isChecked());
        EXPECT_FALSE(toolbox.sampleSelector()->isEnabled());
        ASSERT_EQ(toolbox.sampleSelector()->count(), 2);
        toolbox.setFonts({symbols->fonts().first()});
        QTRY_VERIFY_WITH_TIMEOUT(!toolbox.isScanning() && toolbox.table()->rowCount() == 1, 20000);

        // Choosing samples is stored immediately and closes both ways of editing the text: the
        // input becomes read-only and the code field is disabled.
        toolbox.sampleInputButton()->click();
        EXPECT_FALSE(prefs.boolForKey("charToolboxInputOptionText"));
        EXPECT_TRUE(toolbox.input()->isReadOnly());
        EXPECT_FALSE(toolbox.codeField()->isEnabled());
        // "xyz" has three distinct characters and "Sample one" has nine, so the ending " 3"
        // awaited below tells the new row from one of the earlier scan.
        toolbox.sampleSelector()->setCurrentIndex(1);
        EXPECT_EQ(toolbox.currentInput(), "xyz");
        EXPECT_EQ(toolbox.distinctField()->text(), "xyz");
        // The scan of the first sample was still running: the table ends with the chosen one.
        QTRY_VERIFY_WITH_TIMEOUT(!toolbox.isScanning() && toolbox.table()->rowCount() == 1
                                     && toolbox.table()->item(0, 1)->text().endsWith(" 3"),
                                 20000);
        toolbox.table()->selectRow(0);
        EXPECT_EQ(toolbox.preview()->text(), "xyz");

        // The symbol face has no Latin letters: they appear in red only when asked for.
        toolbox.resize(700, 600);
        toolbox.show();
        // Set explicitly, so the first image does not depend on the default of the box.
        toolbox.previewMissingBox()->setChecked(false);
        const int off = redPixels(saveRenders(*toolbox.preview(), "toolbox-missing-off"));
        toolbox.previewMissingBox()->setChecked(true);
        EXPECT_TRUE(toolbox.preview()->previewsMissingCharacters());
        const int on = redPixels(saveRenders(*toolbox.preview(), "toolbox-missing-on"));
        // Without the option there must be no red at all, which also shows that nothing else in
        // the preview is counted. With it a low threshold is enough, since the exact number
        // depends on how the glyphs are drawn.
        EXPECT_EQ(off, 0);
        EXPECT_GT(on, 20);
        saveRenders(toolbox, "toolbox-samples");
    }
    // The choice is kept for the next window.
    CharacterToolbox again(nullptr, &prefs);
    EXPECT_TRUE(again.sampleInputButton()->isChecked());
}

} // namespace

} // namespace charactertoolbox_test

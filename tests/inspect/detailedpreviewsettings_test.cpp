// The detailed preview's settings: placeholder expansion and the rules between the controls.
#include "inspect/detailedpreviewsettings.h"
#include "additions/userdefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace detailedpreviewsettings_test {

namespace {

// The fields stand in the order day, date, month, time zone, which the expected texts below rely
// on.
const PreviewPlaceholderValues kValues{"Tuesday", "2024-03-05", "March", "Europe/Zurich"};

// Each test gets a fresh folder, so a value one test stores can't reach the next.
class DetailedPreviewSettingsTest : public testing::Test
{
protected:
    // The order of these three members matters: each is built from the one before it. They go in
    // reverse, so the folder is removed after the preferences that write into it.
    QTemporaryDir dir;
    UserDefaults prefs{dir.filePath("prefs.plist")};
    DetailedPreviewSettings settings{prefs};
};

} // namespace

TEST(DetailedPreviewText, PlaceholdersAndReferencesAreExpanded)
{
    struct Case { const char *in; const char *out; };
    // Tag names match in either case, and a numeric reference such as &#65; becomes its character,
    // here A. An unclosed tag stays as typed.
    const Case cases[] = {
        {"<FONTNAME> on <day>", "DejaVu Sans on Tuesday"},
        {"&#65;<Date> <month> <timezone>", "A2024-03-05 March Europe/Zurich"},
        {"<fontname><fontname>", "DejaVu SansDejaVu Sans"},
        {"no placeholders", "no placeholders"},
        {"<fontname", "<fontname"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DetailedPreviewSettings::expandedPreviewString(QString::fromUtf8(c.in), "DejaVu Sans",
                                                                 kValues),
                  QString::fromUtf8(c.out))
            << c.in;
    // A name that holds a placeholder is not expanded again.
    EXPECT_EQ(DetailedPreviewSettings::expandedPreviewString("<fontname>", "<day>", kValues), "<day>");
}

TEST_F(DetailedPreviewSettingsTest, ValuesAreClampedAndNormalised)
{
    // The setter returns the value it kept, so -5 gives 0 and 250 gives 100.
    for (auto [in, out] : {std::pair{-5, 0}, {0, 0}, {40, 40}, {100, 100}, {250, 100}})
        EXPECT_EQ(settings.setOpacity(in), out) << in;
    // Zero and below fall back to the default of 100, not to the nearest valid value, which would
    // be 1.
    for (auto [in, out] : {std::pair{0, 100}, {-20, 100}, {1, 1}, {150, 150}})
        EXPECT_EQ(settings.setLeadingPercent(in), out) << in;
    struct Points { const char *typed; double value; const char *shown; };
    // The sign of a typed number is dropped. Zero, an empty field and text that is no number all
    // mean automatic leading, kept as 0.
    for (const Points &p : {Points{"-12.5", 12.5, "12.5"}, {"0", 0, "Auto"}, {"abc", 0, "Auto"},
                            {"", 0, "Auto"}, {"18", 18, "18"}}) {
        EXPECT_DOUBLE_EQ(settings.setLeadingPoints(QString::fromUtf8(p.typed)), p.value) << p.typed;
        EXPECT_EQ(DetailedPreviewSettings::leadingPointsText(settings.leadingPoints()),
                  QString::fromUtf8(p.shown));
    }
    // Damaged stored values read back in range.
    prefs.setInteger(-7, "infoOpacityValue");
    // These writes go round the setters, so the getters have to normalise too: 0 percent reads as
    // 100 and -3 points as 3.
    prefs.setInteger(0, "infoLeadingPercentValue");
    prefs.setDouble(-3, "infoLeadingPointsValue");
    EXPECT_EQ(settings.opacity(), 0);
    EXPECT_EQ(settings.leadingPercent(), 100);
    EXPECT_EQ(settings.leadingPoints(), 3);
}

TEST_F(DetailedPreviewSettingsTest, AlignmentJustificationAndOpacity)
{
    // Alignment and justification exclude each other, and -1 marks the one that is not in use.
    EXPECT_EQ(settings.alignment(), 0);
    EXPECT_EQ(settings.justification(), -1);
    settings.setJustification(2);
    EXPECT_EQ(settings.alignment(), -1);
    EXPECT_EQ(settings.justification(), 2);
    // 3 is no valid justification and reads as 0, not as -1, so justification stays the active
    // choice.
    prefs.setInteger(3, "infoJustification");
    EXPECT_EQ(settings.justification(), 0);
    settings.setAlignment(1);
    EXPECT_EQ(prefs.integerForKey("infoJustification"), -1);
    EXPECT_EQ(settings.justification(), -1);

    settings.setBackgroundColor(QColor(10, 20, 30));
    settings.setOpacity(40);
    // The opacity of 40 has no effect until it is switched on.
    EXPECT_EQ(settings.effectiveBackgroundColor().alpha(), 255);
    settings.setOpacityEnabled(true);
    // 40 percent of 255 is 102. The stored colour itself keeps its full alpha.
    EXPECT_EQ(settings.effectiveBackgroundColor(), QColor(10, 20, 30, 102));
    EXPECT_EQ(settings.backgroundColor(), QColor(10, 20, 30));
}

TEST_F(DetailedPreviewSettingsTest, TrackingLocksKerningOnlyForFacesWithPairs)
{
    settings.setTrackingValue(50);
    EXPECT_FALSE(settings.kerningLocked(true)); // tracking off
    settings.setTrackingEnabled(true);
    EXPECT_EQ(settings.effectiveTracking(), 50);
    EXPECT_TRUE(settings.kerningLocked(true));
    // The lock needs three things together: tracking switched on, a value other than 0 and a face
    // with kerning pairs.
    EXPECT_FALSE(settings.kerningLocked(false));
    settings.setTrackingValue(0);
    EXPECT_FALSE(settings.kerningLocked(true));
}

} // namespace detailedpreviewsettings_test

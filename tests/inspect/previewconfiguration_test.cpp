/*
 * Checks the settings behind a preview cell (text lines, sizes, row height, feature settings) and
 * the feature groups that turn check boxes or exclusive choices into type and selector numbers.
 * The tests build their own objects, so their order does not matter. A feature group reads earlier
 * choices from the QVariantMap passed to make and writes new ones back into it, which is how a
 * second group made with the same map takes over the state of the first. The settings come out in
 * two forms: differences from the face's defaults, and "type=selector" strings for what is on.
 */
#include "inspect/featureselector.h"
#include "inspect/previewconfiguration.h"

#include <gtest/gtest.h>

#include <cmath>

namespace previewconfiguration_test {

TEST(PreviewConfiguration, SplitsLinesAtEveryLineEnd)
{
    // "\r\n" has to count as one line end, or an empty line would appear between "one" and "two".
    // The closing "\n" does start a further, empty line, hence four entries.
    PreviewCellConfig config;
    config.setPreviewString(QStringLiteral("one\r\ntwo\rthree\n"));
    config.setDisplayType(PreviewCellConfig::MultipleLines);
    EXPECT_EQ(config.lines(), (QStringList{"one", "two", "three", ""}));
    config.setDisplayType(PreviewCellConfig::OneLine);
    EXPECT_EQ(config.lines(), QStringList{"one"});
    // OneLine and Waterfall show just the first line, but the stored string stays whole: going
    // back to MultipleLines gives the four lines again.
    config.setDisplayType(PreviewCellConfig::Waterfall);
    EXPECT_EQ(config.lines(), QStringList{"one"});
    config.setDisplayType(PreviewCellConfig::MultipleLines);
    EXPECT_EQ(config.lines().size(), 4);

    config.setPreviewString(QStringLiteral("Sample of <FONTNAME>"));
    EXPECT_TRUE(config.containsFontNamePlaceholder());
    EXPECT_EQ(config.linesForFontName(QStringLiteral("Dejavu Sans")),
              QStringList{"Sample of Dejavu Sans"});
    // A snapshot fills in the placeholder itself, with the name it is asked for and not the one
    // used just before.
    EXPECT_EQ(config.snapshot().linesForFontName(QStringLiteral("X")), QStringList{"Sample of X"});
}

TEST(PreviewConfiguration, ClampsSizes)
{
    PreviewCellConfig config;
    // Sizes outside the range are dropped, not moved to the nearest bound: 2 and 600 vanish and 12
    // is left. The later list shows that 3 and 500 still belong to the range and that the sizes
    // come back sorted.
    EXPECT_TRUE(config.setWaterfallLineSizes({2, 12, 600}));
    EXPECT_EQ(config.waterfallLineSizes(), QList<int>{12});
    const double width = config.labelMaxWidth();
    // The setter returns whether the list changed. The list in force is already {12}, so this
    // gives false and the label width must stay as it was.
    EXPECT_FALSE(config.setWaterfallLineSizes({12}));
    EXPECT_EQ(config.labelMaxWidth(), width);
    EXPECT_TRUE(config.setWaterfallLineSizes({3, 500, 499}));
    EXPECT_EQ(config.waterfallLineSizes(), (QList<int>{3, 499, 500}));
    // An empty list is accepted as a change. With no sizes there are no labels, so their width
    // falls to 0.
    EXPECT_TRUE(config.setWaterfallLineSizes({}));
    EXPECT_EQ(config.labelMaxWidth(), 0);

    struct Case { double in; int out; };
    // Fractions are cut off, so 12.7 gives 12 and not 13. NaN needs a case of its own: comparisons
    // with it are false, and converting it to int is undefined, so it has to be turned into 1
    // before the conversion.
    for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{12.7, 12}, Case{1e9, 1000},
                         Case{std::nan(""), 1}}) {
        config.setFontSize(c.in);
        EXPECT_EQ(config.fontSize(), c.out) << c.in;
    }
    config.setAlpha(1.5);
    EXPECT_EQ(config.alpha(), 1.0);
    config.setAlpha(-0.5);
    EXPECT_EQ(config.alpha(), 0.0);
}

TEST(PreviewConfiguration, RowHeightsFromMetrics)
{
    PreviewCellConfig config;
    config.setPreviewString(QStringLiteral("sample"));
    config.setDisplayType(PreviewCellConfig::OneLine);
    config.setFontSize(12);
    // 14.4 is the size 12 times the factor 1.2. The sum 20.4 is rounded up to 21 before 18 is
    // added.
    EXPECT_EQ(config.previewCellHeight(1.2, 1.2, false, false), 39);  // ceil(14.4 + 6) + 18
    // With a first factor of 0 the font size no longer counts, which leaves 6 + 18.
    EXPECT_EQ(config.previewCellHeight(0, 1.2, false, false), 24);    // no face
    config.setFontSize(20);
    EXPECT_EQ(config.previewCellHeight(1.2, 1.2, true, false), 52);   // broken: system face
    config.setDisplayType(PreviewCellConfig::Waterfall);
    // Not downloaded: 18, 24, 32 in the system face, times 1.2 before the band.
    const double label = config.labelLineHeight();
    // A waterfall line is as high as the taller of its label and its text, plus 5. The texts alone
    // need 21.6, 28.8 and 38.4.
    double expected = 0;
    for (const int size : {18, 24, 32})
        expected += std::max(label, 1.2 * size) + 5;
    // Rounding up comes before the factor 1.2, so the height need not be a whole number. The order
    // matters: rounding last would give another result.
    expected = std::ceil(expected + 3.2) * 1.2 + 18;
    // The first factor, 0.5, must have no effect here: a face that is not downloaded is measured
    // with the second one, 1.2.
    EXPECT_DOUBLE_EQ(config.previewCellHeight(0.5, 1.2, false, true), expected);
    EXPECT_EQ(config.previewCellHeightForFont(nullptr), config.previewCellHeight(0, 1, false, false));
}

TEST(PreviewConfiguration, GenerationGrowsWithEveryChange)
{
    PreviewCellConfig config;
    const quint64 before = config.generation();
    config.setForegroundColor(Qt::red);
    EXPECT_GT(config.generation(), before);
    // The features are empty to begin with, so setting an empty list is no change and returns
    // false.
    EXPECT_FALSE(config.setOpentypeFeatures({}));
    EXPECT_TRUE(config.setOpentypeFeatures({{1, 4}, {3, 12}}));
    const auto settings = config.featureSettings();
    ASSERT_EQ(settings.size(), 2);
    EXPECT_EQ(settings.at(0).tag, QByteArray("dlig"));
    EXPECT_EQ(settings.at(1).tag, QByteArray("smcp"));
}

TEST(FeatureSelector, CheckBoxesGiveSettingsAndPairs)
{
    QVariantMap preferences;
    // Selector 2 is on by default, while 4 has no stated default. The empty name makes the group
    // take its name from type 1.
    auto group = OpenTypeFeatureGroup::make(1, QString(), {{2, {}, true}, {4, {}, std::nullopt}},
                                            false, 0, 0, &preferences);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->name(), QStringLiteral("Ligatures"));
    group->setOn(4, true);
    // The first form leaves out what the face does anyway: 2 is on by default, so just 4 is
    // listed. The pairs name both selectors that are on.
    EXPECT_EQ(group->opentypeFeatureAsCoreTextArray(), (QList<FeatureSelection>{{1, 4}}));
    EXPECT_EQ(group->opentypeFeatureAsSmartSetPairs(), (QStringList{"1=2", "1=4"}));
    EXPECT_EQ(preferences.value(QStringLiteral("check_1_4")).toInt(), 1);
    group->deselectAll();
    // Switching off needs selectors of its own: 2 is undone by 3, and 4 by 5. The pairs have no
    // form for "off", so their list is empty.
    EXPECT_EQ(group->opentypeFeatureAsCoreTextArray(), (QList<FeatureSelection>{{1, 3}, {1, 5}}));
    EXPECT_TRUE(group->opentypeFeatureAsSmartSetPairs().isEmpty());
    EXPECT_EQ(preferences.value(QStringLiteral("check_1_2")).toInt(), 0);
    // A rebuilt group takes the stored choice.
    auto again = OpenTypeFeatureGroup::make(1, QString(), {{2, {}, true}, {4, {}, std::nullopt}},
                                            false, 0, 0, &preferences);
    // The stored 0 outweighs the default of selector 2, which would otherwise be on again.
    EXPECT_EQ(again->opentypeFeatureAsCoreTextArray(), group->opentypeFeatureAsCoreTextArray());
}

TEST(FeatureSelector, ExclusiveGroups)
{
    QVariantMap preferences;
    const QList<OpenTypeFeatureGroup::Selector> numberCase{{0, {}, {}}, {1, {}, {}}, {2, {}, {}}};
    auto group = OpenTypeFeatureGroup::make(21, QString(), numberCase, true, 0, 2, &preferences);
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->options().at(2).on); // "No Change" is the neutral choice
    EXPECT_TRUE(group->opentypeFeatureAsCoreTextArray().isEmpty());
    EXPECT_TRUE(group->opentypeFeatureAsSmartSetPairs().isEmpty());
    // An exclusive group keeps one key per type, holding the chosen selector, where check boxes
    // keep a 0 or 1 under a key per selector.
    group->setOn(0, true);
    EXPECT_EQ(group->opentypeFeatureAsCoreTextArray(), (QList<FeatureSelection>{{21, 0}}));
    EXPECT_EQ(preferences.value(QStringLiteral("radio_21")).toInt(), 0);

    // The stored number is a selector, not a position in the list: 3 picks the third option here,
    // whose index is 2.
    preferences.insert(QStringLiteral("radio_10"), 3);
    auto position = OpenTypeFeatureGroup::make(10, {}, {{0, {}, {}}, {1, {}, {}}, {3, {}, {}}},
                                               true, 0, 0, &preferences);
    EXPECT_EQ(position->opentypeFeatureAsSmartSetPairs(), QStringList{"10=3"});
    // 9 is not among the selectors offered this time, so the group falls back to its first option.
    preferences.insert(QStringLiteral("radio_10"), 9);
    position = OpenTypeFeatureGroup::make(10, {}, {{0, {}, {}}, {3, {}, {}}}, true, 0, 0, &preferences);
    EXPECT_TRUE(position->options().at(0).on);

    auto spacing = OpenTypeFeatureGroup::make(6, {}, {{0, {}, {}}, {1, {}, {}}, {4, {}, {}}}, true,
                                              0, 4, nullptr);
    // Pairs of another type ("21=0") and malformed ones ("6", "6=1=2") are skipped, and they do
    // not undo the valid "6=1". The group was made without a map, so it must also work with
    // nowhere to store the choice.
    spacing->loadFromSmartSetPairs({"6=1", "21=0", "6", "6=1=2"});
    EXPECT_EQ(spacing->opentypeFeatureAsSmartSetPairs(), QStringList{"6=1"});
}

TEST(FeatureSelector, NamesAndRefusals)
{
    EXPECT_TRUE(OpenTypeFeatureGroup::nameForTypeSelector(3, 38).isEmpty());
    EXPECT_EQ(OpenTypeFeatureGroup::nameForTypeSelector(40, 35), QStringLiteral("Stylistic Set 20"));
    // A result of 0 is a real selector, so a caller has to test for negative values and not for
    // zero. Selector 3 of type 1 gives -2: it is itself what switches 2 off. Type 6 gives -1.
    EXPECT_EQ(OpenTypeFeatureGroup::offSelector(28, 1), 0);
    EXPECT_EQ(OpenTypeFeatureGroup::offSelector(1, 3), -2);
    EXPECT_EQ(OpenTypeFeatureGroup::offSelector(6, 0), -1);
    // make returns null for type 0 even with a name given, for an unknown type without a name, and
    // for an empty selector list. Callers must check the result before using it.
    EXPECT_FALSE(OpenTypeFeatureGroup::make(0, QStringLiteral("x"), {{1, {}, {}}}, false, 0, 0, nullptr));
    EXPECT_FALSE(OpenTypeFeatureGroup::make(999, QString(), {{1, {}, {}}}, false, 0, 0, nullptr));
    EXPECT_FALSE(OpenTypeFeatureGroup::make(1, QString(), {}, false, 0, 0, nullptr));
}

} // namespace previewconfiguration_test

// The features column's pictures: which codes a cell of a width shows, what a point hits, and
// the widths the column keeps.
#include "store/storecharactersets.h"

#include <gtest/gtest.h>

namespace storecharactersets_test {

namespace {

QStringList codes(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("c%1").arg(i);
    return out;
}

} // namespace

TEST(StoreCharacterSets, CellShowsWholePicturesAndAnArrowForTheRest)
{
    struct Case
    {
        QStringList codes;
        int width;
        int lastVisible;
        bool arrow;
    };
    const Case cases[] = {
        {codes(8), 100, 4, true},                  // arrow at 5 stands for codes 5 to 7
        {codes(6), 94, 5, false},                  // exactly room for all six
        {codes(6), 93, 3, true},                   // one point short: the arrow takes the fifth place
        {{QString()}, 100, -1, false},             // one empty code is none
        {{"c0", "", "c2"}, 100, 0, false},         // an empty code ends the row
        {codes(3), 13, -1, false},                 // not even one picture fits
        {codes(2), 14, -1, true},                  // only the arrow fits
    };
    for (const Case &c : cases) {
        const StoreCharacterSets::CellLayout layout = StoreCharacterSets::cellLayout(c.codes, c.width);
        EXPECT_EQ(layout.lastVisible, c.lastVisible) << c.codes.join(',').toStdString() << " in " << c.width;
        EXPECT_EQ(layout.arrow, c.arrow) << c.codes.join(',').toStdString() << " in " << c.width;
    }
    EXPECT_TRUE(StoreCharacterSets::codes(QVariantList{QString()}).isEmpty());
    EXPECT_EQ(StoreCharacterSets::codes(QVariantList{"Latin", "Kerning"}), QStringList({"Latin", "Kerning"}));
}

TEST(StoreCharacterSets, PointsHitPicturesNotTheGapsBetweenThem)
{
    const QStringList eight = codes(8);
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {0, 0}), 0);
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {13, 13}), 0);
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {14, 5}), -1); // the gap
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {16, 5}), 1);
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {85, 5}), 5);  // the arrow's place
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {97, 5}), -1); // beyond the last picture
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {5, 14}), -1); // below the pictures
    EXPECT_EQ(StoreCharacterSets::pictureAt(eight, 100, {-1, 5}), -1);
    EXPECT_EQ(StoreCharacterSets::pictureAt({QString()}, 100, {5, 5}), -1);
    EXPECT_EQ(StoreCharacterSets::pictureAt({}, 100, {5, 5}), -1);
}

TEST(StoreCharacterSets, ColumnWidthsHoldWholePictures)
{
    const std::pair<int, int> widths[] = {{30, 30}, {100, 94}, {108, 110}, {102, 94}, {14, 14}, {0, 14}, {20, 14}};
    for (const auto &[asked, kept] : widths)
        EXPECT_EQ(StoreCharacterSets::snappedColumnWidth(asked), kept) << asked;
    EXPECT_EQ(StoreCharacterSets::fittedColumnWidth(8), 126);
    EXPECT_EQ(StoreCharacterSets::bestHeight(5), 82);
    EXPECT_EQ(StoreCharacterSets::shortText(QStringLiteral("NoSuchCode")), QStringLiteral("NoSuchCode"));
}

} // namespace storecharactersets_test

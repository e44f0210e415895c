#include "inspect/kerningpairs.h"
#include "inspectsupport.h"

#include <gtest/gtest.h>

namespace kerningpairs_test {

using namespace InspectTest;

namespace {

std::shared_ptr<const FontFileInfoWrapper> dejaVu()
{
    return std::shared_ptr<const FontFileInfoWrapper>(analyseFile(kDejaVuSans).release());
}

} // namespace

TEST(KerningPairs, FiltersOnDejaVu)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    KerningPairList list;
    list.setAnalysis(dejaVu());
    ASSERT_TRUE(list.hasAnalysis());
    const size_t total = list.totalCount();
    ASSERT_GT(total, 1000u);
    EXPECT_EQ(list.listedCount(), total);
    EXPECT_EQ(list.countText(), QString::number(total));

    // One character: every pair starting with its glyph, right glyphs ascending.
    list.applyFilter(QStringLiteral("A"));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.countText(), QStringLiteral("%1 of %2").arg(list.listedCount()).arg(total));
    EXPECT_EQ(list.columnCount(), int(list.listedCount()));
    EXPECT_EQ(list.characterTextForGlyph(list.leftGlyphOfRow(0)), "A (U+0041)");
    for (int c = 1; c < list.pairsInRow(0); ++c)
        EXPECT_LT(list.pairAt(0, c - 1)->right, list.pairAt(0, c)->right);

    // Neighbours: A V A lists (A, V) and (V, A); a repeated pair once.
    list.applyFilter(QStringLiteral("AVA"));
    EXPECT_EQ(list.listedCount(), 2u);
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.columnCount(), 1);
    const auto av = list.pairAt(list.leftGlyphOfRow(0) < list.leftGlyphOfRow(1) ? 0 : 1, 0);
    EXPECT_LT(av->value, 0); // A and V come closer
    list.applyFilter(QStringLiteral("AVAV"));
    EXPECT_EQ(list.listedCount(), 2u);

    // A character the face lacks lists nothing.
    list.applyFilter(QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(list.listedCount(), 0u);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(list.pairAt(0, 0));
    EXPECT_EQ(list.countText(), QStringLiteral("0 of %1").arg(total));

    list.setAnalysis(nullptr);
    EXPECT_EQ(list.countText(), "0");
    EXPECT_EQ(list.rowCount(), 0);
}

// The details of a pair: its characters as typed (lower case stays lower case), its value in
// font units and per 1000 units of the em, truncated toward zero.
TEST(KerningPairs, PairDetailsOnDejaVu)
{
    SKIP_WITHOUT_FILE(kDejaVuSans, "fonts-dejavu-core");
    KerningPairList list;
    EXPECT_EQ(list.detailsAt(0, 0).value, "");
    list.setAnalysis(dejaVu());
    ASSERT_EQ(list.unitsPerEm(), 2048);
    list.applyFilter(QStringLiteral("AV"));
    ASSERT_EQ(list.listedCount(), 1u);
    const auto pair = list.pairAt(0, 0);
    const KerningPairList::PairDetails details = list.detailsAt(0, 0);
    EXPECT_EQ(details.leftCharacter, "A (U+0041)");
    EXPECT_EQ(details.rightCharacter, "V (U+0056)");
    EXPECT_EQ(details.value, QStringLiteral("%1 units").arg(pair->value));
    EXPECT_EQ(details.valuePerThousand,
              QStringLiteral("%1 units").arg(qint64(pair->value * 1000 / 2048)));
    EXPECT_EQ(list.detailsAt(0, 1).value, "");

    list.applyFilter(QStringLiteral("Ta"));
    ASSERT_EQ(list.listedCount(), 1u);
    EXPECT_EQ(list.detailsAt(0, 0).rightCharacter, "a (U+0061)");
    EXPECT_EQ(list.detailsAt(0, 0).value, "-339 units");
    EXPECT_EQ(list.detailsAt(0, 0).valuePerThousand, "-165 units"); // -165.5 truncated

    const struct { const char *text; std::optional<int> size; } sizes[] = {
        {"72 pt", 72}, {" 144", 144}, {"pt", std::nullopt}, {"0 pt", std::nullopt},
        {"5000 pt", std::nullopt}, {"", std::nullopt}};
    for (const auto &c : sizes)
        EXPECT_EQ(KerningPairList::pointSizeFromText(c.text), c.size) << c.text;
}

// A 3 × 4 grid whose last row holds two glyphs.
TEST(KerningPairs, MatrixArrowKeys)
{
    using namespace KerningMatrixNavigation;
    const auto isEmpty = [](int row, int column) { return row == 2 && column >= 2; };
    auto move = [&](int row, int column, Key key) {
        return KerningMatrixNavigation::move(3, 4, isEmpty, row, column, key);
    };
    EXPECT_EQ(move(1, 3, Key::Down), std::make_pair(2, 1)); // onto a filler: last glyph
    EXPECT_EQ(move(0, 3, Key::Right), std::make_pair(1, 0));
    EXPECT_EQ(move(2, 1, Key::Right), std::nullopt);       // past the last row
    EXPECT_EQ(move(1, 0, Key::Left), std::make_pair(0, 3));
    EXPECT_EQ(move(0, 0, Key::Left), std::nullopt);
    EXPECT_EQ(move(0, 2, Key::Up), std::nullopt);
    EXPECT_EQ(move(2, 0, Key::Up), std::make_pair(1, 0));
}

} // namespace kerningpairs_test

/*
 * Checks the model behind the page layout editor, and the helpers that correct edited values,
 * without opening a window. A model is loaded from rows of component types and given a view size,
 * from which it works out a frame for each cell. The tests then pick points inside those frames,
 * ask for the drop target at a point, and hand that target to an insert or a move. Results are
 * compared as rows of type numbers, so a wrong row, column or order shows at once. Positions are
 * indexes into the current rows and go stale as soon as an insert, move or removal shifts them.
 */
#include "print/componentediting.h"
#include "print/pageconfigmodel.h"

#include "printtestutil.h"

#include <gtest/gtest.h>

namespace pageconfigmodel_test {

using namespace PrintConfig;
using Position = PageConfigModel::Position;
using Target = PageConfigModel::DropTarget;

namespace {

// Reduces the model to its type numbers, row by row, so that a whole layout is compared in one
// expectation. Rows may differ in length, hence the column count is asked for each row.
std::vector<std::vector<int>> types(const PageConfigModel &model)
{
    std::vector<std::vector<int>> result;
    for (int r = 0; r < model.rowCount(); ++r) {
        result.emplace_back();
        for (int c = 0; c < model.columnCount(r); ++c)
            result.back().push_back(model.type({r, c}));
    }
    return result;
}

// Points inside a cell's widened frame: left part, central band top or bottom, right part.
QPointF leftPart(const PageConfigModel &m, Position p)
{
    // A tenth of the width in from the edge and halfway down. For a header 300 wide that starts at
    // x = 7 this gives x = 37.
    const QRectF f = m.widenedFrame(p);
    return {f.left() + f.width() * 0.1, f.center().y()};
}
QPointF rightPart(const PageConfigModel &m, Position p)
{
    const QRectF f = m.widenedFrame(p);
    return {f.left() + f.width() * 0.9, f.center().y()};
}
QPointF centreTop(const PageConfigModel &m, Position p)
{
    // Horizontally in the middle, where the height decides between the row above and the row
    // below: 0.2 lies in the upper half, and 0.8 in centreBottom in the lower.
    const QRectF f = m.widenedFrame(p);
    return {f.center().x(), f.top() + f.height() * 0.2};
}
QPointF centreBottom(const PageConfigModel &m, Position p)
{
    const QRectF f = m.widenedFrame(p);
    return {f.center().x(), f.top() + f.height() * 0.8};
}

// A model with a known geometry: the margin of 7 on each side turns the view of 314 by 414 into a
// page of 300 by 400. The drop tests need the size set, as their points come from the frames.
PageConfigModel model(std::initializer_list<std::initializer_list<int>> t)
{
    PageConfigModel m;
    m.load(rowsOfTypes(t));
    m.setViewSize(QSizeF(314, 414));
    return m;
}

} // namespace

TEST(PageConfigModel, LayoutTilesThePage)
{
    PageConfigModel m = model({{Header}, {Information, Waterfall, CustomText}, {Footer}});
    EXPECT_EQ(m.pageRect(), QRectF(7, 7, 300, 400));
    // Three rows have four gaps of 7 around and between them, so each is (400 - 28) / 3 = 124
    // high. The three columns get 272 / 3 = 90.67, rounded down to 90.
    const double h = (400 - 7 * 4) / 3.0;
    const double w = std::floor((300 - 7 * 4) / 3.0);
    // With those numbers the third cell of the middle row starts at x = 14 + 2 * 97 = 208 and y =
    // 14 + 124 + 7 = 145.
    EXPECT_EQ(m.frame({1, 2}), QRectF(7 + 7 + 2 * (w + 7), 7 + 7 + h + 7, w, h));
    // Widened frames follow each other without gaps from the page's corner.
    EXPECT_EQ(m.widenedFrame({0, 0}).topLeft(), QPointF(7, 7));
    EXPECT_DOUBLE_EQ(m.widenedFrame({0, 0}).width(), 300);
    EXPECT_DOUBLE_EQ(m.widenedFrame({1, 1}).left(), m.widenedFrame({1, 0}).right());
    EXPECT_DOUBLE_EQ(m.widenedFrame({1, 0}).top(), m.widenedFrame({0, 0}).bottom());
    EXPECT_DOUBLE_EQ(m.widenedFrame({2, 0}).bottom(), 407);
    // The view's own margin is over no cell.
    EXPECT_FALSE(m.cellAt(QPointF(3, 200), true));
    // x = 8 is on the page but left of the cell's own frame, which starts at 14. Only the widened
    // frame, asked for with true, reaches it.
    EXPECT_EQ(m.cellAt(QPointF(8, 200), true), (Position{1, 0}));
    EXPECT_FALSE(m.cellAt(QPointF(8, 200), false));

    // A new view size lays the cells out again: the columns shrink to 72 / 3 = 24, and the last
    // one ends at 100, within the page's right edge at 107.
    m.setViewSize(QSizeF(114, 214));
    EXPECT_EQ(m.pageRect(), QRectF(7, 7, 100, 200));
    EXPECT_LE(m.frame({1, 2}).right(), 107);
}

// Rows loaded without a header or footer get both, so the content indexes move down by one:
// Information, given as row 0, is found in row 1.
TEST(PageConfigModel, LoadingNormalisesAndSelectsTheHeader)
{
    PageConfigModel m;
    m.load(rowsOfTypes({{Information}, {Waterfall}}));
    EXPECT_EQ(types(m), (std::vector<std::vector<int>>{{Header}, {Information}, {Waterfall}, {Footer}}));
    EXPECT_EQ(m.selected(), (Position{0, 0}));
    // select tells whether the selection changed, so choosing the selected cell again gives false.
    EXPECT_FALSE(m.select({0, 0}));
    EXPECT_TRUE(m.select({2, 0}));
    EXPECT_EQ(m.selectedComponent()->value(kType).toLongLong(), Waterfall);
    // The first content row comes after the header, also behind a page break.
    EXPECT_TRUE(m.comesAfterHeader(1));
    EXPECT_FALSE(m.comesAfterHeader(2));
    PageConfigModel broken = model({{Header}, {PageBreak}, {Information}, {Footer}});
    EXPECT_TRUE(broken.comesAfterHeader(2));
}

TEST(PageConfigModel, PaletteDrops)
{
    struct Case
    {
        const char *what;
        int type;
        Position on;
        // A function rather than a point, because the point depends on the frames of the model
        // built for the case.
        QPointF (*where)(const PageConfigModel &, Position);
        // A target with a column means a place within that row; without one it means a new row at
        // that index. So {1, 0} puts the component first in row 1, while {1, nullopt} pushes the
        // present row 1 down.
        Target expected;
    };
    // The rows are header 0, content 1, page break 2 and footer 3. Header and footer keep their
    // ends of the page: a drop on the header lands in or before row 1, and one on the footer opens
    // a new row 3 ahead of it.
    const Case cases[] = {
        {"header centre: new row 1", Waterfall, {0, 0}, centreTop, {1, std::nullopt}},
        {"header left: start of row 1", Waterfall, {0, 0}, leftPart, {1, 0}},
        {"content left: before it", CustomText, {1, 1}, leftPart, {1, 1}},
        {"content right: after it", CustomText, {1, 1}, rightPart, {1, 2}},
        {"centre top: row above", CustomText, {1, 0}, centreTop, {1, std::nullopt}},
        {"centre bottom: row below", CustomText, {1, 0}, centreBottom, {2, std::nullopt}},
        {"footer anywhere: before the footer", Waterfall, {3, 0}, leftPart, {3, std::nullopt}},
        {"footer bottom: before the footer", Waterfall, {3, 0}, centreBottom, {3, std::nullopt}},
        {"page break on a side: own row", PageBreak, {1, 1}, rightPart, {2, std::nullopt}},
        {"onto a page break, lower half: row below", Waterfall, {2, 0}, leftPart, {3, std::nullopt}},
        {"onto a page break, top half", Waterfall, {2, 0}, centreTop, {2, std::nullopt}},
    };
    for (const Case &c : cases) {
        PageConfigModel m = model({{Header}, {Information, Waterfall}, {PageBreak}, {Footer}});
        EXPECT_EQ(m.paletteDropTarget(c.where(m, c.on), c.type), c.expected) << c.what;
    }
    PageConfigModel m = model({{Header}, {Information, Waterfall}, {Footer}});
    // This point lies in the view's margin, outside the page, and so gives no target.
    EXPECT_FALSE(m.paletteDropTarget(QPointF(2, 2), Waterfall).isValid());

    // A drop on the footer never puts a second component into its row.
    const Position at = m.insertNew(CustomText, m.paletteDropTarget(rightPart(m, {2, 0}), CustomText));
    EXPECT_EQ(at, (Position{2, 0}));
    EXPECT_EQ(types(m), (std::vector<std::vector<int>>{{Header}, {Information, Waterfall}, {CustomText}, {Footer}}));
    // The right part of column 0 means column 1, so the new component comes between the two
    // present ones.
    m.insertNew(Characters, m.paletteDropTarget(rightPart(m, {1, 0}), Characters));
    EXPECT_EQ(types(m)[1], (std::vector<int>{Information, Characters, Waterfall}));
    EXPECT_EQ(m.component({1, 1})->value(QStringLiteral("cellsPerRow")).toLongLong(), 20);
}

// The steps build on each other, so each position below refers to the layout left by the step
// before.
TEST(PageConfigModel, MovesAndRemovals)
{
    PageConfigModel m = model({{Header}, {Information, Waterfall, CustomText}, {Footer}});
    const Position from{1, 0};
    ASSERT_TRUE(m.canMove(from));
    EXPECT_FALSE(m.canMove({0, 0}));
    EXPECT_FALSE(m.canMove({2, 0}));
    // On itself, or on the left part of its right-hand neighbour: refused.
    EXPECT_FALSE(m.moveDropTarget(leftPart(m, from), from).isValid());
    // The left part of column 1 is the gap right behind column 0, where the component already is.
    EXPECT_FALSE(m.moveDropTarget(leftPart(m, {1, 1}), from).isValid());
    // Tells a point that is over no cell from a point over a cell where the move is refused; both
    // give an invalid target.
    bool overNoCell = false;
    EXPECT_FALSE(m.moveDropTarget(QPointF(2, 200), from, &overNoCell).isValid());
    EXPECT_TRUE(overNoCell);
    // On the right part of that neighbour: one place to the right.
    const auto held = m.component(from);
    // The position returned is the one after the move. Taking the component out of column 0 shifts
    // Waterfall to column 0, so Information ends in column 1.
    EXPECT_EQ(m.move(from, m.moveDropTarget(rightPart(m, {1, 1}), from, &overNoCell)), (Position{1, 1}));
    EXPECT_FALSE(overNoCell);
    EXPECT_EQ(types(m)[1], (std::vector<int>{Waterfall, Information, CustomText}));
    EXPECT_EQ(m.component({1, 1}), held);

    // Out into a row of its own below, then onto the footer: before the footer.
    m.move({1, 2}, m.moveDropTarget(centreBottom(m, {1, 0}), {1, 2}));
    EXPECT_EQ(types(m), (std::vector<std::vector<int>>{{Header}, {Waterfall, Information}, {CustomText}, {Footer}}));
    // A lone cell dropped on its own row's centre or just below it changes nothing.
    EXPECT_FALSE(m.moveDropTarget(centreTop(m, {2, 0}), {2, 0}).isValid());
    // The footer's target is the row just ahead of it, which this lone cell already fills.
    EXPECT_FALSE(m.moveDropTarget(centreTop(m, {3, 0}), {2, 0}).isValid());
    // Back into row 1: the emptied row goes.
    m.move({2, 0}, m.moveDropTarget(leftPart(m, {1, 0}), {2, 0}));
    EXPECT_EQ(types(m), (std::vector<std::vector<int>>{{Header}, {CustomText, Waterfall, Information}, {Footer}}));

    // Removing down to the last content component, which then stays.
    m.remove({1, 0});
    // The same position again, as the first removal moved the next component into column 0.
    m.remove({1, 0});
    EXPECT_FALSE(m.canMove({1, 0}));
    EXPECT_EQ(m.configuration().size(), 3);
}

TEST(ComponentEditing, CorrectionsAndOrders)
{
    using namespace ComponentEditing;
    // Values below the minimum are raised to it, 3 to 10 here, and those above stay as they are.
    EXPECT_EQ(correctedBandHeight(3), 10);
    EXPECT_EQ(correctedBandHeight(40), 40);
    EXPECT_EQ(correctedMaxLines(0), 1);
    EXPECT_EQ(correctedMaxLines(-5), 1);
    EXPECT_EQ(correctedCellsPerRow(2), 3);

    // Waterfall sizes: kept largest first, a new one above the largest, bad edits refused.
    const QStringList sizes{QStringLiteral("36"), QStringLiteral("24"), QStringLiteral("12")};
    // One more than the largest size, 36 + 1, so the new entry belongs at the head of the list.
    EXPECT_EQ(addedSize(sizes), QStringLiteral("37"));
    // The strings are ordered by their numbers; as text, 9 would come before 37 and 100.
    EXPECT_EQ(sortedSizes({"12", "37", "9", "100"}), (QStringList{"100", "37", "12", "9"}));
    // The last argument is the index of the edited entry. A minus sign is dropped, and 12 is
    // accepted at index 2 because it is that entry's own value, while 24 is refused as it is
    // already at index 1.
    EXPECT_EQ(acceptedSize(QStringLiteral("-14"), sizes, 2), QStringLiteral("14"));
    EXPECT_EQ(acceptedSize(QStringLiteral("12"), sizes, 2), QStringLiteral("12"));
    EXPECT_FALSE(acceptedSize(QStringLiteral("abc"), sizes, 2));
    EXPECT_FALSE(acceptedSize(QStringLiteral("0"), sizes, 2));
    EXPECT_FALSE(acceptedSize(QStringLiteral("24"), sizes, 2));
    // The lowest 64-bit number has no positive counterpart in 64 bits, so dropping its sign cannot
    // give a usable size.
    EXPECT_FALSE(acceptedSize(QStringLiteral("-9223372036854775808"), sizes, 2));

    EXPECT_EQ(sortedRanges({"{880, 143}", "{128, 127}", "", "{0, 127}"}),
              (QStringList{"", "{0, 127}", "{128, 127}", "{880, 143}"}));
    // The first list sets the order and the second says which titles are wanted; x is in the
    // second alone and is dropped.
    EXPECT_EQ(titlesInOrder({"a", "b", "c"}, {"c", "a", "x"}), (QStringList{"a", "c"}));

    Component component{{QStringLiteral("maxLines"), qint64(3)}};
    // The result says whether the value differed and was written, so a caller can tell a real edit
    // from a repeated one.
    EXPECT_FALSE(updateValueIfNeeded(component, QStringLiteral("maxLines"), qint64(3)));
    EXPECT_TRUE(updateValueIfNeeded(component, QStringLiteral("maxLines"), qint64(4)));

    // Odd pages put 3 left and 4 right; even pages the other way round.
    EXPECT_EQ(imageAlignment(3, 0, 1), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(imageAlignment(3, 2, 2), Qt::AlignRight | Qt::AlignBottom);
    EXPECT_EQ(imageAlignment(4, 1, 1), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(imageAlignment(1, 7, 4), Qt::AlignHCenter | Qt::AlignVCenter);
}

TEST(ComponentEditing, RangeListFromTheCharacterDatabase)
{
    using namespace ComponentEditing;
    const QList<UnicodeRange> &all = unicodeRanges();
    // Must stop the test when it fails, because first() and last() below need a list that is not
    // empty.
    ASSERT_GT(all.size(), 100) << "unicode-data's Blocks.txt";
    EXPECT_EQ(all.first().title, QStringLiteral("Basic Latin"));
    EXPECT_EQ(all.first().range, QStringLiteral("{0, 127}"));
    // The list ends with an entry that has a title but no range, so code that reads ranges must
    // allow for an empty one.
    EXPECT_TRUE(all.last().range.isEmpty());
    EXPECT_EQ(titleForRange(QStringLiteral("{0, 127}")), QStringLiteral("Basic Latin"));
    // The search ignores case and keeps the list's order.
    const QList<UnicodeRange> latin = rangesMatching(QStringLiteral("latin"));
    ASSERT_GE(latin.size(), 5);
    EXPECT_EQ(latin.first().title, QStringLiteral("Basic Latin"));
    for (const UnicodeRange &range : latin)
        EXPECT_TRUE(range.title.contains(QStringLiteral("Latin")));
}

} // namespace pageconfigmodel_test

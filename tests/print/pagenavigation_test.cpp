// The print preview's page arithmetic: the counter, the buttons, typed pages and the page at a
// scroll position.
#include "print/pagenavigation.h"

#include <gtest/gtest.h>

namespace pagenavigation_test {

namespace {

using namespace PageNavigation;

TEST(PageNavigation, CounterAndButtons)
{
    EXPECT_EQ(stateText(2, 12), "3 / 12");
    EXPECT_EQ(stateText(0, 0), "0 / 0");
    EXPECT_EQ(stateText(12, 12), "1 / 12"); // no such page: back to the first
    EXPECT_EQ(currentPageString(4), "5");

    struct Case {
        int index, count, previous, next;
    };
    const Case cases[] = {
        {0, 5, 4, 1}, // back from the first goes round to the last
        {2, 5, 1, 3},
        {4, 5, 3, 4}, // on from the last stays there
        {0, 1, 0, 0},
        {9, 5, 4, 1}, // an index that is no page counts as the first
        {0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " of " << c.count);
        EXPECT_EQ(previousPage(c.index, c.count), c.previous);
        EXPECT_EQ(nextPage(c.index, c.count), c.next);
    }
    EXPECT_EQ(firstPage(5), 0);
    EXPECT_EQ(lastPage(5), 4);
    EXPECT_EQ(lastPage(0), 0);
}

TEST(PageNavigation, TypedPages)
{
    struct Case {
        const char *typed;
        int count;
        std::optional<int> page;
    };
    const Case cases[] = {
        {"3", 5, 2},          {" 5 ", 5, 4},       {"1", 5, 0},
        {"6", 5, 4},          {"99999999999", 5, 4}, // past the end: the last page
        {"0", 5, 0},          {"-2", 5, 0},        // below 1: the first page
        {"", 5, std::nullopt}, {"two", 5, std::nullopt}, {"2.5", 5, std::nullopt},
        {"1", 0, std::nullopt}, // nothing to go to
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(pageForTypedText(QString::fromLatin1(c.typed), c.count), c.page);
    }
}

TEST(PageNavigation, PageAtAHeight)
{
    // Pages 100 high, 16 apart, the first at 16.
    const double top = 16, pitch = 116;
    EXPECT_EQ(pageAt(0, top, pitch, 4), 0);
    EXPECT_EQ(pageAt(16, top, pitch, 4), 0);
    EXPECT_EQ(pageAt(131, top, pitch, 4), 0);
    EXPECT_EQ(pageAt(132, top, pitch, 4), 1);
    EXPECT_EQ(pageAt(16 + 3 * 116, top, pitch, 4), 3);
    EXPECT_EQ(pageAt(5000, top, pitch, 4), 3);
    EXPECT_EQ(pageAt(50, top, 0, 4), 0);
    EXPECT_EQ(pageAt(50, top, pitch, 0), 0);
}

} // namespace

} // namespace pagenavigation_test

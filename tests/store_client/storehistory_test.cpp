// The store window's back and forward history.
#include "store/storehistory.h"

#include <gtest/gtest.h>

namespace storehistory_test {

namespace {

StoreInterfaceState state(int view)
{
    StoreInterfaceState s;
    s.valid = true;
    s.current = view;
    return s;
}

int shown(const StoreHistory &history)
{
    return history.current() ? history.current()->current : -1;
}

} // namespace

TEST(StoreHistory, KeepsTheLast25StatesAndWalksThemToEitherEnd)
{
    StoreHistory history;
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.goBack());
    EXPECT_FALSE(history.goForward());
    history.updateCurrent(state(99)); // nothing to replace
    EXPECT_EQ(history.count(), 0);

    for (int i = 1; i <= 26; ++i)
        history.addItem(state(i));
    ASSERT_EQ(history.count(), 25);
    EXPECT_EQ(shown(history), 26);
    EXPECT_FALSE(history.canGoForward());
    for (int i = 25; i >= 2; --i)
        EXPECT_EQ(history.goBack()->current, i);
    // The oldest went.
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.goBack());
    EXPECT_EQ(shown(history), 2);
    EXPECT_EQ(history.goForward()->current, 3);
}

TEST(StoreHistory, AddingAfterGoingBackDropsTheStatesAhead)
{
    StoreHistory history;
    for (int i = 1; i <= 5; ++i)
        history.addItem(state(i));
    history.goBack();
    history.goBack();
    history.updateCurrent(state(30));
    history.addItem(state(6));
    EXPECT_EQ(history.count(), 4);
    EXPECT_FALSE(history.canGoForward());
    EXPECT_EQ(history.goBack()->current, 30);
    EXPECT_EQ(history.goBack()->current, 2);
}

} // namespace storehistory_test

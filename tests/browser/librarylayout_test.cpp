#include "browser/librarylayout.h"

#include <gtest/gtest.h>

namespace librarylayout_test {

TEST(LibraryLayoutTest, PreviewPositionsAndDividerLimits)
{
    using namespace LibraryLayout;
    const PreviewArea below = previewArea(1, {});
    const PreviewArea beside = previewArea(2, below);
    EXPECT_FALSE(below.vertical);
    EXPECT_TRUE(beside.vertical);
    const PreviewArea hidden = previewArea(0, beside);
    EXPECT_TRUE(hidden.hidden);
    EXPECT_EQ(hidden.listMinimum, 250.0); // hiding keeps the split as it was
    EXPECT_EQ(libraryMinimumWidth(2, 10.0, 600.0), 910.0);
    EXPECT_EQ(libraryMinimumWidth(1, 10.0, 600.0), 600.0);
    EXPECT_EQ(dividerMaximum(beside, 1200.0, 10.0), 540.0);
    // Too narrow for both: the preview's minimum wins, as the second rule applied.
    EXPECT_EQ(dividerAfterResize(beside, 100.0, 1200.0, 10.0), 250.0);
    EXPECT_EQ(dividerAfterResize(beside, 700.0, 1200.0, 10.0), 540.0);
    EXPECT_EQ(dividerAfterResize(below, 100.0, 200.0, 10.0), 43.0);
}

} // namespace librarylayout_test

#include "additions/userdefaults.h"

#include <gtest/gtest.h>

namespace defaultsatfirstuse_test {

// A real run registers nothing itself: the first reader already sees the defaults.
TEST(ApplicationDefaults, RegisteredAtTheFirstUseOfTheStandardDefaults)
{
    UserDefaults &standard = UserDefaults::standardUserDefaults();
    for (const char *key : {"showConflicts", "fontRequestsAllowOther", "exportPanelMaintainStructure"})
        EXPECT_TRUE(standard.boolForKey(QString::fromLatin1(key))) << key;
    EXPECT_EQ(standard.integerForKey(QStringLiteral("previewDragToFinderFormat")), 4);
    EXPECT_EQ(standard.stringForKey(QStringLiteral("labelNameGray")), QStringLiteral("Gray"));
}

} // namespace defaultsatfirstuse_test

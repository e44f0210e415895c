/*
 * Checks that the shared controller returns one cached image for equal colours until a
 * notification about changed label colours makes it build another.
 */
#include "additions/notificationcenter.h"
#include "additions/privatecachescontroller.h"

#include <gtest/gtest.h>

namespace privatecaches_test {

TEST(PrivateCaches, LabelDotsAreMadeAgainAfterTheLabelColoursChange)
{
    PrivateCachesController &caches = PrivateCachesController::sharedController();
    const QImage first = caches._labelImageForColor(Qt::red);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(caches._labelImageForColor(QColor(255, 0, 0)).cacheKey(), first.cacheKey());
    NotificationCenter::defaultCenter().postNotification("labelColorPreferencesChanged");
    const QImage fresh = caches._labelImageForColor(Qt::red);
    // Cache keys tell images apart while == compares pixels: a new image, drawn alike.
    EXPECT_NE(fresh.cacheKey(), first.cacheKey());
    EXPECT_EQ(fresh, first);
}

} // namespace privatecaches_test

// A window saved on one screen, opened on the screen there is now.
#include "additions/windowplacement.h"

#include <gtest/gtest.h>

namespace windowplacement_test {

TEST(WindowPlacement, SavedFramesComeBackWholeAndOnTheScreen)
{
    const QRect screen(0, 32, 1920, 1048); // below a top panel
    const struct {
        const char *what;
        QRect saved;
        QRect expected;
    } cases[] = {
        {"inside stays where it was", {100, 200, 900, 600}, {100, 200, 900, 600}},
        {"saved at twice the scale is made to fit", {0, 0, 3840, 2100}, {0, 32, 1920, 1048}},
        {"under the panel comes down", {40, 0, 900, 600}, {40, 32, 900, 600}},
        {"on a screen that is gone comes back", {2500, 1400, 800, 500}, {1120, 580, 800, 500}},
        {"left of the screen comes right", {-700, 300, 800, 500}, {0, 300, 800, 500}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WindowPlacement::fitted(c.saved, screen), c.expected) << c.what;
    // Without a screen the frame is kept.
    EXPECT_EQ(WindowPlacement::fitted({5, 5, 10, 10}, QRect()), QRect(5, 5, 10, 10));
}

} // namespace windowplacement_test

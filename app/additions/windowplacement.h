#pragma once

#include <QRect>

// Where a window saved on one screen opens on the screen there is now.
namespace WindowPlacement {
// The saved frame made to fit the available area: no larger than it, moved inside it. A
// frame saved at another scale or on a screen that is gone comes back whole and visible.
QRect fitted(const QRect &saved, const QRect &available);
}

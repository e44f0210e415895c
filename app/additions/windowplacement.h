#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where a window saved on one screen opens on the screen there is now.
namespace WindowPlacement {
// The saved frame made to fit the available area: no larger than it, moved inside it. A
// frame saved at another scale or on a screen that is gone comes back whole and visible.
QRect fitted(const QRect &saved, const QRect &available);
// The same for a window's inside, whose title bar and borders (`margins`) must fit too.
QRect fitted(const QRect &saved, const QRect &available, const QMargins &margins);
// The size a main window takes at its first start: most of the screen, at least `minimum`
// where the screen has room for it.
QSize firstStartSize(const QSize &minimum, const QRect &available, const QMargins &margins);
} // namespace WindowPlacement

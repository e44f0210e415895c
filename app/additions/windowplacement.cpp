/*
 * Plain rectangle arithmetic that bounds a size to the screen area first and then, for a saved
 * frame, shifts its position inside.
 */
#include "additions/windowplacement.h"

#include <algorithm>

namespace WindowPlacement {

QRect fitted(const QRect &saved, const QRect &available)
{
    if (!available.isValid() || saved.isEmpty())
        return saved;
    // The size is bounded first because clamp needs its lower limit no greater than its upper.
    // QRect's right() is left + width - 1, hence the + 1: a width of 400 in 0 to 1919 allows a
    // left of at most 1520.
    QRect frame(saved.topLeft(), saved.size().boundedTo(available.size()));
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    return frame;
}

QRect fitted(const QRect &saved, const QRect &available, const QMargins &margins)
{
    if (!available.isValid())
        return saved;
    const QRect inside = available.marginsRemoved(margins);
    return inside.isValid() ? fitted(saved, inside) : fitted(saved, available);
}

QSize firstStartSize(const QSize &minimum, const QRect &available, const QMargins &margins)
{
    const QRect inside = available.marginsRemoved(margins);
    if (!inside.isValid())
        return minimum;
    // Most of the screen, never so much that the window hides the desktop on a large one.
    QSize size(std::min(inside.width() * 17 / 20, 1800), std::min(inside.height() * 9 / 10, 1200));
    // The area has the last word, even over the minimum.
    return size.expandedTo(minimum).boundedTo(inside.size());
}

} // namespace WindowPlacement

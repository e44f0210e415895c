#include "additions/windowplacement.h"

#include <algorithm>

namespace WindowPlacement {

QRect fitted(const QRect &saved, const QRect &available)
{
    if (!available.isValid() || saved.isEmpty())
        return saved;
    QRect frame(saved.topLeft(), saved.size().boundedTo(available.size()));
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    return frame;
}

} // namespace WindowPlacement

#pragma once

#include "print/widgets/printwindow.h"

#include <QScrollArea>

// The page at the top of the preview's visible area.
inline int pageInSight(PrintWindow &window)
{
    QScrollArea *scroll = window.previewScrollArea();
    const QPoint top = window.preview()->mapFrom(scroll->viewport(), QPoint(scroll->viewport()->width() / 2, 20));
    for (int i = 0; i < window.preview()->pageCount(); ++i)
        if (window.preview()->pageRect(i).adjusted(0, -16, 0, 0).contains(top))
            return i;
    return -1;
}

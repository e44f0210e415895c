#pragma once

#include <QPainterPath>
#include <QPalette>

class QPainter;

// Painting shared by the inspection views.
namespace InspectPainting {

// The localized "Not Available", bold, in the grid colour, centred in the rectangle.
void drawNotAvailable(QPainter &painter, const QRectF &rect, const QPalette &palette);

// Dashed guide lines (1 on, 2 off), one pixel wide, stroked once without antialiasing.
class GuidePath
{
public:
    void horizontal(double y, double width);
    void vertical(double x, double height);
    void stroke(QPainter &painter, const QColor &color) const;

private:
    QPainterPath m_path;
};

} // namespace InspectPainting

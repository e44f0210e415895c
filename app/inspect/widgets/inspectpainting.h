#pragma once

#include "print/textengine.h"

#include <QPainterPath>
#include <QPalette>

class QPainter;
class QTableView;

// Painting shared by the inspection views.
namespace InspectPainting {

// The localized "Not Available", bold, in the grid colour, centred in the rectangle.
void drawNotAvailable(QPainter &painter, const QRectF &rect, const QPalette &palette);

// A glyph in a grid cell at the size that fills factor × the cell height with the line box:
// the line box centred vertically, the glyph centred by its advance.
void drawGlyphInCell(QPainter &painter, const TextEngine::Face &face, uint32_t glyph,
                     const QRectF &frame, double factor, const QColor &color);

// The selected cell: a rounded rectangle over the frame in the selection colour.
void drawSelectedCell(QPainter &painter, const QRectF &frame, const QPalette &palette);
// A grid of square glyph cells: no headers, no grid lines, fixed sections of the size.
void setUpGlyphGrid(QTableView &view, int cellSide);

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

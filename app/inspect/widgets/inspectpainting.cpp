/*
 * Supplies the drawing and setup that glyph views share: a placeholder text, dotted guide lines, a
 * glyph centred in its cell, the selection mark and a bare square grid. The drawing functions
 * leave the painter's state as they found it, so callers can mix them freely. Only GuidePath holds
 * state, collecting lines until stroke draws them together.
 */
#include "inspect/widgets/inspectpainting.h"

#include "inspect/glyphdrawing.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

void InspectPainting::drawNotAvailable(QPainter &painter, const QRectF &rect,
                                       const QPalette &palette)
{
    QFont font = QApplication::font();
    font.setBold(true);
    painter.save();
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::Disabled, QPalette::Text));
    painter.drawText(rect, Qt::AlignCenter,
                     QApplication::translate("InspectPainting", "Not Available"));
    painter.restore();
}

void InspectPainting::GuidePath::horizontal(double y, double width)
{
    // Centred on the pixel, so that an unantialiased line is one pixel wide.
    m_path.moveTo(0, std::floor(y) + 0.5);
    m_path.lineTo(width, std::floor(y) + 0.5);
}

void InspectPainting::GuidePath::vertical(double x, double height)
{
    // The same half-pixel rule as for horizontal lines: an x of 7.9 is drawn at 7.5.
    m_path.moveTo(std::floor(x) + 0.5, 0);
    m_path.lineTo(std::floor(x) + 0.5, height);
}

void InspectPainting::GuidePath::stroke(QPainter &painter, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color, 1);
    // Keeps the line one pixel wide even when the painter is scaled.
    pen.setCosmetic(true);
    pen.setDashPattern({1, 2});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_path);
    painter.restore();
}

void InspectPainting::drawGlyphInCell(QPainter &painter, const TextEngine::Face &face,
                                      uint32_t glyph, const QRectF &frame, double factor,
                                      const QColor &color)
{
    const double h = frame.height();
    const double size = GlyphDrawing::fontSizeForHeight(face, h, factor);
    const TextEngine::FaceMetrics metrics = face.metrics(size);
    // Centres the line height in the cell, then goes up by the descent. With a height of 100, a
    // line height of 80 and a descent of 16, the baseline lies 74 below the top.
    const double baseline = frame.top() + h - (metrics.descent + (h - metrics.lineHeight()) / 2);
    // Centred by advance, not by outline. An advance wider than the cell gives a negative offset,
    // so the glyph sticks out equally on both sides.
    const double x = frame.left() + (frame.width() - face.advanceOfGlyph(glyph, size)) / 2;
    painter.fillPath(GlyphDrawing::glyphPath(face, glyph, size).translated(x, baseline), color);
}

void InspectPainting::drawSelectedCell(QPainter &painter, const QRectF &frame,
                                       const QPalette &palette)
{
    QColor selected = palette.color(QPalette::Highlight);
    // Translucent, so that whatever is already painted in the cell shows through.
    selected.setAlphaF(0.45f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected);
    painter.drawRoundedRect(frame, frame.width() / 3, frame.width() / 3);
    painter.restore();
}

void InspectPainting::setUpGlyphGrid(QTableView &view, int cellSide)
{
    for (QHeaderView *header : {view.horizontalHeader(), view.verticalHeader()}) {
        header->hide();
        header->setSectionResizeMode(QHeaderView::Fixed);
        // Lowered before the size is set, as the style's own minimum could otherwise keep small
        // cells larger than cellSide. The hidden headers still determine the cell sizes.
        header->setMinimumSectionSize(1);
        header->setDefaultSectionSize(cellSide);
    }
    view.setShowGrid(false);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

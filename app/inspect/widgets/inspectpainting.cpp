#include "inspect/widgets/inspectpainting.h"

#include <QApplication>
#include <QPainter>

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
    m_path.moveTo(std::floor(x) + 0.5, 0);
    m_path.lineTo(std::floor(x) + 0.5, height);
}

void InspectPainting::GuidePath::stroke(QPainter &painter, const QColor &color) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(color, 1);
    pen.setCosmetic(true);
    pen.setDashPattern({1, 2});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_path);
    painter.restore();
}

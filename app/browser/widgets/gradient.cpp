/*
 * Paints two-colour gradients and plain panels. A gradient stores only its end colours, in RGB, so
 * one object can fill rects of different sizes; drawInRect() derives the axis from the rect on
 * each call. GradientView builds its gradient anew for each paint, while ColoredBackgroundView
 * fills with the colours it was given.
 */
#include "browser/widgets/gradient.h"

#include "additions/coloradditions.h"

#include <QLinearGradient>
#include <QPainter>

VLGradient::VLGradient(const QColor &beginning, const QColor &ending)
    : m_beginning(beginning.toRgb()), m_ending(ending.toRgb())
{
}

VLGradient VLGradient::gradientWithNegativeBlendedColor(const QColor &color)
{
    return {blendedColor(color, 0.5, Qt::white), blendedColor(color, 0.1, Qt::black)};
}

void VLGradient::drawInRect(QPainter &painter, const QRectF &rect, bool vertical, bool clip) const
{
    painter.save();
    // Intersecting keeps a clip the caller has already set; restore() below drops this one again.
    if (clip)
        painter.setClipRect(rect, Qt::IntersectClip);
    QLinearGradient gradient = vertical ? QLinearGradient(rect.right(), 0, rect.left(), 0)
                                        : QLinearGradient(0, rect.top(), 0, rect.bottom());
    gradient.setColorAt(0.0, m_beginning);
    gradient.setColorAt(1.0, m_ending);
    // Not extended past either end: only the band between the two edges is painted.
    const QRectF everything(-1e6, -1e6, 2e6, 2e6);
    // For a rect at (10, 20) sized 100 by 30, not vertical, the band covers y 20 to 50 and x -1e6
    // to 1e6; clipping narrows x to 10 to 110.
    const QRectF band = vertical ? QRectF(rect.left(), everything.top(), rect.width(), everything.height())
                                 : QRectF(everything.left(), rect.top(), everything.width(), rect.height());
    painter.fillRect(band, gradient);
    painter.restore();
}

void GradientView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    painter.fillRect(QRectF(0, bounds.height() - 1, bounds.width(), 1), QColor::fromRgbF(0.4, 0.4, 0.4));
    // Light at the top, darker toward the bottom line.
    VLGradient(QColor::fromRgbF(0.95, 0.95, 0.95), QColor::fromRgbF(0.545, 0.549, 0.549))
        .drawInClippedRect(painter, QRectF(0, 0, bounds.width(), bounds.height() - 1));
}

void ColoredBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_background.isValid())
        painter.fillRect(rect(), m_background);
    // Comes after the background, which covers this bottom pixel row too.
    if (m_bottomBorder.isValid())
        painter.fillRect(QRect(0, height() - 1, width(), 1), m_bottomBorder);
}

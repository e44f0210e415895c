/*
 * Paints the load progress as a growing slice on a disc; a changed fraction schedules a repaint,
 * an equal one does nothing.
 */
#include "webpreview/widgets/progressindicator.h"

#include <QPainter>
#include <QPainterPath>

WebPreviewProgressIndicator::WebPreviewProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

void WebPreviewProgressIndicator::setPercent(double fraction)
{
    if (fraction == m_percent)
        return;
    m_percent = fraction;
    update();
}

void WebPreviewProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the outer half of the 2-pixel ring: at 22 pixels the disc is
    // 20 wide and the slice's radius 9.
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor focus = palette().color(QPalette::Highlight);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(focus, 2));
    painter.drawEllipse(disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(focus);
    if (m_percent >= 1.0) {
        painter.drawEllipse(disc);
        return;
    }
    const QPointF centre = disc.center();
    const double radius = disc.width() / 2.0 - 1.0;
    // Starting at the centre makes the arc a wedge. A fraction of 0.25 spans -90 degrees, from the
    // top to three o'clock.
    QPainterPath slice(centre);
    // Qt's angles run counter-clockwise in sixteenths; a negative span goes clockwise.
    slice.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90.0,
                -360.0 * m_percent);
    slice.closeSubpath();
    QPen join(focus, 0);
    join.setJoinStyle(Qt::RoundJoin);
    painter.setPen(join);
    painter.drawPath(slice);
}

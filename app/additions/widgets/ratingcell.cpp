/*
 * Five star positions, each W wide with a gap of one, are the layout shared here: drawStars paints
 * them and ratingForPoint turns a mouse position back into a rating, so both must keep the same
 * left offset of 2 and step of W + 1. In the delegate, editorEvent holds the dragged rating in
 * m_tracked and m_trackedValue, paint shows it in place of the model's, and the model is written
 * on release. The standalone control uses the same two functions but changes its own value
 * throughout the drag.
 */
#include "additions/widgets/ratingcell.h"

#include "additions/widgets/cellsupport.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal W = RatingCell::kStarSize;

QPainterPath starPath(const QRectF &rect)
{
    QPainterPath path;
    const QPointF centre = rect.center() + QPointF(0, 0.5);
    const qreal outer = rect.width() / 2, inner = outer * 0.42;
    // Ten corners 36 degrees apart alternate between tips and notches, beginning at -90, which is
    // straight up because y grows downwards. A star 12 wide has radii 6 and 2.52.
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? inner : outer;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        const QPointF point = centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
        i == 0 ? path.moveTo(point) : path.lineTo(point);
    }
    path.closeSubpath();
    return path;
}

enum class Star { Gray, Black, LightGray, White, GrayPlaceholder, WhitePlaceholder };

void drawStar(QPainter &painter, const QRectF &rect, Star star)
{
    const QPainterPath path = starPath(rect);
    switch (star) {
    case Star::Gray: painter.fillPath(path, QColor(100, 100, 100)); break;
    case Star::Black: painter.fillPath(path, Qt::black); break;
    case Star::LightGray: painter.fillPath(path, QColor(190, 190, 190)); break;
    case Star::White: painter.fillPath(path, Qt::white); break;
    case Star::GrayPlaceholder:
    case Star::WhitePlaceholder:
        // The pen and brush stay changed on return; drawStars undoes this with its save and
        // restore.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(star == Star::GrayPlaceholder ? QColor(170, 170, 170) : QColor(255, 255, 255, 210), 0.8));
        painter.drawPath(path);
        break;
    }
}

} // namespace

int RatingCell::ratingForPoint(const QPointF &point, const QRectF &frame)
{
    // With the frame at x 0, a point at 15 gives 13 / 13 = 1, one at 16 gives 14 / 13 rounded up
    // to 2, and one at 80 gives 6, clamped to 5.
    const double rating = std::ceil((point.x() - (frame.x() + 2)) / (W + 1));
    return int(std::clamp(rating, 0.0, 5.0));
}

void RatingCell::drawStars(QPainter &painter, const QRectF &frame, const QVariant &value, const Style &style)
{
    if (!value.isValid())
        return;
    int n = value.toInt();
    if (n == -10)
        return;
    // The sign carries the enabled state and the magnitude the count, so -3 fills three stars in
    // light grey, or in white when highlighted.
    const bool enabled = n >= 0;
    n = std::abs(n);
    const Star set = style.highlighted ? Star::White
                                       : (!enabled ? Star::LightGray : (style.useBlackStar ? Star::Black : Star::Gray));
    const Star unset = style.highlighted ? Star::WhitePlaceholder : Star::GrayPlaceholder;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Stars that do not fit are cut at the cell's edge.
    painter.setClipRect(frame, Qt::IntersectClip);
    QRectF star(frame.x() + 2, frame.y() + std::floor((frame.height() - W) / 2), W, W);
    for (int i = 0; i < 5; ++i, star.translate(W + 1, 0)) {
        if (!star.intersects(frame))
            continue;
        if (i < n)
            drawStar(painter, star, set);
        else if ((style.highlighted && enabled) || style.displayPlaceholders)
            drawStar(painter, star, unset);
    }
    painter.restore();
}

void RatingCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // Without this the style would also write the rating as a number under the stars.
    base.text.clear();
    if (const QWidget *widget = option.widget)
        widget->style()->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    Style style = m_style;
    style.highlighted = CellSupport::isFocusedSelection(option);
    const QVariant value = m_tracked.isValid() && m_tracked == index ? QVariant(m_trackedValue)
                                                                     : index.data(Qt::DisplayRole);
    drawStars(*painter, option.rect, value, style);
}

bool RatingCell::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress) {
        // A drag starts only with the left button on an editable cell whose rating is 0 or more;
        // false reports the press as not handled.
        const QVariant value = index.data(Qt::DisplayRole);
        if (mouse->button() != Qt::LeftButton || !value.isValid() || value.toInt() < 0
            || !(index.flags() & Qt::ItemIsEditable))
            return false;
        m_tracked = index;
    }
    // Moves and releases count only over the cell where the press began.
    if (!m_tracked.isValid() || m_tracked != index)
        return false;
    m_trackedValue = ratingForPoint(mouse->position(), option.rect);
    if (auto *view = qobject_cast<QAbstractItemView *>(const_cast<QWidget *>(option.widget)))
        view->viewport()->update(option.rect);
    if (type == QEvent::MouseButtonRelease) {
        // Tracking ends before the write, so a repaint that setData causes already reads the model
        // and not the dragged rating.
        m_tracked = QPersistentModelIndex();
        model->setData(index, m_trackedValue, Qt::EditRole);
    }
    return true;
}

// --- RatingControl ---

RatingControl::RatingControl(Kind kind, QWidget *parent) : QWidget(parent), m_value(0)
{
    m_style.displayPlaceholders = true;
    m_style.useBlackStar = kind == FontInfo;
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(tr("Rating"));
}

void RatingControl::setValue(const QVariant &value)
{
    m_value = value;
    setAccessibleDescription(value.isValid() ? tr("%n star(s)", nullptr, std::abs(value.toInt())) : QString());
    update();
}

QSize RatingControl::sizeHint() const
{
    // Five steps of 13 plus a margin of 2 at each side: 69 by 16.
    return {int(5 * (RatingCell::kStarSize + 1) + 4), int(RatingCell::kStarSize + 4)};
}

bool RatingControl::canTrack() const
{
    return isEnabled() && m_value.isValid() && m_value.toInt() >= 0;
}

void RatingControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    RatingCell::drawStars(painter, rect(), m_value, m_style);
}

void RatingControl::mousePressEvent(QMouseEvent *event)
{
    // A refused press goes to the base class, which ignores it so that the parent widget can
    // receive it.
    if (event->button() != Qt::LeftButton || !canTrack())
        return QWidget::mousePressEvent(event);
    m_tracking = true;
    setValue(RatingCell::ratingForPoint(event->position(), rect()));
}

void RatingControl::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tracking)
        setValue(RatingCell::ratingForPoint(event->position(), rect()));
}

void RatingControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking)
        return QWidget::mouseReleaseEvent(event);
    m_tracking = false;
    setValue(RatingCell::ratingForPoint(event->position(), rect()));
    // Sent even when the drag ends on the rating it began with.
    emit ratingChanged(m_value.toInt());
}


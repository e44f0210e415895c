/*
 * Draws a combo box entirely by itself as a small capsule with an elided title and a pair of
 * arrows. Two flags drive the look: m_active follows the application's focus window, and
 * m_highlighted is set while the list is open; artwork() turns them and the enabled state into one
 * of three colour sets. The geometry is a chain: titleRect() limits displayedTitle(), whose
 * measured width places arrowsRect(). Changing a margin in one of them means checking sizeHint()
 * too, which repeats the same numbers.
 */
#include "browser/widgets/circlepopupbutton.h"

#include "additions/widgets/cellsupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>

namespace {

struct Colors {
    QColor top, bottom, border;
};

Colors colorsFor(CirclePopUpButton::Artwork artwork)
{
    switch (artwork) {
    case CirclePopUpButton::Down:
        return {QColor(188, 188, 188), QColor(160, 160, 160), QColor(110, 110, 110)};
    case CirclePopUpButton::Deactivated:
        return {QColor(246, 246, 246), QColor(236, 236, 236), QColor(190, 190, 190)};
    case CirclePopUpButton::Normal:
        break;
    }
    return {QColor(255, 255, 255), QColor(226, 226, 226), QColor(140, 140, 140)};
}

// The artwork's three pieces drawn as one capsule: the caps are half circles of the height,
// the middle column stretches between them.
void drawArtwork(QPainter &painter, const QRectF &bounds, CirclePopUpButton::Artwork artwork)
{
    const Colors colors = colorsFor(artwork);
    // The half pixel inset keeps the one pixel border, centred on the outline, inside the widget.
    // A width of 100 gives a capsule 99 by 17 with radius 8.5; widths under 18 are drawn as 18,
    // which makes a circle.
    const QRectF capsule(bounds.x() + 0.5, bounds.y() + 0.5, std::max<qreal>(bounds.width(), 18) - 1,
                         CirclePopUpButton::kHeight - 1);
    const qreal radius = capsule.height() / 2;
    QLinearGradient fill(capsule.topLeft(), capsule.bottomLeft());
    fill.setColorAt(0, colors.top);
    fill.setColorAt(1, colors.bottom);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.restore();
}

void drawArrows(QPainter &painter, const QRectF &rect, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Both triangles are 4 high, so in the 10 high arrowsSize() a gap of 2 stays between them.
    const qreal cx = rect.center().x();
    QPainterPath up;
    up.moveTo(cx, rect.top());
    up.lineTo(rect.right(), rect.top() + 4);
    up.lineTo(rect.left(), rect.top() + 4);
    up.closeSubpath();
    QPainterPath down;
    down.moveTo(rect.left(), rect.bottom() - 4);
    down.lineTo(rect.right(), rect.bottom() - 4);
    down.lineTo(cx, rect.bottom());
    down.closeSubpath();
    painter.drawPath(up);
    painter.drawPath(down);
    painter.restore();
}

} // namespace

CirclePopUpButton::CirclePopUpButton(QWidget *parent) : QComboBox(parent)
{
    setFixedHeight(kHeight);
    setFont(CellSupport::smallSystemFont());
    setFocusPolicy(Qt::StrongFocus);
    m_active = QApplication::activeWindow() != nullptr;
    // The window is null when no window of the application has the focus, which is what dims the
    // button.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) { setActive(window != nullptr); });
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString &text) { setAccessibleDescription(text); });
}

void CirclePopUpButton::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    update();
}

CirclePopUpButton::Artwork CirclePopUpButton::artwork() const
{
    // An open list wins over the disabled and inactive looks.
    if (m_highlighted)
        return Down;
    return isEnabled() && m_active ? Normal : Deactivated;
}

QRectF CirclePopUpButton::titleRect() const
{
    // A width of 100 leaves 100 - 22 - 8 = 70 for the title, from 11 to 81.
    return QRectF(kTitleLeft, 2, width() - 22 - (arrowsSize().width() + 1), height());
}

QString CirclePopUpButton::displayedTitle() const
{
    return QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, titleRect().width());
}

QRectF CirclePopUpButton::arrowsRect() const
{
    // The elided title is measured, not the full text, so the arrows stay inside the button: a
    // title 40 wide puts them at 52, and one filling 70 puts them at 82, ending at 89.
    const qreal titleWidth = QFontMetricsF(font()).horizontalAdvance(displayedTitle());
    return QRectF(QPointF(kTitleLeft + titleWidth + 1, 4), arrowsSize());
}

QSize CirclePopUpButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    // This adds 31 to the widest item where titleRect() takes off 30, so an item 60 wide gets 61
    // and is not elided; the spare pixel covers rounding in the integer metrics.
    return {widest + 22 + int(arrowsSize().width()) + 2, kHeight};
}

QSize CirclePopUpButton::minimumSizeHint() const
{
    return {2 * kCapWidth + int(arrowsSize().width()) + 8, kHeight};
}

void CirclePopUpButton::showPopup()
{
    // Set before the base class opens the list, so the pressed artwork shows while it is open.
    m_highlighted = true;
    update();
    QComboBox::showPopup();
}

void CirclePopUpButton::hidePopup()
{
    QComboBox::hidePopup();
    m_highlighted = false;
    update();
}

void CirclePopUpButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawArtwork(painter, rect(), artwork());
    // Unlike artwork(), the text and arrows ignore m_highlighted: they keep their strong colours
    // on the pressed artwork.
    const bool lively = isEnabled() && m_active;
    const QColor text = lively ? palette().color(QPalette::Active, QPalette::ButtonText)
                               : palette().color(QPalette::Disabled, QPalette::ButtonText);
    painter.setFont(font());
    painter.setPen(text);
    painter.drawText(titleRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, displayedTitle());
    drawArrows(painter, arrowsRect(), lively ? QColor(40, 40, 40) : QColor(150, 150, 150));
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.7);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF capsule = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
}

void CirclePopUpButton::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

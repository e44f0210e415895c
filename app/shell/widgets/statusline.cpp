/*
 * Paints a single line of text that works in one of two modes. By default the layout decides the
 * width, and text too long for it is elided and given in full as a tooltip. In the fitted mode the
 * text sets the width, and an empty line is hidden.
 */
#include "shell/widgets/statusline.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int kMargin = 2;

} // namespace

StatusLine::StatusLine(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // Read by screen readers as the label's text would be.
    setAccessibleName(text);
    if (m_fitsText) {
        updateGeometry();
        setVisible(!text.isEmpty());
    } else {
        // Both margins count: at a width of 200, text wider than 196 pixels gets the tooltip.
        setToolTip(fontMetrics().horizontalAdvance(text) > width() - 2 * kMargin ? text : QString());
    }
    update();
}

void StatusLine::setFitsText(bool fits)
{
    m_fitsText = fits;
    setSizePolicy(fits ? QSizePolicy::Fixed : QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(QString());
    // Leaving the fitted mode shows the line again even when it is empty.
    setVisible(!fits || !m_text.isEmpty());
    updateGeometry();
}

QSize StatusLine::sizeHint() const
{
    // The zero width keeps long text from widening the window through the minimum size, which is
    // this same hint.
    const int width = m_fitsText ? fontMetrics().horizontalAdvance(m_text) + 2 * kMargin : 0;
    return {width, fontMetrics().height() + 2 * kMargin};
}

QSize StatusLine::minimumSizeHint() const
{
    return sizeHint();
}

void StatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect().adjusted(kMargin, 0, -kMargin, 0);
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(Qt::AlignLeft | Qt::AlignVCenter), palette(), isEnabled(), shown,
                          foregroundRole());
}

void StatusLine::changeEvent(QEvent *event)
{
    // A new font is a new height: the one layout this line asks for.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

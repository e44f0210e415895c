/*
 * Paints a font's feature codes one below the other and turns clicks and keys into codeClicked.
 * setFeatures fills m_codes; painting, hit testing and the keys then work on row numbers in that
 * list, each row kPitch high. m_tracked is the row under a held left button and m_current the row
 * the keys act on, and both are -1 when there is no such row.
 */
#include "store/widgets/storecharactersetfeaturesview.h"

#include "additions/localization.h"
#include "store/storecharactersets.h"
#include "store/widgets/storecharactersetsdelegate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

using namespace StoreCharacterSets;

StoreCharacterSetFeaturesView::StoreCharacterSetFeaturesView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(localizedString("Character Set Features"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

void StoreCharacterSetFeaturesView::setFeatures(const QStringList &codes)
{
    m_codes.clear();
    for (const QString &code : codes) {
        // An empty code ends the list.
        if (code.isEmpty())
            break;
        m_codes.append(code);
    }
    // Row numbers from the old list mean nothing in the new one, so tracking stops and the cursor
    // returns to the first row. This bypasses setCurrent, which would put a single label in the
    // accessible description instead of the joined list set below.
    m_tracked = -1;
    m_current = m_codes.isEmpty() ? -1 : 0;
    QStringList labels;
    for (const QString &code : std::as_const(m_codes))
        labels.append(shortText(code));
    setAccessibleDescription(labels.join(QStringLiteral(", ")));
    setMinimumHeight(bestHeight(int(m_codes.size())));
    updateGeometry();
    update();
}

QSize StoreCharacterSetFeaturesView::sizeHint() const
{
    return {200, bestHeight(int(m_codes.size()))};
}

QRect StoreCharacterSetFeaturesView::rowRect(int row) const
{
    return {0, kPitch * row, width(), kPitch};
}

int StoreCharacterSetFeaturesView::rowAt(QPoint point) const
{
    // A y above the widget has to be caught before the division, which rounds towards zero: -1
    // would otherwise give row 0. Below the last row the quotient reaches the count, so with three
    // codes a result of 3 becomes -1.
    if (point.x() < 0 || point.x() >= width() || point.y() < 0)
        return -1;
    const int row = point.y() / kPitch;
    return row < m_codes.size() ? row : -1;
}

void StoreCharacterSetFeaturesView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    for (int i = 0; i < m_codes.size(); ++i) {
        const int y = kPitch * i;
        StoreCharacterSetsDelegate::paintPicture(&painter, QRect(1, y + 1, kPictureSize, kPictureSize), m_codes[i],
                                                 i == m_tracked);
        painter.setPen(palette().color(QPalette::Active, QPalette::Text));
        const QRect label(18, y, width() - 18, kPitch);
        painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(shortText(m_codes[i]), Qt::ElideRight, label.width()));
    }
    if (hasFocus() && m_current >= 0) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rowRect(m_current).adjusted(0, 0, -1, 0);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void StoreCharacterSetFeaturesView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The press already counts in buttons(), so the move handler passes its own check and
    // highlights the row at once.
    mouseMoveEvent(event);
}

void StoreCharacterSetFeaturesView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const int row = rowAt(event->position().toPoint());
    if (row != m_tracked) {
        m_tracked = row;
        update();
    }
}

void StoreCharacterSetFeaturesView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The row under the release counts, not the one pressed: press row 0, drag to row 2, and row 2
    // is reported. Letting go outside the rows just clears the highlight.
    const int row = rowAt(event->position().toPoint());
    m_tracked = -1;
    update();
    if (row >= 0) {
        setCurrent(row);
        emit codeClicked(m_codes[row]);
    }
}

void StoreCharacterSetFeaturesView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        // The cursor stops at both ends. In an empty list Up asks for row 0 and Down for -1, and
        // setCurrent turns both down.
        setCurrent(qMax(0, m_current - 1));
        return;
    case Qt::Key_Down:
        setCurrent(qMin(int(m_codes.size()) - 1, m_current + 1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current >= 0)
            emit codeClicked(m_codes[m_current]);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void StoreCharacterSetFeaturesView::setCurrent(int row)
{
    if (row < 0 || row >= m_codes.size() || row == m_current)
        return;
    m_current = row;
    // A screen reader hears the feature the cursor moved to.
    setAccessibleDescription(shortText(m_codes[row]));
    update();
}

void StoreCharacterSetFeaturesView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void StoreCharacterSetFeaturesView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

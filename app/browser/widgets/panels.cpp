/*
 * Draws the bars between the panes of a split view, either with its own gradient, dimple and edge
 * lines or with the widget style. The splitter makes its handles through createHandle, and a
 * handle's paint event calls back into drawDividerInRect. The choice of look is thus read from the
 * view at paint time and the handles store none of it.
 */
#include "browser/widgets/panels.h"

#include <QPaintEvent>
#include <QPainter>
#include <QSplitterHandle>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

// --- ExtendedSplitView ---

namespace {

class ExtendedSplitterHandle : public QSplitterHandle
{
public:
    ExtendedSplitterHandle(Qt::Orientation orientation, ExtendedSplitView *parent)
        : QSplitterHandle(orientation, parent), m_view(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_view->drawDividerInRect(painter, rect(), this);
    }

private:
    ExtendedSplitView *m_view;
};

} // namespace

ExtendedSplitView::ExtendedSplitView(Qt::Orientation orientation, QWidget *parent) : QSplitter(orientation, parent)
{
    setChildrenCollapsible(false);
}

QSplitterHandle *ExtendedSplitView::createHandle()
{
    return new ExtendedSplitterHandle(orientation(), this);
}

double ExtendedSplitView::dividerThickness() const
{
    // Zero counts as a set thickness; a negative value, such as the initial -1, falls back to the
    // style's metric.
    return m_thickness >= 0 ? m_thickness : style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this);
}

void ExtendedSplitView::setDividerThickness(double thickness)
{
    m_thickness = thickness;
    // Handles are whole pixels wide: 2.5 gives a handle of 3, while dividerThickness() still
    // answers 2.5.
    setHandleWidth(int(std::lround(thickness)));
}

void ExtendedSplitView::setDrawOwnDivider(bool draw)
{
    m_drawOwnDivider = draw;
    update();
}

void ExtendedSplitView::drawDividerInRect(QPainter &painter, const QRect &rect, QWidget *handle) const
{
    // A horizontal splitter sets its panes side by side, so its bar stands upright and its edge
    // lines run down the left and right.
    const bool sideBySide = orientation() == Qt::Horizontal;
    if (m_drawOwnDivider) {
        VLGradient(QColor::fromRgbF(0.99, 0.99, 0.99), QColor::fromRgbF(0.87, 0.87, 0.87))
            .drawInClippedRect(painter, rect, sideBySide);
        // The dimple: a small shaded dot in the middle.
        const QPointF centre = QRectF(rect).center();
        // Rounded to whole pixels: in a bar 9 wide from 0 the centre is 4.5, so the dot starts at
        // 3.
        const QRectF dimple(std::round(centre.x() - 2), std::round(centre.y() - 2), 4, 4);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(150, 150, 150));
        painter.drawEllipse(dimple);
        painter.setBrush(QColor(255, 255, 255, 200));
        // The highlight is 1.5 by 1.5, set towards the top left of the 4 by 4 dot.
        painter.drawEllipse(dimple.adjusted(1, 1, -1.5, -1.5));
        painter.restore();
        const QColor edge = QColor::fromRgbF(0.5, 0.5, 0.5);
        if (sideBySide) {
            painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), edge);
            // QRect::right() is left + width - 1, so this line still falls inside the rect.
            painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), edge);
        } else {
            painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), edge);
            painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), edge);
        }
    } else {
        QStyleOption option;
        option.initFrom(handle);
        // initFrom() took the handle's own rect; the caller's rect replaces it.
        option.rect = rect;
        if (sideBySide)
            option.state |= QStyle::State_Horizontal;
        style()->drawControl(QStyle::CE_Splitter, &option, &painter, handle);
    }
}

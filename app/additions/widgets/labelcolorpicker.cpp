/*
 * Draws and runs two small colour widgets. In the label row, cellRect() gives the geometry that
 * painting, hit testing, tooltips and the size hint share; mouse events turn a point into a cell,
 * and the release stores the choice before announcing it. Changed label preferences and enabling
 * or disabling the row lead to refresh(). The colour choosers share one dialog, whose colours pass
 * through setColor() before colorChanged goes out.
 */
#include "additions/widgets/labelcolorpicker.h"

#include "additions/coloradditions.h"
#include "additions/drawingadditions.h"
#include "additions/notificationcenter.h"
#include "additions/stringadditions.h"

#include <QColorDialog>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

namespace {

constexpr int W = LabelColorSelectionView::kCellWidth;
constexpr int H = LabelColorSelectionView::kCellHeight;

// The "no label" mark: a small crossed-out circle.
void drawLabelNone(QPainter &painter, const QPointF &origin)
{
    // Saved and restored so that the pen and brush set here don't reach the cells painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 120, 120), 1.2));
    painter.setBrush(Qt::NoBrush);
    const QRectF circle(origin + QPointF(1.5, 1.5), QSizeF(10, 10));
    painter.drawEllipse(circle);
    // Relative to origin the circle has its centre at (6.5, 6.5) and a radius of 5. The insets of
    // 1.5 put the line's ends at (10, 3) and (3, 10), about 4.95 from the centre, so the line
    // stops at the circle and not at the corners of its square.
    painter.drawLine(circle.topRight() + QPointF(-1.5, 1.5), circle.bottomLeft() + QPointF(1.5, -1.5));
    painter.restore();
}

} // namespace

LabelColorSelectionView::LabelColorSelectionView(QWidget *parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held and hovering would highlight
    // nothing.
    setMouseTracking(true);
    setAccessibleName(tr("Label colour"));
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const char *name : {"labelColorPreferencesChanged", "labelNamesPreferencesChanged"})
        center.addObserver(this, QString::fromLatin1(name), [this](const QVariant &, const QVariantMap &) { refresh(); });
}

LabelColorSelectionView::~LabelColorSelectionView()
{
    // The callbacks registered in the constructor capture this, so they have to go when the widget
    // does.
    NotificationCenter::defaultCenter().removeObserver(this);
}

QRect LabelColorSelectionView::cellRect(int cell)
{
    // Cell 0 starts at 1, cell 1 at 1 + 18 + 4 = 23, cell 2 at 42 and cell 7 at 23 + 6 * 19 = 137.
    const int x = 1 + (cell > 0 ? W + 4 + (cell - 1) * (W + 1) : 0);
    return {x, 0, W, H};
}

int LabelColorSelectionView::labelIdForPoint(const QPointF &point)
{
    // Half-open cells: the point right after a cell lies in the gap.
    for (int cell = 0; cell < 8; ++cell) {
        const QRect rect = cellRect(cell);
        if (point.x() >= rect.left() && point.x() < rect.left() + W && point.y() >= rect.top()
            && point.y() < rect.top() + H)
            return cell;
    }
    return -1;
}

QSize LabelColorSelectionView::sizeHint() const
{
    // Cell 7 covers 137 to 154, so the width is 156 and one free point remains at the right, as at
    // the left.
    return {cellRect(7).right() + 2, H};
}

void LabelColorSelectionView::setSelectedLabelColorID(int labelColorID)
{
    // Moving from face to face mostly sets the label it shows already.
    if (m_selected == labelColorID)
        return;
    // The id isn't checked against a range: one outside 0 to 7 matches no cell in paintEvent(), so
    // no cell is framed as selected.
    m_selected = labelColorID;
    update();
}

void LabelColorSelectionView::refresh()
{
    // No mouse event comes with a notification or an enabled change, so the cell is found from the
    // cursor's present position. A disabled row has no highlight.
    m_highlighted = isEnabled() ? labelIdForPoint(mapFromGlobal(QCursor::pos())) : -1;
    update();
}

bool LabelColorSelectionView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int cell = isEnabled() ? labelIdForPoint(help->pos()) : -1;
        // Over a gap the text is hidden, or the previous cell's name would stay up. The cell's
        // rectangle passed to showText() limits the tip to that cell.
        if (cell < 0)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), colorNameForLabelColorID(cell), this, cellRect(cell));
        return true;
    }
    return QWidget::event(event);
}

void LabelColorSelectionView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    for (int n = 0; n < 8; ++n) {
        const QRectF cell = cellRect(n);
        // A cell both selected and highlighted is drawn as selected, and the extra darkening for a
        // pressed button is left to the other cells. The inset of 0.5 centres the one-point frame
        // line on whole pixels.
        if (enabled && (n == m_selected || n == m_highlighted)) {
            const bool selected = n == m_selected;
            QPainterPath frame = bezierPathWithRoundedRectInRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), 3);
            painter.fillPath(frame, selected ? QColor(0, 0, 0, 40) : QColor(0, 0, 0, 18));
            painter.setPen(QPen(selected ? QColor(90, 90, 90) : QColor(160, 160, 160), 1));
            painter.drawPath(frame);
            if (!selected && m_mouseDown)
                painter.fillRect(cell, QColor(0, 0, 0, 26));
        }
        // The opacity applies to the mark alone and goes back to 1 before the next cell's frame is
        // drawn.
        painter.setOpacity(enabled ? 1.0 : 0.5);
        if (n == 0)
            drawLabelNone(painter, cell.topLeft() + QPointF(3, 2));
        else
            painter.drawImage(cell.topLeft() + QPointF(3, 3), imageForLabelColorID(n));
        painter.setOpacity(1.0);
    }
}

void LabelColorSelectionView::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_mouseDown = true;
    // Pressing only highlights; the selection changes on release.
    m_highlighted = labelIdForPoint(event->position());
    update();
}

void LabelColorSelectionView::mouseMoveEvent(QMouseEvent *event)
{
    if (!isEnabled())
        return QWidget::mouseMoveEvent(event);
    // With the button held, moves keep coming from outside the widget too; they give -1 and remove
    // the highlight.
    const int cell = labelIdForPoint(event->position());
    if (cell != m_highlighted) {
        m_highlighted = cell;
        repaint();
    }
}

void LabelColorSelectionView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled() || !m_mouseDown)
        return QWidget::mouseReleaseEvent(event);
    m_mouseDown = false;
    m_highlighted = labelIdForPoint(event->position());
    // A release over a gap or outside gives -1: the old selection stays and no signal is sent.
    // Otherwise the id is stored first, so a slot that asks selectedLabelColorID() gets the new
    // one.
    if (m_highlighted >= 0) {
        m_selected = m_highlighted;
        emit labelColorDidChange(m_selected);
    }
    update();
}

void LabelColorSelectionView::leaveEvent(QEvent *event)
{
    m_highlighted = -1;
    update();
    QWidget::leaveEvent(event);
}

void LabelColorSelectionView::changeEvent(QEvent *event)
{
    // Disabling removes the highlight, while enabling picks up a cell the cursor already rests on.
    if (event->type() == QEvent::EnabledChange)
        refresh();
    QWidget::changeEvent(event);
}

// --- VLColorChooser ---

VLColorChooser::VLColorChooser(QWidget *parent) : QWidget(parent)
{
    setFixedSize(20, 20);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Text colour"));
}

void VLColorChooser::setIsBackground(bool background)
{
    m_isBackground = background;
    setAccessibleName(background ? tr("Background colour") : tr("Text colour"));
    update();
}

void VLColorChooser::setColor(const QColor &color)
{
    // Compares with the stored colour, not with color(): an unset chooser draws black, yet setting
    // black on it still counts as a change and is stored.
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void VLColorChooser::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : 0.5);
    // The two 12-point squares overlap between 6 and 14, so the one with the colour is drawn last
    // to lie on top.
    const QRectF square = m_isBackground ? QRectF(6, 6, 12, 12) : QRectF(2, 2, 12, 12);
    // The other square peeks out behind, as a frame for the colour.
    const QRectF other = m_isBackground ? QRectF(2, 2, 12, 12) : QRectF(6, 6, 12, 12);
    painter.fillRect(other, Qt::white);
    painter.setPen(QColor(140, 140, 140));
    painter.drawRect(other.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillRect(square, color());
    painter.setPen(QColor(90, 90, 90));
    painter.drawRect(square.adjusted(0.5, 0.5, -0.5, -0.5));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void VLColorChooser::openPanel()
{
    if (!isEnabled())
        return;
    // One dialog serves all choosers. Closing it deletes it, which sets the QPointer to null, and
    // the next call makes a new one in that chooser's window.
    static QPointer<QColorDialog> panel;
    if (!panel) {
        panel = new QColorDialog(window());
        panel->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The shared panel reports to the chooser that opened it last.
    QObject::disconnect(panel, &QColorDialog::currentColorChanged, nullptr, nullptr);
    panel->setOption(QColorDialog::ShowAlphaChannel, false);
    // Set between the disconnect and the connect: the previous chooser no longer listens and this
    // one doesn't yet, so loading the starting colour changes neither and emits no colorChanged.
    panel->setCurrentColor(color());
    // Having this as the context ends the connection when the chooser is destroyed, even if the
    // dialog stays open.
    connect(panel, &QColorDialog::currentColorChanged, this, [this](const QColor &chosen) {
        // The dialog can outlast the chooser's enabled state; colours picked after that are
        // ignored.
        if (!isEnabled())
            return;
        // Stored before the signal, so that a receiver reading color() from the chooser gets the
        // new value.
        setColor(chosen);
        emit colorChanged(this);
    });
    panel->show();
    panel->raise();
}

void VLColorChooser::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        openPanel();
}

void VLColorChooser::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)
        openPanel();
    else
        QWidget::keyPressEvent(event);
}

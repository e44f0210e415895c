/*
 * Draws a page of template cells that can be selected, dragged, dropped and edited by keyboard,
 * and beside it a palette whose items start drags of new cells. The page view keeps no layout of
 * its own: the model answers where cells lie, what may move and where a drop would land, and the
 * view turns events into model calls, repaints and signals. A cell drag starts in the mouse move
 * handler, passes through the enter, move, leave and drop handlers while the drag runs, and is
 * closed by finishMove. Those handlers share the dragged component, the pending target and the
 * deletion mark. Both widgets and the fading picture use one icon painter.
 */
#include "print/widgets/pageconfigview.h"

#include <QApplication>
#include <QDrag>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QCursor>

#include <cmath>

using namespace PrintConfig;
using Position = PageConfigModel::Position;

namespace {

constexpr double kCornerRadius = 7;
constexpr int kIconSize = 32;
constexpr int kItemHeight = 48;
constexpr int kItemSpacing = 10;

// Reads the decimal number the drag sources write as text. Missing or non-numeric data sets ok to
// false and gives 0, so callers test ok rather than the number.
int typeOf(const QMimeData *mime, const QString &format, bool *ok)
{
    return QString::fromLatin1(mime->data(format)).toInt(ok);
}

// Any type other than the two bands gets the page break caption, so the painter calls this only
// for those three types.
QString cellText(int type)
{
    if (type == Header)
        return PageConfigView::tr("Header");
    if (type == Footer)
        return PageConfigView::tr("Footer");
    return QStringLiteral("%1 %2 %1").arg(QChar(0x2014), PageConfigView::tr("New Page"));
}

// Bold and one point smaller than the widget's font, but at least 7: 9 points become 8, 7.5 become
// 7. A font set in pixels reports -1 points and so also gets 7.
QFont captionFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setBold(true);
    font.setPointSizeF(std::max(7.0, font.pointSizeF() - 1));
    return font;
}

// A small borderless window with one component icon, which takes neither clicks nor the activation
// from the window under it.
class DisappearingItem : public QWidget
{
public:
    DisappearingItem(QWidget *window, int type)
        : QWidget(window, Qt::ToolTip | Qt::FramelessWindowHint), m_type(type)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Closing is also the deletion, so whoever calls close() must not use the item afterwards.
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(64, 64);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawComponentIcon(painter, m_type, QRectF(rect()).adjusted(8, 8, -8, -8), palette().color(QPalette::Text));
    }

private:
    int m_type;
};

} // namespace

// Shows the icon centred on the global point and fades it out. The item deletes itself, so the
// returned pointer holds only until the fade or the fallback timer closes it, about half a second
// at the latest.
QWidget *showDisappearingItem(QWidget *window, int type, QPoint globalPoint)
{
    auto *item = new DisappearingItem(window, type);
    // Half of the fixed 64 pixel size, which puts the middle of the item on the point.
    item->move(globalPoint - QPoint(32, 32));
    item->show();
    auto *fade = new QPropertyAnimation(item, "windowOpacity", item);
    fade->setDuration(250);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Slow at first: halfway through the time the opacity is still 0.75.
    fade->setEasingCurve(QEasingCurve::InQuad);
    QObject::connect(fade, &QPropertyAnimation::finished, item, &QWidget::close);
    fade->start();
    // Gone even where the animation stalls (a busy event loop, no window opacity).
    QTimer::singleShot(fade->duration() + 250, item, &QWidget::close);
    return item;
}

// Every shape is given in a 32 by 32 grid that is scaled to the target, so the pen width and the
// text grow with the icon. Header, Footer and unknown types draw nothing. The painter's state is
// restored at the end.
void drawComponentIcon(QPainter &painter, int type, const QRectF &square, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    painter.scale(square.width() / 32.0, square.height() / 32.0);
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QFont font(QStringLiteral("DejaVu Serif"));
    switch (type) {
    case Information:
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        font.setPixelSize(20);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("i"));
        break;
    case Characters:
        painter.drawRoundedRect(QRectF(2, 2, 28, 28), 3, 3);
        // The lines cut the 28 units between 2 and 30 into thirds of 9.33: 2 + 9.33 = 11.33 and 2
        // + 18.67 = 20.67.
        for (double v : {11.33, 20.67}) {
            painter.drawLine(QPointF(v, 2), QPointF(v, 30));
            painter.drawLine(QPointF(2, v), QPointF(30, v));
        }
        font.setPixelSize(8);
        painter.setFont(font);
        painter.drawText(QRectF(2, 2, 9.33, 9.33), Qt::AlignCenter, QStringLiteral("A"));
        painter.drawText(QRectF(11.33, 11.33, 9.33, 9.33), Qt::AlignCenter, QStringLiteral("g"));
        break;
    case Waterfall: {
        double y = 3;
        for (int size : {13, 9, 6, 4}) {
            font.setPixelSize(size);
            painter.setFont(font);
            painter.drawText(QRectF(2, y, 28, size + 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Aa"));
            y += size + 1.5;
        }
        break;
    }
    case CustomText:
        // Six lines from y = 5 down to 5 + 5 * 4.6 = 28; the last stops at 18 like the end of a
        // paragraph.
        for (int line = 0; line < 6; ++line) {
            const double y = 5 + line * 4.6;
            painter.drawLine(QPointF(3, y), QPointF(line == 5 ? 18 : 29, y));
        }
        break;
    case PageBreak:
        painter.drawRect(QRectF(6, 1, 20, 11));
        painter.drawRect(QRectF(6, 20, 20, 11));
        // Only the line between the two sheets is dashed; the pen is set again because the painter
        // holds its own copy.
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawLine(QPointF(1, 16), QPointF(31, 16));
        break;
    default:
        break;
    }
    painter.restore();
}

// --- PageConfigView ---

PageConfigView::PageConfigView(QWidget *parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Page Layout"));
    m_model.setViewSize(size());
}

// Replaces the whole template. The pending target and the dragged component belong to the old one
// and are dropped. The selection is reported even if its position is unchanged, since the
// component behind it is another one.
void PageConfigView::loadConfiguration(const Configuration &configuration)
{
    m_model.load(configuration);
    m_model.setViewSize(size());
    m_pending = {};
    m_dragged.reset();
    update();
    const Position selected = m_model.selected();
    emit cellSelected(m_model.selectedComponent(), m_model.type(selected), m_model.comesAfterHeader(selected.row));
}

void PageConfigView::resizeEvent(QResizeEvent *)
{
    m_model.setViewSize(size());
}

// The common way to select for mouse, arrow keys and newly added cells. When the model returns
// false there is neither a repaint nor a signal.
void PageConfigView::selectCell(Position position)
{
    if (!m_model.select(position))
        return;
    update();
    emit cellSelected(m_model.component(position), m_model.type(position), m_model.comesAfterHeader(position.row));
}

void PageConfigView::mousePressEvent(QMouseEvent *event)
{
    // Remembered even when no cell is hit; the move handler looks the cell up again from this
    // point.
    m_pressPoint = event->position().toPoint();
    if (const auto cell = m_model.cellAt(event->position()))
        selectCell(*cell);
}

// Turns a press into a drag of the pressed cell. It returns only after the drag has ended, because
// exec() runs its own event loop in which the drop handlers of this view are called.
void PageConfigView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressPoint || !(event->buttons() & Qt::LeftButton))
        return;
    // The cell under the press counts, not the one the pointer has reached meanwhile.
    const auto cell = m_model.cellAt(*m_pressPoint);
    if (!cell || !m_model.canMove(*cell))
        return;
    const QPointF delta = event->position() - *m_pressPoint;
    // Straight distance in pixels: a move by (6, 8) is exactly 10 and starts the drag, (7, 7) is
    // about 9.9 and does not.
    if (std::hypot(delta.x(), delta.y()) < 10)
        return;
    const int type = m_model.type(*cell);
    // The component is kept instead of its position, which can change while rows are rearranged;
    // positionOf() finds it again when needed.
    m_dragged = m_model.component(*cell);
    m_markedForDeletion = false;
    // Cleared before the drag, so that later moves cannot start a second one from the same press.
    m_pressPoint.reset();
    auto *mime = new QMimeData;
    // The data carries only the type. Which cell is moved is known from m_dragged, so a cell drag
    // is accepted only while this view has one running.
    mime->setData(PrintDrag::kCellType, QByteArray::number(type));
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels: 38 logical pixels a side become 76 at a ratio of 2. The 3 pixels
    // around the icon leave room for its strokes.
    QPixmap picture(QSize(kIconSize + 6, kIconSize + 6) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is given to the drag.
        QPainter painter(&picture);
        drawComponentIcon(painter, type, QRectF(3, 3, kIconSize, kIconSize), palette().color(QPalette::Text));
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(10, 10));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    finishMove();
}

// Runs after every cell drag, dropped or not. A successful drop has already cleared the deletion
// mark; if it is still set, the cell was let go off the cells and is removed here.
void PageConfigView::finishMove()
{
    m_pending = {};
    if (m_dragged && m_markedForDeletion) {
        // Read before the removal, after which the component has no position to ask for.
        const int type = m_model.type(m_model.positionOf(m_dragged));
        m_model.remove(m_model.positionOf(m_dragged));
        showDisappearingItem(window(), type, QCursor::pos());
        emit configurationChanged();
    }
    m_dragged.reset();
    m_markedForDeletion = false;
    update();
}

// Adds a component without a drag and selects it. Nothing happens when the view is read-only.
void PageConfigView::addBelowSelection(int type)
{
    if (m_readOnly)
        return;
    const Position selected = m_model.selected();
    // The row is held between 1 and the last row's index, so nothing goes above row 0 or after the
    // last row: with five rows and row 4 selected, 5 is cut to 4. This needs at least two rows.
    PageConfigModel::DropTarget target{std::clamp(selected.row + 1, 1, m_model.rowCount() - 1), std::nullopt};
    const Position at = m_model.insertNew(type, target, m_infoTextSize);
    update();
    emit configurationChanged();
    // Selected after the change is reported, when the new cell already has its place in the model.
    selectCell(at);
}

// Works out where a drop at the point would land, for painting the marker and for the drop itself.
// Returns whether there is such a place. A cell move also renews the deletion mark each time, so
// coming back over a cell takes the mark away.
bool PageConfigView::updateTarget(const QMimeData *mime, const QPointF &point)
{
    bool ok = false;
    if (mime->hasFormat(PrintDrag::kCellType) && m_dragged) {
        const Position from = m_model.positionOf(m_dragged);
        bool overNoCell = false;
        m_pending = m_model.moveDropTarget(point, from, &overNoCell);
        m_markedForDeletion = overNoCell;
    } else if (mime->hasFormat(PrintDrag::kPaletteType) && !m_readOnly) {
        const int type = typeOf(mime, PrintDrag::kPaletteType, &ok);
        // Data that is no number gives an empty target, which refuses the drop.
        m_pending = ok ? m_model.paletteDropTarget(point, type) : PageConfigModel::DropTarget{};
    } else {
        m_pending = {};
    }
    update();
    return m_pending.isValid();
}

void PageConfigView::dragEnterEvent(QDragEnterEvent *event)
{
    const bool move = event->mimeData()->hasFormat(PrintDrag::kCellType) && m_dragged;
    const bool palette = event->mimeData()->hasFormat(PrintDrag::kPaletteType) && !m_readOnly;
    if (!move && !palette) {
        event->ignore();
        return;
    }
    // Accepted as a whole, so that the moves over the margin still arrive.
    event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
    updateTarget(event->mimeData(), event->position());
}

// Asks again for each position, as a drop can be possible at one point and not at the next.
void PageConfigView::dragMoveEvent(QDragMoveEvent *event)
{
    const bool move = event->mimeData()->hasFormat(PrintDrag::kCellType);
    if (updateTarget(event->mimeData(), event->position())) {
        event->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void PageConfigView::dragLeaveEvent(QDragLeaveEvent *)
{
    // Leaving the page with a moved cell removes it when it is let go.
    if (m_dragged)
        m_markedForDeletion = true;
    m_pending = {};
    update();
}

// Carries out the move or the insertion. Without a valid target the template stays as it is, and
// for a cell move the deletion mark is left for finishMove to act on.
void PageConfigView::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Worked out again for the point of release, which need not be that of the last move.
    updateTarget(mime, event->position());
    // Copied first, because clearing m_pending is what takes the marker off the page.
    const PageConfigModel::DropTarget target = m_pending;
    m_pending = {};
    if (!target.isValid()) {
        event->ignore();
        update();
        return;
    }
    if (mime->hasFormat(PrintDrag::kCellType) && m_dragged) {
        const Position from = m_model.positionOf(m_dragged);
        const Position to = m_model.move(from, target);
        // Without this finishMove would remove the cell that was just placed.
        m_markedForDeletion = false;
        // The information editor is told whether its cell follows the header, and the move may
        // have changed that, so the selected cell is reported again.
        if (m_model.type(to) == Information && m_model.component(to) == m_model.selectedComponent())
            emit cellSelected(m_dragged, Information, m_model.comesAfterHeader(to.row));
        event->setDropAction(Qt::MoveAction);
    } else {
        bool ok = false;
        const int type = typeOf(mime, PrintDrag::kPaletteType, &ok);
        m_model.insertNew(type, target, m_infoTextSize);
        event->setDropAction(Qt::CopyAction);
    }
    event->accept();
    update();
    emit configurationChanged();
}

// Moves the selection by arrow keys, stopping at the edges instead of wrapping round. Without a
// selection all keys go to the base class.
void PageConfigView::keyPressEvent(QKeyEvent *event)
{
    Position at = m_model.selected();
    if (!at.isValid()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        at.column = std::max(0, at.column - 1);
        break;
    case Qt::Key_Right:
        at.column = std::min(m_model.columnCount(at.row) - 1, at.column + 1);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        at.row = std::clamp(at.row + (event->key() == Qt::Key_Up ? -1 : 1), 0, m_model.rowCount() - 1);
        // The new row may have fewer cells: from column 2 into a row with one cell the selection
        // lands in column 0.
        at.column = std::min(at.column, m_model.columnCount(at.row) - 1);
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // What dragging the cell off the page does.
        if (m_model.canMove(at)) {
            m_model.remove(at);
            update();
            emit configurationChanged();
            // The removal may have taken the row with it, so the row is limited to the last one
            // left: after removing row 4 of five, row 3 is selected.
            at = Position{std::min(at.row, m_model.rowCount() - 1), 0};
            m_model.select(at);
            // Sent directly and not through selectCell, so the listeners leave the removed
            // component even if select() reports no change.
            emit cellSelected(m_model.component(at), m_model.type(at), m_model.comesAfterHeader(at.row));
        }
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    selectCell(at);
}

// Paints from the back to the front: shadow, page, cells, then the insertion marker, which must
// lie over the cells.
void PageConfigView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF page = m_model.pageRect();
    // The page under a soft shadow.
    for (int i = 4; i >= 1; --i)
        painter.fillRect(page.translated(0, 2).adjusted(-i, -i + 1, i, i), QColor(0, 0, 0, int(0.75 * 255 / 4 / (i + 1))));
    painter.fillRect(page, palette().color(QPalette::Window));

    const QColor text = palette().color(QPalette::WindowText);
    const QColor highlight = palette().color(QPalette::Highlight);
    const PageConfigModel::ComponentPtr selected = m_model.selectedComponent();
    painter.setFont(captionFont(this));
    for (int r = 0; r < m_model.rowCount(); ++r) {
        for (int c = 0; c < m_model.columnCount(r); ++c) {
            const QRectF frame = m_model.frame({r, c});
            const PageConfigModel::ComponentPtr component = m_model.component({r, c});
            const int type = componentType(*component);
            QPainterPath path;
            path.addRoundedRect(frame, kCornerRadius, kCornerRadius);
            painter.fillPath(path, QColor(128, 128, 128, 26));
            // Compared by component, so the highlight stays with the cell wherever it is moved.
            const bool isSelected = component == selected;
            if (isSelected)
                painter.fillPath(path, highlight);
            const QColor ink = isSelected ? palette().color(QPalette::HighlightedText) : text;
            if (type == Header || type == Footer || type == PageBreak) {
                QColor color = ink;
                // A page break is never off; the test of its type comes first, so its dictionary
                // is not asked for the key.
                const bool off = type != PageBreak && !boolValue(*component, QStringLiteral("enabled"));
                color.setAlphaF(0.85);
                // A switched-off band is grey, at the same opacity (217 of 255 is 0.85). When
                // selected it keeps the highlight's text colour, to stay readable.
                if (off && !isSelected)
                    color = QColor(64, 64, 64, 217);
                painter.setPen(color);
                painter.drawText(frame, Qt::AlignCenter, cellText(type));
            } else {
                // At most 32, and 6 less than the shorter side: a frame 30 high gets an icon of
                // 24, and one of 6 or less gets none.
                const double side = std::min<double>(kIconSize, std::min(frame.width(), frame.height()) - 6);
                if (side > 0)
                    drawComponentIcon(painter, type, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), ink);
            }
            if (isSelected && hasFocus()) {
                painter.setPen(QPen(highlight.darker(130), 1.5));
                painter.drawPath(path);
            }
        }
    }
    const QLineF marker = m_model.insertionMarker(m_pending);
    // A null line means there is no place to mark.
    if (!marker.isNull()) {
        painter.setPen(QPen(highlight, 2));
        painter.drawLine(marker);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(marker.p1(), 2.5, 2.5);
    }
}

// --- PaletteView ---

PaletteView::PaletteView(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("Components"));
}

// Up and Down move the focus mark, also when read-only; Return, Enter and Space offer the marked
// item's type by signal, but not when read-only.
void PaletteView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_focused = std::clamp(m_focused + (event->key() == Qt::Key_Up ? -1 : 1), 0, int(m_items.size()) - 1);
        update();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!m_readOnly && m_focused >= 0 && m_focused < m_items.size())
            emit itemActivated(m_items.at(m_focused).type);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The focus mark is drawn only while the widget has the focus, so gaining and losing it both need
// a repaint.
void PaletteView::focusInEvent(QFocusEvent *)
{
    update();
}

void PaletteView::focusOutEvent(QFocusEvent *)
{
    update();
}

void PaletteView::addItem(const QString &label, int type)
{
    m_items.append({label, type});
    // The size hint grows with each item, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void PaletteView::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    update();
}

// Items lie 58 pixels apart, 48 high with a gap of 10, so item 2 starts at 116. The width is that
// of the label but at least the icon's, centred. Painting, hit test and drag picture all rely on
// this rectangle.
QRectF PaletteView::itemRect(int index) const
{
    const QFontMetricsF metrics(font());
    const double w = std::max<double>(kIconSize, metrics.horizontalAdvance(m_items.at(index).label));
    return QRectF((width() - w) / 2, (kItemHeight + kItemSpacing) * index, w, kItemHeight);
}

// The widest label plus 8 pixels; the height counts a gap after each item, so three items need
// 174.
QSize PaletteView::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double w = kIconSize;
    for (const Item &item : m_items)
        w = std::max(w, metrics.horizontalAdvance(item.label));
    return QSize(int(std::ceil(w)) + 8, int(m_items.size()) * (kItemHeight + kItemSpacing));
}

// Null when read-only or when the index is out of range, which keeps a drag from starting.
// Otherwise the caller owns the object.
QMimeData *PaletteView::mimeDataForItem(int index) const
{
    if (m_readOnly || index < 0 || index >= m_items.size())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(PrintDrag::kPaletteType, QByteArray::number(m_items.at(index).type));
    return mime;
}

void PaletteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = palette().color(m_readOnly ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    for (int i = 0; i < m_items.size(); ++i) {
        const QRectF r = itemRect(i);
        // Laid out from the bottom up: with a text height of 14 the label starts at 34 and the
        // icon, 2 pixels above it, at 0.
        const double labelTop = r.bottom() - metrics.height();
        drawComponentIcon(painter, m_items[i].type,
                          QRectF(r.center().x() - kIconSize / 2.0, labelTop - 2 - kIconSize, kIconSize, kIconSize), color);
        painter.setPen(color);
        painter.drawText(QRectF(0, labelTop, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignBottom,
                         m_items[i].label);
        if (hasFocus() && i == m_focused) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.drawRoundedRect(r.adjusted(-3, -1, 3, 1), 4, 4);
        }
    }
}

void PaletteView::mousePressEvent(QMouseEvent *event)
{
    // A press in a gap leaves -1, and the move handler then starts nothing.
    m_pressed = -1;
    for (int i = 0; i < m_items.size(); ++i)
        if (itemRect(i).contains(event->position()))
            m_pressed = i;
    m_pressPoint = event->position().toPoint();
}

void PaletteView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed < 0 || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    QMimeData *mime = mimeDataForItem(m_pressed);
    if (!mime)
        return;
    // Widened to whole pixels, so that a fractional label width is not cut off in the picture.
    const QRect bounds = itemRect(m_pressed).toAlignedRect();
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(bounds.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Paints just this item into the picture. The window background flag is left out, so the parts
    // around icon and label stay transparent.
    render(&picture, QPoint(), QRegion(bounds), RenderFlags(DrawChildren));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(picture);
    // The picture keeps the place under the pointer at which the item was pressed.
    drag->setHotSpot(m_pressPoint - bounds.topLeft());
    // Reset before exec(), which blocks until the drop, so the same press cannot start another
    // drag.
    m_pressed = -1;
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

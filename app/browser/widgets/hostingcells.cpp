/*
 * Two delegates for cells that hold more than text. ViewHostingCell gets a widget for the index
 * from its provider and, while painting, lays it over the cell as a child of the view's viewport.
 * LinkCell keeps a strip at the right for an arrow; painting and mouse handling both take its
 * place from hitSquare(), and m_link carries the press from editorEvent() to paint().
 */
#include "browser/widgets/hostingcells.h"

#include "additions/widgets/cellsupport.h"
#include "browser/widgets/fontrowcell.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// --- ViewHostingCell ---

ViewHostingCell::ViewHostingCell(Kind kind, QObject *parent) : QStyledItemDelegate(parent), m_kind(kind) {}

void ViewHostingCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_kind == Criteria)
        QStyledItemDelegate::paint(painter, option, index);
    QWidget *view = m_provider ? m_provider(index) : nullptr;
    auto *control = const_cast<QWidget *>(option.widget);
    if (!view || !control)
        return;
    // The table paints into its viewport: the view goes there.
    if (auto *table = qobject_cast<QAbstractItemView *>(control))
        control = table->viewport();
    // Set only on a change, since moving or resizing a widget during a paint brings on further
    // events.
    if (view->geometry() != option.rect)
        view->setGeometry(option.rect);
    if (view->parentWidget() != control) {
        // setParent() hides the widget, hence the show(); the new parent also owns it and deletes
        // it with itself.
        view->setParent(control);
        view->show();
    } else if (view->isHidden()) {
        view->show();
    }
}

// The provider is asked here and on every paint, so it has to return the same widget for a row;
// new ones would pile up in the viewport.
QSize ViewHostingCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (QWidget *view = m_provider ? m_provider(index) : nullptr)
        return view->sizeHint();
    return QStyledItemDelegate::sizeHint(option, index);
}

// --- LinkCell ---

LinkCell::LinkCell(QObject *parent) : QStyledItemDelegate(parent) {}

bool LinkCell::arrowShown()
{
    return ExtendedCell::storeLinksAvailable();
}

QRectF LinkCell::hitSquare(const QRectF &frame)
{
    // Two points down in a row of the list's height; centred in taller rows.
    const qreal top = std::max<qreal>(2, std::floor((frame.height() - 12) / 2));
    // In a frame 100 wide and 20 high the square starts at x 86, y 4, leaving 2 free at the right.
    return QRectF(frame.x() + frame.width() - 14, frame.y() + top, 12, 12);
}

void LinkCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!arrowShown())
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem text = option;
    text.rect.setWidth(option.rect.width() - kStripWidth);
    // The selection spans the whole cell, the text only its left part.
    if (CellSupport::isSelected(option))
        CellSupport::drawSelectionBackground(painter, option);
    QStyledItemDelegate::paint(painter, text, index);
    const bool pressed = m_link.isPressed(index);
    CellSupport::drawLinkArrow(*painter, hitSquare(option.rect), CellSupport::isFocusedSelection(option), pressed);
}

QSize LinkCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Added even while the arrow is hidden, so the hint does not depend on arrowShown().
    return QStyledItemDelegate::sizeHint(option, index) + QSize(12, 0);
}

bool LinkCell::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                           const QModelIndex &index)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPointF point = mouse->position();
    const QRectF square = hitSquare(option.rect);
    if (type == QEvent::MouseButtonPress) {
        // Only the press is tested this way; moves and releases go on to follow() even outside the
        // square.
        if (mouse->button() != Qt::LeftButton || !index.data(Qt::DisplayRole).isValid() || !arrowShown()
            || !square.contains(point))
            return false;
        m_link.tracked = index;
    }
    const auto result = m_link.follow(type, index, square.contains(point), option);
    if (result.clicked)
        emit didClickOnLink(index);
    return result.handled;
}

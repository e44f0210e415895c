/*
 * Lets one column draw its cells with different delegates, asking the provider anew at each paint,
 * size hint and editor event, and lets a table keep widgets in its viewport across a reset.
 */
#include "browser/widgets/tablevariants.h"

#include <QPainter>

QAbstractItemDelegate *MultipleCellsTableColumn::dataCellForRow(const QModelIndex &index) const
{
    QAbstractItemDelegate *cell = m_provider ? m_provider(index) : nullptr;
    // A provider that answers with this very delegate gets the default drawing; otherwise paint()
    // would call itself without end.
    return cell == this ? nullptr : cell;
}

void MultipleCellsTableColumn::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (QAbstractItemDelegate *cell = dataCellForRow(index))
        return cell->paint(painter, option, index);
    QStyledItemDelegate::paint(painter, option, index);
}

QSize MultipleCellsTableColumn::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (QAbstractItemDelegate *cell = dataCellForRow(index))
        return cell->sizeHint(option, index);
    return QStyledItemDelegate::sizeHint(option, index);
}

bool MultipleCellsTableColumn::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                           const QModelIndex &index)
{
    if (QAbstractItemDelegate *cell = dataCellForRow(index))
        return cell->editorEvent(event, model, option, index);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

ViewContainingTableView::ViewContainingTableView(QWidget *parent) : QTableView(parent)
{
    setSelectionMode(QAbstractItemView::NoSelection);
}

// Only direct children of the viewport are hidden. Widgets nested inside them keep their own
// visibility and show again with their parent.
void ViewContainingTableView::reset()
{
    // The views stay their owners': hidden, not deleted.
    for (QWidget *view : viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        view->hide();
    QTableView::reset();
}

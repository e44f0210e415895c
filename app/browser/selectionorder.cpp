/*
 * Answers questions about a selection from its ranges: whether a row is the highest one selected,
 * and which rows are selected. Screen positions come from the caller's function and are asked for
 * only when a range lies under another parent than the row's.
 */
#include "browser/selectionorder.h"

#include <QItemSelectionModel>

namespace SelectionOrder {

bool isTopmostSelectedRow(const QItemSelectionModel &selection, const QModelIndex &index,
                          const VisualTop &visualTop)
{
    if (!index.isValid())
        return false;
    const QModelIndex row = index.siblingAtColumn(0);
    if (!selection.isSelected(row))
        return false;
    std::optional<int> top;
    for (const QItemSelectionRange &range : selection.selection()) {
        if (!range.isValid())
            continue;
        // Rows of one parent are shown in their order.
        if (range.parent() == row.parent()) {
            if (range.top() < row.row())
                return false;
            continue;
        }
        if (!top)
            top = visualTop(row);
        // A range's first row stands for all of it, since rows of one parent are shown in order. A
        // range without a position is not on screen and cannot rule the row out.
        const std::optional<int> rangeTop = visualTop(range.model()->index(range.top(), 0, range.parent()));
        if (top && rangeTop && *rangeTop < *top)
            return false;
    }
    return true;
}

QModelIndexList selectedRows(const QItemSelectionModel &selection)
{
    QModelIndexList rows;
    const QAbstractItemModel *model = selection.model();
    if (!model)
        return rows;
    const QItemSelection ranges = selection.selection();
    qsizetype count = 0;
    for (const QItemSelectionRange &range : ranges)
        count += range.isValid() ? range.height() : 0;
    rows.reserve(count);
    for (const QItemSelectionRange &range : ranges) {
        if (!range.isValid())
            continue;
        const QModelIndex parent = range.parent();
        const bool wholeRows = range.left() == 0 && range.right() == model->columnCount(parent) - 1;
        // If row 5 is covered by two partial ranges, both find it selected and append it, so it
        // comes back twice.
        for (int row = range.top(); row <= range.bottom(); ++row)
            // Rows made of several ranges (or of one less wide) are left to the model's answer.
            if (wholeRows || selection.isRowSelected(row, parent))
                rows.append(model->index(row, 0, parent));
    }
    return rows;
}

} // namespace SelectionOrder

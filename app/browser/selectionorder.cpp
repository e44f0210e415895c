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
        const std::optional<int> rangeTop = visualTop(range.model()->index(range.top(), 0, range.parent()));
        if (top && rangeTop && *rangeTop < *top)
            return false;
    }
    return true;
}

} // namespace SelectionOrder

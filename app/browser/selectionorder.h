#pragma once

#include <QModelIndex>

#include <functional>
#include <optional>

class QItemSelectionModel;

namespace SelectionOrder {

// A row's top in its view, nullopt for a row that is not shown (under a collapsed parent).
using VisualTop = std::function<std::optional<int>(const QModelIndex &)>;

// Whether the row of `index` is selected and no selected row is shown above it. Looks at the
// selection's ranges only, never at each selected row: a click with a whole library selected
// costs what a click with one row does.
bool isTopmostSelectedRow(const QItemSelectionModel &selection, const QModelIndex &index,
                          const VisualTop &visualTop);

// The first-column index of every selected row, as QItemSelectionModel::selectedRows() finds
// them, in no set order and possibly repeated. A range across every column gives its rows
// without asking each of them: selectedRows() checks every cell of every row.
QModelIndexList selectedRows(const QItemSelectionModel &selection);

} // namespace SelectionOrder

#include "browser/selectionorder.h"

#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Two parents of five rows each; a row's visual top is its place in the expanded tree,
// the children of the second parent shown only when `secondExpanded`.
struct Tree {
    QStandardItemModel model;
    QItemSelectionModel selection{&model};
    bool secondExpanded = true;

    Tree()
    {
        for (int parent = 0; parent < 2; ++parent) {
            auto *item = new QStandardItem(QStringLiteral("p%1").arg(parent));
            for (int row = 0; row < 5; ++row)
                item->appendRow(new QStandardItem(QStringLiteral("c%1").arg(row)));
            model.appendRow(item);
        }
    }
    QModelIndex at(int parent, int child = -1) const
    {
        const QModelIndex top = model.index(parent, 0);
        return child < 0 ? top : model.index(child, 0, top);
    }
    SelectionOrder::VisualTop visualTop() const
    {
        return [this](const QModelIndex &index) -> std::optional<int> {
            if (!index.parent().isValid())
                return index.row() == 0 ? 0 : 6;
            if (index.parent().row() == 1 && !secondExpanded)
                return std::nullopt;
            return (index.parent().row() == 0 ? 1 : 7) + index.row();
        };
    }
    void select(const QModelIndex &from, const QModelIndex &to)
    {
        selection.select(QItemSelection(from, to), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

} // namespace

TEST(SelectionOrderTest, TopmostSelectedRowAcrossParents)
{
    Tree tree;
    // Children 2..4 of the first parent and 1..3 of the second.
    tree.select(tree.at(0, 2), tree.at(0, 4));
    tree.select(tree.at(1, 1), tree.at(1, 3));
    const auto topmost = [&tree](const QModelIndex &index) {
        return SelectionOrder::isTopmostSelectedRow(tree.selection, index, tree.visualTop());
    };
    EXPECT_TRUE(topmost(tree.at(0, 2)));
    EXPECT_FALSE(topmost(tree.at(0, 3)));       // below a selected row of its parent
    EXPECT_FALSE(topmost(tree.at(1, 1)));       // below the first parent's selected rows
    EXPECT_FALSE(topmost(tree.at(0, 1)));       // not selected
    EXPECT_FALSE(topmost(QModelIndex()));
    // The first parent's rows deselected: the second parent's first selected row is on top,
    // and a selected top-level row above it wins.
    tree.selection.select(QItemSelection(tree.at(0, 2), tree.at(0, 4)),
                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    EXPECT_TRUE(topmost(tree.at(1, 1)));
    tree.select(tree.at(1), tree.at(1));
    EXPECT_FALSE(topmost(tree.at(1, 1)));
    EXPECT_TRUE(topmost(tree.at(1)));
    // Selected rows under a collapsed parent are not shown, so not above anything.
    tree.selection.clearSelection();
    tree.secondExpanded = false;
    tree.select(tree.at(1, 0), tree.at(1, 4));
    tree.select(tree.at(1), tree.at(1));
    EXPECT_TRUE(topmost(tree.at(1)));
}

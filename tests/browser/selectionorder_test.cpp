#include "browser/selectionorder.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace selectionorder_test {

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

// The rows found from the ranges are the rows Qt's own walk over every cell finds, however
// the selection was made: whole rows, a row put together from two column ranges, a row with
// one cell left out, a toggled hole in a range, children under their parent.
TEST(SelectionOrderTest, SelectedRowsAgreeWithTheSelectionModel)
{
    using Flags = QItemSelectionModel::SelectionFlags;
    struct Step {
        int parent, top, bottom, left, right;
        Flags flags;
    };
    const struct {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"whole rows of two parents", {{-1, 0, 1, 0, 2, QItemSelectionModel::Select}, {1, 1, 3, 0, 2, QItemSelectionModel::Select}}},
        {"a row from two column ranges", {{0, 2, 2, 0, 0, QItemSelectionModel::Select}, {0, 2, 2, 1, 2, QItemSelectionModel::Select}}},
        {"a row short of a cell", {{0, 1, 3, 0, 1, QItemSelectionModel::Select}, {0, 4, 4, 0, 2, QItemSelectionModel::Select}}},
        {"a hole toggled in a range", {{0, 0, 4, 0, 2, QItemSelectionModel::Select}, {0, 2, 3, 0, 2, QItemSelectionModel::Toggle}}},
        {"overlapping ranges", {{1, 0, 3, 0, 2, QItemSelectionModel::Select}, {1, 2, 4, 0, 2, QItemSelectionModel::Select}}},
        {"rows deselected again", {{-1, 0, 1, 0, 2, QItemSelectionModel::Select}, {-1, 0, 0, 0, 2, QItemSelectionModel::Deselect}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.model.setColumnCount(3);
        for (int parent = 0; parent < 2; ++parent)
            for (int row = 0; row < 5; ++row)
                for (int column = 1; column < 3; ++column)
                    tree.model.itemFromIndex(tree.at(parent))->setChild(row, column, new QStandardItem());
        for (const Step &step : c.steps) {
            const QModelIndex parent = step.parent < 0 ? QModelIndex() : tree.at(step.parent);
            tree.selection.select(QItemSelection(tree.model.index(step.top, step.left, parent),
                                                 tree.model.index(step.bottom, step.right, parent)),
                                  step.flags);
        }
        const auto sorted = [](QModelIndexList rows) {
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            return rows;
        };
        const QModelIndexList expected = sorted(tree.selection.selectedRows());
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(sorted(SelectionOrder::selectedRows(tree.selection)), expected);
    }
}

} // namespace selectionorder_test

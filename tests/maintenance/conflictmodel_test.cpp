/*
 * Drives one conflict model through three scans of the same library and checks what its tree shows
 * after each. The controller holds the scan results; the model is built once and has to follow
 * them as the kind changes, from groups with members to plain containers with faces. Choices made
 * through the model are checked in the controller's groups.
 */
#include "conflictlibrary.h"

#include "library/fontconflictcollection.h"
#include "maintenance/conflictmodel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace conflictmodel_test {

TEST(ConflictModel, FollowsEveryKindOfScan)
{
    ConflictLibrary lib;
    ConflictController controller;
    ConflictModel model(&controller);
    // Checks the model's consistency as its signals arrive, through all three scans; in Fatal mode
    // an inconsistency aborts the run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

    scanGroups(controller, ConflictScan::Duplicates);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex group = model.index(0, ConflictModel::MainColumn);
    EXPECT_EQ(model.data(group).toString(), lib.triple[0]->title() + " (3)");
    EXPECT_EQ(model.data(model.index(0, ConflictModel::PathColumn)).toString(), QString());
    ASSERT_EQ(model.rowCount(model.index(0, 0)), 3);
    // Row 0 of the group comes preselected, although nothing has been chosen yet.
    const QModelIndex kept = model.index(0, ConflictModel::StatusColumn, model.index(0, 0));
    const QModelIndex other = model.index(1, ConflictModel::StatusColumn, model.index(0, 0));
    EXPECT_TRUE(model.data(kept, ConflictModel::IsRadioRole).toBool());
    EXPECT_EQ(model.data(kept, Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model.data(other, Qt::CheckStateRole), Qt::Unchecked);
    // A member can be chosen only once its group is marked for resolving.
    EXPECT_FALSE(model.flags(other) & Qt::ItemIsUserCheckable);
    const QModelIndex groupStatus = model.index(0, ConflictModel::StatusColumn);
    EXPECT_TRUE(model.setData(groupStatus, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(controller.groups()[0]->selectionState(), 1);
    // Fetched again, because a plain index should not be kept across a change to the model.
    const QModelIndex otherAgain = model.index(1, ConflictModel::StatusColumn,
                                               model.index(0, 0));
    EXPECT_TRUE(model.flags(otherAgain) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model.setData(otherAgain, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(controller.groups()[0]->selectedContainer(), lib.triple[1]);
    // The index of a group stands for its members: one index gives three containers.
    EXPECT_EQ(model.containersForIndexes({model.index(0, 0)}).size(), 3);

    scanGroups(controller, ConflictScan::MultipleActivatedPsNames);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
    const QModelIndex face = model.index(0, ConflictModel::PsNameColumn, model.index(0, 0));
    EXPECT_EQ(model.data(face).toString(), QStringLiteral("TypariumSans-Bold"));
    EXPECT_FALSE(model.hasChildren(face.siblingAtColumn(0)));

    scanContainers(controller, ConflictScan::MissingMainFile);
    ASSERT_EQ(model.rowCount(), 1);
    // A collection shows its faces; its missing file cannot be activated from here.
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 2);
    EXPECT_FALSE(model.flags(model.index(0, ConflictModel::StatusColumn)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.indexOfContainer(lib.moved).row(), 0);
    // Row 1 below the container is a face, and a face resolves to the container that holds it.
    EXPECT_EQ(model.containersForIndexes({model.index(1, 0, model.index(0, 0))}),
              FontContainerList{lib.moved});
}

} // namespace conflictmodel_test

/*
 * Drives the classification outlines with key presses, mouse clicks and direct model calls, and
 * checks the outcome in the model, the controller and the database rows. The first test takes two
 * faces from untagged through mixed to fully tagged and back, then clears a whole group through
 * its warning. The second adds an entry, renames it in place and removes it. Both create the test
 * library before they reload the shared controller, so its lists are read from the database in
 * use.
 */
#include "../activation/importtestsupport.h"
#include "eventloop.h"
#include "widgetrenders.h"

#include "library/font.h"
#include "sets/classificationcontroller.h"
#include "sets/classificationtaggingmodel.h"
#include "sets/widgets/classificationoutlines.h"

#include <QApplication>
#include <QLineEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace classificationoutlines_test {

namespace {

QString storedUsages(const FontPtr &font)
{
    // The two value(0) calls take the first column of the first row. A face without a row gives an
    // empty string instead of an out-of-range access.
    return rowsOf(QStringLiteral("SELECT taggingUsages FROM fonts WHERE psName = '%1';").arg(font->psName()))
        .value(0)
        .value(0);
}

bool carries(const FontPtr &font, int id)
{
    // Compares whole ids rather than searching the text: with "12 3 " stored, id 1 is not found
    // although "12" contains it. Skipping empty parts ignores the trailing space.
    return storedUsages(font).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QString::number(id));
}

} // namespace

TEST(ClassificationOutlines, MixedSelectionIsTaggedAndUntaggedAsOne)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    QTemporaryDir folder;
    importFixtureCopies(folder.path(), {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"});
    const FontList faces = FontController::sharedController().allFonts();
    ASSERT_EQ(faces.size(), 2);

    ClassificationController &controller = ClassificationController::sharedController();
    controller.reload(DBController::sharedController());
    const int first = controller.addCustomEntryForClassificationType(1).value("id").toInt();
    const int second = controller.addCustomEntryForClassificationType(1).value("id").toInt();
    ASSERT_NE(first, 0);

    ClassificationOutlines outlines;
    outlines.resize(720, 320);
    outlines.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outlines));
    ClassificationTaggingModel *model = outlines.model(1);
    QTreeView *view = outlines.outline(1);
    ASSERT_EQ(model->rowCount(), 2); // the custom group is there
    const QModelIndex custom = model->index(1, 0);
    // New entries are expected at the end of the controller's list, so size minus 2 is the row of
    // the first one added. With just these two in the list, that is row 0. The name check below
    // confirms that the model and the controller use the same order.
    const QModelIndex firstBox = model->index(int(controller.customListForClassificationType(1).size()) - 2, 0, custom);
    EXPECT_EQ(model->index(firstBox.row(), 1, custom).data().toString(),
              controller.customListForClassificationType(1).value(firstBox.row()).value("name").toString());

    // No faces: every box disabled, the groups off.
    EXPECT_FALSE(model->flags(firstBox) & Qt::ItemIsEnabled);
    EXPECT_EQ(custom.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

    // One of two faces carries the entry: mixed, and so is its group.
    QString batch;
    // Tagging a face appends its SQL to the batch, and the rows change when the batch is executed.
    // The execution must come before anything that reads the fonts table, as carries() does.
    faces.at(0)->setIsTagged(0, true, first, &batch);
    DBController::sharedController().executeSqlQueryByAddingTransaction(batch);
    outlines.setFontsToClassify(faces);
    // Looked up again instead of reusing firstBox, because a plain QModelIndex must not be kept
    // across a change to its model, and the selection has just been replaced.
    const QModelIndex box = model->index(firstBox.row(), 0, model->index(1, 0));
    ASSERT_EQ(model->data(box, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));

    // Toggled from the keyboard: both faces tagged, in the rows too; again: neither.
    view->setFocus();
    // The space key acts on the view's current index, so the box has to be current as well as the
    // view focused.
    view->setCurrentIndex(box);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(model->data(model->index(box.row(), 0, model->index(1, 0)), Qt::CheckStateRole).toInt(),
              int(Qt::Checked));
    EXPECT_TRUE(carries(faces.at(0), first));
    EXPECT_TRUE(carries(faces.at(1), first));
    EXPECT_FALSE(carries(faces.at(1), second));
    view->setCurrentIndex(model->index(box.row(), 0, model->index(1, 0)));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_FALSE(carries(faces.at(0), first));
    EXPECT_FALSE(carries(faces.at(1), first));
    EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEnabled); // nothing left to remove

    // The group's box removes every custom tag of the axis after the user agrees.
    batch.clear();
    // The faces get different entries, so the group's box has to clear more than one id and more
    // than one face to pass.
    faces.at(0)->setIsTagged(0, true, second, &batch);
    faces.at(1)->setIsTagged(0, true, first, &batch);
    DBController::sharedController().executeSqlQueryByAddingTransaction(batch);
    // These tags were set on the faces directly, not through the model. Without the refresh the
    // group would keep the state from the last untagging, when it was disabled.
    model->refreshStates();
    // One answer is scripted for two toggles. The first toggle uses it up, and the second goes
    // ahead without a scripted answer.
    prompt.answer({1}); // Cancel: nothing changes
    model->toggle(model->index(1, 0));
    EXPECT_TRUE(carries(faces.at(0), second));
    model->toggle(model->index(1, 0)); // Proceed
    EXPECT_FALSE(carries(faces.at(0), second));
    EXPECT_FALSE(carries(faces.at(1), first));
    // Both toggles of the group asked, the cancelled one too; the keyboard toggles of a single
    // entry added no such warning.
    EXPECT_EQ(prompt.alerts.count(QStringLiteral("Warning:")), 2);

    saveRenders(outlines, QStringLiteral("h23-classification"));
}

TEST(ClassificationOutlines, TheUsersOwnEntriesAreAddedRenamedInPlaceAndRemoved)
{
    ImportTestLibrary library;
    ScriptedPrompt prompt;
    ClassificationController &controller = ClassificationController::sharedController();
    controller.reload(DBController::sharedController());
    ASSERT_TRUE(controller.customListForClassificationType(2).isEmpty());
    const QString table = ClassificationController::sqlTaggingTableNameForClassificationType(2);
    const auto storedNames = [&] {
        QStringList names;
        // Collects every column of every row into one list, so the checks for "Retro" depend on
        // neither the name nor the position of the column.
        for (const QStringList &row : rowsOf(QStringLiteral("SELECT * FROM %1;").arg(table)))
            names += row;
        return names;
    };

    ClassificationOutlines outlines;
    outlines.resize(720, 320);
    outlines.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&outlines));
    ClassificationTaggingModel *model = outlines.model(2);
    QTreeView *view = outlines.outline(2);
    ASSERT_EQ(model->rowCount(), 1); // no custom group yet

    // Adding shows the custom group with the new entry's name being edited.
    QTest::mouseClick(outlines.addButton(2), Qt::LeftButton);
    ASSERT_EQ(model->rowCount(), 2);
    ASSERT_EQ(controller.customListForClassificationType(2).size(), 1);
    // The inline editor is a descendant of the view, which findChild searches recursively. It
    // exists while the name is being edited, so a null result means that editing did not start.
    auto *field = view->findChild<QLineEdit *>();
    ASSERT_TRUE(field && field->isVisible());
    // Selects the name given on creation so that typing replaces it instead of adding to it.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Retro"));
    QTest::keyClick(field, Qt::Key_Return);
    // Qt's item delegates commit on Return through a queued call, so the controller has the new
    // name only after the event loop has run.
    ASSERT_TRUE(turnEventLoopUntil([&] {
        return controller.customListForClassificationType(2).first().value("name").toString() == "Retro";
    }, 5000));
    EXPECT_TRUE(storedNames().contains(QStringLiteral("Retro")));
    saveRenders(outlines, QStringLiteral("h31-classification-custom"));

    // A maker entry can be neither edited nor removed; the user's entry can.
    const QModelIndex maker = model->index(0, ClassificationTaggingModel::NameColumn, model->index(0, 0));
    // The first group may have no entries, in which case the index is invalid and there is nothing
    // to check.
    if (maker.isValid()) {
        view->setCurrentIndex(maker);
        EXPECT_FALSE(outlines.removeButton(2)->isEnabled());
        EXPECT_FALSE(model->flags(maker) & Qt::ItemIsEditable);
    }
    // The list was empty at the start, so the one entry added is row 0 of the custom group, which
    // is row 1 at the top level.
    const QModelIndex own = model->index(0, ClassificationTaggingModel::NameColumn, model->index(1, 0));
    view->setCurrentIndex(own);
    EXPECT_TRUE(outlines.removeButton(2)->isEnabled());
    QTest::mouseClick(outlines.removeButton(2), Qt::LeftButton);
    EXPECT_TRUE(controller.customListForClassificationType(2).isEmpty());
    EXPECT_FALSE(storedNames().contains(QStringLiteral("Retro")));
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(prompt.alerts.isEmpty()); // no face carried it: nothing to ask
}

} // namespace classificationoutlines_test

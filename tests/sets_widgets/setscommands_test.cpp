// The sets' windows as the application opens them from its menus and the source list.
#include "../activation/importtestsupport.h"
#include "widgetrenders.h"

#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "sets/classificationtaggingmodel.h"
#include "sets/widgets/classificationoutlines.h"
#include "sets/widgets/setscommands.h"
#include "sets/widgets/smartseteditor.h"
#include "shell/appcontroller.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace setscommands_test {

TEST(SetsCommands, NewSmartSetsGoBesideTheSelectionExceptOnAServer)
{
    createdSharedLibrary();
    const SpecialSet::Ptr sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
    const FontSet::Ptr folder = FontSet::folderWithTitle(QStringLiteral("Folder"), {}, sets.get());
    sets->addSubSet(folder);
    // The inner set gets the folder as its parent and is also added to the folder, so the
    // destination can be found by going up from the set.
    const FontSet::Ptr inner = FontSet::setWithTitle(QStringLiteral("Inner"), {}, folder.get());
    folder->addSubSet(inner);
    const SpecialSet::Ptr library = SpecialSet::specialSetWithTitle(QStringLiteral("Library"), 1);
    const SpecialSet::Ptr server = SpecialSet::specialSetWithTitle(QStringLiteral("Server"), 101);
    // A selected folder takes the new set itself, and a set inside a folder passes it to that
    // folder. The library item and an empty selection both fall back to the root of the sets. A
    // selected server gives null, meaning there is no destination.
    const struct { SourceItemPtr selected; SourceItemPtr destination; } cases[] = {
        {folder, folder}, {inner, folder}, {library, sets}, {nullptr, sets}, {server, nullptr},
    };
    // Compares pointers, so the very same item has to come back, not one with an equal title. The
    // message guards against the case without a selection, which has no title to print.
    for (const auto &c : cases)
        EXPECT_EQ(SetsCommands::smartSetDestination(c.selected, sets), c.destination)
            << (c.selected ? c.selected->title().toStdString() : "none");
}

TEST(SetsCommands, TheMenuAndTheSourceListOpenTheEditorAndTheClassificationPanel)
{
    createdSharedLibrary();
    ScriptedPrompt prompt;
    const FontContainerPtr font = importFile(fixturePath("TypariumSans-Bold.otf"));
    ASSERT_TRUE(font);
    // Declared before the window that holds pointers to them: locals are destroyed in reverse
    // order, so the frame goes first and both controllers outlive it.
    LibraryController library;
    SourcesController sources(&library);
    MainWindowFrame frame(&sources, &library);
    frame.restoreSourceSelection();
    AppController::sharedController()._setIsStartingUp(false);
    auto *commands = new SetsCommands(frame, sources, library);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    // "New Smart Set..." opens the editor as the window's sheet; OK adds and selects the set.
    frame.actionNamed(QStringLiteral("addNewSmartGroup:"))->trigger();
    auto *editor = qobject_cast<SmartSetEditor *>(frame.attachedSheet());
    ASSERT_TRUE(editor);
    EXPECT_FALSE(commands->openSmartSetEditor(nullptr)); // one sheet at a time
    editor->nameField()->setText(QStringLiteral("Bold ones"));
    // The row keeps the criterion and comparison it starts with. The text has to be filled in,
    // since the editor refuses a rule with an empty field.
    editor->rows().first()->textField()->setText(QStringLiteral("Bold"));
    QTest::mouseClick(editor->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(',').toStdString();
    // The sheet may be detached only once the event loop runs, so the test waits up to 5 seconds
    // before it looks at the selection.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !frame.attachedSheet(); }, 5000));
    const SourceItemPtr selected = sources.selectedSet();
    ASSERT_EQ(selected->title(), QStringLiteral("Bold ones"));
    EXPECT_EQ(selected->type(), 6);
    EXPECT_EQ(selected->parent(), sources.normalSetsSet().get());

    // A double click on the smart set opens the editor for it.
    const QModelIndex row = sources.indexForItem(selected.get());
    ASSERT_TRUE(row.isValid());
    QTreeView *view = frame.sourceView();
    // The clicks below go to viewport coordinates, so the row must be scrolled into view first. An
    // empty rectangle would mean that the row is hidden, for example under a collapsed parent.
    view->scrollTo(row);
    ASSERT_FALSE(view->visualRect(row).isEmpty());
    // A real double click: press and release, then the second press.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    // Fetched again, because the earlier pointer belonged to the sheet that has already closed.
    editor = qobject_cast<SmartSetEditor *>(frame.attachedSheet());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("Bold ones"));
    EXPECT_EQ(editor->rows().first()->textField()->text(), QStringLiteral("Bold"));
    // Closes the sheet without saving. The wait that follows matters because a window takes one
    // sheet at a time.
    editor->reject();
    ASSERT_TRUE(turnEventLoopUntil([&] { return !frame.attachedSheet(); }, 5000));

    // "Classify..." shows the panel for the font list's selection.
    ASSERT_TRUE(sources.selectItem(sources.fontsSet()));
    // The font rows may arrive after the source is selected, so the test waits for the first one;
    // index(0, 0) would be invalid in an empty list.
    ASSERT_TRUE(turnEventLoopUntil([&] { return library.rowCount() > 0; }, 5000));
    frame.fontView()->setFocus();
    // Making a row current also selects it in a view that allows selection, which is how
    // selectedFonts() comes to hold one font.
    frame.fontView()->setCurrentIndex(library.index(0, 0));
    ASSERT_EQ(library.selectedFonts().size(), 1);
    frame.actionNamed(QStringLiteral("classifyFonts:"))->trigger();
    ASSERT_TRUE(commands->classificationPanel());
    EXPECT_TRUE(commands->classificationPanel()->isVisible());
    auto *outlines = commands->classificationPanel()->findChild<ClassificationOutlines *>();
    ASSERT_TRUE(outlines);
    // Triggering the action has to hand the list's selection to the outlines; a panel that opens
    // without it would still be visible but have other faces, or none, to classify.
    EXPECT_EQ(outlines->model(1)->fontsToClassify(), library.selectedFonts());
}

} // namespace setscommands_test

/*
 * Checks the window that asks what to do with a font already in the library, first alone and then
 * during a real import. In the second case the import runs on a worker thread and blocks on its
 * question, while the main thread turns the event loop, finds the window and answers it with keys
 * and clicks. The answer then travels back to the worker and into the user defaults, where it
 * decides the remaining files of that import.
 */
#include "../activation/importtestsupport.h"
#include "widgetrenders.h"
#include "eventloop.h"

#include "activation/widgets/importquestiondialog.h"
#include "shell/widgets/widgetprompt.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace importquestiondialog_test {

namespace {

// Looks through the top-level windows and skips hidden ones, so a question already answered is not
// found again. Returns null while no question is open, which lets callers poll it.
ImportQuestionDialog *openQuestion()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ImportQuestionDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

// The application's prompt, with the end-of-import notes recorded instead of shown.
struct RecordingWidgetPrompt : WidgetPrompt
{
    // The prompt in use is global. It is registered for the lifetime of this object and reset to
    // none afterwards, not to an earlier one, so two of these must not overlap.
    RecordingWidgetPrompt() { Prompt::setCurrent(this); }
    ~RecordingWidgetPrompt() override { Prompt::setCurrent(nullptr); }
    int alert(const QString &title, const QString &, const QStringList &, Style) override
    {
        // Returning at once instead of opening a window lets an import finish without anybody to
        // close the note.
        alerts.append(title);
        return 0;
    }
    QStringList alerts;
};

} // namespace

TEST(ImportQuestionDialog, ChoicesFollowTheQuestion)
{
    using K = Prompt::ImportQuestionKind;
    // Kind, preselected, replace allowed; expected choices, checked, replace enabled.
    const struct { K kind; int preselected; bool replaceAllowed; int choices, checked; bool replaceEnabled; } cases[] = {
        {K::SamePath, 1, true, 3, 1, true},
        {K::SamePath, 7, true, 3, 0, true},
        {K::SameFont, 3, true, 4, 3, true},
        {K::SameFont, 1, false, 4, 0, false},
    };
    // A preselected choice that does not exist or is disabled falls back to 0: 7 is no choice for
    // SamePath, and 1 is disabled for SameFont when replacing is not allowed. A usable one, such
    // as 3 for SameFont, is kept.
    for (const auto &c : cases) {
        Prompt::ImportQuestion question;
        question.kind = c.kind;
        question.libraryPath = QStringLiteral("/fonts/library/Sans.otf");
        question.newPath = QStringLiteral("/media/disk/Sans.otf");
        question.title = QStringLiteral("Sans");
        question.preselected = c.preselected;
        question.replaceAllowed = c.replaceAllowed;
        ImportQuestionDialog dialog(question);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.choices()->buttons().size(), c.choices);
        EXPECT_EQ(dialog.choices()->checkedId(), c.checked);
        // Choice 1 is the replacing one. It stays visible when replacing is forbidden and is only
        // disabled, so the last case still counts four choices.
        EXPECT_EQ(dialog.choices()->button(1)->isEnabled(), c.replaceEnabled);
        EXPECT_EQ(dialog.containerView()->topLevelItemCount(), 1);
        EXPECT_TRUE(dialog.continueButton()->isDefault());
        // Escape keeps the preselected (or forced) choice and remembers nothing.
        dialog.forThisImportBox()->setChecked(true);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // For the second case this is 0, not the 7 that was passed in. The ticked box is dropped,
        // because Escape must not settle the following files too.
        EXPECT_EQ(dialog.answer().choice, c.checked);
        EXPECT_FALSE(dialog.answer().forThisImport);
        if (c.kind == K::SameFont && !c.replaceAllowed)
            saveRenders(dialog, QStringLiteral("h23-samefont"));
    }
}

TEST(ImportQuestionDialog, TheImportWorkerWaitsForTheWindowAndKeepsTheAnswerForThisImport)
{
    ImportTestLibrary library;
    RecordingWidgetPrompt prompt;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Starts from 0 so that the 2 found at the end can only come from the answer given below.
    defaults.setInteger(0, QStringLiteral("samePath_importingAdjustments"));
    QTemporaryDir folder;
    importFixtureCopies(folder.path(), {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf", "TypariumPair.ttc"});
    FontController &engine = FontController::sharedController();
    FontController::ImportArguments args;
    args.folders = {folder.path()};
    // One container for each file; the .ttc collection counts once as well.
    ASSERT_EQ(engine.allContainers().size(), 3);
    // Paths are kept in library order, so the comparison at the end also notices a changed order.
    const QStringList before = [&] {
        QStringList ids;
        for (const FontContainerPtr &c : engine.allContainers())
            ids << c->path();
        return ids;
    }();

    // The same files again from a worker: the first asks; "skip" for the rest of this import.
    std::atomic_bool done{false};
    // The import needs a thread of its own: the window is served by this thread's event loop, and
    // an import that waits for an answer here would never get one. The lambda refers to local
    // variables, so the thread has to be joined before they go.
    std::thread worker([&] {
        engine._importFontsInThreadWithArgs(args);
        done = true;
    });
    ASSERT_TRUE(turnEventLoopUntil([] { return openQuestion() != nullptr; }));
    ImportQuestionDialog *dialog = openQuestion();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_FALSE(done.load()); // the worker waits for the window
    QAbstractButton *use = dialog->choices()->button(0);
    use->setFocus();
    // The arrow keys move both focus and check mark within the group, from 0 to 1 and then to 2.
    // The second key goes to whichever button has the focus by then.
    QTest::keyClick(use, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(dialog->choices()->checkedId(), 2);
    QCheckBox *forThisImport = dialog->forThisImportBox();
    QTest::mouseClick(forThisImport, Qt::LeftButton, {}, QPoint(8, forThisImport->height() / 2));
    EXPECT_TRUE(dialog->forThisImportBox()->isChecked());
    // Return presses the default button, which is Continue.
    QTest::keyClick(dialog, Qt::Key_Return);

    // Starts at 1 for the window just answered.
    int windows = 1;
    // A further question is answered as well as counted. Otherwise the worker would wait forever,
    // and the test would hang instead of failing on the count.
    ASSERT_TRUE(turnEventLoopUntil([&] {
        if (ImportQuestionDialog *again = openQuestion()) {
            ++windows; // not expected: answer it and go on
            QTest::keyClick(again, Qt::Key_Return);
        }
        return done.load();
    }));
    // Joined only once the import has finished, so this thread never stops serving windows the
    // worker may need.
    worker.join();
    EXPECT_EQ(windows, 1);
    // The number of the chosen button is what gets stored. It is marked as valid for this import
    // and not as a global setting.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("samePath_importingAdjustments")), 2);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("samePath_useImportAdjustmentsForThisImportingProcess")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("samePath_useGlobalImportingAdjustments")));
    // Skipping neither adds the files a second time nor removes the containers already there.
    EXPECT_EQ(engine.allContainers().size(), 3);
    QStringList after;
    for (const FontContainerPtr &c : engine.allContainers())
        after << c->path();
    EXPECT_EQ(after, before);
}

} // namespace importquestiondialog_test

/*
 * Tests the question asked when a font's name is already active, first as a bare dialog and then
 * as the activation engine raises it. In the engine tests the activation cannot finish until the
 * question is answered, so the test finds the visible dialog among the top-level widgets and sends
 * it keys or clicks. One test runs the activation on a worker thread and turns the event loop
 * here; the other starts it from the main thread and answers from a timer. Each case builds a new
 * library.
 */
#include "../activation/importtestsupport.h"
#include "eventloop.h"
#include "widgetrenders.h"

#include "maintenance/activationalert.h"
#include "maintenance/widgets/activationalertdialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace activationalertdialog_test {

namespace {

// Both files are copies of one fixture, so they carry the same PostScript name, and only the first
// is active when a test begins. The containers are declared after the library, so they are
// released before it.
struct TwoActiveNames
{
    ImportTestLibrary library;
    QString work = QDir::homePath() + QStringLiteral("/fontwork");
    FontContainerPtr active;
    FontContainerPtr incoming;

    TwoActiveNames()
    {
        QDir().mkpath(work + "/p");
        QDir().mkpath(work + "/q");
        QFile::copy(fixturePath("TypariumSans-Bold.otf"), work + "/p/TypariumSans-Bold.otf");
        // A second copy elsewhere: the same PostScript name in a file the engine can activate.
        QFile::copy(fixturePath("TypariumSans-Bold.otf"), work + "/q/TypariumSans-Bold.otf");
        active = importFile(work + "/p/TypariumSans-Bold.otf", true);
        incoming = importFile(work + "/q/TypariumSans-Bold.otf");
    }
    Prompt::AlreadyActiveQuestion question() const
    {
        return {incoming, incoming->fullName(), {active}};
    }
};

// The engine's prompt opens the dialog itself, so a test has to look for it. Hidden dialogs are
// passed over, and null means that no question is open at the moment.
ActivationAlertDialog *openAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<ActivationAlertDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

TEST(ActivationAlertDialog, ButtonTitleAndWarningFollowTheChoice)
{
    TwoActiveNames lib;
    ActivationAlertDialog dialog(lib.question());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.continueButton()->text(), QStringLiteral("Skip"));
    EXPECT_FALSE(dialog.warningLabel()->isVisible());
    EXPECT_EQ(dialog.newContainerView()->model()->rowCount(), 1);
    EXPECT_EQ(dialog.otherContainersView()->model()->rowCount(), 1);

    // Measured while the warning is hidden, so the checks below show the window growing for the
    // warning and coming back to exactly this height.
    const int height = dialog.height();
    dialog.setChoice(ActivationAlert::ActivateAnyway);
    EXPECT_EQ(dialog.continueButton()->text(), QStringLiteral("Activate Anyway"));
    EXPECT_TRUE(dialog.warningLabel()->isVisible());
    EXPECT_GT(dialog.height(), height);
    saveRender(dialog.grab().toImage(), QStringLiteral("h16-alert-%1x.png").arg(dialog.devicePixelRatio()));
    dialog.setChoice(ActivationAlert::Activate);
    EXPECT_EQ(dialog.continueButton()->text(), QStringLiteral("Activate"));
    EXPECT_FALSE(dialog.warningLabel()->isVisible());
    EXPECT_EQ(dialog.height(), height);

    // Neither outline can be squeezed under 100 points.
    QSplitter *splitter = dialog.splitter();
    // Asks for 10 for one outline and the whole height for the other, so the small one is kept up
    // only by its minimum. The second call swaps the two.
    splitter->setSizes({10, splitter->height()});
    EXPECT_GE(dialog.newContainerView()->height(), 100);
    splitter->setSizes({splitter->height(), 10});
    EXPECT_GE(dialog.otherContainersView()->height(), 100);

    // Reveal with the focus outside both outlines does nothing but beep.
    dialog.continueButton()->setFocus();
    dialog.revealInFileManager();
}

TEST(ActivationAlertDialog, TheEngineAsksFromItsWorkerAndEachAnswerActs)
{
    ActivationAlertPrompt prompt;
    // Choice, or -1 for Escape; whether the font is activated; whether the other stays active.
    const struct { int choice; bool activated; bool otherActive; } cases[] = {
        {ActivationAlert::Skip, false, true},
        {-1, false, true},
        {ActivationAlert::ActivateAnyway, true, true},
        {ActivationAlert::Activate, true, false},
    };
    for (const auto &c : cases) {
        TwoActiveNames lib;
        // The worker writes result before done, so a true done means that result is final. The
        // worker holds references to both and to lib, hence the join before the case ends.
        std::atomic_bool done{false};
        std::atomic_bool result{false};
        std::thread worker([&] {
            bool sameWay = false;
            result = FontController::sharedController()._activateContainerAfterQueryUser(
                ActivationObject(lib.incoming), &sameWay);
            done = true;
        });
        // The worker is blocked until the question is answered, and the dialog belongs to this
        // thread, so the wait has to run the event loop.
        ASSERT_TRUE(turnEventLoopUntil([] { return openAlert() != nullptr; }));
        ActivationAlertDialog *dialog = openAlert();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        if (c.choice < 0) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // Skip with the space bar, then down to the wanted answer with the arrow keys.
            QRadioButton *skip = dialog->findChildren<QRadioButton *>().at(0);
            skip->setFocus();
            QTest::keyClick(skip, Qt::Key_Space);
            EXPECT_EQ(dialog->continueButton()->text(), QStringLiteral("Skip"));
            // The focus moves along with the selected radio button, so each press goes to the
            // widget focused now and not to the Skip button.
            for (int step = 0; step < c.choice; ++step)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(dialog->continueButton()->text(), ActivationAlert::continueTitle(c.choice));
            QTest::keyClick(dialog, Qt::Key_Return);
        }
        ASSERT_TRUE(turnEventLoopUntil([&] { return done.load(); }));
        worker.join();
        EXPECT_EQ(result.load(), c.activated) << c.choice;
        EXPECT_EQ(lib.active->isActive(), c.otherActive) << c.choice;
        if (c.choice >= 0) {
            EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(
                          QStringLiteral("wayToSolveMultipleActivePsNames")),
                      c.choice);
        }
        QApplication::processEvents();
    }
}

// The main thread waits for the activation (the wait of a caller that needs the result)
// while the worker asks; the question takes clicks and keys all the same.
TEST(ActivationAlertDialog, AnsweredByClicksAndKeysWhileTheMainThreadWaitsForTheActivation)
{
    ActivationAlertPrompt prompt;
    enum class Input { ClickActivate, KeysActivateAnyway, Escape };
    const struct { Input input; bool activated; bool otherActive; } cases[] = {
        {Input::ClickActivate, true, false},
        {Input::KeysActivateAnyway, true, true},
        {Input::Escape, false, true},
    };
    for (const auto &c : cases) {
        TwoActiveNames lib;
        bool answered = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            ActivationAlertDialog *dialog = openAlert();
            if (answered || !dialog)
                return;
            // Set before the wait below, which runs the event loop and lets this timer fire again;
            // a second pass would otherwise send the input twice.
            answered = true;
            if (!QTest::qWaitForWindowExposed(dialog))
                return;
            const QList<QRadioButton *> radios = dialog->findChildren<QRadioButton *>();
            switch (c.input) {
            case Input::ClickActivate:
                QTest::mouseClick(radios.at(ActivationAlert::Activate), Qt::LeftButton);
                QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
                break;
            case Input::KeysActivateAnyway:
                // Down starts from Skip, so two presses reach Activate Anyway. The keys go to the
                // window, which hands them to its focus widget as it does with keys from the
                // keyboard.
                radios.at(ActivationAlert::Skip)->click();
                radios.at(ActivationAlert::Skip)->setFocus();
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Down);
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Down);
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
                break;
            case Input::Escape:
                QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
                break;
            }
        });
        answer.start(20);
        // Ends a wait the input could not end, so that the case fails instead of hanging.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (ActivationAlertDialog *dialog = openAlert())
                dialog->done(QDialog::Rejected);
        });
        guard.start(20000);

        // Expected to be true in the Escape case as well, so the result does not tell whether the
        // font was activated; the isActive checks below do.
        ASSERT_TRUE(FontController::sharedController().activateContainers({lib.incoming}, true));
        answer.stop();
        // A single-shot timer is inactive once it has fired, so this shows that the input closed
        // the dialog and not the guard.
        EXPECT_TRUE(guard.isActive()) << "the question was not answered by its input";
        EXPECT_EQ(lib.incoming->isActive(), c.activated) << int(c.input);
        EXPECT_EQ(lib.active->isActive(), c.otherActive) << int(c.input);
        QApplication::processEvents();
    }
}

} // namespace activationalertdialog_test

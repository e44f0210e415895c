// What a new user does with fonts that are there twice, in the running application: a
// duplicate removed from the Conflicts view, a font removed from the library with Ctrl+Delete,
// and a copy of a system font activated. What goes leaves every program (fc-list) and does
// not come back at the next start; a font the system keeps active is never doubled.
#include "../activation/scriptedprompt.h"
#include "runningapp.h"
#include "testenv.h"

#include "activation/fontcontroller.h"
#include "library/fontcontainer.h"
#include "browser/librarycontroller.h"
#include "browser/sourcescontroller.h"
#include "maintenance/widgets/activationalertdialog.h"
#include "maintenance/widgets/conflictsview.h"
#include "maintenance/conflictmodel.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/widgetprompt.h"
#include "additions/userdefaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace duplicates_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

QString copyInto(const QString &folder, const char *name)
{
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + QLatin1String(name);
    EXPECT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture(name)), target)) << name;
    return target;
}

MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

void waitForEngine()
{
    EXPECT_TRUE(waitUntil([] { return !FontController::sharedController().isWorking(); }));
    QTest::qWait(50);
}

// The files fontconfig lists for a PostScript name, as another program sees them.
QStringList registeredFiles(const QString &psName)
{
    QProcess process;
    process.start(QStringLiteral("fc-list"),
                  {QStringLiteral(":postscriptname=") + psName, QStringLiteral("--format"), QStringLiteral("%{file}\n")});
    EXPECT_TRUE(process.waitForFinished(60000));
    QStringList files = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    files.sort();
    return files;
}

FontContainerList containersNamed(const QString &psName)
{
    FontContainerList found;
    for (const FontContainerPtr &container : FontController::sharedController().allContainers())
        if (container->psNames().contains(psName))
            found.append(container);
    return found;
}

// The first row, below `parent` too, whose name column shows text starting so.
QModelIndex rowStarting(QAbstractItemView *view, const QString &text, const QModelIndex &parent = {})
{
    QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column)
            if (model->index(row, column, parent).data().toString().startsWith(text))
                return model->index(row, column, parent);
        if (const QModelIndex below = rowStarting(view, text, model->index(row, 0, parent)); below.isValid())
            return below;
    }
    return {};
}

void click(QAbstractItemView *view, const QModelIndex &index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The row of the library list that shows this container.
QModelIndex rowOf(QTreeView *list, const FontContainerPtr &container)
{
    auto *model = qobject_cast<LibraryController *>(list->model());
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->rowAt(model->index(row, 0)) == container)
            return model->index(row, RunningApp::columnOf(list, QStringLiteral("main")));
    return {};
}

// The library's "Fonts" item clicked, the container's row clicked, then Activate; `before`
// runs just before, once nothing is waited for any more.
void activateInList(MainWindowFrame *frame, const FontContainerPtr &container,
                    const std::function<void()> &before = {})
{
    // Brought forward as a click on it would, so that its keys and commands reach it.
    frame->raise();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    auto *sources = qobject_cast<SourcesController *>(frame->sourceView()->model());
    ASSERT_TRUE(sources);
    click(frame->sourceView(), sources->indexForItem(sources->fontsSet().get()));
    QTreeView *list = frame->fontView();
    ASSERT_TRUE(waitUntil([&] { return rowOf(list, container).isValid(); }));
    click(list, rowOf(list, container));
    list->setFocus();
    QAction *activate = frame->actionNamed(QStringLiteral("activateSelection:"));
    ASSERT_TRUE(activate);
    frame->validateAll();
    ASSERT_TRUE(activate->isEnabled());
    if (before)
        before();
    activate->trigger();
}

// A check box or radio button of the conflicts outline, toggled from the keyboard.
void pressSpaceOn(QTreeView *outline, const QModelIndex &index)
{
    const QModelIndex status = index.siblingAtColumn(ConflictModel::StatusColumn);
    outline->setFocus();
    outline->setCurrentIndex(status);
    QTest::keyClick(outline, Qt::Key_Space);
}

QPushButton *buttonTitled(QWidget *in, const char *title)
{
    for (QPushButton *button : in->findChildren<QPushButton *>())
        if (button->text() == QLatin1String(title) && button->isVisible())
            return button;
    return nullptr;
}

// The next message box, answered with the button of this title once `look` has seen it.
void answerMessageBox(const char *button, const std::function<void(QMessageBox *)> &look)
{
    QTimer::singleShot(0, qApp, [=] {
        QMessageBox *box = nullptr;
        if (!waitUntil([&] { return (box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())); }))
            return;
        look(box);
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == QLatin1String(button))
                QTest::mouseClick(candidate, Qt::LeftButton);
    });
}

} // namespace

// Two copies of one font, the active one of them removed in the Conflicts view after a
// question that names it; Invert Versions asks with a question sign. The removed copy is no
// longer registered (fc-list lists nothing of it) and the next start does not bring it back.
TEST(UserPathsDuplicates, AnActiveDuplicateRemovedInTheConflictsViewStaysGone)
{
    const QString first = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumTest-Regular.ttf");
    const QString second = copyInto(QDir::homePath() + QStringLiteral("/Copies"), "TypariumTest-Regular.ttf");
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The second file of the same font is imported as a duplicate, as the import asks.
    defaults.setInteger(3, QStringLiteral("sameFont_importingAdjustments"));
    defaults.setBool(true, QStringLiteral("sameFont_useGlobalImportingAdjustments"));
    const QString psName = QStringLiteral("TypariumTest-Regular");
    QString removed;
    runApplication({first, second}, [&](ApplicationDelegate &) {
        waitForEngine();
        FontContainerList copies = containersNamed(psName);
        ASSERT_EQ(copies.size(), 2);
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        // One of them activated by the user.
        const FontContainerPtr active = copies[1];
        const FontContainerPtr inactive = copies[0];
        activateInList(frame, active);
        ASSERT_TRUE(waitUntil([&] { return active->isActive(); }));
        waitForEngine();
        ASSERT_FALSE(inactive->isActive());
        removed = active->path();
        ASSERT_EQ(registeredFiles(psName).size(), 1);

        QTreeView *sources = frame->sourceView();
        click(sources, rowStarting(sources, QStringLiteral("Conflicts")));
        auto *view = frame->findChild<ConflictsView *>();
        ASSERT_TRUE(view);
        ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
        view->kindSelector()->setCurrentIndex(0);
        QPushButton *search = buttonTitled(view, "Search");
        ASSERT_TRUE(search);
        QTest::mouseClick(search, Qt::LeftButton);
        QTreeView *outline = view->outline();
        ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount() == 1; }));
        outline->expandAll();

        // Invert Versions asks, with a question sign, not an error's.
        auto *prompt = new WidgetPrompt;
        Prompt::setCurrent(prompt);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        answerMessageBox("Cancel", [&](QMessageBox *box) { icon = box->icon(); });
        QPushButton *invert = buttonTitled(view, "Invert Versions");
        ASSERT_TRUE(invert && invert->isEnabled());
        QTest::mouseClick(invert, Qt::LeftButton);
        EXPECT_EQ(icon, QMessageBox::Question);
        Prompt::setCurrent(nullptr);
        delete prompt;

        // The group's check box, then the radio button of the inactive copy, to keep it
        // (each change redraws the outline: its rows are looked up again).
        pressSpaceOn(outline, view->model()->index(0, 0));
        const auto keptRow = [&] {
            const QModelIndex group = view->model()->index(0, 0);
            for (int row = 0; row < view->model()->rowCount(group); ++row)
                if (view->model()->containerAt(view->model()->index(row, 0, group)) == inactive)
                    return view->model()->index(row, 0, group);
            return QModelIndex();
        };
        ASSERT_TRUE(keptRow().isValid());
        pressSpaceOn(outline, keptRow());
        EXPECT_EQ(keptRow().siblingAtColumn(ConflictModel::StatusColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(view->model()->index(0, ConflictModel::StatusColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        ASSERT_TRUE(view->removeDuplicatesButton()->isEnabled());

        // Remove Duplicates asks with a question sign too; Cancel keeps everything.
        prompt = new WidgetPrompt;
        Prompt::setCurrent(prompt);
        icon = QMessageBox::NoIcon;
        answerMessageBox("Cancel", [&](QMessageBox *box) { icon = box->icon(); });
        QTest::mouseClick(view->removeDuplicatesButton(), Qt::LeftButton);
        EXPECT_EQ(icon, QMessageBox::Question);
        EXPECT_EQ(view->model()->rowCount(), 1);
        Prompt::setCurrent(nullptr);
        delete prompt;

        ScriptedPrompt asked;
        QTest::mouseClick(view->removeDuplicatesButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount() == 0; }));
        waitForEngine();
        // It asked first, naming the font that goes.
        ASSERT_FALSE(asked.askedAlerts().isEmpty());
        EXPECT_TRUE(asked.askedAlerts().first().message.contains(removed)) << asked.askedAlerts().first().message.toStdString();
        EXPECT_FALSE(FontController::sharedController().containerForPath(removed));
        EXPECT_TRUE(FontController::sharedController().containerForPath(inactive->path()));
        EXPECT_EQ(registeredFiles(psName), QStringList()) << registeredFiles(psName).join(u' ').toStdString();
    });
    // The next start finds nothing of it.
    TestIsolation::resetAsAtRestart();
    runApplication({}, [&](ApplicationDelegate &) {
        waitForEngine();
        EXPECT_FALSE(FontController::sharedController().containerForPath(removed));
        EXPECT_EQ(containersNamed(psName).size(), 1);
        EXPECT_EQ(registeredFiles(psName), QStringList());
    });
}

// Ctrl+Delete on an active font in the list takes it out of the library and out of every
// program, whatever "deactivateAfterRemove" says (it is off); the next start finds nothing of
// it.
TEST(UserPathsDuplicates, AFontRemovedFromTheLibraryIsNoLongerActiveAnywhere)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    const QString psName = QStringLiteral("TypariumSans-Bold");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForEngine();
        ASSERT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("deactivateAfterRemove")));
        const FontContainerPtr container = FontController::sharedController().containerForPath(font);
        ASSERT_TRUE(container);
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        activateInList(frame, container);
        ASSERT_TRUE(waitUntil([&] { return container->isActive(); }));
        waitForEngine();
        ASSERT_EQ(registeredFiles(psName).size(), 1);
        QTreeView *list = frame->fontView();
        click(list, rowOf(list, container));
        list->setFocus();
        ScriptedPrompt asked;
        QTest::keyClick(list, Qt::Key_Delete, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return !FontController::sharedController().containerForPath(font); }));
        waitForEngine();
        ASSERT_FALSE(asked.askedAlerts().isEmpty()) << "removing from the library asks first";
        EXPECT_EQ(registeredFiles(psName), QStringList());
    });
    TestIsolation::resetAsAtRestart();
    runApplication({}, [&](ApplicationDelegate &) {
        waitForEngine();
        EXPECT_TRUE(containersNamed(psName).isEmpty());
        EXPECT_EQ(registeredFiles(psName), QStringList());
    });
}

// A copy of a font the system keeps active (a font folder fontconfig's configuration names)
// asks the already-active question; "deactivate the fonts below" cannot be done, so it is
// neither offered nor preselected, even when it was the last answer, and Return skips it:
// fontconfig lists the font once.
TEST(UserPathsDuplicates, ActivatingACopyOfASystemFontNeverDoublesIt)
{
    const QString root = QDir::cleanPath(QDir::homePath() + QStringLiteral("/.."));
    const QString system = copyInto(root + QStringLiteral("/texmf/fonts/opentype"), "TypariumSans-Bold.otf");
    const QString conf = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/fontconfig/conf.d");
    QDir().mkpath(conf);
    QFile file(conf + QStringLiteral("/65-fonts-texmf.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n  <dir>" + QFile::encodeName(root + QStringLiteral("/texmf/fonts")) + "</dir>\n</fontconfig>\n");
    file.close();
    const QString own = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    const QString psName = QStringLiteral("TypariumSans-Bold");
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(3, QStringLiteral("sameFont_importingAdjustments"));
    defaults.setBool(true, QStringLiteral("sameFont_useGlobalImportingAdjustments"));
    // The last answer to the question was "Activate".
    defaults.setInteger(1, QStringLiteral("wayToSolveMultipleActivePsNames"));
    runApplication({own}, [&](ApplicationDelegate &) {
        waitForEngine();
        const FontContainerPtr copy = FontController::sharedController().containerForPath(own);
        ASSERT_TRUE(copy);
        ASSERT_FALSE(copy->isActive());
        ASSERT_EQ(registeredFiles(psName), QStringList{system});

        ActivationAlertPrompt alerts;
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        // The question is answered from the loop the activation turns while it waits.
        bool answered = false;
        const auto answer = [&] {
            QPointer<ActivationAlertDialog> dialog;
            ASSERT_TRUE(waitUntil([&] {
                for (QWidget *window : QApplication::topLevelWidgets())
                    if (auto *shown = qobject_cast<ActivationAlertDialog *>(window); shown && shown->isVisible())
                        dialog = shown;
                return !dialog.isNull();
            }));
            QRadioButton *deactivateOthers = nullptr;
            QRadioButton *skip = nullptr;
            for (QRadioButton *radio : dialog->findChildren<QRadioButton *>()) {
                if (radio->text().startsWith(QLatin1String("Activate:")))
                    deactivateOthers = radio;
                if (radio->text().startsWith(QLatin1String("Skip")))
                    skip = radio;
            }
            ASSERT_TRUE(deactivateOthers && skip);
            EXPECT_FALSE(deactivateOthers->isEnabled());
            EXPECT_FALSE(deactivateOthers->isChecked());
            EXPECT_TRUE(skip->isChecked());
            QTest::keyClick(dialog, Qt::Key_Return);
            EXPECT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); }));
            answered = true;
        };
        activateInList(frame, copy, [&] { QTimer::singleShot(0, qApp, answer); });
        ASSERT_TRUE(waitUntil([&] { return answered; }));
        waitForEngine();
        EXPECT_FALSE(copy->isActive());
        EXPECT_EQ(registeredFiles(psName), QStringList{system});
    });
}

// A group of three with the second copy kept: Remove Duplicates shows its sheet over the
// window while it works, the kept copy cannot be changed meanwhile, and the first and the
// third copy leave the library while the second stays.
TEST(UserPathsDuplicates, RemovingDuplicatesIsModalAndKeepsTheVersionItStartedWith)
{
    QStringList copies;
    for (const char *folder : {"/A", "/B", "/C"})
        copies << copyInto(QDir::homePath() + QLatin1String(folder), "TypariumTest-Regular.ttf");
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(3, QStringLiteral("sameFont_importingAdjustments"));
    defaults.setBool(true, QStringLiteral("sameFont_useGlobalImportingAdjustments"));
    runApplication(copies, [&](ApplicationDelegate &) {
        waitForEngine();
        ASSERT_EQ(containersNamed(QStringLiteral("TypariumTest-Regular")).size(), 3);
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        QTreeView *sources = frame->sourceView();
        click(sources, rowStarting(sources, QStringLiteral("Conflicts")));
        auto *view = frame->findChild<ConflictsView *>();
        ASSERT_TRUE(view && waitUntil([&] { return view->isVisible(); }));
        view->kindSelector()->setCurrentIndex(0);
        QTest::mouseClick(buttonTitled(view, "Search"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount() == 1; }));
        QTreeView *outline = view->outline();
        outline->expandAll();
        const auto memberIn = [&](const char *folder) {
            const QModelIndex group = view->model()->index(0, 0);
            for (int row = 0; row < view->model()->rowCount(group); ++row) {
                const QModelIndex member = view->model()->index(row, 0, group);
                if (view->model()->containerAt(member)->path().contains(QLatin1String(folder)))
                    return member;
            }
            return QModelIndex();
        };
        const auto kept = [&](const char *folder) {
            return memberIn(folder).siblingAtColumn(ConflictModel::StatusColumn).data(Qt::CheckStateRole).toInt()
                   == Qt::Checked;
        };
        // The context menu: with nothing selected it heads with the system fonts' warning, as
        // with a selection of system fonts only; with a copy of the user's selected, it does not.
        const auto contextMenuTitles = [&] {
            QStringList titles;
            QTimer::singleShot(0, qApp, [&] {
                QMenu *menu = nullptr;
                if (!waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }))
                    return;
                for (QAction *action : menu->actions())
                    titles << (action->isSeparator() ? QStringLiteral("-")
                                                     : action->text() + (action->isEnabled() ? "" : " (off)"));
                menu->close();
            });
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), outline->viewport()->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(outline->viewport(), &menuKey);
            return titles;
        };
        outline->clearSelection();
        const QStringList none = contextMenuTitles();
        ASSERT_GE(none.size(), 3);
        EXPECT_EQ(none.mid(0, 3), (QStringList{QStringLiteral("Warning: System Fonts (off)"), QStringLiteral("-"),
                                               QStringLiteral("Activate (off)")}));
        click(outline, memberIn("/C/"));
        EXPECT_EQ(contextMenuTitles().value(0), QStringLiteral("Activate"));

        pressSpaceOn(outline, view->model()->index(0, 0));
        pressSpaceOn(outline, memberIn("/B/"));
        ASSERT_TRUE(kept("/B/"));
        ASSERT_TRUE(view->removeDuplicatesButton()->isEnabled());

        ScriptedPrompt asked;
        view->removeDuplicatesButton()->setFocus();
        QTest::keyClick(view->removeDuplicatesButton(), Qt::Key_Space);
        // The sheet is up over the window until the removal ends.
        QDialog *sheet = view->removalSheet();
        ASSERT_TRUE(sheet);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_EQ(QApplication::activeModalWidget(), sheet);
        ASSERT_TRUE(sheet->findChild<QLabel *>());
        EXPECT_EQ(sheet->findChild<QLabel *>()->text(), QStringLiteral("Resolving Duplicate Conflicts..."));
        // Escape does not take it away.
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(sheet->isVisible());
        // Another copy chosen meanwhile is refused: the removal goes on with the one it took.
        pressSpaceOn(outline, memberIn("/A/"));
        EXPECT_TRUE(kept("/B/"));
        EXPECT_FALSE(kept("/A/"));
        ASSERT_TRUE(waitUntil([&] { return !view->removalSheet() && view->model()->rowCount() == 0; }));
        waitForEngine();
        FontController &engine = FontController::sharedController();
        EXPECT_FALSE(engine.containerForPath(copies[0]));
        EXPECT_TRUE(engine.containerForPath(copies[1]));
        EXPECT_FALSE(engine.containerForPath(copies[2]));
        // The files stay: the trash box was off.
        for (const QString &copy : copies)
            EXPECT_TRUE(QFile::exists(copy)) << copy.toStdString();
    });
}

} // namespace duplicates_test

// What the running application says where it used to say nothing: a damaged or missing font
// explains itself in the list, the information pane and at its box; commands follow what the
// window shows; Show in File Manager without a file manager says so.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "browser/selectiontally.h"
#include "browser/widgets/toolbar.h"
#include "inspect/informationrow.h"
#include "inspect/quickpreview.h"
#include "inspect/widgets/informationpane.h"
#include "inspect/widgets/informationpanel.h"
#include "library/prompt.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include "shell/widgets/statusline.h"
#include "additions/userdefaults.h"

#include <QAction>
#include <QHelpEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>

namespace explained_test {

using namespace ShellPaths;
using RunningApp::runApplication;
using RunningApp::waitForEngine;

namespace {

// Keeps every alert and answers it with its first button.
class KeepingPrompt : public Prompt
{
public:
    KeepingPrompt() { Prompt::setCurrent(this); }
    ~KeepingPrompt() override { Prompt::setCurrent(nullptr); }
    int alert(const QString &title, const QString &message, const QStringList &buttons, Style) override
    {
        asked.append({title, message, buttons});
        return 0;
    }
    struct Asked {
        QString title, message;
        QStringList buttons;
    };
    QList<Asked> asked;
    bool saidSomething(const QString &part) const
    {
        return std::any_of(asked.cbegin(), asked.cend(), [&](const Asked &a) { return a.message.contains(part); });
    }
};

QModelIndex cellOf(QTreeView *list, const QString &title, const char *column)
{
    const QModelIndex row = rowShowing(list, title);
    return row.isValid() ? row.siblingAtColumn(RunningApp::columnOf(list, QString::fromLatin1(column))) : QModelIndex();
}

// The tooltip a pause of the mouse over the cell shows; empty when none.
QString tooltipOver(QTreeView *list, const QModelIndex &cell)
{
    QToolTip::hideText();
    // The row as drawn: its files are looked at as it is painted.
    list->scrollTo(cell);
    list->viewport()->grab();
    QTest::qWait(20);
    const QPoint at = list->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Those of the toolbar's items that are on.
QStringList enabledToolbarItems(MainToolbar *toolbar, const QStringList &items)
{
    QStringList enabled;
    for (const QString &item : items)
        if (QAction *action = toolbar->itemAction(item); action && action->isEnabled())
            enabled.append(item);
    return enabled;
}

// The library's Fonts item shown in the front window, once it lists the font.
void showFonts(MainWindowFrame *frame, const QString &font)
{
    activate(frame);
    QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
    ASSERT_TRUE(sources);
    click(sources, rowShowing(sources, QStringLiteral("Fonts")));
    ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, font); })) << font.toStdString();
}

// The application started with Typarium Sans, its row shown in the library's Fonts.
void withOneFontShown(const std::function<void(MainWindowFrame *, QTreeView *)> &steps)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(showFonts(frame, QStringLiteral("Typarium Sans")));
        steps(frame, frame->fontView());
    });
}

QString paneValue(MainWindowFrame *frame, const QString &title)
{
    for (const InformationRow &row : frame->informationPane()->panel()->rows())
        if (row.title() == title)
            return row.text();
    return {};
}

} // namespace

// A font cut short and one whose file went away are drawn red; each says why: the name's
// tooltip, the information pane (with Relocate Moved Fonts for the missing one, which runs the
// command), a click on the box that cannot switch it, and Activate in the toolbar.
TEST(UserPathsShell, ADamagedOrMissingFontSaysWhyWhereverTheUserLooks)
{
    const QString fonts = QDir::homePath() + QStringLiteral("/Fonts");
    const QString cut = copyInto(fonts, "TypariumCut-Bold.otf");
    const QString gone = copyInto(fonts, "TypariumTest-Regular.ttf");
    runApplication({fonts}, [&](ApplicationDelegate &) {
        waitForImports();
        ASSERT_TRUE(FontController::sharedController().containerForPath(cut));
        ASSERT_TRUE(FontController::sharedController().containerForPath(gone));
    });
    ASSERT_TRUE(QFile::remove(gone));
    TestIsolation::resetAsAtRestart();

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(showFonts(frame, QStringLiteral("Typarium Test")));
        QTreeView *list = frame->fontView();
        KeepingPrompt prompt;

        // The list: its rows are drawn and their files looked at first.
        const QString cutShort = QStringLiteral("The file ends before the tables it lists");
        const QString missing = QStringLiteral("The file is missing: ") + gone;
        QString cutTip;
        QString goneTip;
        EXPECT_TRUE(waitUntil([&] {
            cutTip = tooltipOver(list, cellOf(list, QStringLiteral("Typarium Sans"), "main"));
            goneTip = tooltipOver(list, cellOf(list, QStringLiteral("Typarium Test"), "main"));
            return cutTip.contains(cutShort) && goneTip.contains(missing);
        })) << cutTip.toStdString() << " / " << goneTip.toStdString();

        // The pane of the missing one, and its command.
        click(list, cellOf(list, QStringLiteral("Typarium Test"), "main"));
        ASSERT_TRUE(waitUntil([&] { return paneValue(frame, QStringLiteral("Conflict Type")).contains(missing); }))
            << paneValue(frame, QStringLiteral("Conflict Type")).toStdString();
        QPushButton *relocate = frame->informationPane()->relocateButton();
        ASSERT_TRUE(relocate->isVisible());
        QTest::mouseClick(relocate, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return prompt.saidSomething(QStringLiteral("check if all font paths are valid")); }));
        waitForEngine();

        // The damaged one in the pane, without the command.
        click(list, cellOf(list, QStringLiteral("Typarium Sans"), "main"));
        ASSERT_TRUE(waitUntil([&] { return paneValue(frame, QStringLiteral("Conflict Type")).contains(cutShort); }));
        EXPECT_FALSE(relocate->isVisible());

        // Its box takes no click of its own: it says why.
        prompt.asked.clear();
        const QModelIndex box = cellOf(list, QStringLiteral("Typarium Sans"), "status");
        ASSERT_TRUE(box.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(box).center());
        ASSERT_TRUE(waitUntil([&] { return prompt.saidSomething(cutShort); }));
        EXPECT_TRUE(prompt.asked.first().title.contains(QStringLiteral("Typarium Sans"))) << prompt.asked.first().title.toStdString();
        EXPECT_EQ(prompt.asked.first().buttons, QStringList{QStringLiteral("OK")});

        // Activate in the toolbar, with the missing one selected, says why and offers the search.
        prompt.asked.clear();
        click(list, cellOf(list, QStringLiteral("Typarium Test"), "main"));
        QAction *activateItem = frame->mainToolbar()->itemAction(QStringLiteral("activate"));
        ASSERT_TRUE(activateItem);
        ASSERT_TRUE(activateItem->isEnabled());
        activateItem->trigger();
        ASSERT_TRUE(waitUntil([&] { return prompt.saidSomething(missing); }));
        EXPECT_TRUE(prompt.asked.first().buttons.contains(QStringLiteral("Relocate Moved Fonts...")));
    });
}

// With the store shown, the list's commands in the toolbar are off and the status line tells
// nothing of the list; back at the library they are on again with the list's counts. A search
// that leaves the selected row out turns Information off.
TEST(UserPathsShell, TheCommandsAndTheStatusLineFollowWhatTheWindowShows)
{
    const QString fonts = QDir::homePath() + QStringLiteral("/Fonts");
    copyInto(fonts, "TypariumSans-Bold.otf");
    copyInto(fonts, "TypariumTest-Regular.ttf");
    runApplication({fonts}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(showFonts(frame, QStringLiteral("Typarium Sans")));
        QTreeView *sources = findIn<QTreeView>(frame, "sourceList");
        QTreeView *list = frame->fontView();
        click(list, cellOf(list, QStringLiteral("Typarium Sans"), "main"));
        MainToolbar *toolbar = frame->mainToolbar();
        const QStringList items{QStringLiteral("activate"), QStringLiteral("information"), QStringLiteral("slideshow"),
                                QStringLiteral("revealInFinder")};
        const auto enabledItems = [&] { return enabledToolbarItems(toolbar, items); };
        auto *status = frame->statusBar()->findChild<StatusLine *>(QStringLiteral("statusText"));
        ASSERT_TRUE(status);
        ASSERT_TRUE(waitUntil([&] { return enabledItems() == items; })) << enabledItems().join(u' ').toStdString();
        const QString counts = status->text();
        EXPECT_TRUE(counts.contains(QStringLiteral("Fonts"))) << counts.toStdString();

        click(sources, rowShowing(sources, QStringLiteral("Font Store")));
        EXPECT_TRUE(waitUntil([&] { return enabledItems().isEmpty(); })) << enabledItems().join(u' ').toStdString();
        EXPECT_EQ(status->text(), QString());

        click(sources, rowShowing(sources, QStringLiteral("Fonts")));
        ASSERT_TRUE(waitUntil([&] { return libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        click(list, cellOf(list, QStringLiteral("Typarium Sans"), "main"));
        EXPECT_TRUE(waitUntil([&] { return enabledItems() == items; })) << enabledItems().join(u' ').toStdString();
        EXPECT_TRUE(waitUntil([&] { return status->text() == counts; })) << status->text().toStdString();

        auto *field = findIn<QLineEdit>(frame, "searchField");
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Regular"));
        ASSERT_TRUE(waitUntil([&] { return !libraryShows(frame, QStringLiteral("Typarium Sans")); }));
        EXPECT_TRUE(waitUntil([&] { return !toolbar->itemAction(QStringLiteral("information"))->isEnabled(); }));
        EXPECT_FALSE(frame->actionWithTag(103)->isEnabled()) << "Font > Information";
    });
}

// A start into a library with nothing selected in its list: the commands on the selected
// files are off, and no table of the rows was made to learn it (a walk of every row and face
// before the window shows); a click on a row turns them on.
TEST(UserPathsShell, AStartWithNothingSelectedHasTheFileCommandsOff)
{
    const QString fonts = QDir::homePath() + QStringLiteral("/Fonts");
    copyInto(fonts, "TypariumSans-Bold.otf");
    copyInto(fonts, "TypariumTest-Regular.ttf");
    runApplication({fonts}, [&](ApplicationDelegate &) { waitForImports(); });
    const quint64 tablesBefore = SelectionTally::madeCount();
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        EXPECT_EQ(SelectionTally::madeCount(), tablesBefore);
        ASSERT_NO_FATAL_FAILURE(showFonts(frame, QStringLiteral("Typarium Sans")));
        QTreeView *list = frame->fontView();
        ASSERT_TRUE(list->selectionModel()->selectedRows().isEmpty());
        MainToolbar *toolbar = frame->mainToolbar();
        const QStringList items{QStringLiteral("activate"), QStringLiteral("revealInFinder")};
        const auto enabledItems = [&] { return enabledToolbarItems(toolbar, items); };
        EXPECT_TRUE(enabledItems().isEmpty()) << enabledItems().join(u' ').toStdString();
        click(list, cellOf(list, QStringLiteral("Typarium Sans"), "main"));
        EXPECT_TRUE(waitUntil([&] { return enabledItems() == items; })) << enabledItems().join(u' ').toStdString();
    });
}

// Show in File Manager when no program can show files (no file manager on the session bus,
// no xdg-open on the path) says so.
TEST(UserPathsShell, ShowInFileManagerWithoutAFileManagerSaysSo)
{
    withOneFontShown([&](MainWindowFrame *frame, QTreeView *list) {
        click(list, cellOf(list, QStringLiteral("Typarium Sans"), "main"));
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir empty;
        qputenv("PATH", empty.path().toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PATH", path); });
        KeepingPrompt prompt;
        QAction *reveal = frame->mainToolbar()->itemAction(QStringLiteral("revealInFinder"));
        ASSERT_TRUE(reveal && reveal->isEnabled());
        reveal->trigger();
        ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); })) << "nothing was said";
        EXPECT_TRUE(prompt.asked.first().message.contains(QStringLiteral("No file manager is installed")))
            << prompt.asked.first().message.toStdString();
    });
}

// Space on a row that has the focus but is not selected opens nothing (no empty preview);
// with the row selected it shows the preview of its file, and Space again closes it.
TEST(UserPathsShell, SpaceOnlyPreviewsASelectedRow)
{
    withOneFontShown([&](MainWindowFrame *, QTreeView *list) {
        const QModelIndex row = cellOf(list, QStringLiteral("Typarium Sans"), "main");
        list->setFocus();
        list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Clear);
        ASSERT_TRUE(list->selectionModel()->selectedRows().isEmpty());
        QTest::keyClick(list, Qt::Key_Space);
        QTest::qWait(200);
        EXPECT_FALSE(QuickPreviewController::shared().isVisible()) << "a preview of nothing opened";

        click(list, row);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_TRUE(waitUntil([] { return QuickPreviewController::shared().isVisible(); }));
        QTest::keyClick(list, Qt::Key_Space);
        EXPECT_TRUE(waitUntil([] { return !QuickPreviewController::shared().isVisible(); }));
    });
}

// The command line tells what --hidden does, and no more: a start at log-in shows the window
// (the log-in entry passes no --hidden).
TEST(UserPathsShell, TheHelpSaysWhatHiddenDoes)
{
    QProcess typarium;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    typarium.setProcessEnvironment(environment);
    typarium.start(QStringLiteral(TYPARIUM_APP_BUILD_DIR "/typarium"), {QStringLiteral("--help")});
    ASSERT_TRUE(typarium.waitForFinished(30000));
    EXPECT_EQ(typarium.exitCode(), 0);
    const QString help = QString::fromUtf8(typarium.readAllStandardOutput());
    const qsizetype at = help.indexOf(QStringLiteral("--hidden"));
    ASSERT_GE(at, 0) << help.toStdString();
    const QString line = help.mid(at, help.indexOf(QLatin1Char('\n'), at) - at);
    EXPECT_TRUE(line.contains(QStringLiteral("Start without showing the main window."))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("log-in"))) << line.toStdString();
}

} // namespace explained_test

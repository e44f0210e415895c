// The library browser's roads in the running application: each source keeps where its list
// was scrolled to, the mini window lists a set made from a document while it is open, and the
// slideshow in front takes the font commands for the face it shows.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "../activation/scriptedprompt.h"
#include "openedurls.h"

#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/miniwindow.h"
#include "additions/userdefaults.h"
#include "inspect/widgets/charactertoolbox.h"
#include "inspect/widgets/slideshowwindow.h"
#include "inspect/widgets/textpreviewview.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "shell/documentopener.h"
#include "shell/widgets/applicationdelegate.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace browser_roads_test {

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

const char *const kFixtureFonts[] = {
    "GlyphBigCmap-Regular.ttf", "GlyphCFF-Regular.otf",       "GlyphCmap-Regular.ttf",       "GlyphKern-Regular.ttf",
    "GlyphLatin-Regular.ttf",   "GlyphSymbol-Regular.ttf",    "TypariumAAT-Regular.ttf",     "TypariumCut-Bold.otf",
    "TypariumInfo-Regular.ttf", "TypariumMark-Regular.ttf",   "TypariumSans-Bold.otf",       "TypariumTest-Regular.ttf",
    "TypariumWide-Bold.ttf",    "TypariumWide-ExtraBold.ttf", "TypariumWide-LightItalic.ttf", "TypariumWindows-Bold.otf"};

QString copyManyFonts()
{
    const QString folder = QDir::homePath() + QStringLiteral("/Many");
    for (const char *name : kFixtureFonts)
        copyInto(folder, name);
    return folder;
}

// The list's scroll bar, scrolled with the keyboard: End to the last row, Home to the first.
QScrollBar *listBar(MainWindowFrame *frame)
{
    return findIn<QTreeView>(frame, "fontList")->verticalScrollBar();
}

void chooseSource(MainWindowFrame *frame, const QString &title)
{
    QTreeView *sources = frame->sourceView();
    click(sources, rowShowing(sources, title));
}

// The main window, short so that the list scrolls, once the many fonts are imported; with a
// set of the library's first file ("One Face") and, when asked, one of all of them ("Every
// Face"). Null when the library holds too few files.
MainWindowFrame *shortWindowWithSets(ApplicationDelegate &delegate, bool everyFace)
{
    waitForImports();
    MainWindowFrame *frame = mainWindow();
    activate(frame);
    frame->resize(frame->width(), 420);
    const FontContainerList all = FontController::sharedController().allContainers();
    if (all.size() < 14)
        return nullptr;
    if (everyFace)
        SourceListOperations(*delegate.sources()).addSet(QStringLiteral("Every Face"), {}, false, all);
    SourceListOperations(*delegate.sources()).addSet(QStringLiteral("One Face"), {}, false, {all.first()});
    delegate.sources()->reloadData();
    return frame;
}

} // namespace

// The library's list scrolled to its end and a set's list half-way down: each source shows
// its list where the user left it when it is chosen again.
TEST(UserPathsBrowser, EachSourceComesBackScrolledWhereTheUserLeftIt)
{
    const QString folder = copyManyFonts();
    runApplication({folder}, [&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = shortWindowWithSets(delegate, true);
        ASSERT_TRUE(frame) << "too few files imported";
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        QScrollBar *bar = listBar(frame);

        chooseSource(frame, QStringLiteral("Fonts"));
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "the list does not scroll";
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        ASSERT_TRUE(waitUntil([&] { return bar->value() == bar->maximum(); }));

        chooseSource(frame, QStringLiteral("Every Face"));
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
        EXPECT_EQ(bar->value(), 0) << "a set seen for the first time starts at the top";
        bar->setValue(bar->maximum() / 2);
        const int halfWay = bar->value();

        chooseSource(frame, QStringLiteral("One Face"));
        chooseSource(frame, QStringLiteral("Fonts"));
        EXPECT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }))
            << bar->value() << " of " << bar->maximum();
        chooseSource(frame, QStringLiteral("Every Face"));
        EXPECT_TRUE(waitUntil([&] { return std::abs(bar->value() - halfWay) <= 1; }))
            << bar->value() << " instead of " << halfWay;
    });
}

// The library chosen again, from a set while the list stays shown and from the conflicts while
// it is hidden: at once after the click its list is where the user left it, and a full layout
// of its rows gives the same range and place, so the rows it shows were laid out.
TEST(UserPathsBrowser, TheLibraryChosenAgainShowsItsRowsLaidOutWhereTheyWereLeft)
{
    const QString folder = copyManyFonts();
    runApplication({folder}, [&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = shortWindowWithSets(delegate, false);
        ASSERT_TRUE(frame) << "too few files imported";
        QTreeView *list = findIn<QTreeView>(frame, "fontList");
        QScrollBar *bar = listBar(frame);

        chooseSource(frame, QStringLiteral("Fonts"));
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; })) << "the list does not scroll";
        // Scrolled by its bar, nothing selected: no selection to bring back scrolls the list.
        list->clearSelection();
        bar->setValue(bar->maximum());
        const int end = bar->value();
        for (const QString &away : {QStringLiteral("One Face"), QStringLiteral("Conflicts")}) {
            SCOPED_TRACE(away.toStdString());
            chooseSource(frame, away);
            ASSERT_TRUE(waitUntil([&] { return away == QLatin1String("Conflicts") ? !list->isVisible()
                                                                                   : bar->maximum() == 0; }));
            chooseSource(frame, QStringLiteral("Fonts"));
            const int range = bar->maximum();
            const int place = bar->value();
            EXPECT_EQ(place, end);
            list->doItemsLayout();
            EXPECT_EQ(bar->maximum(), range);
            EXPECT_EQ(bar->value(), place);
            EXPECT_TRUE(waitUntil([&] { return list->isVisible() && bar->value() == end; }))
                << bar->value() << " of " << bar->maximum();
        }
    });
}

namespace {

QStringList menuTitles(const QMenu *menu)
{
    QStringList titles;
    for (QAction *action : menu->actions()) {
        titles << action->text();
        if (action->menu())
            titles += menuTitles(action->menu());
    }
    return titles;
}


} // namespace

// With the mini window open, a PDF opened from the file manager is scanned and a set made of
// its fonts: the mini window's source menu offers the new set at once.
TEST(UserPathsBrowser, TheMiniWindowListsASetMadeWhileItIsOpen)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumTest-Regular.ttf");
    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    QDir().mkpath(documents);
    const QString poster = writePdf(documents + QStringLiteral("/Poster.pdf"), font);
    runApplication({font}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        frame->validateAll();
        frame->actionNamed(QStringLiteral("toggleMainOrMiniWindow:"))->trigger();
        MiniWindow *mini = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (mini = qobject_cast<MiniWindow *>(visibleWindowOf("MiniWindow"))); }));
        EXPECT_FALSE(menuTitles(mini->sourceMenu()).contains(QStringLiteral("Poster.pdf")));

        delegate.documentOpener()->openFiles({poster});
        QWidget *window = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (window = topLevelNamed("documentFontsWindow")) && window->isVisible(); }));
        QPushButton *createSet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (QPushButton *button : window->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("Create Set") && button->isEnabled())
                    createSet = button;
            return createSet != nullptr;
        }));
        QTest::mouseClick(createSet, Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return menuTitles(mini->sourceMenu()).contains(QStringLiteral("Poster.pdf")); }))
            << menuTitles(mini->sourceMenu()).join(u'|').toStdString();
    });
}

namespace {

bool commandEnabled(MainWindowFrame *frame, const char *action)
{
    frame->validateAll();
    return frame->actionNamed(QLatin1String(action))->isEnabled();
}

void pressCommandKey(QWidget *window, MainWindowFrame *frame, const char *action)
{
    QTest::keySequence(window, frame->actionNamed(QLatin1String(action))->shortcut());
}

} // namespace

// The slideshow of two fonts, in front: Activate, Deactivate, Get Info, Show in File Manager and
// Add to Temporary Set act on the face it shows, not on the list's selection; the commands that
// only the list could carry out are off meanwhile. Its default text keeps all its lines.
TEST(UserPathsBrowser, TheSlideshowInFrontTakesTheFontCommandsForItsFace)
{
    const QString sansFolder = QDir::homePath() + QStringLiteral("/Sans");
    const QString wideFolder = QDir::homePath() + QStringLiteral("/Wide");
    const QString sans = copyInto(sansFolder, "TypariumSans-Bold.otf");
    const QString wide = copyInto(wideFolder, "TypariumWide-Bold.ttf");
    runApplication({sans, wide}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_NO_FATAL_FAILURE(
            selectAllInFontList(frame, {QStringLiteral("Typarium Sans"), QStringLiteral("Typarium Wide")}));
        FontController &engine = FontController::sharedController();
        const FontContainerPtr sansContainer = engine.containerForPath(sans);
        const FontContainerPtr wideContainer = engine.containerForPath(wide);
        ASSERT_TRUE(sansContainer && wideContainer);

        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("showSlideShow:"))->shortcut());
        SlideshowWindow *slideshow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (slideshow = qobject_cast<SlideshowWindow *>(visibleWindowOf("SlideshowWindow"))); }));
        EXPECT_EQ(slideshow->findChild<QPlainTextEdit *>()->toPlainText().count(u'\n'), 4)
            << slideshow->findChild<QPlainTextEdit *>()->toPlainText().toStdString();
        activate(slideshow);
        const FontPtr first = slideshow->slideshow().currentFont();
        ASSERT_TRUE(first);
        const FontContainerPtr shown = first->container();
        const FontContainerPtr other = shown == sansContainer ? wideContainer : sansContainer;

        // Activate and Deactivate by their keys: the face on show, nothing else.
        ASSERT_TRUE(commandEnabled(frame, "activateSelection:"));
        EXPECT_FALSE(commandEnabled(frame, "fontExport:")) << "an export would take the list's fonts";
        EXPECT_FALSE(commandEnabled(frame, "batchLabel:"));
        pressCommandKey(slideshow, frame, "activateSelection:");
        ASSERT_TRUE(waitUntil([&] { return RunningApp::fontconfigFaces().contains(first->psName()); }));
        RunningApp::waitForEngine();
        EXPECT_TRUE(shown->isActive());
        EXPECT_FALSE(other->isActive());
        ASSERT_TRUE(waitUntil([&] { return commandEnabled(frame, "deactivateSelection:"); }));
        pressCommandKey(slideshow, frame, "deactivateSelection:");
        ASSERT_TRUE(waitUntil([&] { return !RunningApp::fontconfigFaces().contains(first->psName()); }));
        RunningApp::waitForEngine();

        // The next face: its file's folder is shown, it goes into the temporary set alone and
        // its information window opens.
        QTest::keyClick(slideshow, Qt::Key_Right);
        const FontPtr second = slideshow->slideshow().currentFont();
        ASSERT_TRUE(second && second != first);
        OpenedUrls opened;
        ASSERT_TRUE(commandEnabled(frame, "revealInFinder:"));
        pressCommandKey(slideshow, frame, "revealInFinder:");
        ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
        EXPECT_EQ(opened.urls.first(), QUrl::fromLocalFile(QFileInfo(second->path()).path()));

        ASSERT_TRUE(commandEnabled(frame, "addToTemporarySet:"));
        pressCommandKey(slideshow, frame, "addToTemporarySet:");
        FontSet::Ptr temporary;
        ASSERT_TRUE(waitUntil([&] {
            for (const SourceItemPtr &item : delegate.sources()->normalSetsSet()->subSets())
                if (const auto set = std::dynamic_pointer_cast<FontSet>(item); set && set->isAdHocSet())
                    temporary = set;
            return temporary != nullptr;
        }));
        EXPECT_EQ(temporary->containers(), FontContainerList{second->container()});

        ASSERT_TRUE(commandEnabled(frame, "fontGetInfo:"));
        pressCommandKey(slideshow, frame, "fontGetInfo:");
        QWidget *info = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (info = visibleWindowOf("InfoWindow")); }));
        EXPECT_TRUE(info->windowTitle().contains(second->fullName())) << info->windowTitle().toStdString();
    });
}

// A character code typed with a letter of a to f while the toolbox reads decimal codes: the
// user is told it is read as hexadecimal from now on, the character goes into the text and
// the code stays in its field as read.
TEST(UserPathsBrowser, TheCharacterToolboxReadsACodeWithLettersAsHexadecimal)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumSans-Bold.otf");
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setInteger(0, QStringLiteral("charToolboxCharacterInsertMode"));
    defaults.setString(QStringLiteral("abc"), QStringLiteral("characterToolbox_inputText"));
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(selectInFontList(frame, QStringLiteral("Typarium Sans")));
        ScriptedPrompt prompt;
        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("checkCharacterCoverageAndInkUsage:"))->shortcut());
        CharacterToolbox *toolbox = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (toolbox = qobject_cast<CharacterToolbox *>(visibleWindowOf("CharacterToolbox"))); }));
        EXPECT_TRUE(prompt.askedAlerts().isEmpty()) << "a font on this computer needs no download";
        toolbox->input()->moveCursor(QTextCursor::End);
        toolbox->codeField()->setFocus();
        QTest::keyClicks(toolbox->codeField(), QStringLiteral("U+00E9"));
        QTest::keyClick(toolbox->codeField(), Qt::Key_Return);
        ASSERT_EQ(prompt.askedAlerts().size(), 1);
        EXPECT_EQ(prompt.askedAlerts().first().title, QStringLiteral("Warning"));
        EXPECT_EQ(prompt.askedAlerts().first().message,
                  QStringLiteral("The Unicode character input is not a valid decimal value. It will be interpreted as "
                                 "a hexadecimal value."));
        EXPECT_EQ(toolbox->input()->toPlainText(), QStringLiteral("abc\u00E9"));
        EXPECT_EQ(toolbox->codeField()->text(), QStringLiteral("00E9"));
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("charToolboxCharacterInsertMode")), 1);

        // From now on codes are hexadecimal, without asking again.
        QTest::keyClick(toolbox->codeField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(toolbox->codeField(), QStringLiteral("41"));
        QTest::keyClick(toolbox->codeField(), Qt::Key_Return);
        EXPECT_EQ(toolbox->input()->toPlainText(), QStringLiteral("abc\u00E9A"));
        EXPECT_EQ(prompt.askedAlerts().size(), 1);
    });
}

} // namespace browser_roads_test

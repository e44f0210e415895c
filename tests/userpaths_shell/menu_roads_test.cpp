// Menu commands as a new user tries them in the running application: each is enabled when it
// can act, does what it says, and tells what it did or why it could not.
#include "addresslimit.h"
#include "../additions/fakefilemanager.h"
#include "openedurls.h"
#include "privatebus.h"
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "additions/userdefaults.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/sourcelistconfigurationwindow.h"
#include "library/prompt.h"
#include "library/fontcontainer.h"
#include "maintenance/maintenancecontroller.h"
#include "maintenance/privilegedcommands.h"
#include "server/connection/vlfontfolderkeeper.h"
#include "platform/keyboardlayout.h"
#include "platform/paths.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "shell/applicationinstance.h"
#include "shell/keyboardviewer.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/keyboardviewerwindow.h"
#include "browser/widgets/progresssheet.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace menu_roads_test {

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

// Answers every question with its first button and keeps what was asked.
class RecordingPrompt : public Prompt
{
public:
    RecordingPrompt() { Prompt::setCurrent(this); }
    ~RecordingPrompt() override { Prompt::setCurrent(nullptr); }
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        asked << title + QStringLiteral(": ") + message;
        return 0;
    }
    void beep() override { ++beeps; }
    QString last() const { return asked.value(asked.size() - 1); }
    QStringList asked;
    int beeps = 0;
};

// Programs of the test's own first on the PATH.
struct FakePrograms
{
    QString folder = QDir::homePath() + QStringLiteral("/fakebin");
    QByteArray savedPath = qgetenv("PATH");
    FakePrograms()
    {
        QDir().mkpath(folder);
        qputenv("PATH", (folder + QLatin1Char(':')).toUtf8() + savedPath);
    }
    ~FakePrograms() { qputenv("PATH", savedPath); }
    void add(const QString &name, const QString &script)
    {
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(("#!/bin/sh\n" + script + "\n").toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

bool enabled(MainWindowFrame *frame, const char *action)
{
    frame->validateAll();
    return frame->actionNamed(QLatin1String(action))->isEnabled();
}

} // namespace

// With a row selected in the font list, Font > Show in File Manager shows its folder and Add
// to Temporary Set puts it into the temporary set, by their keys. After the slideshow of the
// row has closed, the Font menu still acts on the row.
TEST(UserPathsShell, TheFontMenuActsOnTheSelectedRowAlsoAfterTheSlideshow)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Fonts");
    const QString font = copyInto(folder, "TypariumSans-Bold.otf");
    runApplication({font}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(selectInFontList(frame, QStringLiteral("Typarium Sans")));

        // No file manager answers on the test's bus: the folder is opened with xdg-open.
        OpenedUrls opened;
        ASSERT_TRUE(enabled(frame, "revealInFinder:"));
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
        EXPECT_EQ(opened.urls.first(), QUrl::fromLocalFile(folder));

        ASSERT_TRUE(enabled(frame, "addToTemporarySet:"));
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+T")));
        FontSet::Ptr temporary;
        for (const SourceItemPtr &item : delegate.sources()->normalSetsSet()->subSets())
            if (const auto set = std::dynamic_pointer_cast<FontSet>(item); set && set->isAdHocSet())
                temporary = set;
        ASSERT_TRUE(temporary);
        EXPECT_EQ(temporary->numberOfContainers(), 1);

        // The slideshow of the row, and back: the menu opens on the row still selected.
        QTest::keySequence(frame, frame->actionNamed(QStringLiteral("showSlideShow:"))->shortcut());
        QWidget *slideshow = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (slideshow = visibleWindowOf("SlideshowWindow")); }));
        activate(slideshow);
        slideshow->close(); // its title bar's close button
        ASSERT_TRUE(waitUntil([&] { return !slideshow->isVisible(); }));
        auto *fontMenu = qobject_cast<QMenu *>(frame->actionNamed(QStringLiteral("fontGetInfo:"))->parent());
        ASSERT_TRUE(fontMenu);
        emit fontMenu->aboutToShow();
        for (const char *action : {"fontGetInfo:", "showSlideShow:", "revealInFinder:", "addToTemporarySet:",
                                   "batchLabel:", "fontExport:"})
            EXPECT_TRUE(frame->actionNamed(QLatin1String(action))->isEnabled()) << action;
    });
}

// The Help menu opens the web site's pages in the browser; where no browser can show them,
// the user is told why, with the address.
TEST(UserPathsShell, HelpPagesThatNoBrowserCanShowSayWhy)
{
    FakePrograms programs;
    const QString log = QDir::homePath() + QStringLiteral("/opened");
    runApplication({}, [&](ApplicationDelegate &) {
        RecordingPrompt prompt;
        MainWindowFrame *frame = mainWindow();
        const char *const pages[] = {"showClientHelp:", "showWhatsNewSite:", "gotoOnlineSupport:",
                                     "showServerClientHelp:", "showServerAdminHelp:", "visitHomepage:"};
        // xdg-open without a browser to hand the page to ends with status 3.
        programs.add(QStringLiteral("xdg-open"), QStringLiteral("exit 3"));
        for (const char *page : pages) {
            SCOPED_TRACE(page);
            const qsizetype before = prompt.asked.size();
            ASSERT_TRUE(enabled(frame, page));
            frame->actionNamed(QLatin1String(page))->trigger();
            ASSERT_TRUE(waitUntil([&] { return prompt.asked.size() > before; }));
            EXPECT_TRUE(prompt.last().startsWith(QStringLiteral("The page could not be opened: ")));
            EXPECT_TRUE(prompt.last().contains(QStringLiteral("No web browser is set up")));
            EXPECT_TRUE(prompt.last().contains(QStringLiteral("https://www.velmora.com/")));
        }
        // With a browser, the page opens and nothing is said.
        programs.add(QStringLiteral("xdg-open"), QStringLiteral("echo \"$1\" >> '%1'").arg(log));
        const qsizetype before = prompt.asked.size();
        activate(frame);
        QTest::keyClick(frame, Qt::Key_F1);
        QFile opened(log);
        ASSERT_TRUE(waitUntil([&] { return opened.exists() && opened.size() > 0; }));
        ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
        EXPECT_TRUE(opened.readAll().startsWith("https://www.velmora.com/docs/client/"));
        QTest::qWait(100);
        EXPECT_EQ(prompt.asked.size(), before);
    });
}

// Window > Keyboard Viewer shows the desktop's layout: each key with what it types, the
// shifted characters while Shift is down, and a click copies a key's character.
TEST(UserPathsShell, TheKeyboardViewerShowsWhatTheLayoutTypes)
{
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(enabled(frame, "showKeyboardViewer:"));
        frame->actionNamed(QStringLiteral("showKeyboardViewer:"))->trigger();
        KeyboardViewerWindow *viewer = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (viewer = qobject_cast<KeyboardViewerWindow *>(visibleWindowOf("KeyboardViewerWindow"))); }));
        KeyboardLayoutController &layout = KeyboardLayoutController::sharedController();
        // The title names the layout as its XKB data do ("English (US)"), not the names that
        // select it, which are mostly empty ("////").
        const QString name = layout.keyboardLayoutDisplayName();
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << name.toStdString();
        EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Keyboard Viewer \u2013 ") + name);
        const uint16_t q = 24;
        QToolButton *key = viewer->keyButton(q);
        ASSERT_TRUE(key && key->isVisible());
        const QString plain = KeyboardViewer::label(layout, q, 0);
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_EQ(key->text(), plain);
        EXPECT_FALSE(key->accessibleName().isEmpty());

        QToolButton *shift = viewer->keyButton(50);
        ASSERT_TRUE(shift && shift->isCheckable());
        QTest::mouseClick(shift, Qt::LeftButton);
        EXPECT_EQ(key->text(), KeyboardViewer::label(layout, q, KeyboardLayoutController::Shift));
        EXPECT_NE(key->text(), plain);
        // Each key shows its character as typed, "&" too, which a button would take for the
        // mark of its shortcut letter.
        for (uint16_t code = 10; code <= 21; ++code) {
            const QString shown = viewer->keyButton(code)->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
            EXPECT_EQ(shown, KeyboardViewer::label(layout, code, KeyboardLayoutController::Shift)) << code;
            EXPECT_FALSE(shown.contains(QLatin1Char('&')) && !viewer->keyButton(code)->text().contains(QStringLiteral("&&")));
        }
        QTest::mouseClick(key, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), key->text());
        QTest::mouseClick(shift, Qt::LeftButton);
        EXPECT_EQ(key->text(), plain);
        viewer->close();
    });
}

// The Tools menu: Optimize Database and Remove Application Font Caches work behind a sheet and
// say what they did (the caches only after the user has seen the list); Relocate Moved Fonts
// says what it found; Clean System Fonts Folders is called as the sheet it opens.
TEST(UserPathsShell, TheToolsCommandsAskWhereTheyShouldAndTellWhatTheyDid)
{
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Fonts"), "TypariumWide-Bold.ttf");
    // Moved into a folder beside it, where the library looks for it.
    const QString moved = QDir::homePath() + QStringLiteral("/Fonts/Wide/TypariumWide-Bold.ttf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        RecordingPrompt prompt;
        MainWindowFrame *frame = mainWindow();
        const auto sheetShows = [&] {
            return waitUntil([&] { return frame->attachedSheet() != nullptr; }, 5000)
                   || !prompt.asked.isEmpty();
        };

        ASSERT_TRUE(enabled(frame, "optimizeDatabase:"));
        frame->actionNamed(QStringLiteral("optimizeDatabase:"))->trigger();
        EXPECT_TRUE(sheetShows());
        ASSERT_TRUE(waitUntil([&] { return prompt.asked.size() == 1; }));
        EXPECT_TRUE(prompt.last().startsWith(QStringLiteral("Information: The library database was optimized")))
            << prompt.last().toStdString();
        EXPECT_FALSE(frame->attachedSheet());

        const QString cache = CleanController::userFontCacheFolder() + QStringLiteral("/stale.cache-8");
        QDir().mkpath(CleanController::userFontCacheFolder());
        QFile stale(cache);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(4096, 'x'));
        stale.close();
        ASSERT_TRUE(enabled(frame, "removeApplicationFontCaches:"));
        frame->actionNamed(QStringLiteral("removeApplicationFontCaches:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return prompt.asked.size() == 3; }, 60000));
        EXPECT_TRUE(prompt.asked.at(1).startsWith(QStringLiteral("Remove Application Font Caches: ")));
        EXPECT_TRUE(prompt.asked.at(1).contains(QStringLiteral("stale.cache-8")));
        EXPECT_EQ(prompt.last(), QStringLiteral("Information: The font caches of your programs were removed and built again."));
        EXPECT_FALSE(QFile::exists(cache));

        ASSERT_TRUE(QDir().mkpath(QFileInfo(moved).path()));
        ASSERT_TRUE(QFile::rename(font, moved));
        ASSERT_TRUE(enabled(frame, "relocateMovedFonts:"));
        frame->actionNamed(QStringLiteral("relocateMovedFonts:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return prompt.asked.size() == 5; }));
        EXPECT_TRUE(prompt.asked.at(3).contains(QStringLiteral("check if all font paths are valid")));
        EXPECT_EQ(prompt.last(), QStringLiteral("Information: 1 font was found at its new place."));
        const FontContainerPtr container = FontController::sharedController().containerForPath(moved);
        ASSERT_TRUE(container);

        QAction *clean = frame->actionNamed(QStringLiteral("retoreFontsAfterCleanInstall:"));
        EXPECT_EQ(clean->text(), QStringLiteral("Clean System Fonts Folders..."));
        ASSERT_TRUE(enabled(frame, "retoreFontsAfterCleanInstall:"));
        // The sheet waits for its answer in a loop of its own.
        QString sheetTitle;
        QTimer::singleShot(0, frame, [&] {
            QDialog *sheet = nullptr;
            if (waitUntil([&] { return (sheet = qobject_cast<QDialog *>(QApplication::activeModalWidget())); }, 5000)) {
                sheetTitle = sheet->windowTitle();
                sheet->reject();
            }
        });
        clean->trigger();
        EXPECT_EQ(sheetTitle + QStringLiteral("..."), clean->text());
    });
}

// While it lives, no new thread of this process gets a stack (as under a tight ulimit -v);
// the address limit and the default stack size are as before once it ends.
class NoRoomForThreads
{
public:
    NoRoomForThreads()
    {
        getrlimit(RLIMIT_AS, &m_limit);
        pthread_attr_t attributes;
        if (pthread_getattr_default_np(&attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &m_stack);
            pthread_attr_destroy(&attributes);
        }
        refused = AddressLimit::leaveNoRoomForThreads();
    }
    ~NoRoomForThreads()
    {
        setrlimit(RLIMIT_AS, &m_limit);
        pthread_attr_t attributes;
        if (m_stack && pthread_getattr_default_np(&attributes) == 0) {
            pthread_attr_setstacksize(&attributes, m_stack);
            pthread_setattr_default_np(&attributes);
            pthread_attr_destroy(&attributes);
        }
    }
    std::string refused; // empty when threads are refused indeed

private:
    rlimit m_limit{};
    size_t m_stack = 0;
};

// The Tools commands that work behind a sheet, run when the system refuses their thread: each
// says why it could not start and takes its sheet down, and works again once threads come back.
TEST(UserPathsShell, ToolsCommandsWithoutAThreadSaySoAndTakeTheirSheetDown)
{
    bool finished = false;
    runApplication([&](ApplicationDelegate &) {
        RecordingPrompt prompt;
        MainWindowFrame *frame = mainWindow();
        // Something for the cache removal to offer.
        QDir().mkpath(CleanController::userFontCacheFolder());
        QFile stale(CleanController::userFontCacheFolder() + QStringLiteral("/stale.cache-8"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(4096, 'x'));
        stale.close();
        const std::pair<const char *, QString> commands[] = {
            {"optimizeDatabase:", QStringLiteral("The library database could not be optimized.")},
            {"removeApplicationFontCaches:", QStringLiteral("The font caches of your programs could not be removed.")},
            {"relocateMovedFonts:", QStringLiteral("The moved fonts could not be looked for.")},
        };
        for (const auto &[command, title] : commands) {
            SCOPED_TRACE(command);
            prompt.asked.clear();
            ASSERT_TRUE(enabled(frame, command));
            // As the menu calls it, from the event loop; the threads come back right after.
            std::string refused = "not called";
            QTimer::singleShot(0, frame, [&, command = command] {
                NoRoomForThreads noThreads;
                refused = noThreads.refused;
                if (refused.empty())
                    frame->actionNamed(QLatin1String(command))->trigger();
            });
            ASSERT_TRUE(waitUntil([&] { return refused != "not called"; }));
            ASSERT_EQ(refused, "");
            const QString said = title + QStringLiteral(": The system did not let Typarium start this work");
            ASSERT_TRUE(waitUntil([&] {
                return std::any_of(prompt.asked.begin(), prompt.asked.end(),
                                   [&](const QString &asked) { return asked.startsWith(said); });
            })) << prompt.asked.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(frame->attachedSheet());
        }
        EXPECT_TRUE(stale.exists());
        prompt.asked.clear();
        frame->actionNamed(QStringLiteral("optimizeDatabase:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return !prompt.asked.isEmpty(); }));
        EXPECT_TRUE(prompt.last().startsWith(QStringLiteral("Information: The library database was optimized")))
            << prompt.last().toStdString();
        EXPECT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }));
        finished = true;
    });
    EXPECT_TRUE(finished);
}

namespace {

// The message of every progress sheet the windows show, as it shows.
class SheetMessages : public QObject
{
public:
    SheetMessages() { qApp->installEventFilter(this); }
    ~SheetMessages() override { qApp->removeEventFilter(this); }
    QStringList shown;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *sheet = qobject_cast<ProgressSheet *>(watched))
                shown << sheet->titleLabel()->text();
        return false;
    }
};

} // namespace

// Tools > Clean Organized Fonts Folder... looks through the folder and moves what the library
// does not hold to the trash, each behind a sheet (the folder is walked on a worker), asking in
// between with the entries named; Reindex Search Metadata writes the metadata behind its sheet.
TEST(UserPathsShell, TheOrganizedFolderIsCleanedAndTheMetadataWrittenBehindTheirSheets)
{
    const QString managed = QDir::homePath() + QStringLiteral("/Typarium/Font Library");
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("manageFonts"));
    defaults.setString(managed, QStringLiteral("fontFolderLocation"));
    defaults.setInteger(0, QStringLiteral("manageFontsOption"));
    const QString font = copyInto(QDir::homePath() + QStringLiteral("/Incoming"), "TypariumSans-Bold.otf");
    runApplication({font}, [&](ApplicationDelegate &) {
        waitForImports();
        FontContainerPtr kept;
        for (const FontContainerPtr &container : FontController::sharedController().allContainers())
            if (container->psNames().contains(QStringLiteral("TypariumSans-Bold")))
                kept = container;
        ASSERT_TRUE(kept && kept->path().startsWith(managed)) << (kept ? kept->path().toStdString() : "none");
        const QString stray = managed + QStringLiteral("/S/Stray Sans");
        ASSERT_TRUE(QDir().mkpath(stray));
        QFile::copy(fixture("TypariumWide-Bold.ttf"), stray + QStringLiteral("/TypariumWide-Bold.ttf"));
        MainWindowFrame *frame = mainWindow();
        RecordingPrompt prompt;
        SheetMessages sheets;

        ASSERT_TRUE(enabled(frame, "cleanManageFolder:"));
        frame->actionNamed(QStringLiteral("cleanManageFolder:"))->trigger();
        ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(stray); }));
        EXPECT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }));
        EXPECT_EQ(sheets.shown, (QStringList{QStringLiteral("Looking through the Organized Fonts Folder..."),
                                             QStringLiteral("Cleaning Organized Fonts Folder...")}));
        ASSERT_EQ(prompt.asked.size(), 1);
        EXPECT_TRUE(prompt.asked.first().startsWith(QStringLiteral("Clean Organized Fonts Folder: ")));
        EXPECT_TRUE(prompt.asked.first().contains(stray)) << prompt.asked.first().toStdString();
        EXPECT_TRUE(QFileInfo::exists(kept->path()));

        sheets.shown.clear();
        const QString metadata = FontController::sharedController().metadataCacheFolder();
        ASSERT_FALSE(metadata.isEmpty());
        QDir(metadata).removeRecursively();
        ASSERT_TRUE(enabled(frame, "reindexForSpotlight:"));
        frame->actionNamed(QStringLiteral("reindexForSpotlight:"))->trigger();
        EXPECT_EQ(sheets.shown, QStringList{QStringLiteral("Writing Search Metadata...")});
        EXPECT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }));
        EXPECT_TRUE(waitUntil([&] { return !QDir(metadata).isEmpty(QDir::Files); }));
        EXPECT_EQ(prompt.asked.size(), 2);
    });
}

// File > New Collection and New Application Set... are off while their items are hidden in the
// source list, and say so; shown through View > Configure Source List..., they are on.
TEST(UserPathsShell, NewCollectionSaysWhereToShowItsItem)
{
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        activate(frame);
        click(findIn<QTreeView>(frame, "sourceList"), rowShowing(findIn<QTreeView>(frame, "sourceList"), QStringLiteral("Fonts")));
        ASSERT_FALSE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showCollections")));
        for (const char *command : {"addNewCollection:", "addNewApplicationSet:"}) {
            SCOPED_TRACE(command);
            EXPECT_FALSE(enabled(frame, command));
            EXPECT_TRUE(frame->actionNamed(QLatin1String(command))->toolTip().contains(QStringLiteral("Configure Source List")));
        }
        ASSERT_TRUE(enabled(frame, "configureSourceList:"));
        frame->actionNamed(QStringLiteral("configureSourceList:"))->trigger();
        auto *sheet = qobject_cast<SourceListConfigurationWindow *>(frame->attachedSheet());
        ASSERT_TRUE(sheet);
        QTreeWidgetItem *collections = sheet->rowOfType(20);
        ASSERT_TRUE(collections);
        sheet->tree()->setCurrentItem(collections, 1);
        QTest::keyClick(sheet->tree(), Qt::Key_Space);
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showCollections")));
        sheet->accept();
        ASSERT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }));
        EXPECT_TRUE(enabled(frame, "addNewCollection:"));
        EXPECT_FALSE(frame->actionNamed(QStringLiteral("addNewCollection:"))->toolTip().contains(QStringLiteral("Configure")));
    });
}

// The main window closed while the store downloads window is open: the window's keys bring it
// back (Window > Typarium is Ctrl+0), and so does a second start of Typarium.
TEST(UserPathsShell, TheMainWindowComesBackFromAnyWindowAndFromASecondStart)
{
    runApplication({}, [&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = mainWindow();
        activate(frame);
        frame->actionNamed(QStringLiteral("toggleStoreDownloads:"))->trigger();
        QWidget *downloads = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (downloads = topLevelNamed("StoreDownloads")) && downloads->isVisible(); }));
        frame->close();
        QTest::qWait(50);
        ASSERT_FALSE(frame->isVisible());
        ASSERT_FALSE(delegate.isQuitting());

        activate(downloads);
        QTest::keyClick(downloads, Qt::Key_0, Qt::ControlModifier);
        EXPECT_TRUE(waitUntil([&] { return frame->isVisible(); }));

        frame->close();
        QTest::qWait(50);
        ASSERT_FALSE(frame->isVisible());
        activate(downloads);
        // What a second start (or the desktop entry) hands to the running Typarium.
        delegate.applicationInstance()->Open({});
        EXPECT_TRUE(waitUntil([&] { return frame->isVisible(); }));
        downloads->close();
    });
}

// The run script of the README builds the programs that Typarium starts, where it looks for
// them beside itself: the privileged helper, the keeper of a locked font folder, the updater,
// the host plug-ins package and its installer.
TEST(UserPathsShell, TheRunScriptBuildsTheProgramsTypariumStartsWhereItLooksForThem)
{
    QFile script(QStringLiteral(TYPARIUM_TESTS_SOURCE_DIR "/../scripts/run.sh"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll()).replace(QStringLiteral("\\\n"), QStringLiteral(" "));
    const qsizetype from = text.indexOf(QStringLiteral("--target "));
    ASSERT_GE(from, 0);
    QStringList targets = text.mid(from + 9, text.indexOf(QLatin1Char('\n'), from) - from - 9)
                              .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    targets.sort();
    EXPECT_EQ(targets, (QStringList{QStringLiteral("plugsmith"), QStringLiteral("typarium"),
                                    QStringLiteral("typarium-privhelper"), QStringLiteral("typarium-updater"),
                                    QStringLiteral("typarium-vaultkeep"), QStringLiteral("typarium_pluginpackage")}));

    // Built in this tree as the script builds them, beside the application.
    const QString app = QStringLiteral(TYPARIUM_APP_BUILD_DIR);
    for (const QString &program : {QStringLiteral("/../libexec/typarium/typarium-privhelper"),
                                   QStringLiteral("/../libexec/typarium/typarium-vaultkeep"),
                                   QStringLiteral("/typarium-updater"), QStringLiteral("/plugsmith")})
        EXPECT_TRUE(QFileInfo(app + program).isExecutable()) << program.toStdString();
    EXPECT_TRUE(QFileInfo(app + QStringLiteral("/plugins/PlugIns.bundle/Contents/Resources/VersionInfo.plist")).isFile());
    // Where the application looks: the same folders, from its own.
    EXPECT_TRUE(AuthController::helperPath().endsWith(QStringLiteral("/libexec/typarium/typarium-privhelper")));
    EXPECT_TRUE(QFileInfo(AuthController::helperPath()).isExecutable()) << AuthController::helperPath().toStdString();
    EXPECT_TRUE(QFileInfo(VLFontFolderKeeper::programPath()).isExecutable());
}

// Show in File Manager on a Windows Type 1 font shows its outline file and its metrics file,
// the two files the font is made of, and nothing else.
TEST(UserPathsShell, ShowInFileManagerSelectsEveryFileOfTheSelectedFont)
{
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    PrivateBus bus;
    FakeFileManager manager(bus.address());
    ASSERT_TRUE(manager.registered);
    const QString folder = QDir::homePath() + QStringLiteral("/Type 1");
    const QString outlines = copyInto(folder, "TypariumSans-Bold.pfb");
    const QString metrics = copyInto(folder, "TypariumSans-Bold.pfm");
    runApplication({folder}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(selectInFontList(frame, QStringLiteral("Typarium Sans")));
        ASSERT_TRUE(enabled(frame, "revealInFinder:"));
        QTest::keySequence(frame, QKeySequence(QStringLiteral("Ctrl+Shift+R")));
        ASSERT_TRUE(waitUntil([&] { return !manager.shown.isEmpty(); })) << "the file manager was asked nothing";
        QStringList shown;
        for (const QString &uri : std::as_const(manager.shown))
            shown << QFileInfo(QUrl(uri).toLocalFile()).canonicalFilePath();
        shown.sort();
        const QStringList files{QFileInfo(outlines).canonicalFilePath(), QFileInfo(metrics).canonicalFilePath()};
        EXPECT_EQ(shown.join(u'\n').toStdString(), files.join(u'\n').toStdString());
    });
}

} // namespace menu_roads_test

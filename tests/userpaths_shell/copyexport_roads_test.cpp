// Fonts leaving the library in the running application: preview images from the export sheet
// shown in the file manager and announced (or their failure told), the information text
// written behind its sheet, and the one-step copies of File > Copy To... and Copy to Desktop.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "../activation/fakenotificationserver.h"
#include "../activation/scriptedprompt.h"
#include "openedurls.h"
#include "privatebus.h"

#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "browser/widgets/progresssheet.h"
#include "shell/exportcontroller.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/exportsheet.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace copyexport_roads_test {

using namespace ShellPaths;
using RunningApp::runApplication;

namespace {

const FakeNotificationServer::Notice *noticeTitled(const FakeNotificationServer &server, const QString &title)
{
    for (const FakeNotificationServer::Notice &notice : server.notices)
        if (notice.summary == title)
            return &notice;
    return nullptr;
}

// A folder of two fixture fonts for the start-up to import.
QString twoFonts()
{
    const QString incoming = QDir::homePath() + QStringLiteral("/Incoming");
    copyInto(incoming, "TypariumSans-Bold.otf");
    copyInto(incoming, "TypariumWide-Bold.ttf");
    return incoming;
}

// The two fixture fonts shown in the library list, both selected, the list in focus.
void selectBothFonts(MainWindowFrame *frame)
{
    selectAllInFontList(frame, {QStringLiteral("Typarium Sans"), QStringLiteral("Typarium Wide")});
}

// File > Export Fonts... with the tab chosen; the sheet once it shows.
ExportSheet *openExportSheet(MainWindowFrame *frame, int tab)
{
    frame->validateAll();
    QAction *command = frame->actionNamed(QStringLiteral("fontExport:"));
    if (!command->isEnabled())
        return nullptr;
    command->trigger();
    ExportSheet *sheet = frame->findChild<ExportSheet *>();
    if (!sheet || !waitUntil([&] { return sheet->isVisible(); }))
        return nullptr;
    sheet->selectTab(tab);
    return sheet;
}

QPushButton *exportButton(ExportSheet *sheet)
{
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Export"))
            return button;
    return nullptr;
}

QString progressMessage(MainWindowFrame *frame)
{
    auto *progress = qobject_cast<ProgressSheet *>(frame->attachedSheet());
    return progress ? progress->titleLabel()->text() : QString();
}

} // namespace

// Preview images, one file per font, into a chosen folder: their folder is shown in the file
// manager and a notice says how many were made where. Into a place where nothing can be
// written, the user is told that the export failed, and nothing is announced.
TEST(UserPathsExport, PreviewImagesAreShownAndAnnouncedAndAFailureIsTold)
{
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
    PrivateBus bus;
    FakeNotificationServer notices(bus.address());
    ASSERT_TRUE(notices.registered);
    // No file manager on the bus: the folder is opened instead of its files being shown.
    OpenedUrls opened;
    const QString incoming = twoFonts();
    runApplication({incoming}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_NO_FATAL_FAILURE(selectBothFonts(frame));
        ScriptedPrompt prompt;
        const QString images = QDir::homePath() + QStringLiteral("/Previews");
        ASSERT_TRUE(QDir().mkpath(images));
        prompt.folder = images;

        ExportSheet *sheet = openExportSheet(frame, ExportController::ImagesTab);
        ASSERT_TRUE(sheet);
        sheet->imageAsButton()->setCurrentIndex(sheet->imageAsButton()->findData(0));
        sheet->imageFormatButton()->setCurrentIndex(sheet->imageFormatButton()->findData(4));
        QTest::mouseClick(exportButton(sheet), Qt::LeftButton);
        EXPECT_EQ(progressMessage(frame), QStringLiteral("Exporting Fonts as Images..."));
        ASSERT_TRUE(waitUntil([&] { return noticeTitled(notices, QStringLiteral("Export Finished")); }));
        EXPECT_EQ(noticeTitled(notices, QStringLiteral("Export Finished"))->body,
                  QStringLiteral("Created 2 Images at %1").arg(images));
        QStringList written;
        for (const QString &name : QDir(images).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
            written << images + QLatin1Char('/') + name;
        ASSERT_EQ(written.size(), 2);
        ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(images)});
        EXPECT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }));
        EXPECT_TRUE(prompt.askedAlerts().isEmpty());

        // A file where the folder should be: nothing can be written there.
        const QString blocked = QDir::homePath() + QStringLiteral("/NotAFolder");
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        prompt.folder = blocked;
        notices.notices.clear();
        opened.urls.clear();
        sheet = openExportSheet(frame, ExportController::ImagesTab);
        ASSERT_TRUE(sheet);
        QTest::mouseClick(exportButton(sheet), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !prompt.askedAlerts().isEmpty(); }));
        EXPECT_EQ(prompt.askedAlerts().first().title, QStringLiteral("Export Failed"));
        EXPECT_TRUE(prompt.askedAlerts().first().message.contains(QStringLiteral("could not be written")))
            << prompt.askedAlerts().first().message.toStdString();
        EXPECT_FALSE(frame->attachedSheet());
        QTest::qWait(200);
        EXPECT_FALSE(noticeTitled(notices, QStringLiteral("Export Finished")));
        EXPECT_TRUE(opened.urls.isEmpty());
    });
}

// The information of the selected fonts goes into a text file chosen in the save panel,
// written behind the "Generating Font Information File..." sheet.
TEST(UserPathsExport, TheFontInformationIsWrittenBehindItsSheet)
{
    const QString incoming = twoFonts();
    runApplication({incoming}, [&](ApplicationDelegate &) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_NO_FATAL_FAILURE(selectBothFonts(frame));
        ExportSheet *sheet = openExportSheet(frame, ExportController::InformationTab);
        ASSERT_TRUE(sheet);
        const QString folder = QDir::homePath() + QStringLiteral("/Notes");
        ASSERT_TRUE(QDir().mkpath(folder));
        // The save panel waits for its answer in a loop of its own.
        QTimer::singleShot(0, frame, [&] {
            QFileDialog *panel = nullptr;
            if (waitUntil([&] { return (panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())); }))
                chooseInPanel(panel, folder, QStringLiteral("Both.txt"));
        });
        QTest::mouseClick(exportButton(sheet), Qt::LeftButton);
        EXPECT_EQ(progressMessage(frame), QStringLiteral("Generating Font Information File..."));
        ASSERT_TRUE(waitUntil([&] { return !frame->attachedSheet(); }));
        QFile info(folder + QStringLiteral("/Both.txt"));
        ASSERT_TRUE(info.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(info.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("Font Information"))) << text.left(80).toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("TypariumSans-Bold")));
        EXPECT_TRUE(text.contains(QStringLiteral("TypariumWide-Bold")));
    });
}

namespace {

// The font files below a folder, by name.
QStringList fontFilesBelow(const QString &folder)
{
    QStringList names;
    QDirIterator found(folder, {QStringLiteral("*.otf"), QStringLiteral("*.ttf")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        names << QFileInfo(found.next()).fileName();
    names.sort();
    return names;
}

void copyWith(MainWindowFrame *frame, const char *action)
{
    frame->validateAll();
    QAction *command = frame->actionNamed(QLatin1String(action));
    ASSERT_TRUE(command && command->isEnabled()) << action;
    command->trigger();
}

} // namespace

// File > Copy to Desktop puts the selected fonts' files onto the desktop the desktop's
// user-dirs name; Copy To as Zip Archive... asks for a folder and puts one archive there; from
// the source list, the set is copied under its own name.
TEST(UserPathsExport, TheCopyCommandsPutTheFontsOntoTheDesktopOrIntoAChosenFolder)
{
    const QString incoming = twoFonts();
    // A desktop that is not ~/Desktop, as a desktop in another language names it.
    const QString desktop = QDir::homePath() + QStringLiteral("/Bureau");
    const QString userDirs = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/user-dirs.dirs");
    QDir().mkpath(QFileInfo(userDirs).path());
    QFile dirs(userDirs);
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    dirs.close();
    runApplication({incoming}, [&](ApplicationDelegate &delegate) {
        waitForImports();
        MainWindowFrame *frame = mainWindow();
        ASSERT_NO_FATAL_FAILURE(selectBothFonts(frame));
        ScriptedPrompt prompt;

        ASSERT_NO_FATAL_FAILURE(copyWith(frame, "menuCopyToDesktop:"));
        const QStringList both{QStringLiteral("TypariumSans-Bold.otf"), QStringLiteral("TypariumWide-Bold.ttf")};
        EXPECT_TRUE(waitUntil([&] { return fontFilesBelow(desktop) == both; })) << fontFilesBelow(desktop).join(u' ').toStdString();
        EXPECT_FALSE(QDir(QDir::homePath() + QStringLiteral("/Desktop")).exists());

        const QString chosen = QDir::homePath() + QStringLiteral("/Chosen");
        ASSERT_TRUE(QDir().mkpath(chosen));
        prompt.folder = chosen;
        ASSERT_NO_FATAL_FAILURE(copyWith(frame, "menuCopyAsArchive:"));
        EXPECT_TRUE(waitUntil([&] { return QDir(chosen).entryList({QStringLiteral("*.zip")}, QDir::Files).size() == 1; }));
        EXPECT_TRUE(fontFilesBelow(chosen).isEmpty());

        // A set of the two, copied from the source list: its archive bears its title.
        const SourceItemPtr set = SourceListOperations(*delegate.sources())
                                      .addSet(QStringLiteral("Poster Faces"), {}, true,
                                              FontController::sharedController().allContainers())
                                      .item;
        ASSERT_TRUE(set);
        QTreeView *sources = frame->sourceView();
        click(sources, rowShowing(sources, QStringLiteral("Poster Faces")));
        sources->setFocus();
        ASSERT_NO_FATAL_FAILURE(copyWith(frame, "menuCopyToDesktopAsArchive:"));
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(desktop + QStringLiteral("/Poster Faces.zip")); }))
            << QDir(desktop).entryList().join(u' ').toStdString();
        EXPECT_TRUE(prompt.askedAlerts().isEmpty());
    });
}

} // namespace copyexport_roads_test

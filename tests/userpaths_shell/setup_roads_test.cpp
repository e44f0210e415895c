// The first start as a new user meets it: the setup assistant's pages in the running
// application, the cleaning of the system font folders, and leaving the assistant.
#include "runningapp.h"
#include "shellpaths.h"
#include "testenv.h"

#include "maintenance/privilegedcommands.h"
#include "platform/paths.h"
#include "shell/setupassistant.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/setupassistantwindow.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace setup_roads_test {

using namespace ShellPaths;
using RunningApp::answerNextMessageBox;
using RunningApp::runFirstStart;

namespace {

SetupAssistantWindow *shownAssistant()
{
    SetupAssistantWindow *window = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<SetupAssistantWindow *>(top))
            window = found;
    return window;
}

} // namespace

// Continue on each page up to the cleaning page; with its box on, Continue has the privileged
// helper clean the system font folders once (its backup on the desktop is offered for
// import). Cancel asks before the new library is thrown away; "Don't Quit" stays, "Quit"
// (here by the quit key) ends Typarium without a library, so the next start sets it up again.
TEST(UserPathsShell, TheSetupAssistantCleansTheSystemFoldersOnceAndAsksBeforeItQuits)
{
    // pkexec stands in: it logs the helper's command and leaves the helper's backup on the
    // desktop, as the helper does.
    QTemporaryDir scripts;
    const QString log = scripts.filePath(QStringLiteral("runs"));
    const QString backup = Paths::homeDirectory() + QStringLiteral("/Desktop/FontsRemovedFromSystem");
    const QString launcher = scripts.filePath(QStringLiteral("pkexec"));
    QFile script(launcher);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nshift\necho \"$@\" >> '%1'\nmkdir -p '%2'\ncp '%3' '%2/'\n")
                     .arg(log, backup, fixture("TypariumWide-Bold.ttf"))
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    AuthController::setLauncherForTesting({launcher}, launcher);
    const auto reset = qScopeGuard([] { AuthController::setLauncherForTesting({}, QString()); });

    const int status = runFirstStart([&](ApplicationDelegate &) {
        SetupAssistantWindow *window = shownAssistant();
        ASSERT_TRUE(window);
        activate(window);
        const auto next = [&] { QTest::mouseClick(window->continueButton(), Qt::LeftButton); };
        EXPECT_EQ(window->titleField()->text(), QStringLiteral("Introduction"));
        next();
        ASSERT_EQ(window->titleField()->text(), QStringLiteral("License Agreement"));
        window->agreeBox()->setFocus();
        QTest::keyClick(window->agreeBox(), Qt::Key_Space);
        next();
        ASSERT_EQ(window->titleField()->text(), QStringLiteral("Organize Font Files"));
        next();
        ASSERT_EQ(window->titleField()->text(), QStringLiteral("Clean System Fonts Folders"));
        auto *clean = window->findChild<QCheckBox *>(QStringLiteral("shouldCleanButton"));
        ASSERT_TRUE(clean && clean->isVisible() && clean->isEnabled());
        clean->setFocus();
        QTest::keyClick(clean, Qt::Key_Space);
        ASSERT_TRUE(clean->isChecked());
        next();
        ASSERT_EQ(window->titleField()->text(), QStringLiteral("Import Fonts"));
        QFile runs(log);
        ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
        EXPECT_EQ(runs.readAll(), QByteArray("101\n"));
        EXPECT_FALSE(clean->isEnabled()) << "the folders are cleaned once";
        const QStringList offered = window->assistant().page<SetupAssistantImportPage>()->paths();
        EXPECT_TRUE(offered.contains(backup)) << offered.join(u',').toStdString();

        QString asked;
        answerNextMessageBox(QStringLiteral("Don't Quit"), &asked);
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
        EXPECT_TRUE(asked.startsWith(QStringLiteral("Are you sure you want to quit the Setup Assistant?")))
            << asked.toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(QFile::exists(Paths::libraryDatabasePath()));

        activate(window);
        answerNextMessageBox(QStringLiteral("Quit"), &asked);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(QFile::exists(Paths::libraryDatabasePath()));
}

// The import of the first start names what it could not import: a file that is no font, and
// one cut short that it imported without its damaged parts, each with what is wrong with it.
TEST(UserPathsShell, TheSetupAssistantNamesTheFilesItCouldNotImport)
{
    const QString fonts = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/fonts");
    QDir().mkpath(fonts);
    const QString unreadable = fonts + QStringLiteral("/Unreadable-Regular.ttf");
    QFile junk(unreadable);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    const QString cut = fonts + QStringLiteral("/TypariumCut-Bold.otf");
    ASSERT_TRUE(QFile::copy(fixture("TypariumCut-Bold.otf"), cut));

    QString summary;
    const int status = runFirstStart([&](ApplicationDelegate &) {
        SetupAssistantWindow *window = shownAssistant();
        ASSERT_TRUE(window);
        activate(window);
        const auto next = [&] { QTest::mouseClick(window->continueButton(), Qt::LeftButton); };
        next();
        ASSERT_EQ(window->titleField()->text(), QStringLiteral("License Agreement"));
        window->agreeBox()->setFocus();
        QTest::keyClick(window->agreeBox(), Qt::Key_Space);
        // On through the pages; the import's Continue waits until the import has ended.
        for (int page = 0; page < 12 && window->titleField()->text() != QStringLiteral("Conclusion"); ++page) {
            ASSERT_TRUE(waitUntil([&] { return window->continueButton()->isEnabled(); }, 300000))
                << "Continue stays off on " << window->titleField()->text().toStdString();
            next();
            QTest::qWait(50);
        }
        ASSERT_EQ(window->titleField()->text(), QStringLiteral("Conclusion"));
        auto *imported = window->findChild<QLabel *>(QStringLiteral("importedFontsSummary"));
        ASSERT_TRUE(imported);
        summary = imported->text();
        answerNextMessageBox(QStringLiteral("Quit"));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(summary.contains(QStringLiteral("could not be imported"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(unreadable)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(cut + QStringLiteral(": The file ends before the tables it lists")))
        << summary.toStdString();
}

} // namespace setup_roads_test

// Cleaning the system font folders as a user does it: Tools > Restore Fonts after Clean
// Install..., the sheet's Clean button, the privileged helper started by the application (its
// test build, over a private tree, run directly instead of through pkexec).
#include "../activation/scriptedprompt.h"
#include "../maintenance/privhelper_support.h"
#include "runningapp.h"

#include "maintenance/privilegedcommands.h"
#include "maintenance/widgets/maintenancesheets.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using RunningApp::runApplication;

MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

// A font readable by all in a folder of another user closed to the caller stays where it is
// and never reaches the caller's backup; the caller is told which one stayed and where the
// backup of the rest is.
TEST(UserPathsCleanFolders, AFontTheUserCouldNotReadStaysAndTheRestIsBackedUp)
{
    SKIP_UNLESS_ROOT();
    const passwd nobody = *nobodyUser();
    const uid_t stranger = nobody.pw_uid == 4242 ? 4243 : 4242;
    HelperTree tree;
    const QString fonts = QStringLiteral("root/usr/local/share/fonts/");
    tree.write(fonts + "closed/Hidden.ttf", "hidden");
    tree.write(fonts + "Open.ttf", "open");
    const QString closed = tree.path(fonts + "closed");
    ASSERT_EQ(QProcess::execute("chown", {"-hR", QString::number(stranger), closed}), 0);
    ASSERT_EQ(chmod(QFile::encodeName(closed).constData(), 0700), 0);
    tree.giveHomeTo(nobody.pw_uid, nobody.pw_gid);

    const QList<std::pair<const char *, QString>> variables = {
        {"TYPARIUM_PRIVHELPER_TEST_ROOT", tree.root()},
        {"TYPARIUM_PRIVHELPER_TEST_HOME", tree.home()},
        {"PKEXEC_UID", QString::number(nobody.pw_uid)}};
    for (const auto &[name, value] : variables)
        qputenv(name, value.toUtf8());
    AuthController::setLauncherForTesting({}, helperTestingPath(), tree.root() + "/etc/polkit-1/rules.d");
    const auto restore = qScopeGuard([&] {
        AuthController::setLauncherForTesting({}, QString());
        for (const auto &[name, value] : variables)
            qunsetenv(name);
    });

    runApplication([&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ScriptedPrompt prompt;
        // The sheet is modal: Clean is pressed once it shows.
        bool sheetShown = false;
        QTimer presser;
        QObject::connect(&presser, &QTimer::timeout, [&] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *sheet = qobject_cast<SystemFolderSheet *>(window);
                if (!sheet || !sheet->isVisible())
                    continue;
                presser.stop();
                sheetShown = true;
                sheet->okButton()->click();
                return;
            }
        });
        presser.start(20);
        frame->validateAll();
        QAction *command = frame->actionNamed(QStringLiteral("retoreFontsAfterCleanInstall:"));
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        presser.stop();
        ASSERT_TRUE(sheetShown);

        ASSERT_FALSE(prompt.askedAlerts().isEmpty());
        const ScriptedPrompt::Asked told = prompt.askedAlerts().last();
        EXPECT_EQ(told.style, Prompt::Style::Critical);
        EXPECT_TRUE(told.message.contains("Some files could not be removed")) << told.message.toStdString();
        EXPECT_TRUE(told.message.contains("not readable by nobody, left: " + closed + "/Hidden.ttf"))
            << told.message.toStdString();
        EXPECT_TRUE(told.message.contains("The backup is in \"" + tree.home() + "/Desktop/FontsRemovedFromSystem "))
            << told.message.toStdString();
    });

    EXPECT_EQ(tree.read(fonts + "closed/Hidden.ttf"), "hidden");
    EXPECT_FALSE(QFileInfo::exists(tree.path(fonts + "Open.ttf")));
    const QStringList backups = QDir(tree.home() + "/Desktop").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    const QString backup = tree.home() + "/Desktop/" + backups.first();
    EXPECT_EQ(tree.read("home/Desktop/" + backups.first() + "/All Users/Open.ttf"), "open");
    EXPECT_FALSE(QFileInfo::exists(backup + "/All Users/closed"));
}

} // namespace

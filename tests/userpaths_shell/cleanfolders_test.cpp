// Cleaning the system font folders as a user does it: Tools > Restore Fonts after Clean
// Install..., the sheet's Clean button, the privileged helper started by the application (its
// test build, over a private tree, run directly instead of through pkexec).
#include "../activation/scriptedprompt.h"
#include "../maintenance/privhelper_support.h"
#include "runningapp.h"

#include "maintenance/privilegedcommands.h"
#include "maintenance/widgets/maintenancesheets.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace cleanfolders_test {

namespace {

using RunningApp::runApplication;

MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

// The helper's test build over the tree, started by the application for the user nobody,
// until the end of the scope.
class HelperForTheApplication
{
public:
    explicit HelperForTheApplication(const HelperTree &tree, uid_t uid)
        : m_variables{{"TYPARIUM_PRIVHELPER_TEST_ROOT", tree.root()},
                      {"TYPARIUM_PRIVHELPER_TEST_HOME", tree.home()},
                      {"PKEXEC_UID", QString::number(uid)}}
    {
        for (const auto &[name, value] : m_variables)
            qputenv(name, value.toUtf8());
        AuthController::setLauncherForTesting({}, helperTestingPath(), tree.root() + "/etc/polkit-1/rules.d");
    }
    ~HelperForTheApplication()
    {
        AuthController::setLauncherForTesting({}, QString());
        for (const auto &[name, value] : m_variables)
            qunsetenv(name);
    }

private:
    QList<std::pair<const char *, QString>> m_variables;
};

// Runs the Tools command and presses OK in its sheet of type T once it shows; `look` sees
// the sheet first.
template<typename T>
bool runSheetCommand(MainWindowFrame *frame, const char *command, const std::function<void(T *)> &look = {})
{
    bool sheetShown = false;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *sheet = qobject_cast<T *>(window);
            if (!sheet || !sheet->isVisible())
                continue;
            presser.stop();
            sheetShown = true;
            if (look)
                look(sheet);
            sheet->okButton()->click();
            return;
        }
    });
    presser.start(20);
    frame->validateAll();
    QAction *action = frame->actionNamed(QLatin1String(command));
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    presser.stop();
    return sheetShown;
}

// Tools > Restore Fonts after Clean Install..., Clean in its sheet, in the running
// application: what it told the user at the end.
ScriptedPrompt::Asked cleanSystemFolders()
{
    ScriptedPrompt::Asked told{};
    runApplication([&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ScriptedPrompt prompt;
        ASSERT_TRUE(runSheetCommand<SystemFolderSheet>(frame, "retoreFontsAfterCleanInstall:"));
        ASSERT_FALSE(prompt.askedAlerts().isEmpty());
        told = prompt.askedAlerts().last();
    });
    return told;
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

    const HelperForTheApplication helper(tree, nobody.pw_uid);

    const ScriptedPrompt::Asked told = cleanSystemFolders();
    EXPECT_EQ(told.style, Prompt::Style::Critical);
    EXPECT_TRUE(told.message.contains("Some files could not be removed")) << told.message.toStdString();
    EXPECT_TRUE(told.message.contains("not readable by nobody, left: " + closed + "/Hidden.ttf"))
        << told.message.toStdString();
    EXPECT_TRUE(told.message.contains("The backup is in \"" + tree.home() + "/Desktop/FontsRemovedFromSystem "))
        << told.message.toStdString();

    EXPECT_EQ(tree.read(fonts + "closed/Hidden.ttf"), "hidden");
    EXPECT_FALSE(QFileInfo::exists(tree.path(fonts + "Open.ttf")));
    const QStringList backups = QDir(tree.home() + "/Desktop").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(backups.size(), 1);
    const QString backup = tree.home() + "/Desktop/" + backups.first();
    EXPECT_EQ(tree.read("home/Desktop/" + backups.first() + "/All Users/Open.ttf"), "open");
    EXPECT_FALSE(QFileInfo::exists(backup + "/All Users/closed"));
}

// A font deeper than the helper walks stays where it is, and the user hears that it stayed
// and where the rest went: the clean never reports success while a font is left behind.
TEST(UserPathsCleanFolders, AFontTooDeepToCleanIsReportedAsLeftBehind)
{
    SKIP_UNLESS_ROOT();
    const passwd nobody = *nobodyUser();
    HelperTree tree;
    QString deep = QStringLiteral("root/usr/local/share/fonts");
    for (int level = 0; level < 200; ++level)
        deep += QStringLiteral("/d");
    tree.write(deep + "/Deep.ttf", "deep");
    tree.write("root/usr/local/share/fonts/Shallow.ttf", "shallow");
    tree.giveHomeTo(nobody.pw_uid, nobody.pw_gid);
    const HelperForTheApplication helper(tree, nobody.pw_uid);

    const ScriptedPrompt::Asked told = cleanSystemFolders();
    EXPECT_EQ(told.style, Prompt::Style::Critical);
    EXPECT_TRUE(told.message.contains("Some files could not be removed")) << told.message.toStdString();
    EXPECT_TRUE(told.message.contains("folders too deep to clean, left: " + tree.root()
                                      + "/usr/local/share/fonts/d/d/"))
        << told.message.toStdString();

    EXPECT_EQ(tree.read(deep + "/Deep.ttf"), "deep");
    EXPECT_FALSE(QFileInfo::exists(tree.path("root/usr/local/share/fonts/Shallow.ttf")));
}

// The cache list names every file exactly as the application names files, whatever bytes
// its name holds: control characters, a carriage return, markup and bytes that are no UTF-8.
TEST(UserPathsCleanFolders, TheFontCacheSheetListsEveryCacheFileByItsExactName)
{
    SKIP_UNLESS_ROOT();
    const passwd nobody = *nobodyUser();
    HelperTree tree;
    const QByteArray folder = QFile::encodeName(tree.root() + "/var/cache/fontconfig/");
    const QList<QByteArray> names = {"plain-le64.cache-8", "bell\x07tab\tdel\x7f",
                                     "cr\rlf\nend", "a<b>&c;", "latin1-\xe9\xff\xfe",
                                     "\xc3\xa9t\xc3\xa9-\xef\xbf\xbe"};
    QStringList expected;
    for (const QByteArray &name : names) {
        QFile file(QFile::decodeName(folder + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.write("cache");
        expected << QFile::decodeName(folder + name);
    }
    expected.sort();
    tree.giveHomeTo(nobody.pw_uid, nobody.pw_gid);
    const HelperForTheApplication helper(tree, nobody.pw_uid);

    runApplication([&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ScriptedPrompt prompt;
        QStringList listed;
        ASSERT_TRUE(runSheetCommand<FontCacheSheet>(frame, "removeFontCaches:", [&](FontCacheSheet *sheet) {
            QAbstractItemModel *model = sheet->table()->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString path = model->index(row, 0).data().toString();
                if (path.startsWith(QFile::decodeName(folder)))
                    listed << path;
            }
        }));
        listed.sort();
        EXPECT_EQ(listed.join(u'|').toStdString(), expected.join(u'|').toStdString());
    });
}

} // namespace

} // namespace cleanfolders_test

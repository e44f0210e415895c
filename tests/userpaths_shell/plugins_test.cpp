// The plug-in manager as a user meets it: offered after start-up when the plug-ins package is
// newer than the last offer, opened from the Tools menu, installing and removing the plug-in
// of the package the build makes into the host's folder of the private HOME.
#include "runningapp.h"

#include "additions/userdefaults.h"
#include "platform/paths.h"
#include "pluginstall/widgets/plugininstallerwindow.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

PluginInstallerWindow *managerWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *manager = qobject_cast<PluginInstallerWindow *>(window); manager && manager->isVisible())
            return manager;
    return nullptr;
}

// The package the build makes, as the update check would leave a newer one in the user's
// folder (the application under test runs from the tests' folder, which holds none).
void installPackageCopy()
{
    const QString source = QStringLiteral(TYPARIUM_PLUGINS_PACKAGE);
    const QString target = Paths::applicationSupportDirectory() + QStringLiteral("/PlugIns.bundle");
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = target + file.mid(source.size());
        QDir().mkpath(QFileInfo(copy).absolutePath());
        ASSERT_TRUE(QFile::copy(file, copy)) << copy.toStdString();
    }
    // The copy names a host program no other process has: the simulated hosts of tests running
    // beside this one must not be offered for quitting, let alone quit.
    QFile hosts(target + QStringLiteral("/Contents/Resources/Hosts.plist"));
    ASSERT_TRUE(hosts.open(QIODevice::ReadOnly));
    QByteArray text = hosts.readAll();
    hosts.close();
    const QByteArray running = "<string>typarium-hostsim</string>";
    ASSERT_TRUE(text.contains(running));
    text.replace(running, "<string>tpxnone" + QByteArray::number(QCoreApplication::applicationPid()) + "</string>");
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hosts.write(text);
}

QString pluginPath()
{
    return Paths::dataHome() + QStringLiteral("/typarium-hostsim/plug-ins/Typarium.tpxplugin");
}

// Pictures for a look at the window, at both pixel ratios, when TYPARIUM_SHOTS_DIR is set.
void saveShots(QWidget *window, const QString &name)
{
    const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    for (int ratio : {1, 2}) {
        QPixmap pixmap(window->size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(window->palette().window().color());
        window->render(&pixmap);
        pixmap.save(QString::fromLocal8Bit(folder) + QStringLiteral("/%1@%2x.png").arg(name).arg(ratio));
    }
}

void pressAction(PluginInstallerWindow *manager)
{
    QPushButton *button = manager->configView()->actionButton();
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(UserPathsPlugins, OfferedAfterStartUpThenInstalledAndRemovedFromTheToolsMenu)
{
    installPackageCopy();
    // The host is present: its folder exists, its plug-in folder not yet.
    QDir().mkpath(Paths::dataHome() + QStringLiteral("/typarium-hostsim"));

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        // The package is newer than any offer made: the manager opens by itself, once.
        ASSERT_TRUE(waitUntil([] { return managerWindow() != nullptr; }));
        PluginInstallerWindow *manager = managerWindow();
        EXPECT_EQ(frame->attachedSheet(), manager);
        EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("pluginRevision")), 1);
        QTreeWidget *outline = manager->configView()->outline();
        ASSERT_EQ(outline->topLevelItemCount(), 1);
        EXPECT_EQ(outline->topLevelItem(0)->text(0), QStringLiteral("Typarium Host Simulator"));
        EXPECT_EQ(outline->topLevelItem(0)->text(1), QStringLiteral("-"));
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Install"));

        saveShots(manager, QStringLiteral("plugin-manager"));
        pressAction(manager);
        EXPECT_TRUE(QFileInfo(pluginPath() + QStringLiteral("/Contents/Linux/libtpxcore.so")).isFile());
        saveShots(manager, QStringLiteral("plugin-manager-installed"));
        EXPECT_EQ(outline->topLevelItem(0)->text(1), outline->topLevelItem(0)->text(2));
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Remove"));
        // Only the plug-in lies in the host's folder: no work folder was left behind.
        EXPECT_EQ(QDir(QFileInfo(pluginPath()).absolutePath())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("Typarium.tpxplugin")});
        QTest::keyClick(manager, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));

        // From the Tools menu: the same list, now offering removal.
        frame->validateAll();
        QAction *command = frame->actionNamed(QStringLiteral("managePlugins:"));
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        ASSERT_TRUE(waitUntil([] { return managerWindow() != nullptr; }));
        manager = managerWindow();
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Remove"));
        // By the keyboard: the row selected in the list, Return removes its plug-in.
        manager->activateWindow();
        manager->configView()->outline()->setFocus();
        QTest::keyClick(manager->configView()->outline(), Qt::Key_Return);
        EXPECT_FALSE(QFileInfo::exists(pluginPath()));
        EXPECT_TRUE(manager->isVisible());
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Install"));
        QTest::keyClick(manager, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));
    });

    // The next start offers nothing: the revision was recorded.
    runApplication({}, [&](ApplicationDelegate &) {
        QTest::qWait(200);
        EXPECT_EQ(managerWindow(), nullptr);
    });
}

} // namespace

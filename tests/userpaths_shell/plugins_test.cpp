// The plug-in manager as a user meets it: offered after start-up when the plug-ins package is
// newer than the last offer, opened from the Tools menu, installing and removing the plug-in
// of the package the build makes into the host's folder of the private HOME.
#include "runningapp.h"
#include "../peers/updates/updateserver.h"

#include "additions/userdefaults.h"
#include "platform/paths.h"
#include "library/prompt.h"
#include "pluginstall/plugininstallercontroller.h"
#include "pluginstall/pluginpackage.h"
#include "pluginstall/pluginpackageupdate.h"
#include "pluginstall/widgets/plugininstallerwindow.h"
#include "shell/updatecontroller.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QPixmap>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>
#include <QProgressDialog>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace plugins_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

// Looks the window up by object name and returns null when no top-level widget bears that name, or
// when the one that does is of another class. Tests assert on the result before they use it.
MainWindowFrame *mainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow"))
            return qobject_cast<MainWindowFrame *>(window);
    return nullptr;
}

// Counts the window only while it is visible, so one that was closed but not yet deleted does not
// answer. That makes the function fit as a condition for waitUntil; the pointer should be fetched
// anew after each opening.
PluginInstallerWindow *managerWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *manager = qobject_cast<PluginInstallerWindow *>(window); manager && manager->isVisible())
            return manager;
    return nullptr;
}

QString userPackage()
{
    return Paths::applicationSupportDirectory() + QStringLiteral("/PlugIns.bundle");
}

// The package the build makes, as the update check would leave a newer one in the user's
// folder (the application under test runs from the tests' folder, which holds none).
void installPackageCopy(const QString &target = userPackage())
{
    // The iterator returns paths that begin with the source path, so cutting off source.size()
    // characters leaves the part inside the package, with its leading slash. From
    // /b/PlugIns.bundle/Contents/Resources/Hosts.plist the rest is
    // /Contents/Resources/Hosts.plist, which is appended to the target.
    const QString source = QStringLiteral(TYPARIUM_PLUGINS_PACKAGE);
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = target + file.mid(source.size());
        QDir().mkpath(QFileInfo(copy).absolutePath());
        // QFile::copy does not overwrite, so the target must not hold these files yet; tests that
        // replace a package remove the folder first. A failed assertion leaves only this function,
        // marks the test as failed and lets the caller go on.
        ASSERT_TRUE(QFile::copy(file, copy)) << copy.toStdString();
    }
    // The copy names host programs no other process has: the simulated hosts of tests running
    // beside this one must not be offered for quitting, let alone quit.
    QFile hosts(target + QStringLiteral("/Contents/Resources/Hosts.plist"));
    ASSERT_TRUE(hosts.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(hosts.readAll());
    hosts.close();
    // The group keeps the key and the opening tag, and the match ends before the closing tag, so
    // only the process name is exchanged. In process 4321, a string of hostsim-abc becomes
    // tpxnone4321 with the markup around it untouched.
    const QRegularExpression running(QStringLiteral("(<key>hostProcess</key>\\s*<string>)hostsim-[^<]*"));
    // One match for each entry of packageHosts(). Should the list's format change so that the
    // pattern misses an entry, the test stops here instead of going on with a process name that
    // another test's simulator may carry.
    ASSERT_EQ(text.count(running), 8);
    text.replace(running, QStringLiteral("\\1tpxnone%1").arg(QCoreApplication::applicationPid()));
    // Opened again with truncation, because the new text can be shorter than the old and the rest
    // of the old list would otherwise stay behind it. The file is flushed when the object goes out
    // of scope.
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly | QIODevice::Truncate));
    hosts.write(text.toUtf8());
}

// The simulated hosts, as the package lists them, with the plug-in each takes.
const QList<QPair<QString, QString>> &packageHosts()
{
    // The order is that of the rows in the manager's list: tests compare row by row and take the
    // first entry as the one host they set up. Two neighbouring hosts name the same plug-in file,
    // so a plug-in's name alone does not tell the host.
    static const QList<QPair<QString, QString>> hosts = {
        {QStringLiteral("Adobe Photoshop CC 2014"), QStringLiteral("Typarium for Photoshop CC 2014.plugin")},
        {QStringLiteral("Adobe Photoshop CS4"), QStringLiteral("Typarium for Photoshop CS4.plugin")},
        {QStringLiteral("Adobe Illustrator CC"), QStringLiteral("Typarium for Illustrator CC.aip")},
        {QStringLiteral("Adobe Illustrator CS5"), QStringLiteral("Typarium for Illustrator CS5.aip")},
        {QStringLiteral("Adobe InDesign CC 2014"), QStringLiteral("Typarium for InDesign CC 2014.InDesignPlugin")},
        {QStringLiteral("Adobe InCopy CC 2014"), QStringLiteral("Typarium for InDesign CC 2014.InDesignPlugin")},
        {QStringLiteral("Adobe InCopy CS6"), QStringLiteral("Typarium for InCopy CS6.InDesignPlugin")},
        {QStringLiteral("Adobe InCopy CS5.5"), QStringLiteral("Typarium for InCopy CS5.5.InDesignPlugin")},
    };
    return hosts;
}

// The plug-ins' version in the build's package.
QString outlineVersion()
{
    // Takes the version of the first row for the whole package. With no rows, value(0) gives a
    // default entry and so an empty version, where at(0) would stop the program.
    return ExternalPlugInsController(QStringLiteral(TYPARIUM_PLUGINS_PACKAGE)).prepareDataForTable().value(0).pluginVersion;
}

QString hostFolder(const QString &host)
{
    return Paths::dataHome() + QStringLiteral("/typarium-hostsim/") + host;
}

// The first host's plug-in.
QString pluginPath()
{
    // The spelling "Plug-ins" fits this host but not each of the others: some use "Plug-Ins",
    // which is another folder where the file system tells upper from lower case.
    return hostFolder(packageHosts().first().first) + QStringLiteral("/Plug-ins/") + packageHosts().first().second;
}

// Pictures for a look at the window, at both pixel ratios, when TYPARIUM_SHOTS_DIR is set.
void saveShots(QWidget *window, const QString &name)
{
    // An unset variable and an empty one both read as empty, so an ordinary run writes no
    // pictures.
    const QByteArray folder = qgetenv("TYPARIUM_SHOTS_DIR");
    if (folder.isEmpty())
        return;
    for (int ratio : {1, 2}) {
        // The pixmap is sized in physical pixels and then told its ratio, so the window paints in
        // its usual coordinates at a higher density. A window of 600 by 400 gives 1200 by 800
        // pixels for the @2x picture.
        QPixmap pixmap(window->size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined, so it is filled with the window's own background
        // before the widgets are painted over it.
        pixmap.fill(window->palette().window().color());
        window->render(&pixmap);
        pixmap.save(QString::fromLocal8Bit(folder) + QStringLiteral("/%1@%2x.png").arg(name).arg(ratio));
    }
}

// Reads the whole file, lets the callback edit the bytes in place and writes them back. The file
// is closed in between because it is opened again in another mode, with truncation in case the
// text got shorter.
void rewrite(const QString &path, const std::function<void(QByteArray &)> &change)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    change(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A copy of the build's package with another revision, plug-in version and update key.
void makePackage(const QString &target, int revision, const QByteArray &publicKey, const QString &pluginVersion)
{
    // The copy comes first, since the steps below alter files it brings. It also puts in the host
    // process names of this test process, so packages that are later served as updates carry those
    // names too.
    installPackageCopy(target);
    const QString resources = target + QStringLiteral("/Contents/Resources/");
    QFile info(resources + QStringLiteral("VersionInfo.plist"));
    // This file is replaced as a whole: only the revision and the key written here remain,
    // whatever the build had put in it. PluginPackage::revision() then reports the given number
    // for the copy.
    ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
    info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>PLUGIN_REVISION</key><integer>" + QByteArray::number(revision) + "</integer>"
               "<key>TPXUpdatePublicKey</key><string>" + publicKey.toBase64() + "</string></dict></plist>\n");
    rewrite(resources + QStringLiteral("Hosts.plist"), [&](QByteArray &text) {
        // Matches the version of every host entry, so all plug-ins of the copy claim the same one.
        // The replacement for 9.9.9 reads \19.9.9; Qt takes two digits as a group number only if
        // that many groups exist, and with one group here it means group 1 followed by 9.9.9.
        const QRegularExpression version(QStringLiteral("(<key>pluginVersion</key>\\s*<string>)[^<]*"));
        text = QString::fromUtf8(text).replace(version, QStringLiteral("\\1") + pluginVersion).toUtf8();
    });
}

QByteArray tarOf(const QString &folder, const QString &entry)
{
    // The dash as file name sends the archive to standard output, and -C makes the entry relative
    // to the folder, so the archive starts at PlugIns.bundle and not at a temporary path. If tar
    // cannot be started the result is empty.
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"), folder, entry});
    tar.waitForFinished();
    return tar.readAllStandardOutput();
}

// Answers the alerts of the application under test by the buttons named in order (the first
// button once they run out), keeping what each said.
class AnsweringPrompt : public Prompt
{
public:
    // Remembers the prompt in force and then takes its place, so an object of this class works
    // from its construction to the end of its scope. Nested ones must end in reverse order, or the
    // wrong prompt would be put back.
    explicit AnsweringPrompt(QStringList buttons) : m_buttons(std::move(buttons)), m_previous(&Prompt::current())
    {
        Prompt::setCurrent(this);
    }
    ~AnsweringPrompt() override { Prompt::setCurrent(m_previous); }

    int alert(const QString &title, const QString &message, const QStringList &buttons, Style) override
    {
        said.append(title + QLatin1Char('\n') + message);
        // Each alert uses up one name, even if none of its buttons bears it; indexOf then gives
        // -1, which qMax turns into the first button. With "OK" queued, an alert offering Cancel
        // and OK gets 1, and the next alert gets 0.
        const int index = m_buttons.isEmpty() ? 0 : int(buttons.indexOf(m_buttons.takeFirst()));
        return qMax(0, index);
    }

    // One entry for each alert, title and message joined by a line break. Its size tells how many
    // times the user was spoken to, which the tests check as strictly as the wording.
    QStringList said;

private:
    QStringList m_buttons;
    // Not owned: the earlier prompt must outlive this object, whose destructor makes it current
    // again.
    Prompt *m_previous;
};

// Tools > Manage Plug-ins..., once its window shows.
bool openPluginManager(MainWindowFrame *frame)
{
    // The commands are validated first because Qt ignores trigger() on a disabled action, and the
    // wait for the window would then run out.
    frame->validateAll();
    frame->actionNamed(QStringLiteral("managePlugins:"))->trigger();
    return waitUntil([] { return managerWindow() != nullptr; });
}

void pressAction(PluginInstallerWindow *manager)
{
    // The view has one action button, which acts on the row selected in the list. It is checked
    // for being enabled because a click on a disabled button does nothing and the failure would
    // only show later.
    QPushButton *button = manager->configView()->actionButton();
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(UserPathsPlugins, OfferedAfterStartUpThenInstalledAndRemovedFromTheToolsMenu)
{
    // The package has to be in place before the application starts, since the offer is made after
    // start-up from what lies in the user's folder.
    installPackageCopy();
    // The first host is present: its folder exists, its plug-in folder not yet.
    QDir().mkpath(hostFolder(packageHosts().first().first));

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        // The package is newer than any offer made: the manager opens by itself, once.
        ASSERT_TRUE(waitUntil([] { return managerWindow() != nullptr; }));
        PluginInstallerWindow *manager = managerWindow();
        // The manager is attached to the main window as its sheet, which is why the tests later
        // wait for attachedSheet() to become null to know that it has closed.
        EXPECT_EQ(frame->attachedSheet(), manager);
        // Checked before anything is installed: the revision is recorded when the manager is
        // offered, so a user who closes it without installing is not asked again for the same
        // package.
        EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("pluginRevision")),
                  PluginPackage::revision(QStringLiteral(TYPARIUM_PLUGINS_PACKAGE)));
        QTreeWidget *outline = manager->configView()->outline();
        ASSERT_EQ(outline->topLevelItemCount(), 8);
        EXPECT_EQ(outline->topLevelItem(0)->text(0), packageHosts().first().first);
        // Column 1 holds the installed version, a dash when there is none, and column 2 the
        // version in the package. After the install the two must be equal.
        EXPECT_EQ(outline->topLevelItem(0)->text(1), QStringLiteral("-"));
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Install"));

        saveShots(manager, QStringLiteral("plugin-manager"));
        pressAction(manager);
        EXPECT_TRUE(QFileInfo(pluginPath() + QStringLiteral("/Contents/Linux/libtpxcore.so")).isFile());
        EXPECT_TRUE(QFileInfo(pluginPath() + QStringLiteral("/Contents/Linux/typarium-photoshop.so")).isFile());
        saveShots(manager, QStringLiteral("plugin-manager-installed"));
        EXPECT_EQ(outline->topLevelItem(0)->text(1), outline->topLevelItem(0)->text(2));
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Remove"));
        // Only the plug-in lies in the host's folder: no work folder was left behind.
        EXPECT_EQ(QDir(QFileInfo(pluginPath()).absolutePath())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{packageHosts().first().second});
        QTest::keyClick(manager, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));

        // From the Tools menu: the same list, now offering removal.
        frame->validateAll();
        QAction *command = frame->actionNamed(QStringLiteral("managePlugins:"));
        ASSERT_TRUE(command && command->isEnabled());
        command->trigger();
        ASSERT_TRUE(waitUntil([] { return managerWindow() != nullptr; }));
        // Fetched again, as the earlier pointer belongs to the window that was closed with Escape.
        manager = managerWindow();
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Remove"));
        // By the keyboard: the row selected in the list, Return removes its plug-in.
        manager->activateWindow();
        manager->configView()->outline()->setFocus();
        QTest::keyClick(manager->configView()->outline(), Qt::Key_Return);
        EXPECT_FALSE(QFileInfo::exists(pluginPath()));
        // Return must act on the selected row only: the window stays open and its button changes
        // back to Install.
        EXPECT_TRUE(manager->isVisible());
        EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Install"));
        QTest::keyClick(manager, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));
    });

    // The next start offers nothing: the revision was recorded.
    runApplication({}, [&](ApplicationDelegate &) {
        // There is no event to wait for when nothing should happen, so the event loop simply runs
        // for a while to give an unwanted offer time to appear.
        QTest::qWait(200);
        EXPECT_EQ(managerWindow(), nullptr);
    });
}

TEST(UserPathsPlugins, TheWindowInstallsEveryPlugInOfThePackageAndEachHostLoadsIt)
{
    installPackageCopy();
    // The hosts are installed: the simulator makes their folders.
    QProcess install;
    install.start(QStringLiteral(TYPARIUM_HOSTSIM), {QStringLiteral("--install-hosts")});
    ASSERT_TRUE(install.waitForFinished(30000));
    ASSERT_EQ(install.exitCode(), 0);

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        // Offered after start-up when this package was not offered yet, else from the menu.
        if (!waitUntil([] { return managerWindow() != nullptr; }, 1000)) {
            frame->validateAll();
            frame->actionNamed(QStringLiteral("managePlugins:"))->trigger();
        }
        ASSERT_TRUE(waitUntil([] { return managerWindow() != nullptr; }));
        PluginInstallerWindow *manager = managerWindow();
        QTreeWidget *outline = manager->configView()->outline();
        ASSERT_EQ(outline->topLevelItemCount(), packageHosts().size());
        for (int row = 0; row < outline->topLevelItemCount(); ++row) {
            const auto &[host, plugin] = packageHosts().at(row);
            SCOPED_TRACE(host.toStdString());
            EXPECT_EQ(outline->topLevelItem(row)->text(0), host);
            // Selecting the row turns the action button to that host. Each row must start at
            // Install even where an earlier one put in a plug-in of the same name, since every
            // host has a folder of its own.
            outline->setCurrentItem(outline->topLevelItem(row));
            EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Install"));
            pressAction(manager);
            EXPECT_EQ(manager->configView()->actionButton()->text(), QStringLiteral("Remove"));
            EXPECT_EQ(outline->topLevelItem(row)->text(1), outline->topLevelItem(row)->text(2));
            const QString folder = hostFolder(host) + (host.contains(QLatin1String("Photoshop"))
                                                               || host.contains(QLatin1String("Illustrator"))
                                                           ? QStringLiteral("/Plug-ins/")
                                                           : QStringLiteral("/Plug-Ins/"));
            EXPECT_TRUE(QFileInfo(folder + plugin).isDir()) << (folder + plugin).toStdString();
        }
        saveShots(manager, QStringLiteral("plugin-manager-all-installed"));
        QTest::keyClick(manager, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));
    });

    // Each host loads the plug-in the window put into its folder, and runs it on a document.
    const QString document = QDir::homePath() + QStringLiteral("/empty.document");
    // Creates an empty file; the temporary object closes it at once. The hosts that take a
    // document are given this one.
    QFile(document).open(QIODevice::WriteOnly);
    for (const auto &[host, plugin] : packageHosts()) {
        SCOPED_TRACE(host.toStdString());
        QStringList arguments{QStringLiteral("--host")};
        QString ran;
        if (host.contains(QLatin1String("Photoshop"))) {
            arguments << QStringLiteral("photoshop") << QStringLiteral("--script") << QStringLiteral("/dev/null") << document;
            // The line expected in the simulator's output as proof that the plug-in did something,
            // beyond being loaded. It differs by kind of host, and for one older version within a
            // kind.
            ran = host.endsWith(QLatin1String("CS4")) ? QStringLiteral("startup: 0") : QStringLiteral("selector: 17");
        } else if (host.contains(QLatin1String("Illustrator"))) {
            arguments << QStringLiteral("illustrator") << document;
            ran = QStringLiteral("format: TypariumAutoactivation .ai");
        } else {
            arguments << QStringLiteral("indesign") << QStringLiteral("--wait") << QStringLiteral("300")
                      << QStringLiteral("--action") << QStringLiteral("0x11F300");
            ran = QStringLiteral("dialog: about");
        }
        // The three inserts go in behind the host's kind, ahead of the options of that kind. From
        // --host indesign --wait 300 comes --host indesign --installed --host-version NAME --wait
        // 300; the positions depend on the first two arguments staying where they are.
        arguments.insert(2, QStringLiteral("--installed"));
        arguments.insert(3, QStringLiteral("--host-version"));
        arguments.insert(4, host);
        QProcess simulator;
        simulator.start(QStringLiteral(TYPARIUM_HOSTSIM), arguments);
        ASSERT_TRUE(simulator.waitForFinished(60000));
        const QString out = QString::fromUtf8(simulator.readAllStandardOutput());
        EXPECT_EQ(simulator.exitCode(), 0) << out.toStdString();
        const QStringList lines = out.split(QLatin1Char('\n'));
        // contains() on a list compares whole lines, so a longer version that merely begins with
        // the expected one does not pass.
        EXPECT_TRUE(lines.contains(QStringLiteral("plug-in: %1 %2").arg(plugin, outlineVersion()))) << out.toStdString();
        EXPECT_TRUE(lines.contains(ran)) << out.toStdString();
    }
}

TEST(UserPathsPlugins, ANewerPackageComesFromTheUpdateServerOnlyWhenSignedAndWhole)
{
    UpdateServer server;
    SigningKey key;
    // These settings are shared by the whole process, so the guard below resets them for the tests
    // that follow. The server's own certificate is added because the updater has no other ground
    // to accept it.
    PluginPackageUpdate::settings().feedFolder = server.feedURL();
    PluginPackageUpdate::settings().extraCertificates = {server.certificate()};
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const qint64 offeredBefore = defaults.integerForKey(QStringLiteral("pluginRevision"));
    QDir().mkpath(hostFolder(packageHosts().first().first));
    // Runs however the test ends, also after a failed assertion. It is declared after the server
    // and so runs before the server is destroyed, which means no setting is left pointing at a
    // server that is gone.
    const auto restore = qScopeGuard([&] {
        QDir(userPackage()).removeRecursively();
        defaults.setInteger(offeredBefore, QStringLiteral("pluginRevision"));
        defaults.setBool(false, QStringLiteral("disableClientUpdates"));
        PluginPackageUpdate::settings() = {};
        UpdateController::sharedController().setFeedURL({});
    });
    // The user's copy is at revision 2 and carries the key; the server offers revision 3.
    QDir(userPackage()).removeRecursively();
    makePackage(userPackage(), 2, key.publicKey(), QStringLiteral("1.0.0"));
    // Recorded as already offered, so the manager does not open by itself at start-up and the test
    // can open it from the menu.
    defaults.setInteger(2, QStringLiteral("pluginRevision"));
    QTemporaryDir staging;
    makePackage(staging.filePath(QStringLiteral("PlugIns.bundle")), 3, key.publicKey(), QStringLiteral("9.9.9"));
    const QByteArray archive = tarOf(staging.path(), QStringLiteral("PlugIns.bundle"));
    // Catches a tar that failed or was not found, whose empty output would make the later cases
    // fail for a misleading reason.
    ASSERT_GT(archive.size(), 1000);
    // Genuine packages of other revisions: an older one, signed as it was when it was new, and
    // one the feed does not offer.
    QTemporaryDir otherStaging;
    // Each package lies in a numbered folder so that both can be called PlugIns.bundle, the entry
    // name the archives must share with the one that is offered.
    makePackage(otherStaging.filePath(QStringLiteral("1/PlugIns.bundle")), 1, key.publicKey(), QStringLiteral("0.9.0"));
    makePackage(otherStaging.filePath(QStringLiteral("4/PlugIns.bundle")), 4, key.publicKey(), QStringLiteral("9.9.10"));
    const QByteArray olderArchive = tarOf(otherStaging.filePath(QStringLiteral("1")), QStringLiteral("PlugIns.bundle"));
    const QByteArray otherArchive = tarOf(otherStaging.filePath(QStringLiteral("4")), QStringLiteral("PlugIns.bundle"));
    server.setFile(QStringLiteral("plugins-4/appcast-small.xml"),
                   "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Plug-ins</title>"
                   "<item><title>9.9.9</title><enclosure url=\"packages/plugins-3.tar.gz\" version=\"3\" "
                   "shortVersionString=\"9.9.9\" length=\"1\" type=\"application/octet-stream\"/></item>"
                   "<item><title>old</title><enclosure url=\"packages/plugins-1.tar.gz\" version=\"1\"/></item>"
                   "</channel></rss>");

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(openPluginManager(frame));
        PluginInstallerView *view = managerWindow()->configView();
        QTreeWidget *outline = view->outline();
        ASSERT_EQ(outline->topLevelItemCount(), 8);
        EXPECT_EQ(outline->topLevelItem(0)->text(2), QStringLiteral("1.0.0"));
        QPushButton *check = view->checkForUpdatesButton();
        ASSERT_TRUE(check->isEnabled());

        // Refused before anything of it is unpacked, or found damaged or of another revision
        // once unpacked: the user's copy stays as it was and nothing is left beside it.
        const struct
        {
            // In the first two cases the signature does not fit the bytes served. In the other
            // three it does, so the refusal has to come from unpacking or from comparing the
            // package's own revision with the one in use and the one offered.
            const char *name;
            QByteArray served;
            QByteArray signature;
            const char *told;
        } failures[] = {
            {"signed by another key", archive, SigningKey().sign(archive), "signature is not valid"},
            {"altered after signing", archive + "x", key.sign(archive), "signature is not valid"},
            {"truncated", archive.left(archive.size() / 2), key.sign(archive.left(archive.size() / 2)), "damaged"},
            {"an older package served for the offered one", olderArchive, key.sign(olderArchive),
             "holds the plug-ins of revision 1, which is not newer than the revision 2 in use"},
            {"another revision than the offered one", otherArchive, key.sign(otherArchive),
             "holds the plug-ins of revision 4, not revision 3 that the update server offered"},
        };
        for (const auto &failure : failures) {
            SCOPED_TRACE(failure.name);
            // Each case is served under the address the feed names for revision 3, so the offer
            // reads the same each time and only the download differs.
            server.setFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz"), failure.served);
            server.setFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz.sig"), failure.signature);
            AnsweringPrompt answers({QStringLiteral("Install Update"), QStringLiteral("OK")});
            // The click returns only when the check is over, alerts included, so the results can
            // be examined right after it without waiting.
            QTest::mouseClick(check, Qt::LeftButton);
            // The first alert is the offer, answered with Install Update, and the second is the
            // refusal. Had the refusal come without a word, or had there been a further question,
            // the count would differ.
            ASSERT_EQ(answers.said.size(), 2);
            EXPECT_TRUE(answers.said[0].contains(QStringLiteral("revision 3"))) << answers.said[0].toStdString();
            EXPECT_TRUE(answers.said[1].contains(QLatin1String(failure.told))) << answers.said[1].toStdString();
            EXPECT_EQ(PluginPackage::revision(userPackage()), 2);
            EXPECT_EQ(outline->topLevelItem(0)->text(2), QStringLiteral("1.0.0"));
            EXPECT_EQ(QDir(Paths::applicationSupportDirectory())
                          .entryList({QStringLiteral(".plugins-update*")}, QDir::AllEntries | QDir::Hidden),
                      QStringList());
        }

        // A download that hangs halfway shows how far it came and stops on Cancel: nothing
        // is told and nothing changes.
        const QByteArray large(4096 * 1024, 'x');
        // 4096 KiB, of which the server sends 2048 before it stalls. The content is no archive,
        // which does not matter because the download is cancelled before it is complete.
        server.setFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz"), large);
        server.setFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz.sig"), key.sign(large));
        server.stallFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz"), 2048 * 1024);
        {
            AnsweringPrompt answers({QStringLiteral("Install Update")});
            int shownKilobytes = -1;
            QTimer watcher;
            // The click below does not return while the download hangs, so the dialog is watched
            // by a timer that fires in the event loop running meanwhile. Without its click on
            // Cancel the test would have to wait for the download to give up.
            QObject::connect(&watcher, &QTimer::timeout, [&] {
                QProgressDialog *progress = view->downloadProgress();
                // Passes over the ticks before the dialog is shown and before any data was
                // counted, so that the value recorded is a real amount of progress.
                if (!progress || !progress->isVisible() || progress->value() <= 0)
                    return;
                shownKilobytes = progress->value();
                EXPECT_EQ(progress->maximum(), 4096);
                EXPECT_TRUE(progress->labelText().contains(QStringLiteral("9.9.9")));
                // Stopped before the click, so that a further tick cannot press Cancel a second
                // time.
                watcher.stop();
                QPushButton *cancel = progress->findChild<QPushButton *>();
                ASSERT_TRUE(cancel);
                QTest::mouseClick(cancel, Qt::LeftButton);
            });
            watcher.start(20);
            QTest::mouseClick(check, Qt::LeftButton);
            // Above zero shows that the watcher did see the dialog; the initial -1 would fail
            // here. The dialog counts in kilobytes, so it cannot pass 2048, the point where the
            // server stops sending.
            EXPECT_GT(shownKilobytes, 0);
            EXPECT_LE(shownKilobytes, 2048);
            EXPECT_EQ(answers.said.size(), 1) << answers.said.join(QStringLiteral(" | ")).toStdString();
            EXPECT_FALSE(view->downloadProgress());
            EXPECT_EQ(PluginPackage::revision(userPackage()), 2);
            EXPECT_EQ(QDir(Paths::applicationSupportDirectory())
                          .entryList({QStringLiteral(".plugins-update*")}, QDir::AllEntries | QDir::Hidden),
                      QStringList());
        }
        // Lifts the stall, without which the following download of the genuine archive would hang
        // as well.
        server.stallFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz"), -1);
        server.setFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz"), archive);
        server.setFile(QStringLiteral("plugins-4/packages/plugins-3.tar.gz.sig"), key.sign(archive));

        // Signed and whole: the manager now offers the newer plug-in.
        {
            AnsweringPrompt answers({QStringLiteral("Install Update"), QStringLiteral("OK")});
            QTest::mouseClick(check, Qt::LeftButton);
            // Only the offer was shown: a successful install is not announced, and the "OK" in the
            // queue stays unused. The joined texts in the failure message show what else was said.
            EXPECT_EQ(answers.said.size(), 1) << answers.said.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(PluginPackage::revision(userPackage()), 3);
        // The installed revision is recorded as offered too, so the next start does not present
        // the package the user has just fetched.
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("pluginRevision")), 3);
        EXPECT_EQ(outline->topLevelItem(0)->text(2), QStringLiteral("9.9.9"));
        EXPECT_EQ(view->actionButton()->text(), QStringLiteral("Install"));

        // Asked again: nothing newer, and the user is told so.
        {
            AnsweringPrompt answers({QStringLiteral("OK")});
            QTest::mouseClick(check, Qt::LeftButton);
            ASSERT_EQ(answers.said.size(), 1);
            EXPECT_TRUE(answers.said[0].contains(QStringLiteral("up to date")));
        }
        // The application's own quiet check ending without an offer (here the server has no
        // version list for it) lets the plug-ins look for theirs, as quietly.
        {
            AnsweringPrompt answers({});
            // Earlier checks have already asked for the same feed, so only requests from this
            // position on count as the answer to the quiet check.
            const qsizetype before = server.requests().size();
            UpdateController::sharedController().setFeedURL(server.feedURL());
            UpdateController::sharedController().checkAndNotify(false, false);
            ASSERT_TRUE(waitUntil([&] {
                const auto &asked = server.requests();
                return std::any_of(asked.begin() + before, asked.end(),
                                   [](const auto &r) { return r.path.contains("plugins-4/appcast-small.xml"); });
            }));
            EXPECT_TRUE(answers.said.isEmpty()) << answers.said.join(QStringLiteral(" | ")).toStdString();
        }
        // The feed was asked with the package's revision, the build and the language.
        const QByteArray feedRequest = server.requests().constFirst().path;
        EXPECT_TRUE(feedRequest.startsWith("/update/client/mac/pro/plugins-4/appcast-small.xml?"));
        EXPECT_TRUE(feedRequest.contains("PLUGIN_REVISION=2")) << feedRequest.toStdString();
        EXPECT_TRUE(feedRequest.contains("TypariumProBundleVersion=")) << feedRequest.toStdString();
        EXPECT_TRUE(feedRequest.contains("language=")) << feedRequest.toStdString();
        QTest::keyClick(managerWindow(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));

        // A font server that forbids client updates: the button is off and checks ask nobody.
        defaults.setBool(true, QStringLiteral("disableClientUpdates"));
        const qsizetype asked = server.requests().size();
        {
            AnsweringPrompt answers({});
            // Called directly on the installer, as the button is disabled in this state. Even a
            // check that is meant to tell its result must stay silent and send no request.
            PluginInstaller::sharedInstaller().checkForUpdatesAndNotify(true);
            EXPECT_TRUE(answers.said.isEmpty());
        }
        EXPECT_EQ(server.requests().size(), asked);
        frame->validateAll();
        frame->actionNamed(QStringLiteral("managePlugins:"))->trigger();
        ASSERT_TRUE(waitUntil([] { return managerWindow() != nullptr; }));
        EXPECT_FALSE(managerWindow()->configView()->checkForUpdatesButton()->isEnabled());
        QTest::keyClick(managerWindow(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));
    });
}

// Check for Updates... with no update server to be reached (nothing listens, or the name of
// the server is not known offline) says why, once, and the window stays usable.
TEST(UserPathsPlugins, CheckForUpdatesOfflineSaysWhy)
{
    const auto restore = qScopeGuard([] { PluginPackageUpdate::settings() = {}; });
    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(openPluginManager(frame));
        QPushButton *check = managerWindow()->configView()->checkForUpdatesButton();
        ASSERT_TRUE(check->isEnabled());
        // The first address refuses the connection as long as nothing listens on port 1 of this
        // machine. The second cannot be resolved, since the domain .invalid is reserved for names
        // that do not exist.
        for (const char *feed : {"https://127.0.0.1:1/update/client/mac/pro/", "https://updates.invalid/update/client/mac/pro/"}) {
            SCOPED_TRACE(feed);
            // Changed while the window is open: the address is read at each check, so the window
            // need not be opened again.
            PluginPackageUpdate::settings().feedFolder = QUrl(QString::fromLatin1(feed));
            AnsweringPrompt answers({QStringLiteral("OK")});
            QTest::mouseClick(check, Qt::LeftButton);
            ASSERT_TRUE(waitUntil([&] { return !answers.said.isEmpty(); })) << "nothing was said";
            EXPECT_EQ(answers.said.size(), 1);
            EXPECT_TRUE(answers.said.first().contains(QStringLiteral("could not be checked for updates")))
                << answers.said.first().toStdString();
            // The button must come back after a failed check; the next round clicks the same one.
            EXPECT_TRUE(waitUntil([&] { return check->isEnabled(); }));
        }
        // A server that takes the connection and never answers: the button says it is
        // checking, and after the feed's time-out the user hears why.
        QTcpServer silent;
        // Listening is enough for the connection to be set up, and as nothing here reads from it
        // the TLS handshake stays unanswered. No port is given, so the system picks a free one and
        // serverPort() tells which.
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
        PluginPackageUpdate::settings().feedFolder =
            QUrl(QStringLiteral("https://127.0.0.1:%1/update/client/mac/pro/").arg(silent.serverPort()));
        // Shortens the wait and also sets the number the message must name: 2000 ms is reported as
        // 2 seconds.
        PluginPackageUpdate::settings().feedTimeoutMs = 2000;
        AnsweringPrompt answers({QStringLiteral("OK")});
        QString whileWaiting;
        // Falls well inside the two seconds of waiting, while the click below has not returned
        // yet. Had the click not kept the event loop running, the text would still be empty when
        // it is compared.
        QTimer::singleShot(500, [&] { whileWaiting = check->text(); });
        QTest::mouseClick(check, Qt::LeftButton);
        ASSERT_EQ(answers.said.size(), 1);
        EXPECT_EQ(whileWaiting, QStringLiteral("Checking for Updates..."));
        EXPECT_TRUE(answers.said.first().contains(QStringLiteral("did not answer within 2 seconds")))
            << answers.said.first().toStdString();
        EXPECT_EQ(check->text(), QStringLiteral("Check for Updates..."));
        QTest::keyClick(managerWindow(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));
    });
}

// The package the build makes, as the user has it, takes a signed update of itself: Manage
// Plug-ins > Check for Updates... finds the newer package on the update server, checks it with
// the key the build put into the package, and installs it.
TEST(UserPathsPlugins, TheBuildsOwnPackageInstallsASignedUpdate)
{
    const SigningKey key(QStringLiteral(TYPARIUM_UPDATE_KEY_PEM));
    // Skips before any setting or file is changed, so nothing has to be restored.
    if (!key.isValid())
        GTEST_SKIP() << "a release build's package trusts the vendor's key, which signs its updates";
    UpdateServer server;
    PluginPackageUpdate::settings().feedFolder = server.feedURL();
    PluginPackageUpdate::settings().extraCertificates = {server.certificate()};
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const auto restore = qScopeGuard([&] {
        QDir(userPackage()).removeRecursively();
        PluginPackageUpdate::settings() = {};
    });
    // Removed first because the copy does not overwrite files that are already there.
    QDir(userPackage()).removeRecursively();
    installPackageCopy();
    // The package is left as the build made it, key included, so the number is read from it and
    // not assumed. Recording it as offered keeps the manager from opening by itself.
    const int revision = PluginPackage::revision(userPackage());
    defaults.setInteger(revision, QStringLiteral("pluginRevision"));
    // The newer package, signed with the build's key.
    QTemporaryDir staging;
    // One above the package in use is enough to count as newer: from revision 7, say, the feed
    // offers 8, and the served package must carry 8 as well to be accepted.
    makePackage(staging.filePath(QStringLiteral("PlugIns.bundle")), revision + 1, key.publicKey(),
                QStringLiteral("9.9.9"));
    const QByteArray archive = tarOf(staging.path(), QStringLiteral("PlugIns.bundle"));
    server.setFile(QStringLiteral("plugins-4/appcast-small.xml"),
                   QStringLiteral("<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Plug-ins</title>"
                                  "<item><title>9.9.9</title><enclosure url=\"packages/next.tar.gz\" version=\"%1\" "
                                  "shortVersionString=\"9.9.9\" length=\"1\" type=\"application/octet-stream\"/></item>"
                                  "</channel></rss>")
                       .arg(revision + 1)
                       .toUtf8());
    server.setFile(QStringLiteral("plugins-4/packages/next.tar.gz"), archive);
    // The signature lies beside the archive under the same name with .sig added, and covers the
    // archive's exact bytes, so both must be set from the same array.
    server.setFile(QStringLiteral("plugins-4/packages/next.tar.gz.sig"), key.sign(archive));

    runApplication({}, [&](ApplicationDelegate &) {
        MainWindowFrame *frame = mainWindow();
        ASSERT_TRUE(frame);
        frame->validateAll();
        frame->actionNamed(QStringLiteral("managePlugins:"))->trigger();
        ASSERT_TRUE(waitUntil([] { return managerWindow() != nullptr; }));
        PluginInstallerView *view = managerWindow()->configView();
        EXPECT_EQ(view->outline()->topLevelItem(0)->text(2), outlineVersion());
        QPushButton *check = view->checkForUpdatesButton();
        ASSERT_TRUE(check->isEnabled());
        {
            AnsweringPrompt answers({QStringLiteral("Install Update"), QStringLiteral("OK")});
            QTest::mouseClick(check, Qt::LeftButton);
            // One alert, the offer, means that the signature was accepted with the key in the
            // build's package; a refusal would have added a second.
            EXPECT_EQ(answers.said.size(), 1) << answers.said.join(QStringLiteral(" | ")).toStdString();
        }
        EXPECT_EQ(PluginPackage::revision(userPackage()), revision + 1);
        // The open window shows the new package's version without being closed and opened again.
        EXPECT_EQ(view->outline()->topLevelItem(0)->text(2), QStringLiteral("9.9.9"));
        QTest::keyClick(managerWindow(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return frame->attachedSheet() == nullptr; }));
    });
}

} // namespace

} // namespace plugins_test

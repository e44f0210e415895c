// Installing and removing host plug-ins from a package made in the test, into folders of the
// test's private HOME.
#include "packagefixture.h"

#include "additions/stringadditions.h"
#include "pluginstall/plugininstaller.h"
#include "pluginstall/pluginpackage.h"
#include "platform/paths.h"

#include <QDirIterator>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pluginstall_test {

namespace {

QString home() { return Paths::homeDirectory(); }

// Every entry below the folder, relative to it.
QStringList tree(const QString &folder)
{
    QStringList names;
    // Hidden and system entries are included, so forgotten temporary folders and dangling links
    // show up in the comparisons as well.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // Cuts the folder and the slash after it: below "/h/x" the entry "/h/x/A.plugin" becomes
    // "A.plugin". The folder must therefore be given without a slash at the end.
    while (it.hasNext())
        names.append(it.next().mid(folder.size() + 1));
    // The iterator promises no order, and the lists are compared as a whole.
    names.sort();
    return names;
}

// Prepares one host whose plug-in folder exists and a path for the package. hostFolder is one
// level above destination, so that listing it also reveals what an installation leaves beside the
// plug-in folder.
class PluginInstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        package.path = home() + QStringLiteral("/pkg/PlugIns.bundle");
        hostFolder = home() + QStringLiteral("/.local/share/host-a");
        destination = hostFolder + QStringLiteral("/plug-ins");
        // A host counts as found by its folder, so without this the rows would hold the
        // placeholder instead of the destination.
        QDir().mkpath(destination);
    }

    // Writes a package with this single host and reads the row back through the controller, so the
    // tests act on the same data as the program. Archives added earlier stay in place. If no row
    // comes back, value(0) gives an empty one and the test fails without reading past the list.
    PluginRow onlyRow(const QVariantMap &host)
    {
        package.make({host}, 1);
        const ExternalPlugInsController controller(package.path);
        EXPECT_TRUE(controller.isValid());
        const QList<PluginRow> rows = controller.prepareDataForTable();
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }

    PackageFixture package;
    QString hostFolder;
    QString destination;
};

TEST(PluginPackageTest, PackageInUseIsTheOneWithTheGreaterRevision)
{
    PackageFixture inside{home() + QStringLiteral("/app/PlugIns.bundle")};
    PackageFixture user{home() + QStringLiteral("/user/PlugIns.bundle")};
    struct Case { int inside; int user; bool userMissing; bool userChosen; int revision; };
    // With equal revisions the package inside the application is chosen. The user's package wins
    // only with a greater one, as 6 against 5.
    const Case cases[] = {
        {5, 5, false, false, 5},
        {5, 6, false, true, 6},
        {7, 6, false, false, 7},
        {5, 0, true, false, 5},
    };
    for (const Case &c : cases) {
        // The user's package from the round before has to go, otherwise the last case would still
        // find one.
        QDir(home() + QStringLiteral("/user")).removeRecursively();
        inside.make({}, c.inside);
        if (!c.userMissing)
            user.make({}, c.user);
        // No package has the revision -1, so a call that did not fill it in would be noticed.
        int revision = -1;
        EXPECT_EQ(PluginPackage::packagePath(inside.path, user.path, &revision),
                  c.userChosen ? user.path : inside.path) << c.inside << "/" << c.user;
        EXPECT_EQ(revision, c.revision);
    }
    // A package without a version file counts as revision 0.
    QFile::remove(inside.resources() + QStringLiteral("/VersionInfo.plist"));
    // The lists were last written with revision 5, so the 0 can only come from the missing file.
    EXPECT_EQ(PluginPackage::revision(inside.path), 0);
}

TEST(PluginPackageTest, ButtonTitlesAndUpdateNeedFollowNumericVersions)
{
    struct Case { const char *package; const char *installed; const char *title; bool older; };
    // The parts are compared as numbers: 1.10.0 is newer than 1.2.0 because 10 is greater than 2,
    // where a comparison of text would say the opposite. A "-" stands for a plug-in that is not
    // installed.
    const Case cases[] = {
        {"1.10.0", "-", "Install", false},
        {"1.10.0", "1.10.0", "Remove", false},
        {"1.10.0", "1.2.0", "Update", true},
        {"1.9.9", "2.0", "Downgrade", false},
    };
    for (const Case &c : cases) {
        PluginRow row;
        // Any destination but the placeholder stands for a found host. The folder does not exist,
        // and the answers come from the row alone.
        row.applicationPluginDestination = QStringLiteral("/somewhere");
        row.pluginVersion = QLatin1String(c.package);
        row.pluginInstalledVersion = QLatin1String(c.installed);
        EXPECT_EQ(PluginPackage::actionTitle(row), QLatin1String(c.title)) << c.installed;
        EXPECT_EQ(PluginPackage::installedIsOlder(row), c.older) << c.installed;
        // Everything but "Remove" leaves something to do. That includes a downgrade, although
        // installedIsOlder() is false for it.
        EXPECT_EQ(PluginPackage::needToUpdateOrInstallPlugins({row}),
                  QLatin1String(c.title) != QLatin1String("Remove"));
    }
    // A missing host never asks for an installation.
    PluginRow missing;
    missing.applicationPluginDestination = ExternalPlugInsController::placeholderString();
    missing.pluginVersion = QStringLiteral("1.0");
    EXPECT_FALSE(PluginPackage::needToUpdateOrInstallPlugins({missing}));
}

TEST_F(PluginInstallTest, HostsAreFoundByTheirFoldersAndInstalledVersionsRead)
{
    package.make({PackageFixture::host(QStringLiteral("Host A"), QStringLiteral("~/.local/share/host-a/plug-ins"),
                                       QStringLiteral("A.plugin"), QStringLiteral("2.0")),
                  PackageFixture::host(QStringLiteral("Host B"), QStringLiteral("~/.local/share/host-b/plug-ins"),
                                       QStringLiteral("B.plugin"), QStringLiteral("2.0"))},
                 1);
    // The fixture made the folder of Host A; that of Host B is never created, so only the first
    // host is found.
    PackageFixture::writeFile(destination + QStringLiteral("/A.plugin/Contents/Info.plist"),
                              PackageFixture::infoPlist(QStringLiteral("1.5")));
    const QList<PluginRow> rows = ExternalPlugInsController(package.path).prepareDataForTable();
    ASSERT_EQ(rows.size(), 2);
    // The "~" in the host list has been replaced by the home folder.
    EXPECT_EQ(rows[0].applicationPluginDestination, destination);
    EXPECT_EQ(rows[0].pluginInstalledVersion, QStringLiteral("1.5"));
    // -1 goes with an installed 1.5 that differs from the offered 2.0, and 0 with nothing
    // installed. The next test gets 1 once both versions agree.
    EXPECT_EQ(rows[0].pluginInstalledState, -1);
    EXPECT_EQ(rows[1].applicationPluginDestination, ExternalPlugInsController::placeholderString());
    EXPECT_EQ(rows[1].pluginInstalledState, 0);

    // No host list: the package cannot be used.
    EXPECT_FALSE(ExternalPlugInsController(home() + QStringLiteral("/nothing")).isValid());
}

TEST_F(PluginInstallTest, InstallReplacesTheOldCopyAndRemoveTakesItAway)
{
    package.addPlugin(QStringLiteral("A.plugin"), QStringLiteral("2.0"));
    PackageFixture::writeFile(destination + QStringLiteral("/A.plugin/Contents/Info.plist"),
                              PackageFixture::infoPlist(QStringLiteral("1.0")));
    // The new archive has no such file. It would survive if the archive were just unpacked over
    // the old copy.
    PackageFixture::writeFile(destination + QStringLiteral("/A.plugin/stale"), "old");
    PluginRow row = onlyRow(PackageFixture::host(QStringLiteral("Host A"), destination,
                                                 QStringLiteral("A.plugin"), QStringLiteral("2.0")));
    EXPECT_EQ(PluginPackage::actionTitle(row), QStringLiteral("Update"));

    const ExternalPlugInsController controller(package.path);
    ASSERT_TRUE(PluginInstall::install(controller, row).ok());
    // The full listing shows that the stale file is gone and also that no working folder or backup
    // stayed behind.
    EXPECT_EQ(tree(destination), (QStringList{"A.plugin", "A.plugin/Contents", "A.plugin/Contents/Info.plist",
                                              "A.plugin/Contents/Linux",
                                              "A.plugin/Contents/Linux/libplugin.so"}));
    // The installation does not touch the row it is given, so its state has to be read again from
    // disk.
    ExternalPlugInsController::updateInstalledState(row);
    EXPECT_EQ(row.pluginInstalledVersion, QStringLiteral("2.0"));
    EXPECT_EQ(row.pluginInstalledState, 1);

    ASSERT_TRUE(PluginInstall::remove(row).ok());
    EXPECT_TRUE(tree(destination).isEmpty());
    // Removing what is already gone has an outcome of its own, which lets the caller tell the
    // user.
    EXPECT_EQ(PluginInstall::remove(row).outcome, PluginInstall::Outcome::NotInstalled);
}

TEST_F(PluginInstallTest, QtLibrariesGoIntoThePluginsFrameworksFolder)
{
    package.addPlugin(QStringLiteral("Q.plugin"), QStringLiteral("1.0"));
    package.addArchive(QStringLiteral("libqt"), {QStringLiteral("QtCore.so"), QStringLiteral("QtGui.so")});
    // The last argument asks for the Qt libraries. They come from the separate archive libqt.zip
    // and are unpacked from its top level into the plug-in just installed.
    const PluginRow row = onlyRow(PackageFixture::host(QStringLiteral("Host A"), destination,
                                                       QStringLiteral("Q.plugin"),
                                                       QStringLiteral("1.0"), true));
    ASSERT_TRUE(PluginInstall::install(ExternalPlugInsController(package.path), row).ok());
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Q.plugin/Contents/Frameworks/QtCore.so")));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/Q.plugin/Contents/Frameworks/QtGui.so")));
}

// A failed installation leaves the installed copy exactly as it was and nothing beside it.
TEST_F(PluginInstallTest, FailedInstallationsLeaveTheInstalledCopyAlone)
{
    struct Case { const char *what; QStringList entries; bool libQt; PluginInstall::Outcome outcome; };
    // In the first case a good entry comes before the bad one, so whatever was already unpacked
    // must be cleaned up again. In the last the plug-in's own archive is fine, and only the second
    // archive it needs is missing.
    const Case cases[] = {
        {"climbs out", {QStringLiteral("A.plugin/Contents/Info.plist"), QStringLiteral("../escaped")},
         false, PluginInstall::Outcome::ExtractFailed},
        {"absolute entry", {QStringLiteral("/tmp/absolute")}, false, PluginInstall::Outcome::ExtractFailed},
        {"holds another plug-in", {QStringLiteral("Other.plugin/x")}, false,
         PluginInstall::Outcome::ExtractFailed},
        {"no libqt.zip", {QStringLiteral("A.plugin/Contents/x")}, true,
         PluginInstall::Outcome::ExtractFailed},
    };
    PackageFixture::writeFile(destination + QStringLiteral("/A.plugin/Contents/Info.plist"),
                              PackageFixture::infoPlist(QStringLiteral("1.0")));
    // Taken one level above the plug-in folder, so that an entry which climbs out by one step is
    // seen too.
    const QStringList before = tree(hostFolder);
    for (const Case &c : cases) {
        package.addArchive(QStringLiteral("A.plugin"), c.entries);
        const PluginRow row = onlyRow(PackageFixture::host(QStringLiteral("Host A"), destination,
                                                           QStringLiteral("A.plugin"),
                                                           QStringLiteral("2.0"), c.libQt));
        const PluginInstall::Result result = PluginInstall::install(ExternalPlugInsController(package.path), row);
        EXPECT_EQ(result.outcome, c.outcome) << c.what;
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("Extracting file"))) << c.what;
        EXPECT_EQ(tree(hostFolder), before) << c.what;
    }
    // These two places lie outside the listed folder, so they are checked by themselves.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/.local/share/escaped")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/absolute")));

    // A truncated archive.
    package.addPlugin(QStringLiteral("A.plugin"), QStringLiteral("2.0"));
    const QString archive = package.resources() + QStringLiteral("/A.plugin.zip");
    QFile file(archive);
    // Opened for reading and writing, since opening for writing alone would empty the file before
    // it could be cut in half.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // A zip file keeps its directory at the end, so the first half alone has lost it.
    file.resize(file.size() / 2);
    file.close();
    const PluginRow row = onlyRow(PackageFixture::host(QStringLiteral("Host A"), destination,
                                                       QStringLiteral("A.plugin"), QStringLiteral("2.0")));
    EXPECT_FALSE(PluginInstall::install(ExternalPlugInsController(package.path), row).ok());
    EXPECT_EQ(tree(hostFolder), before);
}

// A plug-in name is one entry of its folder: "." or ".." would reach the folder or its parent.
TEST_F(PluginInstallTest, NamesThatAreNotOneFileNameAreRefused)
{
    // These two files are what a wrong name would destroy: removing "." would take the plug-in
    // folder with "keep", and ".." the host folder with "sibling".
    PackageFixture::writeFile(destination + QStringLiteral("/keep"), "keep");
    PackageFixture::writeFile(hostFolder + QStringLiteral("/sibling"), "keep");
    package.addPlugin(QStringLiteral("A.plugin"), QStringLiteral("1.0"));
    const QStringList before = tree(hostFolder);
    // "../plug-ins" leads back to the plug-in folder itself, so a check of the resulting path
    // alone would not catch it. "a/b" names an entry one level too deep.
    for (const char *name : {"", ".", "..", "../plug-ins", "a/b"}) {
        // The row is filled by hand, so the name reaches install() and remove() directly and both
        // have to refuse it themselves.
        PluginRow row;
        row.applicationDisplayName = QStringLiteral("Host A");
        row.applicationPluginDestination = destination;
        row.pluginFilename = QLatin1String(name);
        row.pluginVersion = QStringLiteral("1.0");
        EXPECT_EQ(PluginInstall::install(ExternalPlugInsController(package.path), row).outcome,
                  PluginInstall::Outcome::NoFilename) << name;
        EXPECT_EQ(PluginInstall::remove(row).outcome, PluginInstall::Outcome::NotInstalled) << name;
        EXPECT_EQ(tree(hostFolder), before) << name;
    }
}

TEST_F(PluginInstallTest, MissingArchiveAndUnwritableFolderAreReported)
{
    package.addPlugin(QStringLiteral("A.plugin"), QStringLiteral("1.0"));
    // The package has an archive for A.plugin only, while the host asks for B.plugin.
    PluginRow row = onlyRow(PackageFixture::host(QStringLiteral("Host A"), destination,
                                                 QStringLiteral("B.plugin"), QStringLiteral("1.0")));
    const PluginInstall::Result missing = PluginInstall::install(ExternalPlugInsController(package.path), row);
    EXPECT_EQ(missing.outcome, PluginInstall::Outcome::ArchiveMissing);
    EXPECT_EQ(missing.message, QStringLiteral("PlugIn 'B.plugin.zip' not found in PlugIns.bundle!"));

    // A destination below a file cannot be made, whoever runs this.
    PackageFixture::writeFile(home() + QStringLiteral("/afile"), "x");
    // Back to the plug-in whose archive exists, so that the folder is what fails this time.
    row.pluginFilename = QStringLiteral("A.plugin");
    // A folder cannot be created below a regular file. Permission bits would not do for this test,
    // because root is not bound by them.
    row.applicationPluginDestination = home() + QStringLiteral("/afile/plug-ins");
    EXPECT_EQ(PluginInstall::install(ExternalPlugInsController(package.path), row).outcome,
              PluginInstall::Outcome::NotWritable);
    // Neither failed attempt may leave anything in the real plug-in folder.
    EXPECT_TRUE(tree(destination).isEmpty());
}

// A plug-in that is a link goes, and what it leads to stays.
TEST_F(PluginInstallTest, RemovingALinkedPluginKeepsItsTarget)
{
    const QString elsewhere = home() + QStringLiteral("/elsewhere/A.plugin");
    PackageFixture::writeFile(elsewhere + QStringLiteral("/Contents/Info.plist"),
                              PackageFixture::infoPlist(QStringLiteral("1.0")));
    // symlink() takes bytes, so both paths are converted to the encoding of the file system first.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(destination + QStringLiteral("/A.plugin")).constData()),
              0);
    const PluginRow row = onlyRow(PackageFixture::host(QStringLiteral("Host A"), destination,
                                                       QStringLiteral("A.plugin"), QStringLiteral("1.0")));
    ASSERT_TRUE(PluginInstall::remove(row).ok());
    // The listing includes links, even dangling ones, so an empty result means that the link
    // itself was removed.
    EXPECT_TRUE(tree(destination).isEmpty());
    // A removal that followed the link would have deleted this file.
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/Contents/Info.plist")));
}

} // namespace

} // namespace pluginstall_test

// plugsmith as an installer script runs it: a copy of the program beside a package made in
// the test, its output and exit status read.
#include "packagefixture.h"

#include "platform/paths.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace plugsmith_test {

namespace {

// The tests look for the tool's effects under this same folder, so the started program must
// resolve its home to it too.
QString home() { return Paths::homeDirectory(); }

// What one run of the tool leaves behind. Standard output and standard error are kept apart
// because the tests expect the usage and its errors in out, and the per-host reports in log.
struct ToolRun
{
    int status = 0;
    QString out;
    QString log;
};

class PlugsmithTest : public ::testing::Test
{
protected:
    // Builds the surroundings the tool expects but leaves the package unmade, so that a test can
    // also run without one. An ASSERT that fails here keeps the test body from running.
    void SetUp() override
    {
        const QString folder = home() + QStringLiteral("/bin");
        QDir().mkpath(folder);
        program = folder + QStringLiteral("/plugsmith");
        // QFile::copy does not overwrite, so the home folder must hold no bin/plugsmith from an
        // earlier test. It carries the permissions over, which keeps the copy executable.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TYPARIUM_PLUGSMITH), program));
        package.path = folder + QStringLiteral("/plugins/PlugIns.bundle");
        // This existing folder is what makes a host count as found; a host whose folder is missing
        // is reported as not found.
        present = home() + QStringLiteral("/.local/share/present/plug-ins");
        QDir().mkpath(present);
    }

    ToolRun run(const QStringList &arguments) const
    {
        QProcess process;
        process.start(program, arguments);
        // False after a minute or when the program could not be started. As an EXPECT it lets the
        // function go on and return whatever was read.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QString program;
    PackageFixture package;
    QString present;
};

TEST_F(PlugsmithTest, WrongCommandLinesPrintTheUsageAndFail)
{
    const QString usage = QStringLiteral(
        "\t--help: shows this text.\n"
        "\t--rawinfo: shows info about plugins and installed applications.\n"
        "\t--install: installs each plugin if corresponding application is found.\n"
        "\t--uninstall: removes installed plugins.\n");
    // Here first is the text expected ahead of the usage, and it is empty when the usage alone is
    // printed.
    struct Case { QStringList arguments; QString first; int status; };
    // An exit status keeps only its low eight bits, so a program that returns -1 is seen here as
    // 255. The last case shows that the case of an option does not matter and that asking for help
    // is no failure.
    const Case cases[] = {
        {{}, QStringLiteral("Error: Too few arguments!\n"), 255},
        {{QStringLiteral("--install"), QStringLiteral("--uninstall")},
         QStringLiteral("Error: Too many arguments!\n"), 255},
        {{QStringLiteral("install")}, QStringLiteral("Error: Unknown argument 'install'!\n"), 255},
        {{QStringLiteral("--HELP")}, QString(), 0},
    };
    for (const Case &c : cases) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(result.out, c.first + usage) << c.arguments.join(' ').toStdString();
    }
    // Without a package there is nothing to work on.
    const ToolRun noPackage = run({QStringLiteral("--rawinfo")});
    EXPECT_EQ(noPackage.status, 255);
    EXPECT_TRUE(noPackage.log.contains(QStringLiteral("ERROR: Could not instantiate class")));
}

// Takes four hosts through install, repeated install, info and uninstall. The order matters, since
// each run works on what the one before left on disk. Only Present can succeed: Absent has no
// folder, Unsafe has '..' as its file name, and N.plugin is listed but never added to the package.
TEST_F(PlugsmithTest, InstallsWhereHostsArePresentAndRemovesAgain)
{
    package.make({PackageFixture::host(QStringLiteral("Present"), present, QStringLiteral("P.plugin"),
                                       QStringLiteral("1.0")),
                  PackageFixture::host(QStringLiteral("Absent"), home() + QStringLiteral("/none/plug-ins"),
                                       QStringLiteral("P.plugin"), QStringLiteral("1.0")),
                  PackageFixture::host(QStringLiteral("Unsafe"), present, QStringLiteral(".."),
                                       QStringLiteral("1.0")),
                  PackageFixture::host(QStringLiteral("No archive"), present, QStringLiteral("N.plugin"),
                                       QStringLiteral("1.0"))},
                 1);
    package.addPlugin(QStringLiteral("P.plugin"), QStringLiteral("1.0"));

    ToolRun result = run({QStringLiteral("--Install")});
    // Hosts that are passed over do not make the run fail; the reason for each is in the log only.
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.log.contains(QStringLiteral("Installed PlugIn for Present: YES\n"))) << result.log.toStdString();
    EXPECT_TRUE(result.log.contains(QStringLiteral("Installed PlugIn for Absent: NO (Applicaton not found)\n")));
    EXPECT_TRUE(result.log.contains(QStringLiteral("Installed PlugIn for Unsafe: NO (Error: PlugIn has no filename: ..)\n")));
    EXPECT_TRUE(result.log.contains(QStringLiteral(
        "Installed PlugIn for No archive: NO (Error: PlugIn 'N.plugin.zip' not found in PlugIns.bundle!)\n")));
    EXPECT_TRUE(QFileInfo::exists(present + QStringLiteral("/P.plugin/Contents/Linux/libplugin.so")));
    // Joined to the plug-ins folder, '..' would mean this parent folder, so it must still be there
    // after Unsafe was refused.
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/.local/share/present")));

    // The version on offer is 1.0 and the first run installed 1.0, so nothing is replaced.
    result = run({QStringLiteral("--install")});
    EXPECT_TRUE(result.log.contains(QStringLiteral("Installed PlugIn for Present: NO (Equal version already installed)\n")));

    result = run({QStringLiteral("--rawinfo")});
    EXPECT_TRUE(result.log.contains(QStringLiteral("pluginInstalledVersion = 1.0;"))) << result.log.toStdString();

    result = run({QStringLiteral("--uninstall")});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.log.contains(QStringLiteral("Uninstalled PlugIn for Present: YES\n")));
    EXPECT_TRUE(result.log.contains(QStringLiteral(
        "Uninstalled PlugIn for Absent: NO (Application not found or PlugIn not installed)\n")));
    EXPECT_TRUE(result.log.contains(QStringLiteral(
        "Uninstalled PlugIn for Unsafe: NO (Application not found or PlugIn not installed)\n")));
    // Uninstalling takes the plug-in's own bundle and leaves the host's plug-ins folder in place.
    EXPECT_FALSE(QFileInfo::exists(present + QStringLiteral("/P.plugin")));
    EXPECT_TRUE(QFileInfo::exists(present));
}

} // namespace

} // namespace plugsmith_test

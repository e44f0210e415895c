// The plug-in manager's logic headless: the row's action, its alerts, and a folder the user
// chose for a host that was not found.
#include "../activation/scriptedprompt.h"
#include "packagefixture.h"

#include "additions/userdefaults.h"
#include "platform/paths.h"
#include "pluginstall/plugininstallercontroller.h"

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include <gtest/gtest.h>

namespace manager_test {

namespace {

TEST(PluginManager, AChosenFolderStandsForAMissingHostAndIsRemembered)
{
    // The prompt is never handed to the installer, yet the beeps and alerts are read from it, so
    // it must exist before the first action runs.
    ScriptedPrompt prompt;
    const QString home = Paths::homeDirectory();
    PackageFixture package{home + QStringLiteral("/pkg/PlugIns.bundle")};
    package.make({PackageFixture::host(QStringLiteral("Host A"), QStringLiteral("~/missing/host/plug-ins"),
                                       QStringLiteral("A.plugin"), QStringLiteral("1.0"))},
                 1);
    package.addPlugin(QStringLiteral("A.plugin"), QStringLiteral("1.0"));
    const QString chosen = home + QStringLiteral("/Chosen");
    QDir().mkpath(chosen);

    PluginInstaller installer(package.path);
    ASSERT_EQ(installer.rows().size(), 1);
    // A package with nothing but missing hosts asks for no installation, even though its plug-in
    // is installed nowhere.
    EXPECT_FALSE(installer.needToUpdateOrInstallPlugins());
    // Nothing to act on while the host is missing.
    EXPECT_FALSE(installer.performAction(0));
    EXPECT_EQ(prompt.beeps, 1);
    // The list has a single row, so index 5 is out of range; it is refused like a row that cannot
    // be acted on.
    EXPECT_FALSE(installer.performAction(5));

    // With a folder set, the same row becomes installable and the same performAction(0) now
    // succeeds.
    installer.setDestination(0, chosen);
    EXPECT_TRUE(installer.needToUpdateOrInstallPlugins());
    ASSERT_TRUE(installer.performAction(0));
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral("/A.plugin/Contents/Info.plist")));
    EXPECT_EQ(installer.rows()[0].pluginInstalledVersion, QStringLiteral("1.0"));
    // The key ends in the display name of the host. The stored value is the full path of the
    // plug-in, not the folder: the row read back below holds only the part before "/A.plugin".
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(
                  QStringLiteral("PluginDestinationForApplicationWithDisplayName_Host A")),
              chosen + QStringLiteral("/A.plugin"));

    // Read afresh, the remembered folder is used again: the plug-in shows as installed.
    PluginInstaller again(package.path);
    EXPECT_EQ(again.rows()[0].applicationPluginDestination, chosen);
    EXPECT_FALSE(again.needToUpdateOrInstallPlugins());

    // Removed behind the manager's back: the removal says so and changes nothing.
    QDir(chosen + QStringLiteral("/A.plugin")).removeRecursively();
    // The row was read while the plug-in was there, so its action is still the removal. The disk
    // is looked at again at that moment, and the missing folder makes the action fail.
    EXPECT_FALSE(again.performAction(0));
    const auto asked = prompt.askedAlerts();
    // One alert in the whole test: the refusal for the missing host only beeped, and the
    // installation went through without a question.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, QStringLiteral("The Plug-In couldn't be removed because it was not found."));
    EXPECT_EQ(asked[0].style, Prompt::Style::Critical);
}

TEST(PluginManager, ADamagedArchiveIsReportedAndTheInstalledCopyStays)
{
    ScriptedPrompt prompt;
    const QString home = Paths::homeDirectory();
    const QString destination = home + QStringLiteral("/host/plug-ins");
    // Version 1.0 is in place and the package offers 2.0, so the action for the row is an update
    // of an existing copy.
    PackageFixture::writeFile(destination + QStringLiteral("/A.plugin/Contents/Info.plist"),
                              PackageFixture::infoPlist(QStringLiteral("1.0")));
    PackageFixture package{home + QStringLiteral("/pkg/PlugIns.bundle")};
    package.make({PackageFixture::host(QStringLiteral("Host A"), destination, QStringLiteral("A.plugin"),
                                       QStringLiteral("2.0"))},
                 1);
    package.addArchive(QStringLiteral("A.plugin"), {QStringLiteral("../outside")});
    // The entry "../outside" in the archive points out of the folder it is unpacked in, which
    // makes the extraction fail.
    PluginInstaller installer(package.path);
    EXPECT_FALSE(installer.performAction(0));
    ASSERT_EQ(prompt.alerts, QStringList{QStringLiteral("Warning")});
    // After the failure the row still has to show the version on disk, not the 2.0 that was
    // attempted.
    EXPECT_EQ(installer.rows()[0].pluginInstalledVersion, QStringLiteral("1.0"));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/A.plugin/Contents/Info.plist")));
}

} // namespace

namespace {

// A host that runs: a program of a name no other process has.
TEST(PluginManager, ARunningHostIsAskedAboutFirst)
{
    ScriptedPrompt prompt;
    const QString home = Paths::homeDirectory();
    // The process id makes the name unique among running programs. On Linux it has at most seven
    // digits, so the name stays within the 15 characters that the system keeps of a process name.
    const QString name = QStringLiteral("tpxh%1").arg(::getpid());
    const QString program = home + QStringLiteral("/bin/") + name;
    QDir().mkpath(home + QStringLiteral("/bin"));
    // A copy of sleep runs under its new file name, which gives the test a harmless process that
    // does nothing but wait.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    QProcess host;
    // Sixty seconds outlast the steps below, and the program ends by itself after that.
    host.start(program, {QStringLiteral("60")});
    ASSERT_TRUE(host.waitForStarted());

    const QString destination = home + QStringLiteral("/host/plug-ins");
    QDir().mkpath(destination);
    PackageFixture package{home + QStringLiteral("/pkg/PlugIns.bundle")};
    QVariantMap row = PackageFixture::host(QStringLiteral("Host A"), destination, QStringLiteral("A.plugin"),
                                           QStringLiteral("1.0"));
    // host() sets no process name, so it is added here; it ties the row to the running program.
    row.insert(QStringLiteral("hostProcess"), name);
    package.make({row}, 1);
    package.addPlugin(QStringLiteral("A.plugin"), QStringLiteral("1.0"));
    PluginInstaller installer(package.path);
    const QString plugin = destination + QStringLiteral("/A.plugin");

    // Answers are positions in the button list checked below: 0 is Quit Host A, 1 is Cancel and 2
    // is Install Anyway.
    prompt.answer({1}); // Cancel
    EXPECT_FALSE(installer.performAction(0));
    EXPECT_FALSE(QFileInfo::exists(plugin));
    prompt.answer({2}); // Install Anyway
    EXPECT_TRUE(installer.performAction(0));
    EXPECT_TRUE(QFileInfo::exists(plugin));
    // Installing anyway must leave the host running, because the last step needs it alive to quit
    // it.
    EXPECT_EQ(host.state(), QProcess::Running);
    const auto asked = prompt.askedAlerts();
    // One question for each attempt, the cancelled one included.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Quit Host A"), QStringLiteral("Cancel"),
                                             QStringLiteral("Install Anyway")}));
    EXPECT_TRUE(asked[0].message.endsWith(QStringLiteral("until you restart Host A.")));

    // The plug-in is installed by now, so the same performAction(0) removes it. The host is still
    // running, so the question comes again, this time with a button for the removal.
    prompt.answer({0}); // Quit Host A, then remove
    EXPECT_TRUE(installer.performAction(0));
    EXPECT_FALSE(QFileInfo::exists(plugin));
    // The program would run for a minute, so finishing within ten seconds shows that it was told
    // to quit.
    EXPECT_TRUE(host.waitForFinished(10000));
    EXPECT_EQ(prompt.askedAlerts().last().buttons.last(), QStringLiteral("Remove Anyway"));
}

} // namespace

} // namespace manager_test

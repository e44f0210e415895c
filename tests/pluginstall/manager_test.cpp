// The plug-in manager's logic headless: the row's action, its alerts, and a folder the user
// chose for a host that was not found.
#include "../activation/scriptedprompt.h"
#include "packagefixture.h"

#include "additions/userdefaults.h"
#include "platform/paths.h"
#include "pluginstall/plugininstallercontroller.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(PluginManager, AChosenFolderStandsForAMissingHostAndIsRemembered)
{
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
    EXPECT_FALSE(installer.needToUpdateOrInstallPlugins());
    // Nothing to act on while the host is missing.
    EXPECT_FALSE(installer.performAction(0));
    EXPECT_EQ(prompt.beeps, 1);
    EXPECT_FALSE(installer.performAction(5));

    installer.setDestination(0, chosen);
    EXPECT_TRUE(installer.needToUpdateOrInstallPlugins());
    ASSERT_TRUE(installer.performAction(0));
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral("/A.plugin/Contents/Info.plist")));
    EXPECT_EQ(installer.rows()[0].pluginInstalledVersion, QStringLiteral("1.0"));
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey(
                  QStringLiteral("PluginDestinationForApplicationWithDisplayName_Host A")),
              chosen + QStringLiteral("/A.plugin"));

    // Read afresh, the remembered folder is used again: the plug-in shows as installed.
    PluginInstaller again(package.path);
    EXPECT_EQ(again.rows()[0].applicationPluginDestination, chosen);
    EXPECT_FALSE(again.needToUpdateOrInstallPlugins());

    // Removed behind the manager's back: the removal says so and changes nothing.
    QDir(chosen + QStringLiteral("/A.plugin")).removeRecursively();
    EXPECT_FALSE(again.performAction(0));
    const auto asked = prompt.askedAlerts();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, QStringLiteral("The Plug-In couldn't be removed because it was not found."));
    EXPECT_EQ(asked[0].style, Prompt::Style::Critical);
}

TEST(PluginManager, ADamagedArchiveIsReportedAndTheInstalledCopyStays)
{
    ScriptedPrompt prompt;
    const QString home = Paths::homeDirectory();
    const QString destination = home + QStringLiteral("/host/plug-ins");
    PackageFixture::writeFile(destination + QStringLiteral("/A.plugin/Contents/Info.plist"),
                              PackageFixture::infoPlist(QStringLiteral("1.0")));
    PackageFixture package{home + QStringLiteral("/pkg/PlugIns.bundle")};
    package.make({PackageFixture::host(QStringLiteral("Host A"), destination, QStringLiteral("A.plugin"),
                                       QStringLiteral("2.0"))},
                 1);
    package.addArchive(QStringLiteral("A.plugin"), {QStringLiteral("../outside")});
    PluginInstaller installer(package.path);
    EXPECT_FALSE(installer.performAction(0));
    ASSERT_EQ(prompt.alerts, QStringList{QStringLiteral("Warning")});
    EXPECT_EQ(installer.rows()[0].pluginInstalledVersion, QStringLiteral("1.0"));
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/A.plugin/Contents/Info.plist")));
}

} // namespace

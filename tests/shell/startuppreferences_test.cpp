// The preference repairs of every start.
#include "testenv.h"

#include "shell/startuppreferences.h"
#include "additions/userdefaults.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace startuppreferences_test {

// Runs the repairs twice on the same defaults: the first run fills in what is missing, and the
// second must leave those values alone.
TEST(StartupPreferences, IdentifierIsMadeOnceAndQuitSwitchesAreNeverOverwritten)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("plugInsDeactivateOnAppQuit"));
    defaults.setBool(true, QStringLiteral("fontRequestsDeactivateOnAppQuit"));
    // Already set, and differing from its counterpart: it stays.
    defaults.setInteger(0, QStringLiteral("fontRequestsDeactivateServerFontsOnAppQuit"));
    prepareStartupPreferences(defaults);

    const QString identifier = defaults.stringForKey(QStringLiteral("PreferencesId"));
    // The form is digits, a dot, exactly six digits, a hyphen and digits, such as 12.345678-9.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d{6}-\\d+$")).match(identifier).hasMatch())
        << identifier.toStdString();
    // This key was unset, so it took 1 from its counterpart, which is true.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("plugInsDeactivateServerFontsOnAppQuit")), 1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("fontRequestsDeactivateServerFontsOnAppQuit")), 0);

    // Deriving the value again would now give 0; the 1 found below shows that the first run's
    // value counts as set.
    defaults.setBool(false, QStringLiteral("plugInsDeactivateOnAppQuit"));
    prepareStartupPreferences(defaults);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("PreferencesId")), identifier);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("plugInsDeactivateServerFontsOnAppQuit")), 1);
}

} // namespace startuppreferences_test

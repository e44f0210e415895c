/*
 * Builds the expected database, preferences and tilde paths from the environment variables at run
 * time and compares them with what the path functions return, so the test follows whatever home it
 * runs under.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace paths_test {

TEST(Paths, FollowTheXdgFoldersOfThePrivateHome)
{
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    ASSERT_FALSE(data.isEmpty());
    EXPECT_EQ(Paths::libraryDatabasePath(), data + QStringLiteral("/Velmora/Typarium/Typarium.tpxdb"));
    EXPECT_EQ(Paths::preferencesFilePath(QStringLiteral("com.velmora.Typarium")),
              QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))
                  + QStringLiteral("/Velmora/com.velmora.Typarium.plist"));
    EXPECT_EQ(Paths::expandTilde(QStringLiteral("~/Typarium/Font Library")),
              QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/Typarium/Font Library"));
    // A tilde further inside an absolute path is left alone.
    EXPECT_EQ(Paths::expandTilde(QStringLiteral("/abs/~/x")), QStringLiteral("/abs/~/x"));
}

} // namespace paths_test

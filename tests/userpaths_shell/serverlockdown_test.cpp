// A font server that locks down the user's font folder: while the user is logged in, fonts
// dropped into the folder by hand go aside into "~/Typarium/Fonts Moved Aside" (nothing is
// deleted); the fonts the folder held before stay; after Server > Log Out the folder is the
// user's again.
#include "serverpaths.h"
#include "testenv.h"
#include "../peers/fontserver/fontserverpeer.h"
#include "platform/paths.h"
#include "server/connection/vlfontfolderprotection.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace serverlockdown_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

// Makes the missing parent folders first, since QFile::open creates none. WriteOnly truncates, so
// a file already at the path is replaced. The file closes as the helper returns, so its bytes are
// written out before the caller looks for it. A failed open ends this helper only; the caller goes
// on.
void put(const QString &path, const std::string &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

TEST(UserPathsServerLockdown, FontsDroppedIntoTheLockedFolderGoAsideUntilLogOut)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-lockdown";
    FontServerAccounts::Account ada{"ada", FontServerAccounts::md5Hex("s3cret"), "7"};
    ada.restrictionsXml = "<offlineUsage>-1</offlineUsage><lockDownLocalFonts>-1</lockDownLocalFonts>";
    accounts.accounts = {ada};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    const QString fonts = Paths::dataHome() + QStringLiteral("/fonts");
    const QString aside = QDir::homePath() + QStringLiteral("/Typarium/Fonts Moved Aside");
    const std::string font = fixtureString("TypariumSans-Bold.otf");
    // Laid down before the application starts, so it counts among the fonts the folder held before
    // the lock. Dropped.otf gets the same bytes, so content cannot be what separates the two.
    put(fonts + QStringLiteral("/Mine.otf"), font);

    runApplication([&](ApplicationDelegate &delegate) {
        MainWindowFrame *frame = delegate.mainWindow();
        // Off before the login, so the wait below can only be met by what the login brings.
        EXPECT_FALSE(VLFontFolderProtection::shared().isEnabled());
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        ASSERT_TRUE(waitUntil([] { return VLFontFolderProtection::shared().isEnabled(); }));

        put(fonts + QStringLiteral("/Dropped.otf"), font);
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(aside + QStringLiteral("/Dropped.otf")); }));
        EXPECT_FALSE(QFile::exists(fonts + QStringLiteral("/Dropped.otf")));
        EXPECT_TRUE(QFile::exists(fonts + QStringLiteral("/Mine.otf")));

        frame->activateWindow();
        // Brings the command's enabled state up to date; trigger() on a disabled action does
        // nothing.
        frame->validateAll();
        QAction *logout = frame->actionNamed(QStringLiteral("server_logOut:"));
        ASSERT_TRUE(logout->isEnabled());
        logout->trigger();
        ASSERT_TRUE(waitUntil([] { return !VLFontFolderProtection::shared().isEnabled(); }));
        put(fonts + QStringLiteral("/Later.otf"), font);
        // Later.otf is in place as soon as it is written, so the checks below would pass at once.
        // The pause leaves time for a wrongful move to show.
        QTest::qWait(800);
        EXPECT_TRUE(QFile::exists(fonts + QStringLiteral("/Later.otf")));
        EXPECT_FALSE(QFile::exists(aside + QStringLiteral("/Later.otf")));
    });
}

} // namespace

} // namespace serverlockdown_test

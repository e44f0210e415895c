// A font server that locks down the user's font folder keeps it locked while Typarium is
// closed: the user's systemd runs the keeper from a unit that Typarium writes at the login and
// removes when no server asks any more.
#include "endprogram.h"
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"
#include "platform/paths.h"
#include "server/connection/vlfontfolderkeeper.h"
#include "server/connection/vlfontfolderprotection.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace protection_roads_test {

namespace {

using RunningApp::runApplication;
using RunningApp::waitUntil;

void put(const QString &path, const std::string &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

// The words of an ExecStart line as systemd reads them (quotes, escapes and "%%").
QStringList execArguments(const QString &execStart)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < execStart.size(); ++i) {
        const QChar c = execStart.at(i);
        if (c == QLatin1Char('\\') && i + 1 < execStart.size()) {
            word += execStart.at(++i);
            inWord = true;
        } else if ((c == QLatin1Char('%') || c == QLatin1Char('$')) && i + 1 < execStart.size()
                   && execStart.at(i + 1) == c) {
            word += c;
            ++i;
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            inWord = true;
        } else if (c.isSpace() && !inQuotes) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QString unitText()
{
    QFile unit(VLFontFolderKeeper::unitPath());
    return unit.open(QIODevice::ReadOnly) ? QString::fromUtf8(unit.readAll()) : QString();
}

TEST(UserPathsServerLockdown, TheLockedFolderStaysLockedWhileTypariumIsClosed)
{
    TestKeyring keyring;
    FontServerAccounts accounts;
    accounts.databaseIdentifier = "DB-keeper";
    FontServerAccounts::Account ada{"ada", FontServerAccounts::md5Hex("s3cret"), "7"};
    ada.restrictionsXml = "<offlineUsage>-1</offlineUsage><lockDownLocalFonts>-1</lockDownLocalFonts>";
    accounts.accounts = {ada};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);

    const QString fonts = Paths::dataHome() + QStringLiteral("/fonts");
    const QString aside = QDir::homePath() + QStringLiteral("/Typarium/Fonts Moved Aside");
    const std::string font = fixtureString("TypariumSans-Bold.otf");
    put(fonts + QStringLiteral("/Mine.otf"), font);

    runApplication([&](ApplicationDelegate &delegate) {
        EXPECT_FALSE(VLFontFolderKeeper::isInstalled());
        ASSERT_TRUE(connectAndLogIn(delegate.mainWindow(), peer.port()));
        ASSERT_TRUE(waitUntil([] { return VLFontFolderProtection::shared().isEnabled(); }));
        EXPECT_TRUE(VLFontFolderKeeper::isInstalled());
    });

    // Typarium is closed; the unit is the user's systemd's to start at the next log-in.
    const QString unit = unitText();
    ASSERT_FALSE(unit.isEmpty());
    EXPECT_TRUE(unit.contains(QStringLiteral("\n[Service]\n")));
    EXPECT_TRUE(unit.contains(QStringLiteral("\nWantedBy=default.target\n")));
    const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("\nExecStart=([^\n]*)\n")).match(unit);
    ASSERT_TRUE(exec.hasMatch()) << unit.toStdString();
    const QStringList command = execArguments(exec.captured(1));
    ASSERT_GE(command.size(), 7) << exec.captured(1).toStdString();
    EXPECT_EQ(command.first(), VLFontFolderKeeper::programPath());
    EXPECT_EQ(command.mid(1, 4), (QStringList{QStringLiteral("--folder"), fonts, QStringLiteral("--aside"), aside}));

    // What systemd runs, run by hand: a font dropped in goes aside, the user's own stays.
    QProcess keeper;
    keeper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keeper.start(command.first(), command.mid(1));
    ASSERT_TRUE(keeper.waitForStarted()) << keeper.errorString().toStdString();
    QTest::qWait(300);
    put(fonts + QStringLiteral("/Dropped.otf"), font);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(aside + QStringLiteral("/Dropped.otf")); }, 10000));
    EXPECT_FALSE(QFile::exists(fonts + QStringLiteral("/Dropped.otf")));
    EXPECT_TRUE(QFile::exists(fonts + QStringLiteral("/Mine.otf")));
    // A font dropped while nothing watched goes aside once the protection is back.
    ASSERT_TRUE(EndProgram::end(keeper, 5000)) << "the keeper did not end when asked to";
    put(fonts + QStringLiteral("/WhileOff.otf"), font);

    runApplication([&](ApplicationDelegate &delegate) {
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(aside + QStringLiteral("/WhileOff.otf")); }, 10000));
        EXPECT_TRUE(QFile::exists(fonts + QStringLiteral("/Mine.otf")));
        // The server lets go at Server > Log Out: so does the unit.
        MainWindowFrame *frame = delegate.mainWindow();
        ASSERT_TRUE(connectAndLogIn(frame, peer.port()));
        frame->activateWindow();
        frame->validateAll();
        QAction *logout = frame->actionNamed(QStringLiteral("server_logOut:"));
        ASSERT_TRUE(logout->isEnabled());
        logout->trigger();
        ASSERT_TRUE(waitUntil([] { return !VLFontFolderProtection::shared().isEnabled(); }));
        EXPECT_FALSE(VLFontFolderKeeper::isInstalled());
        EXPECT_FALSE(QFile::exists(VLFontFolderProtection::defaultBaselineFile()));
    });
}

} // namespace

} // namespace protection_roads_test

// Fonts activated for the session live in the user font folder, which sandboxed programs see
// read-only; log-in and quit take them away.
#include "platform/activationfolder.h"
#include "platform/fontmanager.h"

#include "fontmanagertests.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fontmanager_session_test {

using namespace fmtest;

namespace {

const char *const kFaces[] = {"TypariumTest-Regular", "TypariumSans-Bold", "TypariumPair-Regular",
                              "TypariumPair-Italic"};

// One file in each scope: what a user has on an ordinary day.
QStringList registerOneInEachScope(FontManager &manager)
{
    const QString ttf = copyToHome("TypariumTest-Regular.ttf");
    const QString otf = copyToHome("TypariumSans-Bold.otf");
    const QString ttc = copyToHome("TypariumPair.ttc");
    EXPECT_TRUE(manager.registerFontsForFiles({ttf}, FontManagerScope::Persistent));
    EXPECT_TRUE(manager.registerFontsForFiles({otf}, FontManagerScope::Session));
    EXPECT_TRUE(manager.registerFontsForFiles({ttc}, FontManagerScope::SessionUntilQuit));
    return {ttf, otf, ttc};
}

// A configuration that reads only `folder`, as a sandbox's does.
void writeConfReadingOnly(const QString &folder, const QString &cacheDir, const QString &confPath)
{
    QFile conf(confPath);
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>%1</dir>\n"
                              "  <cachedir>%2</cachedir>\n</fontconfig>\n")
                   .arg(folder, cacheDir)
                   .toUtf8());
}

bool listsFaceFrom(const QStringList &listed, const char *ps, const QString &folder)
{
    return std::any_of(listed.begin(), listed.end(), [&](const QString &line) {
        return line.startsWith(QLatin1String(ps) + QLatin1Char('|'))
               && line.contains(QLatin1Char('|') + folder + QLatin1Char('/'));
    });
}

} // namespace

TEST(FontManagerSession, EveryScopeLinksIntoTheUserFontFolderThatAReadOnlyMountStillLists)
{
    FontManager manager;
    const QString fonts = dataHome() + QStringLiteral("/fonts");
    EXPECT_TRUE(manager.sessionFolder().startsWith(manager.persistentFolder() + QLatin1Char('/')));
    registerOneInEachScope(manager);
    const QString pfb = copyToHome("TypariumSans-Bold.pfb", QStringLiteral("T1.pfb"));
    copyToHome("TypariumSans-Bold.afm", QStringLiteral("T1.afm"));
    ASSERT_TRUE(manager.registerFontsForFiles({pfb}, FontManagerScope::Session));

    const QStringList listed = fcList(QStringLiteral(":"), QStringLiteral("%{postscriptname}|%{file}\n"));
    for (const char *ps : kFaces)
        EXPECT_TRUE(listsFaceFrom(listed, ps, QFileInfo(fonts).absoluteFilePath()
                                                  + QStringLiteral("/Typarium")))
            << ps;
    // Nothing in the user font folder points out of it: the fonts lie on its file system.
    QDirIterator it(fonts, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    int links = 0;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        EXPECT_FALSE(info.isSymLink()) << info.filePath().toStdString();
        links += isHardLink(info.filePath()) ? 1 : 0;
    }
    EXPECT_GE(links, 5); // four fonts and the metrics
    // No folder outside the user font folder is named to fontconfig any more.
    QFile conf(manager.configFilePath());
    EXPECT_FALSE(conf.open(QIODevice::ReadOnly) && conf.readAll().contains("<dir>"));

    // The user font folder as a sandbox sees it: mounted read-only elsewhere, with the
    // folders the fonts came from out of sight.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString mount = scratch.filePath(QStringLiteral("mnt"));
    const QString cache = scratch.filePath(QStringLiteral("cache"));
    QDir().mkpath(mount);
    QDir().mkpath(cache);
    const QString confPath = scratch.filePath(QStringLiteral("sandbox.conf"));
    writeConfReadingOnly(mount, cache, confPath);
    int status = -1;
    QStringList sandboxed = runTool(
        QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount --bind \"$1\" \"$2\" && mount -o remount,bind,ro \"$2\" "
                        "&& mount -t tmpfs none \"$3\" && touch \"$2/probe\" 2>/dev/null && exit 9; "
                        "FONTCONFIG_FILE=\"$4\" fc-list : --format '%{postscriptname}|%{file}\\n'"),
         QStringLiteral("sh"), fonts, mount, home() + QStringLiteral("/Fonts"), confPath},
        &status);
    QString root = mount;
    if (status != 0) {
        // No mount namespace here: a copy of the tree that keeps its hard links instead.
        root = scratch.filePath(QStringLiteral("copy"));
        runTool(QStringLiteral("cp"), {QStringLiteral("-a"), fonts, root}, &status);
        ASSERT_EQ(status, 0);
        writeConfReadingOnly(root, cache, confPath);
        sandboxed = runTool(QStringLiteral("env"),
                            {QStringLiteral("FONTCONFIG_FILE=") + confPath, QStringLiteral("fc-list"),
                             QStringLiteral(":"), QStringLiteral("--format"),
                             QStringLiteral("%{postscriptname}|%{file}\n")});
    }
    for (const char *ps : kFaces)
        EXPECT_TRUE(listsFaceFrom(sandboxed, ps, root + QStringLiteral("/Typarium"))) << ps;
}

TEST(FontManagerSession, LogInEmptiesTheSessionFolderThroughTmpfilesAndKeepsThePersistentOne)
{
    if (QStandardPaths::findExecutable(QStringLiteral("systemd-tmpfiles")).isEmpty())
        GTEST_SKIP() << "no systemd-tmpfiles";
    // Quotes, blanks and a "%" (a specifier in tmpfiles.d) in the path must survive.
    const QString data = home() + QStringLiteral("/da\"ta 100%/share");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QStringList files;
    {
        FontManager manager;
        ASSERT_TRUE(manager.sessionFolder().startsWith(data));
        files = registerOneInEachScope(manager);
        ASSERT_EQ(fcList(QStringLiteral("Typarium Sans")).size(), 1);
        int status = -1;
        runTool(QStringLiteral("systemd-tmpfiles"),
                {QStringLiteral("--user"), QStringLiteral("--create"), QStringLiteral("--remove"),
                 QStringLiteral("--boot"), manager.tmpfilesFilePath()},
                &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(fontFilesIn(manager.sessionFolder()), 0);
        EXPECT_TRUE(QFileInfo(manager.sessionFolder()).isDir());
        EXPECT_EQ(fontFilesIn(manager.persistentFolder()), 1);
    }
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Sans")).isEmpty());
    EXPECT_TRUE(fcList(QStringLiteral("Typarium Pair")).isEmpty());
    EXPECT_EQ(fcList(QStringLiteral("Typarium Test")).size(), 1);
    FontManager next;
    EXPECT_EQ(next.scopeForFile(files[0]), FontManagerScope::Persistent);
    EXPECT_EQ(next.scopeForFile(files[1]), FontManagerScope::None);
    EXPECT_EQ(next.scopeForFile(files[2]), FontManagerScope::None);
}

TEST(FontManagerSession, AnotherBootOrLogInSessionEmptiesTheSessionFolderAtStart)
{
    qputenv("XDG_SESSION_ID", "7");
    QFile bootFile(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    ASSERT_TRUE(bootFile.open(QIODevice::ReadOnly));
    const QByteArray boot = bootFile.readAll().trimmed();
    const struct {
        QByteArray stamp;
        bool kept;
    } cases[] = {
        {boot + "\n7\n", true},
        {boot + "\n\n", true},  // an earlier run that knew no session id
        {boot + "\n8\n", false},
        {"another boot\n7\n", false},
        {"", false},
    };
    const QString ttc = copyToHome("TypariumPair.ttc");
    const QString italic = QStringLiteral("TypariumPair-Italic");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stamp.toStdString());
        QString stampPath;
        {
            FontManager manager;
            ASSERT_TRUE(manager.registerFontsForFiles({ttc}, FontManagerScope::Session));
            ASSERT_TRUE(manager.enableFontDescriptors({{ttc, italic}}, false));
            stampPath = manager.sessionFolder() + QStringLiteral("/.login");
        }
        QFile stamp(stampPath);
        ASSERT_TRUE(stamp.open(QIODevice::WriteOnly));
        stamp.write(c.stamp);
        stamp.close();
        FontManager next;
        EXPECT_EQ(next.scopeForFile(ttc),
                  c.kept ? FontManagerScope::Session : FontManagerScope::None);
        EXPECT_EQ(fcList(QStringLiteral("Typarium Pair")).size(), c.kept ? 1 : 0);
        // The face rejected in the emptied folder is no longer written for every program.
        EXPECT_EQ(QFileInfo::exists(next.configFilePath()), c.kept);
    }
}

} // namespace fontmanager_session_test

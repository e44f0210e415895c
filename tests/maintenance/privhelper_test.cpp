#include "privhelper_support.h"

#include "maintenance/privilegedcommands.h"
#include "testenv.h"

#include <QDate>
#include <QDirIterator>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace privhelper_test {

namespace {

constexpr const char *kOwnedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

uid_t ownerOf(const QString &path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

// Every file below a folder with its bytes, links by their targets: to prove nothing changed.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink())
            files[path] = "-> " + info.symLinkTarget().toUtf8();
        else if (info.isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files[path] = file.readAll();
        } else {
            files[path] = "<dir>";
        }
    }
    return files;
}

class PrivilegedHelper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ROOT();
        nobody = *nobodyUser();
        tree.write("outside/secret.ttf", "secret");
        tree.write("outside/dir/victim.ttf", "victim");
    }
    QProcessEnvironment env() const { return helperEnvironment(tree, nobody.pw_uid); }

    HelperTree tree;
    passwd nobody{};
};

TEST_F(PrivilegedHelper, CleaningBacksUpUnownedFontsAsTheUserAndTouchesNothingElse)
{
    SKIP_WITHOUT_FILE(std::string("/var/lib/dpkg/info/fonts-dejavu-core.list"), "fonts-dejavu-core");
    // A package's file stays; files no package owns and the local folder's go.
    tree.write(QStringLiteral("root") + kOwnedFont, "owned");
    tree.write("root/usr/share/fonts/truetype/dejavu/Unowned.ttf", "unowned");
    tree.write("root/usr/share/fonts/truetype/dejavu/.uuid", "generated");
    tree.write("root/usr/local/share/fonts/Local.otf", "local");
    tree.write("root/usr/local/share/fonts/sub/deep.ttf", "deep");
    // Root's private file is not copied to the user: it stays where it is.
    tree.write("root/usr/local/share/fonts/private.ttf", "private");
    QFile::setPermissions(tree.path("root/usr/local/share/fonts/private.ttf"),
                          QFile::ReadOwner | QFile::WriteOwner);
    // Planted links go as links: neither the file nor the folder they point to is touched.
    tree.link(tree.path("outside/secret.ttf"), "root/usr/local/share/fonts/ToFile.ttf");
    tree.link(tree.path("outside/dir"), "root/usr/local/share/fonts/ToFolder");
    // A link planted where the backup folder goes is not followed: the next name is taken.
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    tree.link(tree.outside() + "/dir", "home/Desktop/FontsRemovedFromSystem " + date);
    tree.giveHomeTo(nobody.pw_uid, nobody.pw_gid);
    const auto outsideBefore = snapshot(tree.outside());

    // The private file stayed: the command says so and names it.
    const HelperResult result = runHelper({"101"}, env());
    ASSERT_EQ(result.status, 5) << result.errors.constData();
    EXPECT_TRUE(result.errors.contains("/usr/local/share/fonts/private.ttf"));
    const QString backup = tree.home() + "/Desktop/FontsRemovedFromSystem " + date + " 2";
    EXPECT_EQ(result.output.trimmed(), backup.toUtf8());

    EXPECT_EQ(snapshot(tree.outside()), outsideBefore);
    EXPECT_EQ(tree.read(QStringLiteral("root") + kOwnedFont), "owned");
    EXPECT_TRUE(QFileInfo::exists(tree.path("root/usr/share/fonts/truetype/dejavu/.uuid")));
    EXPECT_EQ(tree.read("root/usr/local/share/fonts/private.ttf"), "private");
    for (const char *gone : {"root/usr/share/fonts/truetype/dejavu/Unowned.ttf",
                             "root/usr/local/share/fonts/Local.otf",
                             "root/usr/local/share/fonts/sub/deep.ttf"})
        EXPECT_FALSE(QFileInfo::exists(tree.path(QString::fromLatin1(gone)))) << gone;
    for (const char *link : {"root/usr/local/share/fonts/ToFile.ttf",
                             "root/usr/local/share/fonts/ToFolder"})
        EXPECT_FALSE(QFileInfo(tree.path(QString::fromLatin1(link))).isSymLink()) << link;

    // Everything in the backup belongs to the invoking user.
    EXPECT_EQ(tree.read("home/Desktop/FontsRemovedFromSystem " + date
                        + " 2/System/truetype/dejavu/Unowned.ttf"),
              "unowned");
    EXPECT_EQ(QFileInfo(backup + "/All Users/ToFile.ttf").symLinkTarget(),
              tree.path("outside/secret.ttf"));
    const auto backedUp = snapshot(backup);
    EXPECT_EQ(backedUp.size(), 11); // 5 folders, 5 entries, the report
    for (auto it = backedUp.begin(); it != backedUp.end(); ++it)
        EXPECT_EQ(ownerOf(it.key()), nobody.pw_uid) << it.key().toStdString();
    EXPECT_EQ(ownerOf(backup), nobody.pw_uid);

    const QString report = QString::fromUtf8(tree.read(
        "home/Desktop/FontsRemovedFromSystem " + date + " 2/Report " + date + ".txt"));
    EXPECT_TRUE(report.startsWith("Typarium - Fonts removed from the system fonts folders:\n"
                                  "Report from "));
    EXPECT_TRUE(report.endsWith("to \"All Users\"\n- Local.otf\n- sub/deep.ttf\n- ToFile.ttf\n"
                                "- ToFolder\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("to \"System\"\n- truetype/dejavu/Unowned.ttf\n"));
}

// Folders of another unprivileged user hold fonts readable by all: one closed (0700), one
// that may be searched but not listed (0711). The caller could neither read nor find them, so
// they stay where they are and nothing of them reaches the caller's backup; the font of the
// open folder beside them is backed up as ever.
TEST_F(PrivilegedHelper, FontsTheCallerCouldNotReadStayAndNeverReachTheBackup)
{
    const uid_t stranger = nobody.pw_uid == 4242 ? 4243 : 4242;
    const QString fonts = QStringLiteral("root/usr/local/share/fonts/");
    tree.write(fonts + "closed/Hidden.ttf", "hidden");
    tree.write(fonts + "closed/inner/Deeper.ttf", "deeper");
    tree.link(tree.path("outside/secret.ttf"), fonts + "closed/Link.ttf");
    tree.write(fonts + "unlisted/Known.ttf", "known");
    tree.write(fonts + "open/Open.ttf", "open");
    for (const auto &[folder, mode] : {std::pair{"closed", 0700}, std::pair{"unlisted", 0711},
                                       std::pair{"open", 0755}}) {
        const QString path = tree.path(fonts + folder);
        ASSERT_EQ(QProcess::execute("chown", {"-hR", QString::number(stranger), path}), 0);
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
    }
    for (const char *file : {"closed/Hidden.ttf", "closed/inner/Deeper.ttf", "unlisted/Known.ttf"})
        ASSERT_TRUE(QFileInfo(tree.path(fonts + file)).permissions() & QFile::ReadOther) << file;
    tree.giveHomeTo(nobody.pw_uid, nobody.pw_gid);

    const HelperResult result = runHelper({"101"}, env());
    ASSERT_EQ(result.status, 5) << result.errors.constData();
    for (const char *left : {"closed/Hidden.ttf", "closed/inner/Deeper.ttf", "closed/Link.ttf",
                             "unlisted/Known.ttf"})
        EXPECT_TRUE(result.errors.contains("not readable by nobody, left: "
                                           + (tree.root() + "/usr/local/share/fonts/" + left).toUtf8()))
            << left << "\n" << result.errors.constData();
    EXPECT_EQ(tree.read(fonts + "closed/Hidden.ttf"), "hidden");
    EXPECT_EQ(tree.read(fonts + "closed/inner/Deeper.ttf"), "deeper");
    EXPECT_TRUE(QFileInfo(tree.path(fonts + "closed/Link.ttf")).isSymLink());
    EXPECT_EQ(tree.read(fonts + "unlisted/Known.ttf"), "known");
    EXPECT_FALSE(QFileInfo::exists(tree.path(fonts + "open/Open.ttf")));

    const QString backup = QString::fromUtf8(result.output.trimmed());
    ASSERT_TRUE(backup.startsWith(tree.home() + "/Desktop/FontsRemovedFromSystem ")) << backup.toStdString();
    const auto backedUp = snapshot(backup);
    EXPECT_EQ(backedUp.value(backup + "/All Users/open/Open.ttf"), "open");
    for (auto it = backedUp.begin(); it != backedUp.end(); ++it) {
        EXPECT_FALSE(it.key().contains("closed") || it.key().contains("unlisted")) << it.key().toStdString();
        EXPECT_FALSE(it.value() == "hidden" || it.value() == "deeper" || it.value() == "known")
            << it.key().toStdString();
        EXPECT_EQ(ownerOf(it.key()), nobody.pw_uid) << it.key().toStdString();
    }
}

TEST_F(PrivilegedHelper, SwappedInLinksAreNotFollowed)
{
    // The desktop and the local font folder are links to folders elsewhere: the backup goes
    // into the home folder itself and the linked font folder is not cleaned.
    QDir(tree.home()).rmdir("Desktop");
    tree.link(tree.outside() + "/dir", "home/Desktop");
    QDir(tree.root() + "/usr/local/share").rmdir("fonts");
    tree.link(tree.outside() + "/dir", "root/usr/local/share/fonts");
    tree.write("root/usr/share/fonts/Unowned.ttf", "unowned");
    tree.giveHomeTo(nobody.pw_uid, nobody.pw_gid);
    const auto outsideBefore = snapshot(tree.outside());

    const HelperResult result = runHelper({"101"}, env());
    ASSERT_EQ(result.status, 0) << result.errors.constData();
    EXPECT_TRUE(result.output.startsWith(
        (tree.home() + "/FontsRemovedFromSystem ").toUtf8()));
    EXPECT_EQ(snapshot(tree.outside()), outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(tree.path("root/usr/share/fonts/Unowned.ttf")));
}

TEST_F(PrivilegedHelper, NothingIsRemovedWhenTheBackupCannotBeMade)
{
    // The home stays root's, so the user cannot write the backup.
    tree.write("root/usr/local/share/fonts/Local.otf", "local");
    const HelperResult result = runHelper({"101"}, env());
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(tree.read("root/usr/local/share/fonts/Local.otf"), "local");
    EXPECT_TRUE(QDir(tree.home() + "/Desktop").isEmpty());

    // With the caches as well, the caches are still rebuilt, and the failure is still said.
    tree.write("root/var/cache/fontconfig/0123-le64.cache-8", "cache");
    EXPECT_EQ(runHelper({"103"}, env()).status, 4);
    EXPECT_TRUE(QDir(tree.root() + "/var/cache/fontconfig").isEmpty());
    EXPECT_EQ(tree.read("root/usr/local/share/fonts/Local.otf"), "local");
}

TEST_F(PrivilegedHelper, FontCachesAreListedRemovedAndRebuiltWithTheirRealOutcome)
{
    tree.write("root/var/cache/fontconfig/0123-le64.cache-8", "cache");
    tree.write("root/var/cache/fontconfig/CACHEDIR.TAG", "tag");
    tree.link(tree.path("outside/secret.ttf"), "root/var/cache/fontconfig/planted.cache-8");

    const HelperResult listing = runHelper({"105"}, env());
    ASSERT_EQ(listing.status, 0) << listing.errors.constData();
    EXPECT_TRUE(listing.output.contains(
        "<string>" + (tree.root() + "/var/cache/fontconfig/0123-le64.cache-8").toUtf8()
        + "</string>\n\t\t<key>size</key>\n\t\t<integer>5</integer>"));
    EXPECT_EQ(listing.output.count("<dict>"), 3);

    // The rebuild tool runs after the removal; its failure is the command's.
    QProcessEnvironment failing = env();
    failing.insert("TYPARIUM_PRIVHELPER_TEST_CACHE_TOOL", "/bin/false");
    EXPECT_EQ(runHelper({"102"}, failing).status, 6);
    EXPECT_TRUE(QDir(tree.root() + "/var/cache/fontconfig").isEmpty());
    EXPECT_EQ(tree.read("outside/secret.ttf"), "secret");
    EXPECT_EQ(runHelper({"102"}, env()).status, 0);
}

TEST_F(PrivilegedHelper, AdminFreeModeIsAPolkitRuleForTheUser)
{
    const QString rule = tree.root() + "/etc/polkit-1/rules.d/49-typarium-adminfree-nobody.rules";
    ASSERT_EQ(runHelper({"100", "1"}, env()).status, 0);
    QFile file(rule);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("subject.user != \"nobody\""));
    // The rule grants the actions of the commands of the mode, never that of 100.
    for (const int command : {101, 102, 103, 105})
        EXPECT_TRUE(text.contains(QByteArray("\"") + privhelper::polkitActionForCommand(command) + "\""))
            << command;
    EXPECT_FALSE(text.contains(privhelper::polkitActionForCommand(100)));
    EXPECT_EQ(ownerOf(rule), 0u);
    EXPECT_EQ(QFileInfo(rule).permissions() & QFile::WriteOther, 0);
    ASSERT_EQ(runHelper({"100", "0"}, env()).status, 0);
    EXPECT_FALSE(QFileInfo::exists(rule));

    // A rules folder swapped for a link is refused.
    QDir(tree.root() + "/etc/polkit-1").rmdir("rules.d");
    tree.link(tree.outside() + "/dir", "root/etc/polkit-1/rules.d");
    EXPECT_EQ(runHelper({"100", "1"}, env()).status, 8);
    EXPECT_EQ(QDir(tree.outside() + "/dir").entryList(QDir::Files).size(), 1);
}

TEST_F(PrivilegedHelper, InvalidRunsEndWithTheirStatusAndDoNothing)
{
    tree.write("root/usr/local/share/fonts/Local.otf", "local");
    struct Case
    {
        QStringList arguments;
        QString pkexecUid; // empty: the user nobody
        int status;
    };
    const Case cases[] = {
        {{}, {}, 2},
        {{"99"}, {}, 2},
        {{"106"}, {}, 2},
        {{"1O1"}, {}, 2},
        // A command is its exact text: no other spelling of the number reaches it.
        {{"0100", "1"}, {}, 2},
        {{"+100", "1"}, {}, 2},
        {{"100 ", "1"}, {}, 2},
        {{"0101"}, {}, 2},
        {{" 101"}, {}, 2},
        {{"100"}, {}, 2},
        {{"100", "yes"}, {}, 2},
        {{"101", "extra"}, {}, 2},
        {{"105", "/tmp/list.plist"}, {}, 2},
        {{"104", "WORD"}, {}, 9},
        {{"101"}, "nobody", 3},
        {{"101"}, "4000000000", 3},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment = env();
        if (!c.pkexecUid.isEmpty())
            environment.insert("PKEXEC_UID", c.pkexecUid);
        const HelperResult result = runHelper(c.arguments, environment);
        EXPECT_EQ(result.status, c.status) << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(result.output.isEmpty()) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(tree.read("root/usr/local/share/fonts/Local.otf"), "local");
    EXPECT_FALSE(QFileInfo::exists("/tmp/list.plist"));
}

// pkexec picks the action whose program and first argument match the run: every command has
// exactly one action of its own, listing the caches shares no action (and so no kept
// password) with the commands that change anything, and every action names its command.
TEST(PrivilegedHelperPolicy, EachCommandHasAnActionOfItsOwn)
{
    QFile file(QStringLiteral(TYPARIUM_TESTS_SOURCE_DIR)
               + "/../resources/polkit/com.velmora.Typarium.privhelper.policy.in");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString policy = QString::fromUtf8(file.readAll());
    QMap<QString, QString> argumentOfAction;
    const QStringList actions = policy.split("<action id=\"").mid(1);
    for (const QString &action : actions) {
        const QString id = action.section('"', 0, 0);
        const QString key = "<annotate key=\"org.freedesktop.policykit.exec.argv1\">";
        const int at = action.indexOf(key);
        ASSERT_GE(at, 0) << id.toStdString() << ": an action without a command matches them all";
        argumentOfAction[id] = action.mid(at + key.size()).section('<', 0, 0);
    }
    EXPECT_EQ(argumentOfAction.size(), actions.size()) << "an action id used twice";
    QSet<QString> ids;
    for (const int command : {100, 101, 102, 103, 105}) {
        const QString id = QString::fromLatin1(privhelper::polkitActionForCommand(command));
        EXPECT_EQ(argumentOfAction.value(id), QString::number(command)) << command;
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 5);
    EXPECT_EQ(argumentOfAction.size(), 5);
    // Only listing may keep the password for a while.
    for (const QString &action : actions) {
        const bool keeps = action.contains("auth_admin_keep");
        EXPECT_EQ(keeps, action.startsWith(privhelper::polkitActionForCommand(105)))
            << action.section('"', 0, 0).toStdString();
    }
}

} // namespace

} // namespace privhelper_test

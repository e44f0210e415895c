// The updater against a loopback HTTPS update server: a copy of the application in the
// test's private HOME, the new build as a signed tar.gz archive.
#include "../peers/updates/updateserver.h"

#include "additions/userdefaults.h"
#include "platform/paths.h"
#include "updatercore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTimer>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace updater_test {

namespace {

using Updater::Outcome;

QString home() { return Paths::homeDirectory(); }

// Creates the missing parent folders and replaces an existing file. The mode is set by chmod after
// the write, so the umask does not narrow it: 0755 makes the scripts below executable whatever the
// environment.
void writeFile(const QString &path, const QByteArray &data, int mode = 0644)
{
    // Drops the last path component: "/a/b/c" gives "/a/b".
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// A copy of the application: its information and a program that tells its version.
void makeCopy(const QString &folder, const QString &version, const QString &build,
              const QByteArray &publicKey, const QUrl &feed)
{
    // The public key and the feed are part of the copy itself, so a test changes what an installed
    // copy trusts or asks by writing this file again.
    writeFile(folder + QStringLiteral("/Info.plist"),
              UserDefaults::xmlDataFromPropertyList(QVariantMap{
                  {QStringLiteral("CFBundleShortVersionString"), version},
                  {QStringLiteral("CFBundleVersion"), build},
                  {QStringLiteral("CFBundleExecutable"), QStringLiteral("typarium")},
                  {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.velmora.Typarium")},
                  {QStringLiteral("TPXUpdatePublicKey"), QString::fromLatin1(publicKey.toBase64())},
                  {QStringLiteral("TPXUpdateFeedURL"), feed.toString()}}));
    // Started by the updater, it leaves its version where the test asks. It writes to its
    // standard output only once the updater, and whoever read the updater's output, is gone:
    // a copy the updater starts must not live on the updater's pipes.
    writeFile(folder + QStringLiteral("/typarium"),
              "#!/bin/sh\nif [ -n \"$STARTED_MARKER\" ]; then sleep 0.5; fi\necho " + version.toUtf8()
                  + "\nif [ -n \"$STARTED_MARKER\" ]; then echo " + version.toUtf8() + " > \"$STARTED_MARKER\"; fi\n",
              0755);
}

// Answers the version the copy's script prints. STARTED_MARKER is not set on this path, so the
// script prints at once; a program that can't start or takes over 10 s gives a text that equals no
// version and shows up in the failed comparison.
QString runCopy(const QString &program)
{
    QProcess process;
    process.start(program, {});
    if (!process.waitForFinished(10000))
        return QStringLiteral("did not run");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Packs `name` relative to `folder`, so the archive's paths begin with `name` and not with the
// test's HOME. The checks are EXPECT because ASSERT can't be used in a function that returns a
// value.
QByteArray tarGz(const QString &folder, const QString &name)
{
    // The same path serves each call, so the archive of the call before is removed first and can't
    // be read back by mistake if tar fails to write a new one.
    const QString archive = home() + QStringLiteral("/build.tar.gz");
    QFile::remove(archive);
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-czf"), archive, QStringLiteral("-C"), folder, name});
    EXPECT_TRUE(tar.waitForFinished(30000));
    QFile file(archive);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

bool waitUntilExists(const QString &path)
{
    // The copy is started detached: on a loaded machine it may take seconds to run.
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(path) && !deadline.hasExpired())
        QThread::msleep(50);
    // Looks once more after the loop, so a file that appeared during the last sleep still counts.
    return QFileInfo::exists(path);
}

// Hidden entries are listed too, so a comparison with the one expected folder name also catches a
// work folder whose name begins with a dot.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every file of a copy with its bytes: to prove it was left as it was.
QMap<QString, QByteArray> contents(const QString &folder)
{
    // Keys are paths relative to the folder ("/Info.plist"), so two snapshots compare directly. A
    // file that can't be opened is recorded as "?" rather than left out, which keeps it visible in
    // the comparison.
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files[file.fileName().mid(folder.size())] = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
    }
    return files;
}

// Fixture with an installed copy at version 1.0, build 100.10. A test calls offer() to fill the
// server, then update() to run the updater in this process, and then reads the result from `run`
// and from the folder on disk. The key and the server are members, so they exist before SetUp
// writes the public key and the feed address into the copy.
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        apps = home() + QStringLiteral("/Applications");
        installedPath = apps + QStringLiteral("/Typarium");
        // Build 100.10 is the base the tests count from: 100.9 is older, 100.11 and 200 are newer.
        makeCopy(installedPath, QStringLiteral("1.0"), QStringLiteral("100.10"), key.publicKey(),
                 server.feedURL());
    }

    // The feed offers a build; its archive (of `archiveBuild`, the offered one unless given)
    // is signed by `signer` (the product's key unless given) after `damage` changed it.
    void offer(const QString &build, const QString &appName = QStringLiteral("Typarium"),
               const SigningKey *signer = nullptr,
               const std::function<void(QByteArray &)> &damage = {}, const QString &archiveBuild = {})
    {
        // The server's files are named after the announced build: for 100.11 they are
        // 100.11.plist, 100.11.tar.gz and 100.11.tar.gz.sig. The build inside the archive can
        // differ from that name, which is how a replayed archive is made.
        server.setFile(QStringLiteral("version.plist"),
                       UserDefaults::xmlDataFromPropertyList(QVariantMap{
                           {QStringLiteral("build"), build}, {QStringLiteral("version"), QStringLiteral("2.0")}}));
        server.setFile(build + QStringLiteral(".plist"),
                       UserDefaults::xmlDataFromPropertyList(QVariantMap{{QStringLiteral("appName"), appName}}));
        const QString staging = home() + QStringLiteral("/staging");
        // A test may call offer() several times; without this, files of the offer before could end
        // up in the new archive.
        QDir(staging).removeRecursively();
        makeCopy(staging + QLatin1Char('/') + QStringLiteral("Typarium"), QStringLiteral("2.0"),
                 archiveBuild.isEmpty() ? build : archiveBuild, key.publicKey(), server.feedURL());
        // The order matters: the damage is done before the signing, so the signature matches the
        // damaged bytes and the updater gets as far as unpacking them. A bad signature needs
        // another signer, or a .sig file replaced after this call.
        QByteArray archive = tarGz(staging, QStringLiteral("Typarium"));
        if (damage)
            damage(archive);
        server.setFile(build + QStringLiteral(".tar.gz"), archive);
        server.setFile(build + QStringLiteral(".tar.gz.sig"), (signer ? signer : &key)->sign(archive));
    }

    Outcome update(Updater::UpdateRun::Options options = {})
    {
        // The loopback server's own certificate has to be accepted explicitly. `options` is a
        // copy, so the caller's object is not changed.
        options.extraCertificates = {server.certificate()};
        options.timeoutMs = 20000;
        // Reads the installed copy from disk at each call, so a test can rewrite or remove its
        // Info.plist between two updates. The run of the call before is destroyed here.
        run = std::make_unique<Updater::UpdateRun>(Updater::InstalledCopy::read(installedPath),
                                                   QStringLiteral("TypariumUpdater/test (X11)"), options);
        return run->run();
    }

    // Signs the offers by default, and its public half is written into the installed copy.
    SigningKey key;
    UpdateServer server;
    QString apps;
    QString installedPath;
    // Kept after update() returns, for the error text, the launch path and the report; it holds
    // the latest run only.
    std::unique_ptr<Updater::UpdateRun> run;
};

TEST(UpdaterTexts, BuildsCompareByNumberAndTheUserAgentFallsBack)
{
    struct Case { const char *a; const char *b; int order; };
    // Runs of digits compare as numbers, not as text: 100.10 is above 100.9 although "1" sorts
    // before "9", 100.010 equals 100.10, and 2b3 is below 2b12 because 3 is below 12. The expected
    // order is exactly 1, 0 or -1.
    const Case cases[] = {{"100.10", "100.9", 1}, {"100.10", "100.11", -1}, {"100.010", "100.10", 0},
                          {"9", "10", -1}, {"2b3", "2b12", -1}};
    for (const Case &c : cases)
        EXPECT_EQ(Updater::compareBuilds(QLatin1String(c.a), QLatin1String(c.b)), c.order) << c.a << " " << c.b;
    // A browser's user agent without a bracketed part gives nothing to take over, so a fixed text
    // is used; in the next check everything from the bracket on is kept behind the updater's own
    // name and version.
    EXPECT_EQ(Updater::userAgent(QStringLiteral("1.2"), QStringLiteral("Mozilla/5.0")),
              QStringLiteral("TypariumUpdater/1.2 (Macintosh; U; PPC Mac OS X; en-us)"));
    EXPECT_EQ(Updater::userAgent(QStringLiteral("1.2"), QStringLiteral("Mozilla/5.0 (X11; Linux) Web")),
              QStringLiteral("TypariumUpdater/1.2 (X11; Linux) Web"));
}

TEST_F(UpdaterTest, ANewerSignedBuildReplacesTheCopy)
{
    offer(QStringLiteral("100.11"));
    // Fatal, because the checks below make sense only for an installed build; the updater's own
    // reason is printed with the failure.
    ASSERT_EQ(update(), Outcome::Installed) << run->errorString().toStdString();
    EXPECT_EQ(run->launchPath(), installedPath + QStringLiteral("/typarium"));
    // The script in the offered archive prints 2.0 and the one installed by SetUp 1.0, so the
    // output tells which copy is in place.
    EXPECT_EQ(runCopy(run->launchPath()), QStringLiteral("2.0"));
    // Nothing beside it: the old copy and the work folder are gone.
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("Typarium")});
    // first() must not be called on an empty list.
    ASSERT_FALSE(server.requests().isEmpty());
    EXPECT_EQ(server.requests().first().headers.value("user-agent"), "TypariumUpdater/test (X11)");
}

TEST_F(UpdaterTest, NothingNewerOrAnUnsafeFeedInstallsNothing)
{
    // 100.9 is below the installed 100.10, so a text comparison, which would put it above, fails
    // here.
    offer(QStringLiteral("100.9"));
    EXPECT_EQ(update(), Outcome::NoUpdate);
    // Build 100.12 would be newer, so only the application name can be the reason for the refusal:
    // as a path component, ".." would lead out of the folder. The next offer puts the same kind of
    // step into the build, which is used in file names.
    offer(QStringLiteral("100.12"), QStringLiteral(".."));
    EXPECT_EQ(update(), Outcome::NoUpdate);
    offer(QStringLiteral("../100.12"));
    EXPECT_EQ(update(), Outcome::NoUpdate);
    EXPECT_EQ(runCopy(installedPath + QStringLiteral("/typarium")), QStringLiteral("1.0"));
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("Typarium")});

    // Plain HTTP is never asked.
    offer(QStringLiteral("100.12"));
    // The offer is newer and correctly signed, and the feed differs from the accepted one by its
    // scheme alone.
    QUrl plain = server.feedURL();
    plain.setScheme(QStringLiteral("http"));
    makeCopy(installedPath, QStringLiteral("1.0"), QStringLiteral("100.10"), key.publicKey(), plain);
    // Taken just before the update: an equal count afterwards shows that the refusal came before
    // any request reached the server, and not from a failed download.
    const qsizetype asked = server.requests().size();
    EXPECT_EQ(update(), Outcome::NoUpdate);
    EXPECT_EQ(server.requests().size(), asked);

    // A copy the package manager installed (no information of its own) is left alone.
    QFile::remove(installedPath + QStringLiteral("/Info.plist"));
    EXPECT_EQ(update(), Outcome::PackageManaged);
}

// Every failure leaves the installed copy as it was, runnable, and nothing beside it.
TEST_F(UpdaterTest, FailuresLeaveTheInstalledCopyWorking)
{
    // A valid key pair whose public half is not the one in the installed copy.
    SigningKey stranger;
    struct Case
    {
        // Names the case in failure messages and also picks the one whose signature is replaced
        // below.
        const char *what;
        const SigningKey *signer;
        // Changes the archive before it is signed, see offer(); empty for an archive left whole.
        std::function<void(QByteArray &)> damage;
        bool failMove;
        Outcome outcome;
    };
    // The cases follow the updater's steps: the signature is checked, the archive is unpacked, the
    // new copy is moved into place. The truncated archive carries a valid signature over its
    // remaining half, so it passes the first step and fails in the second.
    const Case cases[] = {
        {"signed by another key", &stranger, {}, false, Outcome::BadSignature},
        {"changed after signing", nullptr, {}, false, Outcome::BadSignature},
        {"truncated, then signed", nullptr, [](QByteArray &data) { data.truncate(data.size() / 2); },
         false, Outcome::UnpackFailed},
        {"move into place fails", nullptr, {}, true, Outcome::MoveFailed},
    };
    for (const Case &c : cases) {
        // Each case ends in a failure that leaves build 100.10 installed, so 100.11 is still newer
        // in the next round.
        offer(QStringLiteral("100.11"), QStringLiteral("Typarium"), c.signer, c.damage);
        if (QLatin1String(c.what) == QLatin1String("changed after signing")) {
            // Made with the right key but over other bytes, which is what the updater sees when an
            // archive was changed after its signing.
            const QByteArray signature = key.sign("something else");
            server.setFile(QStringLiteral("100.11.tar.gz.sig"), signature);
        }
        // Made anew for each case, so the failing rename does not carry over to another one.
        Updater::UpdateRun::Options options;
        if (c.failMove)
            options.rename = [](const QByteArray &from, const QByteArray &to) {
                // Only the move of the unpacked copy fails, with the -1 that rename() gives. Every
                // other rename is really done, so the old copy can be moved aside and back again.
                if (from.endsWith("/unpacked/Typarium"))
                    return -1;
                return ::rename(from.constData(), to.constData());
            };
        EXPECT_EQ(update(options), c.outcome) << c.what;
        EXPECT_EQ(run->launchPath(), installedPath + QStringLiteral("/typarium")) << c.what;
        EXPECT_EQ(runCopy(run->launchPath()), QStringLiteral("1.0")) << c.what;
        EXPECT_EQ(entries(apps), QStringList{QStringLiteral("Typarium")}) << c.what;
    }
}

// A genuine, signed archive of another build than the feed announces (an older one served
// again, or any other) is refused after unpacking; the announced build itself is installed.
TEST_F(UpdaterTest, OnlyTheAnnouncedNewerBuildIsInstalled)
{
    // Taken once before the loop: each refusal is compared with the first state, so a change left
    // by an earlier case would show as well.
    const auto before = contents(installedPath);
    struct Case { const char *archiveBuild; const char *told; };
    // The feed announces 200 throughout. 90 and 100.10 are refused for not being newer than the
    // installed 100.10, although they also differ from 200; 150 is newer than the installed build,
    // so only the difference from the announced one can refuse it.
    const Case refused[] = {
        {"90", "holds build 90, which is not newer than the installed build 100.10"},
        {"100.10", "holds build 100.10, which is not newer than the installed build 100.10"},
        {"150", "holds build 150, not build 200 that the update feed announced"},
    };
    for (const Case &c : refused) {
        // Signed with the product's key, so the signature is valid and the build inside is the
        // only thing wrong.
        offer(QStringLiteral("200"), QStringLiteral("Typarium"), nullptr, {}, QLatin1String(c.archiveBuild));
        EXPECT_EQ(update(), Outcome::WrongBuild) << c.archiveBuild;
        EXPECT_TRUE(run->errorString().contains(QLatin1String(c.told))) << run->errorString().toStdString();
        EXPECT_EQ(run->launchPath(), installedPath + QStringLiteral("/typarium"));
        EXPECT_EQ(contents(installedPath), before) << c.archiveBuild;
        EXPECT_EQ(entries(apps), QStringList{QStringLiteral("Typarium")}) << c.archiveBuild;
    }

    // With no archive build given, the archive holds the announced 200 itself.
    offer(QStringLiteral("200"));
    ASSERT_EQ(update(), Outcome::Installed) << run->errorString().toStdString();
    // Read back from disk, so it shows the information of the new copy and not what the run
    // believed.
    EXPECT_EQ(Updater::InstalledCopy::read(installedPath).build, QStringLiteral("200"));
    EXPECT_EQ(runCopy(run->launchPath()), QStringLiteral("2.0"));
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("Typarium")});
}

} // namespace

namespace {

TEST(UpdaterReport, FieldsInOrderWithValuesThatCannotBreakTheForm)
{
    Updater::ReportFacts facts;
    facts.osVersion = QStringLiteral("12 (6.1)");
    facts.languages = QStringLiteral("cs, de, en");
    facts.memory = QStringLiteral("16000 MB");
    facts.busClock = QStringLiteral("0 MHz");
    facts.cpu = QStringLiteral("8 x 2400 MHz");
    // Unescaped, this value would end its field and add a second TO_BUILD; the expected body has
    // %26 for "&" and %3D for "=", so it stays one value.
    facts.fromVersion = QStringLiteral("1.0&TO_BUILD=1");
    // The letter outside ASCII is expected as the single byte C8, not as the two bytes C4 8C of
    // UTF-8.
    facts.toVersion = QStringLiteral("2.0 Č");
    facts.fromBuild = QStringLiteral("10");
    facts.toBuild = QStringLiteral("11");
    EXPECT_EQ(Updater::reportBody(facts),
              "OS=Linux&OS_VER=12%20%286.1%29&USER_LANG=cs%2C%20de%2C%20en&MEMORY=16000%20MB"
              "&BUS_CLK=0%20MHz&CPU=8%20x%202400%20MHz&FROM_VERSION=1.0%26TO_BUILD%3D1"
              "&TO_VERSION=2.0%20%C8&FROM_BUILD=10&TO_BUILD=11");
    // The last folder of the feed's path is replaced: "mac/pro/" becomes "mac/update.php".
    EXPECT_EQ(Updater::reportURL(QUrl(QStringLiteral("https://example.org/update/client/mac/pro/"))),
              QUrl(QStringLiteral("https://example.org/update/client/mac/update.php")));
}

TEST(UpdaterReport, SentOnlyWithPreferencesThatAllowIt)
{
    const QString path = Paths::homeDirectory() + QStringLiteral("/prefs.plist");
    // Nothing has written the file yet: without preferences no report is sent.
    EXPECT_FALSE(Updater::shouldReport(path));
    struct Case { QVariantMap preferences; bool sent; };
    // A preferences file without the key allows the report, as does true; only an explicit false
    // forbids it. So a missing file and a missing key give opposite answers.
    const Case cases[] = {{{}, true},
                          {{{QStringLiteral("updateIncludeSysInfo"), true}}, true},
                          {{{QStringLiteral("updateIncludeSysInfo"), false}}, false}};
    for (const Case &c : cases) {
        writeFile(path, UserDefaults::xmlDataFromPropertyList(c.preferences));
        EXPECT_EQ(Updater::shouldReport(path), c.sent);
    }
}

TEST_F(UpdaterTest, TheReportGoesToTheFeedsServer)
{
    offer(QStringLiteral("100.11"));
    ASSERT_EQ(update(), Outcome::Installed);
    // The run remembers that it got as far as installing; the report is then sent by the same run
    // object, after the update is over.
    EXPECT_TRUE(run->triedInstalling());
    run->report("OS=Linux");
    ASSERT_FALSE(server.requests().isEmpty());
    // The update's own requests come first in the list, so the report is the last one.
    const UpdateServer::Request &last = server.requests().last();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.path, "/update/client/mac/update.php");
    EXPECT_EQ(last.body, "OS=Linux");
}

} // namespace

namespace {

// A copy of the application with no reachable feed, whose program notes its start in
// `marker`, and the updater inside it (the installed one unless told); answers the updater's
// path (empty on failure).
QString copyWithUpdater(const QString &copy, const QString &marker,
                        const QString &updaterProgram = QStringLiteral(TYPARIUM_UPDATER))
{
    // The feed points at a loopback port where no server is expected, so the connection fails
    // quickly and without leaving the machine.
    makeCopy(copy, QStringLiteral("1.0"), QStringLiteral("10"), QByteArray(32, 'k'),
             QUrl(QStringLiteral("https://127.0.0.1:1/update/client/mac/pro/")));
    // Replaces the script makeCopy() wrote: this one only creates the marker, whether
    // STARTED_MARKER is set or not. The single quotes keep a path with blanks in one piece.
    writeFile(copy + QStringLiteral("/typarium"), "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n", 0755);
    const QString updater = copy + QStringLiteral("/typarium-updater");
    // QFile::copy does not overwrite, so a second call for the same folder answers an empty path.
    // It takes the permissions along, which keeps the updater executable.
    return QFile::copy(updaterProgram, updater) ? updater : QString();
}

// The program as the application starts it, from inside the copy: with no reachable feed it
// changes nothing and starts the copy again.
TEST(UpdaterProgram, WithoutAnUpdateItStartsTheCopyAgain)
{
    const QString copy = Paths::homeDirectory() + QStringLiteral("/Applications/Typarium");
    const QString marker = Paths::homeDirectory() + QStringLiteral("/started");
    const QString updater = copyWithUpdater(copy, marker);
    ASSERT_FALSE(updater.isEmpty());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The updater is a program of its own, so the platform it draws on has to be passed in its
    // environment; offscreen needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(updater, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    // The updater may have ended before the copy it started has run, so the marker is waited for.
    EXPECT_TRUE(waitUntilExists(marker));
    EXPECT_EQ(entries(Paths::homeDirectory() + QStringLiteral("/Applications")),
              QStringList{QStringLiteral("Typarium")});
}

} // namespace

namespace {

// Asked on the command line, it tells its usage and changes nothing (a packaged copy, whose
// start opens the download page, least of all); anything else it is given is refused with it.
TEST(UpdaterProgram, TellsItsUsageAndRefusesArgumentsItDoesNotTake)
{
    const QString copy = Paths::homeDirectory() + QStringLiteral("/Applications/Usage");
    const QString marker = Paths::homeDirectory() + QStringLiteral("/started-by-usage");
    const QString updater = copyWithUpdater(copy, marker);
    ASSERT_FALSE(updater.isEmpty());
    // The exit status tells the refusals apart: 1 for an option it does not know, 2 for a file
    // name; questions it answers end with 0.
    const struct {
        QStringList arguments;
        int status;
        const char *says;
    } cases[] = {
        {{QStringLiteral("--help")}, 0, "Usage:"},
        {{QStringLiteral("-h")}, 0, "Usage:"},
        {{QStringLiteral("--version")}, 0, "Typarium Updater"},
        {{QStringLiteral("--hidden")}, 1, "Unknown option"},
        {{QStringLiteral("somefile")}, 2, "takes no files"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(updater, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), c.status);
        // Both channels are joined, so the test does not depend on which of them carries the text.
        const QString said = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        EXPECT_TRUE(said.contains(QLatin1String(c.says))) << said.toStdString();
    }
    // Gives a copy started by mistake, which would run detached, a moment to leave its marker. One
    // check after the loop covers all five runs, since none of them removes the marker.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(marker)) << "the copy was started";
}

} // namespace

namespace {

// The updater as the application starts it, against the update server: a genuine older
// build served for the announced one is refused with its reason and the copy, as it was, is
// started again; the announced build is installed and the new copy started.
TEST(UpdaterProgram, AReplayedOlderBuildIsRefusedAndTheAnnouncedOneInstalled)
{
    SigningKey key;
    UpdateServer server;
    const QString apps = home() + QStringLiteral("/Applications");
    const QString copy = apps + QStringLiteral("/Typarium");
    const QString certificate = home() + QStringLiteral("/server.pem");
    const QString marker = home() + QStringLiteral("/started");
    // The updater runs in another process here, so the certificate can't be set in its options as
    // the fixture does; it goes through a file named in the environment.
    writeFile(certificate, server.certificate().toPem());
    makeCopy(copy, QStringLiteral("1.0"), QStringLiteral("100.10"), key.publicKey(), server.feedURL());

    // Announces build 200 in every call and signs whatever archive it made with the right key, so
    // serve("90") offers a genuine older build under the new name.
    const auto serve = [&](const QString &archiveBuild) {
        server.setFile(QStringLiteral("version.plist"),
                       UserDefaults::xmlDataFromPropertyList(QVariantMap{
                           {QStringLiteral("build"), QStringLiteral("200")},
                           {QStringLiteral("version"), QStringLiteral("2.0")}}));
        server.setFile(QStringLiteral("200.plist"), UserDefaults::xmlDataFromPropertyList(QVariantMap{
                                                        {QStringLiteral("appName"), QStringLiteral("Typarium")}}));
        const QString staging = home() + QStringLiteral("/staging");
        QDir(staging).removeRecursively();
        makeCopy(staging + QStringLiteral("/Typarium"), QStringLiteral("2.0"), archiveBuild, key.publicKey(),
                 server.feedURL());
        const QByteArray archive = tarGz(staging, QStringLiteral("Typarium"));
        server.setFile(QStringLiteral("200.tar.gz"), archive);
        server.setFile(QStringLiteral("200.tar.gz.sig"), key.sign(archive));
    };
    // Runs the updater from inside the copy while the server answers it.
    struct Ran { int status = -1; QString errors; };
    // The server lives in this process, so an event loop runs while the updater works; a plain
    // waitForFinished() would leave the requests unanswered. The status stays -1 when the updater
    // has to be killed or crashes.
    const auto runUpdater = [&] {
        // Otherwise startedVersion() could read the version left by the run before.
        QFile::remove(marker);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
        environment.insert(QStringLiteral("TYPARIUM_UPDATER_TEST_CERTIFICATE"), certificate);
        // Passed on to the copy the updater starts, whose script writes its version there after
        // half a second.
        environment.insert(QStringLiteral("STARTED_MARKER"), marker);
        process.setProcessEnvironment(environment);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Ends the loop after 60 s if the updater hangs; the state check below then finds it still
        // running and kills it.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        process.start(copy + QStringLiteral("/typarium-updater"), {});
        if (process.waitForStarted(10000))
            loop.exec();
        Ran ran;
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return ran;
        }
        ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ran.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return ran;
    };
    // The copy is started detached and writes its version: read once the line is whole.
    const auto startedVersion = [&] {
        // The shell creates the marker before echo fills it, so the file's existence is not
        // enough: a text without its line end is read again 50 ms later, for up to 30 s.
        const QDeadlineTimer deadline(30000);
        for (;;) {
            QFile file(marker);
            const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            if (text.endsWith('\n'))
                return QString::fromUtf8(text).trimmed();
            if (deadline.hasExpired())
                return QStringLiteral("not started");
            QThread::msleep(50);
        }
    };

    ASSERT_TRUE(QFile::copy(QStringLiteral(TYPARIUM_UPDATER_TESTING), copy + QStringLiteral("/typarium-updater")));
    // Taken after the updater was put into the copy, so the snapshot includes it and the refusal
    // has to leave it alone as well.
    const auto before = contents(copy);
    serve(QStringLiteral("90"));
    const Ran refused = runUpdater();
    EXPECT_EQ(refused.status, 1) << refused.errors.toStdString();
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("refused and nothing was installed")))
        << refused.errors.toStdString();
    EXPECT_TRUE(refused.errors.contains(QStringLiteral("holds build 90"))) << refused.errors.toStdString();
    // The refusal still starts the application again, in its old version.
    EXPECT_EQ(startedVersion(), QStringLiteral("1.0"));
    EXPECT_EQ(contents(copy), before);
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("Typarium")});

    serve(QStringLiteral("200"));
    // Uses the updater inside the copy again, which is there because the refusal changed nothing.
    const Ran installed = runUpdater();
    EXPECT_EQ(installed.status, 0) << installed.errors.toStdString();
    EXPECT_EQ(startedVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(Updater::InstalledCopy::read(copy).build, QStringLiteral("200"));
    EXPECT_EQ(entries(apps), QStringList{QStringLiteral("Typarium")});
}

} // namespace

namespace {

// A copy on another computer's disk (here: the mount table says sshfs) is updated only after
// the user was warned; Cancel ends the updater before it changes anything or starts the copy.
TEST(UpdaterProgram, ACopyOnANetworkVolumeIsUpdatedOnlyAfterAWarning)
{
    const QString copy = Paths::homeDirectory() + QStringLiteral("/Shared/Typarium");
    const QString marker = Paths::homeDirectory() + QStringLiteral("/started");
    ASSERT_FALSE(copyWithUpdater(copy, marker, QStringLiteral(TYPARIUM_UPDATER_TESTING)).isEmpty());
    const QString mountInfo = Paths::homeDirectory() + QStringLiteral("/mountinfo");
    // Two mounts in the format of /proc/self/mountinfo: the root on a local ext4 disk, and the
    // folder that holds the copy as an sshfs mount below it. The path is canonical, as mount
    // points are, so a symbolic link in the HOME path does not prevent the match.
    writeFile(mountInfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 22 0:40 / "
                             + QFileInfo(copy).canonicalPath().toUtf8()
                             + " rw,nosuid - fuse.sshfs ada@studio:/apps rw\n");
    // `answer` takes the place of the user's click in the warning. Both answers end with status 0,
    // so the runs are told apart by the error output and the marker.
    const auto run = [&](const QString &answer) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
        environment.insert(QStringLiteral("TYPARIUM_UPDATER_TEST_MOUNTINFO"), mountInfo);
        environment.insert(QStringLiteral("TYPARIUM_UPDATER_TEST_ANSWER"), answer);
        process.setProcessEnvironment(environment);
        process.start(copy + QStringLiteral("/typarium-updater"), {});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
        return QString::fromLocal8Bit(process.readAllStandardError());
    };
    const QString warning = QStringLiteral("You are running Typarium from a network volume. Please make sure that "
                                           "Typarium is not running on any other computer before updating.");
    const QString cancelled = run(QStringLiteral("Cancel"));
    EXPECT_TRUE(cancelled.contains(warning)) << cancelled.toStdString();
    // A start would be detached and could come after the updater's end, so the absence of the
    // marker is checked only after a short wait.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(marker)) << "the copy was started after Cancel";

    const QString continued = run(QStringLiteral("Continue"));
    EXPECT_TRUE(continued.contains(warning)) << continued.toStdString();
    // The feed can't be reached, so going on changes nothing and starts the copy again.
    EXPECT_TRUE(waitUntilExists(marker));

    // On the machine's own disk nothing is asked.
    QFile::remove(mountInfo);
    // The marker of the Continue run would otherwise satisfy the last check.
    QFile::remove(marker);
    // The answer is still Cancel, which would keep the copy from starting if the question were
    // asked; the marker therefore shows that it was not.
    EXPECT_FALSE(run(QStringLiteral("Cancel")).contains(warning));
    EXPECT_TRUE(waitUntilExists(marker));
}

} // namespace

} // namespace updater_test

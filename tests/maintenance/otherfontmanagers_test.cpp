/*
 * Checks how other font managers are detected, asked to quit, kept from starting at login and
 * reported. The process tests start a real child under a manager's name, look up its record by
 * process id and hand that record back to the quitting calls. The autostart tests write desktop
 * entries below the configuration folders, then check both the returned lists and the files left
 * behind. Stored defaults decide in the last test whether a check reports anything.
 */
#include "testenv.h"

#include "maintenance/otherfontmanagers.h"
#include "platform/paths.h"
#include "platform/workspace.h"
#include "additions/userdefaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace otherfontmanagers_test {

namespace {

// A real process whose program file carries a manager's name: a copy of a system program.
struct FakeManager
{
    QProcess process;
    QString program;

    FakeManager(const QString &name, const QString &from, const QStringList &arguments)
    {
        const QString bin = QDir::homePath() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        program = bin + '/' + name;
        QFile::copy(from, program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForStarted());
        // /proc shows the new program a moment after the start is reported.
        const QDeadlineTimer deadline(10000);
        while (Workspace::programPathOfProcess(process.processId()) != program && !deadline.hasExpired())
            QThread::msleep(5);
    }
    ~FakeManager()
    {
        // SIGKILL cannot be ignored, so this also ends the shell that ignores SIGTERM; the wait
        // reaps it before the QProcess goes.
        process.kill();
        process.waitForFinished();
    }
    qint64 pid() const { return process.processId(); }
};

// Matching by process id keeps real font managers on the test machine out of the result. An
// unlisted id gives a default record, which the tests catch by asserting the product first.
OtherFontManagers::RunningManager findRunning(qint64 pid)
{
    for (const auto &manager : OtherFontManagers::runningManagers())
        if (manager.pid == pid)
            return manager;
    return {};
}

// The second group has a Hidden key of its own, so a test can see whether only the main group's
// key is changed. A failed ASSERT leaves just this function; the calling test goes on.
void writeEntry(const QString &path, const QString &exec)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=X\nExec=%1\nHidden=false\n"
                              "\n[Desktop Action New]\nName=New\nHidden=false\n")
                   .arg(exec)
                   .toUtf8());
}

} // namespace

TEST(OtherFontManagers, RunningManagerIsFoundAndAskedToQuit)
{
    FakeManager manager(QStringLiteral("fontmatrix"), QStringLiteral("/bin/sleep"), {"30"});
    const auto found = findRunning(manager.pid());
    ASSERT_EQ(found.product, QStringLiteral("Fontmatrix"));
    EXPECT_EQ(found.programPath, manager.program);

    // A record whose process id now names another process start is refused.
    auto stale = found;
    // Process id and program path still match, so the start time alone must cause the refusal.
    stale.startTime += 1;
    QString reason;
    EXPECT_FALSE(OtherFontManagers::quitProcess(stale, &reason));
    EXPECT_EQ(reason, QStringLiteral("no longer running"));
    auto otherProgram = found;
    otherProgram.programPath = QStringLiteral("/usr/bin/fontmatrix");
    EXPECT_FALSE(OtherFontManagers::quitProcess(otherProgram, &reason));
    EXPECT_EQ(manager.process.state(), QProcess::Running);

    EXPECT_TRUE(OtherFontManagers::quitProcess(found, &reason)) << reason.toStdString();
    // The program would sleep for 30 seconds, so an end within two comes from the request.
    EXPECT_TRUE(manager.process.waitForFinished(2000));
    EXPECT_EQ(manager.process.exitStatus(), QProcess::CrashExit); // ended by the signal
}

TEST(OtherFontManagers, AManagerThatIgnoresTheRequestIsReportedNotKilled)
{
    // The trap is set before the echo, so output proves that SIGTERM is already ignored. Killing
    // the shell later does not reach its current sleep, which ends by itself within 0.05 seconds.
    FakeManager manager(QStringLiteral("font-manager"), QStringLiteral("/bin/sh"),
                        {"-c", "trap '' TERM; echo ignoring; while :; do sleep 0.05; done"});
    // The request may only come once the shell ignores it.
    ASSERT_TRUE(manager.process.waitForReadyRead(10000));
    const auto found = findRunning(manager.pid());
    ASSERT_EQ(found.product, QStringLiteral("Font Manager"));
    const QStringList failures = OtherFontManagers::proceed({found}, {});
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(QStringLiteral("Font Manager"))) << failures[0].toStdString();
    EXPECT_EQ(manager.process.state(), QProcess::Running);
}

TEST(OtherFontManagers, AutostartEntriesAreFoundAndHiddenNotDeleted)
{
    const QString systemDir = QDir::homePath() + QStringLiteral("/etc-xdg");
    qputenv("XDG_CONFIG_DIRS", systemDir.toLocal8Bit());
    const QString systemEntry = systemDir + QStringLiteral("/autostart/font-manager.desktop");
    writeEntry(systemEntry, QStringLiteral("font-manager --background"));
    const QString userEntry = Paths::configHome() + QStringLiteral("/autostart/fontbase.desktop");
    writeEntry(userEntry, QStringLiteral("/opt/FontBase/fontbase %U"));
    writeEntry(Paths::configHome() + QStringLiteral("/autostart/other.desktop"),
               QStringLiteral("/usr/bin/true"));

    const auto entries = OtherFontManagers::autostartEntries();
    // Three files give two entries: a bare command and a full path are both recognised, while
    // other.desktop names no manager.
    ASSERT_EQ(entries.size(), 2);
    QStringList products;
    for (const auto &entry : entries) {
        products.append(entry.product);
        QString reason;
        EXPECT_TRUE(OtherFontManagers::disableAutostart(entry, &reason)) << reason.toStdString();
    }
    // The order of the entries is left open; once sorted, "Font Manager" precedes "FontBase"
    // because a space sorts before B.
    products.sort();
    EXPECT_EQ(products, (QStringList{"Font Manager", "FontBase"}));
    EXPECT_TRUE(OtherFontManagers::autostartEntries().isEmpty());

    // The system entry stays as it was; the user's copy overrides it.
    QFile system(systemEntry);
    ASSERT_TRUE(system.open(QIODevice::ReadOnly));
    EXPECT_FALSE(system.readAll().contains("Hidden=true"));
    QFile copy(Paths::configHome() + QStringLiteral("/autostart/font-manager.desktop"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(copy.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nHidden=true\n")));
    // The new Hidden=true plus the action's Hidden=false make 2; a leftover key in the main group
    // would make 3.
    EXPECT_EQ(text.count(QStringLiteral("Hidden=")), 2); // the action's own key stays
}

TEST(OtherFontManagers, WithDetectionOffTheCheckRunsOnce)
{
    writeEntry(Paths::configHome() + QStringLiteral("/autostart/fontmatrix.desktop"),
               QStringLiteral("fontmatrix"));
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("detectOtherManagementApplications"));
    OtherFontManagers managers;
    int signalled = 0;
    QObject::connect(&managers, &OtherFontManagers::found, [&] { ++signalled; });
    EXPECT_EQ(managers.checkForIncompatibleApps().autostart.size(), 1);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("appConflictsChecked")));
    // The autostart entry is still there, so this empty result comes from the earlier check having
    // been recorded.
    EXPECT_TRUE(managers.checkForIncompatibleApps().isEmpty());
    EXPECT_EQ(signalled, 1);

    // With detection on, the check reports again although appConflictsChecked is set, until
    // doNotWarnAgain silences it with the entry still in place.
    defaults.setBool(true, QStringLiteral("detectOtherManagementApplications"));
    EXPECT_EQ(managers.checkForIncompatibleApps().autostart.size(), 1);
    OtherFontManagers::doNotWarnAgain();
    EXPECT_TRUE(managers.checkForIncompatibleApps().isEmpty());
}

} // namespace otherfontmanagers_test

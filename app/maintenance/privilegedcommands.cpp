/*
 * Runs the privileged helper through pkexec, waits for it and sorts the way it ended into a
 * HelperRun. runAuthenticatedWithCommand() is the centre: setAdminFreeMode() goes through it, and
 * messageForRun() turns its result into text for the caller. The helper path, the launcher and the
 * rules folder can be replaced through one shared, mutex-guarded TestLauncher. Callers should look
 * at the outcome before the exit status, since -1 stands both for a run that did not start and for
 * a helper that crashed.
 */
#include "maintenance/privilegedcommands.h"

#include "additions/bundleadditions.h"
#include "additions/localization.h"
#include "library/prompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

namespace {

// pkexec's own statuses: the dialog was dismissed; not authorized or authentication failed.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

// The mutex guards the other members. While active is false they are ignored and the real paths
// apply.
struct TestLauncher
{
    QMutex mutex;
    bool active = false;
    QStringList launcher;
    QString helper;
    QString rulesFolder;
};

// A local static is constructed on first use, and the language makes that construction
// thread-safe.
TestLauncher &testLauncher()
{
    static TestLauncher launcher;
    return launcher;
}

// What pkexec's standard error says when polkit could not ask the user: no authentication
// agent answers (pkexec's own one needs a terminal), or polkit's daemon cannot be reached.
// Empty for a real denial.
QString missingAuthorizationService(const QString &errors)
{
    // Decides by phrases in pkexec's error text, because its exit status does not tell these cases
    // from a denial. For instance, text with "Error getting authority" selects the message about
    // the polkit service.
    if (errors.contains(QLatin1String("authentication agent"), Qt::CaseInsensitive))
        return localizedString("No polkit authentication agent is running, so the administrator "
                               "password cannot be asked for: start your desktop's authentication "
                               "agent, or install one (for example the lxpolkit package) and log "
                               "in again.");
    if (errors.contains(QLatin1String("Error getting authority"))
        || errors.contains(QLatin1String("Error checking for authorization")))
        return localizedString("The polkit service cannot be reached, so administrator rights "
                               "cannot be asked for: install the polkitd package and make sure "
                               "the system bus is running.");
    return QString();
}

// Asks the user database for the real user id instead of trusting environment variables. The
// result is empty when the id has no entry.
QString currentUserName()
{
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

} // namespace

QString AuthController::helperPath()
{
    {
        // The inner block releases the lock before the bundle is searched.
        TestLauncher &test = testLauncher();
        QMutexLocker locker(&test.mutex);
        if (test.active)
            return test.helper;
    }
    return Bundle::mainBundle().pathForHelper(QStringLiteral("typarium-privhelper"));
}

QString AuthController::adminFreeRulePath()
{
    QString folder = QStringLiteral("/etc/polkit-1/rules.d");
    {
        TestLauncher &test = testLauncher();
        QMutexLocker locker(&test.mutex);
        // The replacement folder is optional: an active test setup without one still uses the
        // system folder.
        if (test.active && !test.rulesFolder.isEmpty())
            folder = test.rulesFolder;
    }
    return folder + QLatin1Char('/') + QLatin1String(privhelper::kAdminFreeRulePrefix)
           + currentUserName() + QLatin1String(privhelper::kAdminFreeRuleSuffix);
}

bool AuthController::runsInAdminFreeMode()
{
    // polkitd may keep its rules folder unreadable to users: then the mode reads as off and
    // only the button titles are affected, since pkexec applies the rule regardless.
    return QFileInfo(adminFreeRulePath()).isFile();
}

HelperRun AuthController::runAuthenticatedWithCommand(int command, const QStringList &arguments)
{
    HelperRun run;
    // Must come before the lock below is taken: helperPath() locks the same non-recursive mutex,
    // and calling it with the lock held would deadlock.
    const QString helper = helperPath();
    QStringList launcher;
    {
        TestLauncher &test = testLauncher();
        QMutexLocker locker(&test.mutex);
        // The list has three meanings further on. An empty list runs the helper directly, a list
        // whose first item is empty means that pkexec was not found, and otherwise the first item
        // is the program to start.
        if (test.active)
            launcher = test.launcher;
        else
            launcher = {QStandardPaths::findExecutable(QStringLiteral("pkexec"))};
    }
    // Tested before the start because pkexec also ends with 127 on errors of its own, which would
    // read as a denial below. This return and the next keep the default outcome NotStarted.
    if (!QFileInfo(helper).isExecutable()) {
        qWarning().noquote() << "runTool exited with code:" << -1 << "(" << helper << "is missing)";
        run.missing = localizedString("The maintenance helper %1 is missing. Please reinstall Typarium.")
                          .arg(helper);
        return run;
    }
    if (!launcher.isEmpty() && launcher.first().isEmpty()) {
        qWarning().noquote() << "runTool exited with code:" << -1 << "(pkexec is missing)";
        run.missing = localizedString("pkexec is not installed: install the pkexec package (for "
                                      "example with \"sudo apt install pkexec\") and try again.");
        return run;
    }
    // With pkexec as launcher, command 100 and argument "1", the program is pkexec and its
    // arguments are the helper path, "100" and "1". Without a launcher the helper itself is the
    // program, so its path is taken off the front again.
    QStringList processArguments = launcher.mid(1);
    processArguments << helper << QString::number(command) << arguments;
    const QString program = launcher.isEmpty() ? helper : launcher.first();
    if (launcher.isEmpty())
        processArguments.removeFirst();

    QProcess process;
    process.setProgram(program);
    process.setArguments(processArguments);
    // A read from standard input meets the end of the file at once instead of waiting on the
    // application's own input.
    process.setStandardInputFile(QProcess::nullDevice());
    // pkexec refuses to run anything for a login shell that /etc/shells does not list; the
    // helper needs no shell.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("SHELL"));
    process.setProcessEnvironment(environment);
    process.start();
    // Here the outcome stays NotStarted with missing empty, for which messageForRun() has a
    // general sentence.
    if (!process.waitForStarted(-1)) {
        qWarning().noquote() << "runTool exited with code:" << int(process.error());
        return run;
    }
    // On the GUI thread the windows keep painting while the password dialog (another
    // process) is up, but take no input, so nothing starts a second run meanwhile.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        // Connected before the state is tested. If the process ended during the wait for its
        // start, finished() has already been emitted and the loop would have nothing to end it, so
        // it is entered only while the process still runs.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        // Other threads simply block, without a time limit, since the user may take any time over
        // the password.
        process.waitForFinished(-1);
    }
    run.output = process.readAllStandardOutput();
    run.errorOutput = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    // A crashed helper has no meaningful exit code, so -1 takes its place and the run ends up as
    // Failed.
    run.exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (run.exitStatus == 0) {
        run.outcome = HelperRun::Outcome::Succeeded;
    } else if (!launcher.isEmpty() && run.exitStatus == kPkexecDismissed) {
        // 126 and 127 have pkexec's meaning only when a launcher was used. A helper run directly
        // that ends with either of them falls through to Failed.
        run.outcome = HelperRun::Outcome::Cancelled;
    } else if (!launcher.isEmpty() && run.exitStatus == kPkexecNotAuthorized) {
        // pkexec ends so too when it could not ask at all: that is no denial, and the user
        // is told what is missing.
        run.missing = missingAuthorizationService(run.errorOutput);
        if (!run.missing.isEmpty()) {
            qWarning().noquote() << "pkexec could not ask for authorization:" << run.errorOutput;
            run.outcome = HelperRun::Outcome::NotStarted;
            return run;
        }
        // The alert is shown here, and messageForRun() returns an empty string for Denied so that
        // the caller does not report it a second time.
        run.outcome = HelperRun::Outcome::Denied;
        Prompt::current().alert(localizedString("Authentication Error"),
                                localizedString("The Security Server denied the authorization."),
                                {localizedString("OK")}, Prompt::Style::Critical);
    } else {
        run.outcome = HelperRun::Outcome::Failed;
    }
    return run;
}

// Blocks and may ask for the password like any other command. The mode has changed only if the
// returned run succeeded.
HelperRun AuthController::setAdminFreeMode(bool on)
{
    return runAuthenticatedWithCommand(privhelper::SetAdminFreeMode,
                                       {on ? QStringLiteral("1") : QStringLiteral("0")});
}

QString AuthController::messageForRun(const HelperRun &run)
{
    QString reason;
    switch (run.outcome) {
    case HelperRun::Outcome::Succeeded:
    case HelperRun::Outcome::Cancelled:
    case HelperRun::Outcome::Denied:
        // An empty string tells the caller to show nothing: success needs no message, a cancel was
        // the user's own choice, and a denial has had its alert.
        return QString();
    case HelperRun::Outcome::NotStarted:
        if (!run.missing.isEmpty())
            return run.missing;
        return localizedString("The maintenance helper could not be started. "
                               "Please reinstall Typarium.");
    case HelperRun::Outcome::Failed:
        break;
    }
    // Reached for Failed alone, so the status is one of the helper's own or -1 after a crash.
    switch (run.exitStatus) {
    case privhelper::BackupFailed:
        reason = localizedString("The fonts could not be backed up; nothing was removed.");
        break;
    case privhelper::RemoveFailed:
        reason = localizedString("Some files could not be removed.");
        break;
    case privhelper::ToolFailed:
        reason = localizedString("The font caches could not be rebuilt.");
        break;
    case privhelper::WriteFailed:
        reason = localizedString("A file could not be written.");
        break;
    case privhelper::UnsafePath:
        reason = localizedString("A system folder is missing or is not a real folder.");
        break;
    case privhelper::Unsupported:
        reason = localizedString("This is not available on this system.");
        break;
    // Covers statuses without a sentence of their own; a crashed helper is reported as "status
    // -1".
    default:
        reason = localizedString("The maintenance helper failed (status %1).")
                     .arg(run.exitStatus);
        break;
    }
    // The helper's own error text follows on a new line, so the user sees both the general
    // sentence and the detail.
    return run.errorOutput.isEmpty() ? reason : reason + QLatin1Char('\n') + run.errorOutput;
}

void AuthController::setLauncherForTesting(const QStringList &launcher, const QString &helper,
                                           const QString &rulesFolder)
{
    TestLauncher &test = testLauncher();
    QMutexLocker locker(&test.mutex);
    // The helper path alone switches the replacement on or off. A run already under way is not
    // affected, since it works with its own copies of the launcher and helper path.
    test.active = !helper.isEmpty();
    test.launcher = launcher;
    test.helper = helper;
    test.rulesFolder = rulesFolder;
}

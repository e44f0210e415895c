/*
 * Compares running processes and autostart entries with a built-in product table and reports the
 * matches as Findings. checkForIncompatibleApps() is the path that reads and writes the settings:
 * it decides whether to look, calls find() and emits found() for a non-empty result. The caller
 * then hands the chosen items to proceed(), which runs quitProcess() and disableAutostart() on
 * them. A RunningManager carries the pid together with its start time and program path, because a
 * pid alone may name a different process by the time it is used. The process helpers read /proc
 * afresh on each call, so nothing is cached between finding and quitting.
 */
#include "maintenance/otherfontmanagers.h"

#include "additions/localization.h"
#include "platform/launchwatcher.h"
#include "platform/paths.h"
#include "platform/workspace.h"
#include "additions/userdefaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

UserDefaults &defaults() { return UserDefaults::standardUserDefaults(); }

// An unreadable or vanished file yields an empty string, which the callers treat as a process that
// is gone.
QString procText(qint64 pid, const char *file)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll());
}

// Fields of /proc/<pid>/stat after the command name (which may hold blanks and parentheses).
QStringList statFields(qint64 pid)
{
    const QString stat = procText(pid, "stat");
    // Searching from the end finds the parenthesis that closes the name even when the name
    // contains one. For "812 (a) b) S 1 ..." the text after the last ") " starts at "S", so index
    // 0 is the process state and index 19 is the start time.
    const qsizetype close = stat.lastIndexOf(QLatin1Char(')'));
    if (close < 0)
        return {};
    return stat.mid(close + 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The owner of /proc/<pid> stands for the owner of the process. A process that has vanished makes
// stat fail and counts as not ours.
bool isOwnProcess(qint64 pid)
{
    struct stat st {};
    return ::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &st) == 0
           && st.st_uid == ::getuid();
}

// Gone, or a zombie waiting for its parent.
bool hasEnded(qint64 pid, quint64 startTime)
{
    // A missing stat file gives an empty list, so the size test also covers a process that is
    // gone. A different start time means the pid now belongs to a newer process, so the one waited
    // for has ended.
    const QStringList fields = statFields(pid);
    if (fields.size() < 20)
        return true;
    return fields[0] == QLatin1String("Z") || fields[0] == QLatin1String("X")
           || fields[19].toULongLong() != startTime;
}

// The user's folder must stay at index 0: autostartEntries() derives both precedence and userEntry
// from the position. A value of "/a:/b" adds /a/autostart and /b/autostart after it, in that
// order.
QStringList autostartFolders()
{
    QStringList folders{Paths::configHome() + QStringLiteral("/autostart")};
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString &dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(dir + QStringLiteral("/autostart"));
    return folders;
}

} // namespace

const QList<OtherFontManagers::Product> &OtherFontManagers::knownProducts()
{
    // Names and ids are compared exactly and with case, which is why FontBase is listed in two
    // spellings. The list is built on the first call and lives until the program ends, so the
    // returned reference stays valid.
    static const QList<Product> products{
        {QStringLiteral("Font Manager"), {QStringLiteral("font-manager")},
         {QStringLiteral("org.gnome.FontManager"), QStringLiteral("font-manager")}},
        {QStringLiteral("Fontmatrix"), {QStringLiteral("fontmatrix")},
         {QStringLiteral("fontmatrix"), QStringLiteral("org.fontmatrix.Fontmatrix")}},
        {QStringLiteral("FontBase"), {QStringLiteral("fontbase"), QStringLiteral("FontBase")},
         {QStringLiteral("fontbase"), QStringLiteral("FontBase")}},
        {QStringLiteral("KDE Font Management"),
         {QStringLiteral("kfontview"), QStringLiteral("kfontinst")},
         {QStringLiteral("org.kde.kfontview"), QStringLiteral("kfontview")}},
    };
    return products;
}

OtherFontManagers::OtherFontManagers(QObject *parent) : QObject(parent) {}

QString OtherFontManagers::productForProgram(const QString &programPath, const QString &desktopId)
{
    // Just the file name counts, not the folder: "/usr/bin/font-manager" gives "font-manager" and
    // so "Font Manager".
    const QString program = QFileInfo(programPath).fileName();
    for (const Product &product : knownProducts()) {
        // Either the program or the id is enough for a match, and the first product in table order
        // wins. An empty program or id is left out of the comparison.
        if ((!program.isEmpty() && product.programs.contains(program))
            || (!desktopId.isEmpty() && product.desktopIds.contains(desktopId)))
            return product.name;
    }
    return {};
}

quint64 OtherFontManagers::processStartTime(qint64 pid)
{
    const QStringList fields = statFields(pid);
    return fields.size() >= 20 ? fields[19].toULongLong() : 0;
}

QList<OtherFontManagers::RunningManager> OtherFontManagers::runningManagers()
{
    QList<RunningManager> found;
    for (const Workspace::RunningApplication &app : Workspace::runningApplications()) {
        const QString product = productForProgram(app.path, app.desktopId);
        // This process is skipped, and so are those of other users, which quitProcess() would
        // refuse anyway.
        if (product.isEmpty() || app.pid == ::getpid() || !isOwnProcess(app.pid))
            continue;
        // Recorded here so that quitProcess() can later tell this process from another one that
        // received the same pid.
        const quint64 started = processStartTime(app.pid);
        if (started == 0)
            continue; // ended meanwhile
        found.append({product, app.pid, app.path, started});
    }
    return found;
}

QList<OtherFontManagers::AutostartEntry> OtherFontManagers::autostartEntries()
{
    QList<AutostartEntry> found;
    QStringList seenIds;
    const QStringList folders = autostartFolders();
    for (int i = 0; i < folders.size(); ++i) {
        const QDir folder(folders[i]);
        for (const QString &name : folder.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            // ".desktop" has 8 characters, so "font-manager.desktop" becomes "font-manager".
            const QString id = name.chopped(8);
            // The first folder holding an id decides, the user's first.
            if (seenIds.contains(id))
                continue;
            // The id is noted before the entry is read or tested, so a hidden or unreadable entry
            // still masks those with the same id in later folders. The override written by
            // disableAutostart() depends on this.
            seenIds.append(id);
            Workspace::DesktopEntry entry;
            const QString path = folder.filePath(name);
            if (!Workspace::readDesktopEntry(path, id, &entry) || entry.hidden)
                continue;
            QString program = entry.executable;
            const QString product = productForProgram(program, id);
            if (!product.isEmpty())
                found.append({product, path, id, i == 0});
        }
    }
    return found;
}

OtherFontManagers::Findings OtherFontManagers::find()
{
    return {runningManagers(), autostartEntries()};
}

OtherFontManagers::Findings OtherFontManagers::checkForIncompatibleApps()
{
    // With detection on, the check runs every time and the second key is not touched. With
    // detection off, it runs once: the first call sets "appConflictsChecked" and goes on, and
    // later calls return empty findings.
    if (!defaults().boolForKey(QStringLiteral("detectOtherManagementApplications"))) {
        if (defaults().boolForKey(QStringLiteral("appConflictsChecked")))
            return {};
        defaults().setBool(true, QStringLiteral("appConflictsChecked"));
    }
    const Findings findings = find();
    if (!findings.isEmpty())
        emit found(findings);
    return findings;
}

void OtherFontManagers::watchLaunches(LaunchWatcher *watcher)
{
    connect(watcher, &LaunchWatcher::programStarted, this,
            [this](const LaunchWatcher::Program &program) {
                // The setting is read at each launch, so turning detection on or off takes effect
                // without connecting again.
                if (!defaults().boolForKey(QStringLiteral("detectOtherManagementApplications"))
                    || productForProgram(program.path, program.desktopId).isEmpty())
                    return;
                // Give it a moment to settle before looking.
                QTimer::singleShot(1000, this, [this] { checkForIncompatibleApps(); });
            });
}

bool OtherFontManagers::quitProcess(const RunningManager &process, QString *error,
                                    int waitMilliseconds)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    // kill() gives pids of zero and below a wider meaning: 0 signals the caller's whole process
    // group and -1 every process it may signal. Such values must not get past this point.
    if (process.pid <= 0 || process.pid == ::getpid())
        return fail(localizedString("not a process to quit"));
    // The id may have been given to another process since the check.
    if (processStartTime(process.pid) != process.startTime
        || Workspace::programPathOfProcess(process.pid) != process.programPath)
        return fail(localizedString("no longer running"));
    if (!isOwnProcess(process.pid))
        return fail(localizedString("belongs to another user"));
    if (::kill(pid_t(process.pid), SIGTERM) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    // This blocks the calling thread and polls every 50 ms, about 100 times with the default of
    // 5000 ms. The end of the process is tested before the deadline, so a wait of 0 still makes
    // one check.
    const QDeadlineTimer deadline(waitMilliseconds);
    while (!hasEnded(process.pid, process.startTime)) {
        if (deadline.hasExpired())
            return fail(localizedString("did not quit; please quit it yourself"));
        QThread::msleep(50);
    }
    return true;
}

bool OtherFontManagers::disableAutostart(const AutostartEntry &entry, QString *error)
{
    QFile source(entry.path);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = source.errorString();
        return false;
    }
    // The whole file is read and closed before anything is written, because for a user entry the
    // source and the target can be the same file.
    QStringList lines = QString::fromUtf8(source.readAll()).split(QLatin1Char('\n'));
    source.close();
    // "Hidden=true" in the main group, replacing any Hidden key there.
    qsizetype main = -1;
    // Removes Hidden keys from the main group alone. The scan ends at the next group header, so
    // keys in groups such as desktop actions are kept, and lines before the main header are
    // ignored.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            if (main >= 0)
                break;
            if (line == QLatin1String("[Desktop Entry]"))
                main = i;
        } else if (main >= 0
                   && line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Hidden")) {
            lines.removeAt(i--);
        }
    }
    if (main < 0) {
        if (error)
            *error = localizedString("not a desktop entry");
        return false;
    }
    // Directly below the header the key is sure to be in the main group, whatever groups follow.
    const qsizetype insertAt = main + 1;
    lines.insert(insertAt, QStringLiteral("Hidden=true"));

    const QString folder = Paths::configHome() + QStringLiteral("/autostart");
    const QString target = folder + QLatin1Char('/') + entry.id + QStringLiteral(".desktop");
    QDir().mkpath(folder);
    // The text goes to a temporary file in the same folder, and rename() then replaces the target
    // in one step. A failed write thus leaves an existing entry as it was, and the ".new" ending
    // keeps the temporary file out of the "*.desktop" listing.
    QFile out(target + QStringLiteral(".new"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || out.write(lines.join(QLatin1Char('\n')).toUtf8()) < 0 || !out.flush()) {
        if (error)
            *error = out.errorString();
        out.remove();
        return false;
    }
    out.close();
    if (::rename(QFile::encodeName(out.fileName()).constData(),
                 QFile::encodeName(target).constData())
        != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        out.remove();
        return false;
    }
    return true;
}

// A failure does not stop the remaining items, and an empty result means that all of them
// succeeded. Processes are handled one after another, so two that refuse to quit hold the caller
// for about 10 seconds.
QStringList OtherFontManagers::proceed(const QList<RunningManager> &quit,
                                       const QList<AutostartEntry> &disable)
{
    QStringList failures;
    for (const RunningManager &process : quit) {
        QString reason;
        if (!quitProcess(process, &reason))
            failures.append(QStringLiteral("%1 (%2): %3").arg(process.product).arg(process.pid).arg(reason));
    }
    for (const AutostartEntry &entry : disable) {
        QString reason;
        // One arg() call fills all three places at once, so a path that itself contains "%3" is
        // not altered.
        if (!disableAutostart(entry, &reason))
            failures.append(QStringLiteral("%1 (%2): %3").arg(entry.product, entry.path, reason));
    }
    return failures;
}

void OtherFontManagers::doNotWarnAgain()
{
    // The launch handler reads this key too, so launches stop triggering checks as well.
    defaults().setBool(false, QStringLiteral("detectOtherManagementApplications"));
}

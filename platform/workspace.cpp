/*
 * Finds the installed applications from their desktop entries, matches running processes to them,
 * and opens folders and web pages with the desktop's own programs. Matching rests on one key, the
 * resolved path of the program file: entries get it from their Exec line, processes from /proc.
 * Nothing is cached, so each query reads the entries again. Opening is asynchronous: folders go to
 * the file manager over D-Bus first and to xdg-open when that fails, web pages straight to
 * xdg-open, and a failure reaches the caller later through the event loop.
 */
#include "platform/workspace.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <unistd.h>

namespace {

// Splits an Exec value into arguments, honouring double quotes and backslash escapes.
QStringList splitExec(const QString &exec)
{
    QStringList args;
    QString current;
    bool quoted = false;
    // Set by a quote, so that an empty quoted argument still counts: app "my file" "" gives three
    // arguments, the last one empty.
    bool any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // A backslash escapes only inside quotes; elsewhere, or as the last character, it is kept
        // as ordinary text.
        if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            current += exec.at(++i);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c.isSpace()) {
            if (any || !current.isEmpty())
                args << current;
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // The last argument has no space after it to end it; an unclosed quote ends here too.
    if (any || !current.isEmpty())
        args << current;
    return args;
}

// Gives the path with symbolic links resolved, because /proc names the real file of a process and
// the two are compared as text. A bare name is searched for in PATH and gives an empty result when
// it is not found; a path to a missing file comes back unchanged.
QString resolveProgram(const QString &program)
{
    if (program.isEmpty())
        return QString();
    const QString found = program.contains(QLatin1Char('/'))
                              ? program
                              : QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return QString();
    const QString canonical = QFileInfo(found).canonicalFilePath();
    return canonical.isEmpty() ? found : canonical;
}

// The program an Exec line starts, looking through "env VAR=value".
QString programOfExec(const QString &exec)
{
    QStringList args = splitExec(exec);
    if (!args.isEmpty() && (args.first() == QLatin1String("env")
                            || args.first() == QLatin1String("/usr/bin/env"))) {
        // For example, "env LANG=C viewer %f" loses "env" and "LANG=C", and "viewer" is resolved.
        args.removeFirst();
        while (!args.isEmpty() && args.first().contains(QLatin1Char('=')))
            args.removeFirst();
    }
    return args.isEmpty() ? QString() : resolveProgram(args.first());
}

QStringList applicationDirectories()
{
    // The order is a precedence: the user's directory comes first, and desktopEntries() keeps the
    // first file it meets for an id.
    QStringList dirs{Paths::dataHome() + QStringLiteral("/applications")};
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << dir + QStringLiteral("/applications");
    return dirs;
}

// argv[0] of a process, for programs started through an interpreter.
QString firstArgumentOfProcess(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = file.read(4096);
    // The arguments are separated by zero bytes. Without one in the first 4096 bytes, all that was
    // read is taken.
    const qsizetype end = data.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? data : data.left(end));
}

} // namespace

namespace Workspace {

// Writes `entry` only when it answers true. Hidden and NoDisplay entries are answered too, with
// their flags set; the caller decides what to do with them.
bool readDesktopEntry(const QString &path, const QString &id, DesktopEntry *entry)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    DesktopEntry result;
    result.id = id;
    result.path = path;
    bool inMainGroup = false;
    QString type;
    QString exec;
    QString tryExec;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those of a launcher's extra actions, have Name and Exec keys
            // of their own that would overwrite the main ones.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // Only the first equals sign separates: "Exec=env A=1 viewer" keeps "env A=1 viewer" as
        // its value.
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Name"))
            result.name = value;
        else if (key == QLatin1String("Exec"))
            exec = value;
        else if (key == QLatin1String("Icon"))
            result.icon = value;
        else if (key == QLatin1String("TryExec"))
            tryExec = value;
        else if (key == QLatin1String("Categories"))
            result.categories = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("MimeType"))
            result.mimeTypes = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        else if (key == QLatin1String("NoDisplay"))
            result.noDisplay = value == QLatin1String("true");
        else if (key == QLatin1String("Hidden"))
            result.hidden = value == QLatin1String("true");
    }
    if (type != QLatin1String("Application"))
        return false;
    result.executable = programOfExec(exec);
    // TryExec serves only when the Exec line yields no program. Both may fail; the entry is still
    // valid then, with an empty executable.
    if (result.executable.isEmpty())
        result.executable = resolveProgram(tryExec);
    *entry = result;
    return true;
}

QList<DesktopEntry> desktopEntries()
{
    QList<DesktopEntry> entries;
    QSet<QString> seen;
    for (const QString &dir : applicationDirectories()) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // Sorting makes the result independent of the order in which the file system lists the
        // files, which matters when two of them give the same id.
        files.sort();
        for (const QString &file : files) {
            // The id is the path below the directory without ".desktop" (8 characters) and with
            // dashes for slashes: "kde/viewer.desktop" becomes "kde-viewer".
            QString id = file.mid(dir.size() + 1);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before the file is read, so a user's file hides the system's file of the same
            // id even when it is not a usable application entry.
            seen.insert(id);
            DesktopEntry entry;
            if (readDesktopEntry(file, id, &entry))
                entries << entry;
        }
    }
    return entries;
}

QString programPathOfProcess(qint64 pid)
{
    if (pid <= 0)
        return QString();
    // Empty when the link cannot be read, as for a process that has ended or a kernel thread.
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program replaced while it runs reads as "path (deleted)".
    if (target.endsWith(QLatin1String(" (deleted)")))
        target.chop(10);
    return target;
}

namespace {

// Entries by program; the first id in search order wins.
QHash<QString, DesktopEntry> desktopEntriesByProgram()
{
    QHash<QString, DesktopEntry> byProgram;
    for (const DesktopEntry &entry : desktopEntries()) {
        // Hidden entries take part as well. Of several entries that start the same program, only
        // the first is kept, so a process is never matched to the others.
        if (!entry.executable.isEmpty() && !byProgram.contains(entry.executable))
            byProgram.insert(entry.executable, entry);
    }
    return byProgram;
}

// The entry that launches the process running `path`: by its program file or, for
// interpreted programs, by the script named first on its command line.
const DesktopEntry *entryOfProcess(const QHash<QString, DesktopEntry> &byProgram, qint64 pid,
                                   const QString &path)
{
    // The answer points into `byProgram` and is valid only while the caller keeps that hash alive
    // and unchanged.
    auto found = byProgram.constFind(path);
    if (found == byProgram.constEnd()) {
        const QString first = resolveProgram(firstArgumentOfProcess(pid));
        if (!first.isEmpty())
            found = byProgram.constFind(first);
    }
    return found == byProgram.constEnd() ? nullptr : &found.value();
}

} // namespace

bool desktopEntryForProcess(qint64 pid, const QString &path, DesktopEntry *entry)
{
    if (path.isEmpty())
        return false;
    const QHash<QString, DesktopEntry> byProgram = desktopEntriesByProgram();
    const DesktopEntry *found = entryOfProcess(byProgram, pid, path);
    // `entry` may be null when only the answer matters. The entry is copied because the hash goes
    // when this function returns.
    if (found && entry)
        *entry = *found;
    return found != nullptr;
}

QList<RunningApplication> runningApplications()
{
    // Built once for all processes, since building it reads every desktop entry.
    const QHash<QString, DesktopEntry> byProgram = desktopEntriesByProgram();
    QList<qint64> pids;
    const uint uid = ::getuid();
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        // Only the user's own processes count; names in /proc that are not numbers are passed
        // over.
        if (ok && pid > 0 && QFileInfo(QStringLiteral("/proc/") + name).ownerId() == uid)
            pids << pid;
    }
    // Sorted as numbers: in text order 1000 would come before 999.
    std::sort(pids.begin(), pids.end());
    QList<RunningApplication> apps;
    for (const qint64 pid : std::as_const(pids)) {
        RunningApplication app;
        app.pid = pid;
        app.path = programPathOfProcess(pid);
        // The process may have ended since /proc was listed, or its program cannot be read.
        if (app.path.isEmpty())
            continue;
        // A process without an entry is still listed, with these three fields left at their
        // defaults.
        if (const DesktopEntry *found = entryOfProcess(byProgram, pid, app.path)) {
            app.desktopId = found->id;
            app.categories = found->categories;
            app.userVisible = !found->noDisplay && !found->hidden;
        }
        apps << app;
    }
    return apps;
}

QString activeApplicationPath()
{
    // Only this program's own state is known here, so an empty path means that some other program,
    // or none, is active. The cast gives null when the application object has no GUI.
    auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (gui && gui->applicationState() == Qt::ApplicationActive)
        return QCoreApplication::applicationFilePath();
    return QString();
}

namespace {

// What xdg-open's failures mean for what was being opened.
struct OpenerTexts {
    // Untranslated source texts; openWithDesktop() translates the one it reports.
    const char *invalid;
    const char *noOpener;
    const char *notStarted;
    const char *nothingSetUp; // xdg-open's status 3: no program for the kind of address
    const char *refused;      // status 4: the program could not open it
    // Any other exit status, or a crash of the opener.
    const char *other;
};

// The texts are matched to the fields by position. They must live as long as the program, because
// the process handlers keep a reference to them after openWithDesktop() has returned.
const OpenerTexts kWebTexts{
    "The address is not valid.",
    "No program for opening web pages (xdg-open) is installed.",
    "The program for opening web pages could not be started.",
    "No web browser is set up on this computer.",
    "The web browser could not open the page.",
    "The program for opening web pages reported an error.",
};

// These are used only after the request over the bus was impossible or failed, which is why the
// second text speaks of both ways.
const OpenerTexts kFolderTexts{
    "The folder's address is not valid.",
    "No file manager is installed: no program answers the desktop's request to show files, and "
    "xdg-open, which opens folders, is not installed either.",
    "The program for opening folders could not be started.",
    "No file manager is installed or set up for opening folders on this computer.",
    "The file manager could not open the folder.",
    "The program for opening folders reported an error.",
};

// Opens the address with xdg-open and returns at once; `failed` hears why it could not.
void openWithDesktop(const QUrl &url, QObject *context, std::function<void(const QString &reason)> failed,
                     const OpenerTexts &texts)
{
    const QPointer<QObject> receiver(context);
    // Remembered apart from the pointer, which is null both when no context was given and when the
    // context has been destroyed. Without a context the reason goes to the application object;
    // with a destroyed one it is dropped.
    const bool hasContext = context != nullptr;
    const auto fail = [receiver, hasContext, failed](const char *reason) {
        // The call below is queued, so `failed` never runs before openWithDesktop() returns, not
        // even for an invalid address.
        const QString text = QCoreApplication::translate("Workspace", reason);
        if (failed && (!hasContext || receiver))
            QMetaObject::invokeMethod(hasContext ? receiver.data() : QCoreApplication::instance(),
                                      [failed, text] { failed(text); }, Qt::QueuedConnection);
    };
    if (!url.isValid()) {
        fail(texts.invalid);
        return;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        fail(texts.noOpener);
        return;
    }
    // No parent: a program that xdg-open runs in the foreground outlives a quit of ours.
    auto *process = new QProcess;
    process->setProgram(opener);
    // The address is passed as one argument with no shell between, so characters such as & and ;
    // in it have no special meaning.
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process, [process, fail, &texts](QProcess::ProcessError error) {
        // Only a failed start is handled here, because finished() does not follow it. After a
        // crash finished() does come, and it reports the error and deletes the process.
        if (error != QProcess::FailedToStart)
            return;
        fail(texts.notStarted);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, fail, &texts](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // Success is silent: the caller hears only of failures.
                         if (status == QProcess::NormalExit && code == 0)
                             return;
                         // xdg-open's own exit statuses.
                         if (status == QProcess::NormalExit && code == 3)
                             fail(texts.nothingSetUp);
                         else if (status == QProcess::NormalExit && code == 4)
                             fail(texts.refused);
                         else
                             fail(texts.other);
                     });
    // Started last, since a failed start may be reported from within start() itself, when both
    // handlers must already be connected.
    process->start();
}

} // namespace

void showItemsInFileManager(const QStringList &paths, const QDBusConnection &bus,
                            std::function<void(const QString &reason)> failed)
{
    QStringList uris;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        if (url.isValid())
            uris << url.toString(QUrl::FullyEncoded);
    }
    // With no usable path nothing is opened and `failed` is not called.
    if (uris.isEmpty())
        return;
    // The fallback opens just the folder that holds the first item: for "/tmp/fonts/a.ttf" that is
    // "/tmp/fonts".
    const QUrl folder = QUrl::fromLocalFile(
        QFileInfo(QUrl(uris.first()).toLocalFile()).absolutePath());
    if (!bus.isConnected()) {
        openWithDesktop(folder, nullptr, std::move(failed), kFolderTexts);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // The call does not block; no answer within 10 seconds counts as an error and leads to the
    // fallback. `failed` can therefore run long after this function returned, and with no context
    // to guard it, whatever it captures must still exist then.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, failed = std::move(failed)] {
                         // No file manager on the bus: the folder is opened for the user instead.
                         if (watcher->isError())
                             openWithDesktop(folder, nullptr, failed, kFolderTexts);
                         watcher->deleteLater();
                     });
}

void openWebPage(const QUrl &url, QObject *context, std::function<void(const QString &reason)> failed)
{
    // If `context` is destroyed before the opener fails, the reason is dropped.
    openWithDesktop(url, context, std::move(failed), kWebTexts);
}

} // namespace Workspace

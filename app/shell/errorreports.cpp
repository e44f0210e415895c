/*
 * Writes a report when the program dies, finds the reports on a later start, and restarts the
 * program. A crash arrives on one of two ways: fatal signals reach fatalSignal(), which works only
 * with buffers that install() filled beforehand, and uncaught exceptions reach onTerminate(),
 * which may still use Qt and calls writeReport(). Both get their file from openNewReport() and
 * share g_reporting, so that a failure during one report does not start another. A report counts
 * as pending until markOffered() renames it. Relauncher starts a second process that waits for
 * this one to end and then becomes the new instance.
 */
#include "shell/errorreports.h"

#include "additions/exceptionadditions.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <typeinfo>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".crash");
// Added after ".crash", so that an offered report no longer matches the "*.crash" pattern of
// pendingReports().
const QString kOfferedSuffix = QStringLiteral(".offered");

// Prepared at installation, so that the signal handler only formats digits.
char g_folder[4096];
// Holds the first line of a report, made by install() because reading the preferences is out of
// the question in a signal handler.
char g_header[512];
std::atomic_bool g_reporting{false};
// Numbers the reports of this process, so that a name is never used twice, offered or not.
std::atomic_uint g_sequence{0};
std::terminate_handler g_previousTerminate = nullptr;

// Copies text to position `at` and returns the new end, so calls can be chained. Text that does
// not fit is cut off, and the buffer stays terminated. `at` must be below `size`.
size_t appendText(char *buffer, size_t at, size_t size, const char *text)
{
    while (*text && at + 1 < size)
        buffer[at++] = *text++;
    buffer[at] = 0;
    return at;
}

size_t appendNumber(char *buffer, size_t at, size_t size, unsigned long long value)
{
    char digits[24];
    int n = 0;
    // The digits come out in reverse: 907 is stored as 7, 0, 9 and copied from the back. The loop
    // runs at least once, so 0 gives "0", and the 20 digits of the largest 64-bit value fit.
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value && n < 23);
    while (n && at + 1 < size)
        buffer[at++] = digits[--n];
    buffer[at] = 0;
    return at;
}

// A new file of its own in the reports folder; O_EXCL and O_NOFOLLOW keep it from being a
// file somebody placed there. Async-signal-safe.
int openNewReport(char (&path)[sizeof(g_folder) + 64])
{
    // A name that is taken is tried again with the next sequence number; any other error ends the
    // search at once, since a new name would not help. The 64 bytes beyond the folder are enough:
    // "/Typarium_", three numbers of at most 20, 10 and 10 digits, two underscores and ".crash"
    // make 58 characters.
    for (int attempt = 0; attempt < 100; ++attempt) {
        size_t at = appendText(path, 0, sizeof(path), g_folder);
        at = appendText(path, at, sizeof(path), "/Typarium_");
        at = appendNumber(path, at, sizeof(path), static_cast<unsigned long long>(::time(nullptr)));
        at = appendText(path, at, sizeof(path), "_");
        at = appendNumber(path, at, sizeof(path), static_cast<unsigned long long>(::getpid()));
        at = appendText(path, at, sizeof(path), "_");
        at = appendNumber(path, at, sizeof(path), g_sequence++);
        appendText(path, at, sizeof(path), ".crash");
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void writeAll(int fd, const char *text, size_t length)
{
    // write() may take only part of the text, so the rest is offered again. An error ends the loop
    // without notice and leaves the report shorter.
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

// The reasons of the signals the handler is installed for, as the C library words them:
// strsignal() translates through the message catalogues, which lock and allocate, and a
// handler that interrupted a thread holding those locks would wait forever.
const char *signalReason(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "Segmentation fault";
    case SIGBUS:
        return "Bus error";
    case SIGFPE:
        return "Floating point exception";
    case SIGILL:
        return "Illegal instruction";
    case SIGABRT:
        return "Aborted";
    }
    return "Unknown signal";
}

// Runs inside the signal, possibly with the heap or a lock in a broken state, so it allocates
// nothing and uses no Qt. Afterwards the signal is raised again with its default action: it is
// blocked while the handler runs, arrives on return and ends the process with the status of the
// real cause.
void fatalSignal(int sig)
{
    if (!g_reporting.exchange(true)) {
        char path[sizeof(g_folder) + 64];
        const int fd = openNewReport(path);
        if (fd >= 0) {
            // Large enough for the longest text: 19 characters, a number of two digits, 15, the 24
            // of "Floating point exception" and 14 make 74.
            char line[128];
            size_t at = appendText(line, 0, sizeof(line), "Error Name: Signal ");
            at = appendNumber(line, at, sizeof(line), static_cast<unsigned long long>(sig));
            at = appendText(line, at, sizeof(line), "\nError Reason: ");
            at = appendText(line, at, sizeof(line), signalReason(sig));
            appendText(line, at, sizeof(line), "\nStack Trace:\n");
            writeAll(fd, g_header, ::strlen(g_header));
            writeAll(fd, line, ::strlen(line));
            // The frames lie on the stack, and backtrace_symbols_fd() writes straight to the file,
            // where backtrace_symbols() would allocate its result.
            void *frames[128];
            const int count = ::backtrace(frames, 128);
            ::backtrace_symbols_fd(frames, count, fd);
            ::close(fd);
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void onTerminate()
{
    if (!g_reporting.exchange(true)) {
        QString name = QStringLiteral("std::terminate");
        QString reason = QStringLiteral("terminate called without an active exception");
        // There is no current exception when terminate was called for another reason, such as the
        // destruction of a thread that is still joinable; the texts set above are used then.
        if (const std::exception_ptr current = std::current_exception()) {
            try {
                // An exception_ptr does not give access to its object, so it is thrown again here
                // to reach its type and its text.
                std::rethrow_exception(current);
            } catch (const std::exception &exception) {
                int status = 0;
                char *demangled =
                    abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &status);
                name = QString::fromUtf8(status == 0 && demangled ? demangled
                                                                  : typeid(exception).name());
                // The demangled name comes from malloc() and is ours to free; the QString already
                // has its own copy, and freeing null is allowed.
                std::free(demangled);
                reason = QString::fromUtf8(exception.what());
            } catch (...) {
                name = QStringLiteral("unknown exception");
            }
        }
        ErrorReports::writeReport(descriptionWithStackTrace(name, reason));
    }
    ::signal(SIGABRT, SIG_DFL);
    // SIGABRT has its default action again, so this ends the process without passing through
    // fatalSignal().
    std::abort();
}

} // namespace

namespace ErrorReports {

QString reportsFolder() { return Paths::logsDirectory(); }

QString reportText(const QString &description)
{
    // Both ways of reporting begin with this line: writeReport() builds it at the time of the
    // report, the signal handler uses the one install() stored. One arg() call inserts both texts,
    // so a "%1" within the description stays as it is.
    const QString identifier =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("PreferencesId"));
    return QStringLiteral("PreferencesId: %1\n%2").arg(identifier, description);
}

// The buffers are filled before the handlers are set, because a signal may arrive directly
// afterwards. The copies leave out the last byte, which is zero from the start and ends even a
// text that was cut.
void install()
{
    const QByteArray folder = QFile::encodeName(reportsFolder());
    Paths::ensureDirectory(reportsFolder(), 0700);
    ::strncpy(g_folder, folder.constData(), sizeof(g_folder) - 1);
    const QByteArray header = reportText(QString()).toUtf8();
    ::strncpy(g_header, header.constData(), sizeof(g_header) - 1);
    // Loads the unwinder now: backtrace() allocates on its first call.
    void *frame[1];
    ::backtrace(frame, 1);
    g_previousTerminate = std::set_terminate(onTerminate);
    struct sigaction action = {};
    action.sa_handler = fatalSignal;
    sigemptyset(&action.sa_mask);
    // The handler serves one delivery of a signal; the next one of that kind finds the default
    // action.
    action.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(sig, &action, nullptr);
}

// Returns the path of the new report, or an empty string when no file could be created. It
// allocates memory and reads the preferences, so fatalSignal() must not call it.
QString writeReport(const QString &description)
{
    // The folder follows the environment of the moment (the handlers keep the one of install()).
    ::strncpy(g_folder, QFile::encodeName(reportsFolder()).constData(), sizeof(g_folder) - 1);
    Paths::ensureDirectory(reportsFolder(), 0700);
    char path[sizeof(g_folder) + 64];
    const int fd = openNewReport(path);
    if (fd < 0)
        return {};
    const QByteArray text = reportText(description).toUtf8();
    writeAll(fd, text.constData(), size_t(text.size()));
    ::close(fd);
    return QFile::decodeName(path);
}

QStringList pendingReports()
{
    QDir dir(reportsFolder());
    QStringList paths;
    // QDir::Time puts the newest report first.
    for (const QFileInfo &info :
         dir.entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time))
        paths.append(info.filePath());
    return paths;
}

void markOffered(const QString &path)
{
    // The freed name is not taken again by this process, because openNewReport() keeps counting.
    QFile::rename(path, path + kOfferedSuffix);
}

QString summaryOfReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // Collects the first lines that begin with "Error " and stops at three. The report of a
    // segmentation fault gives "Error Name: Signal 11" and "Error Reason: Segmentation fault"; its
    // PreferencesId line is skipped.
    while (!file.atEnd() && lines.size() < 3) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1String("Error ")))
            lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// True for an exception that is not worth a report. The first match decides; `is` compares the
// whole text, `has` looks for a part, so wording that contains changing values needs `has`.
bool shouldIgnoreException(const QString &name, const QString &reason)
{
    auto is = [](const QString &text, std::initializer_list<const char *> values) {
        for (const char *value : values)
            if (text == QLatin1String(value))
                return true;
        return false;
    };
    auto has = [](const QString &text, const char *part) {
        return text.contains(QLatin1String(part));
    };
    // An exception without a name or a reason is ignored too.
    if (reason.isEmpty() || name.isEmpty())
        return true;
    if (is(reason, {"Invalid parameter not satisfying: entry",
                    "Invalid parameter not satisfying: _lastSelectedRow == row",
                    "Invalid parameter not satisfying: aString != nil",
                    "Error (1000) creating CGSWindow"}))
        return true;
    if (is(name, {"NSPortTimeoutException", "NSArchiverArchiveInconsistency",
                  "NSAccessibilityException"}))
        return true;
    for (const char *part : {"NSRunStorage, _NSBlockNumberForIndex()", "incomprehensible archive",
                             "Failed to get fache", "Failed to set font",
                             "ComStClairSoftDFOpenPanel"})
        if (has(reason, part))
            return true;
    if (reason.startsWith(QLatin1String("Cannot remove an observer <SmallFontInfoView"))
        || reason.startsWith(QLatin1String("NSInvalidSendPortException")))
        return true;
    if (name == QLatin1String("NSRangeException")
        && reason == QLatin1String("[NOTE: this exception originated in the server.]"))
        return true;
    if (name == QLatin1String("NSInternalInconsistencyException")
        && is(reason, {"(null) should not be expanded already!",
                       "Invalid parameter not satisfying: windowNibPath"}))
        return true;
    if (name == QLatin1String("NSInvalidReceivePortException")
        && reason == QLatin1String("connection went invalid while waiting for a reply because a "
                                   "mach port died"))
        return true;
    if (name == QLatin1String("NSObjectInaccessibleException") && has(reason, "NSDistantObject")
        && has(reason, "is invalid (no connection)"))
        return true;
    if (name == QLatin1String("NSInvalidArgumentException")
        && has(reason, "-[FI_TColumnViewController browser:setObjectValue:forItem:]: "
                       "unrecognized selector sent to instance"))
        return true;
    // "index 5 beyond bounds [0 .. 4]" after this prefix is ignored, while an NSRangeException
    // with other wording, apart from the server note above, is not.
    if (name == QLatin1String("NSRangeException")
        && has(reason, "*** -[__NSArrayM objectAtIndex:]: index") && has(reason, "beyond bounds"))
        return true;
    if (name == QLatin1String("NSImageCacheException") && has(reason, "Cannot lock focus on image")
        && has(reason, "Size={0, 0}"))
        return true;
    return is(name, {"NSInvalidSendPortException", "NSInvalidUnarchiveOperationException"});
}

} // namespace ErrorReports

namespace Relauncher {

bool relaunchAfterQuit()
{
    // The new process gets our process id to wait for. It is detached so that it survives our end;
    // this call returns at once and does not quit the program itself.
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   {QString::fromLatin1(kOption),
                                    QString::number(QCoreApplication::applicationPid())});
}

int runHelper(qint64 pid, const QString &executable)
{
    // Waiting for our own id would never end, and kill() takes zero and negative numbers for whole
    // groups of processes.
    if (pid <= 0 || pid == ::getpid())
        return 2;
    // A descriptor of the process itself, so that a recycled process id cannot fool the wait.
    const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd >= 0) {
        pollfd entry{pidfd, POLLIN, 0};
        // The descriptor becomes readable when the process ends. There is no time limit, and a
        // wait broken off by a signal is taken up again.
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
        }
        ::close(pidfd);
    } else if (errno != ESRCH) {
        // Reached when the kernel gives no descriptor although the process may exist; with ESRCH
        // it is already gone and there is nothing to wait for. Signal 0 only tests for existence,
        // and EPERM also means that the process is there.
        while (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            ::usleep(100 * 1000);
    }
    const QByteArray program = QFile::encodeName(executable);
    // The list must end with a null pointer, and the new program gets no arguments, so the
    // helper's option is not passed on.
    char *const argv[] = {const_cast<char *>(program.constData()), nullptr};
    ::execv(program.constData(), argv);
    // Reached only when execv() failed, since on success the new program has replaced this one.
    return 1;
}

} // namespace Relauncher

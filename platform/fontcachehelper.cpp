/*
 * Splits a list of folders among child processes and reports which folders still need work.
 * rebuild() asks program() for an executable, deals the folders into shares, starts one process
 * for each share and then waits for them. A helper answers for its share as a whole: if it fails,
 * every folder of that share is handed back.
 */
#include "platform/fontcachehelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace FontCacheHelper {
namespace {

bool runnable(const QString &path)
{
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// Starts the helper on the folders; 0 when it could not be started.
pid_t start(const QString &program, const QStringList &folders)
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &folder : folders)
        words.push_back(QFile::encodeName(folder));
    std::vector<char *> argv;
    // The pointers lead into buffers that words owns, so words has to live until posix_spawn() has
    // returned.
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv.front(), nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

bool endedNormally(pid_t pid)
{
    int status = 0;
    pid_t result;
    do
        result = ::waitpid(pid, &status, 0);
    while (result < 0 && errno == EINTR);
    return result == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

QString program()
{
    const QByteArray given = qgetenv("TYPARIUM_FONTCACHE_HELPER");
    if (!given.isEmpty()) {
        const QString path = QFile::decodeName(given);
        // A helper named in the environment is final: if it cannot be run the answer is empty, and
        // the places below are not tried.
        return runnable(path) ? path : QString();
    }
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                  + QStringLiteral("/../libexec/typarium/typarium-fontcache"));
        if (runnable(installed))
            return installed;
    }
#ifdef TYPARIUM_FONTCACHE_HELPER
    if (runnable(QStringLiteral(TYPARIUM_FONTCACHE_HELPER)))
        return QStringLiteral(TYPARIUM_FONTCACHE_HELPER);
#endif
    return QString();
}

QStringList rebuild(const QStringList &folders, int processes)
{
    const QString helper = program();
    if (helper.isEmpty() || folders.isEmpty())
        return folders;
    processes = int(std::clamp<qsizetype>(processes, 1, folders.size()));
    // Every helper a share of the folders, taken in turn, so that large folders spread out.
    std::vector<QStringList> shares(static_cast<size_t>(processes));
    // With 5 folders and 2 processes the first share gets folders 0, 2 and 4, the second 1 and 3.
    // The clamp above leaves no share empty.
    for (qsizetype i = 0; i < folders.size(); ++i)
        shares[size_t(i % processes)].append(folders.at(i));
    std::vector<pid_t> started(shares.size(), 0);
    QStringList left;
    // All helpers are started before the first wait; waiting inside this loop would run them one
    // after another.
    for (size_t i = 0; i < shares.size(); ++i) {
        started[i] = start(helper, shares[i]);
        if (!started[i])
            left += shares[i];
    }
    for (size_t i = 0; i < shares.size(); ++i)
        if (started[i] && !endedNormally(started[i]))
            left += shares[i];
    return left;
}

} // namespace FontCacheHelper

#include "platform/launchwatcher.h"

#include "platform/workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

namespace {
// Desktop entries change rarely; reading them on every new process would be wasteful.
constexpr qint64 kDesktopEntriesMaximumAge = 5000;
}

LaunchWatcher::LaunchWatcher(QObject *parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &LaunchWatcher::poll);
}

void LaunchWatcher::start(int intervalMilliseconds)
{
    m_running.clear();
    const QSignalBlocker blocker(this);
    poll();
    m_timer.start(intervalMilliseconds);
}

QString LaunchWatcher::desktopIdForProgram(const QString &path)
{
    if (!m_desktopIdsAge.isValid() || m_desktopIdsAge.elapsed() > kDesktopEntriesMaximumAge) {
        m_desktopIds.clear();
        for (const Workspace::DesktopEntry &entry : Workspace::desktopEntries())
            if (!entry.executable.isEmpty() && !m_desktopIds.contains(entry.executable))
                m_desktopIds.insert(entry.executable, entry.id);
        m_desktopIdsAge.start();
    }
    return m_desktopIds.value(path);
}

void LaunchWatcher::poll()
{
    const uint uid = ::getuid();
    const qint64 self = ::getpid();
    const QString selfPath = Workspace::programPathOfProcess(self);
    QSet<qint64> seen;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok || pid <= 0 || pid == self)
            continue;
        seen.insert(pid);
        const auto known = m_running.find(pid);
        if (known != m_running.end()) {
            // A child we forked runs our program until its exec.
            if (known->path == selfPath) {
                const QString now = Workspace::programPathOfProcess(pid);
                if (!now.isEmpty() && now != selfPath) {
                    known->path = now;
                    known->desktopId = desktopIdForProgram(now);
                    emit programStarted(*known);
                }
            }
            continue;
        }
        if (QFileInfo(QStringLiteral("/proc/") + name).ownerId() != uid)
            continue;
        Program program;
        program.pid = pid;
        program.path = Workspace::programPathOfProcess(pid);
        if (program.path.isEmpty())
            continue;
        program.desktopId = desktopIdForProgram(program.path);
        m_running.insert(pid, program);
        emit programStarted(program);
    }
    for (auto it = m_running.begin(); it != m_running.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        const Program ended = it.value();
        it = m_running.erase(it);
        emit programEnded(ended);
    }
}

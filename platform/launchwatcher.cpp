#include "platform/launchwatcher.h"

#include "platform/threadstart.h"
#include "platform/workspace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {
// Desktop entries change rarely; reading them on every new process would be wasteful.
constexpr qint64 kDesktopEntriesMaximumAge = 5000;

QSet<qint64> processIds()
{
    QSet<qint64> ids;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            ids.insert(pid);
    }
    return ids;
}
} // namespace

struct LaunchWatcher::Shared {
    struct Event {
        bool started = false;
        Program program;
    };

    ProgramPath programPath;
    mutable std::mutex lock;
    std::condition_variable changed;
    // Under the lock.
    QHash<qint64, Program> running;
    QSet<qint64> knownAtStart; // taken as known by the first look after start()
    std::vector<Event> pending;
    std::function<void()> found;
    quint64 generation = 0; // a start() or stop() drops the looks begun before it
    int intervalMs = 250;
    bool watching = false;
    bool lookNow = false;
    bool reportPosted = false;
    bool threadRunning = false;
    // Set under the lock, read without it: a look ends early once its owner has gone, so
    // that it is not still reading when the program ends.
    std::atomic<bool> stopped = false;
    // Only the looking thread's.
    QHash<QString, QString> desktopIds;
    QElapsedTimer desktopIdsAge;

    QString desktopIdForProgram(const QString &path)
    {
        if (!desktopIdsAge.isValid() || desktopIdsAge.elapsed() > kDesktopEntriesMaximumAge) {
            desktopIds.clear();
            for (const Workspace::DesktopEntry &entry : Workspace::desktopEntries())
                if (!entry.executable.isEmpty() && !desktopIds.contains(entry.executable))
                    desktopIds.insert(entry.executable, entry.id);
            desktopIdsAge.start();
        }
        return desktopIds.value(path);
    }

    // One look at /proc against what the last one saw; the changes wait for the owner.
    void look()
    {
        QHash<qint64, Program> known;
        QSet<qint64> atStart;
        quint64 lookGeneration = 0;
        {
            std::lock_guard guard(lock);
            known = running;
            atStart = knownAtStart;
            lookGeneration = generation;
        }
        const uint uid = ::getuid();
        const qint64 self = ::getpid();
        const QString selfPath = Workspace::programPathOfProcess(self);
        std::vector<Event> events;
        const QSet<qint64> seen = processIds();
        for (const qint64 pid : seen) {
            if (stopped)
                return;
            if (pid == self)
                continue;
            const auto it = known.find(pid);
            if (it != known.end()) {
                // A child we forked runs our program until its exec.
                if (it->path == selfPath) {
                    const QString now = programPath(pid);
                    if (!now.isEmpty() && now != selfPath) {
                        it->path = now;
                        it->desktopId = desktopIdForProgram(now);
                        events.push_back({true, *it});
                    }
                }
                continue;
            }
            if (QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() != uid)
                continue;
            Program program;
            program.pid = pid;
            program.path = programPath(pid);
            if (program.path.isEmpty())
                continue;
            program.desktopId = desktopIdForProgram(program.path);
            known.insert(pid, program);
            if (!atStart.contains(pid))
                events.push_back({true, program});
        }
        for (auto it = known.begin(); it != known.end();) {
            if (seen.contains(it.key())) {
                ++it;
                continue;
            }
            events.push_back({false, it.value()});
            it = known.erase(it);
        }
        std::lock_guard guard(lock);
        if (stopped || lookGeneration != generation)
            return;
        running = std::move(known);
        knownAtStart.clear();
        if (events.empty())
            return;
        pending.insert(pending.end(), std::make_move_iterator(events.begin()),
                       std::make_move_iterator(events.end()));
        // Under the lock: the owner's destructor clears it first, so it is never called late.
        if (found && !reportPosted) {
            reportPosted = true;
            found();
        }
    }

    // Runs on the looking thread until the owner goes.
    void run()
    {
        std::unique_lock guard(lock);
        for (;;) {
            if (!watching)
                changed.wait(guard, [this] { return stopped || watching; });
            else if (!lookNow)
                changed.wait_for(guard, std::chrono::milliseconds(intervalMs),
                                 [this] { return stopped || lookNow || !watching; });
            if (stopped)
                return;
            if (!watching)
                continue;
            lookNow = false;
            guard.unlock();
            look();
            guard.lock();
        }
    }
};

LaunchWatcher::LaunchWatcher(QObject *parent, ProgramPath programPath)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->programPath = programPath ? std::move(programPath) : ProgramPath(&Workspace::programPathOfProcess);
    m_shared->found = [this] { QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection); };
    connect(&m_timer, &QTimer::timeout, this, [this] { m_shared->look(); });
}

LaunchWatcher::~LaunchWatcher()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->stopped = true;
    m_shared->found = nullptr;
    m_shared->pending.clear();
    m_shared->changed.notify_all();
}

void LaunchWatcher::start(int intervalMilliseconds)
{
    // Only the names of /proc here: they never block, and what runs now is never reported.
    QSet<qint64> atStart = processIds();
    Shared &shared = *m_shared;
    std::unique_lock guard(shared.lock);
    ++shared.generation;
    shared.running.clear();
    shared.pending.clear();
    shared.knownAtStart = std::move(atStart);
    shared.intervalMs = std::max(1, intervalMilliseconds);
    shared.watching = true;
    shared.lookNow = true;
    if (!shared.threadRunning)
        // The thread keeps the shared state alive, so it may outlive its owner.
        shared.threadRunning = Threads::startDetached([state = m_shared] { state->run(); });
    shared.changed.notify_all();
    guard.unlock();
    if (!shared.threadRunning) {
        // No thread to be had: the looks run here, as they must.
        shared.look();
        m_timer.start(shared.intervalMs);
    }
}

void LaunchWatcher::stop()
{
    m_timer.stop();
    std::lock_guard guard(m_shared->lock);
    ++m_shared->generation;
    m_shared->watching = false;
    m_shared->pending.clear();
    m_shared->changed.notify_all();
}

void LaunchWatcher::poll()
{
    if (m_timer.isActive()) {
        m_shared->look();
        return;
    }
    std::lock_guard guard(m_shared->lock);
    m_shared->lookNow = true;
    m_shared->changed.notify_all();
}

QList<LaunchWatcher::Program> LaunchWatcher::runningPrograms() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->running.values();
}

void LaunchWatcher::report()
{
    std::vector<Shared::Event> events;
    quint64 generation = 0;
    {
        std::lock_guard guard(m_shared->lock);
        events.swap(m_shared->pending);
        m_shared->reportPosted = false;
        generation = m_shared->generation;
    }
    const QPointer<LaunchWatcher> self(this);
    for (const Shared::Event &event : events) {
        {
            // A receiver may stop or restart the watch, or delete it.
            if (!self)
                return;
            std::lock_guard guard(m_shared->lock);
            if (m_shared->generation != generation)
                return;
        }
        if (event.started)
            emit programStarted(event.program);
        else
            emit programEnded(event.program);
    }
}

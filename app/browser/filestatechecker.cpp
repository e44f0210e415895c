/*
 * Checks file existence on one detached thread and passes the results back through a state block
 * that thread and owner both hold. check() appends a numbered batch; run() takes batches from the
 * front, gives up the lock for the disk calls, merges the answers and raises `done`, which
 * waitFor() watches. One mutex guards the queue, the answers and the counters, and a generation
 * number lets forget() disown a batch already under way. The destructor only signals, without
 * joining.
 */
#include "browser/filestatechecker.h"

#include "platform/threadstart.h"

#include <QFileInfo>

#include <chrono>

struct FileStateChecker::Shared {
    struct Batch {
        quint64 number = 0;
        quint64 generation = 0;
        QStringList paths;
    };

    // Set in the constructor and not reassigned, so it is called without the lock. existsNow() can
    // run it on the caller's thread while run() is inside it too, so it must bear concurrent
    // calls.
    Exists exists;
    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::deque<Batch> queue;
    QHash<QString, bool> answers;
    std::function<void()> answered;
    quint64 asked = 0;
    quint64 done = 0;
    quint64 generation = 0;
    bool running = false;
    bool stopped = false;

    // Runs on the checker's thread until the owner goes.
    void run()
    {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [this] { return stopped || !queue.empty(); });
            if (stopped)
                return;
            Batch batch = std::move(queue.front());
            queue.pop_front();
            QHash<QString, bool> found;
            // A batch queued before forget() skips the disk but still raises `done`, so a
            // waitFor() on its number returns.
            if (batch.generation == generation) {
                guard.unlock();
                for (const QString &path : std::as_const(batch.paths))
                    found.insert(path, exists(path));
                guard.lock();
            }
            if (stopped)
                return;
            // Compared again because forget() may have run while the lock was free: a batch of
            // generation 0 finishing in generation 1 loses its answers.
            if (batch.generation == generation)
                answers.insert(found);
            done = batch.number;
            changed.notify_all();
            // Under the lock: the owner's destructor clears it first, so it is never called late.
            if (answered)
                answered();
        }
    }
};

FileStateChecker::FileStateChecker(Exists exists) : m_shared(std::make_shared<Shared>())
{
    m_shared->exists = exists ? std::move(exists) : Exists([](const QString &path) { return QFileInfo::exists(path); });
}

FileStateChecker::~FileStateChecker()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->stopped = true;
    m_shared->answered = nullptr;
    m_shared->queue.clear();
    m_shared->changed.notify_all();
}

// The callback runs with the lock held, so it must not call back into the checker: takeAnswers()
// there would deadlock on the same mutex.
void FileStateChecker::setAnswered(std::function<void()> answered)
{
    std::lock_guard guard(m_shared->lock);
    m_shared->answered = std::move(answered);
}

quint64 FileStateChecker::check(const QStringList &paths)
{
    if (paths.isEmpty())
        return 0;
    Shared &shared = *m_shared;
    std::unique_lock guard(shared.lock);
    const quint64 number = ++shared.asked;
    if (!shared.running) {
        // The thread keeps the shared state alive, so it may outlive its owner.
        shared.running = Threads::startDetached([state = m_shared] { state->run(); });
        // `running` stays false, so the next check() tries to start the thread again.
        if (!shared.running) {
            guard.unlock();
            QHash<QString, bool> found;
            for (const QString &path : paths)
                found.insert(path, shared.exists(path));
            guard.lock();
            shared.answers.insert(found);
            shared.done = number;
            return number;
        }
    }
    shared.queue.push_back({number, shared.generation, paths});
    shared.changed.notify_all();
    return number;
}

// Numbers rise in queue order, so `done` at 5 also satisfies a wait for 3; batch 0 returns true at
// once.
bool FileStateChecker::waitFor(quint64 batch, qint64 nanoseconds) const
{
    std::unique_lock guard(m_shared->lock);
    return m_shared->changed.wait_for(guard, std::chrono::nanoseconds(nanoseconds),
                                      [this, batch] { return m_shared->done >= batch; });
}

QHash<QString, bool> FileStateChecker::takeAnswers()
{
    std::lock_guard guard(m_shared->lock);
    return std::exchange(m_shared->answers, {});
}

void FileStateChecker::forget()
{
    std::lock_guard guard(m_shared->lock);
    ++m_shared->generation;
    m_shared->answers.clear();
}

quint64 FileStateChecker::answered() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->done;
}

bool FileStateChecker::existsNow(const QString &path) const
{
    return m_shared->exists(path);
}

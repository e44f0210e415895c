#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <malloc.h>
#include <sched.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/syscall.h>

namespace Threads {
namespace {

thread_local int lastError = 0;

} // namespace

int lastStartError()
{
    return lastError;
}

void detail::noteStartFailure(int error) noexcept
{
    lastError = error ? error : EAGAIN;
}

unsigned usableCores() noexcept
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return unsigned(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

bool runAsBackgroundWork(int fallbackNiceness) noexcept
{
    // On Linux both calls act on the calling thread alone (0 is the caller's thread id), and
    // threads inherit policy and niceness from the thread that starts them.
    const sched_param param{};
    if (::sched_setscheduler(0, SCHED_IDLE, &param) == 0)
        return true;
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), fallbackNiceness);
    return false;
}

int fitMallocArenasToAddressLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    // glibc's largest heap of an arena on 64-bit systems.
    constexpr rlim_t kArenaReservation = rlim_t(64) << 20;
    const long cores = std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN));
    const rlim_t glibcDefault = rlim_t(8 * cores);
    const int arenas = int(std::clamp<rlim_t>(limit.rlim_cur / 8 / kArenaReservation, 2, glibcDefault));
    if (rlim_t(arenas) >= glibcDefault)
        return 0;
    ::mallopt(M_ARENA_MAX, arenas);
    return arenas;
}

int keepMallocArenasFew(int fitted)
{
    // The main arena counted: the list's work in parts (up to eight threads) shares them.
    constexpr int kFewArenas = 4;
    const int arenas = fitted > 0 ? std::min(fitted, kFewArenas) : kFewArenas;
    ::mallopt(M_ARENA_MAX, arenas);
    return arenas;
}

void keepQtPoolThreadsUnderAddressLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return;
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool)
        return;
    constexpr int kKeptThreads = 2;
    constexpr int kWaitMs = 10000;
    pool->setMaxThreadCount(kKeptThreads);
    pool->setExpiryTimeout(-1);
    // Each piece holds its thread until all have begun, so that each gets a thread of its own.
    struct Gate
    {
        QSemaphore begun, open, ended;
    };
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < kKeptThreads; ++i)
        pool->start([gate] {
            gate->begun.release();
            gate->open.acquire();
            gate->ended.release();
        });
    gate->begun.tryAcquire(kKeptThreads, kWaitMs);
    gate->open.release(kKeptThreads);
    gate->ended.tryAcquire(kKeptThreads, kWaitMs);
}

namespace {

std::mutex trimLock;
int trimThreshold = 128 * 1024; // glibc's default

} // namespace

void setMallocTrimThreshold(int bytes)
{
    std::lock_guard guard(trimLock);
    trimThreshold = bytes;
    ::mallopt(M_TRIM_THRESHOLD, bytes);
}

void giveBackFreeHeapTop()
{
    // The free() of a block this large, on the heap's own thread, trims the top of that heap
    // when more than the threshold is free there; the low threshold holds only meanwhile.
    constexpr int kLowThreshold = 256 * 1024;
    constexpr size_t kTrimmingBlock = 512 * 1024;
    std::lock_guard guard(trimLock);
    ::mallopt(M_TRIM_THRESHOLD, kLowThreshold);
    if (void *block = std::malloc(kTrimmingBlock)) {
        static_cast<volatile char *>(block)[0] = 0;
        std::free(block);
    }
    ::mallopt(M_TRIM_THRESHOLD, trimThreshold);
}

bool start(QThread &thread, QThread::Priority priority)
{
    thread.start(priority);
    // A refused thread is neither running nor finished; one that started may have finished
    // already.
    if (thread.isRunning() || thread.isFinished())
        return true;
    detail::noteStartFailure(EAGAIN);
    return false;
}

WorkerPool::WorkerPool(int maxThreads) : m_maxThreads(std::max(1, maxThreads)) {}

WorkerPool::~WorkerPool()
{
    std::unique_lock guard(m_lock);
    m_stop = true;
    m_wake.notify_all();
    m_ended.wait(guard, [this] { return m_threads == 0; });
}

void WorkerPool::setMaxThreadCount(int count)
{
    std::lock_guard guard(m_lock);
    m_maxThreads = std::max(1, count);
}

void WorkerPool::setExpiryTimeout(int milliseconds)
{
    std::lock_guard guard(m_lock);
    m_expiryMs = milliseconds;
}

bool WorkerPool::start(std::function<void()> &&work, int priority)
{
    std::lock_guard guard(m_lock);
    const auto at = std::find_if(m_queue.begin(), m_queue.end(),
                                 [priority](const Queued &queued) { return queued.priority < priority; });
    const auto queued = m_queue.insert(at, Queued{std::move(work), priority});
    if (size_t(m_idle) >= m_queue.size()) {
        m_wake.notify_one();
        return true;
    }
    if (m_threads < m_maxThreads) {
        if (Threads::startDetached([this] { run(); })) {
            ++m_threads;
            return true;
        }
        // The work waits for a thread of the pool that is busy now; with none, nobody takes it.
        if (m_threads > 0)
            return true;
        work = std::move(queued->work);
        m_queue.erase(queued);
        return false;
    }
    return true;
}

void WorkerPool::clear()
{
    std::deque<Queued> dropped; // destroyed outside the lock
    std::lock_guard guard(m_lock);
    dropped.swap(m_queue);
    m_ended.notify_all();
}

bool WorkerPool::waitForDone(int milliseconds)
{
    std::unique_lock guard(m_lock);
    const auto done = [this] { return m_queue.empty() && m_running == 0; };
    if (milliseconds < 0) {
        m_ended.wait(guard, done);
        return true;
    }
    return m_ended.wait_for(guard, std::chrono::milliseconds(milliseconds), done);
}

WorkerPool &WorkerPool::shared()
{
    // Never destroyed: a detached thread of it may end after main() has returned. Its work
    // is waited for while the application object goes, as the global QThreadPool's is.
    static WorkerPool *const pool = [] {
        auto *created = new WorkerPool;
        qAddPostRoutine([] { shared().waitForDone(); });
        return created;
    }();
    return *pool;
}

void WorkerPool::run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        if (!m_queue.empty()) {
            std::function<void()> work = std::move(m_queue.front().work);
            m_queue.pop_front();
            ++m_running;
            guard.unlock();
            work();
            work = nullptr; // what it holds goes before the pool hears it ended
            guard.lock();
            --m_running;
            m_ended.notify_all();
            continue;
        }
        if (m_stop)
            break;
        ++m_idle;
        const auto woken = [this] { return m_stop || !m_queue.empty(); };
        bool expired = false;
        if (m_expiryMs < 0)
            m_wake.wait(guard, woken);
        else
            expired = !m_wake.wait_for(guard, std::chrono::milliseconds(m_expiryMs), woken);
        --m_idle;
        if (expired)
            break;
    }
    --m_threads;
    // Under the lock: the pool may be destroyed as soon as it is released.
    m_ended.notify_all();
}

} // namespace Threads

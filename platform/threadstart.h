#pragma once

#include <QThread>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

// Every thread of the program starts here. The system may refuse a thread: under a memory
// limit there is no address space left for its stack, or the user's process limit is
// reached. std::thread then throws, which on a worker ends the program, and QThread only
// warns and never runs its work. Here a refused thread is an answer (false) that the caller
// handles: it tells the user what did not happen and leaves everything as it was, or it does
// the work itself where that is harmless. When a start fails, the work has not run.
namespace Threads {

// Why the last start that failed on the calling thread failed (an errno value), 0 before.
int lastStartError();

namespace detail {
void noteStartFailure(int error) noexcept;
}

// Starts `work` on `thread` (a std::thread or std::jthread that holds no thread yet).
template <class Thread, class Work>
[[nodiscard]] bool start(Thread &thread, Work &&work) noexcept
{
    try {
        thread = Thread(std::forward<Work>(work));
        return true;
    } catch (const std::system_error &error) {
        detail::noteStartFailure(error.code().value());
    } catch (const std::bad_alloc &) {
        detail::noteStartFailure(ENOMEM);
    }
    return false;
}

// std::async's thread (std::launch::async), its end awaited through `future`.
template <class Future, class Work>
[[nodiscard]] bool startAsync(Future &future, Work &&work) noexcept
{
    try {
        future = std::async(std::launch::async, std::forward<Work>(work));
        return true;
    } catch (const std::system_error &error) {
        detail::noteStartFailure(error.code().value());
    } catch (const std::bad_alloc &) {
        detail::noteStartFailure(ENOMEM);
    }
    return false;
}

template <class Work>
[[nodiscard]] bool startDetached(Work &&work) noexcept
{
    std::thread thread;
    if (!start(thread, std::forward<Work>(work)))
        return false;
    thread.detach();
    return true;
}

// For work that a thread only makes faster: without a thread it runs here, now. True when
// it went to `thread`.
template <class Thread, class Work>
bool startOrRunHere(Thread &thread, Work &&work)
{
    if (start(thread, work))
        return true;
    work();
    return false;
}

// The cores this process may run on (its affinity mask, as taskset or a container sets it),
// at least 1. std::thread::hardware_concurrency() counts every core of the machine.
unsigned usableCores() noexcept;

// Makes the calling thread, and the threads it starts from now on, background work: under
// the idle policy it runs only on processors nothing else wants, so the main thread and the
// display server are never queued behind it. Where the policy is refused it lowers its
// priority by `fallbackNiceness` instead. True when the idle policy holds.
bool runAsBackgroundWork(int fallbackNiceness = 10) noexcept;

// Under a limit of the address space (ulimit -v), glibc still makes up to eight malloc
// arenas a core as threads come, each reserving 64 MB: on a machine with many cores these
// reservations alone use up a few gigabytes, and then no thread gets a stack. Called first in
// main, before any thread exists, it keeps the arenas to an eighth of the limit; without a
// limit it changes nothing. Answers the number of arenas allowed, 0 when unchanged.
int fitMallocArenasToAddressLimit();
// glibc also gives threads up to eight malloc arenas a core without a limit, and what a
// thread frees stays in its arena for that arena's threads alone: a large list built in parts
// on passing threads leaves its free memory spread over as many heaps, and the next piece of
// work, on other arenas, makes more memory resident beside it. A few arenas that every thread
// shares keep the freed memory in use. Called after fitMallocArenasToAddressLimit(), before
// any thread exists, with what it answered; never raises that. Answers the arenas allowed.
int keepMallocArenasFew(int fitted);
// Qt paints large fills and converts large images on the global QThreadPool and waits for
// the pieces, and QThreadPool keeps a piece whose thread could not start: painting would
// wait for good. Under a limit of the address space the pool's few threads are therefore
// started at once (after the application object, while there is room) and kept for the
// life of the process, so that it never needs a new one. Without a limit it does nothing.
void keepQtPoolThreadsUnderAddressLimit();

// glibc's trim threshold: the free memory at the top of a heap that stays resident there.
// Set here, so that giveBackFreeHeapTop() can put it back.
void setMallocTrimThreshold(int bytes);
// Gives back what is free at the top of the calling thread's malloc heap beyond glibc's
// padding, whatever the threshold: malloc_trim() leaves the top of a thread's heap alone,
// and a worker that read large files in turn leaves up to the threshold there when it ends
// (its heap outlives it, for the next thread). For threads that have finished large work.
void giveBackFreeHeapTop();

// A QThread (one of QThread::create's too). Qt reports a refused thread only with a warning.
[[nodiscard]] bool start(QThread &thread, QThread::Priority priority = QThread::InheritPriority);

// A few threads that take queued work in turn, for many small pieces of work. QThreadPool
// keeps the work it gives to a thread that could not start, never runs it, and then waits
// for it for good (its owner, and the global pool at exit); this pool answers false instead
// when no thread of its own is there to take the work.
class WorkerPool
{
public:
    explicit WorkerPool(int maxThreads = QThread::idealThreadCount());
    // Waits for the queued work.
    ~WorkerPool();
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    void setMaxThreadCount(int count);
    // How long an idle thread waits for work before it ends; below 0 it never ends.
    void setExpiryTimeout(int milliseconds);
    // Queues the work, before the queued work of a lower priority. False when no thread
    // could be started and none of the pool's runs: the work has not run and is left in
    // `work`.
    [[nodiscard]] bool start(std::function<void()> &&work, int priority = 0);
    // Drops the queued work that no thread has taken yet.
    void clear();
    // Waits until no work is queued or running; false when the time ran out first.
    bool waitForDone(int milliseconds = -1);

    // For work of the whole program; waited for when the application object goes.
    static WorkerPool &shared();

private:
    void run();

    std::mutex m_lock;
    std::condition_variable m_wake;  // work came, or stop
    std::condition_variable m_ended; // a piece of work or a thread ended
    struct Queued
    {
        std::function<void()> work;
        int priority;
    };
    std::deque<Queued> m_queue; // the highest priority first
    int m_maxThreads;
    int m_expiryMs = 30000;
    int m_threads = 0;
    int m_idle = 0;
    int m_running = 0;
    bool m_stop = false;
};

} // namespace Threads

#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class QEventLoop;

// The completion flag with which a caller waits for a worker thread (or for a sheet on the
// main thread) without blocking its event loop. Set while the awaited work runs, cleared
// once by the side that does the work; it never goes back to set. unlock() wakes the
// waiters at once: a wait never outlasts the work by a polling step.
class EasyLock
{
public:
    explicit EasyLock(bool locked) : m_locked(locked) {}
    static std::shared_ptr<EasyLock> lockedLock();

    // Release: what the worker wrote before unlock() is visible to a waiter that sees the
    // flag clear.
    void unlock();
    bool isLocked() const { return m_locked.load(std::memory_order_acquire); }

    // While locked, runs the calling thread's event loop. On the main thread the user's
    // input to the windows open when the wait began is discarded, not delivered late; a
    // window opened during the wait (a question the awaited work asks) takes its input as
    // usual.
    void waitWhileLocked() const;
    // A worker waiting for a sheet on the main thread: lowers its thread's priority, waits,
    // optionally keeping its own event loop turning (so that nested requests are handled),
    // and restores the priority afterwards.
    void waitWhileLockedFromWorker(bool runEventLoop) const;

private:
    void turnEventLoopWhileLocked(int stepMs) const;

    std::atomic_bool m_locked;
    // The waiters, so that unlock() can wake them: event loops to quit, sleepers to notify.
    mutable std::mutex m_waiters;
    mutable std::condition_variable m_woken;
    mutable std::vector<QEventLoop *> m_loops;
};

#pragma once

#include <atomic>
#include <memory>

// The completion flag with which a caller waits for a worker thread (or for a sheet on the
// main thread) without blocking its event loop. Set while the awaited work runs, cleared
// once by the side that does the work; it never goes back to set. unlock() only clears
// the flag: waiters poll, nobody is woken.
class EasyLock
{
public:
    explicit EasyLock(bool locked) : m_locked(locked) {}
    static std::shared_ptr<EasyLock> lockedLock();

    // Release: what the worker wrote before unlock() is visible to a waiter that sees the
    // flag clear.
    void unlock() { m_locked.store(false, std::memory_order_release); }
    bool isLocked() const { return m_locked.load(std::memory_order_acquire); }

    // While locked, runs the calling thread's event loop in steps of 0.05 s. On the main
    // thread the user's input to the windows open when the wait began is discarded, not
    // delivered late; a window opened during the wait (a question the awaited work asks)
    // takes its input as usual.
    void waitWhileLocked() const;
    // A worker waiting for a sheet on the main thread: lowers its thread's priority, polls
    // in steps of 0.1 s, optionally keeping its own event loop turning (so that nested
    // requests are handled), and restores the priority afterwards.
    void waitWhileLockedFromWorker(bool runEventLoop) const;

private:
    std::atomic_bool m_locked;
};

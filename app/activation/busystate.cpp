/*
 * Hands busy reports to the one registered listener, guarded by a lock.
 */
#include "activation/busystate.h"

#include <mutex>

namespace {
std::mutex listenerLock;
std::function<void(bool)> &listener()
{
    static std::function<void(bool)> current;
    return current;
}
} // namespace

void ActivationBusyState::setListener(std::function<void(bool)> newListener)
{
    std::lock_guard guard(listenerLock);
    listener() = std::move(newListener);
}

void ActivationBusyState::report(bool busy)
{
    // Called as a copy outside the lock, so a listener may itself call setListener without
    // deadlock.
    std::function<void(bool)> current;
    {
        std::lock_guard guard(listenerLock);
        current = listener();
    }
    if (current)
        current(busy);
}

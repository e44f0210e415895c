#include "concurrency.h"

#include "korvel.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace Korvel {

namespace {

[[noreturn]] void mutexError(int error, bool locking)
{
    std::string message;
    switch (error) {
    case EINVAL: message = "Mutex: waiting on invalid mutex"; break;
    case EAGAIN: message = "Mutex: the maximum number of recursive locks has been exceeded"; break;
    case EDEADLK: message = "Mutex: deadlock detected"; break;
    case EPERM: message = locking ? "Mutex: tried" : "Mutex: tried to unlock unlocked mutex"; break;
    default:
        message = "Mutex: unexpected error: " + std::to_string(error) + ": " + std::strerror(error);
    }
    throw Exception(message, "concurrency.cpp", __LINE__);
}

} // namespace

Mutex::Mutex(bool recursive)
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() { pthread_mutex_destroy(&m_mutex); }

void Mutex::lock()
{
    if (const int error = pthread_mutex_lock(&m_mutex))
        mutexError(error, true);
}

void Mutex::unlock()
{
    if (const int error = pthread_mutex_unlock(&m_mutex))
        mutexError(error, false);
}

void Semaphore::inc()
{
    {
        std::lock_guard guard(m_lock);
        ++m_count;
    }
    m_changed.notify_one();
}

void Semaphore::dec()
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_count > 0; });
    --m_count;
}

bool Semaphore::trydec()
{
    std::lock_guard guard(m_lock);
    if (m_count < 1)
        return false;
    --m_count;
    return true;
}

void SynchEvent::signal()
{
    {
        std::lock_guard guard(m_lock);
        m_signalled = true;
    }
    if (m_autoReset)
        m_set.notify_one();
    else
        m_set.notify_all();
}

bool SynchEvent::wait(unsigned milliseconds)
{
    std::unique_lock guard(m_lock);
    const bool seen = m_set.wait_for(guard, std::chrono::milliseconds(milliseconds), [this] { return m_signalled; });
    if (m_autoReset)
        m_signalled = false;
    return seen;
}

bool SynchEvent::wait()
{
    while (!wait(250)) {
    }
    return true;
}

} // namespace Korvel

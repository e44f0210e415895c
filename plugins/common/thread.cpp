/*
 * Runs an object's run() on a POSIX thread, and uses such a thread to watch memory words for
 * changes. internalStart() creates the thread, which waits for the start signal before it enters
 * run(). Flags for created, running and detached then decide whether join(), detach() and
 * destroy() may act. MemoryGuard compares registered words with their snapshots over and over
 * until stop() is called.
 */
#include "thread.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <sched.h>
#include <time.h>

namespace Korvel {

// destroy() terminates the process while run() is still going, so the thread has to be finished
// before its object goes.
Thread::~Thread()
{
    if (m_running)
        destroy();
    // A thread that never got its start signal is released.
    m_startEvent.signal();
}

bool Thread::internalStart(bool detached, float priority)
{
    if (m_running)
        return false;
    m_detached = false;
    if (m_created)
        destroy();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
    if (priority != 0.0f) {
        const int low = sched_get_priority_min(SCHED_OTHER);
        const int high = sched_get_priority_max(SCHED_OTHER);
        // Maps -1 to 1 onto 0 to 1: 0.5 gives 0.75, and NaN takes the middle. Linux has just
        // priority 0 for SCHED_OTHER.
        const float share = std::isnan(priority) ? 0.5f : std::clamp((priority + 1.0f) * 0.5f, 0.0f, 1.0f);
        sched_param parameters{};
        parameters.sched_priority = low + int(float(high - low) * share);
        // Without this the new thread inherits its creator's scheduling and the next two settings
        // are ignored.
        pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attributes, SCHED_OTHER);
        pthread_attr_setschedparam(&attributes, &parameters);
    }
    // Set before the start signal, so a short run() that clears m_running is not overwritten
    // afterwards.
    m_running = true;
    m_created = true;
    m_detached = detached;
    const int error = pthread_create(&m_thread, &attributes, threadFunc, this);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        m_running = false;
        m_created = false;
        m_detached = false;
        return false;
    }
    m_startEvent.signal();
    return true;
}

bool Thread::start(bool detached, float priority)
{
    return internalStart(detached, priority) || internalStart(detached, 0.0f);
}

void *Thread::threadFunc(void *self)
{
    auto *thread = static_cast<Thread *>(self);
    thread->m_startEvent.wait();
    try {
        thread->m_returnCode = thread->run();
    } catch (...) {
        thread->m_running = false;
        throw;
    }
    thread->m_running = false;
    return nullptr;
}

bool Thread::join()
{
    if (!m_created || m_detached)
        return false;
    const int error = pthread_join(m_thread, nullptr);
    if (error != 0 && error != ESRCH)
        return false;
    m_running = false;
    m_created = false;
    return true;
}

bool Thread::detach()
{
    if (!m_created || !m_running)
        return false;
    const int error = pthread_detach(m_thread);
    // EINVAL means the thread is not joinable, so it counts as detached already.
    if (error != 0 && error != EINVAL)
        return false;
    m_detached = true;
    return true;
}

bool Thread::destroy()
{
    if (!m_created)
        return false;
    if (m_running)
        std::terminate();
    join();
    return true;
}

void Thread::sleep(unsigned milliseconds)
{
    timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    // An interrupted nanosleep() stores the time left, so a signal does not lengthen the sleep.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void Thread::yield() { sched_yield(); }

MemoryGuard::MemoryGuard(Hook hook) : m_hook(hook) {}

// Stops the loop before the entries it reads are destroyed.
MemoryGuard::~MemoryGuard() { stop(); }

bool MemoryGuard::addEntry(const uint32_t *address, uint32_t count)
{
    std::lock_guard guard(m_mutex);
    Entry entry{address, count, std::vector<Snapshot>(count)};
    for (uint32_t i = 0; i < count; ++i)
        entry.snapshot[i] = {address[i], kCheckWord};
    m_entries.push_back(std::move(entry));
    return true;
}

// The hook runs with m_mutex held. Snapshots are not renewed, so a changed word is reported again
// on later passes.
void MemoryGuard::checkEntries()
{
    std::lock_guard guard(m_mutex);
    for (const Entry &entry : m_entries)
        for (uint32_t i = 0; i < entry.count; ++i) {
            if (entry.address[i] != entry.snapshot[i].value && m_hook)
                m_hook();
            if (entry.snapshot[i].check != kCheckWord && m_hook)
                m_hook();
        }
}

void MemoryGuard::stop()
{
    m_stop = true;
    if (isRunning() && !isDetached())
        join();
}

int MemoryGuard::run()
{
    while (!m_stop) {
        checkEntries();
        yield();
    }
    return 0;
}

} // namespace Korvel

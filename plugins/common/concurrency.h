#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include <pthread.h>

// The plug-in core's locks, events and queues. Waits are measured on the monotonic clock, so
// a change of the wall clock neither cuts them short nor stretches them.
namespace Korvel {

// A system mutex whose misuse (locking it twice from one thread, unlocking it unlocked)
// throws instead of hanging or corrupting.
class Mutex
{
public:
    explicit Mutex(bool recursive = false);
    ~Mutex();
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;
    void lock();
    void unlock();

private:
    pthread_mutex_t m_mutex;
};

template<typename M>
class ScopedLock
{
public:
    explicit ScopedLock(M &mutex) : m_mutex(&mutex) { m_mutex->lock(); }
    ~ScopedLock() { unlock(); }
    void unlock()
    {
        if (m_mutex)
            m_mutex->unlock();
        m_mutex = nullptr;
    }

private:
    M *m_mutex;
};

// A counting semaphore. Destroying one that a thread still waits on is the owner's fault;
// owners join their threads first.
class Semaphore
{
public:
    explicit Semaphore(int64_t initial) : m_count(initial) {}
    void inc();
    void dec();
    bool trydec();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int64_t m_count;
};

// A settable event; with autoReset one wait consumes one signal.
class SynchEvent
{
public:
    explicit SynchEvent(bool autoReset) : m_autoReset(autoReset) {}
    void signal();
    // True when the event was set within `milliseconds`.
    bool wait(unsigned milliseconds);
    bool wait();

private:
    bool m_autoReset;
    std::mutex m_lock;
    std::condition_variable m_set;
    bool m_signalled = false;
};

// A first-in-first-out buffer for any number of producers and consumers; enqueue waits while
// a bounded buffer is full (capacity 32767 means unbounded), dequeue never waits.
template<typename T>
class SafeFIFOBuffer
{
public:
    static constexpr uint32_t kUnbounded = 32767;

    explicit SafeFIFOBuffer(uint32_t capacity) : m_capacity(capacity), m_freeSlots(capacity), m_items(0) {}

    void enqueue(const T &value)
    {
        if (m_capacity != kUnbounded)
            m_freeSlots.dec();
        {
            ScopedLock<Mutex> guard(m_mutex);
            m_queue.push_back(value);
        }
        m_items.inc();
    }

    bool tryDequeue(T &out)
    {
        if (!m_items.trydec())
            return false;
        ScopedLock<Mutex> guard(m_mutex);
        out = m_queue.front();
        m_queue.pop_front();
        if (m_capacity != kUnbounded)
            m_freeSlots.inc();
        return true;
    }

private:
    uint32_t m_capacity;
    Semaphore m_freeSlots;
    Semaphore m_items;
    Mutex m_mutex;
    std::deque<T> m_queue;
};

// A deque whose single operations each hold its lock; a walk over it is the caller's to make
// safe (by copying).
template<typename T>
class safedeque
{
public:
    virtual ~safedeque() = default;
    void push_back(const T &value)
    {
        ScopedLock<Mutex> guard(m_mutex);
        m_items.push_back(value);
    }
    void clear()
    {
        ScopedLock<Mutex> guard(m_mutex);
        m_items.clear();
    }
    std::deque<T> copy()
    {
        ScopedLock<Mutex> guard(m_mutex);
        return m_items;
    }
    // Removes the first occurrence; false when there is none.
    bool eraseFirst(const T &value)
    {
        ScopedLock<Mutex> guard(m_mutex);
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (*it == value) {
                m_items.erase(it);
                return true;
            }
        return false;
    }

private:
    Mutex m_mutex;
    std::deque<T> m_items;
};

} // namespace Korvel

#pragma once

#include "concurrency.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

#include <pthread.h>

namespace Korvel {

// A thread whose body is run(). The owner joins it (or lets it end) before destroying it: a
// thread still running at destruction ends the process.
class Thread
{
public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // priority from -1 (lowest) to 1 (highest) of the normal policy; 0 inherits. A priority
    // the system refuses starts the thread with the inherited one.
    bool start(bool detached, float priority);
    bool join();
    bool detach();
    bool destroy();
    bool isRunning() const { return m_running; }
    bool isDetached() const { return m_detached; }
    int getReturnCode() const { return m_returnCode; }

    static void sleep(unsigned milliseconds);
    static void yield();

protected:
    virtual int run() = 0;

private:
    bool internalStart(bool detached, float priority);
    static void *threadFunc(void *self);

    pthread_t m_thread{};
    std::atomic<bool> m_created{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_detached{false};
    std::atomic<int> m_returnCode{0};
    SynchEvent m_startEvent{false};
};

// Watches runs of 32-bit words that must not change and calls the hook for every word found
// changed on each pass. Debugging aid: its thread runs flat out until stop().
class MemoryGuard : public Thread
{
public:
    using Hook = void (*)();
    explicit MemoryGuard(Hook hook);
    ~MemoryGuard() override;

    bool addEntry(const uint32_t *address, uint32_t count);
    void checkEntries();
    // Ends the watching thread and waits for it.
    void stop();

protected:
    int run() override;

private:
    static constexpr uint32_t kCheckWord = 0x9E3779B9u;
    struct Snapshot
    {
        uint32_t value;
        uint32_t check;
    };
    struct Entry
    {
        const uint32_t *address;
        uint32_t count;
        std::vector<Snapshot> snapshot;
    };

    Hook m_hook;
    std::mutex m_mutex;
    std::list<Entry> m_entries;
    std::atomic<bool> m_stop{false};

    friend class MemoryGuardTestAccess;
};

} // namespace Korvel

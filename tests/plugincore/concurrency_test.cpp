// The plug-in core's locks, events and queues.
#include "concurrency.h"
#include "thread.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace concurrency_test {

using namespace Korvel;

TEST(CoreConcurrency, MisusedMutexThrowsInsteadOfHanging)
{
    // Without an argument the mutex is not recursive, so a second lock by the same thread throws
    // where it would otherwise wait for itself.
    Mutex mutex;
    mutex.lock();
    try {
        mutex.lock();
        ADD_FAILURE() << "locked twice";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Mutex: deadlock detected");
    }
    // The refused second lock added no hold: this one unlock frees the mutex, and the next one is
    // already too many.
    mutex.unlock();
    try {
        mutex.unlock();
        ADD_FAILURE() << "unlocked twice";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Mutex: tried to unlock unlocked mutex");
    }
    Mutex recursive(true);
    recursive.lock();
    recursive.lock();
    recursive.unlock();
    recursive.unlock();
}

TEST(CoreConcurrency, BoundedBufferWaitsForRoomUnboundedNever)
{
    // One thread enqueues all 40000 items with nobody taking them, so an enqueue that waited for
    // room would hang here.
    SafeFIFOBuffer<int> unbounded(SafeFIFOBuffer<int>::kUnbounded);
    for (int i = 0; i < 40000; ++i)
        unbounded.enqueue(i);
    int value = -1;
    ASSERT_TRUE(unbounded.tryDequeue(value));
    EXPECT_EQ(value, 0);

    SafeFIFOBuffer<int> bounded(2);
    value = -1;
    EXPECT_FALSE(bounded.tryDequeue(value));
    // A failed tryDequeue leaves its argument untouched, so the -1 set above survives.
    EXPECT_EQ(value, -1);
    bounded.enqueue(1);
    bounded.enqueue(2);
    std::atomic<bool> third{false};
    std::thread producer([&] {
        bounded.enqueue(3);
        third = true;
    });
    SynchEvent never(false);
    EXPECT_FALSE(never.wait(100)); // time for the producer to block
    EXPECT_FALSE(third);
    // Taking 1 leaves one free place, which lets the blocked enqueue(3) finish. The join must come
    // first for third to be settled and for 3 to be behind 2.
    ASSERT_TRUE(bounded.tryDequeue(value));
    EXPECT_EQ(value, 1);
    producer.join();
    EXPECT_TRUE(third);
    for (const int expected : {2, 3}) {
        ASSERT_TRUE(bounded.tryDequeue(value));
        EXPECT_EQ(value, expected);
    }
    EXPECT_FALSE(bounded.tryDequeue(value));
}

TEST(CoreConcurrency, EventsWakeWaitersAndResetAsAsked)
{
    // Constructed with true, the event resets itself: the first successful wait uses the signal
    // up. A signal that comes before the wait is kept, so the order of the two threads does not
    // matter.
    SynchEvent automatic(true);
    std::thread signaller([&] { automatic.signal(); });
    EXPECT_TRUE(automatic.wait());
    signaller.join();
    EXPECT_FALSE(automatic.wait(10)); // consumed

    SynchEvent manual(false);
    manual.signal();
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));

    // The count goes from 1 to 0 with the first trydec, so the second fails. The dec below then
    // blocks until the poster's inc.
    Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.trydec());
    EXPECT_FALSE(semaphore.trydec());
    std::thread poster([&] { semaphore.inc(); });
    semaphore.dec();
    poster.join();
}

namespace {

// Runs until released; answers 7.
class Gate : public Thread
{
public:
    SynchEvent release{false};
    std::atomic<int> runs{0};

protected:
    int run() override
    {
        ++runs;
        release.wait();
        return 7;
    }
};

// Atomic because the guard's own thread calls the hook while the test reads the count.
std::atomic<int> hookCalls{0};
void countHook() { ++hookCalls; }

} // namespace

TEST(CoreConcurrency, ThreadsStartJoinAndRestart)
{
    Gate gate;
    ASSERT_TRUE(gate.start(false, 0.5f));
    EXPECT_TRUE(gate.isRunning());
    // The first run still waits on release, so a second start is refused and does not add to runs.
    EXPECT_FALSE(gate.start(false, 0.0f));
    gate.release.signal();
    EXPECT_TRUE(gate.join());
    EXPECT_FALSE(gate.join());
    EXPECT_EQ(gate.getReturnCode(), 7);
    EXPECT_FALSE(gate.isRunning());

    // A finished thread that was never joined is joined by the next start.
    ASSERT_TRUE(gate.start(false, -3.0f));
    gate.release.signal(); // stays set: later runs pass at once
    while (gate.isRunning())
        Thread::sleep(1);
    ASSERT_TRUE(gate.start(false, 2.0f));
    EXPECT_TRUE(gate.join());
    EXPECT_EQ(gate.runs, 3);

    Gate detached;
    ASSERT_TRUE(detached.start(true, 0.0f));
    EXPECT_TRUE(detached.isDetached());
    // A detached thread cannot be joined. Polling isRunning is what keeps this local object in
    // place until its run has ended.
    EXPECT_FALSE(detached.join());
    detached.release.signal();
    while (detached.isRunning())
        Thread::sleep(1);
    Thread::sleep(0);
}

TEST(CoreConcurrency, MemoryGuardReportsChangedWordsEachPass)
{
    uint32_t words[3] = {1, 2, 3};
    MemoryGuard guard(countHook);
    guard.checkEntries();
    EXPECT_EQ(hookCalls, 0);
    guard.addEntry(words, 3);
    // words[1] now lies in two entries, while the entry of length 0 below watches nothing.
    guard.addEntry(words + 1, 1);
    guard.addEntry(words, 0);
    guard.checkEntries();
    EXPECT_EQ(hookCalls, 0);
    words[1] = 9;
    guard.checkEntries();
    EXPECT_EQ(hookCalls, 2); // watched twice
    // A pass does not adopt the changed value as the new norm: both entries report again, 2 + 2 =
    // 4, until the old value is back.
    guard.checkEntries();
    EXPECT_EQ(hookCalls, 4);
    words[1] = 2;
    guard.checkEntries();
    EXPECT_EQ(hookCalls, 4);

    // Its thread watches until stopped.
    ASSERT_TRUE(guard.start(false, 0.0f));
    words[0] = 5;
    // Only the three-word entry covers words[0], so each pass adds one call: from 4 it takes six
    // passes to reach 10.
    while (hookCalls < 10)
        Thread::yield();
    guard.stop();
    EXPECT_FALSE(guard.isRunning());
    words[0] = 1;
}

} // namespace concurrency_test

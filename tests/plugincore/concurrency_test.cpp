// The plug-in core's locks, events and queues.
#include "concurrency.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Korvel;

TEST(CoreConcurrency, MisusedMutexThrowsInsteadOfHanging)
{
    Mutex mutex;
    mutex.lock();
    try {
        mutex.lock();
        ADD_FAILURE() << "locked twice";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Mutex: deadlock detected");
    }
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
    SafeFIFOBuffer<int> unbounded(SafeFIFOBuffer<int>::kUnbounded);
    for (int i = 0; i < 40000; ++i)
        unbounded.enqueue(i);
    int value = -1;
    ASSERT_TRUE(unbounded.tryDequeue(value));
    EXPECT_EQ(value, 0);

    SafeFIFOBuffer<int> bounded(2);
    value = -1;
    EXPECT_FALSE(bounded.tryDequeue(value));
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
    SynchEvent automatic(true);
    std::thread signaller([&] { automatic.signal(); });
    EXPECT_TRUE(automatic.wait());
    signaller.join();
    EXPECT_FALSE(automatic.wait(10)); // consumed

    SynchEvent manual(false);
    manual.signal();
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));

    Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.trydec());
    EXPECT_FALSE(semaphore.trydec());
    std::thread poster([&] { semaphore.inc(); });
    semaphore.dec();
    poster.join();
}

// The plug-in core's locks, events, queues and threads under many threads at once, built
// with ThreadSanitizer: a data race or a lock-order inversion fails the run.
#include "concurrency.h"
#include "korvel.h"
#include "thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace concurrency_tsan_test {

using namespace Korvel;

namespace {

// The number of threads on each side: the buffer test runs four producers and four consumers, and
// 4 * 2000 = 8000 values pass between them.
constexpr int kThreads = 4;
constexpr int kItems = 2000;

} // namespace

TEST(CoreConcurrencyRaces, BufferHandsEveryItemToExactlyOneConsumer)
{
    // A bounded buffer makes producers wait on its free slots; an unbounded one never does.
    for (const uint32_t capacity : {uint32_t(4), SafeFIFOBuffer<int>::kUnbounded}) {
        SafeFIFOBuffer<int> buffer(capacity);
        std::atomic<int> taken{0};
        std::atomic<long long> sum{0};
        std::vector<std::thread> threads;
        // The number p is captured by value because the loop goes on changing it while the threads
        // start. The buffer and the totals are captured by reference and outlive the threads,
        // which are joined below.
        for (int p = 0; p < kThreads; ++p)
            threads.emplace_back([&, p] {
                // Producer 0 sends 0 to 1999 and producer 3 sends 6000 to 7999, so every value
                // from 0 to 7999 occurs exactly once.
                for (int i = 0; i < kItems; ++i)
                    buffer.enqueue(p * kItems + i);
            });
        for (int c = 0; c < kThreads; ++c)
            threads.emplace_back([&] {
                int value = 0;
                // Consumers stop at the shared total and not at an empty buffer, which may only
                // mean that the producers are behind. tryDequeue() does not wait, so a consumer
                // that misses the last item sees the total reached and leaves.
                while (taken.load() < kThreads * kItems) {
                    if (buffer.tryDequeue(value)) {
                        sum += value;
                        ++taken;
                    } else {
                        std::this_thread::yield();
                    }
                }
            });
        for (std::thread &thread : threads)
            thread.join();
        const long long n = kThreads * kItems;
        EXPECT_EQ(taken.load(), n) << capacity;
        // The sum of 0 to 7999 is 8000 * 7999 / 2 = 31996000. The count alone would miss one item
        // lost and another delivered twice.
        EXPECT_EQ(sum.load(), n * (n - 1) / 2) << capacity;
        int rest = 0;
        EXPECT_FALSE(buffer.tryDequeue(rest));
    }
}

TEST(CoreConcurrencyRaces, MutexAndDequeGuardSharedState)
{
    Mutex mutex;
    // The argument makes this mutex recursive: each thread locks it twice in a row below, which
    // would block forever on a plain one.
    Mutex recursive(true);
    safedeque<int> deque;
    // Plain longs, not atomics: only the two mutexes order the access to them. A lock that let two
    // threads in would be a data race for the sanitizer and could lose increments.
    long counter = 0;
    long nested = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kItems; ++i) {
                {
                    ScopedLock<Mutex> guard(mutex);
                    ++counter;
                }
                {
                    ScopedLock<Mutex> outer(recursive);
                    ScopedLock<Mutex> inner(recursive);
                    ++nested;
                }
                // Each thread pushes and erases only its own number, and pushes first, so
                // eraseFirst() finds a match every time.
                deque.push_back(t);
                if (i % 3 == 0)
                    deque.eraseFirst(t);
                // The copy is thrown away; what counts is that it is taken while the other threads
                // change the deque.
                if (i % 100 == 0)
                    (void)deque.copy();
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(counter, long(kThreads) * kItems);
    EXPECT_EQ(nested, long(kThreads) * kItems);
    // Every thread pushed kItems and took back one in three of its own.
    const int perThread = kItems - (kItems + 2) / 3;
    EXPECT_EQ(deque.copy().size(), size_t(kThreads * perThread));
}

TEST(CoreConcurrencyRaces, EventsAndSemaphoresWakeEveryWaiter)
{
    // A manual event wakes all waiters; an auto-reset one exactly one per signal.
    SynchEvent manual(false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kThreads; ++i)
        waiters.emplace_back([&] {
            // The time limit turns a lost wake-up into a wrong count instead of a test that hangs.
            if (manual.wait(20000))
                ++woken;
        });
    manual.signal();
    for (std::thread &thread : waiters)
        thread.join();
    EXPECT_EQ(woken.load(), kThreads);

    SynchEvent pulse(true);
    Semaphore done(0);
    std::atomic<int> pulses{0};
    waiters.clear();
    for (int i = 0; i < kThreads; ++i)
        waiters.emplace_back([&] {
            ASSERT_TRUE(pulse.wait(20000));
            ++pulses;
            done.inc();
        });
    for (int i = 0; i < kThreads; ++i) {
        // The next signal waits until one thread has reported through the semaphore. Signals sent
        // back to back could fall together in an auto-reset event and leave a thread waiting.
        pulse.signal();
        done.dec();
    }
    for (std::thread &thread : waiters)
        thread.join();
    EXPECT_EQ(pulses.load(), kThreads);
}

namespace {

// Keeps only a reference to the buffer, which must outlive the thread. The test below declares the
// buffer before the threads, so it is destroyed after them.
class Counting : public Thread
{
public:
    explicit Counting(SafeFIFOBuffer<int> &out) : m_out(out) {}
    int seen = 0;

protected:
    // The value returned here is what getReturnCode() gives after join().
    int run() override
    {
        for (int i = 0; i < 100; ++i)
            m_out.enqueue(i);
        seen = 100;
        return 7;
    }

private:
    SafeFIFOBuffer<int> &m_out;
};

} // namespace

TEST(CoreConcurrencyRaces, ThreadsPublishTheirResultsToTheJoiner)
{
    SafeFIFOBuffer<int> out(SafeFIFOBuffer<int>::kUnbounded);
    std::vector<std::unique_ptr<Counting>> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The objects are held by pointer, so the vector can grow without moving a thread that is
        // already running.
        threads.push_back(std::make_unique<Counting>(out));
        ASSERT_TRUE(threads.back()->start(false, 0));
    }
    for (auto &thread : threads) {
        ASSERT_TRUE(thread->join());
        // Written by the thread, read here after join: ordered by the join alone.
        EXPECT_EQ(thread->seen, 100);
        EXPECT_EQ(thread->getReturnCode(), 7);
        EXPECT_FALSE(thread->isRunning());
    }
    int count = 0;
    // All producers have been joined, so the first failed tryDequeue() means that the buffer is
    // really drained: 4 * 100 = 400 items. The restart below adds another hundred, which this
    // count must not include.
    for (int value = 0; out.tryDequeue(value);)
        ++count;
    EXPECT_EQ(count, kThreads * 100);
    // A joined thread starts again.
    ASSERT_TRUE(threads.front()->start(false, 0.5f));
    EXPECT_TRUE(threads.front()->join());
    EXPECT_EQ(threads.front()->getReturnCode(), 7);
}

TEST(CoreConcurrencyRaces, MemoryGuardStopsWhileWatching)
{
    // The callback captures nothing, so the counter it changes has to be static. The watched words
    // are static too and outlive the guard.
    static std::atomic<int> changes{0};
    static uint32_t words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryGuard guard([] { ++changes; });
    ASSERT_TRUE(guard.addEntry(words, 8));
    ASSERT_TRUE(guard.start(false, 0));
    // Entries may be added while the guard's thread walks them.
    static uint32_t more[4] = {9, 9, 9, 9};
    std::thread adder([&] { guard.addEntry(more, 4); });
    adder.join();
    Thread::sleep(20);
    // stop() has to end the thread before it returns, as isRunning() is asked right after it
    // without a join.
    guard.stop();
    EXPECT_FALSE(guard.isRunning());
    // Nobody writes to the watched words, so any call of the callback would be a false alarm, for
    // example from an entry read while it was being added.
    EXPECT_EQ(changes.load(), 0);
}

} // namespace concurrency_tsan_test

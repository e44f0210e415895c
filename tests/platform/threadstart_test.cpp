// Starting threads when the system refuses them (a process at its address-space limit): every
// starter answers instead of aborting, the work it was given has not run, and the parallel
// helpers do all their work on the calling thread. Threads also follow what the system allows:
// background work under the idle policy, work in parts on the cores the process may use.
#include "addresslimit.h"

#include "additions/parallelparts.h"
#include "platform/parallelfor.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <vector>

#include <malloc.h>
#include <sched.h>

#include <gtest/gtest.h>

namespace threadstart_test {

namespace {

// Collects what a child finds wrong.
struct Findings
{
    std::string text;
    void expect(bool holds, const std::string &what)
    {
        if (!holds)
            text += what + "; ";
    }
};

bool refusedForWantOfRoom()
{
    const int error = Threads::lastStartError();
    return error == EAGAIN || error == ENOMEM;
}

} // namespace

TEST(ThreadStart, WithoutRoomForAThreadEveryStarterAnswersAndRunsNothing)
{
    const AddressLimit::ChildEnd end = AddressLimit::runInChild([] {
        if (std::string refused = AddressLimit::leaveNoRoomForThreads(); !refused.empty())
            return refused;
        Findings found;
        std::atomic_int ran{0};
        const auto work = [&ran] { ++ran; };

        struct Starter
        {
            const char *name;
            std::function<bool()> start;
        };
        std::thread thread;
        std::jthread jthread;
        std::future<void> future;
        const Starter starters[] = {
            {"std::thread", [&] { return Threads::start(thread, work); }},
            {"std::jthread", [&] { return Threads::start(jthread, work); }},
            {"detached", [&] { return Threads::startDetached(work); }},
            {"std::async", [&] { return Threads::startAsync(future, work); }},
            {"QThread", [&] {
                 QThread *created = QThread::create(work);
                 const bool started = Threads::start(*created, QThread::HighestPriority);
                 found.expect(!created->isRunning(), "a refused QThread runs");
                 delete created;
                 return started;
             }},
        };
        for (const Starter &starter : starters) {
            found.expect(!starter.start(), std::string(starter.name) + " reported a start");
            found.expect(refusedForWantOfRoom(), std::string(starter.name) + " kept no reason");
        }
        found.expect(!thread.joinable() && !jthread.joinable() && !future.valid(),
                     "a refused start left a thread to join");

        // Work that a thread only makes faster is done here instead.
        std::thread beside;
        found.expect(!Threads::startOrRunHere(beside, work) && ran == 1,
                     "startOrRunHere did not run the work here");

        // The pool refuses the work when none of its threads runs, and hands it back.
        {
            Threads::WorkerPool pool(4);
            std::function<void()> piece = work;
            found.expect(!pool.start(std::move(piece)), "the pool took work it cannot run");
            found.expect(bool(piece), "the pool kept the refused work");
            found.expect(pool.waitForDone(1000), "the pool waits for work it never took");
        }
        found.expect(ran == 1, "refused work ran");
        return found.text;
    });
    EXPECT_TRUE(AddressLimit::endedWell(end)) << AddressLimit::describe(end);
}

TEST(ThreadStart, WithoutRoomForThreadsParallelWorkIsDoneOnTheCallingThread)
{
    const AddressLimit::ChildEnd end = AddressLimit::runInChild([] {
        if (std::string refused = AddressLimit::leaveNoRoomForThreads(); !refused.empty())
            return refused;
        Findings found;
        const std::thread::id caller = std::this_thread::get_id();
        std::mutex lock;
        std::multiset<qsizetype> indexes;
        bool elsewhere = false;
        forEachOnThreads(100, [&](qsizetype i) {
            std::lock_guard guard(lock);
            indexes.insert(i);
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        }, 8);
        found.expect(indexes.size() == 100 && std::set<qsizetype>(indexes.begin(), indexes.end()).size() == 100,
                     "forEachOnThreads did not take every index once");
        std::vector<int> parts(6, 0);
        runInParts(parts.size(), [&](size_t part) {
            ++parts[part];
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
        });
        found.expect(parts == std::vector<int>(6, 1), "runInParts did not run every part once");
        found.expect(!elsewhere, "a refused helper ran anyway");
        return found.text;
    });
    EXPECT_TRUE(AddressLimit::endedWell(end)) << AddressLimit::describe(end);
}

// glibc would make up to eight arenas a core as threads come, each reserving 64 MB and
// keeping what its threads free: many threads that allocate at once may not make more than
// the cap allows, under a 3 GB limit of the address space and without one. glibc settles its
// cap when the ninth arena comes, so each case runs in a fresh process: the test program
// again, with only this test, as the application's main does it first thing.
TEST(ThreadStart, ThreadsShareFewMallocArenas)
{
    const char *const probe = "TYPARIUM_ARENA_PROBE";
    if (!qEnvironmentVariableIsSet(probe)) {
        for (const char *limited : {"1", "0"}) {
            QProcess fresh;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(probe), QString::fromLatin1(limited));
            fresh.setProcessEnvironment(environment);
            fresh.setProcessChannelMode(QProcess::MergedChannels);
            fresh.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=ThreadStart.ThreadsShareFewMallocArenas")});
            ASSERT_TRUE(fresh.waitForFinished(20000));
            EXPECT_EQ(fresh.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(fresh.exitCode(), 0) << "address limit: " << limited << "\n" << fresh.readAll().toStdString();
        }
        return;
    }
    const auto arenas = [] {
        char *text = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&text, &size);
        malloc_info(0, out);
        std::fclose(out);
        int count = 0;
        for (const char *at = text; (at = std::strstr(at, "<heap nr=")); ++at)
            ++count;
        std::free(text);
        return count;
    };
    int allowed = 0;
    if (qgetenv(probe) == "1") {
        const rlimit limit{3000000ul * 1024, RLIM_INFINITY};
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
        // An eighth of 3 GB in arenas of 64 MB, below glibc's eight a core on any machine.
        const int fitted = Threads::fitMallocArenasToAddressLimit();
        ASSERT_EQ(fitted, 5);
        allowed = Threads::keepMallocArenasFew(fitted);
        EXPECT_LE(allowed, fitted);
    } else {
        // Whatever limit the test runs under.
        allowed = Threads::keepMallocArenasFew(Threads::fitMallocArenasToAddressLimit());
    }
    constexpr int kThreads = 24;
    std::vector<std::thread> threads;
    std::atomic_int begun{0};
    std::atomic_bool go{false};
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            void *block = std::malloc(4096);
            ++begun;
            while (!go)
                std::this_thread::yield();
            std::free(block);
        });
    while (begun < kThreads)
        std::this_thread::yield();
    EXPECT_LE(arenas(), allowed);
    EXPECT_LT(allowed, kThreads);
    go = true;
    for (std::thread &thread : threads)
        thread.join();
}

TEST(ThreadStart, ThePoolRunsHigherPrioritiesFirstAndIsWaitedFor)
{
    Threads::WorkerPool pool(1);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex lock;
    std::vector<int> order;
    // The one thread is held while the others queue.
    ASSERT_TRUE(pool.start([released] { released.wait(); }));
    for (int priority : {1, 3, 2})
        ASSERT_TRUE(pool.start([&, priority] {
            std::lock_guard guard(lock);
            order.push_back(priority);
        }, priority));
    EXPECT_FALSE(pool.waitForDone(50));
    release.set_value();
    ASSERT_TRUE(pool.waitForDone(10000));
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));

    // What no thread took yet is dropped by clear().
    std::promise<void> hold;
    std::shared_future<void> held = hold.get_future().share();
    ASSERT_TRUE(pool.start([held] { held.wait(); }));
    ASSERT_TRUE(pool.start([&] { order.push_back(9); }));
    pool.clear();
    hold.set_value();
    ASSERT_TRUE(pool.waitForDone(10000));
    EXPECT_EQ(order.size(), 3u);
}

// Background work yields the processors: the thread that asks, and those it starts later, run
// under the idle policy while the rest of the program keeps its own. Work split in parts takes
// no more threads than the cores the process may use: pinned to one core (as taskset pins a
// program) every part runs on the calling thread, on two cores at most one helper joins, and
// every part runs exactly once either way.
TEST(ThreadStart, BackgroundWorkAndPartsFollowWhatTheSystemAllows)
{
    int asked = -1, inherited = -1;
    std::thread background([&] {
        ASSERT_TRUE(Threads::runAsBackgroundWork(10));
        asked = sched_getscheduler(0);
        std::thread child([&] { inherited = sched_getscheduler(0); });
        child.join();
    });
    background.join();
    EXPECT_EQ(asked, SCHED_IDLE);
    EXPECT_EQ(inherited, SCHED_IDLE);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);

    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cores.push_back(cpu);
    for (const size_t allowed : {size_t(1), size_t(2)}) {
        if (cores.size() < allowed)
            continue;
        size_t usable = 0, parts = 0, threadsSeen = 0;
        std::vector<int> runs(16, 0);
        std::thread pinned([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (size_t i = 0; i < allowed; ++i)
                CPU_SET(cores[i], &some);
            ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
            usable = Threads::usableCores();
            parts = partsForCores(8);
            std::mutex lock;
            std::set<std::thread::id> threads;
            runInParts(runs.size(), [&](size_t part) {
                std::lock_guard guard(lock);
                ++runs[part];
                threads.insert(std::this_thread::get_id());
            });
            threadsSeen = threads.size();
        });
        pinned.join();
        EXPECT_EQ(usable, allowed);
        EXPECT_EQ(parts, allowed);
        EXPECT_LE(threadsSeen, allowed);
        EXPECT_EQ(runs, std::vector<int>(16, 1)) << allowed << " cores";
    }
}

} // namespace threadstart_test

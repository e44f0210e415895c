#include "additions/easylock.h"
#include "additions/profilingcontroller.h"
#include "additions/vloperation.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(EasyLock, InitialStatesAndUnlockOnlyClears)
{
    EasyLock open(false);
    EXPECT_FALSE(open.isLocked());
    open.waitWhileLocked(); // returns at once
    open.unlock();
    EXPECT_FALSE(open.isLocked());
    auto lock = EasyLock::lockedLock();
    EXPECT_TRUE(lock->isLocked());
    lock->unlock();
    EXPECT_FALSE(lock->isLocked());
}

TEST(EasyLock, MainThreadWaitKeepsEventLoopTurningAndSeesWorkerResults)
{
    auto lock = EasyLock::lockedLock();
    std::atomic<int> ticks{0};
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);

    // The worker unlocks only once the main thread's timer has run a few times during the
    // wait (or, if it never does, after a generous bound, and the check below fails).
    std::vector<int> results; // written by the worker before unlock, read after the wait
    std::thread worker([lock, &results, &ticks] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ticks < 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < 1000; ++i)
            results.push_back(i);
        lock->unlock();
    });
    lock->waitWhileLocked();
    worker.join();
    EXPECT_FALSE(lock->isLocked());
    EXPECT_EQ(results.size(), 1000u);
    EXPECT_GE(ticks, 3) << "the timer ran while the main thread waited";
}

TEST(EasyLock, WorkerWaitsForTheMainThreadWithOrWithoutItsEventLoop)
{
    for (bool runEventLoop : {false, true}) {
        auto lock = EasyLock::lockedLock();
        std::atomic<bool> workerDone{false};
        std::atomic<int> workerTicks{0};
        QThread *worker = QThread::create([&] {
            QObject context; // lives in the worker: its timer needs the worker's loop
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, &context, [&] { ++workerTicks; });
            timer.start(10);
            lock->waitWhileLockedFromWorker(runEventLoop);
            workerDone = true;
        });
        worker->start();
        // The "sheet" answers on the main thread a little later.
        QTimer::singleShot(300, [&] { lock->unlock(); });
        while (!workerDone)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker->wait();
        delete worker;
        if (runEventLoop)
            EXPECT_GE(workerTicks, 5);
        else
            EXPECT_EQ(workerTicks, 0);
    }
}

TEST(ProfilingController, AccumulatesLogsAndResets)
{
    ProfilingController &profiling = ProfilingController::sharedController();
    EXPECT_EQ(&profiling, &ProfilingController::sharedController());
    profiling.addTime(0.5, "load");
    profiling.addTime(1.5, "load");
    EXPECT_EQ(profiling.logAndResetTimeForKey("load"),
              "Statistics (from Main-Thread: 1) for 'load': 2.000000 sec for 2 calls "
              "(1.000000 sec/call)");
    // Reset by the log: counts start again from zero.
    const QString empty = profiling.logAndResetTimeForKey("load");
    EXPECT_TRUE(empty.startsWith("Statistics (from Main-Thread: 1) for 'load': 0.000000 sec for 0 calls ("));
    EXPECT_TRUE(empty.contains("nan")) << empty.toStdString();

    profiling.addTime(3, "dropped");
    profiling.resetTimeForKey("dropped");
    EXPECT_TRUE(profiling.logAndResetTimeForKey("dropped").contains("0.000000 sec for 0 calls"));
    profiling.addTime(1, QString()); // a null key does nothing
    EXPECT_TRUE(profiling.logAndResetTimeForKey(QString()).isEmpty());

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&profiling] {
            for (int i = 0; i < 1000; ++i)
                profiling.addTime(0.25, "threads");
        });
    for (auto &thread : threads)
        thread.join();
    std::string line;
    std::thread logger([&] { line = profiling.logAndResetTimeForKey("threads").toStdString(); });
    logger.join();
    EXPECT_EQ(line, "Statistics (from Main-Thread: 0) for 'threads': 1000.000000 sec for 4000 "
                    "calls (0.250000 sec/call)");
}

namespace {
class Downloader : public QObject
{
public:
    void downloadPreview(VLOperation *operation)
    {
        received.append(operation->userInfo().toString());
    }
    QStringList received;
};
} // namespace

TEST(VLOperation, CallsTargetWithItselfAndDoesNothingWithoutTarget)
{
    auto target = std::make_unique<Downloader>();
    QThreadPool pool;
    pool.start(VLOperation::operationWithTarget(target.get(), &Downloader::downloadPreview,
                                                QStringLiteral("font-17")));
    pool.waitForDone();
    EXPECT_EQ(target->received, QStringList{"font-17"});

    // A null target, and a target gone before the operation runs: nothing happens.
    VLOperation none(nullptr, VLOperation::selectorFor(&Downloader::downloadPreview), {});
    none.run();
    VLOperation gone(target.get(), VLOperation::selectorFor(&Downloader::downloadPreview), "x");
    gone.setAutoDelete(false);
    target.reset();
    gone.run();
    EXPECT_EQ(gone.target(), nullptr);
}

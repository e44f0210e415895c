#include "additions/easylock.h"
#include "additions/vloperation.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace toolclasses_test {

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

} // namespace toolclasses_test

/*
 * Registers lambdas that record their calls, posts notifications by name, and checks which lambdas
 * ran, in what order and on which thread. A post on the main thread has run its observers by the
 * time it returns, whereas a worker's post waits in a queue until the main thread turns its event
 * loop. The tests with workers therefore pump events before they check for a delivery.
 */
#include "additions/notificationcenter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace notificationcenter_test {

namespace {

// Turns the event loop in slices of up to 10 ms until done() holds or the time is up. It does not
// report which of the two ended it, so the caller has to check its condition again afterwards.
void processEventsUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(NotificationCenter, MainThreadPostDeliversAtOnceInOrderToMatchingNames)
{
    NotificationCenter center;
    QObject owner;
    QStringList calls;
    center.addObserver(&owner, "ActivationStateOfLoadedFontsChanged",
                       [&](const QVariant &object, const QVariantMap &userInfo) {
                           calls << "first:" + object.toString() + ":"
                                        + userInfo.value("count").toString();
                       });
    center.addObserver(&owner, "ActivationStateOfLoadedFontsChanged",
                       [&](const QVariant &, const QVariantMap &) { calls << "second"; });
    center.addObserver(&owner, "activationstateofloadedfontschanged",
                       [&](const QVariant &, const QVariantMap &) { calls << "wrong case"; });
    // A null name subscribes to every notification, so this observer runs for both posts below.
    center.addObserver(&owner, QString(), [&](const QVariant &, const QVariantMap &) { calls << "any"; });

    center.postNotification("ActivationStateOfLoadedFontsChanged", "library", {{"count", 3}});
    // Observers run in the order they were added, whether they match by name or take everything.
    // Names are compared with case, which keeps the third observer out.
    EXPECT_EQ(calls, (QStringList{"first:library:3", "second", "any"}));
    calls.clear();
    center.postNotification("SourceItemTitleChanged");
    EXPECT_EQ(calls, QStringList{"any"});
}

TEST(NotificationCenter, WorkerPostIsDeliveredOnTheMainThread)
{
    NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> onMain{true};
    // With a null owner no object's lifetime ends this registration.
    center.addObserver(nullptr, "GoingToUpdate", [&](const QVariant &, const QVariantMap &) {
        if (QThread::currentThread() != qApp->thread())
            onMain = false;
        ++delivered;
    });

    std::thread worker([&] { center.postNotification("GoingToUpdate"); });
    worker.join();
    // The main thread has only been blocked in join() so far and has turned no events, so a count
    // other than 0 would mean that the worker ran the observer itself.
    EXPECT_EQ(delivered, 0) << "queued, not run on the worker";
    processEventsUntil([&] { return delivered == 1; });
    EXPECT_EQ(delivered, 1);

    // Waiting for delivery: the worker returns only after the observer ran.
    std::atomic<bool> workerDone{false};
    std::atomic<int> seenByWorker{-1};
    std::thread waiter([&] {
        // The last argument makes the post block until delivery. The main thread has to pump
        // events meanwhile; joining this thread first would leave each waiting for the other.
        center.postNotification("GoingToUpdate", {}, {}, true);
        seenByWorker = delivered.load();
        workerDone = true;
    });
    processEventsUntil([&] { return workerDone.load(); });
    waiter.join();
    // One delivery from the first worker plus this one. A 1 would mean that the post returned
    // before its observer ran.
    EXPECT_EQ(seenByWorker, 2);
    EXPECT_TRUE(onMain);
}

TEST(NotificationCenter, ObserversOfDestroyedOwnersAreDropped)
{
    NotificationCenter center;
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    QObject other;
    center.addObserver(owner.get(), "BugDiscovered", [&](const QVariant &, const QVariantMap &) { ++calls; });
    center.addObserver(owner.get(), "GoingToUpdate", [&](const QVariant &, const QVariantMap &) { ++calls; });
    // Adds 10 where the others add 1, so the total tells who ran: 10 is this observer alone, 11
    // would include one of the destroyed owner's.
    center.addObserver(&other, "BugDiscovered", [&](const QVariant &, const QVariantMap &) { calls += 10; });
    EXPECT_EQ(center.observerCount(), 3);
    owner.reset();
    EXPECT_EQ(center.observerCount(), 1);
    center.postNotification("BugDiscovered");
    EXPECT_EQ(calls, 10);

    // Queued from a worker before the owner goes: the late delivery finds it gone.
    auto late = std::make_unique<QObject>();
    bool lateCalled = false;
    center.addObserver(late.get(), "BugDiscovered", [&](const QVariant &, const QVariantMap &) { lateCalled = true; });
    std::thread worker([&] { center.postNotification("BugDiscovered"); });
    worker.join();
    // The notification is queued but not yet delivered when the owner goes, so the owner has to be
    // looked at on delivery and not just on posting.
    late.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(lateCalled);
    // The same queued notification still reaches the other owner's observer, 10 + 10, which shows
    // that it was delivered and not lost.
    EXPECT_EQ(calls, 20);
}

TEST(NotificationCenter, RemovalByTokenOwnerAndNameAlsoDuringDelivery)
{
    NotificationCenter center;
    QObject owner;
    QStringList calls;
    // Declared ahead of the first lambda, which captures it by reference; the real token is stored
    // below, before anything is posted.
    NotificationCenter::Token second = 0;
    const auto first = center.addObserver(nullptr, "n", [&](const QVariant &, const QVariantMap &) {
        calls << "first";
        center.removeObserver(second); // removed during delivery: not called any more
    });
    second = center.addObserver(nullptr, "n", [&](const QVariant &, const QVariantMap &) { calls << "second"; });
    center.addObserver(&owner, "n", [&](const QVariant &, const QVariantMap &) { calls << "owned n"; });
    center.addObserver(&owner, "m", [&](const QVariant &, const QVariantMap &) { calls << "owned m"; });
    EXPECT_NE(first, 0u);
    // A null callback registers nothing and yields token 0, which a real registration does not
    // return.
    EXPECT_EQ(center.addObserver(&owner, "n", nullptr), 0u);

    center.postNotification("n");
    EXPECT_EQ(calls, (QStringList{"first", "owned n"}));

    calls.clear();
    // Owner and name together remove just the "n" entry; the owner's "m" observer stays until the
    // removal by owner alone.
    center.removeObserver(&owner, "n");
    center.postNotification("n");
    center.postNotification("m");
    // The first observer removes the second one's token again here, so removing a token that is
    // already gone must do no harm.
    EXPECT_EQ(calls, (QStringList{"first", "owned m"}));

    calls.clear();
    center.removeObserver(&owner);
    center.removeObserver(first);
    center.postNotification("n");
    center.postNotification("m");
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, DefaultCenterIsOneInstance)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    EXPECT_EQ(NotificationCenter::defaultCenter().thread(), qApp->thread());
}

} // namespace notificationcenter_test

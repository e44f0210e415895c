// Programs starting and ending, seen through real child processes in /proc.
#include "platform/launchwatcher.h"
#include "platform/workspace.h"

#include "eventloop.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

namespace launchwatcher_test {

namespace {

// A copy of sleep under the private HOME, so that no other process runs the same file.
QString privateSleep()
{
    const QString path = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/typarium-sleep");
    if (!QFile::exists(path))
        QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path);
    return path;
}

// A child between its fork and its exec still runs the test's own program, and a look may
// report it so; the reports the tests count are of the programs they start.
bool isOwnProgram(const LaunchWatcher::Program &program)
{
    static const QString own = Workspace::programPathOfProcess(QCoreApplication::applicationPid());
    return program.path == own;
}

// What the watcher reported, in order: +pid for a start, -pid for an end.
struct Reports
{
    QList<qint64> order;
    QHash<qint64, LaunchWatcher::Program> programs;

    explicit Reports(LaunchWatcher &watcher)
    {
        QObject::connect(&watcher, &LaunchWatcher::programStarted, &watcher, [this](const LaunchWatcher::Program &p) {
            if (!isOwnProgram(p)) {
                order << p.pid;
                programs[p.pid] = p;
            }
        });
        QObject::connect(&watcher, &LaunchWatcher::programEnded, &watcher,
                         [this](const LaunchWatcher::Program &p) { order << -p.pid; programs[-p.pid] = p; });
    }
};

bool isRunning(const LaunchWatcher &watcher, qint64 pid)
{
    for (const LaunchWatcher::Program &program : watcher.runningPrograms())
        if (program.pid == pid)
            return true;
    return false;
}

} // namespace

TEST(LaunchWatcher, ReportsAChildStartingAndEndingWithItsProgram)
{
    const QString sleep = privateSleep();
    LaunchWatcher watcher;
    Reports reports(watcher);
    watcher.start(20);

    QProcess child;
    child.start(sleep, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    ASSERT_TRUE(turnEventLoopUntil([&] { return reports.order.contains(pid); }));
    EXPECT_EQ(reports.programs[pid].path, sleep);
    EXPECT_TRUE(isRunning(watcher, pid));

    child.kill();
    child.waitForFinished();
    ASSERT_TRUE(turnEventLoopUntil([&] { return reports.order.contains(-pid); }));
    EXPECT_EQ(reports.programs[-pid].path, sleep);
    EXPECT_EQ(reports.order.count(pid), 1);
    EXPECT_LT(reports.order.indexOf(pid), reports.order.indexOf(-pid));
    EXPECT_FALSE(isRunning(watcher, pid));
}

TEST(LaunchWatcher, ProgramsRunningAtStartAreKnownButNotReported)
{
    const QString sleep = privateSleep();
    QProcess before;
    before.start(sleep, {QStringLiteral("30")});
    ASSERT_TRUE(before.waitForStarted());
    // Past its exec, so that /proc shows the program it runs.
    ASSERT_TRUE(turnEventLoopUntil(
        [&] { return Workspace::programPathOfProcess(before.processId()) == sleep; }));

    LaunchWatcher watcher;
    Reports reports(watcher);
    watcher.start(20);
    ASSERT_TRUE(turnEventLoopUntil([&] { return isRunning(watcher, before.processId()); }));
    // A program started later is reported: the looks since have run.
    QProcess after;
    after.start(sleep, {QStringLiteral("30")});
    ASSERT_TRUE(after.waitForStarted());
    ASSERT_TRUE(turnEventLoopUntil([&] { return reports.order.contains(after.processId()); }));
    EXPECT_FALSE(reports.order.contains(before.processId()));

    // Its end is reported all the same.
    const qint64 pid = before.processId();
    before.kill();
    before.waitForFinished();
    ASSERT_TRUE(turnEventLoopUntil([&] { return reports.order.contains(-pid); }));
    EXPECT_EQ(reports.programs[-pid].path, sleep);
    after.kill();
    after.waitForFinished();
}

TEST(LaunchWatcher, AHangingLookHoldsNeitherTheOwnerNorItsEnd)
{
    const QString sleep = privateSleep();
    // Reading the program of the child hangs until the test lets it go.
    struct Gate
    {
        std::mutex lock;
        std::condition_variable changed;
        QString target;
        bool entered = false;
        bool open = false;
        bool left = false;
    };
    const auto gate = std::make_shared<Gate>();
    gate->target = sleep;
    auto *watcher = new LaunchWatcher(nullptr, [gate](qint64 pid) {
        const QString path = Workspace::programPathOfProcess(pid);
        std::unique_lock guard(gate->lock);
        if (path != gate->target || gate->entered)
            return path;
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(guard, [&] { return gate->open; });
        gate->left = true;
        gate->changed.notify_all();
        return path;
    });
    // Other programs of the machine may start meanwhile: only the child's report counts.
    int reported = 0;
    QObject::connect(watcher, &LaunchWatcher::programStarted, watcher, [&](const LaunchWatcher::Program &p) {
        if (p.path == sleep)
            ++reported;
    });
    watcher->start(20);

    QProcess child;
    child.start(sleep, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    ASSERT_TRUE(turnEventLoopUntil([&] {
        std::lock_guard guard(gate->lock);
        return gate->entered && fired;
    }));
    // The look still hangs: stopping and deleting the watcher return at once.
    watcher->stop();
    delete watcher;
    {
        std::unique_lock guard(gate->lock);
        EXPECT_FALSE(gate->left);
        gate->open = true;
        gate->changed.notify_all();
        ASSERT_TRUE(gate->changed.wait_for(guard, std::chrono::seconds(10), [&] { return gate->left; }));
    }
    // What that look found goes nowhere.
    turnEventLoopUntil([] { return false; }, 200);
    EXPECT_EQ(reported, 0);
    child.kill();
    child.waitForFinished();
}

} // namespace launchwatcher_test

#include "additions/deferredrelease.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <malloc.h>

#include "platform/threadstart.h"

namespace DeferredRelease {

namespace {

class Releaser : public QObject
{
public:
    static Releaser *instance(bool make)
    {
        static QPointer<Releaser> releaser;
        if (!releaser && make)
            releaser = new Releaser(QCoreApplication::instance());
        return releaser;
    }

    void add(std::function<bool()> step)
    {
        m_steps.push_back(std::move(step));
        if (!m_timer.isActive())
            m_timer.start();
    }

    std::size_t count() const { return m_steps.size(); }

private:
    explicit Releaser(QObject *parent) : QObject(parent)
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_steps.empty() && !m_steps.front()())
                m_steps.pop_front();
            // glibc merges freed small blocks only when a large one is freed: one freed here
            // after each part keeps every merge the size of a part, not of the whole structure.
            void *volatile block = std::malloc(64 * 1024);
            std::free(block);
            if (m_steps.empty())
                m_timer.stop();
        });
    }

    std::deque<std::function<bool()>> m_steps;
    QTimer m_timer;
};

// The thread that frees what releaseBeside() hands over, one list after the other. It ends
// with the application object, once it has freed everything handed to it.
class BesideReleaser
{
public:
    static BesideReleaser *instance()
    {
        static BesideReleaser *releaser = [] {
            auto *made = new BesideReleaser;
            if (!Threads::start(made->m_thread, [made] { made->run(); })) {
                delete made;
                return static_cast<BesideReleaser *>(nullptr);
            }
            qAddPostRoutine([] { stop(); });
            return made;
        }();
        return releaser;
    }

    // False once the thread has ended (after the application object).
    bool add(std::function<void()> &work)
    {
        {
            std::lock_guard hold(m_lock);
            if (m_stopping)
                return false;
            m_work.push_back(std::move(work));
        }
        m_wake.notify_one();
        return true;
    }

    void trimSoon()
    {
        {
            std::lock_guard hold(m_lock);
            if (m_stopping)
                return;
            m_trimWanted = true;
            m_trimAfter = std::chrono::steady_clock::now() + kQuietBeforeTrim;
        }
        m_wake.notify_one();
    }

private:
    static void stop()
    {
        BesideReleaser *releaser = instance();
        {
            std::lock_guard hold(releaser->m_lock);
            releaser->m_stopping = true;
        }
        releaser->m_wake.notify_one();
        releaser->m_thread.join();
    }

    void run()
    {
        std::unique_lock hold(m_lock);
        for (;;) {
            m_wake.wait(hold, [this] { return m_stopping || !m_work.empty() || m_trimWanted; });
            if (!m_work.empty()) {
                std::function<void()> work = std::move(m_work.front());
                m_work.pop_front();
                hold.unlock();
                work = nullptr; // frees what it held
                hold.lock();
                m_trimWanted = true;
                m_trimAfter = std::chrono::steady_clock::now() + kQuietBeforeTrim;
                continue;
            }
            if (m_stopping)
                return;
            if (std::chrono::steady_clock::now() < m_trimAfter) {
                m_wake.wait_until(hold, m_trimAfter);
                continue;
            }
            m_trimWanted = false;
            hold.unlock();
            // glibc keeps what was freed inside its heaps resident for later blocks: after a
            // large list was built or sorted and its scratch freed, that is tens of megabytes
            // the next large action would only add to.
            malloc_trim(0);
            hold.lock();
        }
    }

    // Long enough for the frees of one action to end before the heaps are walked, and for a
    // run of actions to be trimmed once.
    static constexpr std::chrono::milliseconds kQuietBeforeTrim{200};

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    bool m_trimWanted = false;
    std::chrono::steady_clock::time_point m_trimAfter;
    std::thread m_thread;
};

bool onMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

bool canDefer()
{
    return onMainThread() && QThread::currentThread()->loopLevel() > 0 && !QCoreApplication::closingDown();
}

void addSteps(std::function<bool()> step)
{
    Releaser::instance(true)->add(std::move(step));
}

bool handOver(std::function<void()> work)
{
    BesideReleaser *releaser = BesideReleaser::instance();
    return releaser && releaser->add(work);
}

void giveBackFreedMemorySoon()
{
    // The thread ends with the application object.
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    if (BesideReleaser *releaser = BesideReleaser::instance())
        releaser->trimSoon();
}

std::size_t waiting()
{
    const Releaser *releaser = onMainThread() ? Releaser::instance(false) : nullptr;
    return releaser ? releaser->count() : 0;
}

} // namespace DeferredRelease

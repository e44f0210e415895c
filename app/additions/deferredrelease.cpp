#include "additions/deferredrelease.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <deque>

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

std::size_t waiting()
{
    const Releaser *releaser = onMainThread() ? Releaser::instance(false) : nullptr;
    return releaser ? releaser->count() : 0;
}

} // namespace DeferredRelease

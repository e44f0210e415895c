#include "additions/easylock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kWaitStepMs = 50;
constexpr int kWorkerWaitStepMs = 100;

// Keeps the user's clicks and keys away from the windows that were open when the main thread
// began to wait, as they must not act on the state they were aimed at. Windows opened during
// the wait (the question a worker asks before it can finish) get their input. Real input
// reaches a window before its widgets, so the window is where it is held back.
class InputDiscarder : public QObject
{
public:
    InputDiscarder()
    {
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->isVisible()) {
                m_protected.insert(window);
                connect(window, &QObject::destroyed, this,
                        [this, window] { m_protected.remove(window); });
            }
    }

    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return receiver->isWindowType() && isProtected(static_cast<QWindow *>(receiver));
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            // Shortcuts go to their actions, not to a window: held back while the keyboard
            // is with a protected window.
            return isProtected(QGuiApplication::focusWindow());
        default:
            return false;
        }
    }

private:
    bool isProtected(QWindow *window) const
    {
        // A child window (a native child of a protected window) counts as its top level.
        while (window && window->parent())
            window = window->parent();
        return window && m_protected.contains(window);
    }

    QSet<QWindow *> m_protected;
};

bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

std::shared_ptr<EasyLock> EasyLock::lockedLock()
{
    return std::make_shared<EasyLock>(true);
}

void EasyLock::unlock()
{
    // Under the waiters' lock: a loop registered is alive until it is taken off the list.
    std::lock_guard guard(m_waiters);
    m_locked.store(false, std::memory_order_release);
    for (QEventLoop *loop : m_loops)
        QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_woken.notify_all();
}

// Runs the calling thread's event loop, handling events as they come, until unlock() quits
// it; the step only bounds each turn.
void EasyLock::turnEventLoopWhileLocked(int stepMs) const
{
    for (;;) {
        QEventLoop loop;
        {
            std::lock_guard guard(m_waiters);
            if (!isLocked())
                return;
            m_loops.push_back(&loop);
        }
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
        std::lock_guard guard(m_waiters);
        std::erase(m_loops, &loop);
    }
}

void EasyLock::waitWhileLocked() const
{
    if (!isLocked())
        return;
    std::unique_ptr<InputDiscarder> discarder;
    if (onMainThread() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        discarder = std::make_unique<InputDiscarder>();
        QCoreApplication::instance()->installEventFilter(discarder.get());
    }
    turnEventLoopWhileLocked(kWaitStepMs);
    if (discarder)
        QCoreApplication::instance()->removeEventFilter(discarder.get());
}

void EasyLock::waitWhileLockedFromWorker(bool runEventLoop) const
{
    if (!isLocked())
        return;
    QThread *thread = QThread::currentThread();
    // The previous priority comes back, which for the workers is their usual highest one.
    const QThread::Priority previous = thread->priority();
    thread->setPriority(QThread::LowPriority);
    if (runEventLoop) {
        turnEventLoopWhileLocked(kWorkerWaitStepMs);
    } else {
        std::unique_lock guard(m_waiters);
        m_woken.wait(guard, [this] { return !isLocked(); });
    }
    if (previous != QThread::InheritPriority)
        thread->setPriority(previous);
}

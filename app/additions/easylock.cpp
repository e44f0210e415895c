#include "additions/easylock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

constexpr int kWaitStepMs = 50;
constexpr int kWorkerWaitStepMs = 100;

// Swallows user input while the main thread waits, as the user's clicks and keys during
// the wait must not act on the state they were aimed at.
class InputDiscarder : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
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
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
            return true;
        default:
            return false;
        }
    }
};

// Runs the calling thread's event loop for the given time, handling events as they come
// rather than spinning.
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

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

void EasyLock::waitWhileLocked() const
{
    if (!isLocked())
        return;
    std::unique_ptr<InputDiscarder> discarder;
    if (onMainThread()) {
        discarder = std::make_unique<InputDiscarder>();
        QCoreApplication::instance()->installEventFilter(discarder.get());
    }
    while (isLocked())
        runEventLoopFor(kWaitStepMs);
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
    while (isLocked()) {
        if (runEventLoop)
            runEventLoopFor(kWorkerWaitStepMs);
        else
            QThread::msleep(kWorkerWaitStepMs);
    }
    if (previous != QThread::InheritPriority)
        thread->setPriority(previous);
}

/*
 * Free functions that pass calls on to the rest of the application: alert panels go to the current
 * prompt, desktop notices and a changed number of fonts to their shared controllers. onMainThread
 * is the one that switches threads itself.
 */
#include "activation/importupdatetarget.h"

#include "activation/appleeventscontroller.h"

#include "library/prompt.h"
#include "additions/desktopnotificationcontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QThread>

namespace EngineBridge {

void onMainThread(const std::function<void()> &work, bool wait)
{
    QCoreApplication *app = QCoreApplication::instance();
    // On the main thread the work runs at once, even when wait is false: a blocking queued call to
    // one's own thread would deadlock. Without an application there is no main event loop to queue
    // to.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(app, work,
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

// The prompt carries a question from a worker to the main thread and waits there for it.
int criticalAlertPanelFromThread(const QString &title, const QString &message,
                                 const QStringList &buttons)
{
    return Prompt::current().alert(title, message, buttons, Prompt::Style::Critical);
}

int informationalAlertPanelFromThread(const QString &title, const QString &message,
                                      const QStringList &buttons)
{
    return Prompt::current().alert(title, message, buttons, Prompt::Style::Informational);
}

void postDesktopNotice(const QString &title, const QString &message)
{
    DesktopNotificationController::sharedController().postNotificationWithTitle(title, message);
}

void numberOfFontsChanged()
{
    AppleEventsController::sharedController().numberOfFontsChanged();
}

} // namespace EngineBridge

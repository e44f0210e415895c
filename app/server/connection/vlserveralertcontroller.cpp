/*
 * Shows a font server's error text in an alert and holds the caller until the alert is closed. A
 * call on the main thread opens it directly, while a call from a worker is handed to the main
 * thread and waits there for its turn.
 */
#include "server/connection/vlserveralertcontroller.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "server/connection/vlcallerwait.h"
#include "server/shared/vlxmlparser.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <mutex>

VLServerAlertController &VLServerAlertController::sharedController()
{
    static VLServerAlertController shared;
    return shared;
}

bool VLServerAlertController::alertWithResponse(const std::shared_ptr<VLXMLParser> &reply,
                                                const VLServerController *)
{
    if (!reply || reply->errorCode() == 20)
        return false;
    const QString message = QString::fromUtf8(reply->errorDescription());
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call to the caller's own thread would deadlock, so the main thread runs
    // the alert itself.
    if (!app || VLCallerWait::onMainThread()) {
        _runAlertPanelWithServerErrorMessage(message);
        return true;
    }
    // Alerts of several workers come one after the other.
    static std::mutex oneAtATime;
    std::lock_guard guard(oneAtATime);
    // The worker holds the lock during this wait, so the main thread must not itself be waiting
    // for that worker.
    QMetaObject::invokeMethod(app, [this, message] { _runAlertPanelWithServerErrorMessage(message); },
                              Qt::BlockingQueuedConnection);
    return true;
}

void VLServerAlertController::_runAlertPanelWithServerErrorMessage(const QString &message)
{
    // The description is shown as it came: no format characters are interpreted.
    Prompt::current().alert(localizedString("Server Error:", "LocalizableSpecial"), message,
                            {localizedString("OK", "LocalizableSpecial")}, Prompt::Style::Warning);
}

/*
 * Hands titles and messages to the shared DesktopNotices and turns clicks on its notices into
 * applicationShouldActivate(). A user default, read afresh at each post, chooses between the two
 * forms of notice. Clicks reach the signal only once registerTpx() has run on the instance.
 */
#include "additions/desktopnotificationcontroller.h"
#include "platform/sharedinstance.h"

#include "additions/localization.h"
#include "platform/notifications.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QVariantList>

#include <mutex>

namespace {
const QString kApplicationName = QStringLiteral("Typarium");
}

DesktopNotificationController &DesktopNotificationController::sharedController()
{
    return sharedMainThreadInstance(s_shared, [] { return new DesktopNotificationController; });
}

DesktopNotificationController *DesktopNotificationController::s_shared = nullptr;

// References taken from sharedController() dangle after this. The connection and m_registered go
// with the old instance, so registerTpx() has to run again on the next one.
void DesktopNotificationController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

DesktopNotificationController::DesktopNotificationController() = default;

void DesktopNotificationController::registerTpx()
{
    if (m_registered)
        return;
    // Later calls stop at this flag: a second connection would emit the signal twice for one
    // click.
    m_registered = true;
    connect(&DesktopNotices::shared(), &DesktopNotices::noticeClicked, this,
            &DesktopNotificationController::applicationShouldActivate);
}

void DesktopNotificationController::postNotificationWithTitle(const QString &title,
                                                              const QString &message)
{
    if (UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("useNotificationService")))
        DesktopNotices::shared().notify(kApplicationName, title, message, true);
    else
        _postUserNotificationWithTitle(title, message);
}

void DesktopNotificationController::_postUserNotificationWithTitle(const QString &title,
                                                                   const QString &message)
{
    DesktopNotices::shared().notify(kApplicationName, title, message, false);
}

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

void DesktopNotificationController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

DesktopNotificationController::DesktopNotificationController() = default;

QStringList DesktopNotificationController::allNotificationNames()
{
    return {localizedString("Import Finished"),  localizedString("Export Finished"),
            localizedString("Font Activated"),   localizedString("Font Deactivated"),
            localizedString("Fonts Activated"),  localizedString("Fonts Deactivated"),
            localizedString("Fonts Removed"),    localizedString("Export Failed")};
}

QVariantMap DesktopNotificationController::registrationDictionary() const
{
    const QStringList names = allNotificationNames();
    QVariantList defaults;
    for (int i = 0; i < names.size(); ++i)
        defaults << i;
    return {{QStringLiteral("ApplicationName"), kApplicationName},
            {QStringLiteral("AllNotifications"), names},
            {QStringLiteral("DefaultNotifications"), defaults}};
}

void DesktopNotificationController::registerTpx()
{
    if (m_registered)
        return;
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

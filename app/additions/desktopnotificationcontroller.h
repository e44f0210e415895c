#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The one place that posts desktop notices when a long piece of work ends. With
// "useNotificationService" on, notices go to the notification service as named,
// clickable notices (a click brings the application to the front); otherwise as plain
// system notices without an action. Without a notice server nothing is shown.
// Posting is allowed from any thread.
class DesktopNotificationController : public QObject
{
    Q_OBJECT
public:
    static DesktopNotificationController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();

    // Starts listening for clicks on the service's notices.
    void registerTpx();

    // The title names the notice.
    void postNotificationWithTitle(const QString &title, const QString &message);
    void _postUserNotificationWithTitle(const QString &title, const QString &message);

signals:
    // A notice of the service was clicked: the windows come to the front.
    void applicationShouldActivate();

private:
    static DesktopNotificationController *s_shared;
    bool m_registered = false;
    DesktopNotificationController();
};

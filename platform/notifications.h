#pragma once

#include <QDBusError>
#include <QObject>
#include <QSet>
#include <QString>

#include <mutex>

// Desktop notices through the org.freedesktop.Notifications service of the session bus.
// Without a session bus or without a service on it nothing is shown and nothing fails:
// the call goes out without waiting and an error reply is dropped.
class DesktopNotices : public QObject
{
    Q_OBJECT
public:
    // Lives on the main thread.
    static DesktopNotices &shared();
    // Drops the shared one and its bus connection; the next call makes a fresh one (each
    // test case starts anew).
    static void resetShared();

    // Posts one notice; may be called from any thread. A clickable notice offers the
    // default action, whose use is reported by noticeClicked.
    void notify(const QString &applicationName, const QString &summary, const QString &body,
                bool clickable);

    // Whether a session bus can be reached without starting one.
    static bool sessionBusAvailable();

signals:
    void noticeClicked();
    // The service took a notice (its id).
    // Unconnected: for tests, which wait for the service to take a notice.
    void noticeShown(uint id);

private slots:
    void onNotifyReply(uint id);
    void onClickableNotifyReply(uint id);
    void onNotifyError(const QDBusError &error);
    void onActionInvoked(uint id, const QString &actionKey);

private:
    static DesktopNotices *s_shared;
    DesktopNotices();
    void watchActions();

    std::mutex m_lock;
    bool m_watching = false;
    QSet<uint> m_clickableIds;
};

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The notice server of a desktop, played on its own connection to the private bus.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice { QString app, summary, body; QStringList actions; QVariantMap hints; int timeout; };

    explicit FakeNotificationServer(const QString &address);
    ~FakeNotificationServer() override;
    // Reports a click on the notice's default action.
    void click(uint id);

    bool registered = false;
    QList<Notice> notices;

public slots:
    uint Notify(const QString &app, uint, const QString &, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints,
                int timeout);

private:
    QDBusConnection m_bus;
};


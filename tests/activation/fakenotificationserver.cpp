/*
 * Answers desktop notification calls over D-Bus in place of a real server, keeping what each call
 * asked for and sending back the signal of a click on demand.
 */
#include "fakenotificationserver.h"

#include <QDBusMessage>

FakeNotificationServer::FakeNotificationServer(const QString &address)
    : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-notices")))
{
    // The object is exported before the name is claimed, so a caller that finds the name also
    // finds the object.
    registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                      QDBusConnection::ExportAllSlots)
                 && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationServer::~FakeNotificationServer()
{
    m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    // Without this, a later connectToBus under the same name would get the old connection back.
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notices"));
}

void FakeNotificationServer::click(uint id)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
    signal << id << QStringLiteral("default");
    m_bus.send(signal);
}

uint FakeNotificationServer::Notify(const QString &app, uint, const QString &,
                                    const QString &summary, const QString &body,
                                    const QStringList &actions, const QVariantMap &hints,
                                    int timeout)
{
    notices.push_back({app, summary, body, actions, hints, timeout});
    // The first notice gets 101, so an id is never 0.
    return uint(notices.size()) + 100;
}

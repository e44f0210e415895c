#include "platform/notifications.h"
#include "platform/sharedinstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Normal urgency; the server chooses how long the notice stays.
constexpr uchar kUrgencyNormal = 1;
constexpr int kServerDefaultTimeout = -1;
// A session bus connection of our own, so that a reset can drop it (Qt keeps its default
// one for the life of the process, connected or not). The address is read each time a
// connection is made; libdbus would keep the first one it saw.
const QString kConnectionName = QStringLiteral("typarium-notices");

QDBusConnection noticeBus()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty()
               ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)
               : QDBusConnection::connectToBus(address, kConnectionName);
}

} // namespace

DesktopNotices &DesktopNotices::shared()
{
    return sharedMainThreadInstance(s_shared, [] { return new DesktopNotices; });
}

DesktopNotices *DesktopNotices::s_shared = nullptr;

void DesktopNotices::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
    QDBusConnection::disconnectFromBus(kConnectionName);
}

DesktopNotices::DesktopNotices() = default;

bool DesktopNotices::sessionBusAvailable()
{
    // Without an address libdbus would try to launch a bus of its own; only an existing
    // one is used.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void DesktopNotices::watchActions()
{
    std::lock_guard guard(m_lock);
    if (m_watching)
        return;
    m_watching = true;
    noticeBus().connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint,QString)));
}

void DesktopNotices::notify(const QString &applicationName, const QString &summary,
                            const QString &body, bool clickable)
{
    if (!sessionBusAvailable())
        return;
    QDBusConnection bus = noticeBus();
    if (!bus.isConnected())
        return;
    if (clickable)
        watchActions();

    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                          QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal));
    const QStringList actions = clickable
                                    ? QStringList{QStringLiteral("default"), QString()}
                                    : QStringList{};
    message << applicationName << uint(0) << QString() << summary << body << actions << hints
            << kServerDefaultTimeout;
    // Asynchronous: a worker thread must not wait for the notice server.
    bus.callWithCallback(message, this,
                         clickable ? SLOT(onClickableNotifyReply(uint)) : SLOT(onNotifyReply(uint)),
                         SLOT(onNotifyError(QDBusError)));
}

void DesktopNotices::onNotifyReply(uint id)
{
    emit noticeShown(id);
}

void DesktopNotices::onClickableNotifyReply(uint id)
{
    {
        std::lock_guard guard(m_lock);
        m_clickableIds.insert(id);
    }
    emit noticeShown(id);
}

void DesktopNotices::onNotifyError(const QDBusError &error)
{
    // No notice server is no fault of ours: the notice is simply not shown.
    qDebug().noquote() << "Desktop notice not shown:" << error.name();
}

void DesktopNotices::onActionInvoked(uint id, const QString &actionKey)
{
    bool ours;
    {
        std::lock_guard guard(m_lock);
        ours = m_clickableIds.remove(id);
    }
    if (ours && actionKey == QLatin1String("default"))
        emit noticeClicked();
}

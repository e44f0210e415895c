#include "platform/hostbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcHostBus, "typarium.hostbus")

QString HostBus::textForCode(quint32 code)
{
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.append(QChar(char16_t((code >> shift) & 0xff)));
    return text;
}

QString HostBus::hostServiceName(quint32 signature)
{
    // Signatures may hold characters bus names do not allow ("8BIM" starts with a digit).
    return QStringLiteral("com.velmora.TypariumHost.h%1")
        .arg(signature, 8, 16, QLatin1Char('0'));
}

HostBus::HostBus(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {}

HostBus::~HostBus()
{
    if (m_serving) {
        m_bus.unregisterObject(objectPath());
        m_bus.unregisterService(serviceName());
    }
}

bool HostBus::start()
{
    if (m_serving)
        return true;
    if (!m_bus.isConnected()) {
        qCWarning(lcHostBus) << "No session bus; hosts cannot reach the application";
        return false;
    }
    if (!m_bus.registerObject(objectPath(), this,
                              QDBusConnection::ExportAllSlots
                                  | QDBusConnection::ExportAllSignals)) {
        qCWarning(lcHostBus) << "Cannot serve" << objectPath();
        return false;
    }
    if (!m_bus.registerService(serviceName())) {
        qCWarning(lcHostBus) << "Cannot own" << serviceName() << m_bus.lastError().message();
        m_bus.unregisterObject(objectPath());
        return false;
    }
    m_serving = true;
    return true;
}

bool HostBus::callerIsAllowed()
{
    if (!calledFromDBus())
        return true;
    QDBusConnectionInterface *bus = connection().interface();
    if (!bus)
        return false;
    const QDBusReply<uint> uid = bus->serviceUid(message().service());
    if (uid.isValid() && uid.value() == uint(::getuid()))
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not a caller of this user"));
    return false;
}

QString HostBus::HandleEvent(const QString &eventClass, const QString &eventId,
                             const QString &text)
{
    if (!callerIsAllowed())
        return QString();
    if (text.size() > kMaximumRequestBytes) {
        sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Request too large"));
        return QString();
    }
    if (eventClass != QLatin1String("VTPX")
        || (eventId != QLatin1String("****") && eventId != QLatin1String("miss"))) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown event"));
        return QString();
    }
    if (!m_requestHandler)
        return QString();
    return m_requestHandler(eventClass, eventId, text);
}

void HostBus::RequestFonts(const QString &fontName, const QString &familyName)
{
    if (!callerIsAllowed())
        return;
    if (fontName.size() > kMaximumFontNameLength || familyName.size() > kMaximumFontNameLength) {
        sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Name too long"));
        return;
    }
    qint64 pid = 0;
    if (calledFromDBus() && connection().interface()) {
        const QDBusReply<uint> reply = connection().interface()->servicePid(message().service());
        if (reply.isValid())
            pid = reply.value();
    }
    if (!m_fontRequestHandler)
        return;
    std::function<void()> done = [] {};
    if (calledFromDBus()) {
        setDelayedReply(true);
        done = [bus = connection(), call = message()]() mutable { bus.send(call.createReply()); };
    }
    m_fontRequestHandler(fontName, familyName, pid, std::move(done));
}

bool HostBus::sendNotice(quint32 signature, quint32 eventClass, quint32 eventId)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        hostServiceName(signature), hostObjectPath(), hostInterface(), QStringLiteral("HandleEvent"));
    call << textForCode(eventClass) << textForCode(eventId);
    // A host that has quit is not started for a notice.
    call.setAutoStartService(false);
    return m_bus.send(call);
}

#include "platform/hostbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHostBus, "typarium.hostbus")

namespace {

// Writes the whole text, seals the file against writing, growing and shrinking (the reader
// relies on its size and bytes staying as they are) and rewinds it.
bool writeSealed(int fd, const QByteArray &text)
{
    qsizetype written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0
           && ::lseek(fd, 0, SEEK_SET) == 0;
}

} // namespace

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

bool HostBus::requestIsAllowed(const QString &eventClass, const QString &eventId,
                               const QString &text)
{
    if (!callerIsAllowed())
        return false;
    if (text.size() > kMaximumRequestBytes) {
        sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Request too large"));
        return false;
    }
    if (eventClass != QLatin1String("VTPX")
        || (eventId != QLatin1String("****") && eventId != QLatin1String("miss"))) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Unknown event"));
        return false;
    }
    return true;
}

QString HostBus::HandleEvent(const QString &eventClass, const QString &eventId,
                             const QString &text)
{
    if (!requestIsAllowed(eventClass, eventId, text) || !m_requestHandler)
        return QString();
    return m_requestHandler(eventClass, eventId, text);
}

QDBusUnixFileDescriptor HostBus::HandleEventFd(const QString &eventClass, const QString &eventId,
                                               const QString &text)
{
    if (!requestIsAllowed(eventClass, eventId, text))
        return QDBusUnixFileDescriptor();
    // Made before the request is handled: a request that cannot be answered is not acted on.
    const int fd = ::memfd_create("typarium-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        qCWarning(lcHostBus) << "No memory file for a reply:" << qt_error_string(errno);
        sendErrorReply(QDBusError::NoMemory, QStringLiteral("No memory file for the reply"));
        return QDBusUnixFileDescriptor();
    }
    QDBusUnixFileDescriptor reply;
    reply.giveFileDescriptor(fd);
    const QByteArray text8 =
        m_requestHandler ? m_requestHandler(eventClass, eventId, text).toUtf8() : QByteArray();
    if (text8.size() > kMaximumReplyBytes) {
        sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Reply too large"));
        return QDBusUnixFileDescriptor();
    }
    if (!writeSealed(fd, text8)) {
        qCWarning(lcHostBus) << "Cannot write a reply:" << qt_error_string(errno);
        sendErrorReply(QDBusError::Failed, QStringLiteral("Cannot write the reply"));
        return QDBusUnixFileDescriptor();
    }
    return reply;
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

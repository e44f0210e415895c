#include "platform/hostbus.h"

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QVariantMap>

#include <dbus/dbus.h>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcHostBus, "typarium.hostbus")

namespace {

// The bus answers at once; a bus that does not answer leaves the caller unknown.
constexpr int kCredentialsTimeoutMs = 10000;

QString notOfThisUser() { return QStringLiteral("Not a caller of this user"); }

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

// libdbus stops reading a connection while the messages it has read and not yet freed pass a
// size (63 MiB by default), and reads on once they are freed. A call to an object of the main
// thread is freed there, and Qt refuses to switch the reading back on from any thread but the
// bus's own: one large call, even to a method nobody serves, would leave the connection
// unread for good while it still owns the name. Every call is refused or answered as soon as
// it is seen, so the size is not needed as a brake. (The largest message stays libdbus's
// own: a message over it ends the whole connection.)
void keepReading(const QDBusConnection &bus)
{
    if (auto *connection = static_cast<DBusConnection *>(bus.internalPointer()))
        dbus_connection_set_max_received_size(connection, std::numeric_limits<long>::max());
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

void HostBus::setRequestHandler(RequestHandler handler)
{
    if (!handler) {
        m_requestHandler = nullptr;
        return;
    }
    m_requestHandler = [handler = std::move(handler)](const QString &eventClass,
                                                      const QString &eventId, const QString &text,
                                                      std::optional<qint64>) {
        return handler(eventClass, eventId, text);
    };
}

bool HostBus::start()
{
    if (m_serving)
        return true;
    if (!m_bus.isConnected()) {
        qCWarning(lcHostBus) << "No session bus; hosts cannot reach the application";
        return false;
    }
    keepReading(m_bus);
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

std::optional<HostBus::Refusal> HostBus::refusalOf(const QString &eventClass,
                                                   const QString &eventId, const QString &text)
{
    if (eventClass != QLatin1String("VTPX")
        || (eventId != QLatin1String("****") && eventId != QLatin1String("miss")))
        return Refusal{QDBusError::InvalidArgs, QStringLiteral("Unknown event")};
    if (text.size() > kMaximumRequestBytes)
        return Refusal{QDBusError::LimitsExceeded, QStringLiteral("Request too large")};
    return std::nullopt;
}

bool HostBus::isOfThisUser(const Caller *caller)
{
    return caller && caller->uid == uint(::getuid());
}

void HostBus::withCaller(const QDBusMessage &call, CallerContinuation then)
{
    const QString sender = call.service();
    const auto waiting = m_waiting.find(sender);
    if (waiting != m_waiting.end()) {
        if (waiting->size() >= kMaximumWaitingCalls) {
            m_bus.send(call.createErrorReply(QDBusError::LimitsExceeded,
                                             QStringLiteral("Too many requests at once")));
            return;
        }
        waiting->append(std::move(then));
        return;
    }
    const auto known = m_callers.constFind(sender);
    if (known != m_callers.cend()) {
        const Caller caller = *known;
        then(&caller);
        return;
    }
    if (m_waiting.size() >= kMaximumCallersAsked) {
        m_bus.send(call.createErrorReply(QDBusError::LimitsExceeded,
                                         QStringLiteral("Too many callers at once")));
        return;
    }
    m_waiting.insert(sender, {std::move(then)});
    askCredentials(sender);
}

void HostBus::askCredentials(const QString &sender)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionCredentials"));
    ask << sender;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, kCredentialsTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sender, watcher] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        std::optional<Caller> caller;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QVariantMap credentials = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
            const QVariant uid = credentials.value(QStringLiteral("UnixUserID"));
            if (uid.isValid())
                caller = Caller{uid.toUInt(),
                                credentials.value(QStringLiteral("ProcessID")).toLongLong()};
        } else {
            qCWarning(lcHostBus) << "No credentials of" << sender << reply.errorMessage();
        }
        answerWaiting(sender, caller);
    });
}

void HostBus::answerWaiting(const QString &sender, std::optional<Caller> caller)
{
    if (caller)
        remember(sender, *caller);
    // A handler may turn the event loop: calls that come meanwhile join the queue, in order.
    for (;;) {
        const auto waiting = m_waiting.find(sender);
        if (waiting == m_waiting.end() || waiting->isEmpty())
            break;
        const CallerContinuation next = waiting->takeFirst();
        next(caller ? &*caller : nullptr);
    }
    m_waiting.remove(sender);
}

void HostBus::remember(const QString &sender, const Caller &caller)
{
    if (!m_callers.contains(sender))
        m_callerOrder.enqueue(sender);
    m_callers.insert(sender, caller);
    while (m_callerOrder.size() > kRememberedCallers)
        m_callers.remove(m_callerOrder.dequeue());
}

std::shared_ptr<std::atomic<int>> HostBus::fontRequestsOf(qint64 pid)
{
    std::shared_ptr<std::atomic<int>> &open = m_fontRequests[pid];
    if (!open)
        open = std::make_shared<std::atomic<int>>(0);
    const std::shared_ptr<std::atomic<int>> result = open;
    if (m_fontRequests.size() > kRememberedCallers)
        m_fontRequests.removeIf([&](const auto &entry) {
            return entry.value() != result && entry.value()->load() == 0;
        });
    return result;
}

void HostBus::serve(const QDBusMessage &call, const QString &eventClass, const QString &eventId,
                    const QString &text, bool inFile)
{
    withCaller(call, [this, call, eventClass, eventId, text, inFile](const Caller *caller) {
        if (!isOfThisUser(caller)) {
            m_bus.send(call.createErrorReply(QDBusError::AccessDenied, notOfThisUser()));
            return;
        }
        if (!inFile) {
            const QString reply = m_requestHandler
                                      ? m_requestHandler(eventClass, eventId, text, caller->pid)
                                      : QString();
            m_bus.send(call.createReply(reply));
            return;
        }
        QDBusUnixFileDescriptor file;
        if (const auto refused = answerInFile(eventClass, eventId, text, caller->pid, &file))
            m_bus.send(call.createErrorReply(refused->type, refused->message));
        else
            m_bus.send(call.createReply(QVariant::fromValue(file)));
    });
}

QString HostBus::HandleEvent(const QString &eventClass, const QString &eventId,
                             const QString &text)
{
    const std::optional<Refusal> refused = refusalOf(eventClass, eventId, text);
    if (!calledFromDBus())
        return refused || !m_requestHandler
                   ? QString()
                   : m_requestHandler(eventClass, eventId, text, std::nullopt);
    if (refused) {
        sendErrorReply(refused->type, refused->message);
        return QString();
    }
    setDelayedReply(true);
    serve(message(), eventClass, eventId, text, false);
    return QString();
}

std::optional<HostBus::Refusal> HostBus::answerInFile(const QString &eventClass,
                                                      const QString &eventId, const QString &text,
                                                      std::optional<qint64> callerPid,
                                                      QDBusUnixFileDescriptor *file)
{
    // Made before the request is handled: a request that cannot be answered is not acted on.
    const int fd = ::memfd_create("typarium-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        qCWarning(lcHostBus) << "No memory file for a reply:" << qt_error_string(errno);
        return Refusal{QDBusError::NoMemory, QStringLiteral("No memory file for the reply")};
    }
    QDBusUnixFileDescriptor reply;
    reply.giveFileDescriptor(fd);
    const QByteArray text8 =
        m_requestHandler ? m_requestHandler(eventClass, eventId, text, callerPid).toUtf8()
                         : QByteArray();
    if (text8.size() > kMaximumReplyBytes)
        return Refusal{QDBusError::LimitsExceeded, QStringLiteral("Reply too large")};
    if (!writeSealed(fd, text8)) {
        qCWarning(lcHostBus) << "Cannot write a reply:" << qt_error_string(errno);
        return Refusal{QDBusError::Failed, QStringLiteral("Cannot write the reply")};
    }
    *file = reply;
    return std::nullopt;
}

QDBusUnixFileDescriptor HostBus::HandleEventFd(const QString &eventClass, const QString &eventId,
                                               const QString &text)
{
    const std::optional<Refusal> refused = refusalOf(eventClass, eventId, text);
    if (!calledFromDBus()) {
        QDBusUnixFileDescriptor file;
        if (!refused)
            answerInFile(eventClass, eventId, text, std::nullopt, &file);
        return file;
    }
    if (refused) {
        sendErrorReply(refused->type, refused->message);
        return QDBusUnixFileDescriptor();
    }
    setDelayedReply(true);
    serve(message(), eventClass, eventId, text, true);
    return QDBusUnixFileDescriptor();
}

void HostBus::RequestFonts(const QString &fontName, const QString &familyName)
{
    if (fontName.size() > kMaximumFontNameLength || familyName.size() > kMaximumFontNameLength) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Name too long"));
        return;
    }
    if (!calledFromDBus()) {
        if (m_fontRequestHandler)
            m_fontRequestHandler(fontName, familyName, 0, [] {});
        return;
    }
    setDelayedReply(true);
    const QDBusMessage call = message();
    withCaller(call, [this, call, fontName, familyName](const Caller *caller) {
        if (!isOfThisUser(caller)) {
            m_bus.send(call.createErrorReply(QDBusError::AccessDenied, notOfThisUser()));
            return;
        }
        if (!m_fontRequestHandler) {
            m_bus.send(call.createReply());
            return;
        }
        // A program that asks faster than its requests are answered is told so at once,
        // rather than queueing work and answers without end.
        const std::shared_ptr<std::atomic<int>> open = fontRequestsOf(caller->pid);
        if (open->fetch_add(1) >= kMaximumFontRequestsPerCaller) {
            open->fetch_sub(1);
            m_bus.send(call.createErrorReply(QDBusError::LimitsExceeded,
                                             QStringLiteral("Too many font requests")));
            return;
        }
        auto answered = std::make_shared<std::atomic<bool>>(false);
        m_fontRequestHandler(fontName, familyName, caller->pid,
                             [bus = m_bus, call, open, answered]() mutable {
                                 if (answered->exchange(true))
                                     return;
                                 bus.send(call.createReply());
                                 open->fetch_sub(1);
                             });
    });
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

#include "shell/applicationinstance.h"

#include "activation/appleeventscontroller.h"
#include "platform/hostbus.h"
#include "platform/paths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Generous: the running instance may be busy loading its library.
constexpr int kForwardTimeoutMs = 120000;
constexpr qsizetype kMaximumArguments = 100000;
constexpr qsizetype kMaximumAddressLength = 64 * 1024;

bool isTpxAddress(const QString &argument)
{
    return argument.startsWith(QLatin1String("tpx:"), Qt::CaseInsensitive);
}

// A session bus connection of the instance's own, so that it ends with the instance (Qt keeps
// its default one for the life of the process, connected or not). The address is read each
// time it is made.
const QString kInstanceConnection = QStringLiteral("typarium-instance");

QDBusConnection instanceBus()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, kInstanceConnection)
                             : QDBusConnection::connectToBus(address, kInstanceConnection);
}

// True when the process is gone or only waits to be reaped: what it owned on the bus goes
// when the bus notices its connection closed.
bool processIsGone(uint pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) state ...": the name may hold spaces and parentheses, the state follows the last.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z';
}

// How long a start waits for the bus to let go of the name of an instance that was killed.
constexpr int kDeadOwnerWaitMs = 10000;
constexpr int kDeadOwnerPollMs = 50;

} // namespace

ApplicationInstance::ApplicationInstance(QObject *parent) : QObject(parent) {}

ApplicationInstance::~ApplicationInstance()
{
    if (m_registered)
        instanceBus().unregisterObject(objectPath());
    // Those who still hold it (the hosts' endpoint) keep it until they end.
    QDBusConnection::disconnectFromBus(kInstanceConnection);
}

ApplicationInstance::Role ApplicationInstance::claim(QString *why)
{
    QDBusConnection bus = instanceBus();
    // Claimed again for another library folder: the bus is ours already.
    if (bus.isConnected() && !m_registered) {
        // Served before the name is taken, so that a later start always finds it.
        m_registered = bus.registerObject(objectPath(), this, QDBusConnection::ExportAllSlots);
        bool served = AppleEventsController::sharedController().startOnBus(bus);
        QDBusConnectionInterface *names = bus.interface();
        // The name of an instance killed a moment ago is held until the bus notices: that is
        // no running instance to hand the start to.
        for (int waited = 0; !served && names && waited < kDeadOwnerWaitMs; waited += kDeadOwnerPollMs) {
            const QDBusReply<uint> owner = names->servicePid(HostBus::serviceName());
            if (!owner.isValid()) {
                // Let go meanwhile.
                served = AppleEventsController::sharedController().startOnBus(bus);
                break;
            }
            if (!processIsGone(owner.value()))
                break;
            ::usleep(kDeadOwnerPollMs * 1000);
        }
        if (!served && names && names->isServiceRegistered(HostBus::serviceName()).value())
            return Secondary;
    }
    const QString folder = Paths::applicationSupportDirectory();
    Paths::ensureDirectory(folder);
    // A folder that takes no lock file takes no library either: that is no other instance.
    errno = 0;
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        if (why)
            *why = QString::fromLocal8Bit(strerror(errno));
        return Unwritable;
    }
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/Typarium.lock"));
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Primary;
    if (m_lock->error() == QLockFile::LockFailedError)
        return Refused;
    if (why)
        *why = m_lock->error() == QLockFile::PermissionError
                   ? QString::fromLocal8Bit(strerror(EACCES))
                   : QStringLiteral("the lock file cannot be made");
    return Unwritable;
}

namespace {

bool callRunningInstance(const QString &method, const QVariant &argument, QString *error, bool *refused)
{
    if (refused)
        *refused = false;
    QDBusMessage call = QDBusMessage::createMethodCall(HostBus::serviceName(), ApplicationInstance::objectPath(),
                                                       ApplicationInstance::interfaceName(), method);
    call << argument;
    call.setAutoStartService(false);
    const QDBusMessage reply = instanceBus().call(call, QDBus::Block, kForwardTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = reply.errorMessage();
        if (refused)
            *refused = reply.errorName() == ApplicationInstance::refusedError();
        return false;
    }
    return true;
}

} // namespace

bool ApplicationInstance::forward(const QStringList &arguments, QString *error, bool *refused)
{
    return callRunningInstance(QStringLiteral("Open"), arguments, error, refused);
}

bool ApplicationInstance::forwardWebPreview(const QString &text, QString *error, bool *refused)
{
    return callRunningInstance(QStringLiteral("OpenWebPreview"), text, error, refused);
}

QStringList ApplicationInstance::normalizedArguments(const QStringList &arguments,
                                                     const QString &workingDirectory)
{
    QStringList result;
    const QDir base(workingDirectory);
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (isTpxAddress(argument)) {
            result.append(argument);
            continue;
        }
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (!url.isLocalFile())
                continue;
            path = url.toLocalFile();
        } else if (argument.contains(QLatin1String("://"))) {
            continue;
        }
        result.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }
    return result;
}

void ApplicationInstance::splitArguments(const QStringList &arguments, QStringList *paths,
                                         QStringList *addresses)
{
    for (const QString &argument : arguments) {
        if (isTpxAddress(argument))
            addresses->append(argument);
        else if (QFileInfo(argument).isAbsolute())
            paths->append(argument);
    }
}

bool ApplicationInstance::callerIsThisUser()
{
    if (!calledFromDBus())
        return true;
    QDBusConnectionInterface *names = connection().interface();
    const QDBusReply<uint> uid = names ? names->serviceUid(message().service()) : QDBusReply<uint>();
    if (uid.isValid() && uid.value() == uint(::getuid()))
        return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Not a caller of this user"));
    return false;
}

void ApplicationInstance::OpenWebPreview(const QString &text)
{
    if (!callerIsThisUser())
        return;
    // An address, never a document: a few kilobytes at most.
    if (text.size() > kMaximumAddressLength) {
        sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Address too long"));
        return;
    }
    emit webPreviewRequested(text);
}

void ApplicationInstance::Open(const QStringList &arguments)
{
    if (!callerIsThisUser())
        return;
    if (calledFromDBus() && arguments.size() > kMaximumArguments) {
        sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("Too many arguments"));
        return;
    }
    QStringList paths;
    QStringList addresses;
    splitArguments(arguments, &paths, &addresses);
    if (refusal) {
        if (const QString reason = refusal(paths); !reason.isEmpty()) {
            if (calledFromDBus())
                sendErrorReply(refusedError(), reason);
            return;
        }
    }
    // Queued: a window this opens waits in an event loop of its own, and the later start
    // must not wait for it.
    QMetaObject::invokeMethod(this, [this, paths, addresses] { emit openRequested(paths, addresses); },
                              Qt::QueuedConnection);
}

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

} // namespace

ApplicationInstance::ApplicationInstance(QObject *parent) : QObject(parent) {}

ApplicationInstance::~ApplicationInstance()
{
    if (m_registered)
        QDBusConnection::sessionBus().unregisterObject(objectPath());
}

ApplicationInstance::Role ApplicationInstance::claim()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // Served before the name is taken, so that a later start always finds it.
        m_registered = bus.registerObject(objectPath(), this, QDBusConnection::ExportAllSlots);
        if (!AppleEventsController::sharedController().startOnBus(bus)) {
            QDBusConnectionInterface *names = bus.interface();
            if (names && names->isServiceRegistered(HostBus::serviceName()).value())
                return Secondary;
        }
    }
    const QString folder = Paths::applicationSupportDirectory();
    Paths::ensureDirectory(folder);
    m_lock = std::make_unique<QLockFile>(folder + QStringLiteral("/Typarium.lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        return Refused;
    return Primary;
}

namespace {

bool callRunningInstance(const QString &method, const QVariant &argument, QString *error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(HostBus::serviceName(), ApplicationInstance::objectPath(),
                                                       ApplicationInstance::interfaceName(), method);
    call << argument;
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block,
                                                                  kForwardTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = reply.errorMessage();
        return false;
    }
    return true;
}

} // namespace

bool ApplicationInstance::forward(const QStringList &arguments, QString *error)
{
    return callRunningInstance(QStringLiteral("Open"), arguments, error);
}

bool ApplicationInstance::forwardWebPreview(const QString &text, QString *error)
{
    return callRunningInstance(QStringLiteral("OpenWebPreview"), text, error);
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
    emit openRequested(paths, addresses);
}

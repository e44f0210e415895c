/*
 * Takes text requests from hosts over D-Bus, returns FontController's reply and announces changes
 * of the library. startOnBus routes requests from the bus into handleAppleEvent. Both change
 * methods post a local notification first, then tell the bus if it is serving, and last send a
 * notice to each host remembered through addTarget. A lock guards the remembered hosts; m_bus has
 * none.
 */
#include "activation/appleeventscontroller.h"

#include "activation/fontcontroller.h"
#include "additions/notificationcenter.h"
#include "additions/stringadditions.h"
#include "platform/hostbus.h"
#include "additions/userdefaults.h"

#include <QDebug>
#include <mutex>

AppleEventsController &AppleEventsController::sharedController()
{
    // Guards creation, so two threads calling first make just one instance.
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = new AppleEventsController();
    return *s_shared;
}

AppleEventsController::AppleEventsController() = default;
AppleEventsController::~AppleEventsController() = default;

bool AppleEventsController::startOnBus(const QDBusConnection &bus)
{
    // A call while serving changes nothing. A bus whose start failed is replaced by a new one, so
    // starting can be tried again.
    if (m_bus && m_bus->isServing())
        return true;
    m_bus = std::make_unique<HostBus>(bus);
    // Set before start(), so no request can arrive without a handler.
    m_bus->setHostRequestHandler([this](const QString &eventClass, const QString &eventId,
                                        const QString &text, std::optional<qint64> callerPid) {
        return handleAppleEvent(eventClass, eventId, text, callerPid);
    });
    return m_bus->start();
}

QString AppleEventsController::handleAppleEvent(const QString &eventClass,
                                                const QString &eventId, const QString &text,
                                                std::optional<qint64> callerPid)
{
    Q_UNUSED(eventClass);
    Q_UNUSED(eventId);
    const bool log = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("logPlugInCommunication"));
    if (log)
        qInfo().noquote() << QStringLiteral("\nRequest from Plug-In: \n\n%1\n\n").arg(text);
    const QString reply = FontController::sharedController().handleRequestFromPlugin(text, callerPid);
    if (log)
        qInfo().noquote() << QStringLiteral("\nReply from TPX: \n\n%1\n\n").arg(reply);
    return reply;
}

void AppleEventsController::addTarget(const QString &signature, const QString &eventClass)
{
    const quint32 app = fourCharCode(signature);
    const quint32 cls = fourCharCode(eventClass);
    if (app == 0 || cls == 0)
        return;
    // The signature fills the upper 32 bits and the event class the lower 32: 0x41424344 and
    // 0x45464748 give 0x4142434445464748. _sendEventToRegisteredPugins splits the value again.
    const quint64 value = (quint64(app) << 32) | cls;
    std::lock_guard guard(m_targetsLock);
    // A known host leaves before the limit is checked, so a full set logs only hosts it does not
    // hold.
    if (m_targets.count(value))
        return;
    if (m_targets.size() >= kMaximumTargets) {
        qWarning() << "Too many hosts; not remembering" << signature << eventClass;
        return;
    }
    m_targets.insert(value);
}

std::set<quint64> AppleEventsController::targets() const
{
    std::lock_guard guard(m_targetsLock);
    return m_targets;
}

void AppleEventsController::sendEventToHost(quint32 signature, quint32 eventClass,
                                            quint32 eventId)
{
    if (signature == 0 || eventClass == 0 || !m_bus || !m_bus->isServing())
        return;
    // Errors are ignored: a host that has quit simply misses the notice.
    m_bus->sendNotice(signature, eventClass, eventId);
}

void AppleEventsController::_sendEventToRegisteredPugins(quint32 eventId)
{
    // targets() returns a copy, so the lock is not held while the notices go out.
    for (const quint64 value : targets())
        sendEventToHost(quint32(value >> 32), quint32(value & 0xffffffffu), eventId);
}

void AppleEventsController::postActivationStateChanged()
{
    NotificationCenter::defaultCenter().postNotification(
        QStringLiteral("ActivationStateOfLoadedFontsChanged"));
    if (m_bus && m_bus->isServing())
        m_bus->emitFontLibraryChanged();
    _sendEventToRegisteredPugins(fourCharCode(QStringLiteral("TFSC")));
}

void AppleEventsController::numberOfFontsChanged()
{
    NotificationCenter::defaultCenter().postNotification(
        QStringLiteral("NumberOfLoadedFontsChanged"));
    if (m_bus && m_bus->isServing())
        m_bus->emitFontActivationStateChanged();
    _sendEventToRegisteredPugins(fourCharCode(QStringLiteral("TFNC")));
}

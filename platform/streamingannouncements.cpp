/*
 * Turns the streaming application's D-Bus signal into plain Qt maps, lists and values and passes
 * it on as a Qt signal. After a successful start(), a message goes from onSignal() to unpack(),
 * which checks its shape and hands the argument to plainValue(). That function and plainArgument()
 * call each other down through the nested containers and share one `ok` flag: the first failure
 * refuses the whole message, so listeners never receive part of one.
 */
#include "platform/streamingannouncements.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcStreaming, "typarium.streaming")

// Deeper nesting than any announcement has is refused, so that a hostile message cannot
// exhaust the stack (each container and variant counts about two steps).
constexpr int kMaximumDepth = 24;

QVariant plainValue(const QVariant &value, int depth, bool *ok);

// Reads the argument's current element; every type is checked before it is read, since a
// read of the wrong type leaves the argument in a broken state.
QVariant plainArgument(const QDBusArgument &argument, int depth, bool *ok)
{
    // A dictionary inside a variant lies four steps below the one around it. The outer dictionary
    // is read at depth 1 and nested ones at 5, 9, 13, 17 and 21; the next would be at 25 and is
    // refused.
    if (depth > kMaximumDepth) {
        *ok = false;
        return {};
    }
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
    case QDBusArgument::VariantType:
        return plainValue(argument.asVariant(), depth + 1, ok);
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument.beginArray();
        // A refused structure is left unread, so atEnd() would stay false; testing `ok` is what
        // ends the loop.
        while (*ok && !argument.atEnd())
            list.append(plainArgument(argument, depth + 1, ok));
        argument.endArray();
        return list;
    }
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (*ok && !argument.atEnd()) {
            argument.beginMapEntry();
            const QVariant key = plainArgument(argument, depth + 1, ok);
            const QVariant item = plainArgument(argument, depth + 1, ok);
            argument.endMapEntry();
            // The key's type is known only once it has been read. A key that occurs twice keeps
            // its later value.
            if (key.metaType().id() != QMetaType::QString)
                *ok = false;
            else
                map.insert(key.toString(), item);
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::StructureType:
    case QDBusArgument::MapEntryType:
    case QDBusArgument::UnknownType:
        break;
    }
    *ok = false;
    return {};
}

QVariant plainValue(const QVariant &value, int depth, bool *ok)
{
    if (depth > kMaximumDepth) {
        *ok = false;
        return {};
    }
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plainValue(value.value<QDBusVariant>().variant(), depth + 1, ok);
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return plainArgument(value.value<QDBusArgument>(), depth + 1, ok);
    return value;
}

} // namespace

StreamingAnnouncements::StreamingAnnouncements(QObject *parent)
    : QObject(parent), m_bus(QDBusConnection::sessionBus())
{
}

StreamingAnnouncements::~StreamingAnnouncements()
{
    // Names the same service, path, interface, signal and slot as start(), since that is how the
    // subscription is found.
    if (m_listening)
        m_bus.disconnect(serviceName(), objectPath(), interfaceName(), signalName(), this,
                         SLOT(onSignal(QDBusMessage)));
}

bool StreamingAnnouncements::start()
{
    if (m_listening)
        return true;
    if (!m_bus.isConnected()) {
        qCWarning(lcStreaming) << "no session bus: the streaming application's announcements are not followed";
        return false;
    }
    // Only the owner of the streaming application's name is heard: another program cannot
    // flip the activation flags of its fonts.
    m_listening = m_bus.connect(serviceName(), objectPath(), interfaceName(), signalName(), this,
                                SLOT(onSignal(QDBusMessage)));
    // After a failure m_listening stays false, so start() may be called again later.
    if (!m_listening)
        qCWarning(lcStreaming) << "cannot listen for the streaming application:" << m_bus.lastError().message();
    return m_listening;
}

QVariantMap StreamingAnnouncements::unpack(const QDBusMessage &message, bool *ok)
{
    *ok = false;
    if (message.signature() != QLatin1String("a{sv}") || message.arguments().size() != 1)
        return {};
    // A flag of its own keeps the caller's `ok` false until every check has passed.
    bool good = true;
    const QVariant plain = plainValue(message.arguments().constFirst(), 0, &good);
    if (!good || plain.metaType().id() != QMetaType::QVariantMap)
        return {};
    *ok = true;
    return plain.toMap();
}

void StreamingAnnouncements::onSignal(const QDBusMessage &message)
{
    bool ok = false;
    const QVariantMap userInfo = unpack(message, &ok);
    // The flag decides, not the map: an empty dictionary is well formed and is announced.
    if (!ok) {
        qCWarning(lcStreaming) << "ignored a malformed announcement of the streaming application, signature"
                               << message.signature();
        return;
    }
    emit announced(userInfo);
}

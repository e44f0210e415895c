/*
 * Binds one global shortcut through the desktop portal over D-Bus, as a chain of asynchronous
 * steps. bind() opens a session with CreateSession, the portal's Response signal reaches
 * onResponse(), which stores the session handle and calls sendBind(), and a second Response
 * settles whether the shortcut is bound. m_step tells which answer is awaited, and m_bindPending
 * remembers a bind() that came while a step was running. After that, Activated signals pass
 * through onActivated() to the activated() signal until release() closes the session.
 */
#include "shell/portalshortcut.h"

#include "additions/localization.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

} // namespace

// The entry travels as one D-Bus structure of a string and a property map. The reading operator
// below takes the fields in the same order, so both have to change together.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

PortalGlobalShortcut::PortalGlobalShortcut(QObject *parent)
    : PortalGlobalShortcut(QDBusConnection::sessionBus(), parent)
{
}

PortalGlobalShortcut::PortalGlobalShortcut(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus)
{
    // QtDBus can marshal the entry and its list only once both types are registered, and
    // sendBind() wraps that list in a QVariant.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
}

PortalGlobalShortcut::~PortalGlobalShortcut()
{
    release();
}

// Only the first chord of the sequence counts. Ctrl+Alt+F gives "CTRL+ALT+f": the modifiers in
// this fixed order, then the key, where 'a' plus 5 is 'f'.
QString PortalGlobalShortcut::triggerForSequence(const QKeySequence &sequence)
{
    if (sequence.isEmpty())
        return QString();
    const QKeyCombination combination = sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // The names of the shortcuts specification; the key by its XKB keysym name.
    QStringList parts;
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    const int key = combination.key();
    QString name;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        name = QChar(u'a' + (key - Qt::Key_A));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        name = QChar(u'0' + (key - Qt::Key_0));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else if (key == Qt::Key_Space)
        name = QStringLiteral("space");
    else if (key == Qt::Key_Return)
        name = QStringLiteral("Return");
    else if (key == Qt::Key_Escape)
        name = QStringLiteral("Escape");
    else if (key == Qt::Key_Tab)
        name = QStringLiteral("Tab");
    // A key outside the cases above leaves the whole trigger empty, even with modifiers held;
    // sendBind() then leaves out the preferred trigger but still binds.
    if (name.isEmpty())
        return QString();
    parts << name;
    return parts.join(u'+');
}

QString PortalGlobalShortcut::requestPath(const QString &token) const
{
    // The portal's documented request path: the caller's unique name without ':' and with
    // '.' as '_', then the token.
    QString sender = m_bus.baseService();
    // A unique name of ":1.42" becomes "1_42", so the token typarium1 gives
    // /org/freedesktop/portal/desktop/request/1_42/typarium1.
    sender.remove(0, 1).replace(u'.', u'_');
    return kPath + QStringLiteral("/request/") + sender + u'/' + token;
}

// Callers subscribe before they send the request, because the Response may arrive before the
// method's own reply. Only one path is followed at a time: the earlier subscription is dropped, so
// the answer to a superseded request no longer reaches onResponse().
void PortalGlobalShortcut::listenForResponse(const QString &path)
{
    QDBusConnection &bus = m_bus;
    if (!m_requestPath.isEmpty())
        bus.disconnect(kService, m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                       SLOT(onResponse(uint, QVariantMap)));
    m_requestPath = path;
    bus.connect(kService, path, kRequestInterface, QStringLiteral("Response"), this,
                SLOT(onResponse(uint, QVariantMap)));
}

// True means that the request is under way, not that the shortcut works; that comes with bound().
// Several calls during a running step collapse into one, since only the last trigger is kept.
bool PortalGlobalShortcut::bind(const QKeySequence &sequence)
{
    QDBusConnection &bus = m_bus;
    if (!bus.isConnected())
        return false;
    m_trigger = triggerForSequence(sequence);
    m_bindPending = true;
    if (m_step != Step::None)
        return true; // the running step binds when it ends
    // An open session is used again, so a changed sequence needs just another BindShortcuts.
    if (!m_session.isEmpty()) {
        sendBind();
        return true;
    }
    const QString token = QStringLiteral("typarium%1").arg(++m_tokenCounter);
    listenForResponse(requestPath(token));
    bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), QStringLiteral("typarium_session")}};
    m_step = Step::CreatingSession;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // A failed call brings no Response, so the step is reset and the failure reported here;
        // otherwise every later bind() would wait on a step that never ends.
        if (reply.isError()) {
            qWarning() << "The desktop portal opened no shortcut session:" << reply.error().message();
            m_step = Step::None;
            m_bindPending = false;
            emit bound(false);
        } else if (reply.value().path() != m_requestPath) {
            listenForResponse(reply.value().path()); // an older portal names its own path
        }
    });
    return true;
}

void PortalGlobalShortcut::sendBind()
{
    // Cleared before the request goes out, so that a bind() arriving while this one runs can set
    // it again and onResponse() sends the newer trigger.
    m_bindPending = false;
    QDBusConnection &bus = m_bus;
    const QString token = QStringLiteral("typarium%1").arg(++m_tokenCounter);
    listenForResponse(requestPath(token));
    PortalShortcutEntry entry;
    entry.id = QString::fromLatin1(kShortcutId);
    entry.properties.insert(QStringLiteral("description"), localizedString("Show Typarium"));
    if (!m_trigger.isEmpty())
        entry.properties.insert(QStringLiteral("preferred_trigger"), m_trigger);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(QList<PortalShortcutEntry>{entry})
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    m_step = Step::Binding;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            qWarning() << "The desktop portal bound no shortcut:" << reply.error().message();
            m_step = Step::None;
            emit bound(false);
        } else if (reply.value().path() != m_requestPath) {
            listenForResponse(reply.value().path());
        }
    });
}

void PortalGlobalShortcut::onResponse(uint response, const QVariantMap &results)
{
    // The step ends before any signal is emitted, so a slot on bound() that calls bind() again
    // finds no step running.
    const Step step = m_step;
    m_step = Step::None;
    if (step == Step::CreatingSession) {
        // The handle comes as a string (object paths in older portals).
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // The exact type is checked as well as the conversion, so a plain string takes the
        // toString() branch.
        m_session = handle.canConvert<QDBusObjectPath>() && handle.userType() == qMetaTypeId<QDBusObjectPath>()
                        ? handle.value<QDBusObjectPath>().path()
                        : handle.toString();
        // A response of 0 is success; without a handle there is still nothing to bind to, so that
        // counts as a failure too.
        if (response != 0 || m_session.isEmpty()) {
            m_session.clear();
            m_bindPending = false;
            emit bound(false);
            return;
        }
        if (m_bindPending)
            sendBind();
        return;
    }
    if (step == Step::Binding) {
        m_bound = response == 0;
        emit bound(m_bound);
        // A trigger that changed while this answer was awaited is sent now, after the result of
        // the older one was reported.
        if (m_bindPending)
            sendBind();
    }
}

void PortalGlobalShortcut::onActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong,
                                       const QVariantMap &)
{
    // The subscription covers the portal object as a whole, so the session and the id decide
    // whether the signal is ours.
    if (m_bound && session.path() == m_session && shortcutId == QLatin1String(kShortcutId))
        emit activated();
}

// Close is sent without waiting for a reply, which lets the destructor call this too. The emptied
// session handle makes the next bind() open a new session.
void PortalGlobalShortcut::release()
{
    QDBusConnection &bus = m_bus;
    if (!m_session.isEmpty() && bus.isConnected())
        bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                     QStringLiteral("Close")));
    m_session.clear();
    m_bound = false;
    m_bindPending = false;
    m_step = Step::None;
}

#include "server/session/vlserversessions.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserversession.h"

namespace {

QString pinKey(const QString &identifier)
{
    return QStringLiteral("serverLoginAddress_") + identifier;
}

} // namespace

VLServerSessions &VLServerSessions::shared()
{
    static VLServerSessions sessions;
    return sessions;
}

void VLServerSessions::setHooks(Hooks hooks)
{
    m_hooks = std::move(hooks);
}

VLServerSession *VLServerSessions::sessionWithDatabaseIdentifier(const QString &identifier) const
{
    for (const auto &session : m_sessions)
        if (session->databaseIdentifier() == identifier)
            return session.get();
    return nullptr;
}

VLServerSession *VLServerSessions::sessionForItem(const SourceItem *item) const
{
    const SpecialSet *server = item ? item->_serverItem() : nullptr;
    if (!server)
        return nullptr;
    for (const auto &session : m_sessions)
        if (session->serverItem().get() == server)
            return session.get();
    return nullptr;
}

QList<VLServerSession *> VLServerSessions::sessions() const
{
    QList<VLServerSession *> out;
    for (const auto &session : m_sessions)
        out.append(session.get());
    return out;
}

QString VLServerSessions::pinnedAddress(const QString &identifier)
{
    return UserDefaults::standardUserDefaults().stringForKey(pinKey(identifier));
}

void VLServerSessions::setPinnedAddress(const QString &identifier, const QString &address)
{
    UserDefaults::standardUserDefaults().setString(address, pinKey(identifier));
}

bool VLServerSessions::connectTo(const QString &host, unsigned short port, QString *error, bool select,
                                 VLServerSession **connected)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // A transport of its own asks the address which server answers there.
    VLSocketController probe(nullptr);
    probe.setLogXMLRequest(defaults.boolForKey(QStringLiteral("log_client_request")),
                           defaults.boolForKey(QStringLiteral("log_server_response")));
    const QString identifier = probe.connectWithHostnameOrIP(host, port, true);
    if (identifier.isEmpty()) {
        if (error)
            *error = probe.lastError().isEmpty() ? localizedString("The Server is not reachable") : probe.lastError();
        return false;
    }
    // A saved login belongs to the address where the server was first seen; anyone on the
    // network can announce a known identifier.
    const QString here = probe.address() + QLatin1Char(':') + QString::number(probe.port());
    const QString pinned = pinnedAddress(identifier);
    bool confirmed = true;
    if (pinned.isEmpty()) {
        setPinnedAddress(identifier, here);
    } else if (pinned != here) {
        const int answer = Prompt::current().alert(
            localizedString("Connect to Server"),
            localizedString("A server known from %1 now answers at %2. It may be another computer "
                            "using the same name. Its saved password is not sent there, and you are "
                            "not logged in automatically. Connect anyway?")
                .arg(pinned, here),
            {localizedString("Connect"), localizedString("Cancel")}, Prompt::Style::Warning);
        if (answer != 0) {
            if (error)
                *error = localizedString("Not connected.");
            return false;
        }
        confirmed = false;
    }

    VLServerSession *session = sessionWithDatabaseIdentifier(identifier);
    if (!session) {
        auto created = std::make_shared<VLServerSession>(SpecialSet::serverSetWithTitle(QString(), identifier),
                                                         identifier, confirmed);
        m_sessions.append(created);
        if (const auto controller = created->serverItem()->serverController())
            ServerListener::sharedController().addServer(controller);
        session = created.get();
    } else {
        session->setAddressConfirmed(confirmed);
    }
    if (!session->isConnected()) {
        if (session->socketController().connectWithHostnameOrIP(host, port, true).isEmpty()) {
            // Answer what happened instead of a success that shows nothing.
            if (error)
                *error = session->socketController().lastError().isEmpty()
                             ? localizedString("Unknown error")
                             : session->socketController().lastError();
            return false;
        }
        session->refreshServerInfoAndPerformAutologin(confirmed);
    }
    if (m_hooks.showServerItem)
        m_hooks.showServerItem(session->serverItem(), select);
    if (m_hooks.sessionChanged)
        m_hooks.sessionChanged(session);
    if (connected)
        *connected = session;
    return true;
}

void VLServerSessions::removeAll()
{
    const auto sessions = m_sessions;
    m_sessions.clear();
    for (const auto &session : sessions) {
        if (m_hooks.removeServerItem)
            m_hooks.removeServerItem(session->serverItem().get());
        ServerListener::sharedController().removeServer(session->controller());
    }
}

void VLServerSessions::logoutAllBecauseQuit()
{
    for (const auto &session : m_sessions)
        if (session->isLoggedIn())
            session->_sendLogoutCommandBecauseQuit();
}

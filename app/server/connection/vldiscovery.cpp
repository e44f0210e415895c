/*
 * Browses for services through the Avahi daemon on D-Bus and boils their many announcements down
 * to one address per server name. startListening() has the browser subscribe and create its browse
 * object; each announcement then lands in m_found, keyed by service name, which decides whether to
 * resolve it, keep it as a spare or ignore it. Answers and failures come back as signals that
 * update the same entry and either tell the server's address or try its next announcement. Avahi
 * signals that arrive before the browse object's path is known are queued and replayed, since that
 * path is what tells this browser's signals from another's.
 */
#include "server/connection/vldiscovery.h"

#include "server/connection/vlserverregistry.h"
#include "server/shared/vlsupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <algorithm>

namespace {

const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kAvahiServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kAvahiBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
constexpr int kUnspecified = -1; // any interface, any protocol
// Bounds only the blocking call in browse(); resolve() takes its limit from the caller.
constexpr int kCallTimeoutMs = 5000;

} // namespace

VLAvahiServiceBrowser::VLAvahiServiceBrowser(QDBusConnection bus, QObject *parent)
    : VLServiceBrowser(parent), m_bus(std::move(bus))
{
}

VLAvahiServiceBrowser::~VLAvahiServiceBrowser()
{
    // Without a path browse() never got its object, so the daemon holds nothing to free.
    if (m_browserPath.isEmpty())
        return;
    // The default system bus connection is shared by the process and outlives this object, so the
    // daemon is told explicitly that its browse object is done with.
    QDBusMessage free = QDBusMessage::createMethodCall(kAvahi, m_browserPath, kAvahiBrowser,
                                                       QStringLiteral("Free"));
    m_bus.send(free); // the reply is of no interest
}

bool VLAvahiServiceBrowser::browse(const QString &type)
{
    if (!m_bus.isConnected()) {
        m_error = tr("the system message bus cannot be reached");
        return false;
    }
    // A connection without a bus interface skips this check and goes straight to the call, which
    // then reports the failure itself.
    const QDBusConnectionInterface *busInterface = m_bus.interface();
    if (busInterface && !busInterface->isServiceRegistered(kAvahi).value()) {
        m_error = tr("the Avahi daemon is not running");
        return false;
    }
    // Subscribed before the browser exists: it may report at once.
    for (const auto &[name, slot] :
         {std::pair{"ItemNew", SLOT(onItemNew(QDBusMessage))},
          std::pair{"ItemRemove", SLOT(onItemRemove(QDBusMessage))},
          std::pair{"Failure", SLOT(onFailure(QDBusMessage))}})
        m_bus.connect(kAvahi, QString(), kAvahiBrowser, QString::fromLatin1(name), this, slot);

    QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kAvahiServer,
                                                       QStringLiteral("ServiceBrowserNew"));
    // Interface, protocol, type, domain, flags. Qt derives the D-Bus signature from the C++ types,
    // here "iissu", so the flags must stay unsigned: a plain 0 would send "iissi", which doesn't
    // match the method.
    call << kUnspecified << kUnspecified << type << QString() << 0u;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        m_error = tr("the Avahi daemon refused to browse (%1)").arg(reply.errorMessage());
        return false;
    }
    // The path must be set before the replay below, or the handlers would queue the same messages
    // again.
    m_browserPath = reply.arguments().first().value<QDBusObjectPath>().path();
    if (m_browserPath.isEmpty())
        m_browserPath = reply.arguments().first().toString();
    // The list is emptied first and a local copy walked, so a handler that appends to m_early
    // cannot disturb the loop. The order of arrival is kept: an item that came and went early is
    // found, then removed.
    const QList<QDBusMessage> early = std::exchange(m_early, {});
    for (const QDBusMessage &message : early) {
        if (message.member() == QLatin1String("ItemNew"))
            onItemNew(message);
        else if (message.member() == QLatin1String("ItemRemove"))
            onItemRemove(message);
        else
            onFailure(message);
    }
    return true;
}

// Reads the five leading arguments that ItemNew and ItemRemove share; later ones, such as
// ItemNew's flags, are ignored. With fewer than five it answers false and leaves the service
// untouched.
bool VLAvahiServiceBrowser::serviceFromMessage(const QDBusMessage &message, VLServiceName *service)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 5)
        return false;
    service->interfaceIndex = args.at(0).toInt();
    service->protocol = args.at(1).toInt();
    service->name = args.at(2).toString();
    service->type = args.at(3).toString();
    service->domain = args.at(4).toString();
    return true;
}

void VLAvahiServiceBrowser::onItemNew(const QDBusMessage &message)
{
    if (m_browserPath.isEmpty()) {
        m_early.append(message);
        return;
    }
    VLServiceName service;
    // The subscription names no object path, so signals of other browse objects can arrive here
    // too and are dropped by this comparison.
    if (message.path() == m_browserPath && serviceFromMessage(message, &service))
        emit serviceFound(service);
}

void VLAvahiServiceBrowser::onItemRemove(const QDBusMessage &message)
{
    // Removals take the same queue as finds; handled at once, an early removal would overtake the
    // find it belongs to.
    if (m_browserPath.isEmpty()) {
        m_early.append(message);
        return;
    }
    VLServiceName service;
    if (message.path() == m_browserPath && serviceFromMessage(message, &service))
        emit serviceRemoved(service);
}

void VLAvahiServiceBrowser::onFailure(const QDBusMessage &message)
{
    if (m_browserPath.isEmpty()) {
        m_early.append(message);
        return;
    }
    if (message.path() != m_browserPath)
        return;
    const QString error = message.arguments().isEmpty() ? QString() : message.arguments().first().toString();
    emit failed(tr("browsing failed (%1)").arg(error));
}

void VLAvahiServiceBrowser::resolve(const VLServiceName &service, int timeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kAvahi, QStringLiteral("/"), kAvahiServer,
                                                       QStringLiteral("ResolveService"));
    // The service goes back exactly as announced, interface and protocol included, so each
    // announcement is resolved on its own network. The unspecified value after the domain accepts
    // an address of either protocol.
    call << service.interfaceIndex << service.protocol << service.name << service.type
         << service.domain << kUnspecified << 0u;
    // The call doesn't block, and the watcher is a child of this browser, so no answer is
    // delivered once the browser is gone.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, timeoutMs), this);
    // The service is captured by value: listeners get back the name they asked with, not the one
    // in the reply.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, service] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        const QList<QVariant> args = reply.arguments();
        // Address and port are arguments 7 and 8, hence at least nine. Error replies, a timeout
        // among them, end here as well.
        if (reply.type() != QDBusMessage::ReplyMessage || args.size() < 9) {
            emit resolveFailed(service, reply.errorMessage());
            return;
        }
        VLResolvedAddress address;
        address.interfaceIndex = args.at(0).toInt();
        address.address = args.at(7).toString();
        address.port = quint16(args.at(8).toUInt());
        emit resolved(service, address);
    });
}

VLDiscovery::VLDiscovery(std::unique_ptr<VLServiceBrowser> browser, QObject *parent)
    : QObject(parent), m_browser(std::move(browser))
{
    if (!m_browser)
        return;
    // The name is left out because it is already the key into m_found, and the type because only
    // one is browsed for.
    const auto same = [](const VLServiceName &a, const VLServiceName &b) {
        return a.interfaceIndex == b.interfaceIndex && a.protocol == b.protocol && a.domain == b.domain;
    };
    connect(m_browser.get(), &VLServiceBrowser::serviceFound, this, [this, same](const VLServiceName &service) {
        if (!isUsableServiceName(service.name))
            return;
        // Creates the entry at a server's first announcement.
        Found &found = m_found[service.name];
        const auto known = std::find_if(found.announcements.begin(), found.announcements.end(),
                                        [&](const VLServiceName &other) { return same(other, service); });
        if (known == found.announcements.end()) {
            found.announcements.append(service);
        } else if (!found.resolving) {
            // The same announcement once more: the server announces itself anew.
            found.announcements.erase(known);
            // Moved to the front with tried back at 0, it is the next one resolved. With [A, B]
            // already reported, B coming again gives [B, A]; B is resolved and tried becomes 1,
            // leaving A as the spare.
            found.announcements.prepend(service);
            found.reported = false;
            found.tried = 0;
        }
        // One resolution per server at a time, and none once it is reported: further announcements
        // just wait in the list as spares. After a lone failed announcement tried is 1, so a
        // second one makes the size 2 and is resolved at index 1.
        if (found.resolving || found.reported || found.tried >= found.announcements.size())
            return;
        // Set before the call, so that a browser answering from within resolve() finds the entry
        // up to date.
        found.resolving = true;
        m_browser->resolve(found.announcements.at(found.tried++), kResolveTimeoutMs);
    });
    connect(m_browser.get(), &VLServiceBrowser::resolved, this,
            [this](const VLServiceName &service, const VLResolvedAddress &address) {
                if (!isUsableServiceName(service.name) || address.address.isEmpty() || address.port == 0)
                    return;
                // An answer for a server no longer announced is still told, as it came.
                const auto it = m_found.find(service.name);
                if (it != m_found.end()) {
                    it->resolving = false;
                    if (it->reported)
                        return;
                    // Lets one answer through per round; only a repeated announcement or a new
                    // entry clears it.
                    it->reported = true;
                }
                emit serverResolved(service.name, address);
            });
    // A failed resolution tries the server's next announcement, else waits until it is found
    // again; the log says which.
    connect(m_browser.get(), &VLServiceBrowser::resolveFailed, this,
            [this](const VLServiceName &service, const QString &error) {
        qInfo("%s", qPrintable(tr("The font server \u201C%1\u201D was found but could not be reached: %2")
                                   .arg(service.name, error)));
        const auto it = m_found.find(service.name);
        // The server's last announcement went while it was being resolved, so there is nothing
        // left to try.
        if (it == m_found.end())
            return;
        it->resolving = false;
        // With two announcements the first failure leaves tried at 1, below 2, and the second is
        // resolved; if that fails too, 2 is not below 2 and the server waits for its next find.
        if (!it->reported && it->tried < it->announcements.size()) {
            it->resolving = true;
            m_browser->resolve(it->announcements.at(it->tried++), kResolveTimeoutMs);
        }
    });
    connect(m_browser.get(), &VLServiceBrowser::serviceRemoved, this, [this, same](const VLServiceName &service) {
        if (!isUsableServiceName(service.name))
            return;
        const auto it = m_found.find(service.name);
        if (it != m_found.end()) {
            it->announcements.removeIf([&](const VLServiceName &known) { return same(known, service); });
            // Keeps tried within the shorter list. With two announcements both tried and one
            // withdrawn, it drops from 2 to 1, so a later one appended at index 1 still gets its
            // turn.
            it->tried = std::min(it->tried, int(it->announcements.size()));
            if (!it->announcements.isEmpty())
                return; // still announced elsewhere
            // Erased before the signal, so a server that comes back starts with a fresh entry.
            m_found.erase(it);
        }
        emit serverRemoved(service.name);
    });
    connect(m_browser.get(), &VLServiceBrowser::failed, this, [this](const QString &error) {
        // Cleared so that startListening() can browse again.
        m_listening = false;
        setUnavailable(error);
    });
}

VLDiscovery::~VLDiscovery() = default;

bool VLDiscovery::isUsableServiceName(const QString &name)
{
    // The name comes off the network and becomes the server's identifier, so all four service
    // handlers above apply this test before using it.
    return PathComponent::fromString(name.toStdString()).has_value();
}

bool VLDiscovery::startListening()
{
    // False here means nothing new was started, not that discovery failed; no reason is recorded
    // and no signal sent.
    if (m_listening)
        return false;
    if (!m_browser) {
        setUnavailable(tr("no service browser"));
        return false;
    }
    if (!m_browser->browse(QString::fromLatin1(VLServerRegistry::kServiceType))) {
        setUnavailable(m_browser->errorString());
        return false;
    }
    m_listening = true;
    m_unavailable.clear();
    return true;
}

void VLDiscovery::setUnavailable(const QString &reason)
{
    // The bare reason is kept for unavailableReason(); the log and the signal get the whole
    // sentence.
    m_unavailable = reason;
    const QString line = tr("Font server discovery is unavailable: %1; servers typed in by address still work.").arg(reason);
    qInfo("%s", qPrintable(line));
    emit unavailable(line);
}

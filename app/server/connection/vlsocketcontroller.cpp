/*
 * Sends requests to one font server and decides what their outcome means for the application. An
 * address has to be set first by setAddresses or connectWithHostnameOrIP; a request without a
 * connection of its own then gets a new one from connection(). sendRequest leads through
 * applyOutcomeRules to _sendRequest, which writes, reads and checks who answered, while the rules
 * around it tell the delegate about a lost server and may repeat a request once. Address,
 * identifier, log switches, timing and last error are shared between threads under m_lock, which
 * is let go before network waits and delegate calls. Heartbeat probes run on threads of their own,
 * kept in a separate list with its own lock.
 */
#include "server/connection/vlsocketcontroller.h"

#include "additions/localization.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"
#include "server/connection/vlcallerwait.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlsupport.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

double VLClock::now() const
{
    using namespace std::chrono;
    // A steady clock does not jump when the system time is set, so differences between two
    // readings can be relied on; a single reading has no meaning as a date.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void VLClock::sleep(double seconds) const
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::shared_ptr<VLClock> VLClock::system()
{
    static const auto clock = std::make_shared<VLClock>();
    return clock;
}

namespace {

// The transport keeps the address alive for as long as a connection to it is open.
struct HeldConnection
{
    // The connection is given this->address because the parameter of the same name has been moved
    // from by then.
    HeldConnection(std::shared_ptr<const SocketAddress> address, bool log,
                   const VLSocketConnection::Timing &timing, std::shared_ptr<VLRequestCancel::State> wait)
        : address(std::move(address)), connection(this->address.get(), log, timing, std::move(wait))
    {
    }
    // The order of these two members matters: the address is built first, as the connection
    // already connects in its constructor, and is destroyed last.
    std::shared_ptr<const SocketAddress> address;
    VLSocketConnection connection;
};

// Identifiers name files and preference keys: only a single path component is taken.
std::string acceptedIdentifier(const std::string &value)
{
    // Gives the value back unchanged or an empty string, which the callers treat like an
    // identifier that was not sent.
    return PathComponent::fromString(value) ? value : std::string();
}

} // namespace

VLSocketController::VLSocketController(VLSocketControllerDelegate *delegate)
    : m_delegate(delegate), m_clock(VLClock::system())
{
}

VLSocketController::~VLSocketController()
{
    // The probes use this object, so each thread has to end before the members go. With the system
    // clock a probe sleeps one second and may try to connect for three, so this can take about
    // four seconds. The probes do not take m_probeLock themselves, so joining them under it cannot
    // block.
    std::lock_guard guard(m_probeLock);
    for (Probe &probe : m_probes)
        probe.thread.join();
}

void VLSocketController::setLogXMLRequest(bool requests, bool responses)
{
    std::lock_guard guard(m_lock);
    m_logXmlRequest = requests;
    m_logXmlResponse = responses;
}

std::string VLSocketController::_databaseIdentifier() const
{
    std::lock_guard guard(m_lock);
    return m_databaseIdentifier;
}

QString VLSocketController::databaseIdentifier() const
{
    const std::string identifier = _databaseIdentifier();
    const QString text = QString::fromUtf8(identifier);
    // Text that does not survive the way to QString and back was not valid UTF-8 and would name
    // another database, so an empty string is given instead.
    return text.toUtf8() == QByteArray::fromStdString(identifier) ? text : QString(QLatin1String(""));
}

void VLSocketController::deleteAddressAndSetToNULL()
{
    // Connections already open hold their own reference to the address and are not disturbed by
    // this.
    std::lock_guard guard(m_lock);
    m_address.reset();
    m_addressString.clear();
}

bool VLSocketController::setAddresses(const std::vector<std::string> &records, bool connect)
{
    {
        std::lock_guard guard(m_lock);
        m_manuallyAddded = false;
    }
    deleteAddressAndSetToNULL();
    std::shared_ptr<const SocketAddress> taken;
    // The records are raw socket addresses told apart by their size: 16 bytes for IPv4, 28 for
    // IPv6. The first IPv4 record wins even when an IPv6 one stands before it.
    for (const std::string &record : records)
        if (record.size() == 16) {
            const auto *bytes = reinterpret_cast<const unsigned char *>(record.data());
            in_addr address;
            std::memcpy(&address, bytes + 4, 4);
            // The port lies in bytes 2 and 3, high byte first: 0x1F 0x90 gives 8080. The address
            // bytes are copied as they are, since they are in network order already.
            taken = std::make_shared<Ipv4Address>(address, (bytes[2] << 8) | bytes[3]);
            break;
        }
    if (!taken)
        for (const std::string &record : records)
            if (record.size() == 28) {
                qInfo("IPv6 address found in bonjour-addresses.");
                const auto *bytes = reinterpret_cast<const unsigned char *>(record.data());
                in6_addr address;
                // In an IPv6 record four bytes of flow information follow the port, so the address
                // starts at byte 8.
                std::memcpy(&address, bytes + 8, 16);
                taken = std::make_shared<Ipv6Address>(address, (bytes[2] << 8) | bytes[3]);
                break;
            }
    if (!taken)
        return false;
    {
        std::lock_guard guard(m_lock);
        m_address = taken;
    }
    // Without connect, true only says that an address was taken. With it the server must also have
    // identified itself; a null string stands for failure.
    return !connect || !_setTitleAndReturnDatabaseIdentifier().isNull();
}

QString VLSocketController::connectWithHostnameOrIP(const QString &host, unsigned short port, bool connect)
{
    {
        std::lock_guard guard(m_lock);
        m_manuallyAddded = true;
    }
    deleteAddressAndSetToNULL();
    // The old address is gone by now, so a call that fails here or at the name lookup leaves the
    // controller without one, and hasValidAddress() answers false.
    if (port == 0) {
        _setLastError(localizedString("Invalid port").toStdString());
        return {};
    }
    const QByteArray hostBytes = host.toUtf8();
    std::shared_ptr<const SocketAddress> address;
    in_addr v4;
    in6_addr v6;
    // Numeric addresses are recognised first and need no lookup. Names are resolved to IPv4 only,
    // and the first result is taken. No service is passed to the lookup, so the port comes from
    // the caller.
    if (::inet_pton(AF_INET, hostBytes.constData(), &v4) == 1) {
        address = std::make_shared<Ipv4Address>(v4, port);
    } else if (::inet_pton(AF_INET6, hostBytes.constData(), &v6) == 1) {
        address = std::make_shared<Ipv6Address>(v6, port);
    } else {
        // The name service may take its time: never on the main thread.
        const bool resolved = VLCallerWait::run([&] {
            addrinfo hints{};
            hints.ai_family = AF_INET;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *found = nullptr;
            if (hostBytes.isEmpty() || ::getaddrinfo(hostBytes.constData(), nullptr, &hints, &found) != 0
                || !found)
                return false;
            v4 = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr;
            ::freeaddrinfo(found);
            return true;
        });
        if (!resolved) {
            _setLastError(localizedString("Could not resolve \"%s\"")
                              .replace(QLatin1String("%s"), host)
                              .toStdString());
            return {};
        }
        address = std::make_shared<Ipv4Address>(v4, port);
    }
    {
        std::lock_guard guard(m_lock);
        m_address = address;
        // Keeps what was entered, so that address() shows the host name and not the number it was
        // resolved to.
        m_addressString = hostBytes.toStdString();
    }
    if (!connect)
        return {};
    return _setTitleAndReturnDatabaseIdentifier();
}

std::shared_ptr<VLXMLParser> VLSocketController::identify()
{
    VLXMLCreator request(3, clientInformation());
    std::shared_ptr<VLXMLParser> reply = sendRequest(request);
    return reply && reply->statusCode() == 1 ? reply : nullptr;
}

QString VLSocketController::_setTitleAndReturnDatabaseIdentifier()
{
    const std::shared_ptr<VLXMLParser> reply = identify();
    if (!reply)
        return {};
    // The delegate gets the reply before the identifier is checked, so it also sees a reply whose
    // identifier is then turned down.
    if (m_delegate)
        onMainThread([this, reply] { m_delegate->setTitleAndReturnDatabaseIdentifierWithResponse(*reply); },
                     true);
    const std::string identifier = acceptedIdentifier(reply->information()->stringForKey("databaseIdentifier"));
    if (identifier.empty())
        return {};
    {
        std::lock_guard guard(m_lock);
        // If an identifier was known before, _sendRequest has already compared the two and dropped
        // a reply with another one. This call therefore does not move a controller from one
        // database to another.
        m_databaseIdentifier = identifier;
    }
    return QString::fromUtf8(identifier);
}

QString VLSocketController::address() const
{
    std::lock_guard guard(m_lock);
    if (!m_addressString.empty())
        return QString::fromUtf8(m_addressString);
    if (m_address)
        return QString::fromStdString(m_address->ConvertToString());
    return QStringLiteral("");
}

unsigned short VLSocketController::port() const
{
    std::lock_guard guard(m_lock);
    return m_address ? m_address->GetPort() : 0;
}

bool VLSocketController::hasValidAddress() const
{
    std::lock_guard guard(m_lock);
    return m_address != nullptr;
}

bool VLSocketController::manuallyAddded() const
{
    std::lock_guard guard(m_lock);
    return m_manuallyAddded;
}

QString VLSocketController::lastError() const
{
    std::lock_guard guard(m_lock);
    return QString::fromUtf8(m_lastError);
}

void VLSocketController::_setLastError(const std::string &text)
{
    std::lock_guard guard(m_lock);
    m_lastError = text;
}

void VLSocketController::setClock(std::shared_ptr<VLClock> clock)
{
    std::lock_guard guard(m_lock);
    // Null brings back the system clock, so a probe can use its copy without a check.
    m_clock = clock ? std::move(clock) : VLClock::system();
}

void VLSocketController::setConnectionTiming(const VLSocketConnection::Timing &timing)
{
    std::lock_guard guard(m_lock);
    m_timing = timing;
}

std::shared_ptr<VLSocketConnection> VLSocketController::connection()
{
    VLSocketConnection::Timing timing;
    {
        std::lock_guard guard(m_lock);
        timing = m_timing;
    }
    // After abandonRequests() no ordinary request gets a connection any more.
    // sendRequestBeforeClosing calls openConnection directly and so is not held back by this.
    if (m_abandoned)
        return nullptr;
    return openConnection(timing);
}

std::shared_ptr<VLSocketConnection> VLSocketController::openConnection(VLSocketConnection::Timing timing)
{
    // The hidden preference "serverReplyDeadline" (seconds) shortens the time a reply may take.
    const qint64 cap = UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("serverReplyDeadline"));
    // The preference can only shorten: 30 replaces the default of 120 seconds, 300 changes
    // nothing, and 0 or a negative number is ignored.
    if (cap > 0 && double(cap) < timing.wholeReply)
        timing.wholeReply = double(cap);
    std::shared_ptr<const SocketAddress> address;
    bool log;
    {
        std::lock_guard guard(m_lock);
        address = m_address;
        log = m_logXmlResponse;
    }
    if (!address)
        return nullptr;
    // A connection opened where the user may cancel belongs to that wait.
    auto held = std::make_shared<HeldConnection>(address, log, timing, VLRequestCancel::stateFor(this));
    if (!held->connection.isConnected()) {
        const std::string error = held->connection.lastErrorString();
        _setLastError(QString::fromUtf8(error).toUtf8().toStdString() == error ? error : std::string());
        return nullptr;
    }
    // The pointer handed out points to the connection but owns the whole HeldConnection, so the
    // address lives until the last user of the connection lets go.
    return track(std::shared_ptr<VLSocketConnection>(held, &held->connection));
}

std::shared_ptr<VLSocketConnection> VLSocketController::track(std::shared_ptr<VLSocketConnection> connection)
{
    std::lock_guard guard(m_lock);
    // The list holds weak pointers and does not keep a connection open. Ended ones are cleared out
    // whenever a new one is added, which keeps the list from growing with the number of requests.
    m_open.erase(std::remove_if(m_open.begin(), m_open.end(), [](const auto &weak) { return weak.expired(); }),
                 m_open.end());
    m_open.push_back(connection);
    return connection;
}

void VLSocketController::abandonRequests()
{
    // The flag comes first, so that connection() opens nothing new while the list is gone through.
    // The strong references gathered below keep each connection alive until abandon() has
    // returned, and abandon() runs without m_lock.
    m_abandoned = true;
    std::vector<std::shared_ptr<VLSocketConnection>> open;
    {
        std::lock_guard guard(m_lock);
        for (const auto &weak : m_open)
            if (auto connection = weak.lock())
                open.push_back(std::move(connection));
        m_open.clear();
    }
    for (const auto &connection : open)
        connection->abandon();
}

std::shared_ptr<VLXMLParser> VLSocketController::sendRequestBeforeClosing(const VLXMLCreator &request, double seconds)
{
    VLSocketConnection::Timing timing;
    {
        std::lock_guard guard(m_lock);
        timing = m_timing;
    }
    // The limits are only lowered, each one separately: with 1 second, connecting, waiting in
    // silence and probing may take up to a second each. Without extensions the first silent
    // deadline ends the wait, after one probe. The request then goes past applyOutcomeRules, so a
    // failure does not report the server as disconnected.
    timing.connectTimeout = std::min(timing.connectTimeout, seconds);
    timing.replyDeadline = std::min(timing.replyDeadline, seconds);
    timing.probeTimeout = std::min(timing.probeTimeout, seconds);
    timing.wholeReply = std::min(timing.wholeReply, seconds);
    timing.maxExtensions = 0;
    const std::shared_ptr<VLSocketConnection> connection = openConnection(timing);
    if (!connection)
        return nullptr;
    return _sendRequest(request, connection, false);
}

VLXMLParser::Limits VLSocketController::replyLimitsForRequest(int requestCode)
{
    VLXMLParser::Limits limits;
    // refusalMessage asks for the same limits again in order to name them to the user, so a
    // request code with limits of its own has to be listed here and not at the place of the call.
    switch (requestCode) {
    case 402: case 403: case 410: case 750:
        limits.maxListItems = kMaxListedContainers;
        limits.maxItems = kMaxListedItems;
        limits.maxMessageBytes = kMaxContainerListBytes;
        break;
    default:
        break;
    }
    return limits;
}

namespace {

// The reply a refused one stands in for: status 0, the refusal's code and the message.
std::shared_ptr<VLXMLParser> refusalReply(const QString &message)
{
    const QByteArray xml = QByteArrayLiteral("<?xml version=\"1.0\"?>\n<response><status><code>0</code><errorCode>")
                           + QByteArray::number(VLSocketController::kRefusedReplyErrorCode)
                           + QByteArrayLiteral("</errorCode><errorDescription>") + message.toHtmlEscaped().toUtf8()
                           + QByteArrayLiteral("</errorDescription></status><information/><data/></response>");
    auto reply = std::make_shared<VLXMLParser>();
    if (!reply->parseXML(xml.constData(), size_t(xml.size()), false))
        return nullptr;
    return reply;
}

// Why a reply was not taken, as the user reads it.
QString refusalMessage(int requestCode, VLSocketConnection::Refusal kind, const std::string &reason)
{
    using Refusal = VLSocketConnection::Refusal;
    if (kind == Refusal::Unreadable)
        return localizedString("The server's reply cannot be read: %1.").arg(QString::fromUtf8(reason));
    // Here the reason is not a sentence but the number of seconds that readReply wrote into it,
    // such as 120.
    if (kind == Refusal::TooSlow)
        return localizedString("The server's reply did not arrive within %1 seconds, although the server "
                               "kept sending; Typarium stopped waiting.")
            .arg(QString::fromStdString(reason));
    const VLXMLParser::Limits limits = VLSocketController::replyLimitsForRequest(requestCode);
    QString why;
    // Which limit was exceeded is read from the wording of the reason, so a change to the parser's
    // error texts can change the message shown. The text ProcessData gives for an endless message
    // holds neither word and leads to the one about megabytes.
    if (reason.find("list") != std::string::npos)
        why = localizedString("The server sent a list of more than %1 entries.")
                  .arg(QLocale().toString(qulonglong(limits.maxListItems)));
    else if (reason.find("records") != std::string::npos)
        why = localizedString("The server sent a reply of more than %1 records.")
                  .arg(QLocale().toString(qulonglong(limits.maxItems)));
    else
        why = localizedString("The server sent a reply of more than %1 MB.")
                  .arg(QLocale().toString(qulonglong(limits.maxMessageBytes / (1024 * 1024))));
    return why + QLatin1Char(' ')
           + localizedString("Typarium did not take it: the fonts and sets stay as they were.");
}

} // namespace

bool VLSocketController::tryToConnect()
{
    return connection() != nullptr;
}

void VLSocketController::onMainThread(std::function<void()> work, bool wait)
{
    QObject *context = m_delegate ? m_delegate->mainThreadContext() : nullptr;
    // The work runs right here when there is no main thread to hand it to or when this is the main
    // thread already; a blocking call queued to one's own thread would wait for itself for ever.
    // Without wait the work runs later, so it must not refer to local variables of the caller.
    if (!context || VLCallerWait::onMainThread() || !QCoreApplication::instance()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(work),
                              wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

std::shared_ptr<VLXMLParser> VLSocketController::_sendRequest(
    const VLXMLCreator &request, const std::shared_ptr<VLSocketConnection> &connection, bool logXML)
{
    if (!connection)
        return nullptr;
    bool logRequests, logResponses;
    {
        std::lock_guard guard(m_lock);
        logRequests = m_logXmlRequest;
        logResponses = m_logXmlResponse;
    }
    // Logging asked for by this one call is switched off again after the reply, as the connection
    // may be used for further requests.
    const bool forcedResponseLog = !logResponses && logXML;
    if (forcedResponseLog)
        connection->logResponses = true;
    const bool log = logRequests || logXML;
    if (log) {
        const std::string line = TIMESTAMP() + " XML-REQUESTLOG: \n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    const int code = request.requestCode();
    // These two requests may take as long as the server needs while it still accepts probes. The
    // value is set for every request, so a connection used again does not keep it from the one
    // before.
    connection->noTimeLimit = code == 1305 || code == 1326;
    connection->setReplyLimits(replyLimitsForRequest(code));
    // The wait for a reply never blocks the main thread.
    std::shared_ptr<VLXMLParser> reply = VLCallerWait::run([&]() -> std::shared_ptr<VLXMLParser> {
        if (!request.SendXMLRepresentationToSocket(connection, code, 0, log))
            return nullptr;
        return connection->readData();
    });
    if (forcedResponseLog)
        connection->logResponses = false;
    if (!reply) {
        _setLastError(connection->lastErrorString());
        // A reply that was refused shows that the server is there, so the caller gets an
        // explanation with status 0. Other failures give null, which applyOutcomeRules takes as a
        // lost server.
        if (connection->refusal() != VLSocketConnection::Refusal::None && !connection->wasAbandoned())
            return refusalReply(refusalMessage(code, connection->refusal(), connection->refusedReply()));
        return nullptr;
    }
    // An absent identifier says nothing about the server: only another one counts.
    const std::string identifier = acceptedIdentifier(reply->information()->stringForKey("databaseIdentifier"));
    if (identifier.empty())
        return checkedRequestId(code, std::move(reply));
    bool changed = false;
    {
        std::lock_guard guard(m_lock);
        // The first identifier seen is adopted. If "a" is held and "b" arrives, another database
        // answers at this address, and its reply must not be taken for an answer from the known
        // one.
        if (m_databaseIdentifier.empty())
            m_databaseIdentifier = identifier;
        else
            changed = m_databaseIdentifier != identifier;
    }
    // The lock is free again here, as address() and port() take it themselves. The null returned
    // afterwards makes applyOutcomeRules report the server as disconnected too.
    if (changed) {
        if (m_delegate) {
            const QString address = this->address();
            const unsigned short port = this->port();
            onMainThread([this, address, port] { m_delegate->databaseIdentifierChanged(address, port); }, true);
        }
        return nullptr;
    }
    return checkedRequestId(code, std::move(reply));
}

std::shared_ptr<VLXMLParser> VLSocketController::checkedRequestId(int code, std::shared_ptr<VLXMLParser> reply)
{
    // A reply names the request it answers, when it names one: an answer to another request
    // says nothing about this one.
    if (!reply || reply->requestId() == 0 || reply->requestId() == code)
        return reply;
    return refusalReply(localizedString("The server answered another request (%1) instead of this one (%2).")
                            .arg(reply->requestId())
                            .arg(code));
}

std::shared_ptr<VLXMLParser> VLSocketController::sendRequest(
    const VLXMLCreator &request, std::shared_ptr<VLSocketConnection> connection, bool logXML)
{
    return applyOutcomeRules(request, std::move(connection), logXML);
}

std::shared_ptr<VLXMLParser> VLSocketController::applyOutcomeRules(
    const VLXMLCreator &request, std::shared_ptr<VLSocketConnection> connection, bool logXML)
{
    if (m_abandoned)
        return nullptr;
    if (!connection)
        connection = this->connection();
    if (!connection) {
        // A connection the user gave up on says nothing about the server.
        if (m_delegate && !m_abandoned && !VLRequestCancel::cancelledFor(this))
            onMainThread([this] { m_delegate->setDisconnectedSelectAndRefresh(); }, true);
        return nullptr;
    }
    std::shared_ptr<VLXMLParser> reply = _sendRequest(request, connection, logXML);
    // An abandoned request tells nobody: the application is quitting.
    if (m_abandoned || connection->wasAbandoned())
        return nullptr;
    if (!reply) {
        if (m_delegate)
            onMainThread([this] { m_delegate->setDisconnectedSelectAndRefresh(); }, true);
        return nullptr;
    }
    const int status = reply->statusCode();
    // Both values count as an answer and go back to the caller without asking the delegate about a
    // repeat.
    if (status == 1 || status == 2) {
        if (request.requestCode() == 1202 && m_delegate)
            m_delegate->setLastValidOptionsResponse(reply);
        return reply;
    }
    if (request.requestCode() == 5 || !m_delegate || reply->errorCode() == kRefusedReplyErrorCode)
        return reply;
    // The repeat uses the same connection and goes straight to _sendRequest instead of through
    // these rules, so a request is sent twice at most.
    if (m_delegate->shouldTryToResendQueryFailedWithErrorCode(reply->errorCode(), request.requestCode()))
        return _sendRequest(request, connection, logXML);
    return reply;
}

std::shared_ptr<VLXMLParser> VLSocketController::downloadFile(const std::shared_ptr<VLFile> &file,
                                                          const std::string &folder, bool resourceFork,
                                                          std::shared_ptr<VLSocketConnection> connection)
{
    if (!file)
        return nullptr;
    // The file's fate is recorded on the connection, in receivedFilePath() and lastErrorString().
    // A caller who wants to know it passes a connection in; the reply returned only tells whether
    // the server agreed to send.
    if (!connection)
        connection = this->connection();
    if (!connection)
        return nullptr;
    // The connection refuses a name that is not a single plain component.
    if (!connection->setReceivingFile(file, folder, resourceFork))
        return nullptr;
    VLXMLCreator request(701, clientInformation());
    request.data()->setNewContainer()->setStringForKey(file->stringForKey("containerId"), "containerId");
    request.data()->setFile(file);
    std::shared_ptr<VLXMLParser> reply = sendRequest(request, connection);
    // A small file may have come in together with the reply, and then nothing is left to read.
    // Otherwise this second call fetches it; its result is not used, as it is null for a follow-up
    // read alone.
    if (reply && reply->statusCode() == 1 && connection->needsDataForIncomingFile())
        VLCallerWait::run([&] { connection->readData(); });
    return reply;
}

std::optional<std::string> VLSocketController::previewImageForFont(const VLPreviewFacts &facts, std::string *error)
{
    const auto fail = [error](const char *why) -> std::optional<std::string> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    VLXMLCreator request(facts.previewOnly ? 5556 : 5555, clientInformation());
    const std::string containerId = std::to_string(facts.containerId);
    const auto container = request.data()->setNewContainer();
    container->setStringForKey(containerId, "containerId");
    request.data()->setNewFile()->setStringForKey(containerId, "containerId");
    const VLMapObjectPtr info = container->addNewFontInfo();
    info->setStringForKey(containerId, "containerId");
    info->setStringForKey(facts.style, "style");
    info->setStringForKey(facts.psName, "psName");
    info->setStringForKey(facts.fullName, "fullName");
    info->setStringForKey(facts.familyName, "familyName");
    info->setStringForKey(facts.uniqueName, "uniqueName");
    info->setStringForKey(facts.familyName, "faceName");
    info->setIntForKey(facts.previewType, "previewType");
    info->setStringForKey(facts.text, "text");
    info->setBoolForKey(facts.tracking, "isTracking");
    info->setIntForKey(facts.trackingValue, "trackingvalue");
    info->setIntForKey(facts.height, "height");
    request.data()->setShowFontInfoInContainers(true);

    const std::shared_ptr<VLSocketConnection> connection = this->connection();
    if (!connection)
        return fail("The server cannot be reached");
    // The block is shared with the connection, which appends the picture to it. It has to be
    // announced before the request goes out, because the connection looks for the announcement at
    // the moment the reply is complete.
    auto block = std::make_shared<std::string>();
    connection->setReceivingMemory(block);
    const std::shared_ptr<VLXMLParser> reply = sendRequest(request, connection);
    if (!reply)
        return fail("The server did not answer");
    if (reply->statusCode() != 1)
        return fail("The server did not render a preview of this font");
    // With 5000 bytes announced and 3000 received before the line broke, the connection still
    // counts the picture as under way, so asking again after this call reveals the gap.
    if (connection->needsDataForIncomingFile())
        VLCallerWait::run([&] { connection->readData(); });
    // A length over the bound, or fewer bytes than announced, leave no picture.
    if (connection->needsDataForIncomingFile() || block->empty())
        return fail("The server's preview arrived incomplete");
    return std::move(*block);
}

std::shared_ptr<VLXMLParser> VLSocketController::uploadFileWithRequest(const VLXMLCreator &request,
                                                                   const std::string &zipped,
                                                                   std::shared_ptr<VLSocketConnection> connection)
{
    if (!connection)
        connection = this->connection();
    if (!connection)
        return nullptr;
    m_cancelDataTransfer = false;
    std::shared_ptr<VLXMLParser> reply = sendRequest(request, connection);
    // The data goes out only after the server has agreed with status 1. A missing reply is handed
    // to the alert as well, so the user hears of either failure.
    if (!reply || reply->statusCode() != 1) {
        VLServerAlertController::sharedController().alertWithResponse(reply, nullptr);
        return reply;
    }
    connection->writeDataWithLength(reinterpret_cast<const unsigned char *>(zipped.data()), long(zipped.size()));
    return reply;
}

void VLSocketController::heartbeatPing(const std::shared_ptr<VLHeartbeatTimer> &timer, bool watch)
{
    std::lock_guard guard(m_probeLock);
    // Probes that have ended leave the list.
    for (auto it = m_probes.begin(); it != m_probes.end();) {
        // The flag is the last thing a probe sets, so joining it here hardly waits, and a probe
        // still running does not hold up the beat. The join is required: destroying a std::thread
        // that was not joined ends the program.
        if (it->done->load()) {
            it->thread.join();
            it = m_probes.erase(it);
        } else {
            ++it;
        }
    }
    // Owned by both the list entry and the thread, so it stays valid for whichever needs it
    // longer.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Without a thread this beat goes unchecked; the next one tries again.
    std::thread probe;
    if (Threads::start(probe, [this, timer, done, watch] {
            _heartbeatPing(timer, watch);
            done->store(true);
        }))
        m_probes.push_back({std::move(probe), done});
}

void VLSocketController::_heartbeatPing(const std::shared_ptr<VLHeartbeatTimer> &timer, bool watch)
{
    std::shared_ptr<VLClock> clock;
    std::shared_ptr<const SocketAddress> address;
    {
        // Copies are taken so that the sleep and the probe run without the lock, and a change of
        // address meanwhile cannot pull the old one away.
        std::lock_guard guard(m_lock);
        clock = m_clock;
        address = m_address;
    }
    clock->sleep(1.0);
    // Looked at after the sleep, so a timer stopped during that second ends the probe without a
    // report.
    if (!timer || !timer->isValid())
        return;
    const double start = clock->now();
    // Having no address counts as not alive, just like a failed connect.
    const bool alive = address && VLSocketConnection::IsValidConnectionToAddressWithTimeout(address.get(), 3.0);
    if (alive)
        return;
    const double milliseconds = (clock->now() - start) * 1000.0;
    // Other probes still asleep with this timer then find it invalid and end quietly, which avoids
    // repeated reports of the same loss.
    timer->invalidate();
    if (!m_delegate)
        return;
    // Queued without waiting, because the destructor joins this thread: if it runs on the main
    // thread, a probe waiting for that thread would never end.
    onMainThread([this] { m_delegate->setDisconnectedAndRefresh(); }, false);
    const QString title = m_delegate->heartbeatTitle();
    // The time covers the connect attempt only. A refused connection gives a small number, an
    // unanswered one about 3000.
    std::fprintf(stderr, watch ? "Font server '%s' went away (%f ms)\n" : "FATAL ERROR: Invalid Heartbeat to '%s' (%f ms)\n",
                 (title.isEmpty() ? databaseIdentifier() : title).toUtf8().constData(), milliseconds);
}

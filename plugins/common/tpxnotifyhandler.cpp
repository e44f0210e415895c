#include "tpxnotifyhandler.h"

#include "korvel.h"
#include "replyfile.h"
#include "xmlparser.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>

#include <unistd.h>

namespace TPX {

namespace {

std::mutex identityLock;
HostIdentity currentIdentity;

std::mutex connectionLock;
DBusConnection *sharedConnection = nullptr;
// Counts the connections made: a bus name remembered on one means nothing on the next.
std::uint64_t connectionsMade = 0;

int retryAttempts = 20;
int retryPauseMilliseconds = 500;
// The application may be waiting for the user (an alert) before it answers.
constexpr int kReplyTimeoutMilliseconds = 5 * 60 * 1000;
// While a request waits, the application is asked every so often whether it answers at all:
// its process (the bus library answers for it, unless it is stopped) and its main thread,
// which also answers the requests and replies at once, also while it waits for the user.
// Silent for longer than these, it is stopped or hung, and the host goes on without it.
constexpr int kAliveIntervalMilliseconds = 1000;
constexpr int kProcessSilenceMilliseconds = 4000;
constexpr int kMainThreadSilenceMilliseconds = 15000;
constexpr const char *kNotAnsweringError = "com.velmora.Typarium.NotAnswering";

struct MessageDeleter
{
    void operator()(DBusMessage *message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageDeleter>;

bool isNoticeId(const char *eventId)
{
    return std::string(eventId) == "TFSC" || std::string(eventId) == "TSBC";
}

// Errors that mean the request never reached the application: sending again is safe.
bool deliveryFailed(const DBusError &error)
{
    static const char *const names[] = {DBUS_ERROR_SERVICE_UNKNOWN, DBUS_ERROR_NAME_HAS_NO_OWNER,
                                        DBUS_ERROR_DISCONNECTED, DBUS_ERROR_NO_SERVER,
                                        DBUS_ERROR_UNKNOWN_OBJECT, DBUS_ERROR_UNKNOWN_METHOD};
    for (const char *name : names)
        if (dbus_error_has_name(&error, name))
            return true;
    return false;
}

// The unique bus name of the application's connection, empty when it does not run.
std::string applicationOwner(DBusConnection *bus)
{
    Message call{dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS,
                                              "GetNameOwner")};
    const char *name = Bus::kService;
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID))
        return {};
    DBusError error;
    dbus_error_init(&error);
    Message reply{dbus_connection_send_with_reply_and_block(bus, call.get(), 5000, &error)};
    const char *owner = nullptr;
    std::string result;
    if (reply && dbus_message_get_args(reply.get(), &error, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID) && owner)
        result = owner;
    dbus_error_free(&error);
    return result;
}

std::string signalRule()
{
    return std::string("type='signal',sender='") + Bus::kService + "',interface='" + Bus::kInterface
           + "',member='FontLibraryChanged'";
}

// A request to the application's method `member`, null when it cannot be made.
Message requestCall(const char *member, const std::string &text)
{
    Message call{dbus_message_new_method_call(Bus::kService, Bus::kPath, Bus::kInterface, member)};
    const char *cls = "VTPX";
    const char *id = "****";
    const char *body = text.c_str();
    if (call
        && !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &cls, DBUS_TYPE_STRING, &id,
                                     DBUS_TYPE_STRING, &body, DBUS_TYPE_INVALID))
        call.reset();
    return call;
}

// The cleaned text of an answer to HandleEvent, empty when it has none.
std::string replyFromText(DBusMessage *answer)
{
    DBusError error;
    dbus_error_init(&error);
    const char *value = nullptr;
    std::string reply;
    if (dbus_message_get_args(answer, &error, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID)) {
        if (value && *value)
            reply = cleanReply(std::string(value));
    } else {
        Logger::log("TPXController-send",
                    std::string("unreadable answer: ") + (error.message ? error.message : ""));
    }
    dbus_error_free(&error);
    return reply;
}

// The cleaned text of an answer to HandleEventFd, empty when it has none or its file is not
// one the application makes.
std::string replyFromFile(DBusMessage *answer)
{
    DBusError error;
    dbus_error_init(&error);
    int fd = -1;
    std::string reply;
    if (!dbus_message_get_args(answer, &error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID)) {
        Logger::log("TPXController-send",
                    std::string("unreadable answer: ") + (error.message ? error.message : ""));
        dbus_error_free(&error);
        return reply;
    }
    std::string text, why;
    const bool read = ReplyFile::read(fd, text, why);
    ::close(fd);
    if (!read) {
        Logger::log("TPXController-send", "reply refused: " + why);
        return reply;
    }
    ReplyFile::makeBusText(text);
    if (!text.empty())
        reply = cleanReply(std::move(text));
    return reply;
}

} // namespace

void setHostIdentity(const HostIdentity &identity)
{
    std::lock_guard guard(identityLock);
    currentIdentity = identity;
}

HostIdentity hostIdentity()
{
    std::lock_guard guard(identityLock);
    return currentIdentity;
}

namespace Bus {

DBusConnection *connection()
{
    std::lock_guard guard(connectionLock);
    // A bus that went away is noticed only by reading from it.
    if (sharedConnection)
        dbus_connection_read_write(sharedConnection, 0);
    if (sharedConnection && !dbus_connection_get_is_connected(sharedConnection)) {
        dbus_connection_close(sharedConnection);
        dbus_connection_unref(sharedConnection);
        sharedConnection = nullptr;
    }
    if (!sharedConnection) {
        dbus_threads_init_default();
        DBusError error;
        dbus_error_init(&error);
        // A private connection: the host may use the session bus itself. The address is
        // read at each connection (libdbus would keep the first one it saw).
        const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (address && *address) {
            sharedConnection = dbus_connection_open_private(address, &error);
            if (sharedConnection && !dbus_bus_register(sharedConnection, &error)) {
                dbus_connection_close(sharedConnection);
                dbus_connection_unref(sharedConnection);
                sharedConnection = nullptr;
            }
        } else {
            sharedConnection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
        }
        if (!sharedConnection) {
            Logger::log("TPXController-bus", std::string("no session bus: ")
                                                 + (error.message ? error.message : ""));
            dbus_error_free(&error);
            return nullptr;
        }
        // A bus that goes away must not end the host process.
        dbus_connection_set_exit_on_disconnect(sharedConnection, false);
        ++connectionsMade;
    }
    return sharedConnection;
}

std::uint64_t connectionNumber()
{
    std::lock_guard guard(connectionLock);
    return connectionsMade;
}

std::string hostServiceName(const std::string &signature)
{
    uint32_t code = 0;
    for (size_t i = 0; i < 4; ++i)
        code = (code << 8) | (i < signature.size() ? static_cast<unsigned char>(signature[i]) : 0);
    char name[64];
    std::snprintf(name, sizeof name, "com.velmora.TypariumHost.h%08x", code);
    return name;
}

bool applicationIsRunning()
{
    DBusConnection *bus = connection();
    if (!bus)
        return false;
    DBusError error;
    dbus_error_init(&error);
    const bool owned = dbus_bus_name_has_owner(bus, kService, &error);
    dbus_error_free(&error);
    return owned;
}

void setRetryPolicy(int attempts, int pauseMilliseconds)
{
    retryAttempts = std::max(1, attempts);
    retryPauseMilliseconds = std::max(0, pauseMilliseconds);
}

} // namespace Bus

std::string replace_all_copy(const std::string &text, const std::string &search,
                             const std::string &replacement)
{
    return Korvel::replaceAllCopy(text, search, replacement);
}

std::string cleanReply(const std::string &reply) { return cleanReply(std::string(reply)); }

std::string cleanReply(std::string &&reply)
{
    // The lines move up over what is dropped, in the reply's own bytes: a reply of a few
    // hundred kilobytes is not copied again.
    constexpr std::string_view closing = "</cmd>";
    char *data = reply.data();
    const std::size_t size = reply.size();
    std::size_t read = reply.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::size_t write = 0;
    for (;;) {
        const std::size_t end = reply.find('\n', read);
        const std::size_t lineEnd = end == std::string::npos ? size : end;
        std::size_t length = lineEnd - read;
        if (length > closing.size() && std::string_view(data + lineEnd - closing.size(), closing.size()) == closing)
            length -= closing.size();
        if (write != read && length > 0)
            std::memmove(data + write, data + read, length);
        write += length;
        if (end == std::string::npos)
            break;
        read = end + 1;
    }
    reply.resize(write);
    // The application escapes its values; a bare "&" of an older one still parses, and
    // entities it wrote are not escaped a second time.
    if (reply.find('&') == std::string::npos)
        return std::move(reply);
    return Korvel::escapeBareAmpersands(reply);
}

void BasicTPXNotifyHandler::registerNotifier(ITPXChangeNotifier *notifier)
{
    std::lock_guard guard(m_toAddLock);
    m_notifiersToAdd.push_back(notifier);
}

void BasicTPXNotifyHandler::unregisterNotifier(ITPXChangeNotifier *notifier)
{
    std::lock_guard guard(m_toRemoveLock);
    m_notifiersToRemove.push_back(notifier);
}

void BasicTPXNotifyHandler::clearNotifiers()
{
    std::lock_guard guard(m_notifiersLock);
    m_notifiers.clear();
}

void BasicTPXNotifyHandler::notifiyAll(const std::string &notice)
{
    Korvel::IXmlParser::getInstance("LibXmlParser")->parseString(notice);
    std::deque<ITPXChangeNotifier *> toAdd, toRemove;
    {
        std::lock_guard guard(m_toAddLock);
        toAdd.swap(m_notifiersToAdd);
    }
    {
        std::lock_guard guard(m_toRemoveLock);
        toRemove.swap(m_notifiersToRemove);
    }
    std::deque<ITPXChangeNotifier *> current;
    {
        std::lock_guard guard(m_notifiersLock);
        // Additions first, so that a listener registered and removed since the last fan-out
        // ends up removed.
        for (ITPXChangeNotifier *notifier : toAdd)
            m_notifiers.push_back(notifier);
        for (ITPXChangeNotifier *notifier : toRemove) {
            const auto found = std::find(m_notifiers.begin(), m_notifiers.end(), notifier);
            if (found != m_notifiers.end())
                m_notifiers.erase(found);
        }
        current = m_notifiers;
    }
    for (ITPXChangeNotifier *notifier : current) {
        // A listener removed during this fan-out is not called after its removal.
        bool removed = false;
        {
            std::lock_guard guard(m_toRemoveLock);
            removed = std::find(m_notifiersToRemove.begin(), m_notifiersToRemove.end(), notifier)
                      != m_notifiersToRemove.end();
        }
        if (removed)
            continue;
        try {
            notifier->OnTPXNotify(notice);
        } catch (const std::exception &e) {
            // Nothing a listener throws may reach the host's event loop.
            Logger::log("TPXController-notifiyAll", e.what());
        } catch (...) {
            Logger::log("TPXController-notifiyAll", "unknown error in a listener");
        }
    }
}

BusTPXNotifyHandler::~BusTPXNotifyHandler() { end(); }

void BusTPXNotifyHandler::start()
{
    if (m_started)
        return;
    DBusConnection *bus = Bus::connection();
    if (!bus)
        return;
    DBusError error;
    dbus_error_init(&error);
    const std::string name = Bus::hostServiceName(hostIdentity().appName);
    const int result = dbus_bus_request_name(bus, name.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
    if (result == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
        || result == DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER)
        m_ownedName = name;
    else
        Logger::log("TPXController-start", "cannot own " + name + "; only the broadcast notices arrive");
    dbus_error_free(&error);
    dbus_bus_add_match(bus, signalRule().c_str(), &error);
    if (dbus_error_is_set(&error)) {
        Logger::log("TPXController-start", error.message ? error.message : "match refused");
        dbus_error_free(&error);
    }
    m_started = true;
}

void BusTPXNotifyHandler::end()
{
    if (!m_started)
        return;
    m_started = false;
    DBusConnection *bus = Bus::connection();
    if (!bus)
        return;
    DBusError error;
    dbus_error_init(&error);
    dbus_bus_remove_match(bus, signalRule().c_str(), &error);
    dbus_error_free(&error);
    if (!m_ownedName.empty()) {
        dbus_bus_release_name(bus, m_ownedName.c_str(), &error);
        dbus_error_free(&error);
        m_ownedName.clear();
    }
    // Notices that arrived meanwhile belong to the ended session.
    drain(0);
}

int BusTPXNotifyHandler::drain(int milliseconds)
{
    DBusConnection *bus = Bus::connection();
    if (!bus)
        return 0;
    dbus_connection_read_write(bus, milliseconds);
    // Notices that came while a request waited.
    int notices = m_heldNotices;
    m_heldNotices = 0;
    std::string owner;
    while (Message message{dbus_connection_pop_message(bus)})
        notices += handleIncoming(bus, message.get(), owner);
    dbus_connection_flush(bus);
    return notices;
}

int BusTPXNotifyHandler::handleIncoming(DBusConnection *bus, DBusMessage *m, std::string &owner)
{
    if (dbus_message_is_signal(m, Bus::kInterface, "FontLibraryChanged"))
        return m_started ? 1 : 0;
    if (dbus_message_get_type(m) != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return 0;
    int notices = 0;
    const bool ours = dbus_message_is_method_call(m, Bus::kHostInterface, "HandleEvent")
                      && dbus_message_has_path(m, Bus::kHostPath);
    const char *cls = nullptr;
    const char *id = nullptr;
    DBusError error;
    dbus_error_init(&error);
    const bool read = ours
                      && dbus_message_get_args(m, &error, DBUS_TYPE_STRING, &cls,
                                               DBUS_TYPE_STRING, &id, DBUS_TYPE_INVALID);
    dbus_error_free(&error);
    if (read && m_started && hostIdentity().eventClass == cls && isNoticeId(id)) {
        // Only the application speaks for the library.
        if (owner.empty())
            owner = applicationOwner(bus);
        const char *sender = dbus_message_get_sender(m);
        if (sender && !owner.empty() && owner == sender)
            ++notices;
        else
            Logger::log("TPXController-notice", "notice from another program ignored");
    }
    if (!dbus_message_get_no_reply(m)) {
        Message reply{read ? dbus_message_new_method_return(m)
                           : dbus_message_new_error(m, DBUS_ERROR_UNKNOWN_METHOD,
                                                    "Not a notice of this host")};
        if (reply)
            dbus_connection_send(bus, reply.get(), nullptr);
    }
    return notices;
}

DBusMessage *BusTPXNotifyHandler::callWatched(DBusConnection *bus, DBusMessage *call, DBusError *error)
{
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point at) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at).count();
    };
    const std::string owner = applicationOwner(bus);
    if (owner.empty()) {
        dbus_set_error_const(error, DBUS_ERROR_NAME_HAS_NO_OWNER, "Typarium does not run");
        return nullptr;
    }
    // Asked of the connection that holds the name now, so that no other program answers.
    const auto ask = [&](const char *interface, const char *member) -> dbus_uint32_t {
        Message ping{dbus_message_new_method_call(owner.c_str(), Bus::kPath, interface, member)};
        dbus_uint32_t serial = 0;
        if (!ping || !dbus_connection_send(bus, ping.get(), &serial))
            return 0;
        return serial;
    };
    const auto isReplyTo = [](DBusMessage *m, dbus_uint32_t serial) {
        const int type = dbus_message_get_type(m);
        return serial != 0 && (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR)
               && dbus_message_get_reply_serial(m) == serial;
    };
    struct Probe
    {
        const char *interface;
        const char *member;
        long long silence;
        dbus_uint32_t serial = 0;
        Clock::time_point answered = Clock::now();
        Clock::time_point asked = Clock::now();
    };
    Probe probes[] = {{DBUS_INTERFACE_PEER, "Ping", kProcessSilenceMilliseconds},
                      // An application without this method answers with an error: it runs.
                      {Bus::kInterface, "Ping", kMainThreadSilenceMilliseconds}};
    for (Probe &probe : probes)
        probe.serial = ask(probe.interface, probe.member);

    // The request goes out once the application has answered: one left with an application
    // that cannot take it would be acted on whenever it runs again.
    dbus_uint32_t request = 0;
    const auto started = Clock::now();
    std::string noticeOwner;
    for (;;) {
        dbus_connection_flush(bus);
        dbus_connection_read_write(bus, 50);
        if (!dbus_connection_get_is_connected(bus)) {
            dbus_set_error_const(error, DBUS_ERROR_DISCONNECTED, "The session bus went away");
            return nullptr;
        }
        while (Message message{dbus_connection_pop_message(bus)}) {
            DBusMessage *m = message.get();
            if (isReplyTo(m, request)) {
                if (dbus_set_error_from_message(error, m))
                    return nullptr;
                return message.release();
            }
            bool probed = false;
            for (Probe &probe : probes) {
                if (!isReplyTo(m, probe.serial))
                    continue;
                probe.answered = Clock::now();
                probe.serial = 0;
                probed = true;
            }
            if (!probed)
                m_heldNotices += handleIncoming(bus, m, noticeOwner);
        }
        if (request == 0 && probes[1].serial == 0 && probes[0].answered >= started
            && probes[1].answered >= started) {
            if (!dbus_connection_send(bus, call, &request)) {
                dbus_set_error_const(error, DBUS_ERROR_NO_MEMORY, "The request could not be sent");
                return nullptr;
            }
        }
        for (Probe &probe : probes) {
            if (since(probe.answered) > probe.silence) {
                Logger::log("TPXController-send", request ? "Typarium stopped answering; the host goes on"
                                                          : "Typarium does not answer; nothing was asked");
                m_notAnswering = true;
                dbus_set_error_const(error, kNotAnsweringError, "Typarium does not answer");
                return nullptr;
            }
            if (probe.serial == 0 && since(probe.asked) >= kAliveIntervalMilliseconds) {
                probe.serial = ask(probe.interface, probe.member);
                probe.asked = Clock::now();
            }
        }
        if (since(started) > kReplyTimeoutMilliseconds) {
            dbus_set_error_const(error, DBUS_ERROR_NO_REPLY, "Typarium did not answer in time");
            return nullptr;
        }
    }
}

bool BusTPXNotifyHandler::push()
{
    if (!m_started || drain(0) == 0)
        return false;
    notifiyAll(kFontChangedNotice);
    return true;
}

bool BusTPXNotifyHandler::pushWaiting(int milliseconds)
{
    if (!m_started)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    int notices = drain(0);
    while (notices == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        notices += drain(int(std::min<long long>(left, 100)));
        if (!Bus::connection())
            return false;
    }
    // One change reaches a host on both channels, and an activation may change several
    // times: what arrives shortly after is the same change.
    const auto settle = Clock::now() + std::chrono::milliseconds(200);
    while (Clock::now() < settle)
        drain(50);
    notifiyAll(kFontChangedNotice);
    return true;
}

std::string BusTPXNotifyHandler::SendToTpx(const std::string &request)
{
    // The request and the reply are long texts: they are copied into lines only for a sink.
    if (Logger::enabled())
        Logger::log("TPXController-send", "starting send message. request:\n " + request);
    std::string reply;
    DBusConnection *bus = Bus::connection();
    std::string repaired;
    const std::string &text = Korvel::isValidUtf8(request) ? request : (repaired = Korvel::validUtf8(request));
    // The reply comes as a sealed memory file where the bus passes descriptors: a large reply
    // then goes through the bus daemon as a few bytes instead of being copied and checked at
    // every hop. An application without that method answers in the message itself.
    const bool filesPass = bus && dbus_connection_can_send_type(bus, DBUS_TYPE_UNIX_FD);
    const std::uint64_t connectionNumber = Bus::connectionNumber();
    std::string textOnly;
    if (bus) {
        std::lock_guard guard(m_textOnlyLock);
        if (m_textOnlyConnection == connectionNumber)
            textOnly = m_textOnlyApplication;
    }
    Message byFile = filesPass && textOnly.empty() ? requestCall("HandleEventFd", text) : nullptr;
    Message inText = bus && !byFile ? requestCall("HandleEvent", text) : nullptr;
    if (inText && !textOnly.empty())
        dbus_message_set_destination(inText.get(), textOnly.c_str());
    bool useFile = bool(byFile);
    bool learnedTextOnly = false;
    m_notAnswering = false;
    if (byFile || inText) {
        for (int attempt = 0; attempt < retryAttempts; ++attempt) {
            DBusError error;
            dbus_error_init(&error);
            Message answer;
            if (useFile) {
                answer.reset(callWatched(bus, byFile.get(), &error));
                if (!answer && dbus_error_has_name(&error, DBUS_ERROR_UNKNOWN_METHOD)) {
                    // An older application: it has not seen the request.
                    Logger::log("TPXController-send", "the application takes no reply files");
                    dbus_error_free(&error);
                    useFile = false;
                    learnedTextOnly = true;
                }
            }
            if (!useFile && !inText)
                inText = requestCall("HandleEvent", text);
            if (!useFile && inText)
                answer.reset(callWatched(bus, inText.get(), &error));
            if (answer) {
                reply = useFile ? replyFromFile(answer.get()) : replyFromText(answer.get());
                if (learnedTextOnly && dbus_message_get_sender(answer.get())) {
                    std::lock_guard guard(m_textOnlyLock);
                    m_textOnlyApplication = dbus_message_get_sender(answer.get());
                    m_textOnlyConnection = connectionNumber;
                }
                dbus_error_free(&error);
                break;
            }
            if (!textOnly.empty() && deliveryFailed(error)) {
                // That application has quit; whatever runs now is asked afresh.
                dbus_error_free(&error);
                {
                    std::lock_guard guard(m_textOnlyLock);
                    if (m_textOnlyApplication == textOnly)
                        m_textOnlyApplication.clear();
                }
                return SendToTpx(request);
            }
            // An application that does not answer is not asked again: the host goes on.
            const bool again = deliveryFailed(error) && !m_notAnswering;
            Logger::log("TPXController-send",
                        std::string("request failed: ") + (error.message ? error.message : ""));
            dbus_error_free(&error);
            // A request that reached the application is never sent twice: it may have
            // started an activation.
            if (!again || attempt + 1 == retryAttempts)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(retryPauseMilliseconds));
        }
    }
    if (Logger::enabled())
        Logger::log("TPXController-send", "ending send message. with response:\n" + reply);
    return reply;
}

ITPXNotifyHandler *NotifiyHandlerFactory::getNotifyHandler(bool recreate)
{
    static std::unique_ptr<BusTPXNotifyHandler> handler;
    if (handler && recreate && !handler->isStarted())
        handler.reset();
    if (!handler)
        handler = std::make_unique<BusTPXNotifyHandler>();
    return handler.get();
}

} // namespace TPX

#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

struct DBusConnection;
struct DBusError;
struct DBusMessage;

namespace TPX {

// The notice listeners get after the library changed.
inline constexpr const char *kFontChangedNotice = "<cmd cmd=\"fontChanged\"></cmd>";

// The host's identity in requests and notices: its application signature and the class of
// the change events it takes (four characters each).
struct HostIdentity
{
    std::string appName = "8BIM";
    std::string eventClass = "TPS9";
};
void setHostIdentity(const HostIdentity &identity);
HostIdentity hostIdentity();

class ITPXChangeNotifier
{
public:
    virtual ~ITPXChangeNotifier() = default;
    virtual void OnTPXNotify(const std::string &notice) = 0;
};

class ITPXNotifyHandler
{
public:
    virtual ~ITPXNotifyHandler() = default;
    virtual void start() = 0;
    virtual void end() = 0;
    // Fans out one notice when the library changed since the last call (any number of
    // changes make one notice); true when it did.
    virtual bool push() = 0;
    // As push, waiting up to `milliseconds` for a change.
    virtual bool pushWaiting(int milliseconds) = 0;
    virtual void registerNotifier(ITPXChangeNotifier *notifier) = 0;
    virtual void unregisterNotifier(ITPXChangeNotifier *notifier) = 0;
    virtual void clearNotifiers() = 0;
    virtual void notifiyAll(const std::string &notice) = 0;
    // The cleaned reply, or an empty text when there is none.
    virtual std::string SendToTpx(const std::string &request) = 0;
    // Whether the last request went unanswered because the application, though running,
    // did not answer (stopped or hung): the host then goes on without it.
    virtual bool lastRequestUnanswered() const { return false; }
    virtual bool WaitForLaunch() = 0;
};

// Keeps the listeners; changes to them apply at the start of the next fan-out.
class BasicTPXNotifyHandler : public ITPXNotifyHandler
{
public:
    bool push() override { return false; }
    void registerNotifier(ITPXChangeNotifier *notifier) override;
    void unregisterNotifier(ITPXChangeNotifier *notifier) override;
    void clearNotifiers() override;
    void notifiyAll(const std::string &notice) override;

private:
    std::mutex m_notifiersLock;
    std::deque<ITPXChangeNotifier *> m_notifiers;
    std::mutex m_toAddLock;
    std::deque<ITPXChangeNotifier *> m_notifiersToAdd;
    std::mutex m_toRemoveLock;
    std::deque<ITPXChangeNotifier *> m_notifiersToRemove;
};

// The link to the main application over the session bus: requests are calls of its
// HandleEvent method; notices come as calls to the host's own bus name and as the
// application's FontLibraryChanged signal.
class BusTPXNotifyHandler : public BasicTPXNotifyHandler
{
public:
    ~BusTPXNotifyHandler() override;
    void start() override;
    void end() override;
    bool push() override;
    bool pushWaiting(int milliseconds) override;
    std::string SendToTpx(const std::string &request) override;
    bool lastRequestUnanswered() const override { return m_notAnswering; }
    bool WaitForLaunch() override { return false; }

    bool isStarted() const { return m_started; }

private:
    // Reads what the bus delivered; the number of change notices among it.
    int drain(int milliseconds);
    // One message that is no reply of ours: a notice counts 1, a call is answered.
    int handleIncoming(DBusConnection *bus, DBusMessage *message, std::string &owner);
    // Sends the call and waits for its reply while asking the application whether it
    // answers at all; the reply (the caller's to unref), or null with the error.
    DBusMessage *callWatched(DBusConnection *bus, DBusMessage *call, DBusError *error);

    // Notices read while a request waited, handed out by the next drain.
    int m_heldNotices = 0;
    bool m_notAnswering = false;

    bool m_started = false;
    std::string m_ownedName;
    // The bus connection of a running application that takes no reply files: asked in the
    // message only, until it quits.
    std::string m_textOnlyApplication;
    std::uint64_t m_textOnlyConnection = 0; // the Bus::connectionNumber() it was seen on
    std::mutex m_textOnlyLock;
};

class NotifiyHandlerFactory
{
public:
    // The process's handler, made on first use. Recreating a started handler is refused: its
    // bus name and listeners belong to it.
    static ITPXNotifyHandler *getNotifyHandler(bool recreate);
};

// The reply as the request events parse it: one `cmd` element (see the request events).
std::string cleanReply(const std::string &reply);
std::string cleanReply(std::string &&reply);
std::string replace_all_copy(const std::string &text, const std::string &search,
                             const std::string &replacement);
inline bool isStoreEnabled() { return true; }

namespace Bus {
inline constexpr const char *kService = "com.velmora.Typarium";
inline constexpr const char *kPath = "/com/velmora/Typarium";
inline constexpr const char *kInterface = "com.velmora.Typarium";
inline constexpr const char *kHostInterface = "com.velmora.TypariumHost";
inline constexpr const char *kHostPath = "/com/velmora/TypariumHost";
// The process's own connection to the session bus, null when there is none.
DBusConnection *connection();
// Which connection connection() last made, counted from 1; 0 before the first.
std::uint64_t connectionNumber();
// The bus name a host with this signature owns for its notices.
std::string hostServiceName(const std::string &signature);
// Whether the main application holds its bus name.
bool applicationIsRunning();
// The attempts and pause of a request whose delivery failed.
void setRetryPolicy(int attempts, int pauseMilliseconds);
} // namespace Bus

} // namespace TPX

#pragma once
// The request transport of one font server: its address, this client's information record,
// and the rules applied to every reply (no reply disconnects, some error codes resend once,
// another database identifier replaces the server). Requests are written and read off the
// main thread; what the session does about an outcome runs on the main thread.

#include "server/connection/vlsocketconnection.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlparser.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QObject;
class VLXMLCreator;

// The session a transport reports to. Every call but the resend question arrives on the main
// thread; the resend question arrives on the thread that sent the request.
class VLSocketControllerDelegate
{
public:
    virtual ~VLSocketControllerDelegate() = default;
    // Lives on the main thread; calls handed over after it is gone are dropped.
    virtual QObject *mainThreadContext() = 0;
    // A request got no reply (waited for).
    virtual void setDisconnectedSelectAndRefresh() = 0;
    // The heartbeat lost the server (not waited for).
    virtual void setDisconnectedAndRefresh() = 0;
    // The server behind the address answered with another database (waited for).
    virtual void databaseIdentifierChanged(const QString &address, unsigned short port) = 0;
    // A reply failed with this error code: true when the request is to be sent once more.
    virtual bool shouldTryToResendQueryFailedWithErrorCode(int errorCode, int requestCode) = 0;
    // The reply of request 3 with status 1, before its identifier is taken.
    virtual void setTitleAndReturnDatabaseIdentifierWithResponse(const VLXMLParser &reply) = 0;
    // A reply of request 1202 with status 1 or 2.
    virtual void setLastValidOptionsResponse(const std::shared_ptr<VLXMLParser> &) {}
    // The server's name in the heartbeat's log line.
    virtual QString heartbeatTitle() const = 0;
};

// Time as the heartbeat sees it; tests install one that does not sleep.
class VLClock
{
public:
    virtual ~VLClock() = default;
    // Seconds on a steady clock.
    virtual double now() const;
    virtual void sleep(double seconds) const;
    static std::shared_ptr<VLClock> system();
};

// The session's repeating heartbeat timer as a probe thread sees it: valid until invalidated.
class VLHeartbeatTimer
{
public:
    bool isValid() const { return m_valid.load(); }
    void invalidate() { m_valid.store(false); }

private:
    std::atomic<bool> m_valid{true};
};

// What a server needs to render a preview of one font: the font's names and container, and
// the preview settings in the server's terms.
struct VLPreviewFacts
{
    long long containerId = 0;
    std::string style;
    std::string psName;
    std::string fullName;
    std::string familyName;
    std::string uniqueName;
    bool previewOnly = false; // the user may preview the font but not download it
    int previewType = 0;      // 0 one line, 1 waterfall, 2 several lines
    std::string text;
    bool tracking = false;
    int trackingValue = 0;
    int height = 0;
};

class VLSocketController
{
public:
    // delegate may be null (a transport that only asks an address for its identifier).
    explicit VLSocketController(VLSocketControllerDelegate *delegate);
    VLSocketController(const VLSocketController &) = delete;
    VLSocketController &operator=(const VLSocketController &) = delete;
    ~VLSocketController();

    void setLogXMLRequest(bool requests, bool responses);
    std::string _databaseIdentifier() const;
    QString databaseIdentifier() const;

    // Socket address records from service discovery: 16-byte IPv4 records are preferred to
    // 28-byte IPv6 ones. With connect, true only when the first request succeeded.
    bool setAddresses(const std::vector<std::string> &records, bool connect);
    // Request 3 to the address: the reply that names the server and its database (status 1),
    // or null. Nothing is told to the session: a transport without one may ask from any thread.
    std::shared_ptr<VLXMLParser> identify();
    // A typed host name or address; with connect, the database identifier of the server
    // there, else a null text (lastError() says why when the address was refused).
    QString connectWithHostnameOrIP(const QString &host, unsigned short port, bool connect);
    void deleteAddressAndSetToNULL();
    QString address() const;
    unsigned short port() const;
    bool hasValidAddress() const;
    bool manuallyAddded() const;
    QString lastError() const;

    std::shared_ptr<VLSocketConnection> connection();
    bool tryToConnect();

    // One request under the outcome rules; null when no usable reply came. A connection
    // passed in stays open; one opened here closes when the exchange ends.
    std::shared_ptr<VLXMLParser> sendRequest(const VLXMLCreator &request,
                                             std::shared_ptr<VLSocketConnection> connection = {},
                                             bool logXML = false);
    // One exchange without the outcome rules.
    std::shared_ptr<VLXMLParser> _sendRequest(const VLXMLCreator &request,
                                              const std::shared_ptr<VLSocketConnection> &connection,
                                              bool logXML);

    VLAppInformation *clientInformation() { return &m_clientInformation; }

    // Request 701 for the file record: the file arrives in folder under its "fileName" when
    // the reply has status 1. Null when no connection opened or the name is not a plain one.
    std::shared_ptr<VLXMLParser> downloadFile(const std::shared_ptr<VLFile> &file, const std::string &folder,
                                              bool resourceFork,
                                              std::shared_ptr<VLSocketConnection> connection = {});
    // Sends the upload request and, once the server took it, the zipped file bytes on the
    // same connection; a refusal is shown to the user and the bytes stay here.
    std::shared_ptr<VLXMLParser> uploadFileWithRequest(const VLXMLCreator &request, const std::string &zipped,
                                                       std::shared_ptr<VLSocketConnection> connection = {});
    // Requests 5555 / 5556 (fonts that may only be previewed): the PNG bytes the server
    // rendered, bounded in length. Null with error saying why when no picture came.
    std::optional<std::string> previewImageForFont(const VLPreviewFacts &facts, std::string *error = nullptr);
    void cancelDataTransfer() { m_cancelDataTransfer = true; }
    bool dataTransferCancelled() const { return m_cancelDataTransfer; }

    // The application quits: every request waiting for its reply ends at once without one
    // (its caller sees no reply and nothing is told to the session), and no request is sent
    // any more but the ones given to sendRequestBeforeClosing.
    void abandonRequests();
    bool requestsAbandoned() const { return m_abandoned.load(); }
    // One last request with a short wait for its reply (the log-out at quit), after
    // abandonRequests too. Its outcome changes nothing here.
    std::shared_ptr<VLXMLParser> sendRequestBeforeClosing(const VLXMLCreator &request, double seconds);

    // The error code of a reply the client refused (it held more than the client takes, could
    // not be read, did not end in time or answered another request): the request gets a reply
    // of status 0 with this code and a description saying why.
    static constexpr int kRefusedReplyErrorCode = -1;
    // The most a reply to a container list (requests 402, 403, 410 and 750) may hold.
    static constexpr size_t kMaxListedContainers = 250'000;
    static constexpr size_t kMaxListedItems = 1'000'000; // containers, files and faces together
    static constexpr size_t kMaxContainerListBytes = 160u * 1024 * 1024;
    static VLXMLParser::Limits replyLimitsForRequest(int requestCode);

    // One heartbeat probe on a thread of its own. A watch (a connected server without a
    // heartbeat) is the same probe, logged as what it is.
    void heartbeatPing(const std::shared_ptr<VLHeartbeatTimer> &timer, bool watch = false);
    void setClock(std::shared_ptr<VLClock> clock);
    // The silence rules of the connections opened from now on (tests shorten them).
    void setConnectionTiming(const VLSocketConnection::Timing &timing);

private:
    QString _setTitleAndReturnDatabaseIdentifier();
    void _heartbeatPing(const std::shared_ptr<VLHeartbeatTimer> &timer, bool watch);
    void _setLastError(const std::string &text);
    std::shared_ptr<VLXMLParser> applyOutcomeRules(const VLXMLCreator &request,
                                                   std::shared_ptr<VLSocketConnection> connection,
                                                   bool logXML);
    // Runs on the main thread (at once when already there); waits when asked.
    void onMainThread(std::function<void()> work, bool wait);

    // Registers a connection made here, so that abandonRequests reaches it.
    std::shared_ptr<VLSocketConnection> track(std::shared_ptr<VLSocketConnection> connection);
    std::shared_ptr<VLSocketConnection> openConnection(VLSocketConnection::Timing timing);
    // A reply that names another request than this one stands for a refusal.
    static std::shared_ptr<VLXMLParser> checkedRequestId(int code, std::shared_ptr<VLXMLParser> reply);

    VLSocketControllerDelegate *m_delegate;
    std::atomic<bool> m_cancelDataTransfer{false};
    std::atomic<bool> m_abandoned{false};
    std::vector<std::weak_ptr<VLSocketConnection>> m_open; // under m_lock
    VLAppInformation m_clientInformation{0};
    mutable std::mutex m_lock;
    std::string m_databaseIdentifier;
    bool m_logXmlRequest = false;
    bool m_logXmlResponse = false;
    std::shared_ptr<const SocketAddress> m_address;
    std::string m_addressString;
    std::string m_lastError;
    bool m_manuallyAddded = false;
    VLSocketConnection::Timing m_timing;
    std::shared_ptr<VLClock> m_clock;
    struct Probe
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_probeLock;
    std::vector<Probe> m_probes;
};

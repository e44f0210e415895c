#pragma once
// One TCP connection to a font server: connects with a time-out, writes whole messages and
// reads until one complete reply (and its file or picture follow-up) has arrived, giving up
// when the server stays silent too long.

#include "server/shared/vlmessagewriter.h"
#include "server/shared/vlxmlparser.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class VLFile;
class VLUnzipUtility;

class SocketAddress
{
public:
    virtual ~SocketAddress() = default;
    virtual unsigned short GetPort() const = 0;
    virtual const struct sockaddr *sockaddr() const = 0;
    virtual socklen_t length() const = 0;
    // Numeric text; empty when it cannot be formed.
    virtual std::string ConvertToString() const = 0;
};

class Ipv4Address : public SocketAddress
{
public:
    Ipv4Address(in_addr address, unsigned short port);
    unsigned short GetPort() const override;
    const struct sockaddr *sockaddr() const override;
    socklen_t length() const override { return sizeof m_address; }
    std::string ConvertToString() const override;

private:
    sockaddr_in m_address{};
};

class Ipv6Address : public SocketAddress
{
public:
    Ipv6Address(in6_addr address, unsigned short port);
    unsigned short GetPort() const override;
    const struct sockaddr *sockaddr() const override;
    socklen_t length() const override { return sizeof m_address; }
    std::string ConvertToString() const override;

private:
    sockaddr_in6 m_address{};
};

class VLSocketConnection;

// Requests a user may give up (a sheet's Cancel): while a scope is open on a thread, every
// connection that transport opens on that thread belongs to it, and cancel() ends their waits
// at once, from any thread, as though no reply came; connections opened after it fail at once.
// Bound to its transport, so that another server's requests run in a nested event loop meanwhile
// stay out of it.
class VLRequestCancel
{
public:
    // What a connection holds of the wait it belongs to.
    struct State
    {
        std::mutex lock;
        std::set<VLSocketConnection *> open;
        bool cancelled = false;
    };

    VLRequestCancel();
    void cancel();
    bool isCancelled() const;
    // A new wait begins: the requests to come may be cancelled again.
    void reset();

    class Scope
    {
    public:
        // transport: the one whose requests belong to the wait; null for any.
        Scope(VLRequestCancel &requests, const void *transport);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::shared_ptr<State> m_previous;
        const void *m_previousTransport;
    };
    // The wait this thread's requests of that transport belong to; null when none.
    static std::shared_ptr<State> stateFor(const void *transport);
    // Whether that wait was cancelled (false without one).
    static bool cancelledFor(const void *transport);

private:
    std::shared_ptr<State> m_state;
};

class VLSocketConnection : public VLMessageWriter
{
public:
    // The silence rules: a reply must show signs of life within replyDeadline; after that the
    // server is probed, and while it answers the wait is extended maxExtensions times. A reply
    // that keeps coming, however slowly, ends within wholeReply seconds, plus one second for
    // every bytesPerSecond bytes it brought (a large reply on a fast line is never cut).
    struct Timing
    {
        double connectTimeout = 10.0;
        double replyDeadline = 2.0;
        double probeTimeout = 5.0;
        double extension = 5.0;
        int maxExtensions = 10;
        double wholeReply = 120.0;
        double bytesPerSecond = 64.0 * 1024;
    };

    // Why a reply that arrived, or kept arriving, was not taken.
    enum class Refusal { None, TooLarge, Unreadable, TooSlow };

    VLSocketConnection(const SocketAddress *address, bool logResponses);
    // wait: the wait a user may cancel that the connection belongs to, or null.
    VLSocketConnection(const SocketAddress *address, bool logResponses, const Timing &timing,
                       std::shared_ptr<VLRequestCancel::State> wait = {});
    VLSocketConnection(const VLSocketConnection &) = delete;
    VLSocketConnection &operator=(const VLSocketConnection &) = delete;
    ~VLSocketConnection();

    bool isConnected() const override { return m_connected && m_socket > 0; }
    // True when every byte was written; a failure closes the connection at once.
    bool writeDataWithLength(const unsigned char *bytes, long count) override;
    // The next reply; empty when none arrived. A second call receives an announced follow-up.
    std::shared_ptr<VLXMLParser> readData();
    // True when a reply or a follow-up has been completed.
    bool ProcessData(const unsigned char *bytes, unsigned long count);
    bool needsDataForIncomingFile() const;

    // Announces a file for the next reply: it is written into folder under the record's
    // "fileName", which must be a single plain name. False when it is not.
    bool setReceivingFile(const std::shared_ptr<VLFile> &file, const std::string &folder,
                          bool resourceFork);
    // Announces a block for the next reply's picture (4-byte big-endian length, then bytes).
    void setReceivingMemory(const std::shared_ptr<std::string> &block);
    // Where the last file went, once it arrived complete and checked; empty when it came
    // damaged or of another size than its record says (lastErrorString() then says so).
    const std::string &receivedFilePath() const { return m_receivedFilePath; }

    std::string lastErrorString() const { return m_lastError; }
    bool SetErrorAndReturnFalse(const char *message);

    // What the next replies may hold at most (a request expecting a long list is given less).
    void setReplyLimits(const VLXMLParser::Limits &limits) { m_replyLimits = limits; }
    // Why the last reply, though it arrived, was not taken: it held more than the limits, it
    // could not be read, or it did not end in time. The connection is closed then.
    Refusal refusal() const { return m_refusal; }
    // What was wrong with it, in words; empty when it was taken.
    const std::string &refusedReply() const { return m_refusedReply; }
    // Ends the connection from any thread: a wait for its reply ends at once without one.
    void abandon();
    bool wasAbandoned() const { return m_abandoned.load(); }

    // True when the server accepts a TCP connection within the time-out.
    static bool IsValidConnectionToAddressWithTimeout(const SocketAddress *address, double seconds);

    std::atomic<bool> noTimeLimit{false};
    std::atomic<bool> logResponses{false};

private:
    void open();
    std::shared_ptr<VLXMLParser> readReply();
    bool consumeMessage(std::string message);
    bool refuse(Refusal refusal, const std::string &reason, const char *error);
    bool finishFile();

    std::string m_lastError;
    Refusal m_refusal = Refusal::None;
    std::string m_refusedReply;
    std::shared_ptr<VLRequestCancel::State> m_cancelState;
    VLXMLParser::Limits m_replyLimits;
    std::atomic<bool> m_abandoned{false};
    std::mutex m_socketLock; // the socket is shut down from other threads, never closed there
    bool m_connected = false;
    int m_socket = 0;
    const SocketAddress *m_address = nullptr;
    Timing m_timing;

    std::shared_ptr<VLFile> m_pendingFile;
    std::shared_ptr<VLFile> m_currentFile;
    std::unique_ptr<VLUnzipUtility> m_decompressor;
    bool m_resourceFork = false;
    bool m_awaitingLength = false;
    bool m_discardingFile = false;
    std::string m_lengthBytes;
    uint64_t m_remaining = 0;
    std::string m_filePath;
    std::string m_pendingFilePath;
    std::string m_receivedFilePath;
    std::string m_messageBuffer;
    std::shared_ptr<VLXMLParser> m_reply;
    std::shared_ptr<std::string> m_pendingMemory;
    std::shared_ptr<std::string> m_currentMemory;
};

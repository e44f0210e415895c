/*
 * Opens a non-blocking TCP socket, sends requests over it and takes the incoming bytes apart as a
 * stream: a message up to its separator, then perhaps a compressed file or a picture with a length
 * in front. The constructor connects, writeDataWithLength sends, and readData polls and hands each
 * chunk to ProcessData, which gives complete messages to consumeMessage and sorts the bytes that
 * follow. A follow-up has to be announced before its reply is read. Failures pass through
 * SetErrorAndReturnFalse, which closes the socket, so isConnected() tells whether the connection
 * can still be used. Another thread may end a wait through abandon(), and the mutex and the atomic
 * flag exist for that.
 */
#include "server/connection/vlsocketconnection.h"

#include "server/connection/vlcallerwait.h"
#include "server/shared/vlframing.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

int millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already past gives 0, so poll returns at once; a negative number would make it
    // wait without end. The upper bound keeps the value within int.
    return left.count() <= 0 ? 0 : int(std::min<long long>(left.count(), 1 << 30));
}

Clock::time_point after(double seconds)
{
    // Counting in microseconds keeps fractions of a second: 0.25 becomes 250000.
    return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

// A connected socket within the time-out, or -1; a stop flag set meanwhile ends the wait.
int openSocket(const SocketAddress *address, double seconds, const std::atomic<bool> *stop = nullptr)
{
    if (!address || !address->sockaddr())
        return -1;
    const int family = address->sockaddr()->sa_family;
    if (family != AF_INET && family != AF_INET6)
        return -1;
    // The socket stays non-blocking for its whole life: connect comes back with EINPROGRESS, send
    // and recv with EAGAIN, and the waiting is left to poll, which takes a time-out.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, address->sockaddr(), address->length()) != 0) {
        if (errno != EINPROGRESS) {
            ::close(fd);
            return -1;
        }
        const auto deadline = after(seconds);
        pollfd waiting{fd, POLLOUT, 0};
        int ready;
        // With a stop flag each poll lasts at most 100 ms, so a result of 0 may only mean that one
        // step is over; the loop goes on until the deadline. Without the flag a single poll covers
        // the whole time. The time left is worked out anew on each pass, so interrupting signals
        // do not lengthen the wait.
        do {
            // In short steps, so that a user's Cancel is taken while the server is sought.
            const int left = millisecondsUntil(deadline);
            ready = ::poll(&waiting, 1, stop ? std::min(left, 100) : left);
            if (ready == 0 && stop && stop->load())
                break;
        } while ((ready < 0 && errno == EINTR) || (ready == 0 && millisecondsUntil(deadline) > 0));
        // A writable socket only says that the attempt has ended. SO_ERROR says how: 0 for
        // connected, otherwise an error such as ECONNREFUSED.
        int error = 0;
        socklen_t size = sizeof error;
        if (ready <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}
} // namespace

// --- addresses ---

Ipv4Address::Ipv4Address(in_addr address, unsigned short port)
{
    m_address.sin_family = AF_INET;
    m_address.sin_port = htons(port);
    m_address.sin_addr = address;
}

unsigned short Ipv4Address::GetPort() const { return ntohs(m_address.sin_port); }

const struct sockaddr *Ipv4Address::sockaddr() const
{
    return reinterpret_cast<const struct sockaddr *>(&m_address);
}

std::string Ipv4Address::ConvertToString() const
{
    char text[INET_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET, &m_address.sin_addr, text, sizeof text) ? text : "";
}

Ipv6Address::Ipv6Address(in6_addr address, unsigned short port)
{
    m_address.sin6_family = AF_INET6;
    m_address.sin6_port = htons(port);
    m_address.sin6_addr = address;
}

unsigned short Ipv6Address::GetPort() const { return ntohs(m_address.sin6_port); }

const struct sockaddr *Ipv6Address::sockaddr() const
{
    return reinterpret_cast<const struct sockaddr *>(&m_address);
}

std::string Ipv6Address::ConvertToString() const
{
    char text[INET6_ADDRSTRLEN] = {};
    return inet_ntop(AF_INET6, &m_address.sin6_addr, text, sizeof text) ? text : "";
}

// --- connection ---

VLSocketConnection::VLSocketConnection(const SocketAddress *address, bool log)
    : VLSocketConnection(address, log, Timing())
{
}

// The address is kept as a bare pointer and used again when readReply probes the server, so it
// must outlive the connection. Nothing is thrown when connecting fails: the caller asks
// isConnected() and lastErrorString(). Joining the wait and looking at its cancelled flag happen
// under one lock, so a cancel() from another thread either finds this connection in the set or is
// noticed here.
VLSocketConnection::VLSocketConnection(const SocketAddress *address, bool log, const Timing &timing,
                                       std::shared_ptr<VLRequestCancel::State> wait)
    : m_cancelState(std::move(wait)), m_address(address), m_timing(timing)
{
    logResponses = log;
    if (m_cancelState) {
        std::lock_guard guard(m_cancelState->lock);
        if (m_cancelState->cancelled)
            m_abandoned = true;
        else
            m_cancelState->open.insert(this);
    }
    VLCallerWait::run([this] { open(); });
}

VLSocketConnection::~VLSocketConnection()
{
    // The connection leaves the set under the lock that cancel() holds while it walks through it,
    // so cancel() cannot reach an object whose members are already going away.
    if (m_cancelState) {
        std::lock_guard guard(m_cancelState->lock);
        m_cancelState->open.erase(this);
    }
    std::lock_guard guard(m_socketLock);
    if (m_socket > 0)
        ::close(m_socket);
}

// --- requests a user may give up ---

namespace {
// The wait that new connections of this thread join. Scope sets it and stateFor reads it; a null
// transport matches whichever transport asks.
struct ThreadWait
{
    std::shared_ptr<VLRequestCancel::State> state;
    const void *transport = nullptr;
};
thread_local ThreadWait t_wait;
} // namespace

VLRequestCancel::VLRequestCancel() : m_state(std::make_shared<State>()) {}

void VLRequestCancel::cancel()
{
    // The lock of the wait is taken first and the socket lock of each connection inside it, by
    // abandon(). Code that holds a socket lock must therefore not take this one, or the two
    // threads could block each other.
    std::lock_guard guard(m_state->lock);
    m_state->cancelled = true;
    for (VLSocketConnection *connection : m_state->open)
        connection->abandon();
}

bool VLRequestCancel::isCancelled() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->cancelled;
}

void VLRequestCancel::reset()
{
    std::lock_guard guard(m_state->lock);
    m_state->cancelled = false;
}

std::shared_ptr<VLRequestCancel::State> VLRequestCancel::stateFor(const void *transport)
{
    if (!t_wait.state || (t_wait.transport && t_wait.transport != transport))
        return nullptr;
    return t_wait.state;
}

bool VLRequestCancel::cancelledFor(const void *transport)
{
    const std::shared_ptr<State> state = stateFor(transport);
    if (!state)
        return false;
    std::lock_guard guard(state->lock);
    return state->cancelled;
}

VLRequestCancel::Scope::Scope(VLRequestCancel &requests, const void *transport)
    : m_previous(t_wait.state), m_previousTransport(t_wait.transport)
{
    // The earlier wait is put back by the destructor, so scopes can be nested. As the variable
    // belongs to the thread, a scope has to end on the thread that opened it, the inner one before
    // the outer.
    t_wait = {requests.m_state, transport};
}

VLRequestCancel::Scope::~Scope()
{
    t_wait = {std::move(m_previous), m_previousTransport};
}

void VLSocketConnection::abandon()
{
    // The flag is set before the lock is taken, and open() stores its socket under that lock
    // before it looks at the flag. Whichever comes first, one of the two shuts the socket down.
    // Closing it here instead would free the descriptor number while the reading thread still
    // polls it.
    m_abandoned = true;
    std::lock_guard guard(m_socketLock);
    // The reading thread wakes up to a closed stream and closes the socket itself.
    if (m_socket > 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void VLSocketConnection::open()
{
    if (!m_address) {
        SetErrorAndReturnFalse("The address is not valid");
        return;
    }
    if (m_abandoned) {
        SetErrorAndReturnFalse("The request was abandoned");
        return;
    }
    // While the connect is under way m_socket is still 0 and abandon() has nothing to shut down,
    // so the flag itself is passed along and looked at between the short polls.
    const int fd = openSocket(m_address, m_timing.connectTimeout, &m_abandoned);
    if (fd < 0) {
        SetErrorAndReturnFalse(m_abandoned ? "The request was abandoned" : "The Server is not reachable");
        return;
    }
    std::lock_guard guard(m_socketLock);
    m_socket = fd;
    m_connected = true;
    if (m_abandoned)
        ::shutdown(m_socket, SHUT_RDWR);
}

// The one way out after a failure. Setting the socket to 0 keeps a second call and the destructor
// from closing it again. The caller must not hold m_socketLock, which is not recursive. Markers of
// a follow-up under way stay set, so needsDataForIncomingFile() still answers true after a picture
// has broken off, which previewImageForFont relies on.
bool VLSocketConnection::SetErrorAndReturnFalse(const char *message)
{
    {
        std::lock_guard guard(m_socketLock);
        if (m_socket > 0)
            ::close(m_socket);
        m_socket = 0;
    }
    m_connected = false;
    m_decompressor.reset();
    m_lastError = message ? message : "";
    return false;
}

bool VLSocketConnection::IsValidConnectionToAddressWithTimeout(const SocketAddress *address,
                                                               double seconds)
{
    return VLCallerWait::run([&] {
        const int fd = openSocket(address, seconds);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    });
}

bool VLSocketConnection::writeDataWithLength(const unsigned char *bytes, long count)
{
    if (!isConnected())
        return false;
    if (count <= 0)
        return count == 0;
    return VLCallerWait::run([&] {
        long written = 0;
        while (written < count) {
            // A send may take only part of the bytes, so the loop goes on from what was written.
            // MSG_NOSIGNAL turns writing to a closed peer into an EPIPE error instead of a signal
            // that would end the process.
            const ssize_t sent = ::send(m_socket, bytes + written, size_t(count - written),
                                        MSG_NOSIGNAL);
            if (sent > 0) {
                written += sent;
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // A peer that takes nothing for as long as a connect may take is gone.
                pollfd waiting{m_socket, POLLOUT, 0};
                if (::poll(&waiting, 1, int(m_timing.connectTimeout * 1000)) > 0
                    && !(waiting.revents & (POLLERR | POLLHUP)))
                    continue;
            }
            qWarning("Font server: the request could not be written: %s", std::strerror(errno));
            return SetErrorAndReturnFalse("The request could not be sent to the server");
        }
        return true;
    });
}

std::shared_ptr<VLXMLParser> VLSocketConnection::readData()
{
    if (!isConnected())
        return nullptr;
    return VLCallerWait::run([this] { return readReply(); });
}

bool VLSocketConnection::refuse(Refusal refusal, const std::string &reason, const char *error)
{
    m_refusal = refusal;
    m_refusedReply = reason;
    return SetErrorAndReturnFalse(error);
}

std::shared_ptr<VLXMLParser> VLSocketConnection::readReply()
{
    m_refusal = Refusal::None;
    m_refusedReply.clear();
    auto deadline = after(m_timing.replyDeadline);
    int extensions = 0;
    // The whole message is bounded too, from its first byte: a server that sends a byte now
    // and then renews the silence deadline for ever. Follow-ups (files, pictures) show their
    // own progress; silence has its own rules above.
    std::optional<Clock::time_point> started;
    uint64_t messageBytes = 0;
    // Reads started without a check, so it may only be called after inMessage() was true. With the
    // default timing a message that has brought 6553600 bytes may last 120 + 100 = 220 seconds
    // from its first chunk. The lower bound of 1.0 keeps a rate of zero from dividing.
    const auto messageEnd = [&] {
        return *started + std::chrono::microseconds(static_cast<long long>(
                   (m_timing.wholeReply + double(messageBytes) / std::max(1.0, m_timing.bytesPerSecond)) * 1e6));
    };
    const auto inMessage = [&] {
        return started && !m_currentFile && !m_currentMemory && !m_awaitingLength && !noTimeLimit;
    };
    unsigned char chunk[16400];
    for (;;) {
        if (inMessage() && Clock::now() >= messageEnd()) {
            qWarning("Font server: the reply did not end in time; closing the connection");
            refuse(Refusal::TooSlow, std::to_string(int(m_timing.wholeReply)), "The reply of the server did not end in time");
            return nullptr;
        }
        pollfd waiting{m_socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1,
                                 inMessage() ? std::min(millisecondsUntil(deadline), millisecondsUntil(messageEnd()))
                                             : millisecondsUntil(deadline));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            SetErrorAndReturnFalse("The connection to the server failed");
            return nullptr;
        }
        // Looked at before recv, since a socket shut down by abandon() reads as an ordinary end of
        // stream and would be reported as closed by the server.
        if (m_abandoned) {
            SetErrorAndReturnFalse("The request was abandoned");
            return nullptr;
        }
        if (ready == 0 && Clock::now() < deadline)
            continue; // the whole message's end, looked at above
        if (ready == 0) {
            if (!IsValidConnectionToAddressWithTimeout(m_address, m_timing.probeTimeout)) {
                qWarning("Font server: timeout reached");
                SetErrorAndReturnFalse("The Server is not reachable");
                return nullptr;
            }
            // With the default timing a server that accepts probes but sends nothing is given 2
            // seconds and then ten extensions of 5, so 52 seconds plus the time the probes take. A
            // chunk that arrives sets the count back to 0. noTimeLimit lifts this cap, but a
            // failed probe still ends the wait.
            if (extensions >= m_timing.maxExtensions && !noTimeLimit) {
                qWarning("Font server: still reachable but silent for too long; closing the connection");
                SetErrorAndReturnFalse("The Server does not respond");
                return nullptr;
            }
            deadline = after(m_timing.extension);
            ++extensions;
            continue;
        }
        const ssize_t received = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (received < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            SetErrorAndReturnFalse("The connection to the server failed");
            return nullptr;
        }
        if (received == 0) {
            SetErrorAndReturnFalse("The server closed the connection before its reply was complete");
            return nullptr;
        }
        if (!started)
            started = Clock::now();
        if (inMessage())
            messageBytes += uint64_t(received);
        const bool complete = ProcessData(chunk, (unsigned long)received);
        // ProcessData gives false both for "more bytes needed" and for a failure; only the failure
        // closes the connection.
        if (!isConnected())
            return nullptr; // refused on the way
        if (complete) {
            // When the follow-up is read by a call of its own, m_reply is already empty and this
            // returns null even on success. Callers judge a follow-up by
            // needsDataForIncomingFile(), the received path or the block instead.
            std::shared_ptr<VLXMLParser> reply = std::move(m_reply);
            m_reply.reset();
            return reply;
        }
        // Every chunk renews the deadline.
        deadline = after(m_timing.replyDeadline);
        extensions = 0;
    }
}

bool VLSocketConnection::needsDataForIncomingFile() const
{
    return m_pendingFile || m_currentFile || m_pendingMemory || m_currentMemory || m_awaitingLength;
}

bool VLSocketConnection::setReceivingFile(const std::shared_ptr<VLFile> &file,
                                          const std::string &folder, bool resourceFork)
{
    if (!file)
        return false;
    const auto name = PathComponent::fromString(file->stringForKey("fileName"));
    if (!name || folder.empty())
        return false;
    m_pendingFile = file;
    m_pendingFilePath = folder + (folder.back() == '/' ? "" : "/") + name->str();
    m_resourceFork = resourceFork;
    return true;
}

void VLSocketConnection::setReceivingMemory(const std::shared_ptr<std::string> &block)
{
    m_pendingMemory = block;
}

// True means that the follow-up is over, not that the file is good: for a damaged one
// receivedFilePath() stays empty. The state and the byte count are read before the decompressor is
// reset, and the file is removed only after that reset has closed it. A record with fileSize 1000
// and 998 bytes written loses its file; a record without a size is judged by the decompressor
// alone.
bool VLSocketConnection::finishFile()
{
    VLUnzipUtility *decompressor = m_decompressor.get();
    const bool whole = decompressor && decompressor->finished();
    const uint64_t written = decompressor ? decompressor->written() : 0;
    const int64_t expected = m_currentFile->int64ForKey("fileSize");
    m_decompressor.reset(); // closes the file
    const std::string path = m_filePath;
    m_currentFile.reset();
    m_filePath.clear();
    if (m_discardingFile || !whole || (expected > 0 && uint64_t(expected) != written)) {
        // The reply stands; the file does not: nothing damaged is left behind.
        m_discardingFile = false;
        ::unlink(path.c_str());
        m_lastError = "The file received from the server is damaged";
        return true;
    }
    m_receivedFilePath = path;
    return true;
}

// Turns one whole message into m_reply and prepares for the follow-up announced earlier. It
// returns false only after closing the connection.
bool VLSocketConnection::consumeMessage(std::string message)
{
    auto reply = std::make_shared<VLXMLParser>();
    reply->setLimits(m_replyLimits);
    if (!reply->parseXML(message.data(), message.size(), logResponses)) {
        qWarning("Font server: unreadable reply: %s", reply->lastError().c_str());
        // Whole but not to be taken: the request gets a refusal at once instead of waiting on
        // for a reply that will not come.
        if (reply->exceededLimits())
            return refuse(Refusal::TooLarge, reply->lastError(), "The reply of the server is larger than allowed");
        return refuse(Refusal::Unreadable, reply->lastError(), "The reply of the server cannot be read");
    }
    m_reply = reply;
    // Without status 1 no follow-up comes and the announcement stays pending, so callers look at
    // the status before they ask needsDataForIncomingFile().
    if (reply->statusCode() != 1)
        return true;
    if (m_pendingMemory) {
        m_awaitingLength = true;
        m_lengthBytes.clear();
    } else if (m_pendingFile) {
        m_currentFile = std::move(m_pendingFile);
        m_filePath = std::move(m_pendingFilePath);
        m_receivedFilePath.clear();
        m_discardingFile = false;
        // The size in the reply goes before the one in the caller's record, as it describes the
        // bytes about to come.
        int64_t size = m_currentFile->int64ForKey("compressedFileSize");
        if (const auto &file = reply->data()->file())
            size = file->int64ForKey("compressedFileSize");
        if (size <= 0 || uint64_t(size) > VLLimits::kMaxFileBytes) {
            m_reply.reset();
            m_currentFile.reset();
            return SetErrorAndReturnFalse("The server announced a file of an impossible size");
        }
        m_remaining = uint64_t(size);
        m_decompressor = std::make_unique<VLUnzipUtility>();
        // The inflated file may not be larger than the record says, nor than the cap.
        const int64_t fileSize = m_currentFile->int64ForKey("fileSize");
        const uint64_t limit = fileSize > 0 ? std::min<uint64_t>(uint64_t(fileSize), VLLimits::kMaxFileBytes)
                                            : VLLimits::kMaxFileBytes;
        if (!m_decompressor->prepareToUnzipFile(m_filePath, m_resourceFork, limit)) {
            m_reply.reset();
            m_currentFile.reset();
            return SetErrorAndReturnFalse("The received file cannot be written");
        }
    }
    return true;
}

// Each pass handles one of three states: collecting the picture length, taking follow-up bytes, or
// searching for the end of a message. A chunk may hold the end of one and the start of the next,
// so the loop carries on with the rest. If the first follow-up bytes come along with the message,
// the result stays false until the follow-up is complete, and one readData call then fetches both.
bool VLSocketConnection::ProcessData(const unsigned char *bytes, unsigned long count)
{
    if (!isConnected())
        return false;
    if (count == 0)
        return m_reply != nullptr;
    const unsigned char *at = bytes;
    const unsigned char *end = bytes + count;
    while (at < end) {
        if (m_awaitingLength) {
            // The four length bytes may be spread over several chunks and are kept until all are
            // there. The bytes 00 01 02 03 give 66051.
            while (at < end && m_lengthBytes.size() < 4)
                m_lengthBytes += char(*at++);
            if (m_lengthBytes.size() < 4)
                break;
            const auto *b = reinterpret_cast<const unsigned char *>(m_lengthBytes.data());
            const uint32_t length = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
            m_awaitingLength = false;
            m_currentMemory = std::move(m_pendingMemory);
            if (length > VLLimits::kMaxPreviewBytes) {
                m_currentMemory.reset();
                m_reply.reset();
                return SetErrorAndReturnFalse("The server announced a picture larger than allowed");
            }
            m_remaining = length;
            if (length == 0) {
                m_currentMemory.reset();
                return true;
            }
            continue;
        }
        if (m_currentFile || m_currentMemory) {
            const size_t left = size_t(end - at);
            // No more than the announced bytes are taken. With 20000 left and a chunk of 16400,
            // all of it is used and 3600 remain for the next call.
            const size_t take = size_t(std::min<uint64_t>(m_remaining, left));
            if (m_currentMemory)
                m_currentMemory->append(reinterpret_cast<const char *>(at), take);
            else if (!m_discardingFile && m_decompressor->unZipBlock(at, unsigned(take)) != 0)
                m_discardingFile = true; // the rest of the announced bytes is read and dropped
            at += take;
            m_remaining -= take;
            if (m_remaining > 0)
                return false;
            if (m_currentMemory) {
                m_currentMemory.reset();
                return true;
            }
            // Bytes after the follow-up are not ours.
            return finishFile();
        }
        // Message bytes: look for the separator in what arrived, with the tail of before.
        const size_t before = m_messageBuffer.size();
        m_messageBuffer.append(reinterpret_cast<const char *>(at), size_t(end - at));
        // The separator may be split between two chunks, so the search steps back by one byte less
        // than its length. Were it 4 bytes long with 10 bytes held, the search would start at 7;
        // what lies before was searched already.
        const size_t from = before >= kCommandSeparatorLength ? before - (kCommandSeparatorLength - 1) : 0;
        const void *found = memmem(m_messageBuffer.data() + from, m_messageBuffer.size() - from,
                                   kCommandSeparator, kCommandSeparatorLength);
        if (!found) {
            if (m_messageBuffer.size() > std::min(VLLimits::kMaxPendingBytes, m_replyLimits.maxMessageBytes)) {
                m_messageBuffer.clear();
                return refuse(Refusal::TooLarge, "the reply is larger than allowed",
                              "The reply of the server is larger than allowed");
            }
            break;
        }
        const size_t messageEnd = size_t(static_cast<const char *>(found) - m_messageBuffer.data());
        // Counts only bytes of this chunk. With 10 bytes held before, the message ending at 12 and
        // a separator of 4, 6 bytes are used up and the rest is handled by the next pass.
        const size_t consumed = messageEnd + kCommandSeparatorLength - before;
        m_messageBuffer.resize(messageEnd);
        std::string message;
        message.swap(m_messageBuffer);
        at += consumed;
        if (!consumeMessage(std::move(message)))
            return false;
    }
    return m_reply != nullptr;
}

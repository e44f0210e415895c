#pragma once
// A font server on loopback for the tests, written from the protocol as the client sees it:
// every message is an XML document (plain or one zlib stream) followed by the 15-byte
// separator; after some replies binary follow-ups come. Each test scripts the answers per
// request code; the peer records every byte it received, connection by connection.
//
// Extend it by adding Op kinds or helpers for new reply shapes; keep it independent of the
// client's own code so that it checks the client rather than mirrors it.

#include "../loopbacksocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

class FontServerPeer
{
public:
    static std::string separator()
    {
        return std::string("\x0A\x0D\x0A" "5eP3RaT0R" "\x0D\x0A\x0D", 15);
    }

    static std::string deflated(const std::string &bytes, int level = Z_DEFAULT_COMPRESSION)
    {
        uLongf size = compressBound(uLong(bytes.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(bytes.data()), uLong(bytes.size()), level);
        out.resize(size);
        return out;
    }

    static std::string inflated(const std::string &bytes)
    {
        z_stream stream{};
        inflateInit(&stream);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        stream.avail_in = uInt(bytes.size());
        std::string out;
        char chunk[65536];
        int result = Z_OK;
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef *>(chunk);
            stream.avail_out = sizeof chunk;
            result = inflate(&stream, Z_NO_FLUSH);
            out.append(chunk, sizeof chunk - stream.avail_out);
            if (result == Z_BUF_ERROR)
                break;
        }
        inflateEnd(&stream);
        return result == Z_STREAM_END ? out : std::string();
    }

    // A reply document: status, information with the database identifier, and a body.
    static std::string replyXml(int code, const std::string &dataXml = {},
                                const std::string &databaseIdentifier = "DB-1",
                                int errorCode = 0, const std::string &description = {})
    {
        return "<?xml version=\"1.0\"?>\n<response><status><code>" + std::to_string(code)
            + "</code><errorCode>" + std::to_string(errorCode) + "</errorCode><errorDescription>"
            + description + "</errorDescription></status><information><databaseIdentifier>"
            + databaseIdentifier + "</databaseIdentifier></information><data>" + dataXml
            + "</data></response>";
    }

    static std::string frame(const std::string &xml, bool compressed)
    {
        return (compressed ? deflated(xml) : xml) + separator();
    }

    // File downloads (request 701) ------------------------------------------------------

    // The "fileName" of the file record a request carries; empty when it has none.
    static std::string requestedFileName(const std::string &requestXml)
    {
        std::smatch match;
        if (std::regex_search(requestXml, match,
                              std::regex("<file>[\\s\\S]*?<fileName>([^<]*)</fileName>")))
            return match[1];
        return {};
    }

    // Rendered previews (requests 5555 and 5556): status 1, then the picture's length as 4
    // bytes big-endian and its bytes. `announced` claims another length than the bytes have.
    static std::string previewReply(const std::string &png, const std::string &databaseIdentifier = "DB-1",
                                    int64_t announced = -1)
    {
        const uint32_t length = uint32_t(announced >= 0 ? uint64_t(announced) : png.size());
        std::string out = frame(replyXml(1, {}, databaseIdentifier), true);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((length >> shift) & 0xff);
        return out + png;
    }

    // Status 1 announcing the compressed size, then the zlib stream of the bytes.
    static std::string fileDownloadReply(const std::string &bytes, const std::string &databaseIdentifier = "DB-1")
    {
        const std::string stream = deflated(bytes);
        return frame(replyXml(1, "<file><compressedFileSize>" + std::to_string(stream.size())
                                     + "</compressedFileSize></file>", databaseIdentifier),
                     true)
            + stream;
    }

    struct Op
    {
        enum Kind { Send, Sleep, Close, HangUntilClosed, Receive } kind;
        std::string bytes;
        int milliseconds = 0;
        static Op send(std::string bytes) { return {Send, std::move(bytes), 0}; }
        static Op sleep(int ms) { return {Sleep, {}, ms}; }
        static Op close() { return {Close, {}, 0}; }
        static Op hang() { return {HangUntilClosed, {}, 0}; }
        // Reads this many raw bytes (a file upload's data) before the next request; they are
        // kept in uploads().
        static Op receive(int count) { return {Receive, {}, count}; }
    };

    struct Request
    {
        int code = 0;
        std::string raw;  // as received, separator included
        std::string xml;  // the document, inflated when it came compressed
        bool compressed = false;
        size_t connection = 0; // the connection it came on, counted from 0 in accept order
    };

    using Script = std::function<std::vector<Op>(const Request &)>;

    explicit FontServerPeer(Script script) : m_script(std::move(script))
    {
        m_listener = boundLoopbackSocket(m_port, true);
        ::listen(m_listener, 16);
        ::pipe(m_stopPipe);
        m_thread = std::thread([this] { serve(); });
    }

    ~FontServerPeer()
    {
        const char byte = 1;
        ::write(m_stopPipe[1], &byte, 1);
        m_thread.join();
        for (std::thread &handler : m_handlers)
            handler.join();
        stopListening();
        ::close(m_stopPipe[0]);
        ::close(m_stopPipe[1]);
    }

    unsigned short port() const { return m_port; }

    // Each connection is served on a thread of its own, as a real server does: a client may
    // open a second connection while its first still waits (a new login in the middle of a
    // request). Off by default: the connections are served one after the other.
    void setConcurrent(bool concurrent) { m_concurrent = concurrent; }

    // Later connection attempts are refused: the server is gone.
    void stopListening()
    {
        std::lock_guard guard(m_lock);
        if (m_listener >= 0) {
            // Shut down first: the serving thread may still be polling it, which would keep
            // it accepting until that poll ends.
            ::shutdown(m_listener, SHUT_RDWR);
            ::close(m_listener);
            m_listener = -1;
        }
    }

    // The raw bytes read by Receive operations, in order.
    std::vector<std::string> uploads() const
    {
        std::lock_guard guard(m_lock);
        return m_uploads;
    }

    std::vector<Request> requests() const
    {
        std::lock_guard guard(m_lock);
        return m_requests;
    }
    // Everything each connection sent, byte for byte, in the order of the connections;
    // connections that sent nothing (probes) are left out.
    std::vector<std::string> received() const
    {
        std::lock_guard guard(m_lock);
        std::vector<std::string> out;
        for (const std::string &bytes : m_received)
            if (!bytes.empty())
                out.push_back(bytes);
        return out;
    }

private:
    bool stopRequested(int timeoutMs, int fd = -1)
    {
        pollfd fds[2] = {{m_stopPipe[0], POLLIN, 0}, {fd, POLLIN, 0}};
        ::poll(fds, fd >= 0 ? 2 : 1, timeoutMs);
        return fds[0].revents & POLLIN;
    }

    void serve()
    {
        for (;;) {
            int listener;
            {
                std::lock_guard guard(m_lock);
                listener = m_listener;
            }
            if (listener < 0) {
                if (stopRequested(50))
                    return;
                continue;
            }
            pollfd fds[2] = {{m_stopPipe[0], POLLIN, 0}, {listener, POLLIN, 0}};
            ::poll(fds, 2, 50);
            if (fds[0].revents & POLLIN)
                return;
            if (!(fds[1].revents & POLLIN))
                continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            if (m_concurrent) {
                m_handlers.emplace_back([this, client] { handle(client); });
                continue;
            }
            if (!handle(client))
                return;
        }
    }

    // False when the peer is being stopped.
    bool handle(int client)
    {
        size_t index;
        {
            std::lock_guard guard(m_lock);
            m_received.emplace_back();
            index = m_received.size() - 1;
        }
        std::string pending;
        bool open = true;
        while (open) {
            if (stopRequested(5000, client)) {
                ::close(client);
                return false;
            }
            char chunk[65536];
            const ssize_t n = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0)
                break; // the client closed; probes end here too
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                break;
            }
            {
                std::lock_guard guard(m_lock);
                m_received[index].append(chunk, size_t(n));
            }
            pending.append(chunk, size_t(n));
            size_t end;
            while (open && (end = pending.find(separator())) != std::string::npos) {
                Request request;
                request.raw = pending.substr(0, end + 15);
                const std::string payload = pending.substr(0, end);
                pending.erase(0, end + 15);
                request.compressed = payload.compare(0, 5, "<?xml") != 0;
                request.connection = index;
                request.xml = request.compressed ? inflated(payload) : payload;
                std::smatch match;
                if (std::regex_search(request.xml, match, std::regex("<requestId>(-?[0-9]+)</requestId>")))
                    request.code = std::stoi(match[1]);
                {
                    std::lock_guard guard(m_lock);
                    m_requests.push_back(request);
                }
                for (const Op &op : m_script(request)) {
                    if (op.kind == Op::Send) {
                        size_t sent = 0;
                        while (sent < op.bytes.size()) {
                            const ssize_t w = ::send(client, op.bytes.data() + sent,
                                                     op.bytes.size() - sent, MSG_NOSIGNAL);
                            if (w <= 0)
                                break;
                            sent += size_t(w);
                        }
                    } else if (op.kind == Op::Sleep) {
                        if (stopRequested(op.milliseconds)) {
                            ::close(client);
                            return false;
                        }
                    } else if (op.kind == Op::Close) {
                        open = false;
                        break;
                    } else if (op.kind == Op::Receive) {
                        std::string blob;
                        const size_t wanted = size_t(std::max(0, op.milliseconds));
                        while (blob.size() < wanted) {
                            if (!pending.empty()) {
                                const size_t take = std::min(pending.size(), wanted - blob.size());
                                blob.append(pending, 0, take);
                                pending.erase(0, take);
                                continue;
                            }
                            if (stopRequested(5000, client)) {
                                ::close(client);
                                return false;
                            }
                            const ssize_t got = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
                            if (got == 0)
                                break;
                            if (got < 0) {
                                if (errno == EAGAIN || errno == EINTR)
                                    continue;
                                break;
                            }
                            {
                                std::lock_guard guard(m_lock);
                                m_received[index].append(chunk, size_t(got));
                            }
                            pending.append(chunk, size_t(got));
                        }
                        std::lock_guard guard(m_lock);
                        m_uploads.push_back(blob);
                    } else if (op.kind == Op::HangUntilClosed) {
                        break; // keep reading: nothing more is answered until the client leaves
                    }
                }
            }
        }
        ::close(client);
        return true;
    }

    Script m_script;
    int m_listener = -1;
    unsigned short m_port = 0;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_concurrent{false};
    std::vector<std::thread> m_handlers; // used by the serving thread only
    mutable std::mutex m_lock;
    std::vector<Request> m_requests;
    std::vector<std::string> m_received;
    std::vector<std::string> m_uploads;
};

// --- Accounts: login, logout, token check and password change ---------------------------
// The server's own user database and its sessions, answering requests 2, 3, 4, 5, 106, 107,
// 1002 and 1322 the way the client reads them; every other request needs a valid session
// (error 12 without one) and is answered with an empty success. Use it as the peer's script:
//   FontServerAccounts accounts; FontServerPeer peer(accounts.script()); peer.setConcurrent(true);
// Other handlers can be put in front: script() falls back to `others` for codes it does not know.
#include <QCryptographicHash>

#include <map>
#include <set>

class FontServerAccounts
{
public:
    struct Account
    {
        std::string shortName;   // "name" or, for a directory account, "name@DOMAIN"
        std::string passwordMD5; // lowercase hexadecimal MD5, as the client sends it
        std::string userId;
        std::string securityLevelId = "2";
        bool expired = false;    // the login is refused until the password is changed
        // The restrictions the user record of request 107 carries, e.g. "<offlineUsage>3</offlineUsage>".
        std::string restrictionsXml = "<offlineUsage>-1</offlineUsage>";
    };

    std::string databaseIdentifier = "DB-1";
    std::string serverName = "Studio Server";
    std::string version = "1.9.2";
    std::string build = "9400";
    std::string directoryDomains; // "A;B": the directory login is on
    std::string oldDatabaseIdentifier; // the identity before a reinstallation, told by request 3
    std::vector<Account> accounts;
    // The rights of each security level as request 1002 answers them; a level not listed
    // may manage the server's sets and nothing else.
    std::map<std::string, std::string> securityLevels;
    FontServerPeer::Script others; // for request codes not handled here
    std::atomic<bool> maintenance{false}; // everything but request 3 answers error 22

    static std::string md5Hex(const std::string &text)
    {
        return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
            .toHex()
            .toStdString();
    }

    // Every session is lost, as when the server restarts.
    void dropSessions()
    {
        std::lock_guard guard(m_lock);
        m_sessions.clear();
    }
    bool hasSession(const std::string &sessionId) const
    {
        std::lock_guard guard(m_lock);
        return m_sessions.count(sessionId) != 0;
    }
    std::string passwordOf(const std::string &shortName) const
    {
        std::lock_guard guard(m_lock);
        for (const Account &account : accounts)
            if (account.shortName == shortName)
                return account.passwordMD5;
        return {};
    }

    FontServerPeer::Script script()
    {
        return [this](const FontServerPeer::Request &request) { return answer(request); };
    }

    // The text of the first element of that name in a request, or empty.
    static std::string valueOf(const std::string &xml, const std::string &name)
    {
        const std::string open = "<" + name + ">", close = "</" + name + ">";
        const size_t start = xml.find(open);
        if (start == std::string::npos)
            return {};
        const size_t end = xml.find(close, start);
        return end == std::string::npos ? std::string()
                                        : xml.substr(start + open.size(), end - start - open.size());
    }

    std::string reply(int code, const std::string &dataXml, int errorCode = 0,
                      const std::string &description = {}) const
    {
        return FontServerPeer::frame(
            "<?xml version=\"1.0\"?>\n<response><status><code>" + std::to_string(code)
                + "</code><errorCode>" + std::to_string(errorCode) + "</errorCode><errorDescription>"
                + description + "</errorDescription></status><information><databaseIdentifier>"
                + databaseIdentifier + "</databaseIdentifier><version>" + version
                + "</version><build>" + build
                + "</build><serverType>0</serverType><computerName>studio-box</computerName>"
                  "<OSType>Linux</OSType><OSVersion>12</OSVersion><freeSpace>800000000</freeSpace>"
                  "<usedSpace>2000000</usedSpace></information><data>"
                + dataXml + "</data></response>",
            false);
    }

private:
    std::vector<FontServerPeer::Op> answer(const FontServerPeer::Request &request)
    {
        using Op = FontServerPeer::Op;
        const std::string session = valueOf(request.xml, "sessionId");
        if (maintenance && request.code != 3)
            return {Op::send(reply(0, {}, 22, "The server is in maintenance mode."))};
        switch (request.code) {
        case 3:
            return {Op::send(reply(1, "<SERVER_NAME>" + serverName + "</SERVER_NAME><oldDatabaseIdentifier>"
                                          + oldDatabaseIdentifier + "</oldDatabaseIdentifier>"))};
        case 2: return {Op::send(logIn(request.xml))};
        case 4: {
            std::lock_guard guard(m_lock);
            m_sessions.erase(session);
            return {Op::send(reply(1, {}))};
        }
        case 5:
            return {Op::send(hasSession(session)
                                 ? reply(1, "<SERVER_NAME>" + serverName + "</SERVER_NAME>")
                                 : reply(0, "<SERVER_NAME>" + serverName + "</SERVER_NAME>", 12,
                                         "Not logged in"))};
        case 1322:
            return {Op::send(reply(1, directoryDomains.empty()
                                          ? std::string("<ldapAuthEnabled>0</ldapAuthEnabled>")
                                          : "<ldapAuthEnabled>1</ldapAuthEnabled><ldapDomainNames>"
                                                + directoryDomains + "</ldapDomainNames>"))};
        case 106: return {Op::send(changePassword(request.xml, session))};
        default:
            break;
        }
        if (others) {
            std::vector<Op> ops = others(request);
            if (!ops.empty())
                return ops;
        }
        if (!hasSession(session))
            return {Op::send(reply(0, {}, 12, "Your session has expired"))};
        if (request.code == 1002)
            return {Op::send(securityLevel(request.xml))};
        if (request.code == 107)
            return {Op::send(restrictions(session))};
        return {Op::send(reply(1, {}))};
    }

    std::string logIn(const std::string &xml)
    {
        const std::string name = valueOf(xml, "shortName");
        const std::string password = valueOf(xml, "password");
        std::lock_guard guard(m_lock);
        for (const Account &account : accounts) {
            if (account.shortName != name)
                continue;
            if (account.passwordMD5 != password)
                return reply(0, {}, 100, "The password is wrong.");
            if (account.expired)
                return reply(0, {}, 100, "Your password has expired. Ask your administrator for a new one.");
            const std::string id = "S" + std::to_string(++m_counter);
            m_sessions.insert(id);
            m_sessionUsers[id] = account.shortName;
            return reply(2, "<user><sessionId>" + id + "</sessionId><userId>" + account.userId
                                + "</userId><securityLevelId>" + account.securityLevelId
                                + "</securityLevelId></user>");
        }
        return reply(0, {}, 201, "There is no user of that name.");
    }

    std::string securityLevel(const std::string &xml) const
    {
        const std::string id = valueOf(xml, "securityLevelId");
        const auto found = securityLevels.find(id);
        const std::string rights = found != securityLevels.end() ? found->second
                                                                 : "<manageSourcesRight>1</manageSourcesRight>";
        return reply(1, "<securityLevel><securityLevelId>" + id + "</securityLevelId>" + rights + "</securityLevel>");
    }

    // The user record of request 107: the restrictions of the session's account.
    std::string restrictions(const std::string &session) const
    {
        std::lock_guard guard(m_lock);
        const auto user = m_sessionUsers.find(session);
        for (const Account &account : accounts)
            if (user != m_sessionUsers.end() && account.shortName == user->second)
                return reply(1, "<user><userId>" + account.userId + "</userId>" + account.restrictionsXml + "</user>");
        return reply(1, "<user></user>");
    }

    std::string changePassword(const std::string &xml, const std::string &session)
    {
        if (!hasSession(session))
            return reply(0, {}, 12, "Your session has expired");
        const std::string userId = valueOf(xml, "userId");
        std::lock_guard guard(m_lock);
        for (Account &account : accounts)
            if (account.userId == userId) {
                if (account.passwordMD5 != valueOf(xml, "currentPassword"))
                    return reply(0, {}, 100, "The current password is wrong.");
                account.passwordMD5 = valueOf(xml, "password");
                account.expired = false;
                return reply(1, {});
            }
        return reply(0, {}, 201, "There is no user of that name.");
    }

    mutable std::mutex m_lock;
    std::set<std::string> m_sessions;
    std::map<std::string, std::string> m_sessionUsers;
    int m_counter = 0;
};

// --- The server's sets: the set-list request (306) -------------------------------------
// The sets and folders the server shows its users, as one tree. Put its handler in front of
// the accounts: accounts.others = sets.script(accounts);
class FontServerSets
{
public:
    struct Source
    {
        long id = 0;
        std::string title{};
        int type = 2;             // 2 set, anything else a folder
        int readOrWriteType = 2;  // 0 no access, 1 read, 2 read and write
        std::vector<long> containerIds{};
        std::vector<Source> children{};
        std::string comment{};
        bool forceDownload = false; // users must download its fonts
        bool forceActivate = false; // ... and activate them
    };
    std::vector<Source> sources;
    struct SmartSource
    {
        long id = 0;
        std::string title;
        long parentId = 0;
        // Each rule: base criteria, sub-criteria, value, sort position.
        std::vector<std::tuple<int, int, std::string, int>> rules;
    };
    std::vector<SmartSource> smartSources;
    // The set list is refused with this error (0: answered).
    std::atomic<int> failWithError{0};

    // The server's font files: one container per file, with the file's bytes.
    struct Container
    {
        long id = 0;
        std::string fileName{};
        std::string bytes{};
        int formatType = 3;
        // The faces as the server describes them; a real server lists them with every container.
        struct Face
        {
            std::string psName, familyName, style, fullName;
        };
        std::vector<Face> faces{};
    };
    std::vector<Container> containers;
    // Each file download is answered with these bytes instead (a damaged transfer).
    std::string damagedBytes;
    // Request 906: the containers being deleted and further server identities whose copies go.
    std::vector<std::string> pendingDeletes;
    std::vector<std::string> pendingIdentifiers;
    // Request 920: the container ids the client reported as cleaned up.
    std::vector<std::string> reportedDeleted;
    // The container list is refused with this error (0: answered).
    std::atomic<int> failContainersWithError{0};
    // The containers changed since the client last saw them: listed whole again even when the
    // client names them as known.
    std::set<long> changedContainers;
    // A hostile list: request 410 is answered with this many entries (0: the real list).
    std::atomic<long> hugeContainerList{0};
    // Requests of these codes are read and never answered (a server gone silent).
    std::set<int> silentCodes;
    // Requests of these codes are answered with exactly these operations (hostile replies).
    std::map<int, std::vector<FontServerPeer::Op>> answers;
    // Request 503: the container ids deleted on the client's behalf.
    std::vector<long> deletedByClient;

    // The ids the client names as known in a container list request (records with only
    // "containerId").
    static std::vector<long> namedContainers(const std::string &requestXml)
    {
        std::vector<long> ids;
        static const std::regex id("<container><containerId>([0-9]+)</containerId></container>");
        for (auto it = std::sregex_iterator(requestXml.begin(), requestXml.end(), id); it != std::sregex_iterator(); ++it)
            ids.push_back(std::stol((*it)[1]));
        return ids;
    }

    // A container with its file record and faces, as a real server describes it.
    static std::string containerXml(const Container &container)
    {
        const std::string id = std::to_string(container.id);
        std::string body = "<container><containerId>" + id + "</containerId><formatType>"
                           + std::to_string(container.formatType) + "</formatType><files><file><containerId>" + id
                           + "</containerId><fileName>" + container.fileName + "</fileName><fileSize>"
                           + std::to_string(container.bytes.size()) + "</fileSize><md5Hash>"
                           + FontServerAccounts::md5Hex(container.bytes) + "</md5Hash></file></files>";
        if (!container.faces.empty()) {
            body += "<fontInfos>";
            for (const Container::Face &face : container.faces)
                body += "<fontInfo><containerId>" + id + "</containerId><psName>" + face.psName + "</psName><familyName>"
                        + face.familyName + "</familyName><style>" + face.style + "</style><fullName>" + face.fullName
                        + "</fullName><fileName>" + container.fileName + "</fileName></fontInfo>";
            body += "</fontInfos>";
        }
        return body + "</container>";
    }

    // A reply of status 1 listing `count` containers, deflated as it is made (never held whole).
    static std::string hugeListReply(const FontServerAccounts &accounts, long count)
    {
        std::string framed = accounts.reply(1, "@@");
        framed.resize(framed.size() - FontServerPeer::separator().size());
        const size_t at = framed.find("@@");
        z_stream stream{};
        deflateInit(&stream, 1);
        std::string out;
        char buffer[1 << 16];
        const auto feed = [&](const std::string &text, bool last) {
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
            stream.avail_in = uInt(text.size());
            for (;;) {
                stream.next_out = reinterpret_cast<Bytef *>(buffer);
                stream.avail_out = sizeof buffer;
                const int result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
                out.append(buffer, sizeof buffer - stream.avail_out);
                if (last ? result == Z_STREAM_END || result < 0 : stream.avail_out != 0)
                    break;
            }
        };
        feed(framed.substr(0, at) + "<containers>", false);
        std::string chunk;
        for (long i = 1; i <= count; ++i) {
            chunk += "<container><containerId>" + std::to_string(i) + "</containerId></container>";
            if (chunk.size() > (1 << 20)) {
                feed(chunk, false);
                chunk.clear();
            }
        }
        feed(chunk + "</containers>" + framed.substr(at + 2), true);
        deflateEnd(&stream);
        return out + FontServerPeer::separator();
    }

    bool inSomeSet(long id) const
    {
        std::function<bool(const std::vector<Source> &)> walk = [&](const std::vector<Source> &list) {
            for (const Source &source : list)
                if (std::find(source.containerIds.begin(), source.containerIds.end(), id) != source.containerIds.end()
                    || walk(source.children))
                    return true;
            return false;
        };
        return walk(sources);
    }

    static std::string xml(const Source &source)
    {
        std::string out = "<source><sourceId>" + std::to_string(source.id) + "</sourceId><title>" + source.title
                          + "</title><comment>" + source.comment + "</comment><type>"
                          + std::to_string(source.type) + "</type><readOrWriteType>"
                          + std::to_string(source.readOrWriteType) + "</readOrWriteType><forceDownload>"
                          + (source.forceDownload ? "1" : "0") + "</forceDownload><forceActivate>"
                          + (source.forceActivate ? "1" : "0") + "</forceActivate>";
        if (!source.containerIds.empty()) {
            out += "<containers>";
            for (long id : source.containerIds)
                out += "<container><containerId>" + std::to_string(id) + "</containerId></container>";
            out += "</containers>";
        }
        if (!source.children.empty()) {
            out += "<sources>";
            for (const Source &child : source.children)
                out += xml(child);
            out += "</sources>";
        }
        return out + "</source>";
    }

    std::vector<FontServerPeer::Op> setList(const FontServerAccounts &accounts,
                                            const FontServerPeer::Request &request) const
    {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        if (failWithError)
            return {Op::send(accounts.reply(0, {}, failWithError, "The sets cannot be read right now."))};
        std::string body = "<sources>";
        for (const Source &source : sources)
            body += xml(source);
        body += "</sources><smartSources>";
        for (const SmartSource &smart : smartSources) {
            body += "<smartSource><smartSourceId>" + std::to_string(smart.id) + "</smartSourceId><title>" + smart.title
                    + "</title><parentSourceId>" + std::to_string(smart.parentId)
                    + "</parentSourceId><matchAll>1</matchAll><isGlobal>0</isGlobal><smartSourceRules>";
            for (const auto &[base, sub, value, sort] : smart.rules)
                body += "<mapObject><baseCriteria>" + std::to_string(base) + "</baseCriteria><subCriteria>"
                        + std::to_string(sub) + "</subCriteria><ruleValue>" + value + "</ruleValue><sort>"
                        + std::to_string(sort) + "</sort></mapObject>";
            body += "</smartSourceRules></smartSource>";
        }
        return {Op::send(accounts.reply(1, body + "</smartSources>"))};
    }

    // Requests 410 (every container the user may see), 403 (those in sets) and 402 (those in
    // none) for older servers, and 750 (the named ones). The containers the client names as
    // known come back apart, in a nested data record with only their id, unless they changed;
    // named ones the server no longer has come back "deleted".
    std::vector<FontServerPeer::Op> containerList(const FontServerAccounts &accounts,
                                                  const FontServerPeer::Request &request) const
    {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        if (failContainersWithError)
            return {Op::send(accounts.reply(0, {}, failContainersWithError, "The fonts cannot be listed right now."))};
        if (hugeContainerList > 0 && request.code == 410)
            return {Op::send(hugeListReply(accounts, hugeContainerList))};
        const std::vector<long> named = namedContainers(request.xml);
        const auto isNamed = [&](long id) { return std::find(named.begin(), named.end(), id) != named.end(); };
        std::string body = "<containers>", unchanged;
        for (const Container &container : containers) {
            if (request.code == 750 && !isNamed(container.id))
                continue;
            if (request.code == 403 && !inSomeSet(container.id))
                continue;
            if (request.code == 402 && inSomeSet(container.id))
                continue;
            if (request.code != 750 && isNamed(container.id) && !changedContainers.count(container.id)) {
                unchanged += "<container><containerId>" + std::to_string(container.id) + "</containerId></container>";
                continue;
            }
            body += containerXml(container);
        }
        for (long id : named)
            if (std::none_of(containers.begin(), containers.end(), [id](const Container &c) { return c.id == id; }))
                body += "<container><containerId>" + std::to_string(id) + "</containerId><deleted>1</deleted></container>";
        body += "</containers>";
        if (!unchanged.empty())
            body += "<data><containers>" + unchanged + "</containers></data>";
        return {Op::send(accounts.reply(1, body))};
    }

    // Request 503: the named containers leave the server and its sets.
    std::vector<FontServerPeer::Op> deleteContainers(const FontServerAccounts &accounts,
                                                     const FontServerPeer::Request &request)
    {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        if (const auto refused = refuse.find(request.code); refused != refuse.end())
            return {Op::send(accounts.reply(0, {}, refused->second, "You may not delete these fonts."))};
        for (long id : namedContainers(request.xml)) {
            deletedByClient.push_back(id);
            containers.erase(std::remove_if(containers.begin(), containers.end(),
                                            [id](const Container &c) { return c.id == id; }),
                             containers.end());
            std::function<void(std::vector<Source> &)> strip = [&](std::vector<Source> &list) {
                for (Source &source : list) {
                    auto &ids = source.containerIds;
                    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
                    strip(source.children);
                }
            };
            strip(sources);
        }
        return {Op::send(accounts.reply(1, {}))};
    }

    // Request 701: the bytes of the file the request names.
    std::vector<FontServerPeer::Op> fileDownload(const FontServerAccounts &accounts,
                                                 const FontServerPeer::Request &request) const
    {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        const std::string name = FontServerPeer::requestedFileName(request.xml);
        for (const Container &container : containers)
            if (container.fileName == name)
                return {Op::send(FontServerPeer::fileDownloadReply(
                    damagedBytes.empty() ? container.bytes : damagedBytes, accounts.databaseIdentifier))};
        return {Op::send(accounts.reply(0, {}, 404, "No such file"))};
    }

    // Request 300 makes a set or folder, 303 renames one; the server trims the titles it is given.
    std::vector<FontServerPeer::Op> editSource(const FontServerAccounts &accounts,
                                               const FontServerPeer::Request &request)
    {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        const auto trimmed = [](std::string text) {
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(' ') + 1);
            return text;
        };
        const std::string title = trimmed(FontServerAccounts::valueOf(request.xml, "title"));
        if (request.code == 300) {
            Source made{++lastId, title, std::stoi("0" + FontServerAccounts::valueOf(request.xml, "type")) == 2 ? 2 : 1, 2, {}, {}};
            const std::string parent = FontServerAccounts::valueOf(request.xml, "parentSourceId");
            Source *folder = parent.empty() ? nullptr : find(sources, std::stol(parent));
            (folder ? folder->children : sources).push_back(made);
            return {Op::send(accounts.reply(1, "<source><sourceId>" + std::to_string(made.id) + "</sourceId></source>"))};
        }
        const std::string id = FontServerAccounts::valueOf(request.xml, "sourceId");
        Source *source = id.empty() ? nullptr : find(sources, std::stol(id));
        if (!source)
            return {Op::send(accounts.reply(0, {}, 300, "There is no such set."))};
        source->title = title;
        return {Op::send(accounts.reply(1, "<source><sourceId>" + id + "</sourceId><title>" + title + "</title></source>"))};
    }
    long lastId = 1000;

    // Requests of these codes are refused with this error number.
    std::map<int, int> refuse;

    // The edits of sets, folders and smart sets (301-343) and of a set's fonts (501, 502).
    std::vector<FontServerPeer::Op> editTree(const FontServerAccounts &accounts, const FontServerPeer::Request &request)
    {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        if (const auto refused = refuse.find(request.code); refused != refuse.end())
            return {Op::send(accounts.reply(0, {}, refused->second, "The server refused this change."))};
        const auto number = [&](const char *key) {
            const std::string value = FontServerAccounts::valueOf(request.xml, key);
            return value.empty() ? 0L : std::stol(value);
        };
        const std::string idText = FontServerAccounts::valueOf(request.xml, "sourceId");
        const long id = number("sourceId");
        const long parentId = number("parentSourceId");
        const long smartId = number("smartSourceId");
        const auto smartFor = [&](long wanted) -> SmartSource * {
            for (SmartSource &smart : smartSources)
                if (smart.id == wanted)
                    return &smart;
            return nullptr;
        };
        switch (request.code) {
        case 301: {
            std::optional<Source> taken = detach(sources, id);
            if (!taken)
                return {Op::send(accounts.reply(0, {}, 300, "There is no such set."))};
            return {Op::send(accounts.reply(1, {}))};
        }
        case 304: {
            if (!find(sources, id) || (parentId != 0 && !find(sources, parentId)))
                return {Op::send(accounts.reply(0, {}, 300, "There is no such set."))};
            Source moved = *detach(sources, id);
            const std::string title = moved.title;
            (parentId ? find(sources, parentId)->children : sources).push_back(std::move(moved));
            return {Op::send(accounts.reply(1, "<source><sourceId>" + idText + "</sourceId><title>" + title
                                                   + "</title><parentSourceId>" + std::to_string(parentId)
                                                   + "</parentSourceId></source>"))};
        }
        case 310: {
            Source *original = find(sources, id);
            if (!original)
                return {Op::send(accounts.reply(0, {}, 300, "There is no such set."))};
            Source copy = *original;
            std::function<void(Source &)> renumber = [&](Source &source) {
                source.id = ++lastId;
                for (Source &child : source.children)
                    renumber(child);
            };
            renumber(copy);
            copy.title += " copy";
            const long made = copy.id;
            Source *folder = parentId ? find(sources, parentId) : parentOf(sources, id);
            (folder ? folder->children : sources).push_back(std::move(copy));
            return {Op::send(accounts.reply(1, "<source><sourceId>" + std::to_string(made) + "</sourceId></source>"))};
        }
        case 341: {
            SmartSource *smart = smartId ? smartFor(smartId) : nullptr;
            if (!smart) {
                smartSources.push_back(SmartSource{++lastId, {}, 0, {}});
                smart = &smartSources.back();
            }
            smart->title = FontServerAccounts::valueOf(request.xml, "title");
            smart->parentId = parentId;
            smart->rules.clear();
            static const std::regex rule("<mapObject>(.*?)</mapObject>");
            for (auto it = std::sregex_iterator(request.xml.begin(), request.xml.end(), rule);
                 it != std::sregex_iterator(); ++it) {
                const std::string body = (*it)[1];
                smart->rules.emplace_back(std::stoi("0" + FontServerAccounts::valueOf(body, "baseCriteria")),
                                          std::stoi("0" + FontServerAccounts::valueOf(body, "subCriteria")),
                                          FontServerAccounts::valueOf(body, "ruleValue"),
                                          std::stoi("0" + FontServerAccounts::valueOf(body, "sort")));
            }
            return {Op::send(accounts.reply(1, "<smartSource><smartSourceId>" + std::to_string(smart->id)
                                                   + "</smartSourceId><title>" + smart->title
                                                   + "</title><parentSourceId>" + std::to_string(smart->parentId)
                                                   + "</parentSourceId><matchAll>1</matchAll></smartSource>"))};
        }
        case 342: case 343: {
            SmartSource *smart = smartFor(smartId);
            if (!smart)
                return {Op::send(accounts.reply(0, {}, 300, "There is no such smart set."))};
            if (request.code == 342) {
                smartSources.erase(smartSources.begin() + (smart - smartSources.data()));
                return {Op::send(accounts.reply(1, {}))};
            }
            smart->parentId = parentId;
            return {Op::send(accounts.reply(1, "<smartSource><title>" + smart->title + "</title><parentSourceId>"
                                                   + std::to_string(parentId) + "</parentSourceId></smartSource>"))};
        }
        case 504: {
            // The set goes, and its fonts leave every set and the server's list.
            std::optional<Source> taken = detach(sources, id);
            if (!taken)
                return {Op::send(accounts.reply(0, {}, 300, "There is no such set."))};
            std::function<void(std::vector<Source> &)> strip = [&](std::vector<Source> &list) {
                for (Source &source : list) {
                    auto &ids = source.containerIds;
                    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](long c) {
                                  return std::find(taken->containerIds.begin(), taken->containerIds.end(), c)
                                         != taken->containerIds.end();
                              }),
                              ids.end());
                    strip(source.children);
                }
            };
            strip(sources);
            containers.erase(std::remove_if(containers.begin(), containers.end(), [&](const Container &c) {
                                 return std::find(taken->containerIds.begin(), taken->containerIds.end(), c.id)
                                        != taken->containerIds.end();
                             }),
                             containers.end());
            return {Op::send(accounts.reply(1, {}))};
        }
        case 501: case 502: {
            Source *set = find(sources, id);
            if (!set)
                return {Op::send(accounts.reply(0, {}, 300, "There is no such set."))};
            static const std::regex container("<container><containerId>([0-9]+)</containerId>");
            for (auto it = std::sregex_iterator(request.xml.begin(), request.xml.end(), container);
                 it != std::sregex_iterator(); ++it) {
                const long containerId = std::stol((*it)[1]);
                auto &ids = set->containerIds;
                const auto at = std::find(ids.begin(), ids.end(), containerId);
                if (request.code == 501 && at == ids.end())
                    ids.push_back(containerId);
                if (request.code == 502 && at != ids.end())
                    ids.erase(at);
            }
            return {Op::send(accounts.reply(1, {}))};
        }
        default:
            return {};
        }
    }

    // Uploads: request 700 offers a container, 710 sends one of its files (zipped bytes follow
    // the reply), 712 describes it. A container whose files the server has already is known
    // by the MD5 of its first file.
    struct Upload
    {
        long id = 0;
        std::string offerXml;
        std::string describeXml;
        std::vector<std::string> fileNames;
    };
    std::vector<Upload> uploaded;
    // The peer whose received file data the uploaded containers take (set by the test).
    const FontServerPeer *peer = nullptr;
    // Request code (710 or 712) to the file name whose request the server answers only half
    // of before it closes the connection; it keeps nothing of that request.
    std::map<int, std::string> cutReplies;

    std::vector<FontServerPeer::Op> upload(const FontServerAccounts &accounts, const FontServerPeer::Request &request)
    {
        using Op = FontServerPeer::Op;
        if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
            return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
        if (const auto refused = refuse.find(request.code); refused != refuse.end())
            return {Op::send(accounts.reply(0, {}, refused->second, "The server has no room for these fonts."))};
        if (const auto cut = cutReplies.find(request.code);
            cut != cutReplies.end() && FontServerAccounts::valueOf(request.xml, "fileName") == cut->second) {
            const std::string whole = accounts.reply(1, {});
            return {Op::send(whole.substr(0, whole.size() / 2)), Op::close()};
        }
        if (request.code == 700) {
            const std::string md5 = FontServerAccounts::valueOf(request.xml, "md5Hash");
            for (const Container &known : containers)
                if (FontServerAccounts::md5Hex(known.bytes) == md5)
                    return {Op::send(accounts.reply(1, "<container><containerId>" + std::to_string(known.id)
                                                           + "</containerId></container>"))};
            Upload made{++lastId, request.xml, {}, {}};
            std::string files;
            static const std::regex file("<file>(.*?)</file>");
            for (auto it = std::sregex_iterator(request.xml.begin(), request.xml.end(), file);
                 it != std::sregex_iterator(); ++it) {
                const std::string body = (*it)[1];
                made.fileNames.push_back(FontServerAccounts::valueOf(body, "fileName"));
                files += "<file><path>" + FontServerAccounts::valueOf(body, "path") + "</path><fileName>"
                         + made.fileNames.back() + "</fileName></file>";
            }
            uploaded.push_back(made);
            return {Op::send(accounts.reply(1, "<compressionFactor>6</compressionFactor><container><containerId>"
                                                   + std::to_string(made.id) + "</containerId><files>" + files
                                                   + "</files></container>"))};
        }
        if (request.code == 710) {
            const int size = std::stoi("0" + FontServerAccounts::valueOf(request.xml, "compressedFileSize"));
            return {Op::send(accounts.reply(1, {})), Op::receive(size)};
        }
        // 712: the container joins the server's list with the bytes its upload brought.
        const long id = std::stol("0" + FontServerAccounts::valueOf(request.xml, "containerId"));
        for (Upload &made : uploaded)
            if (made.id == id) {
                made.describeXml = request.xml;
                const std::vector<std::string> blobs = peer ? peer->uploads() : std::vector<std::string>{};
                containers.push_back(Container{id, made.fileNames.empty() ? std::string() : made.fileNames.front(),
                                               blobs.empty() ? std::string() : FontServerPeer::inflated(blobs.back()),
                                               std::stoi("0" + FontServerAccounts::valueOf(made.offerXml, "formatType"))});
            }
        return {Op::send(accounts.reply(1, {}))};
    }

    static std::optional<Source> detach(std::vector<Source> &list, long id)
    {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id == id) {
                Source taken = std::move(*it);
                list.erase(it);
                return taken;
            }
            if (std::optional<Source> found = detach(it->children, id))
                return found;
        }
        return std::nullopt;
    }

    static Source *parentOf(std::vector<Source> &list, long id)
    {
        for (Source &source : list) {
            for (const Source &child : source.children)
                if (child.id == id)
                    return &source;
            if (Source *found = parentOf(source.children, id))
                return found;
        }
        return nullptr;
    }

    static Source *find(std::vector<Source> &list, long id)
    {
        for (Source &source : list) {
            if (source.id == id)
                return &source;
            if (Source *found = find(source.children, id))
                return found;
        }
        return nullptr;
    }

    FontServerPeer::Script script(const FontServerAccounts &accounts)
    {
        return [this, &accounts](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
            if (silentCodes.count(request.code))
                return {FontServerPeer::Op::hang()};
            if (const auto answer = answers.find(request.code); answer != answers.end())
                return answer->second;
            switch (request.code) {
            case 300: case 303: return editSource(accounts, request);
            case 301: case 304: case 310: case 341: case 342: case 343: case 501: case 502: case 504:
                return editTree(accounts, request);
            case 700: case 710: case 712: return upload(accounts, request);
            case 906: {
                std::string body = "<containers>";
                for (const std::string &id : pendingDeletes)
                    body += "<container><containerId>" + id + "</containerId></container>";
                body += "</containers><mapObjects>";
                for (const std::string &identifier : pendingIdentifiers)
                    body += "<mapObject><databaseIdentifier>" + identifier + "</databaseIdentifier></mapObject>";
                return {FontServerPeer::Op::send(accounts.reply(1, body + "</mapObjects>"))};
            }
            case 920: {
                static const std::regex id("<containerId>([^<]*)</containerId>");
                for (auto it = std::sregex_iterator(request.xml.begin(), request.xml.end(), id);
                     it != std::sregex_iterator(); ++it)
                    reportedDeleted.push_back((*it)[1]);
                return {FontServerPeer::Op::send(accounts.reply(1, {}))};
            }
            case 306: return setList(accounts, request);
            case 402: case 403: case 410: case 750: return containerList(accounts, request);
            case 503: return deleteContainers(accounts, request);
            case 701: return fileDownload(accounts, request);
            default: return {};
            }
        };
    }
};

// --- Administration: the option set (1201-1203) and the backups (1400-1403, 1410, 1411) ---
// Put its handler in front of the accounts: accounts.others = admin.script(accounts);
class FontServerSettings
{
public:
    std::map<std::string, std::string> options;
    // Every 1201 the server took, as its key/value pairs.
    std::vector<std::map<std::string, std::string>> optionWrites;
    std::vector<std::string> testMails;
    std::atomic<int> failOptionsWithError{0};
    // Reading the option set (1202) is refused with this error (0: answered).
    std::atomic<int> failReadingOptionsWithError{0};
    std::atomic<int> failTestMailWithError{0};

    // Backups: file name and creation time.
    std::vector<std::pair<std::string, long>> backups;
    std::map<std::string, std::string> schedule;
    long serverTime = 0;
    long long usedSpace = 0;
    long long freeBackupSpace = 0;
    std::vector<std::map<std::string, std::string>> scheduleWrites;
    std::vector<std::vector<std::string>> deletions; // the file names of each 1403
    std::vector<std::string> restored;
    int created = 0;
    // Called after a restore was taken (the test stops and starts the server here).
    std::function<void()> onRestore;

    static std::string marker() { return "DELETE_LICENSE_VALUE_unique_zvksdfhnmsfvasdwqw432"; }

    // The direct children of the first <data> element: simple key/value pairs.
    static std::map<std::string, std::string> dataValues(const std::string &xml)
    {
        std::map<std::string, std::string> out;
        const std::string body = FontServerAccounts::valueOf(xml, "data");
        static const std::regex pair("<([A-Za-z0-9_-]+)>([^<]*)</\\1>");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), pair); it != std::sregex_iterator(); ++it)
            out[(*it)[1]] = (*it)[2];
        return out;
    }
    static std::vector<std::string> all(const std::string &xml, const std::string &name)
    {
        std::vector<std::string> out;
        const std::regex element("<" + name + ">([^<]*)</" + name + ">");
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[1]);
        return out;
    }

    FontServerPeer::Script script(const FontServerAccounts &accounts)
    {
        return [this, &accounts](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
            using Op = FontServerPeer::Op;
            const bool admin = request.code >= 1201 && request.code <= 1203;
            const bool backup = (request.code >= 1400 && request.code <= 1403) || request.code == 1410
                                || request.code == 1411;
            if (!admin && !backup)
                return {};
            if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
                return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
            std::lock_guard guard(m_lock);
            switch (request.code) {
            case 1201: {
                if (failOptionsWithError)
                    return {Op::send(accounts.reply(0, {}, failOptionsWithError, "The options cannot be changed."))};
                const auto values = dataValues(request.xml);
                optionWrites.push_back(values);
                for (const auto &[key, value] : values) {
                    if (value == marker())
                        options.erase(key);
                    else
                        options[key] = value;
                }
                return {Op::send(accounts.reply(1, {}))};
            }
            case 1202: {
                if (failReadingOptionsWithError)
                    return {Op::send(accounts.reply(0, {}, failReadingOptionsWithError, "The options cannot be read."))};
                std::string body;
                for (const auto &[key, value] : options)
                    body += "<" + key + ">" + value + "</" + key + ">";
                return {Op::send(accounts.reply(1, body))};
            }
            case 1203:
                testMails.push_back(FontServerAccounts::valueOf(request.xml, "email"));
                if (failTestMailWithError)
                    return {Op::send(accounts.reply(0, {}, failTestMailWithError, "SMTP server refused the login"))};
                return {Op::send(accounts.reply(1, {}))};
            case 1400: {
                std::string body = "<mapObjects>";
                for (const auto &[name, time] : backups)
                    body += "<mapObject><fileName>" + name + "</fileName><creationDate>" + std::to_string(time)
                            + "</creationDate></mapObject>";
                return {Op::send(accounts.reply(1, body + "</mapObjects>"))};
            }
            case 1401: {
                const auto names = all(request.xml, "fileName");
                restored.insert(restored.end(), names.begin(), names.end());
                if (onRestore)
                    onRestore();
                return {Op::send(accounts.reply(1, {}))};
            }
            case 1402:
                ++created;
                backups.push_back({"backup-new-" + std::to_string(created), serverTime});
                return {Op::send(accounts.reply(1, {}))};
            case 1403: {
                const auto names = all(request.xml, "fileName");
                deletions.push_back(names);
                for (const std::string &name : names)
                    backups.erase(std::remove_if(backups.begin(), backups.end(),
                                                 [&](const auto &b) { return b.first == name; }),
                                  backups.end());
                return {Op::send(accounts.reply(1, {}))};
            }
            case 1410: {
                std::string body = "<serverTime>" + std::to_string(serverTime) + "</serverTime>";
                for (const auto &[key, value] : schedule)
                    body += "<" + key + ">" + value + "</" + key + ">";
                std::string reply = accounts.reply(1, body);
                const std::string extra = "<usedSpace>" + std::to_string(usedSpace) + "</usedSpace><freeBackupSpace>"
                                          + std::to_string(freeBackupSpace) + "</freeBackupSpace></information>";
                // The space figures of the backups replace the server's own.
                reply = std::regex_replace(reply, std::regex("<usedSpace>[0-9]*</usedSpace></information>"), extra);
                return {Op::send(reply)};
            }
            case 1411: {
                const auto values = dataValues(request.xml);
                scheduleWrites.push_back(values);
                for (const auto &[key, value] : values)
                    schedule[key] = value;
                return {Op::send(accounts.reply(1, {}))};
            }
            default: return {};
            }
        };
    }

private:
    std::mutex m_lock;
};

// --- Rights of a server set or folder: details (302, 303), groups (208), security levels
// (1004), users (105) and the rights sent back (318-321) ---
class FontServerSourceRights
{
public:
    struct Group
    {
        long id = 0;
        std::string title;
        int right = 0;
        std::vector<long> members;
        std::vector<Group> subgroups;
    };
    struct User
    {
        long id = 0;
        std::string shortName;
        std::string realName;
        std::string securityLevelId = "2";
        int right = 0;
    };
    // Per source id.
    std::map<long, std::vector<Group>> groups;
    std::map<long, std::vector<User>> users;
    std::map<std::string, bool> levelsManagingSources = {{"1", true}, {"2", false}};
    std::map<long, std::map<std::string, std::string>> details; // 302 answers
    struct Sent
    {
        int code = 0;
        std::string sourceId;
        std::vector<std::pair<std::string, std::string>> rights; // id, right
    };
    std::vector<Sent> sent;
    std::vector<std::map<std::string, std::string>> detailWrites;
    std::atomic<int> failDetailsWithError{0};

    static std::string xml(const Group &group)
    {
        std::string out = "<group><groupId>" + std::to_string(group.id) + "</groupId><title>" + group.title
                          + "</title><readOrWriteType>" + std::to_string(group.right) + "</readOrWriteType>";
        if (!group.members.empty()) {
            out += "<users>";
            for (long member : group.members)
                out += "<user><userId>" + std::to_string(member) + "</userId></user>";
            out += "</users>";
        }
        if (!group.subgroups.empty()) {
            out += "<groups>";
            for (const Group &sub : group.subgroups)
                out += xml(sub);
            out += "</groups>";
        }
        return out + "</group>";
    }

    FontServerPeer::Script script(const FontServerAccounts &accounts)
    {
        return [this, &accounts](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
            using Op = FontServerPeer::Op;
            static const std::set<int> handled = {302, 303, 208, 1004, 105, 318, 319, 320, 321};
            if (!handled.count(request.code))
                return {};
            if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
                return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
            std::lock_guard guard(m_lock);
            const std::string idText = FontServerAccounts::valueOf(request.xml, "sourceId");
            const long id = idText.empty() ? 0 : std::stol(idText);
            switch (request.code) {
            case 302: {
                if (failDetailsWithError)
                    return {Op::send(accounts.reply(0, {}, failDetailsWithError, "The set cannot be read."))};
                std::string body = "<source><sourceId>" + idText + "</sourceId>";
                for (const auto &[key, value] : details[id])
                    body += "<" + key + ">" + value + "</" + key + ">";
                return {Op::send(accounts.reply(1, body + "</source>"))};
            }
            case 303: {
                if (failDetailsWithError)
                    return {Op::send(accounts.reply(0, {}, failDetailsWithError, "The set cannot be changed."))};
                const std::string source = FontServerAccounts::valueOf(request.xml, "source");
                std::map<std::string, std::string> values;
                static const std::regex pair("<([A-Za-z0-9_]+)>([^<]*)</\\1>");
                for (auto it = std::sregex_iterator(source.begin(), source.end(), pair); it != std::sregex_iterator(); ++it)
                    values[(*it)[1]] = (*it)[2];
                detailWrites.push_back(values);
                for (const auto &[key, value] : values)
                    details[id][key] = value;
                details[id]["modificationDate"] = "1800000000";
                return {Op::send(accounts.reply(1, "<source><sourceId>" + idText + "</sourceId><title>"
                                                       + values["title"] + "</title><comment>" + values["comment"]
                                                       + "</comment><modificationDate>1800000000</modificationDate></source>"))};
            }
            case 208: {
                std::string body = "<groups>";
                for (const Group &group : groups[id])
                    body += xml(group);
                return {Op::send(accounts.reply(1, body + "</groups>"))};
            }
            case 1004: {
                std::string body = "<securityLevels>";
                for (const auto &[level, manages] : levelsManagingSources)
                    body += "<securityLevel><securityLevelId>" + level + "</securityLevelId><title>Level " + level
                            + "</title><manageSourcesRight>" + (manages ? "1" : "0")
                            + "</manageSourcesRight></securityLevel>";
                return {Op::send(accounts.reply(1, body + "</securityLevels>"))};
            }
            case 105: {
                std::string body = "<users>";
                for (const User &user : users[id])
                    body += "<user><userId>" + std::to_string(user.id) + "</userId><shortName>" + user.shortName
                            + "</shortName><realName>" + user.realName + "</realName><securityLevelId>"
                            + user.securityLevelId + "</securityLevelId><readOrWriteType>"
                            + std::to_string(user.right) + "</readOrWriteType></user>";
                return {Op::send(accounts.reply(1, body + "</users>"))};
            }
            default: {
                Sent record{request.code, idText, {}};
                const bool forUsers = request.code == 318 || request.code == 320;
                const std::regex item(forUsers ? "<user>([\\s\\S]*?)</user>" : "<group>([\\s\\S]*?)</group>");
                for (auto it = std::sregex_iterator(request.xml.begin(), request.xml.end(), item);
                     it != std::sregex_iterator(); ++it) {
                    const std::string body = (*it)[1];
                    record.rights.push_back({FontServerAccounts::valueOf(body, forUsers ? "userId" : "groupId"),
                                             FontServerAccounts::valueOf(body, "readOrWriteType")});
                }
                sent.push_back(record);
                return {Op::send(accounts.reply(1, {}))};
            }
            }
        };
    }

private:
    std::mutex m_lock;
};

// --- Licence lists (950-952) and licence actions (904, 905, 921, 1106) ---
class FontServerLicences
{
public:
    // The titles of the rows every list answers, sliced by the request's offset and page size.
    std::vector<std::string> rows;
    // When set, the rows' own record contents instead of the titles above.
    std::vector<std::string> rowRecords;
    // The children per request code (953 font, 954 machine, 955 user): record contents.
    std::map<int, std::vector<std::string>> children;
    struct Received
    {
        int code = 0;
        std::string xml;
    };
    std::vector<Received> lists;   // the list requests
    std::vector<Received> actions; // the state changes and removals

    FontServerPeer::Script script(const FontServerAccounts &accounts)
    {
        return [this, &accounts](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
            using Op = FontServerPeer::Op;
            static const std::set<int> handled = {950, 951, 952, 953, 954, 955, 956, 957, 958, 904, 905, 921, 1106};
            if (!handled.count(request.code))
                return {};
            if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
                return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
            std::lock_guard guard(m_lock);
            if (request.code >= 950 && request.code <= 952) {
                lists.push_back({request.code, request.xml});
                const auto number = [&](const char *key) {
                    const std::string text = FontServerAccounts::valueOf(request.xml, key);
                    return text.empty() ? 0L : std::stol(text);
                };
                const long offset = number("offset"), size = number("pageSize");
                const size_t total = rowRecords.empty() ? rows.size() : rowRecords.size();
                std::string body = "<rowCount>" + std::to_string(total) + "</rowCount><mapObjects>";
                for (long i = offset; i < offset + size && i < long(total); ++i)
                    body += "<mapObject>"
                            + (rowRecords.empty() ? "<title>" + rows[size_t(i)] + "</title>" : rowRecords[size_t(i)])
                            + "</mapObject>";
                return {Op::send(accounts.reply(1, body + "</mapObjects>"))};
            }
            if (request.code >= 953 && request.code <= 955) {
                lists.push_back({request.code, request.xml});
                std::string body = "<mapObjects>";
                for (const std::string &child : children[request.code])
                    body += "<mapObject>" + child + "</mapObject>";
                return {Op::send(accounts.reply(1, body + "</mapObjects>"))};
            }
            actions.push_back({request.code, request.xml});
            return {Op::send(accounts.reply(1, {}))};
        };
    }

    std::vector<std::string> listValues(size_t index, const std::string &key) const
    {
        return FontServerSettings::all(lists.at(index).xml, key);
    }

private:
    std::mutex m_lock;
};

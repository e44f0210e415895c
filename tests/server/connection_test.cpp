// A request and its reply, with file and picture follow-ups, cross a real TCP connection to
// the loopback font server under the silence rules.
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketconnection.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlxmlcreator.h"

#include "../peers/fontserver/fontserverpeer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <QElapsedTimer>

#include <fstream>
#include <sys/stat.h>

namespace connection_test {

namespace {
using Op = FontServerPeer::Op;

// Short silence rules: 0.2 s for a sign of life, then two extensions of 0.2 s; a reply ends
// within a second.
VLSocketConnection::Timing quick()
{
    // Silence alone may last 0.2 + 2 x 0.2 = 0.6 s, not counting the probes. That is below the 1.0
    // s for a whole reply, so a test can tell which of the two limits ended a wait.
    VLSocketConnection::Timing timing;
    timing.connectTimeout = 2;
    timing.replyDeadline = 0.2;
    timing.probeTimeout = 0.5;
    timing.extension = 0.2;
    timing.maxExtensions = 2;
    timing.wholeReply = 1.0;
    return timing;
}

// A reply that trickles in: one byte every 100 ms, far longer than a reply may take.
std::vector<Op> trickled(const std::string &bytes)
{
    std::vector<Op> ops;
    for (const char byte : bytes) {
        // Each byte comes 100 ms after the last, well within the 0.2 s of allowed silence. The
        // silence rule is therefore met all along, and the limit on the whole reply has to end the
        // wait.
        ops.push_back(Op::send(std::string(1, byte)));
        ops.push_back(Op::sleep(100));
    }
    return ops;
}

Ipv4Address loopback(unsigned short port)
{
    in_addr address{};
    // INADDR_LOOPBACK is defined in host byte order, while the address structure wants network
    // order.
    address.s_addr = htonl(INADDR_LOOPBACK);
    return Ipv4Address(address, port);
}

// The result of one request. The connection is kept with it so that a test can look at its state
// or read a follow-up after the reply.
struct Exchange
{
    std::shared_ptr<VLSocketConnection> connection;
    std::shared_ptr<VLXMLParser> reply;
    bool sent = false;
};

// Connects, sends one request and reads its reply. reply stays null when sending failed or no
// valid reply came, and the reason is then in the connection's last error.
Exchange exchange(const Ipv4Address &address, int code,
                  const std::function<void(VLXMLCreator &, VLSocketConnection &)> &prepare = {},
                  VLSocketConnection::Timing timing = quick())
{
    Exchange result;
    result.connection = std::make_shared<VLSocketConnection>(&address, false, timing);
    VLAppInformation client(-1);
    client.setStringForKey("2.0", "protocolVersion");
    VLXMLCreator request(code, &client);
    // prepare runs between connecting and sending, because a receiver for a file or picture must
    // be registered before the reply that starts it can arrive.
    if (prepare)
        prepare(request, *result.connection);
    result.sent = request.SendXMLRepresentationToSocket(result.connection, code, 0, false);
    if (result.sent)
        result.reply = result.connection->readData();
    return result;
}

std::string bigEndian(uint32_t value)
{
    // The highest byte goes first: 5008, which is 0x1390, becomes 00 00 13 90.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, the same as an empty file, so tests for
    // absence use exists instead.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool exists(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}
} // namespace

TEST(ServerConnection, RequestAndReplyCrossByteForByte)
{
    FontServerPeer server([](const FontServerPeer::Request &request) {
        // The second argument chooses compression, so code 3 is answered plain and 404 compressed.
        // Both ways of framing go through the same checks.
        const std::string reply = FontServerPeer::frame(
            FontServerPeer::replyXml(1, "<SERVER_NAME>Studio</SERVER_NAME>"), request.code != 3);
        // In small pieces, each within the deadline of the one before.
        std::vector<Op> ops;
        for (size_t at = 0; at < reply.size(); at += 40) {
            ops.push_back(Op::send(reply.substr(at, 40)));
            ops.push_back(Op::sleep(15));
        }
        return ops;
    });
    const Ipv4Address address = loopback(server.port());
    auto timing = quick();
    // Without extensions, a single gap of more than 0.2 s would end the wait. The pieces come 15
    // ms apart.
    timing.maxExtensions = 0;
    for (const int code : {3, 404}) {
        const Exchange result = exchange(address, code, [](VLXMLCreator &request, VLSocketConnection &) {
            request.data()->setStringForKey("1", "includeSmartSources");
        }, timing);
        ASSERT_TRUE(result.reply) << code << result.connection->lastErrorString();
        EXPECT_EQ(result.reply->statusCode(), 1);
        EXPECT_EQ(result.reply->data()->stringForKey("SERVER_NAME"), "Studio");
        EXPECT_EQ(result.reply->information()->stringForKey("databaseIdentifier"), "DB-1");
        // No receiver was registered, so the connection must not expect anything after the reply.
        EXPECT_FALSE(result.connection->needsDataForIncomingFile());
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // Requests follow the same split as the replies: code 3 travels plain and 404 compressed.
    EXPECT_FALSE(requests[0].compressed);
    EXPECT_TRUE(requests[1].compressed);
    EXPECT_EQ(requests[1].code, 404);
    VLAppInformation client(-1);
    client.setStringForKey("2.0", "protocolVersion");
    // The second request is built again from the same parts. Its wire form has to match the
    // received bytes exactly, so nothing may have been added, lost or changed in sending.
    VLXMLCreator same(404, &client);
    same.data()->setStringForKey("1", "includeSmartSources");
    EXPECT_EQ(server.received().at(1), same.wireBytes(404));
}

TEST(ServerConnection, FileFollowUpIsInflatedAndChecked)
{
    std::string content(100'000, '\0');
    // 13 has no factor in common with 256, so the pattern runs through all 256 byte values, zero
    // included. Code that treated the content as text would show up in the comparison.
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 13 % 256);
    const std::string stream = FontServerPeer::deflated(content);
    // fileSize is the size the record promises after inflating, follow is the compressed stream as
    // sent, and arrives says whether a file may be left at the end.
    struct Case { const char *what; std::string fileSize; std::string follow; bool arrives; };
    const Case cases[] = {
        {"whole and of its size", std::to_string(content.size()), stream, true},
        {"larger than the record says", std::to_string(content.size() - 1), stream, false},
        {"damaged stream", std::to_string(content.size()), std::string(1, '\0') + stream.substr(1), false},
    };
    const std::string folder = std::string(std::getenv("HOME"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontServerPeer server([&](const FontServerPeer::Request &) {
            // The reply names the length of the compressed stream, which tells the client where
            // the file ends and the trailing bytes begin.
            const std::string reply = FontServerPeer::frame(FontServerPeer::replyXml(
                1, "<file><compressedFileSize>" + std::to_string(c.follow.size())
                       + "</compressedFileSize></file>"), true);
            // The separator and the start of the file in one piece, then the rest and more
            // bytes that belong to nothing.
            return std::vector<Op>{Op::send(reply + c.follow.substr(0, 100)), Op::sleep(20),
                                   Op::send(c.follow.substr(100) + "trailing")};
        });
        const Ipv4Address address = loopback(server.port());
        auto file = std::make_shared<VLFile>();
        file->setStringForKey("Face.otf", "fileName");
        file->setStringForKey(c.fileSize, "fileSize");
        file->setStringForKey("1", "compressedFileSize"); // the reply's own record wins
        const Exchange result = exchange(address, 701, [&](VLXMLCreator &request, VLSocketConnection &connection) {
            // An ASSERT inside the lambda leaves just the lambda, so the request would still be
            // sent after a failure here.
            ASSERT_TRUE(connection.setReceivingFile(file, folder, false));
            request.data()->setFile(file);
        });
        // The reply stands whatever became of the file.
        ASSERT_TRUE(result.reply);
        EXPECT_EQ(result.reply->statusCode(), 1);
        // The file may have been taken in along with the reply or may still need a read of its
        // own; both are right, as it depends on how the bytes arrived.
        if (result.connection->needsDataForIncomingFile())
            result.connection->readData();
        EXPECT_FALSE(result.connection->needsDataForIncomingFile());
        const std::string path = folder + "/Face.otf";
        if (c.arrives) {
            EXPECT_EQ(result.connection->receivedFilePath(), path);
            EXPECT_EQ(readFile(path), content);
        } else {
            EXPECT_EQ(result.connection->receivedFilePath(), "");
            // What was written before the fault was noticed must be gone, so a damaged file cannot
            // be taken for a font.
            EXPECT_FALSE(exists(path));
            EXPECT_EQ(result.connection->lastErrorString(), "The file received from the server is damaged");
        }
        ::unlink(path.c_str());
    }
}

TEST(ServerConnection, FileNamesFromTheServerStayInTheirFolder)
{
    // Nothing has to listen on this port: the name is judged when the receiver is registered,
    // before any byte is exchanged.
    const Ipv4Address address = loopback(1);
    VLSocketConnection connection(&address, false, quick());
    // A name must be a plain file name. Anything with a slash, the two dot names and the empty
    // name are refused, so the folder passed in is the one written to.
    for (const char *name : {"../evil.otf", "..", ".", "", "a/b.otf"}) {
        auto file = std::make_shared<VLFile>();
        file->setStringForKey(name, "fileName");
        EXPECT_FALSE(connection.setReceivingFile(file, "/tmp", false)) << name;
    }
}

TEST(ServerConnection, PictureFollowUpWithItsLengthInPieces)
{
    // Eight bytes of signature and 5000 of filling make 5008. The signature holds a byte above 127
    // and both line end characters, which a text conversion would alter.
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(5000, 'p');
    FontServerPeer server([&](const FontServerPeer::Request &) {
        const std::string length = bigEndian(uint32_t(png.size()));
        // The four bytes of the length are split two and two, with the first half directly behind
        // the reply. The client has to join them before it knows how much will follow.
        return std::vector<Op>{Op::send(FontServerPeer::frame(FontServerPeer::replyXml(1), true)
                                        + length.substr(0, 2)),
                               Op::sleep(20), Op::send(length.substr(2) + png.substr(0, 10)),
                               Op::sleep(20), Op::send(png.substr(10))};
    });
    const Ipv4Address address = loopback(server.port());
    auto block = std::make_shared<std::string>();
    const Exchange result = exchange(address, 5555, [&](VLXMLCreator &, VLSocketConnection &connection) {
        connection.setReceivingMemory(block);
    });
    ASSERT_TRUE(result.reply);
    ASSERT_TRUE(result.connection->needsDataForIncomingFile());
    // Reading a picture gives no reply object, so null is the normal result here. Whether the
    // picture arrived is seen from the block and the state of the connection.
    EXPECT_FALSE(result.connection->readData());
    EXPECT_EQ(*block, png);
    EXPECT_FALSE(result.connection->needsDataForIncomingFile());
}

TEST(ServerConnection, AnErrorReplyStartsNoFollowUp)
{
    FontServerPeer server([](const FontServerPeer::Request &) {
        // The reply has status 3 and error 21, and nothing comes after it.
        return std::vector<Op>{Op::send(FontServerPeer::frame(FontServerPeer::replyXml(3, {}, "DB-1", 21), true))};
    });
    const Ipv4Address address = loopback(server.port());
    auto block = std::make_shared<std::string>();
    const Exchange result = exchange(address, 5556, [&](VLXMLCreator &, VLSocketConnection &connection) {
        connection.setReceivingMemory(block);
    });
    // Although a receiver was registered, the reply has to be returned at once and the block left
    // empty. Waiting for a picture after an error would run into the silence limit.
    ASSERT_TRUE(result.reply);
    EXPECT_EQ(result.reply->errorCode(), 21);
    EXPECT_TRUE(block->empty());
}

TEST(ServerConnection, OversizedFollowUpsAreRefused)
{
    struct Case { const char *what; int code; std::string reply; };
    // The picture announces 0xFFFFFFF0 = 4,294,967,280 bytes, the first file 99,999,999,999, and
    // the second a negative size. All three are refused from the figure alone, before memory or
    // disk is used for them.
    const Case cases[] = {
        {"picture over the cap", 5555,
         FontServerPeer::frame(FontServerPeer::replyXml(1), true) + bigEndian(0xFFFFFFF0u)},
        {"file over the cap", 701,
         FontServerPeer::frame(FontServerPeer::replyXml(
             1, "<file><compressedFileSize>99999999999</compressedFileSize></file>"), true)},
        {"file of no size", 701,
         FontServerPeer::frame(FontServerPeer::replyXml(
             1, "<file><compressedFileSize>-5</compressedFileSize></file>"), true)},
    };
    const std::string folder = std::string(std::getenv("HOME"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontServerPeer server([&](const FontServerPeer::Request &) {
            // A thousand bytes do follow and then the peer stays silent with the connection open,
            // so the refusal cannot come from a hang-up.
            return std::vector<Op>{Op::send(c.reply + std::string(1000, 'z')), Op::hang()};
        });
        const Ipv4Address address = loopback(server.port());
        auto block = std::make_shared<std::string>();
        auto file = std::make_shared<VLFile>();
        file->setStringForKey("Big.otf", "fileName");
        const Exchange result = exchange(address, c.code, [&](VLXMLCreator &, VLSocketConnection &connection) {
            if (c.code == 701)
                connection.setReceivingFile(file, folder, false);
            else
                connection.setReceivingMemory(block);
        });
        // Unlike a damaged file, a size that is refused costs the reply too, and the connection is
        // closed.
        EXPECT_FALSE(result.reply);
        EXPECT_FALSE(result.connection->isConnected());
        EXPECT_NE(result.connection->lastErrorString(), "");
        EXPECT_TRUE(block->empty());
        EXPECT_FALSE(exists(folder + "/Big.otf"));
    }
}

TEST(ServerConnection, SilenceHangUpAndGarbageEndTheWait)
{
    using Refusal = VLSocketConnection::Refusal;
    // ops is what the server does after the request, and stopListening closes its port while the
    // client waits. The rest is what the connection has to report afterwards.
    struct Case
    {
        const char *what;
        std::vector<Op> ops;
        bool stopListening;
        const char *error;
        Refusal refusal = Refusal::None;
        // The empty default is found in any text, so cases without a stated reason pass the check
        // on refusedReply.
        const char *reason = ""; // in what the refusal says
    };
    const std::string frame = FontServerPeer::frame(FontServerPeer::replyXml(1), true);
    // The bytes ff and fe do not occur in UTF-8. They sit inside otherwise well-formed XML, so the
    // refusal has to name the element that holds them.
    std::string notText = FontServerPeer::replyXml(1, "<containers><container><containerId>7</containerId><fileName>"
                                                      "Bold\xff\xfe.otf</fileName></container></containers>");
    // The first two cases differ only in whether the server can still be reached. When a reply is
    // overdue, the connection probes the address, and the result decides between "does not
    // respond" and "is not reachable".
    const Case cases[] = {
        {"reachable but silent", {Op::hang()}, false, "The Server does not respond"},
        {"gone during the wait", {Op::hang()}, true, "The Server is not reachable"},
        {"hang-up mid-frame", {Op::send(frame.substr(0, frame.size() / 2)), Op::close()}, false,
         "The server closed the connection before its reply was complete"},
        // A whole reply that cannot be read is the end of the wait, whatever the server does next.
        {"unreadable reply", {Op::send("not xml" + FontServerPeer::separator()), Op::hang()}, false,
         "The reply of the server cannot be read", Refusal::Unreadable},
        {"a name that is not UTF-8", {Op::send(FontServerPeer::frame(notText, true)), Op::hang()}, false,
         "The reply of the server cannot be read", Refusal::Unreadable, "\u201cfileName\u201d is not valid UTF-8"},
        {"a trickle", trickled(frame), false, "The reply of the server did not end in time", Refusal::TooSlow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FontServerPeer server([&](const FontServerPeer::Request &) { return c.ops; });
        const Ipv4Address address = loopback(server.port());
        auto connection = std::make_shared<VLSocketConnection>(&address, false, quick());
        ASSERT_TRUE(connection->isConnected());
        VLXMLCreator request(5, nullptr);
        ASSERT_TRUE(request.SendXMLRepresentationToSocket(connection, 5, 0, false));
        if (c.stopListening) {
            // The port is closed only after the request has arrived. Closed earlier, it could make
            // the sending fail instead of the wait.
            while (server.requests().empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            server.stopListening();
        }
        QElapsedTimer waited;
        waited.start();
        EXPECT_FALSE(connection->readData());
        EXPECT_EQ(connection->lastErrorString(), c.error);
        // After each of these endings the connection is closed, so a caller has to make a new one
        // for its next request.
        EXPECT_FALSE(connection->isConnected());
        EXPECT_EQ(connection->refusal(), c.refusal);
        EXPECT_NE(connection->refusedReply().find(c.reason), std::string::npos) << connection->refusedReply();
        if (c.refusal == Refusal::Unreadable) {
            // The peer keeps the connection open after the bad reply, so an early end shows that
            // the separator alone triggered the verdict.
            EXPECT_LT(waited.elapsed(), 1000) << "an unreadable reply is not waited past";
        }
    }
}

TEST(ServerConnection, WithoutTimeLimitASlowServerIsAwaited)
{
    FontServerPeer server([](const FontServerPeer::Request &) {
        // The answer takes 1.5 s, longer than both the silence allowance and the 1.0 s for a whole
        // reply in quick().
        return std::vector<Op>{Op::sleep(1500), Op::send(FontServerPeer::frame(FontServerPeer::replyXml(1), true))};
    });
    const Ipv4Address address = loopback(server.port());
    auto connection = std::make_shared<VLSocketConnection>(&address, false, quick());
    // Set before the request goes out, so that it already holds when the wait begins.
    connection->noTimeLimit = true;
    VLXMLCreator request(1305, nullptr);
    ASSERT_TRUE(request.SendXMLRepresentationToSocket(connection, 1305, 0, false));
    const auto reply = connection->readData();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->statusCode(), 1);
}

TEST(ServerConnection, ConnectingFailsWithItsReason)
{
    // A null address is allowed in the constructor. The connection then stays closed, gives its
    // reason, and later reads and writes just fail.
    VLSocketConnection none(nullptr, false, quick());
    EXPECT_FALSE(none.isConnected());
    EXPECT_EQ(none.lastErrorString(), "The address is not valid");
    EXPECT_FALSE(none.readData());
    EXPECT_FALSE(none.writeDataWithLength(reinterpret_cast<const unsigned char *>("x"), 1));

    const RefusedPort nobody;
    const unsigned short closedPort = nobody.port();
    ASSERT_NE(closedPort, 0);
    const Ipv4Address address = loopback(closedPort);
    VLSocketConnection refused(&address, false, quick());
    EXPECT_FALSE(refused.isConnected());
    EXPECT_EQ(refused.lastErrorString(), "The Server is not reachable");
    // The static check gives the same answer as the constructor without leaving a connection
    // behind.
    EXPECT_FALSE(VLSocketConnection::IsValidConnectionToAddressWithTimeout(&address, 0.5));
    VLXMLCreator request(3, nullptr);
    // A null connection makes sending fail with false, so a caller need not test for it first.
    EXPECT_FALSE(request.SendXMLRepresentationToSocket(nullptr, 3, 0, false));

    in6_addr six = IN6ADDR_LOOPBACK_INIT;
    const Ipv6Address v6(six, 6524);
    EXPECT_EQ(v6.ConvertToString(), "::1");
    // The port comes back in host byte order, as it was given.
    EXPECT_EQ(v6.GetPort(), 6524);
    EXPECT_EQ(v6.sockaddr()->sa_family, AF_INET6);
    EXPECT_EQ(address.ConvertToString(), "127.0.0.1");
}

TEST(ServerConnection, AFailedWriteIsReportedAtOnce)
{
    FontServerPeer server([](const FontServerPeer::Request &) { return std::vector<Op>{Op::close()}; });
    const Ipv4Address address = loopback(server.port());
    auto connection = std::make_shared<VLSocketConnection>(&address, false, quick());
    VLXMLCreator first(3, nullptr);
    ASSERT_TRUE(first.SendXMLRepresentationToSocket(connection, 3, 0, false));
    // The server has hung up; a large request runs into the closed connection.
    while (server.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Leaves time for the hang-up to reach the client's side before it writes again.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    VLXMLCreator second(3, nullptr);
    // A short write to a connection closed at the other end can still succeed, since the system
    // merely buffers it. 8 << 20 = 8,388,608 bytes are too many for that, and code 3 goes
    // uncompressed, so the repeated letter does not shrink on the wire.
    std::string big(8 << 20, 'a');
    second.data()->setStringForKey(big, "payload");
    EXPECT_FALSE(second.SendXMLRepresentationToSocket(connection, 3, 0, false));
    // The failure is seen while writing, with no reply awaited, and closes the connection.
    EXPECT_FALSE(connection->isConnected());
}

TEST(ServerConnection, TheMainThreadKeepsTurningWhileItWaits)
{
    FontServerPeer server([](const FontServerPeer::Request &) {
        // 300 ms is beyond the first deadline of 0.2 s, so the wait also goes through an extension
        // while the timer runs.
        return std::vector<Op>{Op::sleep(300), Op::send(FontServerPeer::frame(FontServerPeer::replyXml(1), true))};
    });
    const Ipv4Address address = loopback(server.port());
    auto connection = std::make_shared<VLSocketConnection>(&address, false, quick());
    int ticks = 0;
    QTimer timer;
    // The timer fires only when the event loop of this thread turns, so ticks counts the turns
    // made inside readData.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    VLXMLCreator request(404, nullptr);
    ASSERT_TRUE(request.SendXMLRepresentationToSocket(connection, 404, 0, false));
    ASSERT_TRUE(connection->readData());
    // About thirty ticks fit into the 300 ms. Asking for more than three leaves room for a slow
    // machine and still fails if the wait blocks the thread.
    EXPECT_GT(ticks, 3);
}

// VLServerController opens the connection itself from the address it holds, so a caller needs just
// the request. The same request object can be sent again after a failure.
TEST(ServerConnection, AServerSessionSendsThroughItsAddress)
{
    FontServerPeer server([](const FontServerPeer::Request &request) {
        return std::vector<Op>{Op::send(FontServerPeer::frame(
            FontServerPeer::replyXml(1, "<SERVER_NAME>Studio</SERVER_NAME>"), request.code != 3))};
    });
    VLServerController session(nullptr, QStringLiteral("DB-1"));
    VLXMLCreator request(3, session.clientInformation());
    EXPECT_FALSE(session.sendRequest(request)); // no address yet
    // The session takes ownership of the address; a later call replaces it for the requests that
    // follow.
    session.setAddress(std::make_unique<Ipv4Address>(loopback(server.port())));
    const auto reply = session.sendRequest(request);
    ASSERT_TRUE(reply) << session.lastError();
    EXPECT_EQ(reply->data()->stringForKey("SERVER_NAME"), "Studio");
    const auto requests = server.requests();
    // One request in all: the attempt without an address sent nothing.
    ASSERT_EQ(requests.size(), 1u);
    // These elements come from clientInformation, which the session fills in without help from the
    // caller.
    EXPECT_NE(requests[0].xml.find("<clientType>1</clientType>"), std::string::npos);
    EXPECT_NE(requests[0].xml.find("<OSType>Linux</OSType>"), std::string::npos);
    EXPECT_NE(requests[0].xml.find("<computerSerial>"), std::string::npos);

    const RefusedPort nobody;
    const unsigned short closedPort = nobody.port();
    ASSERT_NE(closedPort, 0);
    session.setAddress(std::make_unique<Ipv4Address>(loopback(closedPort)));
    EXPECT_FALSE(session.sendRequest(request));
    // The session passes on the reason from the failed connection, so the caller need not see the
    // connection itself.
    EXPECT_EQ(session.lastError(), "The Server is not reachable");
}

} // namespace connection_test

// Feeds arbitrary bytes to a connection that awaits a server-rendered preview, as they would
// arrive from the server: the reply, the picture's 4-byte length and its bytes, cut into
// chunks of the size the first byte chooses. A completed picture is decoded as the preview
// table would.
#include "fuzztarget.h"
#include "../peers/loopbacksocket.h"
#include "server/connection/vlsocketconnection.h"
#include "server/session/vlserverpreviews.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

#ifdef TYPARIUM_FUZZER
// The one text helper the framing takes from the helpers' library, which this target leaves out.
int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
#endif

namespace {

// A loopback listener whose queue takes the connections; ProcessData never reads the socket.
class Listener
{
public:
    Listener()
    {
        unsigned short port = 0;
        m_socket = boundLoopbackSocket(port, false);
        if (m_socket < 0 || ::listen(m_socket, 16) != 0)
            std::abort();
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        m_address = std::make_unique<Ipv4Address>(loopback, port);
    }
    const SocketAddress *address() const { return m_address.get(); }
    // Takes the peer side of the connection just opened, so the queue never fills.
    void drop()
    {
        const int accepted = ::accept(m_socket, nullptr, nullptr);
        if (accepted >= 0)
            ::close(accepted);
    }

private:
    int m_socket = -1;
    std::unique_ptr<Ipv4Address> m_address;
};

} // namespace

TYPARIUM_FUZZ_TARGET(previewreply)
{
    if (size == 0)
        return 0;
    static Listener listener;
#ifdef TYPARIUM_FUZZER
    // The reader's warnings about each hostile reply would only slow the run.
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        return true;
    }();
    (void)quiet;
#endif
    const size_t chunk = data[0] == 0 ? size : size_t(data[0]);
    ++data;
    --size;

    VLSocketConnection::Timing quick;
    quick.connectTimeout = 1.0;
    VLSocketConnection connection(listener.address(), false, quick);
    if (!connection.isConnected())
        return 0;
    listener.drop();
    auto block = std::make_shared<std::string>();
    connection.setReceivingMemory(block);
    bool completed = false;
    for (size_t at = 0; at < size && connection.isConnected();) {
        const size_t take = std::min(chunk, size - at);
        completed = connection.ProcessData(data + at, take);
        at += take;
    }
    if (completed && !connection.needsDataForIncomingFile() && !block->empty()) {
        QString reason;
        const QImage image = VLServerPreviews::decodePreview(*block, &reason);
        if (!image.isNull() && (image.width() > VLServerPreviews::kMaxPreviewSide
                                || image.height() > VLServerPreviews::kMaxPreviewSide))
            std::abort();
    }
    return 0;
}

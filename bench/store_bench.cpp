// The store client's two heavy paths, each beside a peer in the same run:
// - a catalogue reply of 50,000 families (one weight in 2 formats each) read and turned
//   into the item model, against libplist reading the same bytes alone (target: at most 2x);
// - a 200 MB download streamed into a file, peak memory beside the download's size (target:
//   flat, a few MB whatever the size).
#include "peertime.h"
#include "privatehome.h"

#include "additions/userdefaults.h"
#include "store/storeconnection.h"
#include "store/storeitems.h"
#include "store/storerequest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <plist/plist.h>

#include <chrono>
#include <cstdio>

namespace {

// Builds the XML by appending to one byte array, each loop closing the tags it opened. The nesting
// is families, then weights, then materials, and it has to match the keys that main reads back:
// status, vatfactor and families.
QByteArray catalogueReply(int families)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>status</key><dict><key>code</key><string>0</string><key>vatfactor</key>"
                     "<string>1.19</string></dict><key>families</key><array>";
    for (int f = 0; f < families; ++f) {
        const QByteArray id = QByteArray::number(f);
        xml += "<dict><key>id</key><string>" + id + "</string><key>name</key><string>Bench Family " + id
               + "</string><key>designer</key><string>Ann Lee</string><key>desc</key><string>A sturdy "
                 "text face.</string><key>info_short</key><string>https://example.com/f/" + id
               + "</string><key>weights</key><array>";
        // The bound sets the weights per family. Raising it makes every reply larger and changes
        // the workload for both readers alike, since they are given the same bytes.
        for (int w = 0; w < 1; ++w) {
            xml += "<dict><key>name</key><string>Weight " + QByteArray::number(w)
                   + "</string><key>cf</key><string>liga,kern,smcp</string><key>materials</key><array>";
            // The material number is the family id followed by the digit w * 2 + m. Family 7 gives
            // "70" for PS and "71" for OT, so numbers stay distinct as long as that last part is a
            // single digit.
            for (int m = 0; m < 2; ++m)
                xml += "<dict><key>format</key><string>" + QByteArray(m ? "OT" : "PS")
                       + "</string><key>flavour</key><string>ps</string><key>price</key><string>39.00"
                         "</string><key>materialnr</key><string>" + id + QByteArray::number(w * 2 + m)
                       + "</string><key>sortkey</key><string>" + QByteArray::number(w) + "</string></dict>";
            xml += "</array></dict>";
        }
        xml += "</array></dict>";
    }
    xml += "</array></dict></plist>\n";
    return xml;
}

// Returns the shortest of the runs, since other load on the machine can only lengthen a run. With
// no runs it returns the starting value 1e18.
template <typename F>
double bestMilliseconds(int runs, F &&work)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Plain HTTP (no sign-in key travels) that sends `size` bytes of zeros as the socket drains,
// so that the server holds next to nothing.
class ZeroServer : public QTcpServer
{
public:
    // Port 0 lets the system choose a free port, which main reads back through serverPort() to
    // form the URL.
    explicit ZeroServer(qint64 size) : m_size(size) { listen(QHostAddress::LocalHost, 0); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        // The bytes still to send live on the heap because the lambdas below outlast this call and
        // must all see one counter.
        auto *left = new qint64(m_size);
        const auto pump = [socket, left] {
            static const QByteArray chunk(256 * 1024, '\0');
            // The buffer is checked before each write, so it stays below 1 MiB plus one 256 KiB
            // chunk. The 200 MiB body goes out as 800 such chunks, all from the one static array.
            while (*left > 0 && socket->bytesToWrite() < 1024 * 1024) {
                const qint64 n = std::min<qint64>(*left, chunk.size());
                socket->write(chunk.constData(), n);
                *left -= n;
            }
            // Closing waits until nothing is left to send and the socket's buffer is empty.
            if (*left == 0 && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        // The response starts once the blank line ending the request headers is seen. After the
        // first chunk the counter differs from m_size, so further input cannot send a second
        // header into the body.
        connect(socket, &QTcpSocket::readyRead, socket, [socket, left, pump, this] {
            if (!socket->readAll().contains("\r\n\r\n") || *left != m_size)
                return;
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(m_size)
                          + "\r\n\r\n");
            pump();
        });
        // This keeps the transfer going: each time the socket has passed on some bytes, pump tops
        // the buffer up again.
        connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        // The counter is freed with its socket, which is a child of the server and so goes with it
        // at the latest.
        connect(socket, &QTcpSocket::destroyed, [left] { delete left; });
    }

private:
    qint64 m_size;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    QCoreApplication app(argc, argv);

    constexpr int kFamilies = 50000;
    const QByteArray reply = catalogueReply(kFamilies);
    // Peer and ours in turns, so that a busy machine slows both alike.
    double peer = 1e18, ours = 1e18;
    int count = 0;
    for (int round = 0; round < 5; ++round) {
        // Each round times one run, and the outer minimum keeps the best of the five.
        peer = std::min(peer, bestMilliseconds(1, [&] {
            plist_t root = nullptr;
            // The length is passed as 32 bits, so the reply must stay below 4 GiB if kFamilies is
            // raised.
            plist_from_xml(reply.constData(), uint32_t(reply.size()), &root);
            plist_free(root);
        }));
        // The locals go out of scope before the clock is read again, so their release is timed
        // too, as plist_free is for the peer.
        ours = std::min(ours, bestMilliseconds(1, [&] {
            const auto parsed = StoreReply::parse(reply);
            const StoreStatus status = StoreStatus::fromDictionary(parsed->value("status").toMap());
            const auto root = StoreItem::storeItemWithArray(parsed->value("families").toList(), status.vatFactor);
            count = root->count();
        }));
    }
    // Declared outside the lambda so that the parsed reply outlives its timing and the next
    // measurement can build items without parsing.
    std::optional<QVariantMap> kept;
    const double readOnly = bestMilliseconds(3, [&] { kept = StoreReply::parse(reply); });
    const double modelOnly = bestMilliseconds(3, [&] {
        StoreItem::storeItemWithArray(kept->value("families").toList(), 1.19);
    });
    // The general property-list path (the library's tree, then values) for the same bytes.
    const double general = bestMilliseconds(3, [&] { UserDefaults::propertyListFromData(reply); });
    std::printf("  of which reading the reply %.0f ms (the general reader: %.0f ms), building the items %.0f ms\n",
                readOnly, general, modelOnly);
    std::printf("catalogue of %d families (%.1f MB): item model %.0f ms, libplist alone %.0f ms, ratio %.2f "
                "(target <= 2)\n",
                count, reply.size() / 1e6, ours, peer, ours / peer);
    // The reply's families, every one of them, as the item model's rows.
    if (count != kFamilies) {
        std::fprintf(stderr, "error: the item model holds %d families, the reply %d\n", count, kFamilies);
        return 1;
    }

    const qint64 size = 200LL * 1024 * 1024;
    ZeroServer server(size);
    QTemporaryDir dir;
    // VmHWM is the highest resident memory the process has reached, in KiB. The server runs in
    // this process too, so its small send buffer counts in the growth.
    const long before = procStatusKiB("VmHWM:");
    StoreConnection::Options options;
    options.saveToPath = dir.filePath("download.zip");
    options.logReply = false;
    const auto start = std::chrono::steady_clock::now();
    StoreConnection::Result result;
    {
        QEventLoop loop;
        QObject context;
        // The server lives on this thread, so it accepts and sends only while the loop runs. The
        // signal must arrive after exec() has begun, because quit() does nothing to a loop that is
        // not yet running.
        QObject::connect(StoreConnection::start(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())),
                                                std::nullopt, QString(), &context, options),
                         &StoreConnection::finished, &loop, [&](const StoreConnection::Result &r) {
                             result = r;
                             loop.quit();
                         });
        loop.exec();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = procStatusKiB("VmHWM:");
    // Sizes shown by the shift are in MiB, while the rate uses millions of bytes. A growth of 4096
    // KiB prints as 4.0 MB and 0.020 of the download.
    std::printf("download of %lld MB: %s, %lld bytes written, %.0f MB/s, peak memory grew by %.1f MB "
                "(%.3f of the download)\n",
                size >> 20, result.ok ? "ok" : qPrintable(result.error),
                qlonglong(QFileInfo(options.saveToPath).size()), size / 1e6 / seconds, (after - before) / 1024.0,
                (after - before) * 1024.0 / double(size));
    // The file's size is compared as well, so a short file fails even when the connection reports
    // success.
    if (!result.ok || QFileInfo(options.saveToPath).size() != size)
        return 1;
    // Goals: the catalogue at most twice libplist alone, the download's memory flat.
    if (ours > 2 * peer || (after - before) > 8 * 1024) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}

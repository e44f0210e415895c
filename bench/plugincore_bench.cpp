// A host's font request for a document of 500 fonts: built, carried over a private session
// bus to the application's endpoint, answered as the application answers and merged into
// the document's records; beside the same request's round trip with an empty reply, in the
// same run. The ratio is what reading and merging the answer adds to the bus itself.
#include "tpxevents.h"
#include "tpxnotifyhandler.h"

#include "platform/hostbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kFonts = 500;
constexpr int kRounds = 30;

// The text the application's request handler answers with.
class Answer
{
public:
    void set(const QString &text)
    {
        std::lock_guard guard(m_lock);
        m_text = text;
    }
    QString get()
    {
        std::lock_guard guard(m_lock);
        return m_text;
    }

private:
    std::mutex m_lock;
    QString m_text;
};

// Bytes of the reply message the bus carries: the text itself, or a descriptor's index when the
// text travels in a file.
long long replyMessageBytes(const QString &text, bool inFile)
{
    DBusMessage *call = dbus_message_new_method_call(TPX::Bus::kService, TPX::Bus::kPath,
                                                     TPX::Bus::kInterface, "HandleEventFd");
    dbus_message_set_serial(call, 1);
    DBusMessage *reply = dbus_message_new_method_return(call);
    const QByteArray utf8 = text.toUtf8();
    const char *value = utf8.constData();
    const int fd = 0;
    if (inFile)
        dbus_message_append_args(reply, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID);
    else
        dbus_message_append_args(reply, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID);
    char *bytes = nullptr;
    int length = -1;
    if (dbus_message_marshal(reply, &bytes, &length))
        dbus_free(bytes);
    dbus_message_unref(reply);
    dbus_message_unref(call);
    return length;
}

QString psName(int i) { return QStringLiteral("BenchFont%1-Regular").arg(i); }

// The reply the application writes for the request: every font found once, inactive.
QString fullReply()
{
    QString reply = QStringLiteral("<cmd>fontRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
                                   "<canSearchFontsInStore>0</canSearchFontsInStore>\n\t<showWindow>0</showWindow>\n");
    for (int i = 0; i < kFonts; ++i) {
        const QString id = QString::number(1000 + i);
        reply += QStringLiteral("\t<font>\n\t\t<type>all</type>\n\t\t<psName>%1</psName>\n\t\t<syncID>%2</syncID>\n"
                                "\t\t<styleName>Regular</styleName>\n\t\t<familyName>Bench Font %2</familyName>\n"
                                "\t\t<count>1</count>\n\t\t<isActive>0</isActive>\n\t\t<containerID>%3</containerID>\n"
                                "\t\t<typeMatchingCount>1</typeMatchingCount>\n"
                                "\t\t<isTypeMatchingActive>0</isTypeMatchingActive>\n"
                                "\t\t<typeMatchingContainerID>%3</typeMatchingContainerID>\n"
                                "\t\t<fontInfo>\n\t\t\t<containerID>%3</containerID>\n"
                                "\t\t\t<description>\"%1\", OTF - ~/Fonts/Bench</description>\n"
                                "\t\t</fontInfo>\n\t</font>\n")
                     .arg(psName(i), QString::number(i + 1), id);
    }
    return reply + QStringLiteral("</cmd>\n");
}

QString emptyReply()
{
    return QStringLiteral("<cmd>fontRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
                          "<canSearchFontsInStore>0</canSearchFontsInStore>\n\t<showWindow>0</showWindow>\n</cmd>\n");
}

TPX::TPXFontRequestEvent documentRequest()
{
    TPX::TPXFontRequestEvent event;
    for (int i = 0; i < kFonts; ++i) {
        auto record = std::make_shared<TPX::TPXFontInfo>();
        record->font.psName = psName(i).toStdString();
        record->font.syncID = std::to_string(i + 1);
        event.fontList.push_back(record);
    }
    return event;
}

// Median milliseconds of one request, built, sent and read anew each round.
double medianMs(Answer &answer, const QString &text, bool *merged)
{
    answer.set(text);
    std::vector<double> times;
    for (int round = 0; round < kRounds + 3; ++round) {
        TPX::TPXFontRequestEvent event = documentRequest();
        const auto start = std::chrono::steady_clock::now();
        event.build();
        event.send();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (round >= 3)
            times.push_back(ms);
        *merged = event.hasValidReply && event.fontList.back()->font.count == 1;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median milliseconds of reading and merging the reply alone, as the transport hands it on.
double readingMs(const QString &answer)
{
    const std::string cleaned = TPX::cleanReply(answer.toStdString());
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        TPX::TPXFontRequestEvent event = documentRequest();
        event.replyText = cleaned;
        const auto start = std::chrono::steady_clock::now();
        event.parseResult();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double cleaningMs(const QString &answer)
{
    const std::string raw = answer.toStdString();
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        const std::string cleaned = TPX::cleanReply(raw);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    const QString busDir = home.path() + QStringLiteral("/bus");
    QDir().mkpath(busDir);
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:dir=") + busDir});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_plugincore: no dbus-daemon\n");
        return 1;
    }
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    TPX::setHostIdentity({"8BIM", "TPS9"});

    // The application's endpoint answers on a thread of its own, as the application answers
    // from its own process while the host waits.
    QThread server;
    server.start();
    Answer answer;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("standin"));
    auto application = std::make_unique<HostBus>(bus);
    application->setRequestHandler(
        [&answer](const QString &, const QString &, const QString &) { return answer.get(); });
    if (!application->start()) {
        std::fprintf(stderr, "bench_plugincore: cannot serve the application's endpoint\n");
        return 1;
    }
    // After start: what serving makes belongs to the endpoint and moves with it.
    application->moveToThread(&server);

    bool mergedFull = false, mergedEmpty = true;
    const QString full = fullReply();
    medianMs(answer, emptyReply(), &mergedEmpty); // warms the connection
    const double emptyMs = medianMs(answer, emptyReply(), &mergedEmpty);
    const double fullMs = medianMs(answer, full, &mergedFull);
    const bool inFile = dbus_connection_can_send_type(TPX::Bus::connection(), DBUS_TYPE_UNIX_FD);
    std::printf("bench_plugincore: font request of %d fonts, median of %d rounds\n", kFonts, kRounds);
    std::printf("  answered and merged: %.3f ms (reply %lld bytes, merged: %s)\n", fullMs,
                static_cast<long long>(full.toUtf8().size()), mergedFull ? "yes" : "NO");
    std::printf("    of which cleaning the reply: %.3f ms, reading and merging it: %.3f ms\n",
                cleaningMs(full), readingMs(full));
    std::printf("  empty reply (bus round trip): %.3f ms\n", emptyMs);
    std::printf("  reply message on the bus: %lld bytes full, %lld bytes empty (reply text %s)\n",
                replyMessageBytes(full, inFile), replyMessageBytes(emptyReply(), inFile),
                inFile ? "in a sealed memory file" : "in the message");
    std::printf("  ratio: %.2f (goal at most 3)\n", fullMs / emptyMs);
    std::printf("  per font: %.2f us answered and merged, %.2f us beyond the round trip\n",
                fullMs * 1000.0 / kFonts, (fullMs - emptyMs) * 1000.0 / kFonts);

    // Ended on its own thread, where it relays its signals.
    application.release()->deleteLater();
    server.quit();
    server.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
    daemon.kill();
    daemon.waitForFinished(2000);
    return mergedFull && !mergedEmpty ? 0 : 1;
}


// A host's font request for a document of 500 fonts: built, carried over a private session
// bus to the application's endpoint, answered as the application answers and merged into
// the document's records; beside, in the same run, the bare bus call that carries the same
// request and reply (libdbus alone, the reply's bytes read and nothing done with them), and
// the same request's round trip with an empty reply. The first ratio is what the plug-in core
// costs over the bus call it makes; the second what reading and merging adds to the bus.
// A failed check (the reply not merged, the empty reply merged) ends in status 1, a missed
// goal in 3.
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

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int kFonts = 500;
constexpr int kRounds = 60;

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

double elapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// One request, built, sent and read anew; whether its answer reached the records.
double requestMs(Answer &answer, const QString &text, bool *merged)
{
    answer.set(text);
    TPX::TPXFontRequestEvent event = documentRequest();
    const auto start = std::chrono::steady_clock::now();
    event.build();
    event.send();
    const double ms = elapsedMs(start);
    *merged = event.hasValidReply && event.fontList.back()->font.count == 1;
    return ms;
}

// The bare bus call with the request's text: the method the plug-in core calls, its reply's
// bytes read as they come (from the reply file where descriptors pass), nothing else.
double bareCallMs(Answer &answer, const QString &text, const std::string &body, bool inFile, size_t *received)
{
    answer.set(text);
    static std::vector<char> buffer(1 << 20);
    DBusConnection *bus = TPX::Bus::connection();
    const auto start = std::chrono::steady_clock::now();
    DBusMessage *call = dbus_message_new_method_call(TPX::Bus::kService, TPX::Bus::kPath, TPX::Bus::kInterface,
                                                     inFile ? "HandleEventFd" : "HandleEvent");
    const char *cls = "VTPX", *id = "****", *value = body.c_str();
    dbus_message_append_args(call, DBUS_TYPE_STRING, &cls, DBUS_TYPE_STRING, &id, DBUS_TYPE_STRING, &value,
                             DBUS_TYPE_INVALID);
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(bus, call, 60000, nullptr);
    size_t bytes = 0;
    if (reply && inFile) {
        int fd = -1;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID)) {
            for (ssize_t n; (n = ::pread(fd, buffer.data(), buffer.size(), off_t(bytes))) > 0;)
                bytes += size_t(n);
            ::close(fd);
        }
    } else if (reply) {
        const char *replyText = nullptr;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &replyText, DBUS_TYPE_INVALID) && replyText)
            bytes = std::strlen(replyText);
    }
    if (reply)
        dbus_message_unref(reply);
    dbus_message_unref(call);
    const double ms = elapsedMs(start);
    *received = bytes;
    return ms;
}

// The same request's round trip through the plug-in core's transport: sent, answered, its
// reply taken from the reply file, checked and cleaned; not parsed.
double coreRoundTripMs(Answer &answer, const QString &text, const std::string &body, size_t *received)
{
    answer.set(text);
    const auto start = std::chrono::steady_clock::now();
    const std::string reply = TPX::NotifiyHandlerFactory::getNotifyHandler(false)->SendToTpx(body);
    const double ms = elapsedMs(start);
    *received = reply.size();
    return ms;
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
    const bool inFile = dbus_connection_can_send_type(TPX::Bus::connection(), DBUS_TYPE_UNIX_FD);
    TPX::TPXFontRequestEvent request = documentRequest();
    const std::string body = request.build();
    size_t bareBytes = 0, coreBytes = 0;
    // Interleaved, each measure's turn moving on every round, so that whatever else the
    // machine does weighs on all of them alike.
    std::vector<double> empty, answered, bare, core;
    for (int round = 0; round < kRounds + 3; ++round) {
        double times[4] = {};
        for (int turn = 0; turn < 4; ++turn) {
            switch ((turn + round) % 4) {
            case 0: times[0] = requestMs(answer, emptyReply(), &mergedEmpty); break;
            case 1: times[1] = requestMs(answer, full, &mergedFull); break;
            case 2: times[2] = bareCallMs(answer, full, body, inFile, &bareBytes); break;
            case 3: times[3] = coreRoundTripMs(answer, full, body, &coreBytes); break;
            }
        }
        if (round < 3) // the connection warms up
            continue;
        empty.push_back(times[0]);
        answered.push_back(times[1]);
        bare.push_back(times[2]);
        core.push_back(times[3]);
    }
    const double emptyMs = median(empty), fullMs = median(answered), bareMs = median(bare), coreMs = median(core);
    std::printf("bench_plugincore: font request of %d fonts, median of %d rounds\n", kFonts, kRounds);
    std::printf("  answered and merged: %.3f ms (reply %lld bytes, merged: %s)\n", fullMs,
                static_cast<long long>(full.toUtf8().size()), mergedFull ? "yes" : "NO");
    std::printf("    of which cleaning the reply: %.3f ms, reading and merging it: %.3f ms\n",
                cleaningMs(full), readingMs(full));
    std::printf("  its round trip through the plug-in core: %.3f ms (%zu reply bytes, cleaned)\n", coreMs, coreBytes);
    std::printf("  the bare bus call with the same request and reply: %.3f ms (%zu reply bytes read)\n", bareMs,
                bareBytes);
    std::printf("  ratio of the core's round trip to the bare bus call: %.2f (goal at most 1.2)\n", coreMs / bareMs);
    std::printf("  empty reply (bus round trip): %.3f ms\n", emptyMs);
    std::printf("  reply message on the bus: %lld bytes full, %lld bytes empty (reply text %s)\n",
                replyMessageBytes(full, inFile), replyMessageBytes(emptyReply(), inFile),
                inFile ? "in a sealed memory file" : "in the message");
    std::printf("  ratio to the empty reply: %.2f (goal at most 3)\n", fullMs / emptyMs);
    std::printf("  per font: %.2f us answered and merged, %.2f us beyond the round trip\n",
                fullMs * 1000.0 / kFonts, (fullMs - emptyMs) * 1000.0 / kFonts);

    // Ended on its own thread, where it relays its signals.
    application.release()->deleteLater();
    server.quit();
    server.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
    daemon.kill();
    daemon.waitForFinished(2000);
    if (!mergedFull || mergedEmpty || coreBytes == 0 || bareBytes == 0) {
        std::fprintf(stderr, "error: the reply was %s, the empty reply %s, %zu bytes through the core, %zu bare\n",
                     mergedFull ? "merged" : "not merged", mergedEmpty ? "merged" : "not merged", coreBytes, bareBytes);
        return 1;
    }
    // Goals: the core at most 1.2 times the bare bus call, the answered request at most three
    // times the empty one.
    if (coreMs > 1.2 * bareMs || fullMs > 3 * emptyMs) {
        std::printf("GOALS MISSED\n");
        return 3;
    }
    return 0;
}


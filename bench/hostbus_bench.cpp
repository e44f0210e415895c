// A program asking the application's bus endpoint for missing fonts (every millisecond): how
// long another program waits for the answer to a host request, and how late a timer of the
// endpoint's thread fires, during the flood beside the same figures without it, in the same
// run. The endpoint (`HostBus`) serves on this process's main thread as it does in the
// application; the flooding and the asking programs are libdbus connections of their own.
#include "platform/hostbus.h"

#include "benchclock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <dbus/dbus.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// With the pause of kProbeEveryMs after each answer, a phase holds about 80 timed host requests at
// most (8000 / 100).
constexpr int kPhaseMs = 8000;
constexpr int kProbeEveryMs = 100;
constexpr int kTimerMs = 10;
// Between two requests of the flood; --pause-us=N sets it.
int floodPauseUs = 1000;

// Opens a connection of the caller's own, so that the probe and the flood never share one, and
// registers it, without which the bus routes no calls for it. Returns null if either step fails;
// otherwise the caller releases it with disconnect().
DBusConnection *connect(const QByteArray &address)
{
    DBusError error;
    dbus_error_init(&error);
    DBusConnection *bus = dbus_connection_open_private(address.constData(), &error);
    if (bus && !dbus_bus_register(bus, &error)) {
        // libdbus wants a private connection closed before its last reference is dropped.
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    dbus_error_free(&error);
    return bus;
}

void disconnect(DBusConnection *bus)
{
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

DBusMessage *request(const char *method)
{
    return dbus_message_new_method_call("com.velmora.Typarium", "/com/velmora/Typarium",
                                        "com.velmora.Typarium", method);
}

// What one phase measured.
struct Phase
{
    // Each member has one writing thread: the probe fills answerMs and unanswered, the endpoint's
    // thread timerLateMs, the flood the three counts. So no lock is needed, as long as the
    // clients' figures are read after both threads are joined.
    std::vector<double> answerMs; // a host request from another program, call to answer
    int unanswered = 0;
    double timerLateMs = 0; // the latest a 10 ms timer of the endpoint's thread fired
    // answered + refused can stay below sent: replies still on their way when the flood stops are
    // not counted.
    int sent = 0, answered = 0, refused = 0;
};

// A program asking for missing fonts without waiting for the answers.
void flood(const QByteArray &address, const std::atomic<bool> &running, Phase &phase)
{
    DBusConnection *bus = connect(address);
    if (!bus)
        return;
    // The counter makes every name new ("Missing-0", "Missing-1"), so no request repeats an
    // earlier one.
    for (int n = 0; running; ++n) {
        DBusMessage *call = request("RequestFonts");
        const std::string name = "Missing-" + std::to_string(n);
        const char *font = name.c_str();
        const char *family = "Missing";
        // libdbus takes the address of each char pointer and copies the text, so name may die with
        // this round.
        dbus_message_append_args(call, DBUS_TYPE_STRING, &font, DBUS_TYPE_STRING, &family,
                                 DBUS_TYPE_INVALID);
        // This only queues the call, and the queue keeps its own reference. No serial is asked
        // for, because replies are counted by type and not matched to their calls.
        dbus_connection_send(bus, call, nullptr);
        dbus_message_unref(call);
        ++phase.sent;
        // A timeout of 0 writes what is queued and reads what has arrived without waiting, so slow
        // replies do not slow the flood.
        dbus_connection_read_write(bus, 0);
        // Emptying the queue each round keeps it from growing. Signals from the bus are taken out
        // too and count as neither answered nor refused.
        while (DBusMessage *answer = dbus_connection_pop_message(bus)) {
            const int type = dbus_message_get_type(answer);
            if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN)
                ++phase.answered;
            else if (type == DBUS_MESSAGE_TYPE_ERROR)
                ++phase.refused;
            dbus_message_unref(answer);
        }
        // The pause comes on top of the round's own work: at 1000 us the flood sends fewer than
        // 1,000 requests a second.
        std::this_thread::sleep_for(std::chrono::microseconds(floodPauseUs));
    }
    disconnect(bus);
}

// Another program's host request every 100 ms, each timed to its answer.
void probe(const QByteArray &address, const std::atomic<bool> &running, Phase &phase)
{
    DBusConnection *bus = connect(address);
    if (!bus)
        return;
    while (running) {
        DBusMessage *call = request("HandleEvent");
        const char *cls = "VTPX";
        const char *id = "****";
        const char *text = "<cmd>deactivationCheckRequest</cmd>\n";
        dbus_message_append_args(call, DBUS_TYPE_STRING, &cls, DBUS_TYPE_STRING, &id,
                                 DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
        DBusError error;
        dbus_error_init(&error);
        // Started once the message is built, so the time covers only sending, the bus, the
        // endpoint and the way back.
        const auto start = std::chrono::steady_clock::now();
        // Null stands for an error reply as well as for 30 s without one, so unanswered counts
        // both.
        DBusMessage *answer = dbus_connection_send_with_reply_and_block(bus, call, 30000, &error);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (answer) {
            phase.answerMs.push_back(ms);
            dbus_message_unref(answer);
        } else {
            ++phase.unanswered;
        }
        dbus_error_free(&error);
        dbus_message_unref(call);
        std::this_thread::sleep_for(std::chrono::milliseconds(kProbeEveryMs));
    }
    disconnect(bus);
}

// Must be called on the endpoint's thread: the clients run on threads of their own while this one
// keeps its event loop turning, which serves their calls.
Phase runPhase(const QByteArray &address, bool flooding)
{
    Phase phase;
    std::atomic<bool> running = true;
    // Raised by each client after it has closed its connection. Waiting on this count instead of
    // join() leaves the event loop free to serve the last call; the number waited for must match
    // the threads started.
    std::atomic<int> ended = 0;
    const int threads = flooding ? 2 : 1;
    std::thread prober([&] {
        probe(address, running, phase);
        ++ended;
    });
    std::thread flooder;
    if (flooding)
        flooder = std::thread([&] {
            flood(address, running, phase);
            ++ended;
        });

    QElapsedTimer since;
    since.start();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // restart() returns the time since the last firing and begins the next interval: a gap of
        // 14 ms counts as 4 ms late. An early firing gives a negative value, which the maximum
        // drops.
        phase.timerLateMs = std::max(phase.timerLateMs, double(since.restart() - kTimerMs));
    });
    timer.start(kTimerMs);
    QElapsedTimer wall;
    wall.start();
    // processEvents() returns when nothing is pending, so this loop polls; the 20 ms limits one
    // call under a steady stream of events.
    while (wall.elapsed() < kPhaseMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Stopped before the clients wind down, so that this stretch does not enter the lateness.
    timer.stop();
    running = false;
    // The prober may wait for its last answer: the endpoint answers meanwhile.
    while (ended < threads)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    prober.join();
    // In the quiet phase no thread was started, and joining an empty std::thread throws.
    if (flooder.joinable())
        flooder.join();
    return phase;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is no number becomes 0, which floods without a pause.
    for (const QString &argument : QCoreApplication::arguments())
        if (argument.startsWith(QLatin1String("--pause-us=")))
            floodPauseUs = argument.mid(11).toInt();
    // Holds the bus's socket. Declared before the process, it is removed after the process object
    // is gone.
    QTemporaryDir home;
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A bus of the benchmark's own. Without forking, the daemon stays the child that is killed at
    // the end, and it prints the address clients need on its standard output.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                  QStringLiteral("--address=unix:dir=") + home.path()});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_hostbus: no dbus-daemon\n");
        return 1;
    }
    const QByteArray address = daemon.readLine().trimmed();

    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("application"));
    HostBus endpoint(bus);
    endpoint.setRequestHandler([](const QString &, const QString &, const QString &) {
        return QStringLiteral("<cmd>deactivationCheckRequestReply</cmd>\n</cmd>\n");
    });
    // As the application's program requests: looked up on a few threads of their own.
    QThreadPool lookups;
    lookups.setMaxThreadCount(8);
    // done is called from a pool thread, not the endpoint's. Eight threads at 2 ms each finish at
    // most 4,000 lookups a second, above the default flood's rate.
    endpoint.setFontRequestHandler([&lookups](const QString &, const QString &, qint64,
                                              std::function<void()> done) {
        lookups.start([done = std::move(done)] {
            QThread::msleep(2);
            done();
        });
    });
    if (!endpoint.start()) {
        std::fprintf(stderr, "bench_hostbus: cannot serve the endpoint\n");
        return 1;
    }

    const Phase quiet = runPhase(address, false);
    const Phase flooded = runPhase(address, true);
    // Lookups queued by the flood still hold their callbacks; they finish before the connection is
    // dropped.
    lookups.waitForDone();

    const auto maxOf = [](const std::vector<double> &values) {
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    std::printf("bench_hostbus: a program asks for a missing font, pausing %d us after each, for %.0f s\n",
                floodPauseUs, kPhaseMs / 1000.0);
    std::printf("  flood: %d sent, %d answered, %d refused\n", flooded.sent, flooded.answered,
                flooded.refused);
    std::printf("  another program's host request, call to answer (ms): quiet median %.3f max %.3f,"
                " flooded median %.3f max %.3f, %d unanswered\n",
                Bench::median(quiet.answerMs), maxOf(quiet.answerMs), Bench::median(flooded.answerMs),
                maxOf(flooded.answerMs), flooded.unanswered);
    std::printf("  endpoint thread's %d ms timer, latest (ms): quiet %.1f, flooded %.1f\n", kTimerMs,
                quiet.timerLateMs, flooded.timerLateMs);
    // The floors keep a quiet figure of 0 from dividing: a timer 0 ms late in quiet and 5 ms late
    // when flooded gives 5.00.
    std::printf("  ratio flooded/quiet: answer median %.2f, max %.2f; timer latest %.2f\n",
                Bench::median(flooded.answerMs) / std::max(Bench::median(quiet.answerMs), 1e-3),
                maxOf(flooded.answerMs) / std::max(maxOf(quiet.answerMs), 1e-3),
                flooded.timerLateMs / std::max(quiet.timerLateMs, 1.0));

    QDBusConnection::disconnectFromBus(QStringLiteral("application"));
    daemon.kill();
    daemon.waitForFinished(2000);
    return flooded.unanswered == 0 ? 0 : 1;
}

// Hostile callers of the running application's session-bus endpoint: a call too large for
// the connection's reading, and a program asking for fonts as fast as it can, leave the
// endpoint answering the next program and the application's own events flowing.
#include "userpaths.h"

#include "platform/hostbus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

namespace sessionbus_test {

using namespace UserPaths;

namespace {

const QString kCheck = QStringLiteral("<cmd>deactivationCheckRequest</cmd>\n");
constexpr const char *kCheckReply =
    "<cmd>deactivationCheckRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
    "<isdeactivationRequired>0</isdeactivationRequired>\n</cmd>\n";

// Another program's connection to the application's bus, closed with the object.
class Caller
{
public:
    explicit Caller(const QString &name)
        : m_name(name),
          m_bus(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                              name))
    {
    }
    ~Caller() { QDBusConnection::disconnectFromBus(m_name); }
    QDBusConnection &bus() { return m_bus; }

private:
    QString m_name;
    QDBusConnection m_bus;
};

QDBusMessage callOf(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(HostBus::serviceName(), HostBus::objectPath(),
                                                       HostBus::serviceName(), method);
    call.setArguments(arguments);
    return call;
}

// The answer to a call, the application's events turning meanwhile; an invalid message when
// none came within the time.
QDBusMessage answerOf(QDBusConnection &bus, const QDBusMessage &call, int timeoutMs)
{
    const QDBusPendingCall pending = bus.asyncCall(call, timeoutMs + 5000);
    waitUntil([&] { return pending.isFinished(); }, timeoutMs);
    return pending.isFinished() ? pending.reply() : QDBusMessage();
}

// A program that has just come asks the application as a host does, and is answered.
void expectAnswered(const QString &who)
{
    Caller next(who);
    const QDBusMessage reply = answerOf(
        next.bus(), callOf(QStringLiteral("HandleEvent"), {QStringLiteral("VTPX"), QStringLiteral("****"), kCheck}),
        10000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toString().toStdString(), kCheckReply);
}

} // namespace

// The connection reads no further while the messages it has read and not freed pass 63 MiB:
// one call above that, to a method nobody serves or to the request method, is refused, and
// the endpoint answers the next program right after.
TEST(SessionBus, AnOversizeCallLeavesTheEndpointAnswering)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    constexpr qsizetype kBytes = 70 * 1000 * 1000;
    const struct
    {
        const char *method;
        const char *error;
    } cases[] = {
        {"Nope", "org.freedesktop.DBus.Error.UnknownMethod"},
        {"HandleEvent", "org.freedesktop.DBus.Error.LimitsExceeded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        {
            Caller hostile(QStringLiteral("hostile"));
            const QString method = QLatin1String(c.method);
            // An unknown method takes bytes, half the memory of a text of that size, in two
            // arrays (one may hold 64 MiB).
            const QVariantList arguments =
                method == QLatin1String("Nope")
                    ? QVariantList{QByteArray(kBytes / 2, 'x'), QByteArray(kBytes / 2, 'x')}
                    : QVariantList{QStringLiteral("VTPX"), QStringLiteral("****"),
                                   QString(kBytes, QLatin1Char('x'))};
            const QDBusMessage refused = answerOf(hostile.bus(), callOf(method, arguments), 60000);
            EXPECT_EQ(refused.errorName().toStdString(), c.error) << refused.errorMessage().toStdString();
        }
        expectAnswered(QStringLiteral("next"));
    }
}

// A program asks for missing fonts ten times a millisecond without waiting for the answers:
// while it asks, the application's own timers fire and another program's request is answered.
TEST(SessionBus, AFloodOfFontRequestsLeavesTheApplicationTurning)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    // The flood ends by itself, so that an application it swamps fails the test in the end.
    constexpr int kFloodMs = 3000;
    // Ten requests a millisecond: the rate at which two bus round trips a request on the main
    // thread fall behind for seconds.
    constexpr int kPauseUs = 100;
    std::atomic<bool> flooding = true;
    std::atomic<int> sent = 0;
    std::unique_ptr<QThread> flood(QThread::create([&] {
        Caller flooder(QStringLiteral("flood"));
        QElapsedTimer timer;
        timer.start();
        for (int n = 0; timer.elapsed() < kFloodMs; ++n) {
            flooder.bus().asyncCall(callOf(QStringLiteral("RequestFonts"),
                                           {QStringLiteral("Missing-%1").arg(n), QStringLiteral("Missing")}));
            ++sent;
            QThread::usleep(kPauseUs);
        }
        flooding = false;
    }));
    flood->start();
    EXPECT_TRUE(waitUntil([&] { return sent > 200; }, 20000));

    bool fired = false;
    QTimer::singleShot(50, qApp, [&] { fired = true; });
    EXPECT_TRUE(waitUntil([&] { return fired; }, 5000));
    expectAnswered(QStringLiteral("probe"));
    EXPECT_TRUE(flooding) << "the timer and the answer came only after the flood";

    flood->wait();
    expectAnswered(QStringLiteral("after"));
}

} // namespace sessionbus_test

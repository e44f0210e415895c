// The application's session-bus endpoint against its callers: who the caller is comes from
// the bus, a caller of another user is refused, and one program's font requests are bounded.
#include "eventloop.h"
#include "privatebus.h"
#include "testenv.h"

#include "platform/hostbus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <thread>
#include <unistd.h>

namespace hostbus_test {

namespace {

const QString kCheck = QStringLiteral("<cmd>deactivationCheckRequest</cmd>\n");

QDBusMessage callOf(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(HostBus::serviceName(), HostBus::objectPath(),
                                                       HostBus::serviceName(), method);
    call.setArguments(arguments);
    return call;
}

// A program of its own on the bus, written in Python with GLib's bus client: runs `body`
// with `bus` connected, and prints what it is told.
QString clientScript(const QString &body)
{
    return QStringLiteral(
               "import sys\n"
               "from gi.repository import Gio, GLib\n"
               "NAME = 'com.velmora.Typarium'\n"
               "PATH = '/com/velmora/Typarium'\n"
               "bus = Gio.DBusConnection.new_for_address_sync(sys.argv[1],\n"
               "    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT\n"
               "    | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)\n"
               "def call(method, signature, args):\n"
               "    try:\n"
               "        reply = bus.call_sync(NAME, PATH, NAME, method, GLib.Variant(signature, args),\n"
               "                              None, Gio.DBusCallFlags.NONE, 20000, None)\n"
               "        print('reply', reply.unpack(), flush=True)\n"
               "    except GLib.Error as e:\n"
               "        name = Gio.DBusError.get_remote_error(e)\n"
               "        print('error', name, e.message.split(name + ': ', 1)[-1], flush=True)\n")
           + body;
}

class HostBusCallers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
        SKIP_WITHOUT_PYTHON_MODULE("gi", "python3-gi");
        ASSERT_FALSE(bus.address().isEmpty());
        connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
        endpoint = std::make_unique<HostBus>(connection);
        ASSERT_TRUE(endpoint->start());
    }
    void TearDown() override
    {
        endpoint.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }

    // Runs a client program to its end; its output lines and its process id.
    QStringList runClient(const QString &address, const QString &body, QProcess &client,
                          qint64 *pid = nullptr)
    {
        client.start(QString::fromStdString(TestPaths::python()),
                     {QStringLiteral("-c"), clientScript(body), address});
        EXPECT_TRUE(client.waitForStarted());
        if (pid)
            *pid = client.processId();
        EXPECT_TRUE(turnEventLoopUntil([&] { return client.state() == QProcess::NotRunning; }));
        EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static std::string joined(const QStringList &lines)
    {
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    PrivateBus bus;
    QDBusConnection connection{QString()};
    std::unique_ptr<HostBus> endpoint;
};

} // namespace

// The handler learns the asking process from the bus, whatever the request says; a request
// made inside the application has no caller of the bus.
TEST_F(HostBusCallers, TheCallersProcessComesFromTheBus)
{
    QList<std::optional<qint64>> callers;
    endpoint->setHostRequestHandler([&](const QString &, const QString &, const QString &text,
                                        std::optional<qint64> callerPid) {
        callers.append(callerPid);
        return QStringLiteral("answer to ") + text;
    });
    QProcess client;
    qint64 pid = 0;
    const QStringList told = runClient(
        bus.address(),
        QStringLiteral("for _ in range(2):\n"
                       "    call('HandleEvent', '(sss)', ('VTPX', '****', '<targetPid>1</targetPid>'))\n"),
        client, &pid);
    EXPECT_EQ(joined(told),
              joined(QStringList(2, QStringLiteral("reply ('answer to <targetPid>1</targetPid>',)"))));
    ASSERT_EQ(callers.size(), 2);
    EXPECT_GT(pid, 0);
    EXPECT_EQ(callers[0], std::optional<qint64>(pid));
    EXPECT_EQ(callers[1], callers[0]);

    callers.clear();
    EXPECT_EQ(endpoint->HandleEvent(QStringLiteral("VTPX"), QStringLiteral("****"), kCheck),
              QStringLiteral("answer to ") + kCheck);
    EXPECT_EQ(callers, QList<std::optional<qint64>>{std::nullopt});
}

// A program of another user reaches no handler, through any method, and is told why.
TEST_F(HostBusCallers, ACallerOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "playing a program of another user needs root";
    // A bus that lets other users in, on an abstract socket that needs no folder rights.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString config = folder.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<busconfig><type>session</type>"
                              "<listen>unix:abstract=typarium-test-%1</listen><auth>EXTERNAL</auth>"
                              "<policy context=\"default\"><allow user=\"*\"/>"
                              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                              "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(QCoreApplication::applicationPid())
                   .toUtf8());
    file.close();
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config,
                                                 QStringLiteral("--nofork"),
                                                 QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted(30000) && daemon.waitForReadyRead(30000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    QDBusConnection shared = QDBusConnection::connectToBus(address, QStringLiteral("shared"));
    int handled = 0;
    {
        HostBus open(shared);
        open.setRequestHandler([&](const QString &, const QString &, const QString &) {
            ++handled;
            return QStringLiteral("answered");
        });
        open.setFontRequestHandler([&](const QString &, const QString &, qint64, std::function<void()> done) {
            ++handled;
            done();
        });
        ASSERT_TRUE(open.start());

        QProcess client;
        client.setChildProcessModifier([] {
            // nobody
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
        });
        const QStringList told = runClient(
            address,
            QStringLiteral("call('HandleEvent', '(sss)', ('VTPX', '****', '<cmd>deactivationCheckRequest</cmd>'))\n"
                           "call('HandleEventFd', '(sss)', ('VTPX', '****', '<cmd>deactivationCheckRequest</cmd>'))\n"
                           "call('RequestFonts', '(ss)', ('Missing', ''))\n"),
            client);
        EXPECT_EQ(joined(told),
                  joined(QStringList(3, QStringLiteral("error org.freedesktop.DBus.Error.AccessDenied "
                                                                      "Not a caller of this user"))));
        EXPECT_EQ(handled, 0);

        // A caller of this user on the same bus is answered.
        QProcess own;
        EXPECT_EQ(joined(runClient(address,
                                  QStringLiteral("call('HandleEvent', '(sss)', ('VTPX', '****', ''))\n"), own)),
                  "reply ('answered',)");
        EXPECT_EQ(handled, 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("shared"));
    daemon.kill();
    daemon.waitForFinished(2000);
}

// A program that asks for fonts faster than they are answered is refused beyond a few
// waiting requests, and asks again once its requests are answered.
TEST_F(HostBusCallers, OneProgramsWaitingFontRequestsAreBounded)
{
    std::vector<std::function<void()>> waiting;
    QList<qint64> pids;
    endpoint->setFontRequestHandler([&](const QString &, const QString &, qint64 pid,
                                        std::function<void()> done) {
        pids.append(pid);
        waiting.push_back(std::move(done));
    });
    QDBusConnection caller = QDBusConnection::connectToBus(bus.address(), QStringLiteral("caller"));
    const auto ask = [&](int n) {
        return caller.asyncCall(callOf(QStringLiteral("RequestFonts"),
                                       {QStringLiteral("Missing-%1").arg(n), QString()}));
    };
    constexpr int kAsked = HostBus::kMaximumFontRequestsPerCaller + 3;
    QList<QDBusPendingCall> calls;
    for (int n = 0; n < kAsked; ++n)
        calls.append(ask(n));
    const auto finished = [&] {
        return std::count_if(calls.begin(), calls.end(), [](const QDBusPendingCall &c) { return c.isFinished(); });
    };
    ASSERT_TRUE(turnEventLoopUntil([&] { return finished() == 3; }));
    EXPECT_EQ(int(waiting.size()), HostBus::kMaximumFontRequestsPerCaller);
    for (const QDBusPendingCall &call : std::as_const(calls)) {
        if (!call.isFinished())
            continue;
        EXPECT_EQ(call.reply().errorName(), QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded"));
        EXPECT_EQ(call.reply().errorMessage(), QStringLiteral("Too many font requests"));
    }
    EXPECT_EQ(pids, QList<qint64>(HostBus::kMaximumFontRequestsPerCaller, QCoreApplication::applicationPid()));

    // Answered from another thread, as the request thread answers.
    std::thread answering([&] {
        for (const std::function<void()> &done : waiting)
            done();
    });
    answering.join();
    ASSERT_TRUE(turnEventLoopUntil([&] { return finished() == kAsked; }));
    const QDBusPendingCall again = ask(kAsked);
    ASSERT_TRUE(turnEventLoopUntil([&] { return int(pids.size()) == HostBus::kMaximumFontRequestsPerCaller + 1; }));
    waiting.back()();
    ASSERT_TRUE(turnEventLoopUntil([&] { return again.isFinished(); }));
    EXPECT_EQ(again.reply().type(), QDBusMessage::ReplyMessage) << again.reply().errorMessage().toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("caller"));
}

} // namespace hostbus_test

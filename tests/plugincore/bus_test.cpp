// The plug-in core on a private bus against a stand-in of the application: which notices
// reach the listeners, how often, and that a delivered request is never sent again.
#include "fakeapplication.h"
#include "privatebus.h"

#include "tpxnotifyhandler.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace bus_test {

using namespace TPX;

namespace {

struct Counter : ITPXChangeNotifier
{
    int calls = 0;
    void OnTPXNotify(const std::string &) override { ++calls; }
};

class CoreBus : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_bus.address().isEmpty());
        setHostIdentity({"8BIM", "TPS9"});
        m_app = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("application"));
        m_other = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("other"));
        ASSERT_TRUE(m_app.isConnected());
        ASSERT_TRUE(m_app.registerService(QString::fromLatin1(Bus::kService)));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("application"));
        QDBusConnection::disconnectFromBus(QStringLiteral("other"));
    }

    void notice(const QDBusConnection &from, const char *eventClass, const char *eventId)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromStdString(Bus::hostServiceName("8BIM")), QString::fromLatin1(Bus::kHostPath),
            QString::fromLatin1(Bus::kHostInterface), QStringLiteral("HandleEvent"));
        call << QString::fromLatin1(eventClass) << QString::fromLatin1(eventId);
        ASSERT_TRUE(from.send(call));
    }
    void librarySignal(const QDBusConnection &from)
    {
        ASSERT_TRUE(from.send(QDBusMessage::createSignal(QString::fromLatin1(Bus::kPath),
                                                         QString::fromLatin1(Bus::kInterface),
                                                         QStringLiteral("FontLibraryChanged"))));
    }

    PrivateBus m_bus;
    QDBusConnection m_app{QString()};
    QDBusConnection m_other{QString()};
};

} // namespace

TEST_F(CoreBus, ChangesReachListenersOnceAndOtherEventsNever)
{
    BusTPXNotifyHandler handler;
    Counter listener;
    handler.registerNotifier(&listener);
    handler.notifiyAll(kFontChangedNotice);
    ASSERT_EQ(listener.calls, 1);
    EXPECT_FALSE(handler.pushWaiting(100)); // not started

    handler.start();
    EXPECT_EQ(Bus::hostServiceName("8BIM"), "com.velmora.TypariumHost.h3842494d");
    notice(m_app, "TPS9", "TFNC");
    notice(m_app, "TPS9", "TSBP");
    notice(m_app, "XXXX", "TFSC");
    // Only the application speaks for the library.
    librarySignal(m_other);
    notice(m_other, "TPS9", "TFSC");
    EXPECT_FALSE(handler.pushWaiting(500));
    EXPECT_EQ(listener.calls, 1);

    // One change arrives on both channels, and a second one right after: one notice.
    notice(m_app, "TPS9", "TFSC");
    librarySignal(m_app);
    notice(m_app, "TPS9", "TSBC");
    EXPECT_TRUE(handler.pushWaiting(5000));
    EXPECT_EQ(listener.calls, 2);
    EXPECT_FALSE(handler.push());

    handler.end();
    notice(m_app, "TPS9", "TFSC");
    librarySignal(m_app);
    QThread::msleep(200);
    EXPECT_FALSE(handler.push());
    EXPECT_EQ(listener.calls, 2);
}

TEST_F(CoreBus, ADeliveredRequestIsSentOnce)
{
    FakeApplication application;
    ASSERT_TRUE(m_app.registerObject(QString::fromLatin1(Bus::kPath), &application, QDBusConnection::ExportAllSlots));
    BusTPXNotifyHandler handler;
    // The stand-in answers on this thread's event loop while the request waits.
    const auto send = [&handler](const std::string &request) {
        std::future<std::string> reply =
            std::async(std::launch::async, [&] { return handler.SendToTpx(request); });
        while (reply.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        return reply.get();
    };

    // An answer without text ends the request: the application may have acted on it.
    EXPECT_EQ(send("<cmd>fontRequest</cmd>\n</cmd>\n"), "");
    EXPECT_EQ(application.calls, 1);

    application.answer = QStringLiteral("<cmd>showRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
                                        "\t<font>\n\t\t<psName>Fish &amp; Chips</psName>\n\t</font>\n</cmd>\n");
    EXPECT_EQ(send("<cmd>showRequest</cmd>\n\xff</cmd>\n"),
              "<cmd>showRequestReply<protocolVersion>4.10</protocolVersion>\t<font>\t\t<psName>Fish "
              "&amp; Chips</psName>\t</font></cmd>");
    EXPECT_EQ(application.calls, 2);

    m_app.unregisterObject(QString::fromLatin1(Bus::kPath));

    // Nobody holds the name: tried as often as allowed, then no answer.
    m_app.unregisterService(QString::fromLatin1(Bus::kService));
    Bus::setRetryPolicy(3, 10);
    EXPECT_EQ(handler.SendToTpx("<cmd>showRequest</cmd>\n</cmd>\n"), "");
    Bus::setRetryPolicy(20, 500);
}

// An application whose process runs but whose main thread, which answers the requests, does
// not turn (hung): the request is not sent to it, and the host goes on within seconds.
TEST_F(CoreBus, AnApplicationThatDoesNotAnswerIsLeftWithinSeconds)
{
    FakeApplication application;
    ASSERT_TRUE(m_app.registerObject(QString::fromLatin1(Bus::kPath), &application, QDBusConnection::ExportAllSlots));
    BusTPXNotifyHandler handler;
    // This thread, the stand-in's, does not turn its events meanwhile.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(handler.SendToTpx("<cmd>fontRequest</cmd>\n</cmd>\n"), "");
    const auto held = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(handler.lastRequestUnanswered());
    EXPECT_LT(held, std::chrono::seconds(25));
    EXPECT_GE(held, std::chrono::seconds(10));
    QCoreApplication::processEvents();
    EXPECT_EQ(application.calls, 0);
    m_app.unregisterObject(QString::fromLatin1(Bus::kPath));
}

} // namespace bus_test

// Finding font servers on the network: with a browser of the test's own (servers appear, are
// resolved and disappear; hostile service names never pass), and the Avahi adapter against a
// private message bus, with and without a daemon answering there.
#include "server/connection/vldiscovery.h"

#include "eventloop.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace discovery_test {

namespace {

class FakeBrowser : public VLServiceBrowser
{
public:
    bool browse(const QString &type) override
    {
        browsedType = type;
        return available;
    }
    void resolve(const VLServiceName &service, int timeoutMs) override
    {
        resolving.append(service.name);
        lastTimeout = timeoutMs;
    }
    QString errorString() const override { return QStringLiteral("the Avahi daemon is not running"); }

    bool available = true;
    QString browsedType;
    QStringList resolving;
    int lastTimeout = 0;
};

VLServiceName service(const QString &name)
{
    VLServiceName s;
    s.interfaceIndex = 2;
    s.protocol = 0;
    s.name = name;
    s.type = QStringLiteral("_tpxserver._tcp");
    s.domain = QStringLiteral("local");
    return s;
}

// Plays the Avahi daemon's server and browser objects on a bus.
class FakeAvahi : public QDBusVirtualObject
{
public:
    explicit FakeAvahi(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        const QString member = message.member();
        if (member == QLatin1String("ServiceBrowserNew")) {
            browsedType = message.arguments().value(2).toString();
            const QString path = QStringLiteral("/Client1/ServiceBrowser1");
            // The daemon may report before its answer arrives.
            emitItem(path, QStringLiteral("ItemNew"), QStringLiteral("DB-early"));
            m_bus.send(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
            emitItem(path, QStringLiteral("ItemNew"), QStringLiteral("DB-7"));
            emitItem(path, QStringLiteral("ItemNew"), QStringLiteral("DB-silent"));
            emitItem(path, QStringLiteral("ItemNew"), QStringLiteral(".."));
            emitItem(QStringLiteral("/Client1/ServiceBrowser9"), QStringLiteral("ItemNew"), QStringLiteral("DB-other"));
            emitItem(path, QStringLiteral("ItemRemove"), QStringLiteral("DB-7"));
            return true;
        }
        if (member == QLatin1String("ResolveService")) {
            const QList<QVariant> in = message.arguments();
            const QString name = in.value(2).toString();
            if (name == QLatin1String("DB-silent")) {
                m_bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.Avahi.TimeoutError"),
                                                   QStringLiteral("Timeout reached")));
                return true;
            }
            QList<QVariant> out = {in.value(0), in.value(1), name, in.value(3), in.value(4),
                                   QStringLiteral("studio.local"), 0, QStringLiteral("192.0.2.7"),
                                   QVariant::fromValue(quint16(6524)),
                                   QVariant::fromValue(QList<QByteArray>()), 0u};
            m_bus.send(message.createReply(out));
            return true;
        }
        return false;
    }

    QString browsedType;

private:
    void emitItem(const QString &path, const QString &signal, const QString &name)
    {
        QDBusMessage item = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.Avahi.ServiceBrowser"), signal);
        item << 3 << 0 << name << QStringLiteral("_tpxserver._tcp") << QStringLiteral("local") << 0u;
        m_bus.send(item);
    }

    QDBusConnection m_bus;
};

} // namespace

TEST(ServerDiscovery, FoundServersAreResolvedAndRemoved)
{
    auto owned = std::make_unique<FakeBrowser>();
    FakeBrowser *browser = owned.get();
    VLDiscovery discovery(std::move(owned));
    QSignalSpy resolved(&discovery, &VLDiscovery::serverResolved);
    QSignalSpy removed(&discovery, &VLDiscovery::serverRemoved);
    QSignalSpy unavailable(&discovery, &VLDiscovery::unavailable);

    ASSERT_TRUE(discovery.startListening());
    EXPECT_EQ(browser->browsedType, QStringLiteral("_tpxserver._tcp"));
    EXPECT_FALSE(discovery.startListening()); // never a second browser

    for (const QString &name : {QStringLiteral("DB-1"), QStringLiteral(".."), QStringLiteral("a/b"),
                                QString(), QStringLiteral("."), QString(300, QLatin1Char('x'))})
        emit browser->serviceFound(service(name));
    EXPECT_EQ(browser->resolving, QStringList{QStringLiteral("DB-1")});
    EXPECT_EQ(browser->lastTimeout, 30000);

    VLResolvedAddress address;
    address.address = QStringLiteral("fe80::1");
    address.port = 6524;
    address.interfaceIndex = 2;
    emit browser->resolved(service(QStringLiteral("DB-1")), address);
    emit browser->resolved(service(QStringLiteral("../DB")), address);
    emit browser->resolveFailed(service(QStringLiteral("DB-2")), QStringLiteral("Timeout reached"));
    ASSERT_EQ(resolved.size(), 1);
    EXPECT_EQ(resolved.at(0).at(0).toString(), QStringLiteral("DB-1"));
    const auto got = resolved.at(0).at(1).value<VLResolvedAddress>();
    EXPECT_EQ(got.address, QStringLiteral("fe80::1"));
    EXPECT_EQ(got.port, 6524);
    EXPECT_EQ(got.interfaceIndex, 2);

    emit browser->serviceRemoved(service(QStringLiteral("DB-1")));
    emit browser->serviceRemoved(service(QStringLiteral("..")));
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("DB-1"));
    EXPECT_EQ(unavailable.size(), 0);
}

TEST(ServerDiscovery, WithoutAvahiItSaysSoInOneLine)
{
    auto owned = std::make_unique<FakeBrowser>();
    owned->available = false;
    VLDiscovery withFake(std::move(owned));
    QSignalSpy unavailable(&withFake, &VLDiscovery::unavailable);
    EXPECT_FALSE(withFake.startListening());
    ASSERT_EQ(unavailable.size(), 1);
    const QString line = unavailable.at(0).at(0).toString();
    EXPECT_TRUE(line.contains(QStringLiteral("the Avahi daemon is not running"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));

    // The real adapter: on a bus where no daemon answers, and with no bus at all.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("no-avahi"));
    for (const QDBusConnection &c : {connection, QDBusConnection(QStringLiteral("never-connected"))}) {
        VLDiscovery discovery(std::make_unique<VLAvahiServiceBrowser>(c));
        QSignalSpy spy(&discovery, &VLDiscovery::unavailable);
        EXPECT_FALSE(discovery.startListening());
        ASSERT_EQ(spy.size(), 1);
        EXPECT_FALSE(discovery.unavailableReason().isEmpty());
        EXPECT_FALSE(spy.at(0).at(0).toString().contains(QLatin1Char('\n')));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("no-avahi"));
}

TEST(ServerDiscovery, AvahiAdapterBrowsesAndResolvesOverTheBus)
{
    qDBusRegisterMetaType<QList<QByteArray>>();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());

    // The daemon's side runs in a thread of its own: the client's first call blocks.
    QThread daemonThread;
    daemonThread.start();
    QDBusConnection daemonBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-avahi"));
    ASSERT_TRUE(daemonBus.registerService(QStringLiteral("org.freedesktop.Avahi")));
    FakeAvahi avahi(daemonBus);
    avahi.moveToThread(&daemonThread);
    ASSERT_TRUE(daemonBus.registerVirtualObject(QStringLiteral("/"), &avahi));

    const QDBusConnection clientBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("client"));
    {
        VLDiscovery discovery(std::make_unique<VLAvahiServiceBrowser>(clientBus));
        QSignalSpy resolved(&discovery, &VLDiscovery::serverResolved);
        QSignalSpy removed(&discovery, &VLDiscovery::serverRemoved);
        ASSERT_TRUE(discovery.startListening()) << discovery.unavailableReason().toStdString();
        EXPECT_TRUE(turnEventLoopUntil([&] { return resolved.size() >= 2 && removed.size() >= 1; }, 10000));
        // Let any late or stray report arrive before counting.
        turnEventLoopUntil([] { return false; }, 300);
        EXPECT_EQ(avahi.browsedType, QStringLiteral("_tpxserver._tcp"));
        // The report that came before the browser's answer counts; one that failed to resolve,
        // ".." and another browser's never pass.
        ASSERT_EQ(resolved.size(), 2);
        QStringList names;
        for (const auto &arguments : resolved)
            names.append(arguments.at(0).toString());
        names.sort();
        EXPECT_EQ(names, QStringList({QStringLiteral("DB-7"), QStringLiteral("DB-early")}));
        const auto address = resolved.at(0).at(1).value<VLResolvedAddress>();
        EXPECT_EQ(address.address, QStringLiteral("192.0.2.7"));
        EXPECT_EQ(address.port, 6524);
        EXPECT_EQ(address.interfaceIndex, 3);
        ASSERT_EQ(removed.size(), 1);
        EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("DB-7"));
    }
    daemonBus.unregisterObject(QStringLiteral("/"));
    daemonThread.quit();
    daemonThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-avahi"));
}

// A server announced on two interfaces and both protocols is one server: resolved once (the
// next announcement when a resolution fails), and gone only when its last announcement goes.
TEST(ServerDiscovery, AServerAnnouncedManyTimesIsOneServer)
{
    auto owned = std::make_unique<FakeBrowser>();
    FakeBrowser *browser = owned.get();
    VLDiscovery discovery(std::move(owned));
    QSignalSpy resolved(&discovery, &VLDiscovery::serverResolved);
    QSignalSpy removed(&discovery, &VLDiscovery::serverRemoved);
    ASSERT_TRUE(discovery.startListening());

    QList<VLServiceName> announcements;
    for (const int interfaceIndex : {2, 3})
        for (const int protocol : {0, 1}) {
            VLServiceName s = service(QStringLiteral("DB-many"));
            s.interfaceIndex = interfaceIndex;
            s.protocol = protocol;
            announcements.append(s);
            emit browser->serviceFound(s);
        }
    EXPECT_EQ(browser->resolving, QStringList{QStringLiteral("DB-many")});
    emit browser->resolveFailed(announcements.at(0), QStringLiteral("Timeout reached"));
    EXPECT_EQ(browser->resolving.size(), 2) << "the next announcement is resolved";
    VLResolvedAddress address;
    address.address = QStringLiteral("192.0.2.9");
    address.port = 6524;
    emit browser->resolved(announcements.at(1), address);
    emit browser->resolved(announcements.at(2), address);
    EXPECT_EQ(resolved.size(), 1);
    EXPECT_EQ(browser->resolving.size(), 2);

    for (int i = 0; i < 3; ++i)
        emit browser->serviceRemoved(announcements.at(i));
    EXPECT_EQ(removed.size(), 0) << "still announced once";
    emit browser->serviceRemoved(announcements.at(3));
    ASSERT_EQ(removed.size(), 1);

    // Announced again, it is resolved again; so is the same announcement made once more.
    emit browser->serviceFound(announcements.at(0));
    EXPECT_EQ(browser->resolving.size(), 3);
    emit browser->resolved(announcements.at(0), address);
    emit browser->serviceFound(announcements.at(0));
    EXPECT_EQ(browser->resolving.size(), 4);
    EXPECT_EQ(resolved.size(), 2);
}

} // namespace discovery_test

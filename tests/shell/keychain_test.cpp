// Secrets in the keychain: the items' services and accounts, replacing and deleting, the
// empty answers, and a round trip through a real keyring on a private session bus.
#include "additions/keychain.h"
#include "additions/keychainstores.h"

#include "../support/privatebus.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace keychain_test {

namespace {

// Installs an in-memory store for the test's life.
struct MemoryKeychain
{
    InMemoryKeychainStore store;
    MemoryKeychain() { Keychain::setStore(&store); }
    ~MemoryKeychain() { Keychain::setStore(nullptr); }
};

// Captures warnings, to prove secrets never reach the log.
struct CapturedLog
{
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }
    QtMessageHandler previous;
    CapturedLog()
    {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            lines() << text;
        });
    }
    ~CapturedLog() { qInstallMessageHandler(previous); }
};

} // namespace

TEST(Keychain, ServerItemsUseTheirPrefixedAccountsAndReplaceInPlace)
{
    MemoryKeychain keychain;
    const QString server = QStringLiteral("Zürich-Fonts_01");
    Keychain::setUserForServer("anna", server);
    Keychain::setPasswordForServer("first", server);
    Keychain::setPasswordForServer("second", server);
    EXPECT_EQ(keychain.store.itemCount(), 2);

    QString stored;
    ASSERT_EQ(keychain.store.read("Typarium Server", "PASSWORD_" + server, &stored), KeychainStore::Status::Ok);
    EXPECT_EQ(stored, "second");
    EXPECT_EQ(Keychain::getUserForServer(server), "anna");

    // Null values and ids do nothing.
    Keychain::setUserForServer(QString(), server);
    Keychain::setPasswordForServer("x", QString());
    EXPECT_EQ(Keychain::getUserForServer(server), "anna");
    EXPECT_EQ(Keychain::getUserForServer(QString()), QString());
    EXPECT_FALSE(Keychain::deleteUserForServer(QString()));

    EXPECT_TRUE(Keychain::deletePasswordForServer(server));
    EXPECT_FALSE(Keychain::deletePasswordForServer(server)); // already gone
    EXPECT_TRUE(Keychain::deleteUserForServer(server));
    EXPECT_EQ(keychain.store.itemCount(), 0);
}

TEST(Keychain, StoreItemsAreKeptPerAddress)
{
    MemoryKeychain keychain;
    EXPECT_FALSE(Keychain::putPasswordInKeychainForEmail(QString(), "pw"));
    EXPECT_TRUE(Keychain::putPasswordInKeychainForEmail("a@example.org", "one"));
    EXPECT_TRUE(Keychain::putPasswordInKeychainForEmail("b@example.org", "two"));
    QString stored;
    ASSERT_EQ(keychain.store.read("Velmora Typarium Store", "a@example.org", &stored), KeychainStore::Status::Ok);
    EXPECT_EQ(stored, "one");
    EXPECT_TRUE(Keychain::removePasswordFromKeychainForEmail("a@example.org"));
    EXPECT_FALSE(Keychain::removePasswordFromKeychainForEmail("a@example.org"));
    EXPECT_FALSE(Keychain::removePasswordFromKeychainForEmail(QString()));
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("b@example.org"), "two");
}

TEST(Keychain, MissingItemsAreQuietAndFailuresNeverLogTheSecret)
{
    MemoryKeychain keychain;
    Keychain::setPasswordForServer("s3cret-value", "srv");
    {
        CapturedLog log;
        EXPECT_EQ(Keychain::getPasswordForServer("other"), QString());
        EXPECT_TRUE(CapturedLog::lines().isEmpty()) << "a missing item logs nothing";
    }
    keychain.store.setFailing(true);
    CapturedLog log;
    EXPECT_EQ(Keychain::getPasswordForServer("srv"), QString());
    EXPECT_FALSE(Keychain::putPassword("s3cret-value", "PASSWORD_srv", Keychain::serverService()));
    ASSERT_EQ(CapturedLog::lines().size(), 1);
    EXPECT_TRUE(CapturedLog::lines().first().startsWith("Error by GetPasswordKeychain()"));
    EXPECT_FALSE(CapturedLog::lines().first().contains("s3cret"));
}

// A gnome-keyring of the test's own, on a bus of the test's own, unlocked with an empty
// password: the real Secret Service path without touching the user's keyring. Both live
// until the process ends, since the keyring library's bus connection ends the process when
// its bus goes away.
struct PrivateKeyring
{
    PrivateBus *bus = nullptr;
    QProcess *daemon = nullptr;
    bool ready = false;

    static PrivateKeyring &shared()
    {
        static PrivateKeyring keyring;
        return keyring;
    }

private:
    PrivateKeyring()
    {
        const QString program = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (program.isEmpty() || QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            return;
        bus = new PrivateBus;
        if (bus->address().isEmpty())
            return;
        daemon = new QProcess;
        daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The daemon wants a runtime folder of its own making.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", QDir::homePath() + "/keyring-runtime");
        daemon->setProcessEnvironment(environment);
        daemon->start(program, {"--foreground", "--components=secrets", "--unlock"});
        if (!daemon->waitForStarted(5000))
            return;
        daemon->write("\n"); // the empty password of the new login keyring
        daemon->waitForBytesWritten(2000);
        daemon->closeWriteChannel();
        // The daemon owns its name once it is ready.
        // A deadline, not a count of tries: on a loaded machine each try takes longer.
        const QDeadlineTimer deadline(60000);
        while (daemon->state() == QProcess::Running && !ready && !deadline.hasExpired()) {
            QProcess probe;
            probe.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                      "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                      "string:org.freedesktop.secrets"});
            probe.waitForFinished(30000);
            ready = probe.readAllStandardOutput().contains("true");
            if (!ready)
                QThread::msleep(50);
        }
        static const qint64 daemonPid = daemon->processId();
        static const qint64 busPid = bus->daemonPid();
        std::atexit([] {
            ::kill(pid_t(daemonPid), SIGKILL);
            ::kill(pid_t(busPid), SIGKILL);
        });
    }
};

TEST(Keychain, RoundTripThroughTheSecretService)
{
    if (QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty()
        || QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "gnome-keyring-daemon or dbus-daemon is not installed";
    ASSERT_TRUE(PrivateKeyring::shared().ready);

    const QString server = QStringLiteral("café-01");
    EXPECT_EQ(Keychain::getPasswordForServer(server), QString());
    Keychain::setPasswordForServer("first secret", server);
    EXPECT_EQ(Keychain::getPasswordForServer(server), "first secret");
    Keychain::setPasswordForServer("ünïcode secret", server);
    EXPECT_EQ(Keychain::getPasswordForServer(server), "ünïcode secret");
    EXPECT_TRUE(Keychain::putPasswordInKeychainForEmail("käthe@example.org", "store"));
    EXPECT_EQ(Keychain::getPasswordFromKeychainForEmail("käthe@example.org"), "store");
    EXPECT_TRUE(Keychain::deletePasswordForServer(server));
    EXPECT_EQ(Keychain::getPasswordForServer(server), QString());
    EXPECT_FALSE(Keychain::deletePasswordForServer(server));
    EXPECT_TRUE(Keychain::removePasswordFromKeychainForEmail("käthe@example.org"));
}

} // namespace keychain_test

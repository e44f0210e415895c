// Saved server logins in a real desktop keyring: gnome-keyring's Secret Service on a private
// session bus, reached through the keychain facade's own backend. The login with the keychain
// box lands in the keyring, a new session logs in with it silently, logging out keeps it and
// unticking the box removes it.
#include "additions/keychain.h"
#include "library/prompt.h"
#include "server/session/vlcredentialstore.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"

#include "../peers/fontserver/fontserverpeer.h"
#include "endprogram.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace keyring_test {

namespace {

// The session's view of the keychain as the application installs it: the facade's items.
class FacadeCredentials : public VLCredentialStore
{
public:
    // Every override passes straight on to the facade and keeps nothing itself, so a value the
    // session reads has come from the store the facade is using at that moment.
    QString userForServer(const QString &id) override { return Keychain::getUserForServer(id); }
    QString passwordForServer(const QString &id) override { return Keychain::getPasswordForServer(id); }
    void setUserForServer(const QString &user, const QString &id) override { Keychain::setUserForServer(user, id); }
    void setPasswordForServer(const QString &password, const QString &id) override
    {
        Keychain::setPasswordForServer(password, id);
    }
    void deleteUserForServer(const QString &id) override { Keychain::deleteUserForServer(id); }
    void deletePasswordForServer(const QString &id) override { Keychain::deletePasswordForServer(id); }
};

// Answers every alert with 0 at once, so a login that raises one can't block the test. The alerts
// are kept as "title: message", and the test expects none at its end.
class SilentPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        alerts.append(title + QStringLiteral(": ") + message);
        return 0;
    }
    QStringList alerts;
};

// Polls every 50 ms; qWait runs the event loop in between, so replies and signals are handled
// while waiting. A condition that already holds returns without any wait, and one last check
// follows when the time is up. Time spent inside the condition is not counted, so slow checks
// stretch the limit.
template<class Condition>
bool waitFor(Condition condition, int milliseconds = 60000)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (condition())
            return true;
        QTest::qWait(50);
    }
    return condition();
}

// gnome-keyring-daemon with a login keyring it makes and unlocks with a password from stdin.
class KeyringDaemon
{
public:
    // A daemon that can't be started leaves the constructor early without a password written; the
    // caller finds out through started().
    KeyringDaemon()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A runtime folder of its own below the home folder keeps the daemon's sockets apart from
        // those of a desktop session that may be running.
        const QString runtime = QDir::homePath() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        // A runtime folder has to belong to its owner alone, hence read, write and enter for the
        // owner and nothing for others.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_daemon.setProcessEnvironment(environment);
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                       {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                        QStringLiteral("--components=secrets")});
        if (!m_daemon.waitForStarted(5000))
            return;
        m_daemon.write("typarium-test");
        // The end of input marks the end of the password. With the channel left open the daemon
        // would go on waiting for more.
        m_daemon.closeWriteChannel();
    }
    ~KeyringDaemon() { EndProgram::end(m_daemon, 3000); }
    // False both when the start failed and when the daemon has ended since.
    bool started() const { return m_daemon.state() != QProcess::NotRunning; }

private:
    QProcess m_daemon;
};

QDBusInterface secretService()
{
    return QDBusInterface(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                          QStringLiteral("org.freedesktop.Secret.Service"), QDBusConnection::sessionBus());
}

// The default collection exists and is unlocked: writes need no prompt.
bool keyringReady()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Asked first, because a call to a name nobody owns could make the bus start a service by
    // itself. The interface is null when there is no bus connection.
    if (!bus || !bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
        return false;
    QDBusInterface service = secretService();
    const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    // ReadAlias answers "/" when no collection carries the alias, which is the case until the
    // login keyring exists.
    if (!alias.isValid() || alias.value().path() == QStringLiteral("/"))
        return false;
    QDBusInterface collection(QStringLiteral("org.freedesktop.secrets"), alias.value().path(),
                              QStringLiteral("org.freedesktop.Secret.Collection"), QDBusConnection::sessionBus());
    const QVariant locked = collection.property("Locked");
    // An invalid property must not pass: toBool() of an invalid variant is false and would read as
    // unlocked.
    return locked.isValid() && !locked.toBool();
}

// Items of the keyring whose labels or attributes name the server's account, read straight
// from the Secret Service.
int keyringItemsFor(const QString &account)
{
    QDBusInterface service = secretService();
    QDBusInterface collection(QStringLiteral("org.freedesktop.secrets"),
                              QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                              QStringLiteral("org.freedesktop.Secret.Collection"), QDBusConnection::sessionBus());
    int count = 0;
    for (const QDBusObjectPath &path : collection.property("Items").value<QList<QDBusObjectPath>>()) {
        QDBusInterface item(QStringLiteral("org.freedesktop.secrets"), path.path(),
                            QStringLiteral("org.freedesktop.Secret.Item"), QDBusConnection::sessionBus());
        const QString label = item.property("Label").toString();
        // Attributes is a map of strings, so it is fetched with a plain Properties.Get and
        // unpacked by hand: the reply holds a variant, the variant a QDBusArgument, and that is
        // streamed into the map.
        const QDBusMessage attributes = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), path.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        QDBusMessage call = attributes;
        call << QStringLiteral("org.freedesktop.Secret.Item") << QStringLiteral("Attributes");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        // The searched text is the label followed by " key=value" for each attribute. If the Get
        // call fails, the label alone is searched.
        QString text = label;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QDBusArgument argument = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
            QMap<QString, QString> map;
            argument >> map;
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                text += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value();
        }
        // Both parts must occur, so entries of another service don't count. USER_DB-keyring is not
        // contained in PASSWORD_DB-keyring, which lets the two items be counted apart.
        if (text.contains(account) && text.contains(Keychain::serverService()))
            ++count;
    }
    return count;
}

} // namespace

TEST(ServerKeyring, SavedLoginRoundTripsThroughTheDesktopKeyring)
{
    // Locals go in reverse order, so the daemon is ended before the bus it talks to. The bus also
    // has to come before the first use of sessionBus(), because Qt keeps that connection once it
    // is made.
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no private session bus: dbus-daemon could not start here";
    KeyringDaemon daemon;
    if (!daemon.started() || !waitFor(keyringReady))
        GTEST_SKIP() << "gnome-keyring-daemon could not start with an unlocked login keyring here";

    Keychain::setStore(nullptr); // the Secret Service backend
    FacadeCredentials credentials;
    VLCredentialStore::setCurrent(&credentials);
    SilentPrompt prompt;
    Prompt::setCurrent(&prompt);

    FontServerAccounts accounts;
    // The same text as id below: sessions are looked up by the identifier the server reports, and
    // the keyring accounts are built from it, as in USER_DB-keyring.
    accounts.databaseIdentifier = "DB-keyring";
    accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
    FontServerPeer peer(accounts.script());
    peer.setConcurrent(true);
    const QString id = QStringLiteral("DB-keyring");
    // Returns the session or null, so each caller asserts on it. The check in here is an EXPECT
    // because an ASSERT can't stand in a function that returns a value.
    const auto connect = [&] {
        QString error;
        EXPECT_TRUE(VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), peer.port(), &error, false))
            << error.toStdString();
        return VLServerSessions::shared().sessionWithDatabaseIdentifier(id);
    };
    // Counts the login requests (code 2) the peer has seen since it was made, over all sessions.
    const auto logins = [&] {
        int count = 0;
        for (const auto &request : peer.requests())
            count += request.code == 2;
        return count;
    };

    // The login with the keychain box on puts both items into the keyring.
    VLServerSession *session = connect();
    ASSERT_TRUE(session);
    session->setUser(QStringLiteral("ada"));
    session->setTypedPassword(QStringLiteral("s3cret"));
    session->setLoginOptions(true, true);
    session->login();
    ASSERT_TRUE(session->isLoggedIn());
    EXPECT_EQ(keyringItemsFor(QStringLiteral("USER_") + id), 1);
    EXPECT_EQ(keyringItemsFor(QStringLiteral("PASSWORD_") + id), 1);
    // The keyring holds the password itself, while the server is sent its MD5 digest, as checked
    // further down.
    EXPECT_EQ(Keychain::getPasswordFromKeychain(QStringLiteral("PASSWORD_") + id, Keychain::serverService()),
              QStringLiteral("s3cret"));
    EXPECT_EQ(Keychain::getPasswordFromKeychain(QStringLiteral("USER_") + id, Keychain::serverService()),
              QStringLiteral("ada"));

    // As at the next start: the new session logs in by itself with what the keyring holds.
    VLServerSessions::shared().removeAll();
    // The old session left the list with removeAll, so the pointer is replaced before anything
    // uses it again.
    session = connect();
    ASSERT_TRUE(session);
    // Nobody calls login() here. The session does it later from the event loop, hence the wait,
    // whereas the typed login above is checked right after its call.
    ASSERT_TRUE(waitFor([&] { return session->isLoggedIn(); }));
    // One typed login and one silent one; a failed or repeated attempt would raise the number.
    EXPECT_EQ(logins(), 2);
    EXPECT_EQ(session->loginFields().passwordSource, VLServerSession::PasswordSource::Keychain);
    const auto last = peer.requests();
    std::string sent;
    // Each match overwrites the one before, so the password of the latest login remains.
    for (const auto &request : last)
        if (request.code == 2)
            sent = FontServerAccounts::valueOf(request.xml, "password");
    EXPECT_EQ(sent, FontServerAccounts::md5Hex("s3cret"));

    // Logging out leaves the saved login in the keyring.
    session->logout();
    EXPECT_FALSE(session->isLoggedIn());
    EXPECT_EQ(keyringItemsFor(QStringLiteral("USER_") + id), 1);
    EXPECT_EQ(keyringItemsFor(QStringLiteral("PASSWORD_") + id), 1);

    // Unticking the keychain box removes both items.
    session->setLoginOptions(false, false);
    session->loginOptionsChanged();
    EXPECT_EQ(keyringItemsFor(QStringLiteral("USER_") + id), 0);
    EXPECT_EQ(keyringItemsFor(QStringLiteral("PASSWORD_") + id), 0);
    // Reading an item that is gone gives an empty text.
    EXPECT_EQ(Keychain::getUserForServer(id), QString());
    EXPECT_TRUE(prompt.alerts.isEmpty()) << prompt.alerts.join(QLatin1Char('\n')).toStdString();

    // The sessions go first, while the store and the prompt still stand. Both are locals, so their
    // pointers are cleared before they go out of scope.
    VLServerSessions::shared().removeAll();
    Prompt::setCurrent(nullptr);
    VLCredentialStore::setCurrent(nullptr);
}

} // namespace keyring_test

// The global hot key through the desktop portal, against a portal of the test's own on a
// private bus: sessions, binding with our preferred trigger, activation and release.
#include "shell/portalshortcut.h"

#include "eventloop.h"
#include "privatebus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

#include <gtest/gtest.h>

namespace portalshortcut_test {

namespace {

const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// Stands for the session on the bus. The class info sets the interface name under which Qt exports
// the slot, and it has to match the name the client calls.
class FakeSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    bool closed = false;
public slots:
    void Close() { closed = true; }
};

// Plays the portal's side of the conversation. The public slots are the D-Bus methods, and
// QDBusContext gives them the calling message, from which the caller's name is taken.
class FakePortal : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
public:
    explicit FakePortal(const QDBusConnection &bus) : m_bus(bus) {}

    // The response code for CreateSession: 0 grants the session, anything else refuses it.
    uint createAnswer = 0;
    int sessionsCreated = 0;
    QString session;
    QList<PortalShortcutEntry> bound;
    // One object serves whichever session was created last, and its closed flag is not reset.
    FakeSession sessionObject;

    // Sends the signal for any id, bound or not and even after the session was closed, so it is up
    // to the client to ignore what does not concern it.
    void press(const QString &id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPortalPath, QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                         QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap &options)
    {
        ++sessionsCreated;
        const QString sender = senderPart();
        // The path is made from the caller's name and its token, so a caller ":1.5" with the token
        // "t" gets a session path ending in "/session/1_5/t".
        session = kPortalPath + "/session/" + sender + "/" + options.value("session_handle_token").toString();
        // Registered before the answer goes out, so that the client can call Close as soon as it
        // knows the path.
        m_bus.registerObject(session, &sessionObject, QDBusConnection::ExportAllSlots);
        return respond(options, createAnswer, {{"session_handle", session}});
    }
    // Each accepted call replaces the whole list, so bound holds the latest binding and not a sum
    // of them. A session path other than the current one is answered with 2 and leaves the list
    // alone.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath &sessionPath, const QList<PortalShortcutEntry> &shortcuts,
                                  const QString &, const QVariantMap &options)
    {
        if (sessionPath.path() == session)
            bound = shortcuts;
        return respond(options, sessionPath.path() == session ? 0 : 2, {});
    }

private:
    // Turns a unique bus name such as ":1.42" into "1_42", since neither the colon nor the dot may
    // stand in an object path. It works only while a call is being handled, because message() is
    // that call.
    QString senderPart() const
    {
        QString sender = message().service();
        return sender.remove(0, 1).replace('.', '_');
    }
    // The answer comes as a signal on the request object, after the call returned.
    QDBusObjectPath respond(const QVariantMap &options, uint code, const QVariantMap &results)
    {
        const QString request = kPortalPath + "/request/" + senderPart() + "/" + options.value("handle_token").toString();
        // The path is worked out before the timer is set, as the sender is no longer known when it
        // fires. The lambda copies what it needs because the caller's references are gone by then.
        QTimer::singleShot(0, this, [this, request, code, results] {
            QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                             QStringLiteral("Response"));
            signal << code << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(request);
    }

    QDBusConnection m_bus;
};

// The order of the members matters: the bus must run before the two connections ask for its
// address, and the portal takes a connection that already exists.
struct PortalOnPrivateBus
{
    PrivateBus bus;
    // Two separate connections give the portal and the client different unique names, as if they
    // were two processes.
    QDBusConnection portalBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("fake-portal"));
    QDBusConnection clientBus = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal-client"));
    FakePortal portal{portalBus};

    // The types are registered first because Qt can export BindShortcuts only when it knows how to
    // read its list argument. The service name is taken last, so the object is already there when
    // the name appears.
    bool start()
    {
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
        return portalBus.isConnected() && clientBus.isConnected()
               && portalBus.registerObject(kPortalPath, &portal, QDBusConnection::ExportAllSlots)
               && portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    // Qt keeps named connections in a table of its own and hands out the old one when a name is
    // used again. Without this the next test would get a connection to the bus of the previous
    // one.
    ~PortalOnPrivateBus()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
    }
};

// What the shortcut reported.
struct Answers
{
    int boundAnswers = 0;
    bool lastBound = false;
    int activated = 0;
    explicit Answers(PortalGlobalShortcut &shortcut)
    {
        QObject::connect(&shortcut, &PortalGlobalShortcut::bound, [this](bool ok) {
            ++boundAnswers;
            lastBound = ok;
        });
        QObject::connect(&shortcut, &PortalGlobalShortcut::activated, [this] { ++activated; });
    }
    // The count is the total since the start, not the number of further answers: 1 after the first
    // bind, 2 after the second.
    bool waitForBound(int count)
    {
        return turnEventLoopUntil([&] { return boundAnswers >= count; });
    }
};

} // namespace

TEST(PortalShortcut, TriggerTextsFollowTheShortcutNames)
{
    // Letters become lower case and modifiers take a fixed order, so Meta+Shift is written
    // SHIFT+LOGO. A key without a portal name, like Ä, gives an empty text instead of a partial
    // trigger.
    const struct
    {
        const char *sequence;
        const char *trigger;
    } cases[] = {{"Ctrl+Alt+F", "CTRL+ALT+f"}, {"Meta+Shift+F5", "SHIFT+LOGO+F5"}, {"Ctrl+Space", "CTRL+space"},
                 {"Alt+7", "ALT+7"},           {"Ctrl+Alt+Ä", ""},                {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(PortalGlobalShortcut::triggerForSequence(QKeySequence(QString::fromUtf8(c.sequence))),
                  QString::fromLatin1(c.trigger))
            << c.sequence;
}

TEST(PortalShortcut, BoundShortcutFiresUntilReleased)
{
    PortalOnPrivateBus setup;
    if (setup.bus.address().isEmpty())
        GTEST_SKIP() << "the private session bus did not start";
    ASSERT_TRUE(setup.start());

    PortalGlobalShortcut shortcut(setup.clientBus, nullptr);
    Answers answers(shortcut);
    ASSERT_TRUE(shortcut.bind(QKeySequence("Ctrl+Alt+F")));
    ASSERT_TRUE(answers.waitForBound(1));
    EXPECT_TRUE(answers.lastBound);
    ASSERT_EQ(setup.portal.bound.size(), 1);
    EXPECT_EQ(setup.portal.bound[0].id, "show-typarium");
    EXPECT_EQ(setup.portal.bound[0].properties.value("preferred_trigger").toString(), "CTRL+ALT+f");

    // The foreign id goes first on purpose. Signals of one connection arrive in order, so once
    // ours has been counted the other was already handled, and a count of 1 shows that it was
    // ignored.
    setup.portal.press("someone-else");
    setup.portal.press("show-typarium");
    ASSERT_TRUE(turnEventLoopUntil([&] { return answers.activated > 0; }, 5000));
    EXPECT_EQ(answers.activated, 1);

    // A new combination is bound in the same session.
    ASSERT_TRUE(shortcut.bind(QKeySequence("Ctrl+Shift+T")));
    ASSERT_TRUE(answers.waitForBound(2));
    EXPECT_EQ(setup.portal.sessionsCreated, 1);
    EXPECT_EQ(setup.portal.bound[0].properties.value("preferred_trigger").toString(), "CTRL+SHIFT+t");

    shortcut.release();
    EXPECT_TRUE(turnEventLoopUntil([&] { return setup.portal.sessionObject.closed; }, 5000));
    setup.portal.press("show-typarium");
    // The condition is never true, so this just runs the event loop for 200 ms, long enough for an
    // unwanted activation to arrive.
    turnEventLoopUntil([] { return false; }, 200);
    EXPECT_EQ(answers.activated, 1);
}

TEST(PortalShortcut, ARefusedSessionReportsFailure)
{
    PortalOnPrivateBus setup;
    if (setup.bus.address().isEmpty())
        GTEST_SKIP() << "the private session bus did not start";
    ASSERT_TRUE(setup.start());
    setup.portal.createAnswer = 1; // the user dismissed the portal's dialog
    PortalGlobalShortcut shortcut(setup.clientBus, nullptr);
    Answers answers(shortcut);
    // bind reports that the request went out; the refusal comes later through the bound signal.
    ASSERT_TRUE(shortcut.bind(QKeySequence("Ctrl+Alt+F")));
    ASSERT_TRUE(answers.waitForBound(1));
    EXPECT_FALSE(answers.lastBound);
    EXPECT_FALSE(shortcut.isBound());
    // After the refusal the client must not go on to BindShortcuts.
    EXPECT_TRUE(setup.portal.bound.isEmpty());
}

} // namespace portalshortcut_test

#include "portalshortcut_test.moc"

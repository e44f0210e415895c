// A host program asks over the bus for fonts that live on a font server and are not on this
// computer yet: they are fetched before the reply leaves and then activated for every program;
// a server the user is logged out of, or one that stops answering, gives the host no font.
#include "privatebus.h"
#include "serverpaths.h"
#include "testenv.h"

#include "../peers/fontserver/fontserverpeer.h"

#include "activation/fontcontroller.h"
#include "additions/userdefaults.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"
#include "shell/widgets/applicationdelegate.h"
#include "shell/widgets/mainwindowframe.h"

#include <QAction>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTreeView>

#include <gtest/gtest.h>

namespace serverhostrequests_test {

namespace {

using RunningApp::fontconfigFaces;
using RunningApp::runApplication;
using RunningApp::waitForEngine;
using RunningApp::waitUntil;

const char *const kServer = "DB-hostfetch";

// A host's plug-in of the test's own, written with GLib's bus client: sends one request text
// and prints the reply text as it came.
const char *const kHostScript =
    "import sys\n"
    "from gi.repository import Gio, GLib\n"
    "bus = Gio.DBusConnection.new_for_address_sync(sys.argv[1],\n"
    "    Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT\n"
    "    | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)\n"
    "reply = bus.call_sync('com.velmora.Typarium', '/com/velmora/Typarium', 'com.velmora.Typarium',\n"
    "    'HandleEvent', GLib.Variant('(sss)', ('VTPX', '****', sys.argv[2])), None,\n"
    "    Gio.DBusCallFlags.NONE, 170000, None)\n"
    "sys.stdout.write(reply.unpack()[0])\n";

// The reply the host got, or a text saying why there was none.
QString askAsHost(const PrivateBus &bus, const QString &request)
{
    QProcess host;
    host.start(QString::fromStdString(TestPaths::python()),
               {QStringLiteral("-c"), QLatin1String(kHostScript), bus.address(), request});
    if (!host.waitForStarted(30000))
        return QStringLiteral("(the host did not start)");
    if (!waitUntil([&] { return host.state() == QProcess::NotRunning; }, 180000)) {
        host.kill();
        host.waitForFinished(2000);
        return QStringLiteral("(no reply within three minutes)");
    }
    if (host.exitCode() != 0)
        return QStringLiteral("(the host failed: %1)").arg(QString::fromUtf8(host.readAllStandardError()));
    return QString::fromUtf8(host.readAllStandardOutput());
}

QString fontRequest(const char *psName)
{
    return QStringLiteral("<cmd>fontRequest</cmd>\n<protocolVersion>4.1</protocolVersion>\n"
                          "<targetApp>8BIM</targetApp>\n<targetClass>TPS9</targetClass>\n"
                          "\t<font>\n\t\t<psName>%1</psName>\n\t\t<type>OT_T1</type>\n\t</font>\n")
        .arg(QLatin1String(psName));
}

// A user whose fonts stay on the server until asked for, and two fonts in a set.
struct ServerWithTwoFonts
{
    ServerWithTwoFonts()
    {
        accounts.databaseIdentifier = kServer;
        accounts.accounts = {{"ada", FontServerAccounts::md5Hex("s3cret"), "7"}};
        sets.sources = {FontServerSets::Source{30, "Display", 2, 1, {901, 902}, {}}};
        sets.containers = {{901, "TypariumSans-Bold.otf", fixtureString("TypariumSans-Bold.otf"), 3,
                            {{"TypariumSans-Bold", "Typarium Sans", "Bold", "Typarium Sans Bold"}}},
                           {902, "TypariumTest-Regular.ttf", fixtureString("TypariumTest-Regular.ttf"), 3,
                            {{"TypariumTest-Regular", "Typarium Test", "Regular", "Typarium Test Regular"}}}};
        accounts.others = sets.script(accounts);
        peer.setConcurrent(true);
        UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("plugInsActivateAutomatically"));
    }
    // Logged in through the windows, the set listed, neither font here yet.
    VLServerSession *logIn(ApplicationDelegate &delegate)
    {
        MainWindowFrame *frame = delegate.mainWindow();
        QTreeView *sources = frame ? frame->findChild<QTreeView *>(QStringLiteral("sourceList")) : nullptr;
        if (!sources || !connectAndLogIn(frame, peer.port())
            || !waitUntil([&] { return rowTitled(sources, QStringLiteral("Display")).isValid(); }))
            return nullptr;
        VLServerSession *session = VLServerSessions::shared().sessionWithDatabaseIdentifier(QLatin1String(kServer));
        if (!session || !session->controller() || serverFontIsHere(session, 901) || serverFontIsHere(session, 902))
            return nullptr;
        return session;
    }
    FontServerAccounts accounts;
    FontServerSets sets;
    FontServerPeer peer{accounts.script()};
};

TEST(UserPathsServerHostRequests, AHostsRequestFetchesServerFontsNotHereYetAndActivatesThem)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    TestKeyring keyring;
    ServerWithTwoFonts server;

    runApplication([&](ApplicationDelegate &delegate) {
        VLServerSession *session = server.logIn(delegate);
        ASSERT_TRUE(session) << "logged in with both fonts still on the server";
        VLServerContainerController &containers = session->controller()->containerController();
        ASSERT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

        // A document asks for the font by its PostScript name: fetched before the reply, which
        // names it on its server, then activated.
        const QString reply = askAsHost(bus, fontRequest("TypariumSans-Bold"));
        EXPECT_TRUE(reply.contains(QStringLiteral("\t<showWindow>0</showWindow>\n"))) << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("\t\t<count>1</count>\n"))) << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("\t\t<typeMatchingCount>1</typeMatchingCount>\n")))
            << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("\t\t<containerID>901 DB-hostfetch</containerID>\n")))
            << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("<typeMatchingContainerID>901 DB-hostfetch</typeMatchingContainerID>")))
            << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("<description>\"Typarium Sans Bold\", OpenType - Located on Server "
                                                  "\"Studio Server\" in Server Font Library, Display</description>")))
            << reply.toStdString();
        ASSERT_TRUE(serverFontIsHere(session, 901)) << "the file came before the reply";
        EXPECT_TRUE(QFileInfo(containers.containerWithID(901)->path()).isFile());
        EXPECT_EQ(requestsOf(server.peer, 701), 1);
        waitForEngine();
        EXPECT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")); }))
            << "the fetched font to be active for other programs";
        EXPECT_TRUE(containers.containerWithID(901)->isActive());
        EXPECT_FALSE(serverFontIsHere(session, 902)) << "only what was asked for comes";

        // An activation request names the other font by its container on that server.
        const QString activation = askAsHost(
            bus, QStringLiteral("<cmd>activationRequest</cmd>\n<targetApp>8BIM</targetApp>\n<targetClass>TPS9</targetClass>\n"
                                "<font>\n<containerID>902 DB-hostfetch</containerID>\n</font>\n"));
        EXPECT_EQ(activation, QStringLiteral("<cmd>activationRequestReply</cmd>\n"
                                             "<startingActivationProgress>1</startingActivationProgress>\n</cmd>\n"));
        ASSERT_TRUE(serverFontIsHere(session, 902)) << "the file came before the reply";
        EXPECT_EQ(requestsOf(server.peer, 701), 2);
        waitForEngine();
        EXPECT_TRUE(waitUntil([] { return fontconfigFaces().contains(QStringLiteral("TypariumTest-Regular")); }))
            << "the fetched font to be active for other programs";

        // A container id of a server that is not connected names nothing.
        const QString unknown = askAsHost(
            bus, QStringLiteral("<cmd>activationRequest</cmd>\n<font>\n<containerID>902 DB-elsewhere</containerID>\n</font>\n"));
        EXPECT_TRUE(unknown.contains(QStringLiteral("<startingActivationProgress>0</startingActivationProgress>")))
            << unknown.toStdString();
    });
}

TEST(UserPathsServerHostRequests, ASilentOrLoggedOutServerGivesTheHostNoFontAndNothingHalfFetched)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    TestKeyring keyring;
    ServerWithTwoFonts server;
    // The file's transfer starts, then the server goes silent while keeping the line open.
    const std::string whole = FontServerPeer::fileDownloadReply(fixtureString("TypariumSans-Bold.otf"), kServer);
    server.sets.answers[701] = {FontServerPeer::Op::send(whole.substr(0, whole.size() / 2)), FontServerPeer::Op::hang()};

    runApplication([&](ApplicationDelegate &delegate) {
        AnsweringPrompt prompt;
        Prompt::setCurrent(&prompt);
        const auto restore = qScopeGuard([] { Prompt::setCurrent(nullptr); });
        VLServerSession *session = server.logIn(delegate);
        ASSERT_TRUE(session) << "logged in with both fonts still on the server";
        // The session's silence rules, shortened so that the test waits seconds, not a minute.
        VLSocketConnection::Timing quick;
        quick.replyDeadline = 0.5;
        quick.extension = 0.5;
        quick.maxExtensions = 2;
        quick.probeTimeout = 2.0;
        session->socketController().setConnectionTiming(quick);

        const QString reply = askAsHost(bus, fontRequest("TypariumSans-Bold"));
        EXPECT_TRUE(reply.contains(QStringLiteral("\t<showWindow>1</showWindow>\n"))) << reply.toStdString();
        // Still offered on its server, as not here yet.
        EXPECT_TRUE(reply.contains(QStringLiteral("\t\t<count>1</count>\n\t\t<isActive>0</isActive>\n"
                                                  "\t\t<containerID>901 DB-hostfetch</containerID>\n")))
            << reply.toStdString();
        EXPECT_EQ(requestsOf(server.peer, 701), 1);
        EXPECT_FALSE(serverFontIsHere(session, 901));
        EXPECT_FALSE(QFileInfo::exists(session->controller()->containerController().containerWithID(901)->path()))
            << "no half-written file is left where the font would be";
        // No alert held the host's reply back for the user to answer.
        EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'|').toStdString();
        waitForEngine();
        EXPECT_FALSE(session->controller()->containerController().containerWithID(901)->isActive());
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));

        // Logged out, the server's fonts that are not here are not offered, though the server
        // would send them now.
        server.sets.answers.clear();
        MainWindowFrame *frame = delegate.mainWindow();
        frame->activateWindow();
        frame->validateAll();
        QAction *logout = frame->actionNamed(QStringLiteral("server_logOut:"));
        ASSERT_TRUE(logout && logout->isEnabled());
        logout->trigger();
        ASSERT_TRUE(waitUntil([&] { return !session->isLoggedIn(); }));
        const int asked = requestsOf(server.peer, 750);
        const QString loggedOut = askAsHost(bus, fontRequest("TypariumSans-Bold"));
        EXPECT_TRUE(loggedOut.contains(QStringLiteral("\t<showWindow>1</showWindow>\n"))) << loggedOut.toStdString();
        EXPECT_TRUE(loggedOut.contains(QStringLiteral("\t\t<count>0</count>\n"))) << loggedOut.toStdString();
        EXPECT_FALSE(loggedOut.contains(QStringLiteral("<containerID>"))) << loggedOut.toStdString();
        EXPECT_EQ(requestsOf(server.peer, 750), asked);
        EXPECT_EQ(requestsOf(server.peer, 701), 1);
        EXPECT_FALSE(serverFontIsHere(session, 901));
        EXPECT_FALSE(fontconfigFaces().contains(QStringLiteral("TypariumSans-Bold")));
    });
}

// A server that hides the local library hides it from the hosts too: its faces are no longer
// offered, the server's still are.
TEST(UserPathsServerHostRequests, AServerThatHidesTheLibraryLeavesOnlyItsOwnFontsForTheHosts)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    TestKeyring keyring;
    ServerWithTwoFonts server;
    server.accounts.accounts[0].restrictionsXml = "<offlineUsage>-1</offlineUsage><hideLocal>-1</hideLocal>";

    runApplication([&](ApplicationDelegate &delegate) {
        const QString before = askAsHost(bus, fontRequest("DejaVuSans-Bold"));
        EXPECT_FALSE(before.contains(QStringLiteral("\t\t<count>0</count>\n"))) << before.toStdString();
        ASSERT_TRUE(server.logIn(delegate)) << "logged in with both fonts still on the server";
        const QString hidden = askAsHost(bus, fontRequest("DejaVuSans-Bold"));
        EXPECT_TRUE(hidden.contains(QStringLiteral("\t\t<count>0</count>\n"))) << hidden.toStdString();
        const QString own = askAsHost(bus, fontRequest("TypariumTest-Regular"));
        EXPECT_TRUE(own.contains(QStringLiteral("<containerID>902 DB-hostfetch</containerID>"))) << own.toStdString();
    });
}

} // namespace

} // namespace serverhostrequests_test

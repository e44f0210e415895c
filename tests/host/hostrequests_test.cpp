// Host requests over a private session bus: a client program sends the requests and the
// replies are compared byte for byte.
#include "../library/modeltestutil.h"
#include "privatebus.h"
#include "testenv.h"

#include "activation/appleeventscontroller.h"
#include "activation/fontcontroller.h"
#include "activation/fontquerycontroller.h"
#include "activation/hostactivation.h"
#include "sets/fontset.h"
#include "sourcelistfixture.h"
#include "platform/fontmanager.h"
#include "platform/hostbus.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

namespace hostrequests_test {

namespace {

// Gives the row as "activate|count": "1|1" for a font activated permanently once, "0|1" for one
// activated only for the session or deactivated since. A container without a row gives an empty
// string, which fails the comparison and not the read.
QString containerRow(const FontContainerPtr &c)
{
    return sqliteLines(DBController::sharedController().databasePath(),
                       QStringLiteral("SELECT activate, count FROM containers WHERE containerID = %1;")
                           .arg(c->containerID()))
        .value(0);
}

// One script plays each client: its second argument chooses between sending a plug-in request,
// standing as a host that prints its notices, and asking for a font.
QString clientScript()
{
    return QString::fromStdString(TestPaths::testSource("host/hostclient.py"));
}

// The program file of the client processes that send the requests.
QString clientProgram()
{
    // Links are resolved because the interpreter is often started through one, while the program
    // recorded for a client is its real file.
    return QFileInfo(QString::fromStdString(TestPaths::python())).canonicalFilePath();
}

QString fixture(const char *name)
{
    return QString::fromStdString(TestPaths::fixture(name));
}

// Each test gets its own bus, library, source list and four imported fonts. The test process is
// the service and the clients are child processes, so the event loop here has to turn whenever a
// client waits for an answer.
class HostRequests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These checks come first, so that a machine without the daemon or the Python module skips
        // the tests and does not fail them.
        SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus-daemon");
        SKIP_WITHOUT_PYTHON_MODULE("gi", "python3-gi");
        ASSERT_FALSE(bus.address().isEmpty());
        createdSharedLibrary();
        sourceList = std::make_unique<RequestSourceList>();
        // Qt keeps connections under their names for the whole process, and connecting again with
        // a name in use gives the old connection. TearDown therefore has to drop "app", or the
        // next test would be tied to the bus of this one.
        connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app"));
        // The controller has to be on the bus before the first client starts, since send() does
        // not repeat a request.
        ASSERT_TRUE(AppleEventsController::sharedController().startOnBus(connection));
        test = importFile(fixture("TypariumTest-Regular.ttf"));
        sans = importFile(fixture("TypariumSans-Bold.otf"));
        pair = importFile(fixture("TypariumPair.ttc"));
        mark = importFile(fixture("TypariumMark-Regular.ttf"));
        // The tests use these four fonts without asking again, so a failed import ends the test
        // here.
        ASSERT_TRUE(test && sans && pair && mark);
    }
    // Google Test calls this after a skipped or failed SetUp too, so it must cope with a source
    // list that was never made; reset() on an empty pointer does nothing.
    void TearDown() override
    {
        // Work still under way in the engine is finished while the source list is there, and only
        // then is the list taken down.
        waitForEngine();
        sourceList.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
    }

    // Sends one request from a separate program; its reply text, or an error marker.
    QString send(const QString &text, const QString &eventId = QStringLiteral("****"),
                 const QString &eventClass = QStringLiteral("VTPX"))
    {
        // The client gets its reply from this very process. Waiting with waitForFinished() would
        // stop the event loop that has to answer, and both sides would wait for each other; hence
        // the wait below turns the loop.
        QProcess client;
        client.start(QString::fromStdString(TestPaths::python()),
                     {clientScript(), bus.address(), QStringLiteral("request"), eventClass, eventId});
        client.write(text.toUtf8());
        // The end of the input tells the script that the request text is complete.
        client.closeWriteChannel();
        EXPECT_TRUE(turnEventLoopUntil([&] { return client.state() == QProcess::NotRunning; }));
        // The exit code keeps a refused request apart from one answered with no text: the first
        // gives a string that starts with "ERROR: ", the second an empty string.
        if (client.exitCode() != 0)
            return QStringLiteral("ERROR: ") + QString::fromUtf8(client.readAllStandardError());
        return QString::fromUtf8(client.readAllStandardOutput());
    }

    static QString id(const FontContainerPtr &container)
    {
        return QString::number(container->containerID());
    }

    // Members are destroyed in reverse order, so the bus, declared first, outlives the connection
    // and the fonts.
    PrivateBus bus;
    std::unique_ptr<RequestSourceList> sourceList;
    // A QDBusConnection has no default constructor; the empty name gives an unconnected one until
    // SetUp assigns the real connection.
    QDBusConnection connection{QString()};
    FontContainerPtr test, sans, pair, mark;
};

// A program on the bus that plays a host and collects its notices.
class HostProgram
{
public:
    // Waits until the script reports that it is ready, since a notice sent before it listens would
    // be lost. If that never happens nothing is reported here, and the test fails later in
    // waitFor().
    HostProgram(const QString &address, const QString &signature)
    {
        m_process.start(QString::fromStdString(TestPaths::python()),
                        {clientScript(), address, QStringLiteral("host"), signature,
                         QStringLiteral("60")});
        turnEventLoopUntil([&] { return output().contains(QLatin1String("ready")); }, 10000);
    }
    // The script may still be listening when the test is over, so it is killed; the wait then lets
    // it end before the QProcess is destroyed.
    ~HostProgram()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // Reading empties the process's buffer, so the text is gathered in m_output and each call
    // returns everything printed so far.
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    // The line break makes sure that the line has arrived whole. The search covers all earlier
    // output, so a notice that came before satisfies it at once; to see a second one of the same
    // kind, count them instead.
    bool waitFor(const QString &line)
    {
        return turnEventLoopUntil([&] { return output().contains(line + QLatin1Char('\n')); });
    }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

// Automatic activation is left off here, so the request is only a lookup: the reply tells what the
// library holds and leaves the fonts as they are.
TEST_F(HostRequests, FontRequestReplyWithoutAutomaticActivation)
{
    // The description names the sets that hold the container.
    sourceList->sets->addSubSet(FontSet::setWithTitle(QStringLiteral("Display"), {sans}, nullptr));
    // The first block names no font of the library, the second one of the wanted type. The third
    // names a font of another type, in capital tags, with CRLF line ends and no syncID, so it also
    // shows that the reader minds neither case nor line ends.
    const QString reply = send(QStringLiteral(
        "<cmd>fontRequest</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
        "<targetApp>ART5</targetApp>\n<targetClass>TPA5</targetClass>\n"
        "<font>\n\t<psName>Missing-Bold</psName>\n\t<syncID>7</syncID>\n"
        "\t<styleName>Bold</styleName>\n\t<familyName>Missing</familyName>\n</font>\n"
        "<font>\n\t<psName>TypariumSans-Bold</psName>\n\t<type>OT_T1</type>\n"
        "\t<syncID>3</syncID>\n</font>\n"
        "<FONT>\r\n  <psname>TypariumTest-Regular</psname>\r\n<TYPE>OT_T1</TYPE>\r\n</FONT>\r\n"));
    // "count" goes by the name alone and "typeMatchingCount" by name and type: Missing-Bold gives
    // 0 and 0, TypariumSans-Bold 1 and 1, TypariumTest-Regular 1 and 0. A containerID or
    // typeMatchingContainerID is written only where its count is not 0, and fields the request
    // left out come back empty.
    const QString expected =
        QStringLiteral("<cmd>fontRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
                       "<canSearchFontsInStore>1</canSearchFontsInStore>\n"
                       "\t<showWindow>1</showWindow>\n"
                       "\t<font>\n\t\t<type></type>\n\t\t<psName>Missing-Bold</psName>\n"
                       "\t\t<syncID>7</syncID>\n\t\t<styleName>Bold</styleName>\n"
                       "\t\t<familyName>Missing</familyName>\n\t\t<count>0</count>\n"
                       "\t\t<isActive>0</isActive>\n\t\t<typeMatchingCount>0</typeMatchingCount>\n"
                       "\t\t<isTypeMatchingActive>0</isTypeMatchingActive>\n\t</font>\n"
                       "\t<font>\n\t\t<type>OT_T1</type>\n\t\t<psName>TypariumSans-Bold</psName>\n"
                       "\t\t<syncID>3</syncID>\n\t\t<styleName></styleName>\n"
                       "\t\t<familyName></familyName>\n\t\t<count>1</count>\n"
                       "\t\t<isActive>0</isActive>\n\t\t<containerID>%1</containerID>\n"
                       "\t\t<typeMatchingCount>1</typeMatchingCount>\n"
                       "\t\t<isTypeMatchingActive>0</isTypeMatchingActive>\n"
                       "\t\t<typeMatchingContainerID>%1</typeMatchingContainerID>\n"
                       "\t\t<fontInfo>\n\t\t\t<containerID>%1</containerID>\n"
                       "\t\t\t<description>\"Typarium Sans Bold\", OpenType - is contained "
                       "in \"Font Library\", \"Display\"</description>\n\t\t</fontInfo>\n\t</font>\n"
                       "\t<font>\n\t\t<type>OT_T1</type>\n\t\t<psName>TypariumTest-Regular</psName>\n"
                       "\t\t<syncID></syncID>\n\t\t<styleName></styleName>\n"
                       "\t\t<familyName></familyName>\n\t\t<count>1</count>\n"
                       "\t\t<isActive>0</isActive>\n\t\t<containerID>%2</containerID>\n"
                       "\t\t<typeMatchingCount>0</typeMatchingCount>\n"
                       "\t\t<isTypeMatchingActive>0</isTypeMatchingActive>\n"
                       "\t\t<fontInfo>\n\t\t\t<containerID>%2</containerID>\n"
                       "\t\t\t<description>\"Typarium Test Regular\", %3 - is contained in "
                       "\"Font Library\"</description>\n\t\t</fontInfo>\n\t</font>\n"
                       "</cmd>\n")
            .arg(id(sans), id(test),
                 test->formatType() == kFormatOpenTypeTT ? QStringLiteral("OpenType")
                                                         : QStringLiteral("TrueType"));
    EXPECT_EQ(reply.toStdString(), expected.toStdString());
    // Signature and class of four characters: the host is remembered.
    EXPECT_EQ(AppleEventsController::sharedController().targets().size(), 1u);
    // The lookup found this font, so only the missing automatic activation keeps it inactive.
    EXPECT_FALSE(test->isActive());
}

TEST_F(HostRequests, MarkupInNamesIsEscapedBothWays)
{
    // The names are sent raw: "<Mark>" and "&" stand unescaped inside the element. The reader has
    // to take everything up to the closing tag as the value, or the family would not be found.
    const QString reply = send(QStringLiteral(
        "<cmd>fontRequest</cmd>\n<font>\n<familyName>Typarium <Mark> & Co</familyName>\n"
        "<syncID>a&b</syncID>\n</font>\n"));
    // The escaping is seen in three places: the echoed syncID, the family name and the
    // description. The request gives no type, so the one font found by its family counts as
    // matching the type too, and psName stays empty because the request had none.
    const QString expected =
        QStringLiteral("<cmd>fontRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
                       "<canSearchFontsInStore>1</canSearchFontsInStore>\n"
                       "\t<showWindow>1</showWindow>\n"
                       "\t<font>\n\t\t<type></type>\n\t\t<psName></psName>\n"
                       "\t\t<syncID>a&amp;b</syncID>\n\t\t<styleName></styleName>\n"
                       "\t\t<familyName>Typarium &lt;Mark&gt; &amp; Co</familyName>\n"
                       "\t\t<count>1</count>\n\t\t<isActive>0</isActive>\n"
                       "\t\t<containerID>%1</containerID>\n"
                       "\t\t<typeMatchingCount>1</typeMatchingCount>\n"
                       "\t\t<isTypeMatchingActive>0</isTypeMatchingActive>\n"
                       "\t\t<typeMatchingContainerID>%1</typeMatchingContainerID>\n"
                       "\t\t<fontInfo>\n\t\t\t<containerID>%1</containerID>\n"
                       "\t\t\t<description>\"Typarium &lt;Mark&gt; &amp; Co Regular\", %2 - is "
                       "contained in \"Font Library\"</description>\n"
                       "\t\t</fontInfo>\n\t</font>\n</cmd>\n")
            .arg(id(mark), mark->formatType() == kFormatOpenTypeTT ? QStringLiteral("OpenType")
                                                                   : QStringLiteral("TrueType"));
    EXPECT_EQ(reply.toStdString(), expected.toStdString());

    // The PostScript name with "&" names the face and is answered escaped.
    const QString show = send(QStringLiteral(
        "<cmd>showRequest</cmd>\n<font>\n<psName>TypariumMark&Co-Regular</psName>\n</font>\n"));
    EXPECT_EQ(show.toStdString(),
              "<cmd>showRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
              "\t<font>\n\t\t<count>1</count>\n\t\t<type></type>\n"
              "\t\t<psName>TypariumMark&amp;Co-Regular</psName>\n\t\t<syncID></syncID>\n"
              "\t</font>\n</cmd>\n");
}

// Goes through the other commands one after the other on a single bus, and then through the
// requests that get no reply text or are refused.
TEST_F(HostRequests, ShowBuyCheckAndUnknownRequests)
{
    // Two blocks that name faces by container id, and one looked up by name.
    const QString show = send(
        QStringLiteral("<cmd>showRequest</cmd>\n"
                       "<font>\n<containerID>%1</containerID>\n<psName>TypariumPair-Italic</psName>\n"
                       "<type>TT</type>\n<syncID>11</syncID>\n</font>\n"
                       "<font>\n<containerID>%1</containerID>\n<psName>TypariumPair-Regular</psName>\n"
                       "<syncID>12</syncID>\n</font>\n"
                       "<font>\n<psName>TypariumSans-Bold</psName>\n<syncID>13</syncID>\n</font>\n"
                       "<font>\n<psName>Unclosed-Block</psName>\n")
            .arg(id(pair)));
    // Each closed block is answered in its order and with its own syncID. The first two share one
    // container with two faces, and the PostScript name picks the face, so each counts 1 and not
    // 2. The last block has no closing tag and is left out.
    EXPECT_EQ(show.toStdString(),
              "<cmd>showRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
              "\t<font>\n\t\t<count>1</count>\n\t\t<type>TT</type>\n"
              "\t\t<psName>TypariumPair-Italic</psName>\n\t\t<syncID>11</syncID>\n\t</font>\n"
              "\t<font>\n\t\t<count>1</count>\n\t\t<type></type>\n"
              "\t\t<psName>TypariumPair-Regular</psName>\n\t\t<syncID>12</syncID>\n\t</font>\n"
              "\t<font>\n\t\t<count>1</count>\n\t\t<type></type>\n"
              "\t\t<psName>TypariumSans-Bold</psName>\n\t\t<syncID>13</syncID>\n\t</font>\n"
              "</cmd>\n");

    // Once the main window is there it is handed the faces; the probe below names none.
    QStringList shown;
    // The handler writes to "shown" by reference and is kept by the controller beyond this
    // statement, so it is removed again below while the list still exists.
    FontController::setShowFontsHandler([&](const FontList &faces) {
        for (const FontPtr &face : faces)
            shown.append(face->psName());
        return true;
    });
    // The reply does not matter here, only what reaches the handler; send() returns after the
    // client has its reply, so the handler's list can be read at once.
    send(QStringLiteral("<cmd>showRequest</cmd>\n<font>\n<psName>TypariumSans-Bold</psName>\n"
                        "</font>\n"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("TypariumSans-Bold")});

    // The plug-ins' probe: the protocol version alone. 'miss' is answered like '****'.
    EXPECT_EQ(send(QStringLiteral("<cmd>showRequest</cmd>\n"), QStringLiteral("miss")).toStdString(),
              "<cmd>showRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n</cmd>\n");

    FontController::setShowFontsHandler({});
    // Still one entry: the probe was sent while the handler was set, and it added no face.
    EXPECT_EQ(shown.size(), 1);
    // A purchase is answered as not handled, with or without a font in the block.
    EXPECT_EQ(send(QStringLiteral("<cmd>buyRequest</cmd>\n<font>\n</font>\n")).toStdString(),
              "<cmd>buyRequestReply</cmd>\n\t<handled>0</handled>\n"
              "<protocolVersion>4.10</protocolVersion>\n</cmd>\n");
    EXPECT_EQ(send(QStringLiteral("<cmd>buyRequest</cmd>\n<font>\n<psName>Some-Font</psName>\n"
                                  "</font>\n"))
                  .toStdString(),
              "<cmd>buyRequestReply</cmd>\n\t<handled>0</handled>\n"
              "<protocolVersion>4.10</protocolVersion>\n</cmd>\n");
    // No store to show: nothing changes.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().hasUserValueForKey(QStringLiteral("showStore")));

    EXPECT_EQ(send(QStringLiteral("<cmd>deactivationCheckRequest</cmd>\n")).toStdString(),
              "<cmd>deactivationCheckRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
              "<isdeactivationRequired>0</isdeactivationRequired>\n</cmd>\n");

    // No reply text: other commands, no command, a font request without fonts, a reading
    // that stops at a line without ">" before the command.
    EXPECT_EQ(send(QStringLiteral("<cmd>renameRequest</cmd>\n")), QString());
    // A block without a command before it is no request, even though it names a font of the
    // library.
    EXPECT_EQ(send(QStringLiteral("<font>\n<psName>TypariumSans-Bold</psName>\n</font>\n")),
              QString());
    EXPECT_EQ(send(QStringLiteral("<cmd>fontRequest</cmd>\n")), QString());
    // The first line has no ">", so the reading ends there and never comes to the valid command on
    // the second line.
    EXPECT_EQ(send(QStringLiteral("no markup\n<cmd>showRequest</cmd>\n")), QString());

    // Other events and oversized requests are refused.
    EXPECT_TRUE(send(QStringLiteral("<cmd>showRequest</cmd>\n"), QStringLiteral("****"),
                     QStringLiteral("ABCD"))
                    .startsWith(QLatin1String("ERROR:")));
    // One byte over the limit: each "x" is one byte in UTF-8, so the number of characters is the
    // number of bytes.
    EXPECT_TRUE(send(QString(HostBus::kMaximumRequestBytes + 1, QLatin1Char('x')))
                    .startsWith(QLatin1String("ERROR:")));
}

// Follows two fonts through the whole course: activation, a second activation with nothing left to
// do, deactivation, and a second deactivation. At each stage the reply, the fonts, the database
// and the font manager have to agree.
TEST_F(HostRequests, ActivationAndDeactivationRequestsReachFontconfigAndHosts)
{
    // The host must be listening before the first request, as the notices checked below are sent
    // in the course of it. Its signature is the targetApp of the requests.
    HostProgram host(bus.address(), QStringLiteral("8BIM"));
    // The text names this test program; the host is the client that asks, as the bus tells.
    const QString header =
        QStringLiteral("<cmd>%1</cmd>\n<targetApp>8BIM</targetApp>\n<targetClass>TPS9</targetClass>\n"
                       "<targetPID>%2</targetPID>\n")
            .arg(QStringLiteral("%1"), QString::number(QCoreApplication::applicationPid()));
    // The two blocks name their fonts in different ways, one by container id and one by file path,
    // and both have to be found.
    const QString blocks =
        QStringLiteral("<font>\n<containerID>%1</containerID>\n</font>\n"
                       "<font>\n<path>%2</path>\n</font>\n")
            .arg(id(sans), test->path());

    // The header still has a "%1" for the command: arg() with two arguments replaces both places
    // in one pass and does not look into the text it has put in. Each send fills that place anew.
    EXPECT_EQ(send(header.arg(QStringLiteral("activationRequest")) + blocks).toStdString(),
              "<cmd>activationRequestReply</cmd>\n"
              "<startingActivationProgress>1</startingActivationProgress>\n</cmd>\n");
    // The reply says only that an activation has been started, so the test waits for the host's
    // notices and then for the engine before it looks at the fonts.
    EXPECT_TRUE(host.waitFor(QStringLiteral("TPS9 TSBP")));
    EXPECT_TRUE(host.waitFor(QStringLiteral("TPS9 TFSC")));
    ASSERT_TRUE(waitForEngine());
    EXPECT_TRUE(sans->isActive());
    EXPECT_TRUE(test->isActive());
    // A host's explicit request activates permanently, unlike the automatic activation tested
    // further down, which lasts until quit.
    EXPECT_EQ(FontManager::sharedManager().scopeForFile(sans->path()),
              FontManagerScope::Persistent);
    // Through the engine: the rows hold the permanent state and the activation count.
    EXPECT_EQ(containerRow(sans), QStringLiteral("1|1"));
    EXPECT_EQ(containerRow(test), QStringLiteral("1|1"));
    EXPECT_EQ(FontController::sharedController().containersActivatedPermanently().size(), 2);
    // The request is kept in the plug-in request set of the client, in the database too.
    const QString db = DBController::sharedController().databasePath();
    // Type 52 is a set of plug-in requests and 51 one of font requests. Asking for both shows that
    // just one set was made and of which kind; its path is the client's program, although the text
    // gave the process id of this test.
    EXPECT_EQ(sqliteLines(db, QStringLiteral("SELECT s.type || '|' || p.path FROM sourceItems s "
                                             "JOIN applicationSetPaths p USING (serialID) "
                                             "WHERE s.type IN (51, 52);")),
              QStringList{QStringLiteral("52|") + clientProgram()});
    QStringList ids{id(sans), id(test)};
    // The database sorts the ids as numbers, so the strings must be put in the same order by
    // value; sorted as text, "10" would come before "9".
    std::sort(ids.begin(), ids.end(),
              [](const QString &x, const QString &y) { return x.toULongLong() < y.toULongLong(); });
    EXPECT_EQ(sqliteLines(db, QStringLiteral("SELECT c.containerID FROM setContainers c JOIN "
                                             "sourceItems s USING (serialID) WHERE s.type = 52 "
                                             "ORDER BY c.containerID;")),
              ids);
    QProcess fcList;
    // fc-list is a process of its own, so it finds the font only if the activation reached
    // fontconfig's configuration and not just this program. If it cannot be started its output is
    // empty and the check fails.
    fcList.start(QStringLiteral("fc-list"),
                 {QStringLiteral(":postscriptname=TypariumSans-Bold"), QStringLiteral("file")});
    fcList.waitForFinished(60000);
    EXPECT_FALSE(fcList.readAllStandardOutput().trimmed().isEmpty());

    // Everything is active now: nothing to start, no unblocking event.
    EXPECT_EQ(send(header.arg(QStringLiteral("activationRequest")) + blocks).toStdString(),
              "<cmd>activationRequestReply</cmd>\n"
              "<startingActivationProgress>0</startingActivationProgress>\n</cmd>\n");

    // The same two blocks are used again, which shows that a font may also be named by id or path
    // when it is deactivated.
    EXPECT_EQ(send(header.arg(QStringLiteral("deactivationRequest")) + blocks).toStdString(),
              "<cmd>deactivationRequestReply</cmd>\n</cmd>\n");
    // The reply leaves after the deactivation.
    EXPECT_FALSE(sans->isActive());
    EXPECT_FALSE(test->isActive());
    // The permanent state falls back to 0 while the count stays at 1, because the count tells how
    // often the font was activated, not whether it is active now.
    EXPECT_EQ(containerRow(sans), QStringLiteral("0|1"));
    EXPECT_EQ(FontManager::sharedManager().scopeForFile(sans->path()), FontManagerScope::None);
    // The fonts are inactive already; asking again is no error and gets the same reply.
    EXPECT_EQ(send(header.arg(QStringLiteral("deactivationRequest")) + blocks).toStdString(),
              "<cmd>deactivationRequestReply</cmd>\n</cmd>\n");

    // An import announces the new number of fonts.
    FontContainerPtr restricted = importFile(fixture("TypariumRestricted-Regular.ttf"));
    ASSERT_TRUE(restricted);
    // The notice goes out from this call to the hosts remembered from their earlier requests, so
    // the import alone is not what is tested here.
    AppleEventsController::sharedController().numberOfFontsChanged();
    EXPECT_TRUE(host.waitFor(QStringLiteral("TPS9 TFNC")));
    // The host has sent several requests by now and is still remembered only once; a second entry
    // would get it each notice twice.
    EXPECT_EQ(AppleEventsController::sharedController().targets().size(), 1u);
}

// With automatic activation on, a plain fontRequest also activates the best match for each font,
// without a separate activationRequest.
TEST_F(HostRequests, AutomaticActivationOfTheBestMatches)
{
    // Both settings have to be in place before the request is sent. Style 2 makes the activation
    // last until quit, as the scope checked below shows.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("plugInsActivateAutomatically"));
    UserDefaults::standardUserDefaults().setInteger(2, QStringLiteral("activationStyle"));
    HostProgram host(bus.address(), QStringLiteral("InDn"));
    // InDesign needs the type: the OpenType CFF request has no TrueType pick.
    const QString reply = send(QStringLiteral(
        "<cmd>fontRequest</cmd>\n<targetApp>InDn</targetApp>\n<targetClass>TPI1</targetClass>\n"
        "<targetPID>%1</targetPID>\n"
        "<font>\n<psName>TypariumTest-Regular</psName>\n<type>OT_T1</type>\n</font>\n"
        "<font>\n<psName>TypariumSans-Bold</psName>\n<type>OT_T1</type>\n</font>\n")
                                   .arg(QCoreApplication::applicationPid()));
    // The window is still asked for, because not every font of the request has an active pick:
    // TypariumTest-Regular has none of the wanted type.
    EXPECT_TRUE(reply.contains(QLatin1String("\t<showWindow>1</showWindow>\n")));
    EXPECT_TRUE(host.waitFor(QStringLiteral("TPI1 TFSC")));
    EXPECT_TRUE(host.waitFor(QStringLiteral("TPI1 TSBP")));
    EXPECT_TRUE(sans->isActive());
    EXPECT_FALSE(test->isActive());
    EXPECT_EQ(FontManager::sharedManager().scopeForFile(sans->path()),
              FontManagerScope::SessionUntilQuit);
    // Fonts active until quit are listed apart from the permanent ones, and only the matching pick
    // may be among them.
    EXPECT_EQ(FontController::sharedController().containersActivatedTillQuit(),
              FontContainerList{sans});
    ASSERT_TRUE(waitForEngine());
    // An activation until quit raises the count but leaves the permanent state at 0, where an
    // explicit request gives "1|1".
    EXPECT_EQ(containerRow(sans), QStringLiteral("0|1"));
    // Filed under the client that asked, not under the process its text names.
    EXPECT_EQ(HostActivation::recordedRequestContainers(clientProgram(), true),
              FontContainerList{sans});
    // The text gave the process id of this test, so a record filed by the text would turn up under
    // this path.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    EXPECT_TRUE(HostActivation::recordedRequestContainers(self, true).isEmpty());
    // fontconfig in another process sees the font.
    QProcess fcList;
    // A font that is active only until quit must be just as visible to other processes as a
    // permanent one.
    fcList.start(QStringLiteral("fc-list"),
                 {QStringLiteral(":postscriptname=TypariumSans-Bold"), QStringLiteral("file")});
    fcList.waitForFinished(60000);
    EXPECT_FALSE(fcList.readAllStandardOutput().trimmed().isEmpty());

    // All picks active: showWindow 0, and the host is released after the reply.
    const QString again = send(QStringLiteral(
        "<cmd>fontRequest</cmd>\n<targetApp>InDn</targetApp>\n<targetClass>TPI1</targetClass>\n"
        "<font>\n<psName>TypariumSans-Bold</psName>\n<type>OT_T1</type>\n</font>\n"));
    EXPECT_TRUE(again.contains(QLatin1String("\t<showWindow>0</showWindow>\n")));
    EXPECT_TRUE(again.contains(QLatin1String("\t\t<isActive>1</isActive>\n")));
    // The first request has already left one such line in the gathered output, so waitFor() would
    // succeed at once; only a count of 2 proves that the second request released the host as well.
    EXPECT_TRUE(turnEventLoopUntil([&] { return host.output().count(QLatin1String("TPI1 TSBP")) == 2; }));
}

// The only test here that asks for a font by name over the bus and not through a plug-in's request
// text; the request is filed in a set of the other kind.
TEST_F(HostRequests, RequestFontsOverTheBusActivatesAndRecordsTheRequest)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("fontRequestsEnabled"));
    defaults.setBool(true, QStringLiteral("fontRequestsAllowOther"));
    defaults.setBool(true, QStringLiteral("fontRequestsAutoActivate"));
    // The handling has to be switched on before the client calls, since the client asks only once.
    FontQueryController::sharedController().startHandlingQueries();

    // The asking program is the client; the call returns once the font is active.
    QProcess client;
    client.start(QString::fromStdString(TestPaths::python()),
                 {clientScript(), bus.address(), QStringLiteral("fonts"),
                  QStringLiteral("TypariumSans-Bold"), QString()});
    ASSERT_TRUE(client.waitForStarted());
    // The client is blocked in its call until this process answers, so the event loop has to turn
    // while the test waits for it to end.
    ASSERT_TRUE(turnEventLoopUntil([&] { return client.state() == QProcess::NotRunning; }));
    EXPECT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    EXPECT_TRUE(sans->isActive());
    // Only the part after the "|" is compared, that is the count; the permanent state is left open
    // here.
    EXPECT_EQ(containerRow(sans).section(QLatin1Char('|'), 1), QStringLiteral("1"));
    // With false these are the sets of font requests. The size is asserted before first() is
    // called, because first() on an empty list is undefined.
    const QList<FontSet::Ptr> sets = HostActivation::requestSets(false);
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(sets.first()->containers(), FontContainerList{sans});
    // Type 51 marks the sets of font requests in the database, so the record is stored and not
    // only held in memory.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT c.containerID FROM setContainers c JOIN "
                                         "sourceItems s USING (serialID) WHERE s.type = 51;")),
              QStringList{id(sans)});
}

} // namespace hostrequests_test

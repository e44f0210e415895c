// The responder's dialog phase against a stand-in of the application on a private bus: which
// dialog the answer leads to, what the phase holds while the dialog is up, and that the phase
// ends whichever way the dialog does.
#include "fakehost.h"
#include "idfontsuite.h"
#include "idhelpers.h"
#include "idresponder.h"
#include "privatebus.h"
#include "tpxcontroller.h"
#include "tpxnotifyhandler.h"

#include <QDBusConnection>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace responderphase_test {

using namespace TPX;

namespace {

// Answers the probe with a recent protocol and the font request with the test's fonts.
class StandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Typarium")

public:
    // Set these before the call that sends a request: `HandleEvent` reads them on the server
    // thread without a lock.
    QString fonts;
    QString showWindow = QStringLiteral("0");
    QString version = QStringLiteral("4.10");
    // Atomic because the server thread counts while the test thread reads.
    std::atomic<int> requestsWithFonts{0};

public slots:
    QString HandleEvent(const QString &, const QString &, const QString &body)
    {
        // Counted before the command is looked at, so any request that carries fonts is seen, not
        // just the font request.
        if (body.contains(QLatin1String("<font>")))
            ++requestsWithFonts;
        if (body.startsWith(QLatin1String("<cmd>fontRequest")))
            return QStringLiteral("<cmd>fontRequestReply</cmd>\n<protocolVersion>%1</protocolVersion>\n"
                                  "<showWindow>%2</showWindow>\n%3</cmd>\n")
                .arg(version, showWindow, fonts);
        // Every other command gets this reply, which carries nothing but the protocol version.
        return QStringLiteral("<cmd>showRequestReply</cmd>\n<protocolVersion>%1</protocolVersion>\n</cmd>\n")
            .arg(version);
    }
};

// Builds one inactive font with `count` candidates: 0 gives no `fontInfo` at all, 2 gives the
// container IDs 100 and 101.
QString replyFont(const QString &syncID, int count)
{
    QString font = QStringLiteral("<font>\n<type>OT_T1</type>\n<psName>x</psName>\n<syncID>%1</syncID>\n"
                                  "<count>%2</count>\n<isActive>0</isActive>\n")
                       .arg(syncID)
                       .arg(count);
    for (int i = 0; i < count; ++i)
        font += QStringLiteral("<fontInfo>\n<containerID>%1</containerID>\n<description>candidate</description>\n"
                               "</fontInfo>\n")
                    .arg(100 + i);
    return font + QStringLiteral("</font>\n");
}

struct PhaseDialogs final : IDialogRunner
{
    std::function<void(const std::string &)> during;
    std::vector<std::string> shown;
    bool available() override { return true; }
    void runWaitingDialog() override { run("waiting"); }
    void runFontsDialog() override { run("fonts"); }
    void showAbout(const std::string &) override {}
    void run(const std::string &which)
    {
        shown.push_back(which);
        // The hook runs while the dialog counts as open, and returning from it closes the dialog.
        // The name is noted first, so it stays even if the hook throws.
        if (during)
            during(which);
    }
};

class ResponderPhase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.address().isEmpty());
        server.start();
        // The slots run on the server thread, so the test thread can block in a request and still
        // get its answer.
        application.moveToThread(&server);
        connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("standin"));
        ASSERT_TRUE(connection.registerService(QString::fromLatin1(Bus::kService)));
        ASSERT_TRUE(connection.registerObject(QString::fromLatin1(Bus::kPath), &application,
                                              QDBusConnection::ExportAllSlots));
        Helpers::setSession(&session);
        TPXController::setLaunchCommand({"false"});
        IDFontSuite::getFontSuite(true);
        // The first family, so its uid is 1. Both of its styles are missing, hence the two list
        // entries `phaseRunning` expects.
        minion = document.addFamily("Minion", {{"Regular", "Minion-Regular", 6}, {"Bold", "Minion-Bold", 6}});
        document.missing = {{"Regular", minion}, {"Bold", minion}};
    }
    void TearDown() override
    {
        Helpers::setSession(nullptr);
        // The object leaves the bus before its thread stops, and `wait` makes sure the thread has
        // ended before the members are destroyed.
        connection.unregisterObject(QString::fromLatin1(Bus::kPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
        server.quit();
        server.wait();
    }
    // Gives "1-Minion-Bold" for the first family; the replies carry this as the syncID of the font
    // they answer for.
    std::string id(const char *ps) const { return std::to_string(minion) + "-" + ps; }
    // The phase as the dialogs see it: the document, the list, the observer.
    bool phaseRunning() const
    {
        return IDFontSuite::getFontSuite(false).document() == &document && !session.fonts.observers.empty()
               && IDFontSuite::getFontSuite(false).fontList().size() == 2;
    }
    bool phaseEnded() const
    {
        // All three have to be gone, so a phase that only detached its observer does not count as
        // ended.
        return IDFontSuite::getFontSuite(false).document() == nullptr && session.fonts.observers.empty()
               && IDFontSuite::getFontSuite(false).fontList().empty();
    }

    // Declared first and so destroyed last, after everything that talks over it.
    PrivateBus bus;
    QThread server;
    StandIn application;
    QDBusConnection connection{QString()};
    FakeSession session;
    FakeDocument document;
    uint32_t minion = 0;
    PhaseDialogs dialogs;
    DocumentResponder responder{&dialogs};
};

} // namespace

TEST_F(ResponderPhase, LibraryFontsLeadToTheWaitingDialogOthersToTheFontsDialog)
{
    struct Case
    {
        // How many candidates the reply lists for each style; 0 means that the library lacks it.
        int regularCount, boldCount;
        const char *showWindow;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {1, 2, "0", {"waiting"}}, // all in the library: the application activates them
        {1, 0, "0", {"fonts"}},   // one the library lacks
        {1, 2, "1", {"fonts"}},   // the application asks for the window
    };
    for (const Case &c : cases) {
        application.showWindow = QString::fromLatin1(c.showWindow);
        application.fonts = replyFont(QString::fromStdString(id("Minion-Regular")), c.regularCount)
                            + replyFont(QString::fromStdString(id("Minion-Bold")), c.boldCount);
        bool running = false;
        dialogs.shown.clear();
        // Sampled inside the dialog, because by the time `ENTRYFUNC` returns the phase is already
        // over.
        dialogs.during = [&](const std::string &) { running = phaseRunning(); };
        responder.ENTRYFUNC(0xE0E, &document);
        EXPECT_EQ(dialogs.shown, c.shown) << c.showWindow << c.boldCount;
        EXPECT_TRUE(running);
        // The next case uses the same suite and session, so anything left over would distort its
        // result.
        EXPECT_TRUE(phaseEnded());
        EXPECT_TRUE(session.alerts.empty());
    }
}

TEST_F(ResponderPhase, AnErrorInTheDialogEndsThePhaseBeforeTheAlert)
{
    application.fonts = replyFont(QString::fromStdString(id("Minion-Regular")), 1);
    // Thrown from inside the dialog call, so the phase has to be ended on the way out and not by
    // the code after the dialog.
    dialogs.during = [](const std::string &) { throw std::runtime_error("the dialog failed"); };
    bool endedAtAlert = false;
    // Called from within `showAlert`, this catches the state at the moment of the alert; a check
    // after `ENTRYFUNC` could not tell which came first.
    session.onAlert = [&] { endedAtAlert = phaseEnded(); };
    responder.ENTRYFUNC(0xE0E, &document);
    ASSERT_EQ(session.alerts, std::vector<std::string>{"the dialog failed"});
    EXPECT_TRUE(endedAtAlert);
    // The listener ended with the phase: a later phase starts it afresh.
    EXPECT_FALSE(NotifiyHandlerFactory::getNotifyHandler(false)->push());
}

TEST_F(ResponderPhase, AnApplicationTooOldForTheProtocolIsAskedNothing)
{
    auto record = std::make_shared<TPXFontInfo>();
    record->font.psName = record->font.syncID = "Minion-Regular";
    // Marked as in the library, so that the list itself gives no reason to send nothing.
    record->isInLibrary = true;
    TPXFontList list{record};
    application.version = QStringLiteral("1.00");
    EXPECT_EQ(IDFontSuite::basicTpxChecks(), -1);
    EXPECT_FALSE(IDFontSuite::syncFontsWithTpx(list, true));
    IDFontSuite::activateAll(list);
    IDFontSuite::showInfo(list);
    IDFontSuite::buyFonts(list);
    EXPECT_EQ(application.requestsWithFonts.load(), 0);
    EXPECT_TRUE(session.alerts.empty()); // the probe's answer alone tells, without an alert

    // The same list now leads to one request. This shows that the version had stopped the earlier
    // calls, and that the old answer is not kept.
    application.version = QStringLiteral("4.10");
    IDFontSuite::showInfo(list);
    EXPECT_EQ(application.requestsWithFonts.load(), 1);
}

} // namespace responderphase_test

#include "responderphase_test.moc"

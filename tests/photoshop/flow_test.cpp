// The plug-in's flow for one document against a stand-in of the application on a private bus:
// when it asks, when it shows the dialog, and that nothing it meets leaves the notice handler
// running or escapes through the dialog's event handling.
#include "privatebus.h"
#include "tpxdialog.h"
#include "typariumplugin.h"

#include "korvel.h"
#include "tpxcontroller.h"
#include "tpxnotifyhandler.h"

#include <QDBusConnection>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace flow_test {

using namespace TPX::Photoshop;

namespace {

// The application's request method: answers show requests and font requests with set texts.
class StandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Typarium")

public:
    // Also zeroes the request count, so a test counts from its latest call here. The lock keeps a
    // reply on the other thread from pairing a new text with an old one.
    void answer(const QString &show, const QString &fonts)
    {
        std::lock_guard guard(m_lock);
        m_show = show;
        m_fonts = fonts;
        fontRequests = 0;
    }
    std::atomic_int fontRequests{0};

public slots:
    // Runs on m_thread, called over the bus. Only the fontRequest tag is looked for: any other
    // request gets the show reply and leaves the count alone.
    QString HandleEvent(const QString &, const QString &, const QString &request)
    {
        std::lock_guard guard(m_lock);
        if (request.contains(QLatin1String("<cmd>fontRequest</cmd>"))) {
            ++fontRequests;
            return m_fonts;
        }
        return m_show;
    }

private:
    std::mutex m_lock;
    QString m_show, m_fonts;
};

QString showReply(const char *version)
{
    return QStringLiteral("<cmd>showRequestReply</cmd>\n<protocolVersion>%1</protocolVersion>\n</cmd>\n").arg(QLatin1String(version));
}

// Describes the single font Sans-Bold. Each arg() fills the lowest marker left, so the calls must
// keep the order window, count, active, extra. The extra text lands just before the closing font
// tag: "<bogus>1</bogus>" becomes one more element of the font.
QString fontReply(bool showWindow, int count, bool active, const char *extra = "")
{
    return QStringLiteral("<cmd>fontRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n<showWindow>%1</showWindow>\n"
                          "<font>\n<psName>Sans-Bold</psName>\n<syncID>Sans-Bold</syncID>\n<count>%2</count>\n"
                          "<isActive>%3</isActive>\n%4</font>\n</cmd>\n")
        .arg(showWindow ? 1 : 0)
        .arg(count)
        .arg(active ? 1 : 0)
        .arg(QLatin1String(extra));
}

// A host with nothing open. The tests hand processFonts a font list of their own, so no document
// has to be walked.
class NoDocuments final : public Host::IHost
{
public:
    Host::HostError documentCount(int &count) override
    {
        count = 0;
        return 0;
    }
    Host::HostError layerCount(int, int &) override { return Host::kParameterError; }
    Host::HostError layer(int, int, Host::LayerDescriptor &) override { return Host::kParameterError; }
    Host::HostError setTextStyles(int, int, const std::vector<Host::TextStyleRange> &) override { return 0; }
    std::vector<Host::HostFont> availableFonts() override { return {}; }
    void report(const std::string &line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// The cast is unchecked: it relies on the factory giving a BusTPXNotifyHandler for false. Both
// FakeUi and the tests look through here, so they judge the same handler during and after the
// dialog.
TPX::BusTPXNotifyHandler *handler()
{
    return static_cast<TPX::BusTPXNotifyHandler *>(TPX::NotifiyHandlerFactory::getNotifyHandler(false));
}

class FakeUi final : public IPluginUi
{
public:
    void startupError(const std::string &text) override { errors.push_back(text); }
    bool runMissingFontsDialog(TPX::TPXFontList &, ReplacementMap &, bool) override
    {
        ++dialogs;
        // Sampled while the dialog would be open; once processFonts has returned, the handler is
        // expected to be stopped again. It comes before the throw, so the sample survives a
        // failing dialog too.
        handlerStarted = handler()->isStarted();
        if (throwing)
            throw Korvel::Exception("could not parse node in <font> 'bogus'", "test");
        return false;
    }
    std::vector<std::string> errors;
    int dialogs = 0;
    bool handlerStarted = false;
    bool throwing = false;
};

class PhotoshopFlow : public testing::Test
{
protected:
    void SetUp() override
    {
        // Fatal checks, as nothing below works without a bus. TearDown runs even when one of them
        // fails, and its quit and wait do no harm to a thread that never started.
        ASSERT_FALSE(m_bus.address().isEmpty());
        m_connection = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("standin"));
        ASSERT_TRUE(m_connection.registerService(QString::fromLatin1(TPX::Bus::kService)));
        // The stand-in answers on a thread of its own while the flow waits on this one.
        m_standIn.moveToThread(&m_thread);
        // The object is moved before the thread starts and before it is registered, so that its
        // slot is run by m_thread from the first call on.
        m_thread.start();
        ASSERT_TRUE(m_connection.registerObject(QString::fromLatin1(TPX::Bus::kPath), &m_standIn, QDBusConnection::ExportAllSlots));
        // The policy is static and outlives the test, which is why TearDown sets 20 and 500 again.
        // The small values keep a request that finds no one short.
        TPX::Bus::setRetryPolicy(2, 10);
    }
    void TearDown() override
    {
        m_connection.unregisterObject(QString::fromLatin1(TPX::Bus::kPath));
        QDBusConnection::disconnectFromBus(QStringLiteral("standin"));
        // The thread must have finished before the members go: a QThread destroyed while running
        // aborts the program, and m_standIn, declared last, is destroyed first.
        m_thread.quit();
        m_thread.wait();
        TPX::Bus::setRetryPolicy(20, 500);
    }

    PrivateBus m_bus;
    // QDBusConnection has no default constructor, so it starts with an empty name and SetUp
    // assigns the real connection.
    QDBusConnection m_connection{QString()};
    QThread m_thread;
    StandIn m_standIn;
};

} // namespace

TEST_F(PhotoshopFlow, AsksAndShowsTheDialogOnlyWhenTheUserHasToAct)
{
    struct Case
    {
        const char *what;
        const char *version;
        QString fonts;
        int fontRequests;
        int dialogs;
    };
    // The fontReply arguments are window wanted, count and active. A count of 0 brings the dialog
    // even with the window at 0, a count of 1 only with the window at 1, and an active font never
    // does, even with the window at 1.
    const Case cases[] = {
        {"too old an application: silent", "1.00", fontReply(true, 0, false), 0, 0},
        {"in the library, activated there", "4.10", fontReply(false, 1, false), 1, 0},
        {"in the library, but the application wants the window", "4.10", fontReply(true, 1, false), 1, 1},
        {"not in the library", "4.10", fontReply(false, 0, false), 1, 1},
        {"active once asked", "4.10", fontReply(true, 1, true), 1, 0},
    };
    for (const Case &c : cases) {
        m_standIn.answer(showReply(c.version), c.fonts);
        // Host, dialog double and plug-in are new for each case, so dialogs and errors start from
        // nothing, as the request count does through answer().
        NoDocuments host;
        FakeUi ui;
        TypariumPlugin plugin(host, ui);
        TPX::TPXFontList fonts = TypariumPlugin::fontInfosFromNames({"Sans-Bold"});
        plugin.processFonts(fonts);
        EXPECT_EQ(m_standIn.fontRequests, c.fontRequests) << c.what;
        EXPECT_EQ(ui.dialogs, c.dialogs) << c.what;
        EXPECT_TRUE(ui.errors.empty()) << c.what;
        EXPECT_EQ(ui.handlerStarted, c.dialogs > 0) << c.what;
        EXPECT_FALSE(handler()->isStarted()) << c.what;
        // The caller's list is emptied exactly when the dialog was shown; otherwise the fonts stay
        // in it.
        EXPECT_EQ(fonts.empty(), c.dialogs > 0) << c.what;
    }

    // Nothing missing: the application is not even asked.
    m_standIn.answer(showReply("4.10"), fontReply(true, 0, false));
    NoDocuments host;
    FakeUi ui;
    TypariumPlugin plugin(host, ui);
    TPX::TPXFontList none;
    plugin.processFonts(none);
    // The reply set above would call for the dialog, but an empty list must end the flow before
    // any request.
    EXPECT_EQ(m_standIn.fontRequests, 0);
}

// An error out of the dialog's run still ends the notice handler.
TEST_F(PhotoshopFlow, AnErrorInTheDialogEndsTheNoticeHandler)
{
    // Count 0 means not in the library, which surely brings up the dialog and so reaches the
    // throw.
    m_standIn.answer(showReply("4.10"), fontReply(false, 0, false));
    NoDocuments host;
    FakeUi ui;
    ui.throwing = true;
    TypariumPlugin plugin(host, ui);
    TPX::TPXFontList fonts = TypariumPlugin::fontInfosFromNames({"Sans-Bold"});
    EXPECT_THROW(plugin.processFonts(fonts), Korvel::Exception);
    EXPECT_TRUE(ui.handlerStarted);
    EXPECT_FALSE(handler()->isStarted());
}

// A reply that cannot be read, met while the dialog follows a change notice, is told and
// leaves the dialog as it was: nothing is thrown through the event loop into the host.
TEST_F(PhotoshopFlow, AnUnreadableReplyInTheDialogIsToldNotThrown)
{
    m_standIn.answer(showReply("4.10"), fontReply(true, 0, false, "<bogus>1</bogus>\n"));
    TPXDialog dialog;
    std::vector<std::string> told;
    dialog.setErrorSink([&](const std::string &line) { told.push_back(line); });
    // The record is a shared pointer kept by the test, so a change made by the dialog would show
    // in it afterwards.
    auto record = TypariumPlugin::fontInfosFromNames({"Sans-Bold"}).front();
    dialog.setFontData({record});
    dialog.show();
    // Called directly, as a notice arriving through the event loop would do it; the request it
    // leads to gets the reply with the unknown element.
    EXPECT_NO_THROW(dialog.OnTPXNotify(TPX::kFontChangedNotice));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("bogus"), std::string::npos) << told[0];
    EXPECT_EQ(dialog.treeWidget->topLevelItemCount(), 1);
    EXPECT_FALSE(record->font.isActive);
}

// The request goes out once the application runs, even with nothing left to ask; without the
// application nothing is sent.
TEST_F(PhotoshopFlow, FontRequestOnlyToARunningApplication)
{
    m_standIn.answer(showReply("4.10"), fontReply(false, 1, true));
    TPX::TPXFontList fonts = TypariumPlugin::fontInfosFromNames({"Sans-Bold"});
    // Marked active beforehand, so no font is left to ask about, yet the count below must still
    // reach 1.
    fonts[0]->font.isActive = true;
    EXPECT_TRUE(WexelFontSuite::requestFonts(fonts).hasValidReply);
    EXPECT_EQ(m_standIn.fontRequests, 1);

    // Only the name is given up; the object stays registered. Requests go to the name, so they now
    // find no one.
    m_connection.unregisterService(QString::fromLatin1(TPX::Bus::kService));
    TPX::TPXController::setLaunchCommand({"/bin/false"});
    const TPX::TPXFontRequestEvent none = WexelFontSuite::requestFonts(fonts);
    // The launch command is static as well, so it is cleared straight after the one call that
    // needs it.
    TPX::TPXController::setLaunchCommand({});
    EXPECT_FALSE(none.hasValidReply);
    EXPECT_TRUE(none.requestText.empty());
    EXPECT_EQ(m_standIn.fontRequests, 1);
}

} // namespace flow_test

#include "flow_test.moc"

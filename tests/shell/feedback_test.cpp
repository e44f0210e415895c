#include "../activation/scriptedprompt.h"
#include "../peers/storepeer.h"
#include "eventloop.h"

#include "additions/textencodings.h"
#include "platform/paths.h"
#include "shell/feedbackcontroller.h"
#include "additions/storelog.h"
#include "additions/userdefaults.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace feedback_test {

namespace {

// The form as the service reads it: names in order, values decoded from code page 1250.
QList<QPair<QString, QString>> parseForm(const QByteArray &body)
{
    // Splitting comes before decoding, because an encoded & or = inside a value must not act as a
    // separator: TITLE=a%3Db is cut at the first = and then read as a=b. A plus sign is not turned
    // into a space, so a body that wrote spaces that way would fail the comparison.
    QList<QPair<QString, QString>> fields;
    for (const QByteArray &field : body.split('&')) {
        const qsizetype equals = field.indexOf('=');
        fields.append({QString::fromLatin1(field.left(equals)),
                       TextEncodings::decodeCodePage(QByteArray::fromPercentEncoding(field.mid(equals + 1)), 1250)});
    }
    return fields;
}

struct Feedback : ::testing::Test
{
    ScriptedPrompt prompt;
    StorePeer peer;
    FeedbackController &controller = FeedbackController::sharedController();
    int closes = 0;
    int restarts = 0;

    Feedback()
    {
        // A new peer comes with each test, so the shared controller has to be pointed at its
        // address again.
        controller.setServiceURL(QUrl(peer.url() + QStringLiteral("feedback.php")));
        controller.setRestartHandler([this] { ++restarts; });
        QObject::connect(&controller, &FeedbackController::closeRequested, [this] { ++closes; });
    }

    // Sends and waits until the form is no longer being sent.
    void send()
    {
        controller.submitReport();
        // If submitReport refuses the form, nothing is being sent and the wait ends at once. A
        // failed assertion here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(turnEventLoopUntil([this] { return !controller.isSending(); }));
    }
};

} // namespace

TEST(StoreLog, SecretsAreMaskedAndOtherFieldsShown)
{
    // A masked value ends at the next &, so for the password p?a&ss the rest "&ss" stays visible
    // as a field of its own. The mask has eight stars whatever the length, so it does not reveal
    // how long the secret was.
    const struct { const char *logged; const char *shown; } cases[] = {
        {"https://s/login?data[username]=ann&data[password]=p?a&ss&x=1",
         "https://s/login?data[username]=ann&data[password]=********&ss&x=1"},
        {"data[cc_nr]=4111111111111111&data[cc_securitycode]=123&amount=9",
         "data[cc_nr]=********&data[cc_securitycode]=********&amount=9"},
        {"https://s/fonts?key=SESSION123&page=2", "https://s/fonts?key=********&page=2"},
        // Only the field named exactly "key"; names that end in it stay.
        {"apikey=visible&monkey=also&keyboard=de", "apikey=visible&monkey=also&keyboard=de"},
        {"OS=Linux&USER_IDENT=abc&data[PASSWD1]=x&data[PASSWD2]=y",
         "OS=Linux&USER_IDENT=********&data[PASSWD1]=********&data[PASSWD2]=********"},
        {"", ""},
        {"no fields at all", "no fields at all"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskedStoreLogText(QString::fromUtf8(c.logged)), QString::fromUtf8(c.shown)) << c.logged;
}

TEST_F(Feedback, FormHoldsTheFieldsInOrderProperlyEncoded)
{
    // The characters &, =, % and + all have a meaning in an encoded form, so the title arrives
    // unchanged only if each of them is escaped.
    controller.title = QStringLiteral("Crash & burn = 100% + more");
    // Ž is one byte in code page 1250 but two in UTF-8, so a body encoded as UTF-8 would be
    // decoded to different text.
    controller.description = QStringLiteral("Žluťoučký kůň\nline two?&x=y");
    controller.email = QStringLiteral("ann+fonts@example.com");
    // This is a position in the list of categories; what goes out is the number paired with that
    // entry, as checked below.
    controller.categoryIndex = 1;
    controller.setSendCopyToUser(true);

    const auto fields = parseForm(controller.formBody());
    // Order is compared on a list, which would also show a doubled field. The hash filled
    // afterwards loses both and serves just for looking up values.
    QStringList names;
    for (const auto &field : fields)
        names << field.first;
    EXPECT_EQ(names, (QStringList{"OS", "OS_VER", "USER_LANG", "USER_EMAIL", "USER_IDENT",
                                  "MEMORY", "BUS_CLK", "CPU", "ARCH", "TPX_VER", "TPX_LANG",
                                  "CATEGORY", "DESCRIPTION", "TITLE", "REPORT", "USER_SENDCOPY",
                                  "TPX_BUILD_NR"}));
    QHash<QString, QString> values;
    for (const auto &field : fields)
        values.insert(field.first, field.second);
    EXPECT_EQ(values["TITLE"], controller.title);
    EXPECT_EQ(values["DESCRIPTION"], controller.description);
    EXPECT_EQ(values["USER_EMAIL"], controller.email);
    EXPECT_EQ(values["CATEGORY"], QString::number(FeedbackController::categoryItems()[1].second));
    // No report was set, and the field is sent with a dash instead of being left empty or out.
    EXPECT_EQ(values["REPORT"], "-");
    EXPECT_EQ(values["USER_SENDCOPY"], "1");
    // No credential goes out as the sender's identity.
    EXPECT_EQ(values["USER_IDENT"], "-");
}

TEST_F(Feedback, SendButtonNeedsTitleAndDescription)
{
    EXPECT_FALSE(controller.canSend());
    controller.title = QStringLiteral("T");
    EXPECT_FALSE(controller.canSend());
    controller.description = QStringLiteral("D");
    EXPECT_TRUE(controller.canSend());
    controller.clean();
    EXPECT_FALSE(controller.canSend());
}

TEST_F(Feedback, SentReportIsThankedAndClosesTheWindow)
{
    QStringList logged;
    StoreLog::setSink([&](const QString &text, bool response) {
        logged << (response ? QStringLiteral("reply:") : QStringLiteral("request:")) + text;
    });
    peer.setReply("OK");
    controller.title = QStringLiteral("Title");
    controller.description = QStringLiteral("Text");
    send();
    ASSERT_EQ(peer.requests().size(), 1);
    EXPECT_EQ(peer.requests()[0].method, "POST");
    EXPECT_EQ(peer.requests()[0].path, "/typarium/feedback.php");
    // Counted from zero, TITLE is field 13 of the form. The value call returns an empty pair when
    // the body is too short, so the check fails without a crash.
    EXPECT_EQ(parseForm(peer.requests()[0].body).value(13).second, "Title");
    ASSERT_EQ(prompt.alerts, QStringList{"Thank You"});
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(restarts, 0);
    // The log entries may arrive after sending has ended, so the test waits for both, the request
    // and the reply.
    ASSERT_TRUE(turnEventLoopUntil([&] { return logged.size() == 2; }));
    // The form carries a plain dash in this field, and the log masks it all the same: the name
    // decides, not the content.
    EXPECT_TRUE(logged[0].contains("USER_IDENT=********"));
    EXPECT_EQ(logged[1], "reply:OK");
}

TEST_F(Feedback, FailuresOfferAnotherTryAndKeepTheForm)
{
    controller.title = QStringLiteral("Title");
    controller.description = QStringLiteral("Text");
    // In the Hold case the peer never replies, so only the timeout ends the send. The short value
    // keeps the test quick.
    controller.setTimeoutMs(300);
    struct Case { StorePeer::Mode mode; QByteArray reply; int status; };
    // Success takes both the text OK and a good status: "NO" with 200 fails, and so does "OK" with
    // 500. The other two cases give no reply at all.
    const Case cases[] = {{StorePeer::Mode::Answer, "NO", 200},
                          {StorePeer::Mode::Answer, "OK", 500},
                          {StorePeer::Mode::HangUp, "", 200},
                          {StorePeer::Mode::Hold, "", 200}};
    for (const Case &c : cases) {
        peer.setMode(c.mode);
        peer.setReply(c.reply, c.status);
        prompt.answer({1}); // "Don't Try"
        prompt.alerts.clear();
        const qsizetype before = peer.requests().size();
        send();
        // Qt sends again once when the connection closes before any reply.
        EXPECT_GT(peer.requests().size(), before);
        EXPECT_EQ(prompt.alerts, QStringList{"Error"});
        // The form must survive a failure and the window stay open, or the user could not send the
        // same text again later.
        EXPECT_EQ(controller.title, "Title");
        EXPECT_EQ(closes, 0);
    }
    // "Try Again" sends once more.
    peer.setMode(StorePeer::Mode::Answer);
    peer.setReply("NO");
    // The first failure is answered with another try and the second with giving up, which makes
    // two alerts and two requests.
    prompt.answer({0, 1});
    prompt.alerts.clear();
    const qsizetype before = peer.requests().size();
    send();
    // Between the two tries the controller may briefly not be sending, so send can return early;
    // the number of alerts tells when the second try is over.
    ASSERT_TRUE(turnEventLoopUntil([&] { return !controller.isSending() && prompt.alerts.size() == 2; }));
    EXPECT_EQ(peer.requests().size(), before + 2);
}

TEST_F(Feedback, InvalidAddressForTheCopyStopsTheSend)
{
    controller.title = QStringLiteral("Title");
    controller.description = QStringLiteral("Text");
    controller.setSendCopyToUser(true);
    controller.email = QStringLiteral("not an address");
    // Called directly and not through send, because the form must be refused before any sending
    // begins.
    controller.submitReport();
    EXPECT_FALSE(controller.isSending());
    EXPECT_EQ(prompt.alerts, QStringList{"Error"});
    EXPECT_TRUE(peer.requests().isEmpty());
}

TEST_F(Feedback, ErrorOfThisRunOffersTheRestartEvenWhenSendingFails)
{
    controller.runForException(QStringLiteral("std::bad_alloc"), QStringLiteral("trace"));
    EXPECT_TRUE(controller.shouldRestart);
    EXPECT_EQ(controller.categoryIndex, FeedbackController::kCrashCategoryIndex);
    EXPECT_EQ(controller.title, "Exception thrown: std::bad_alloc");
    // A reply other than OK normally brings the error alert. After an exception in this run the
    // thanks and the restart offer come instead, so a failing service cannot keep the user in a
    // damaged program.
    peer.setReply("failure");
    prompt.answer({0}); // "Restart"
    send();
    EXPECT_EQ(prompt.alerts, QStringList{"Thank You"});
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(controller.shouldRestart);
    // Closing afterwards offers nothing more.
    controller.windowWillClose();
    EXPECT_EQ(prompt.alerts.size(), 1);
}

TEST_F(Feedback, CrashLogOfTheLastRunIsOfferedOnce)
{
    // Opening a file for writing does not create missing folders, so the log could not be written
    // without this.
    QDir().mkpath(Paths::logsDirectory());
    QFile log(FeedbackController::crashLogPath());
    // An empty log opens nothing.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.close();
    EXPECT_FALSE(controller.startupCheck());

    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("Segmentation fault in FontController\n");
    // Closing writes the buffered text to disk; the check that follows reads the file by its path.
    log.close();
    int shows = 0;
    QObject::connect(&controller, &FeedbackController::showRequested, [&] { ++shows; });
    EXPECT_TRUE(controller.startupCheck());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(controller.categoryIndex, FeedbackController::kCrashCategoryIndex);
    EXPECT_EQ(controller.title, "Crash Report");
    EXPECT_EQ(controller.report, "Segmentation fault in FontController\n");
    // The crash belongs to the earlier run, so this process needs no restart, unlike after
    // runForException.
    EXPECT_FALSE(controller.shouldRestart);
    // Closing the window removes the log. That is what makes the offer happen once: the last
    // startupCheck finds no file and returns false.
    controller.windowWillClose();
    EXPECT_FALSE(QFile::exists(FeedbackController::crashLogPath()));
    EXPECT_TRUE(prompt.alerts.isEmpty());
    EXPECT_FALSE(controller.startupCheck());
}

} // namespace feedback_test

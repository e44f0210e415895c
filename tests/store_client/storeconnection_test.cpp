// The transport against the loopback HTTPS store.
#include "storetestsupport.h"

#include "../peers/storepeer.h"
#include "store/storeconnection.h"
#include "testenv.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <optional>

namespace storeconnection_test {

using StoreRequest::Form;
using StoreRequest::Kind;

namespace {

// What the signals of one connection have reported so far. An unset result means that finished has
// not arrived, which is what the tests wait on. The lambdas in watch() write here by reference, so
// an Outcome has to live as long as signals can still arrive.
struct Outcome
{
    std::optional<StoreConnection::Result> result;
    bool cancelled = false;
    // One entry for each responseReceived, so comparing with a list of one checks the announced
    // length and that it was announced once.
    QList<qint64> expected;
    // The sum of the amounts in dataReceived. At the end of a good request it must equal the size
    // of the whole body.
    qint64 pieces = 0;
};

// The connections have no context object and last as long as the StoreConnection itself. A signal
// emitted before this call would be missed, so the tests call it on the pointer as soon as they
// get it, before they turn the event loop.
void watch(StoreConnection *connection, Outcome &outcome)
{
    QObject::connect(connection, &StoreConnection::finished, [&outcome](const StoreConnection::Result &r) {
        outcome.result = r;
    });
    QObject::connect(connection, &StoreConnection::cancelled, [&outcome] { outcome.cancelled = true; });
    QObject::connect(connection, &StoreConnection::responseReceived,
                     [&outcome](qint64 length, const auto &) { outcome.expected.append(length); });
    QObject::connect(connection, &StoreConnection::dataReceived, [&outcome](qint64 n) { outcome.pieces += n; });
}

// The order of the values matters: the first is sent as data[username], the second as
// data[password].
Form signIn(const QString &user, const QString &password)
{
    Form form;
    form.kind = Kind::SignIn;
    form.values = {user, password};
    return form;
}

} // namespace

TEST_F(StoreTest, ARequestTravelsAsAFormPostAndItsReplyArrives)
{
    // Code 2 is the sign-in request. The X-Tpx-Length header is where the 321 expected further
    // down comes from: responseReceived has to pass on that number, while the byte count is
    // checked separately against the data.
    service.setAnswer(2, StorePlist::xml(QVariantMap{{"status", StoreService::status(0)},
                                                     {"login", QVariantMap{{"key", "SECRETKEY42"}}}}),
                      200, {{"X-Tpx-Length", "321"}});
    Outcome outcome;
    // The password is made of characters that mean something in a form body: a bare "&" would end
    // the field, "=" would split it, and "+" would be read as a space. It only comes back whole if
    // each of them was percent-encoded on the way out.
    watch(StoreConnection::send(signIn("ann", "pa ss+&=%"), nullptr, {}), outcome);
    ASSERT_TRUE(turnEventLoopUntil([&] { return outcome.result.has_value(); }));
    ASSERT_TRUE(outcome.result->ok) << outcome.result->error.toStdString();
    const auto reply = StoreReply::parse(outcome.result->data);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->value("login").toMap().value("key").toString(), QStringLiteral("SECRETKEY42"));
    EXPECT_EQ(outcome.expected, QList<qint64>{321});
    EXPECT_EQ(outcome.pieces, outcome.result->data.size());

    ASSERT_EQ(service.requests().size(), 1);
    const StoreService::Request &request = service.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/typarium/");
    EXPECT_EQ(request.field("data[password]"), QStringLiteral("pa ss+&=%"));
    EXPECT_EQ(request.field("platform"), QStringLiteral("linux"));
    EXPECT_EQ(request.headers.value("user-agent"), CoreController::sharedController().userAgent().toUtf8());
    EXPECT_EQ(request.headers.value("content-type"), "application/x-www-form-urlencoded");

    // Neither the password nor the key in the reply reaches the log.
    turnEventLoopUntil([&] { return log.texts.size() >= 2; });
    // The request is logged first and the reply second. The assertion also guards the two index
    // accesses below, because the wait above may end at its bound without both entries.
    ASSERT_EQ(log.texts.size(), 2);
    // The nine characters of the password appear as eight asterisks, so the mask does not give
    // away the length. The user name stays readable.
    EXPECT_TRUE(log.texts[0].contains("data[password]=********&platform=linux")) << log.texts[0].toStdString();
    EXPECT_TRUE(log.texts[0].contains("data[username]=ann"));
    EXPECT_FALSE(log.texts[1].contains("SECRETKEY42")) << log.texts[1].toStdString();
    EXPECT_TRUE(log.texts[1].contains("<key>key</key><string>********</string>"));
}

TEST_F(StoreTest, BrokenRepliesAreFailuresWithAReason)
{
    const struct
    {
        StoreService::Failure failure;
        // Text that the error has to contain. An empty reason accepts every error text, so that
        // case depends on the separate check that the error is not empty.
        const char *reason;
    } cases[] = {
        {StoreService::Failure::ErrorPage, "status 500"},
        {StoreService::Failure::HangUpHalfway, ""},
        {StoreService::Failure::RedirectToHttp, "insecure"},
    };
    service.setAnswer(20, QByteArray(40000, 'x'));
    for (const auto &c : cases) {
        service.setFailure(20, c.failure);
        // A new Outcome for each round: a result left from the round before would satisfy the wait
        // at once and be checked in place of the new one.
        Outcome outcome;
        Form form;
        form.kind = Kind::Favourites;
        watch(StoreConnection::send(form, nullptr, {}), outcome);
        ASSERT_TRUE(turnEventLoopUntil([&] { return outcome.result.has_value(); }));
        EXPECT_FALSE(outcome.result->ok);
        // A failed request hands out no data at all, so a caller can't mistake the first part of a
        // broken reply for a whole one.
        EXPECT_TRUE(outcome.result->data.isEmpty());
        EXPECT_TRUE(outcome.result->error.contains(QLatin1String(c.reason))) << outcome.result->error.toStdString();
        // Needed next to the check above, since contains() with an empty string is true even for
        // an empty error.
        EXPECT_FALSE(outcome.result->error.isEmpty());
    }
    // An HTML page with status 200 arrives, but is no reply.
    service.setFailure(20, StoreService::Failure::HtmlPage);
    Form form;
    form.kind = Kind::Favourites;
    EXPECT_FALSE(dictionaryReply(form).has_value());
}

TEST_F(StoreTest, TheKeyNeverTravelsOverPlainHttp)
{
    // With a key set, the body of a favourites request carries it, so this request would have
    // something to give away.
    CoreController::sharedController().setStoreSignInKey(QStringLiteral("SECRETKEY42"));
    StorePeer plain;
    Outcome outcome;
    Form form;
    form.kind = Kind::Favourites;
    // start() takes the address from the caller, which lets the test aim at the plain HTTP peer.
    // Body and log text, which send() works out from the form, have to be passed by hand here.
    watch(StoreConnection::start(QUrl(plain.url()), StoreRequest::body(form), StoreRequest::logText(form), nullptr, {}),
          outcome);
    ASSERT_TRUE(turnEventLoopUntil([&] { return outcome.result.has_value(); }));
    EXPECT_FALSE(outcome.result->ok);
    // The failure alone would not be enough, as it could also come after the body had gone out.
    // The peer must not have received any request.
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST_F(StoreTest, CancelEndsARequestWithoutItsCompletion)
{
    service.setFailure(20, StoreService::Failure::Hold);
    Outcome outcome;
    Form form;
    form.kind = Kind::Favourites;
    StoreConnection *connection = StoreConnection::send(form, nullptr, {});
    watch(connection, outcome);
    // Cancel only once the store has the request, so that the test covers a request under way and
    // not one that was still to be sent.
    ASSERT_TRUE(turnEventLoopUntil([&] { return service.requests().size() == 1; }));
    connection->cancel();
    // The condition never holds, so this turns the event loop for the full 300 ms and gives a late
    // finished signal the time to show up.
    turnEventLoopUntil([] { return false; }, 300);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.result.has_value());
}

TEST_F(StoreTest, ASilentTimeOutFails)
{
    service.setFailure(20, StoreService::Failure::Hold);
    Outcome outcome;
    Form form;
    form.kind = Kind::Favourites;
    StoreConnection::Options options;
    // The store holds the request without answering, so this limit is what ends it. The error then
    // has to say that no answer came in time.
    options.timeoutMs = 300;
    watch(StoreConnection::send(form, nullptr, options), outcome);
    ASSERT_TRUE(turnEventLoopUntil([&] { return outcome.result.has_value(); }));
    EXPECT_FALSE(outcome.result->ok);
    EXPECT_TRUE(outcome.result->error.contains("in time")) << outcome.result->error.toStdString();
}

TEST_F(StoreTest, ShortRequestsReturnAtOnceAndAnswerWhileTheEventLoopTurns)
{
    // Status 16 comes in a well-formed reply. The transport must deliver it as a dictionary and
    // leave the status to the caller; an empty optional is kept for requests that brought no
    // dictionary.
    service.setReply(5, {{"status", StoreService::status(16)}});
    QObject context;
    Form form;
    form.kind = Kind::NewPassword;
    form.values = {"ann@example.com"};
    // The outer optional tells whether the callback ran, the inner one whether it was given a
    // dictionary. For the file address the outer one must end up set and the inner one empty.
    std::optional<std::optional<QVariantMap>> reply, nothing;
    StoreConnection::dictionaryForRequest(form, &context, [&](const auto &r) { reply = r; });
    StoreConnection::dictionaryWithContentsOfURL(QUrl::fromLocalFile("/etc/hostname"), &context,
                                                 [&](const auto &r) { nothing = r; });
    // The loopback store answers on this thread: it has not even seen the request yet.
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_FALSE(reply.has_value());
    EXPECT_FALSE(nothing.has_value());
    ASSERT_TRUE(turnEventLoopUntil([&] { return reply.has_value() && nothing.has_value(); }));
    ASSERT_TRUE(reply->has_value());
    EXPECT_EQ(StoreStatus::fromDictionary((*reply)->value("status").toMap()).code, 16);
    EXPECT_FALSE(nothing->has_value());
    EXPECT_EQ(service.requestsWithCode(5).value(0).field("data[email]"), QStringLiteral("ann@example.com"));
    // The address-only request writes no log entry.
    for (const QString &text : log.texts)
        EXPECT_FALSE(text.contains("hostname")) << text.toStdString();

    // A context that goes first takes its request along; nothing is delivered afterwards.
    service.setFailure(20, StoreService::Failure::Hold);
    auto *gone = new QObject;
    bool called = false;
    Form favourites;
    favourites.kind = Kind::Favourites;
    StoreConnection::dictionaryForRequest(favourites, gone, [&](const auto &) { called = true; }, 300);
    // The request has to be at the store before its context is deleted; otherwise the test would
    // only show that an unsent request is dropped.
    ASSERT_TRUE(turnEventLoopUntil([&] { return service.requestsWithCode(20).size() == 1; }));
    delete gone;
    // The 600 ms are twice the 300 given with the request, so a callback that still came at that
    // limit would be seen.
    turnEventLoopUntil([] { return false; }, 600);
    EXPECT_FALSE(called);
}

TEST_F(StoreTest, TextRequestsTravelUnencodedInCodePage1250)
{
    // In code page 1250 the byte 8A is the letter U+0160, which the reply is expected to contain
    // below. Read as Latin-1 or UTF-8 it would give something else.
    service.setAnswer(7, QByteArray("OK \x8a"), 200);
    const QString body = QStringLiteral("request=7&note=a+b \u0141\u00f3d\u017a");
    // The bytes A3, F3 and 9F are the code page's U+0141, U+00F3 and U+017A, while "+" and the
    // space stay as they are. The literal is split before the "d" because a hex escape takes in
    // all hex digits that follow, and "\xf3d" would be read as one number.
    const QByteArray wire = QByteArray("request=7&note=a+b \xa3\xf3" "d\x9f");
    const struct
    {
        QString body;
        // Chooses the overload: true passes the store's address, false the form that takes a bool
        // in its place. They differ in what they do with a character that can't be encoded.
        bool toAddress;
        QByteArray sent;
    } cases[] = {
        {body, false, wire},
        {body, true, wire},
        // A character the code page lacks: the plain form sends no body, the other a "?".
        {body + QStringLiteral("\u4e2d"), false, QByteArray()},
        {body + QStringLiteral("\u4e2d"), true, wire + "?"},
    };
    for (const auto &c : cases) {
        QObject context;
        std::optional<QString> reply;
        const auto done = [&reply](const QString &text) { reply = text; };
        // Requests pile up in the service over the rounds. The count taken here shows that each
        // round sends exactly one, also when its body is empty, and that last() is the one just
        // sent.
        const qsizetype before = service.requests().size();
        if (c.toAddress)
            StoreConnection::stringForRequest(c.body, QUrl(service.url()), &context, done);
        else
            StoreConnection::stringForRequest(c.body, true, &context, done);
        EXPECT_FALSE(reply.has_value());
        ASSERT_TRUE(turnEventLoopUntil([&] { return reply.has_value(); }));
        ASSERT_EQ(service.requests().size(), before + 1);
        const StoreService::Request &request = service.requests().last();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, c.sent) << c.toAddress;
        // Without a body the store gets no request=7 to match with the answer set above, so the
        // reply text is only checked where something was sent.
        if (!c.sent.isEmpty()) {
            EXPECT_EQ(*reply, QStringLiteral("OK \u0160"));
        }
    }

    // A failure reads as an empty text.
    service.setFailure(7, StoreService::Failure::ErrorPage);
    // The callback runs after a failure too, and the caller can't tell this empty text from an
    // empty reply.
    QObject context;
    std::optional<QString> reply;
    StoreConnection::stringForRequest(body, true, &context, [&reply](const QString &text) { reply = text; });
    ASSERT_TRUE(turnEventLoopUntil([&] { return reply.has_value(); }));
    EXPECT_TRUE(reply->isEmpty());
}

namespace {
// At namespace level because a Qt message handler is a plain function pointer and can't capture a
// local list.
QStringList g_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}
} // namespace

TEST_F(StoreTest, NoSecretReachesAnyLog)
{
    const QString key = QStringLiteral("SessionKey7731");
    // Several of these change when percent-encoded, such as "Pass&word+1", "12/29" and "Se cret".
    // That is why the check below looks for each secret both as it is and encoded.
    const QStringList secrets = {key, "Pass&word+1", "4111222233334444", "987", "Annabel", "Leeward", "12/29",
                                 "Se cret"};
    g_messages.clear();
    // While keepMessage is installed, messages are collected and not passed on to the previous
    // handler.
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    service.setAnswer(2, StorePlist::xml(QVariantMap{{"status", StoreService::status(0)},
                                                     {"login", QVariantMap{{"key", key}}}}));
    // The card payment is answered with an HTML page and status 500, so the entries written for a
    // failed request are searched as well.
    service.setAnswer(501, "<html>card refused</html>", 500);
    const auto send = [](StoreRequest::Kind kind, QStringList values) {
        Form form;
        form.kind = kind;
        form.values = std::move(values);
        return dictionaryReply(form);
    };
    send(Kind::SignIn, {"ann", "Pass&word+1"});
    CoreController::sharedController().setStoreSignInKey(key);
    send(Kind::PayByCard, {"77", "R9", "Annabel", "Leeward", "12/29", "987", "2", "4111222233334444"});
    send(Kind::RegisterAccount, {"A", "B", "", "", "", "", "", "", "1", "", "", "", "", "a@b.c", "Se cret", "Se cret"});
    send(Kind::Favourites, {});
    Outcome outcome;
    // Here the secrets stand in the query of the address. There is no body and the log text is
    // empty, so whatever is logged about this request must have its address masked.
    watch(StoreConnection::start(QUrl(service.url() + "?key=" + key + "&data[cc_nr]=4111222233334444"), std::nullopt,
                                 QString(), nullptr, {}),
          outcome);
    turnEventLoopUntil([&] { return outcome.result.has_value(); });
    turnEventLoopUntil([] { return false; }, 200);
    // Put back before the first assertion, because a failing ASSERT leaves the function and would
    // leave the handler installed for the tests that follow.
    qInstallMessageHandler(previous);

    // Makes sure there is something to search: with empty logs the loop below would pass without
    // checking anything.
    ASSERT_GE(log.texts.size(), 8);
    const QStringList everything = log.texts + g_messages;
    // The store's own address is logged, and its port may hold the three digits of the card's code.
    const QString address = service.url();
    for (const QString &logged : everything) {
        // Works on a copy, since replace() changes the string in place. A port such as 39871
        // contains "987" and would look like a leak if the address stayed in the text.
        const QString text = QString(logged).replace(address, QStringLiteral("<store>/"));
        for (const QString &secret : secrets) {
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
            // For example, "Pass&word+1" would appear in an encoded body as "Pass%26word%2B1",
            // which the plain comparison does not find.
            EXPECT_FALSE(text.contains(QString::fromLatin1(QUrl::toPercentEncoding(secret)))) << text.toStdString();
        }
    }
    // What was sent did hold them.
    EXPECT_EQ(service.requestsWithCode(501).value(0).field("data[cc_nr]"), QStringLiteral("4111222233334444"));
    EXPECT_EQ(service.requestsWithCode(20).value(0).field("key"), key);
}

namespace {

// Turns a loop of its own, as a modal alert does, until the condition holds or the bound.
bool turnOwnLoopUntil(const std::function<bool()> &condition, int boundMs)
{
    QEventLoop loop;
    QTimer check, bound;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    // Both timers end the same loop, so its return does not tell which one fired; the condition is
    // evaluated once more at the end for that.
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(20);
    bound.start(boundMs);
    // A condition that already holds returns at once, without a single turn of the loop.
    if (!condition())
        loop.exec();
    return condition();
}

} // namespace

// A store in a process of its own that reads the request and never answers, over each
// protocol a secure store may choose: the request fails at its time-out, and the store sees
// the connection closed while the receiver of the failure is still busy with it (an alert
// the user has not answered yet); a request the user cancels closes its connection as well.
TEST(StoreConnectionSilence, TheConnectionClosesBeforeTheFailureIsHandedOn)
{
    const StoreTestCertificate &certificate = StoreTestCertificate::shared(); // trusted here
    QTemporaryDir dir;
    const QString certificateFile = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    for (const auto &[path, pem] : {std::pair{certificateFile, certificate.certificate.toPem()},
                                    std::pair{keyFile, certificate.key.toPem()}}) {
        // The file is closed, and with that written out, at the end of each round of the loop, so
        // both are complete before the store process is started.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pem);
    }
    for (const char *protocol : {"h2", "http/1.1"}) {
        SCOPED_TRACE(protocol);
        QProcess store;
        // The store's error output goes to that of the test, where a Python traceback can be read.
        // Standard output stays separate, as it carries the reports.
        store.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList reports;
        QObject::connect(&store, &QProcess::readyReadStandardOutput, [&] {
            // The signal may come in the middle of a line. Only whole lines are taken, the rest
            // waits for the next signal, and trimming the line end lets the reports be compared
            // exactly.
            while (store.canReadLine())
                reports.append(QString::fromUtf8(store.readLine()).trimmed());
        });
        store.start(QString::fromStdString(TestPaths::python()),
                    {QString::fromStdString(TestPaths::testSource("peers/store/silentstore.py")), certificateFile,
                     keyFile, QString::fromLatin1(protocol)});
        // Empty until the store has reported its port; "port 40123" gives "40123", as the prefix
        // is five characters long.
        const auto port = [&] {
            const auto found = std::find_if(reports.cbegin(), reports.cend(),
                                            [](const QString &r) { return r.startsWith(QLatin1String("port ")); });
            return found == reports.cend() ? QString() : found->mid(5);
        };
        // Also ends when the process does, so that a store that can't start fails the test without
        // using up the whole wait.
        ASSERT_TRUE(turnEventLoopUntil([&] { return !port().isEmpty() || store.state() == QProcess::NotRunning; }))
            << "the silent store did not start";
        ASSERT_FALSE(port().isEmpty()) << "the silent store did not listen (python3-h2 missing?)";

        QObject context;
        StoreConnection::Options options;
        options.timeoutMs = 1000;
        std::optional<StoreConnection::Result> result;
        bool closedMeanwhile = false;
        QObject::connect(StoreConnection::start(QUrl(QStringLiteral("https://127.0.0.1:%1/typarium/").arg(port())),
                                                QByteArray("request=100"), QString(), &context, options),
                         &StoreConnection::finished, &context, [&](const StoreConnection::Result &r) {
                             // The handler turns a loop of its own, as an open alert would. The
                             // outer wait sees the result only after this handler has returned,
                             // and by then closedMeanwhile is final.
                             result = r;
                             closedMeanwhile =
                                 turnOwnLoopUntil([&] { return reports.contains(QLatin1String("closed")); }, 5000);
                         });
        // The bound leaves ample room for the request's 1 second and for the up to 5 seconds that
        // the handler may spend in its own loop.
        ASSERT_TRUE(turnEventLoopUntil([&] { return result.has_value(); }, 30000));
        EXPECT_TRUE(reports.contains(QLatin1String("protocol ") + QLatin1String(protocol))) << reports.join(' ').toStdString();
        // Shows that the store had read the request, so the time-out was spent waiting for an
        // answer and not on connecting.
        EXPECT_TRUE(reports.contains(QLatin1String("request")));
        EXPECT_TRUE(result->timedOut);
        EXPECT_TRUE(closedMeanwhile) << "the store saw the request dropped only after the failure was dealt with";

        // The user cancels the next silent request and a dialog of the application follows.
        const auto closedCount = [&] { return reports.count(QLatin1String("closed")); };
        // The reports of the first request are still in the list, so the second one is recognised
        // by growing counts. Both counts are taken before it starts.
        const qsizetype closedBefore = closedCount();
        const qsizetype requestsBefore = reports.count(QLatin1String("request"));
        bool cancelled = false;
        closedMeanwhile = false;
        StoreConnection *silent = StoreConnection::start(
            QUrl(QStringLiteral("https://127.0.0.1:%1/typarium/").arg(port())), QByteArray("request=100"), QString(),
            &context, StoreConnection::Options{});
        QObject::connect(silent, &StoreConnection::cancelled, &context, [&] {
            cancelled = true;
            closedMeanwhile = turnOwnLoopUntil([&] { return closedCount() > closedBefore; }, 5000);
        });
        ASSERT_TRUE(turnEventLoopUntil([&] { return reports.count(QLatin1String("request")) > requestsBefore; }));
        silent->cancel();
        // No loop is turned here between cancel() and this check, so cancel() has to emit its
        // signal before it returns.
        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(closedMeanwhile) << "the store saw the cancelled request's connection closed only later";
        store.closeWriteChannel();
        // A store that does not end within 5 seconds of its input being closed is killed, so none
        // lives on into the next round.
        if (!store.waitForFinished(5000)) {
            store.kill();
            store.waitForFinished(2000);
        }
    }
}

} // namespace storeconnection_test

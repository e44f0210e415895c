/*
 * Runs one HTTP exchange from the checks on its address to a single outcome, then deletes itself.
 * start() creates the object and begin() checks and sends; the reply's signals then fill m_result
 * through onMetaData(), onReadyRead() and onFinished(). Success and failure both end in
 * complete(), which queues handOver() to emit the result. m_done stops further reading of the
 * transfer, and m_over makes sure that a queued outcome is dropped after cancel() or abandon().
 * The helpers at the end wrap this path for callers that want a parsed dictionary or a text.
 */
#include "store/storeconnection.h"

#include "additions/corecontroller.h"
#include "additions/redirectrule.h"
#include "additions/storelog.h"
#include "additions/textencodings.h"
#include "additions/userdefaults.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

StoreConnection::StoreConnection(QObject *parent, Options options)
    : QObject(parent), m_options(std::move(options))
{
    m_result.userInfo = m_options.userInfo;
}

StoreConnection::~StoreConnection()
{
    // abort() emits the reply's signals at once, so they are disconnected first; otherwise
    // onFinished() would run on an object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QUrl StoreConnection::addressFor(StoreRequest::Kind kind)
{
    const CoreController &core = CoreController::sharedController();
    return QUrl(StoreRequest::isSecure(kind) ? core.storeSSLURL() : core.storeURL());
}

StoreConnection *StoreConnection::start(const QUrl &url, const std::optional<QByteArray> &body,
                                        const QString &logText, QObject *parent, Options options)
{
    auto *connection = new StoreConnection(parent, std::move(options));
    // The caller can connect to the signals only after this returns, so begin() must not report a
    // failure directly.
    connection->begin(url, body, logText);
    return connection;
}

StoreConnection::Options StoreConnection::imageOptions()
{
    Options options;
    options.logRequest = options.logReply = CoreController::sharedController().shouldLogImageLoading();
    return options;
}

int StoreConnection::effectiveTimeout(int nominalMs)
{
    const qint64 cap = UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("storeRequestTimeout"));
    // With a preference of 5 a nominal 20000 ms becomes 5000; with 30 it stays 20000. Zero or a
    // negative value sets no cap.
    return cap > 0 && cap * 1000 < nominalMs ? int(cap * 1000) : nominalMs;
}

StoreConnection *StoreConnection::send(const StoreRequest::Form &form, QObject *parent, Options options)
{
    // A caller may mark a request as secret itself; the form's own check can only add to that.
    options.carriesSecret = options.carriesSecret || StoreRequest::carriesSecret(form);
    return start(addressFor(form.kind), StoreRequest::body(form), StoreRequest::logText(form), parent,
                 std::move(options));
}

void StoreConnection::begin(const QUrl &url, const std::optional<QByteArray> &body, const QString &logText)
{
    if (m_options.logRequest)
        TPXStoreLogRequest(body && !body->isEmpty() ? logText : url.toString());
    const QString key = CoreController::sharedController().storeSignInKey();
    // Secrets and bought fonts travel only over a verified secure connection.
    const bool secure = url.scheme() == QLatin1String("https");
    // With a sign-in key present every POST counts as secret, whatever the caller set. This must
    // come before the address check below and the redirect guard, which both read the flag.
    if (!key.isEmpty() && body)
        m_options.carriesSecret = true;
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && !secure)) {
        // Queued, so that the failure arrives after start() has returned and the caller has
        // connected.
        QMetaObject::invokeMethod(this, [this] { fail(tr("The store's address is not valid.")); },
                                  Qt::QueuedConnection);
        return;
    }
    // While a sign-in key exists even a GET to a plain HTTP address is refused; without one, only
    // a request marked as secret is.
    if (!secure && (!key.isEmpty() || m_options.carriesSecret)) {
        QMetaObject::invokeMethod(this, [this] {
            fail(tr("The store's address is not secure; no request was sent."));
        }, Qt::QueuedConnection);
        return;
    }
    if (!m_options.saveToPath.isEmpty()) {
        m_file = std::make_unique<QFile>(m_options.saveToPath);
        // NewOnly makes an existing file an error instead of overwriting it. Opening before the
        // request is made means that nothing is sent when the file cannot be created.
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            QMetaObject::invokeMethod(this, [this] {
                fail(tr("The download could not be written: %1").arg(m_file->errorString()));
            }, Qt::QueuedConnection);
            return;
        }
    }
    m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, CoreController::sharedController().userAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    RedirectRule::prepare(request);
    const int timeout = effectiveTimeout(m_options.timeoutMs);
    request.setTransferTimeout(timeout);
    // Only a null body makes a GET; an empty one is still a POST.
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        m_reply = m_manager->post(request, *body);
    } else {
        m_reply = m_manager->get(request);
    }
    // The callback only records the refusal. onFinished() looks at the flag before the reply's own
    // error, so that this text reaches the caller.
    RedirectRule::guard(m_reply, m_options.carriesSecret, [this, url](const QUrl &target) {
        m_result.redirectRefused = true;
        m_result.error = RedirectRule::refusalText(url, target, m_options.carriesSecret);
    });
    // Read as it arrives, so a large download never piles up in memory.
    m_reply->setReadBufferSize(256 * 1024);
    if (m_options.saveToPath.isEmpty()) {
        // A reply that trickles in keeps the transfer time-out from firing: the whole
        // exchange has its own bound.
        m_deadline = new QTimer(this);
        m_deadline->setSingleShot(true);
        connect(m_deadline, &QTimer::timeout, this, [this] {
            m_result.timedOut = true;
            fail(tr("The store did not answer in time."));
        });
        // The preference caps an explicit deadline too. By default the already capped time-out is
        // tripled: 20000 ms gives 60000, and a cap of 5 seconds gives 15000.
        m_deadline->start(m_options.deadlineMs > 0 ? effectiveTimeout(m_options.deadlineMs) : 3 * timeout);
    }
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &StoreConnection::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &StoreConnection::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &StoreConnection::onFinished);
}

void StoreConnection::onMetaData()
{
    if (!m_reply)
        return;
    // Without an HTTP status m_statusAccepted stays false and the reply ends as a failure in
    // onFinished().
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_result.status = status.toInt();
    // A redirect's own headers are not the reply's.
    if (m_result.status >= 300 && m_result.status < 400)
        return;
    m_statusAccepted = m_result.status >= 200 && m_result.status < 300;
    m_result.headers.clear();
    for (const auto &pair : m_reply->rawHeaderPairs())
        m_result.headers.insert(pair.first.toLower(), pair.second);
    // The body starts over with each final response, so no bytes of an earlier one stay in front
    // of it, in memory or in the file.
    m_result.data.clear();
    m_result.bytes = 0;
    if (m_file) {
        m_file->resize(0);
        m_file->seek(0);
    }
    bool known = false;
    // A missing or unreadable x-tpx-length leaves known false, and Content-Length is used instead.
    // The figure only informs listeners; the completeness check in onFinished() uses
    // Content-Length alone.
    qint64 expected = m_result.headers.value("x-tpx-length").toLongLong(&known);
    if (!known)
        expected = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Refuses an announced oversize before its body is read. onReadyRead() applies the same limit
    // to the bytes that arrive, for replies that announce no length.
    if (m_statusAccepted && !m_file
        && m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxReplyInMemory) {
        fail(tr("The store's reply is far larger than expected."));
        return;
    }
    emit responseReceived(qMax<qint64>(0, expected), m_result.headers);
}

void StoreConnection::onReadyRead()
{
    if (!m_reply)
        return;
    while (m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(256 * 1024);
        if (piece.isEmpty())
            break;
        // The rest of an error page is still taken out of the reply, because its read buffer is
        // limited and a full one would hold up the end of the transfer. These bytes are not
        // counted in m_result.bytes.
        if (!m_statusAccepted) {
            // An error page is read only as far as the log needs it.
            if (m_result.data.size() < 64 * 1024)
                m_result.data += piece;
            continue;
        }
        m_result.bytes += piece.size();
        if (m_file) {
            if (m_file->write(piece) != piece.size()) {
                fail(tr("The download could not be written: %1").arg(m_file->errorString()));
                return;
            }
        } else {
            // Checked before appending, so a reply of exactly 64 MiB passes and one byte more
            // fails.
            if (m_result.data.size() + piece.size() > kMaxReplyInMemory) {
                fail(tr("The store's reply is far larger than expected."));
                return;
            }
            m_result.data += piece;
        }
        emit dataReceived(piece.size());
    }
}

void StoreConnection::onFinished()
{
    if (!m_reply || m_done)
        return;
    // Bytes may still be waiting when the reply finishes. Reading them can itself fail, which
    // clears m_reply, hence the second look at m_done.
    onReadyRead();
    if (m_done)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    if (m_result.redirectRefused) {
        fail(m_result.error);
        return;
    }
    // Qt reports a status of 400 or more as a network error as well. Such replies take the status
    // branch below, so that their body is logged and the message names the status.
    if (error != QNetworkReply::InsecureRedirectError && m_result.status >= 400)
        m_statusAccepted = false;
    else if (error != QNetworkReply::NoError) {
        QString text = m_reply->errorString();
        if (error == QNetworkReply::InsecureRedirectError)
            text = tr("The store redirected a secure request to an insecure address.");
        else if (error == QNetworkReply::OperationCanceledError) {
            // Aborts made by this class disconnect the reply first, and a refused redirect was
            // handled above, so a cancelled operation here is taken as the transfer time-out.
            text = tr("The store did not answer in time.");
            m_result.timedOut = true;
        }
        fail(text);
        return;
    }
    if (!m_statusAccepted) {
        if (m_options.logReply && !m_result.data.isEmpty())
            TPXStoreLogResponse(TextEncodings::decodeCodePage(m_result.data, 1250));
        fail(tr("The store answered with an error (status %1).").arg(m_result.status));
        return;
    }
    // A reply cut short announces more than arrived.
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // If 1000 bytes were announced and 600 arrived, the reply fails. An encoded body is exempt, as
    // Qt may unpack it and the count would then differ from the announced length. The lookup
    // relies on header names having been stored in lower case.
    if (length.isValid() && !m_result.headers.contains("content-encoding")
        && length.toLongLong() != m_result.bytes) {
        fail(tr("The store's reply was cut short."));
        return;
    }
    // write() may only have filled a buffer; flushing brings out a full disk before the result is
    // called good.
    if (m_file && !m_file->flush()) {
        fail(tr("The download could not be written: %1").arg(m_file->errorString()));
        return;
    }
    if (m_options.logReply && !m_file)
        TPXStoreLogResponse(TextEncodings::decodeCodePage(m_result.data, 1250));
    m_result.ok = true;
    complete();
}

void StoreConnection::fail(const QString &error)
{
    // The first outcome wins. This also silences a failure queued by begin() when the request was
    // cancelled before it ran.
    if (m_done)
        return;
    m_result.ok = false;
    m_result.error = error;
    // A failed result carries no partial body; status, headers and byte count stay for the caller.
    m_result.data.clear();
    complete();
}

void StoreConnection::complete()
{
    m_done = true;
    if (m_deadline)
        m_deadline->stop();
    if (m_file)
        m_file->close();
    if (m_reply) {
        // Disconnected before abort(), whose signals would otherwise call back into this object.
        // Clearing m_reply makes isRunning() false from here on, although finished is still to
        // come.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    // The outcome may open a modal alert that waits for the user, and Qt passes an abort to its
    // network thread only once the reply's own signals have returned: the outcome is handed
    // over from the next turn of the events, after the connection is gone.
    QMetaObject::invokeMethod(this, &StoreConnection::handOver, Qt::QueuedConnection);
}

void StoreConnection::handOver()
{
    // Cancelled or abandoned in the meantime.
    if (m_over)
        return;
    // Set before the signal, so that a listener calling cancel() from within finished has no
    // effect.
    m_over = true;
    // With the manager go its reply, its network thread and the connection it kept open.
    delete m_manager;
    m_manager = nullptr;
    emit finished(m_result);
    deleteLater();
}

void StoreConnection::dropTransfer()
{
    if (m_deadline)
        m_deadline->stop();
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    if (m_file)
        m_file->close();
    // An aborted HTTP/2 stream leaves its connection open in the manager. The manager goes from
    // the next turn of the events (never inside one of its reply's signals), also when that turn
    // is a dialog's own loop, which would hold back a deferred delete.
    if (m_manager)
        QMetaObject::invokeMethod(this, [this] {
            delete m_manager;
            m_manager = nullptr;
        }, Qt::QueuedConnection);
}

void StoreConnection::cancel()
{
    if (m_over)
        return;
    // Setting m_over also stops a handOver() that complete() has already queued, so cancelled
    // replaces finished.
    m_done = m_over = true;
    dropTransfer();
    emit cancelled();
    deleteLater();
}

void StoreConnection::abandon()
{
    m_done = m_over = true;
    dropTransfer();
    deleteLater();
}

namespace {

// Hands the connection's outcome to `done` on the context's thread; the connection lives under
// the context, so a context that goes first takes the request with it.
StoreConnection *deliver(StoreConnection *connection, QObject *context,
                         std::function<void(const StoreConnection::Result &)> done)
{
    // Connecting after the request has started loses nothing, because each outcome is queued, even
    // one decided inside begin().
    QObject::connect(connection, &StoreConnection::finished, context, std::move(done));
    return connection;
}

} // namespace

StoreConnection *StoreConnection::dictionaryForRequest(const StoreRequest::Form &form, QObject *context,
                                                       DictionaryDone done, int timeoutMs)
{
    Options options;
    options.timeoutMs = timeoutMs;
    return deliver(send(form, context, options), context, [done = std::move(done)](const Result &result) {
        done(result.ok ? StoreReply::parse(result.data) : std::nullopt);
    });
}

StoreConnection *StoreConnection::dictionaryWithContentsOfURL(const QUrl &url, QObject *context,
                                                              DictionaryDone done, int timeoutMs)
{
    Options options;
    options.timeoutMs = timeoutMs;
    options.logRequest = false;
    options.logReply = false;
    // Only an HTTP reply counts; any other address fails in start().
    return deliver(start(url, std::nullopt, QString(), context, options), context,
                   [done = std::move(done)](const Result &result) {
                       done(result.ok ? StoreReply::parse(result.data) : std::nullopt);
                   });
}

namespace {

StoreConnection *sendText(const QUrl &url, const QString &body, bool lossy, QObject *context,
                          StoreConnection::TextDone done)
{
    bool clean = true;
    QByteArray bytes = TextEncodings::encodeCodePage(body, 1250, &clean);
    // The emptied body still goes out as a POST, and begin() then logs the address instead of the
    // text.
    if (!clean && !lossy)
        bytes.clear();
    StoreConnection::Options options;
    options.timeoutMs = 10000;
    return deliver(StoreConnection::start(url, bytes, body, context, options), context,
                   [done = std::move(done)](const StoreConnection::Result &result) {
                       // A failure and an empty reply look the same to the caller: both give an
                       // empty string.
                       done(result.ok ? TextEncodings::decodeCodePage(result.data, 1250) : QString());
                   });
}

} // namespace

StoreConnection *StoreConnection::stringForRequest(const QString &body, bool ssl, QObject *context, TextDone done)
{
    const CoreController &core = CoreController::sharedController();
    return sendText(QUrl(ssl ? core.storeSSLURL() : core.storeURL()), body, false, context, std::move(done));
}

StoreConnection *StoreConnection::stringForRequest(const QString &body, const QUrl &url, QObject *context,
                                                   TextDone done)
{
    return sendText(url, body, true, context, std::move(done));
}

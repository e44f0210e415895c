/*
 * Carries GET and form POST requests to a single outcome each, handed to the caller's callback.
 * Both public entry points run through start(), which turns a disallowed address away before
 * anything is sent. For an allowed one it builds the request, sends it and reads the reply once it
 * has finished. Refusals, network errors and unwanted statuses all arrive in the same way, as a
 * Result whose ok stays false and whose error is filled.
 */
#include "shell/webrequest.h"

#include "additions/corecontroller.h"
#include "additions/redirectrule.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {

// Replies larger than this are not services' answers; reading stops there.
constexpr qint64 kMaxReplyBytes = 16 * 1024 * 1024;

void start(const QUrl &url, const QByteArray *body, int timeoutMs, QObject *context,
           WebRequest::Callback callback)
{
    if (!WebRequest::isAllowed(url)) {
        WebRequest::Result result;
        result.error = QStringLiteral("refused address %1").arg(url.toDisplayString());
        // Queued even though the answer is known already, so the callback does not run inside the
        // caller's get() or post().
        QMetaObject::invokeMethod(context, [callback, result] { callback(result); },
                                  Qt::QueuedConnection);
        return;
    }
    // One manager per request, owned by its reply's context: no manager is shared across
    // threads, and it is gone with the request.
    auto *manager = new QNetworkAccessManager(context);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, CoreController::sharedController().userAgent());
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Counts time without progress, not the whole transfer: a slow reply that keeps delivering
    // bytes is not cut off.
    request.setTransferTimeout(timeoutMs);
    RedirectRule::prepare(request);
    QNetworkReply *reply;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager->post(request, *body);
    } else {
        reply = manager->get(request);
    }
    // What a form carries (an address, a report) goes to no other server than the one asked.
    RedirectRule::guard(reply, body != nullptr);
    // Aborting ends the reply with an error, so the handler below reports a failure instead of a
    // cut body. Exactly 16777216 bytes still pass.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxReplyBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, manager, callback] {
        WebRequest::Result result;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply without an HTTP status reads as 0 and fails here; a 204 succeeds with an empty
        // body.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            result.ok = true;
            result.body = reply->read(kMaxReplyBytes);
        } else {
            result.error = reply->error() != QNetworkReply::NoError
                               ? reply->errorString()
                               : QStringLiteral("status %1").arg(status);
        }
        // The reply is the manager's child and goes with it. Deletion is deferred because this
        // runs inside the reply's own signal.
        manager->deleteLater();
        callback(result);
    });
}

} // namespace

bool WebRequest::isAllowed(const QUrl &url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress host(url.host());
    return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

void WebRequest::get(const QUrl &url, int timeoutMs, QObject *context, Callback callback)
{
    start(url, nullptr, timeoutMs, context, std::move(callback));
}

void WebRequest::post(const QUrl &url, const QByteArray &body, int timeoutMs, QObject *context,
                      Callback callback)
{
    start(url, &body, timeoutMs, context, std::move(callback));
}

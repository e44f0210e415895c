/*
 * Fetches data over HTTPS up to a size limit and checks a signature over a file on disk; the two
 * halves share no state. A fetch blocks its caller in a local event loop while signals from the
 * reply report progress, enforce the limit and end the loop. Other code can run meanwhile, so
 * abort() reaches the transfer through m_reply, and m_stopped tells such a stop from a time-out
 * when the error text is chosen.
 */
#include "additions/securedownload.h"

#include "additions/redirectrule.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <openssl/evp.h>

#include <limits>

namespace SecureDownload {

bool verifySignature(const QByteArray &publicKey, const QString &file, const QByteArray &signature)
{
    // The lengths are checked first because the key pointer is handed to OpenSSL with a fixed
    // length of 32.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly) || input.size() > kMaximumSignedBytes)
        return false;
    const QByteArray data = input.readAll();
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), 32);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, hence the null one, and verifies the whole message in one
    // call. Only 1 means valid: OpenSSL may also return negative values for errors.
    const bool valid = key && context
                       && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1
                       && EVP_DigestVerify(context,
                                           reinterpret_cast<const unsigned char *>(signature.constData()),
                                           size_t(signature.size()),
                                           reinterpret_cast<const unsigned char *>(data.constData()),
                                           size_t(data.size()))
                              == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

void Fetcher::abort()
{
    // m_reply is null outside a running fetch, and the call then does nothing.
    if (auto *reply = qobject_cast<QNetworkReply *>(m_reply)) {
        m_stopped = true;
        reply->abort();
    }
}

bool Fetcher::fetch(const QUrl &url, QByteArray *data, qint64 limit, bool reportProgress,
                    const QByteArray *post)
{
    if (url.scheme() != QLatin1String("https")) {
        m_error = tr("Only secure (HTTPS) addresses are used.");
        return false;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    RedirectRule::prepare(request);
    if (!m_userAgent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Counts time without any bytes moving, not the whole transfer, so a slow but steady download
    // is not cut off.
    request.setTransferTimeout(m_timeoutMs);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_certificates.isEmpty())
        ssl.addCaCertificates(m_certificates);
    request.setSslConfiguration(ssl);
    if (post)
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QStringLiteral("application/x-www-form-urlencoded; charset=windows-1250"));
    QNetworkReply *reply = post ? network.post(request, *post) : network.get(request);
    // A report's body goes to no other server than the one asked.
    QString refused;
    // A refusal fills the text before the reply is aborted, so below it takes precedence over the
    // cancel error that follows.
    RedirectRule::guard(reply, post != nullptr,
                        [&refused, post, url](const QUrl &target) {
                            refused = RedirectRule::refusalText(url, target, post != nullptr);
                        });
    m_reply = reply;
    m_stopped = false;
    QEventLoop loop;
    connect(reply, &QNetworkReply::downloadProgress, this, [&](qint64 received, qint64 total) {
        // With a limit of 1000, an announced total of 5000 ends the transfer at the first report;
        // an unknown total is -1, so then only the received count can.
        if (received > limit || total > limit) {
            m_stopped = true;
            reply->abort();
        }
        else if (reportProgress)
            emit progress(received, total < 0 ? std::numeric_limits<qint64>::max() : total);
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    m_reply = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Without an HTTP answer the status is 0. A 204 has no network error but still fails here, and
    // gets the status message.
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
    if (ok)
        *data = reply->readAll();
    else
        // Qt ends a transfer that timed out as cancelled: said as what it is, a server that
        // did not answer (offline, or the server is down).
        m_error = !refused.isEmpty() ? refused
                  : reply->error() == QNetworkReply::OperationCanceledError && !m_stopped
                      ? tr("The server %1 did not answer within %2 seconds; the computer may be offline.")
                            .arg(url.host())
                            .arg(m_timeoutMs / 1000)
                  : reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                             : tr("The server answered with status %1.").arg(status);
    reply->deleteLater();
    // The progress handler only sees the sizes it is told, so the body itself is measured once
    // more.
    if (ok && data->size() > limit) {
        m_error = tr("The download is too large.");
        return false;
    }
    return ok;
}

} // namespace SecureDownload

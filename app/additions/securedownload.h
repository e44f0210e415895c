#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// What the application's updater and the plug-ins package's update share: downloads over
// HTTPS only (redirects included) with a size cap, and the check of a detached Ed25519
// signature before anything downloaded is unpacked.
namespace SecureDownload {

// True when the signature (64 bytes) over the file's bytes is valid for the raw 32-byte key.
bool verifySignature(const QByteArray &publicKey, const QString &file, const QByteArray &signature);

// Largest file verifySignature reads.
constexpr qint64 kMaximumSignedBytes = 2048LL * 1024 * 1024;

class Fetcher : public QObject
{
    Q_OBJECT
public:
    explicit Fetcher(QObject *parent = nullptr) : QObject(parent) {}

    void setUserAgent(const QString &userAgent) { m_userAgent = userAgent; }
    // Certificates trusted beside the system's (a loopback server in the tests).
    void setExtraCertificates(const QList<QSslCertificate> &certificates) { m_certificates = certificates; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // Fetches the address (a POST when `post` is given), turning the event loop meanwhile.
    // False for anything but HTTPS, a status other than 200, a failure or more than `limit`
    // bytes. `reportProgress` emits progress() as the bytes arrive.
    bool fetch(const QUrl &url, QByteArray *data, qint64 limit, bool reportProgress = false,
               const QByteArray *post = nullptr);
    // Ends a running fetch, which then fails.
    void abort();
    QString errorString() const { return m_error; }

signals:
    // An unknown total is the largest qint64.
    void progress(qint64 received, qint64 total);

private:
    QString m_userAgent;
    QList<QSslCertificate> m_certificates;
    int m_timeoutMs = 30000;
    QString m_error;
    QObject *m_reply = nullptr;
    bool m_stopped = false; // abort() or the size cap ended the transfer, not its time-out
};

} // namespace SecureDownload

/*
 * Answers HTTPS requests on the loopback address from a table of files in memory, and signs byte
 * arrays with Ed25519. The server makes its self-signed certificate before it listens, and a
 * client has to accept certificate() as a root to get through the handshake. Each request is
 * gathered per socket, recorded for the test, then looked up by its path without the query; the
 * reply goes out whole, or is cut short and trickled when that path has a stall. The signing key
 * is independent of the server: a test signs its data and gives the public bytes to whatever
 * checks them. Serving runs on Qt signals, so the server's thread needs a running event loop.
 */
#pragma once

// A loopback HTTPS update server: a certificate and an Ed25519 signing key made at run time
// (never stored), the feed files served from memory.
#include "../httprequestreader.h"

#include <QHash>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <cstdio>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// An Ed25519 key pair for signing test archives.
class SigningKey
{
public:
    SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}
    // A key kept in a PEM file (the build's own update key); empty when it cannot be read.
    explicit SigningKey(const QString &pemFile) : m_key(nullptr)
    {
        // The file is closed whether or not a key was read. Text that holds no private key yields
        // null, so it ends in the same invalid state as a file that cannot be opened. With no
        // callback given, OpenSSL asks for a pass phrase on the terminal, so an unattended run
        // needs an unencrypted key.
        if (FILE *file = std::fopen(pemFile.toLocal8Bit().constData(), "rb")) {
            m_key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
            std::fclose(file);
        }
    }
    // publicKey() and sign() use the key without testing it, so check this first after loading
    // from a file.
    bool isValid() const { return m_key != nullptr; }
    // EVP_PKEY_free accepts null, so a key that was never loaded needs no test here.
    ~SigningKey() { EVP_PKEY_free(m_key); }
    // The raw pointer is owned, so a copied object would free the same key twice.
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    QByteArray publicKey() const
    {
        // An Ed25519 public key is 32 raw bytes. The length goes in as the room in the buffer and
        // comes back as the bytes written, so the two numbers must agree.
        QByteArray raw(32, 0);
        size_t length = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &length);
        return raw;
    }

    // Ed25519 does its own hashing, so the digest passed at the start must be null and the data
    // has to go through the one-shot EVP_DigestSign instead of update and final calls. The
    // signature is 64 bytes whatever the size of the data.
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray signature(64, 0);
        size_t length = 64;
        EVP_MD_CTX *context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        return signature;
    }

private:
    EVP_PKEY *m_key;
};

class UpdateServer : public QObject
{
public:
    struct Request
    {
        QByteArray method;
        // Keeps the query as received; serve() strips it only from its own copy, so tests can
        // check the feed parameters here.
        QByteArray path;
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    UpdateServer()
    {
        // The certificate and key must exist before they are copied into the configuration, and
        // the configuration must be set before listen() lets the first client in.
        makeCertificate();
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setLocalCertificate(m_certificate);
        ssl.setPrivateKey(m_key);
        m_server.setSslConfiguration(ssl);
        // QSslServer queues a socket once its handshake is done, and this signal follows the
        // queueing. One signal may find several sockets waiting, hence the loop until the queue is
        // empty.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection())) {
                QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { serve(socket); });
                // Deleting the socket also deletes a trickle timer parented to it, so a stalled
                // transfer ends when the client gives up.
                QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one, which feedURL() reads back.
        m_server.listen(QHostAddress::LocalHost);
    }

    QSslCertificate certificate() const { return m_certificate; }
    // The feed folder the updater reads.
    QUrl feedURL() const
    {
        // The host is a name the certificate lists, and the closing slash lets file names resolve
        // inside the folder.
        return QUrl(QStringLiteral("https://localhost:%1/update/client/mac/pro/").arg(m_server.serverPort()));
    }
    void setFile(const QString &name, const QByteArray &data)
    {
        // Keys are full request paths, the same form serve() searches with; setting a name again
        // replaces its data.
        m_files.insert("/update/client/mac/pro/" + name.toUtf8(), data);
    }
    void removeFile(const QString &name) { m_files.remove("/update/client/mac/pro/" + name.toUtf8()); }
    // The file's first `bytes` are sent, then a byte every 50 ms, never the last one (a
    // download that crawls); a negative count sends it whole again.
    void stallFile(const QString &name, qint64 bytes) { m_stalls.insert("/update/client/mac/pro/" + name.toUtf8(), bytes); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QSslSocket *socket)
    {
        Request request;
        if (!HttpRequestReader::take(m_buffers, socket, 64 * 1024, request))
            return;
        m_requests.append(request);
        // Feed parameters come as the query; the file is found by its path.
        const qsizetype query = request.path.indexOf('?');
        const QByteArray path = query < 0 ? request.path : request.path.left(query);
        const auto found = m_files.constFind(path);
        const QByteArray body = found == m_files.constEnd() ? QByteArray("not found") : *found;
        // -1 stands for no stall. The setting is not used up by a request, so later downloads of
        // the path stall as well.
        const qint64 stall = m_stalls.value(path, -1);
        // Content-Length announces the full size even when the body is cut, so the client keeps
        // waiting for the rest. For 10 bytes stalled at 4, the header says 10 and four bytes
        // follow at once.
        socket->write(QByteArray(found == m_files.constEnd() ? "HTTP/1.1 404 Not Found\r\n"
                                                             : "HTTP/1.1 200 OK\r\n")
                      + "Content-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + (stall >= 0 ? body.left(stall) : body));
        if (stall < 0) {
            // Qt sends what is still waiting to be written before it closes the connection.
            socket->disconnectFromHost();
            return;
        }
        // A byte now and then keeps the transfer alive without ending it.
        auto *trickle = new QTimer(socket);
        // The body is held by value, so a later setFile() does not alter a running transfer. With
        // 10 bytes stalled at 4, the ticks send the bytes at index 4 to 8 and then stop, leaving
        // the tenth unsent and the connection open.
        QObject::connect(trickle, &QTimer::timeout, socket, [socket, body, sent = stall]() mutable {
            if (sent + 1 < body.size())
                socket->write(body.mid(sent++, 1));
        });
        trickle->start(50);
    }

    void makeCertificate()
    {
        EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        X509 *x509 = X509_new();
        // The field counts from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(x509, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
        // Starting an hour in the past tolerates a small clock difference; the end is a day from
        // now.
        X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x509), 24 * 3600);
        X509_set_pubkey(x509, key);
        X509_NAME *name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>("localhost"), -1, -1, 0);
        // Issuer equal to subject makes the certificate self-signed. The name is copied, so it has
        // to be complete by now.
        X509_set_issuer_name(x509, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
        // Host names are checked against subjectAltName, so it lists both the name and the
        // address; CA:TRUE lets the certificate serve as its own root.
        const char *const extensions[][2] = {{"subjectAltName", "DNS:localhost,IP:127.0.0.1"},
                                             {"basicConstraints", "critical,CA:TRUE"}};
        for (const auto &extension : extensions) {
            if (X509_EXTENSION *made = X509V3_EXT_conf(nullptr, &context, extension[0], extension[1])) {
                // X509_add_ext stores a copy, so the extension made here still has to be freed.
                X509_add_ext(x509, made, -1);
                X509_EXTENSION_free(made);
            }
        }
        // The signature covers every field set above, so any later change to the certificate would
        // invalidate it.
        X509_sign(x509, key, EVP_sha256());
        // PEM text carries the certificate and key from OpenSSL to Qt, whose objects keep their
        // own data; the OpenSSL ones can then be freed.
        m_certificate = QSslCertificate(pem([&](BIO *bio) { PEM_write_bio_X509(bio, x509); }));
        m_key = QSslKey(pem([&](BIO *bio) {
                            PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
                        }),
                        QSsl::Ec);
        X509_free(x509);
        EVP_PKEY_free(key);
    }

    template<typename Write> static QByteArray pem(Write write)
    {
        BIO *bio = BIO_new(BIO_s_mem());
        write(bio);
        // The pointer leads into the BIO's own memory, so the bytes are copied before the BIO is
        // freed.
        char *data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        QByteArray text(data, length);
        BIO_free(bio);
        return text;
    }

    QSslServer m_server;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QByteArray, QByteArray> m_files;
    QHash<QByteArray, qint64> m_stalls;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};

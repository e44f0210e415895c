#pragma once

// A loopback store service over HTTPS: it reads the form each request posts, answers with
// property-list replies (or archive bytes for the download requests), keeps what it was
// sent, and fails on demand. Its certificate is made for the run and trusted only by the
// test process. Tests only.

#include "../httprequestreader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace StorePlist {

inline QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

inline void write(QByteArray &out, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        out += "<dict>";
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out += "<key>" + escaped(it.key()) + "</key>";
            write(out, it.value());
        }
        out += "</dict>";
        break;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        out += "<array>";
        for (const QVariant &item : value.toList())
            write(out, item);
        out += "</array>";
        break;
    }
    case QMetaType::QByteArray:
        out += "<data>" + value.toByteArray().toBase64() + "</data>";
        break;
    case QMetaType::Bool:
        out += value.toBool() ? "<true/>" : "<false/>";
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out += "<integer>" + QByteArray::number(value.toLongLong()) + "</integer>";
        break;
    case QMetaType::Double:
        out += "<real>" + QByteArray::number(value.toDouble()) + "</real>";
        break;
    default:
        out += "<string>" + escaped(value.toString()) + "</string>";
    }
}

// An XML property list of the value, as the service writes its replies.
inline QByteArray xml(const QVariant &value)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">";
    write(out, value);
    out += "</plist>\n";
    return out;
}

} // namespace StorePlist

// A self-signed certificate for 127.0.0.1, made once per test process with openssl.
struct StoreTestCertificate
{
    QSslCertificate certificate;
    QSslKey key;

    static const StoreTestCertificate &shared()
    {
        static const StoreTestCertificate made = make();
        return made;
    }

private:
    static StoreTestCertificate make()
    {
        QTemporaryDir dir;
        QProcess openssl;
        // A second loopback host (127.0.0.2) is another server the same certificate serves,
        // so that a redirect there fails only by the client's own rule.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1,IP:127.0.0.2",
                       "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        QFile cert(dir.filePath("cert.pem")), key(dir.filePath("key.pem"));
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        StoreTestCertificate made;
        made.certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
        made.key = QSslKey(key.readAll(), QSsl::Rsa, QSsl::Pem);
        // Trusted by this process's secure connections only.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(made.certificate);
        QSslConfiguration::setDefaultConfiguration(configuration);
        return made;
    }
};

class StoreService : public QTcpServer
{
public:
    enum class Failure {
        None,
        HangUpHalfway,   // announce the whole length, send half, close
        ErrorPage,       // status 500 with an HTML page
        HtmlPage,        // status 200 with an HTML page in place of the reply
        RedirectToHttp,  // 302 to a plain-HTTP address
        Hold,            // never answer
        BadGateway,      // status 502 with an HTML page, as a proxy in front of a dead store
        Trickle,         // announce a reply, then one byte now and then, forever
        Huge,            // announce 500 MB and send them as fast as they are taken
        Redirect,        // to the address set by setRedirect(), with its status
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;                       // as it travelled
        QList<QPair<QString, QString>> fields; // decoded, in order

        QString field(const QString &name) const
        {
            for (const auto &[n, v] : fields)
                if (n == name)
                    return v;
            return {};
        }
        int code() const { return field(QStringLiteral("request")).toInt(); }
    };

    struct Answer
    {
        QByteArray body{};
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers{};
    };

    static constexpr qsizetype kMaxRequestBytes = 1 << 20;

    // On 127.0.0.1, or on another loopback address to play a second server.
    explicit StoreService(const QHostAddress &host = QHostAddress::LocalHost)
    {
        StoreTestCertificate::shared();
        listen(host, 0);
    }
    // On a port of its own choosing: a store that did not answer there comes back.
    StoreService(const QHostAddress &host, quint16 port)
    {
        StoreTestCertificate::shared();
        listen(host, port);
    }

    QString url() const
    {
        return QStringLiteral("https://%1:%2/typarium/").arg(serverAddress().toString()).arg(serverPort());
    }

    static constexpr qint64 kHugeBytes = 500LL * 1024 * 1024;
    // Where Failure::Redirect sends the request, and with which status (307 and 308 keep the
    // method and the body).
    void setRedirect(int code, const QUrl &target, int status = 307)
    {
        m_redirects.insert(code, {target, status});
        setFailure(code, Failure::Redirect);
    }
    // Bytes the huge and trickling replies got out before the client hung up.
    qint64 bytesStreamed() const { return m_streamed; }
    // Requests never answered (Failure::Hold) whose client has hung up since.
    int heldRequestsClosed() const { return m_heldClosed; }

    // The answer to a request code; without one a reply with status code 0 only.
    void setAnswer(int code, const QByteArray &body, int status = 200,
                   QList<QPair<QByteArray, QByteArray>> headers = {})
    {
        m_answers.insert(code, {body, status, headers});
    }
    void setReply(int code, const QVariantMap &reply) { setAnswer(code, StorePlist::xml(reply)); }
    // A GET of this path (invoices).
    void setPathAnswer(const QByteArray &path, const Answer &answer) { m_pathAnswers.insert(path, answer); }
    void setFailure(int code, Failure failure) { m_failures.insert(code, failure); }
    // Called with each request as it arrives, before it is answered.
    void setRequestObserver(std::function<void(const Request &)> observer) { m_observer = std::move(observer); }
    // One more observer after that one; handler sets of their own headers add themselves so.
    void addRequestObserver(std::function<void(const Request &)> observer)
    {
        m_moreObservers.append(std::move(observer));
    }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsWithCode(int code) const
    {
        QList<Request> out;
        for (const Request &r : m_requests)
            if (r.code() == code && r.method == "POST")
                out.append(r);
        return out;
    }

    static QVariantMap status(int code, const QVariantMap &more = {})
    {
        QVariantMap status = more;
        status.insert(QStringLiteral("code"), QString::number(code));
        return status;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(StoreTestCertificate::shared().certificate);
        socket->setPrivateKey(StoreTestCertificate::shared().key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }

private:
    static QList<QPair<QString, QString>> decodeForm(const QByteArray &body)
    {
        QList<QPair<QString, QString>> fields;
        if (body.isEmpty())
            return fields;
        for (const QByteArray &field : body.split('&')) {
            const qsizetype eq = field.indexOf('=');
            const QByteArray name = eq < 0 ? field : field.left(eq);
            const QByteArray value = eq < 0 ? QByteArray() : field.mid(eq + 1);
            fields.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                           QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
        }
        return fields;
    }

    void readFrom(QSslSocket *socket)
    {
        Request request;
        if (!HttpRequestReader::take(m_buffers, socket, kMaxRequestBytes, request))
            return;
        request.fields = decodeForm(request.body);
        m_requests.append(request);
        if (m_observer)
            m_observer(request);
        for (const auto &observer : std::as_const(m_moreObservers))
            observer(request);
        answer(socket, request);
    }

    void send(QSslSocket *socket, const Answer &answer, qsizetype bytesToSend)
    {
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + " Reply\r\n"
                           "Connection: close\r\nContent-Length: "
                           + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto &[name, value] : answer.headers)
            reply += name + ": " + value + "\r\n";
        reply += "\r\n";
        reply += answer.body.left(bytesToSend);
        socket->write(reply);
        if (bytesToSend < answer.body.size()) {
            // Cut short: the client sees the connection end before the announced length.
            QPointer<QSslSocket> guard(socket);
            QTimer::singleShot(200, socket, [guard] {
                if (guard)
                    guard->abort();
            });
            return;
        }
        socket->disconnectFromHost();
    }

    void answer(QSslSocket *socket, const Request &request)
    {
        if (request.method == "GET") {
            const Answer found = m_pathAnswers.value(request.path.split('?').value(0), {"", 404, {}});
            send(socket, found, found.body.size());
            return;
        }
        const int code = request.code();
        const Answer answer = m_answers.value(
            code, {StorePlist::xml(QVariantMap{{QStringLiteral("status"), status(0)}}), 200, {}});
        switch (m_failures.value(code, Failure::None)) {
        case Failure::None:
            send(socket, answer, answer.body.size());
            return;
        case Failure::HangUpHalfway:
            send(socket, answer, answer.body.size() / 2);
            return;
        case Failure::ErrorPage: {
            const Answer page{"<html><body>Internal Server Error</body></html>", 500, {}};
            send(socket, page, page.body.size());
            return;
        }
        case Failure::HtmlPage: {
            const Answer page{"<html><body>Maintenance</body></html>", 200, {}};
            send(socket, page, page.body.size());
            return;
        }
        case Failure::RedirectToHttp:
            send(socket, {"", 302, {{"Location", "http://127.0.0.1:9/typarium/"}}}, 0);
            return;
        case Failure::Hold:
            QObject::connect(socket, &QSslSocket::disconnected, this, [this] { ++m_heldClosed; });
            return;
        case Failure::BadGateway: {
            const Answer page{"<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1>"
                              "</body></html>",
                              502,
                              {{"Content-Type", "text/html"}}};
            send(socket, page, page.body.size());
            return;
        }
        case Failure::Redirect: {
            const auto [target, status] = m_redirects.value(code);
            send(socket, {"", status, {{"Location", target.toEncoded()}}}, 0);
            return;
        }
        case Failure::Trickle:
            stream(socket, 1024 * 1024, 1, 100);
            return;
        case Failure::Huge:
            stream(socket, kHugeBytes, 256 * 1024, 0);
            return;
        }
    }

    // Announces `total` bytes and sends them `piece` at a time, every `everyMs` or as fast as
    // the client takes them, until all are out or the client is gone.
    void stream(QSslSocket *socket, qint64 total, qint64 piece, int everyMs)
    {
        socket->write("HTTP/1.1 200 Reply\r\nConnection: close\r\nContent-Length: " + QByteArray::number(total)
                      + "\r\nContent-Type: application/xml\r\n\r\n");
        auto left = std::make_shared<qint64>(total);
        const QByteArray chunk(piece, '<');
        QPointer<QSslSocket> guard(socket);
        auto *timer = new QTimer(socket);
        timer->setInterval(everyMs);
        QObject::connect(timer, &QTimer::timeout, socket, [this, guard, left, chunk, timer] {
            if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            // Only as much as the client reads: nothing piles up in this process.
            if (guard->bytesToWrite() > 4 * chunk.size())
                return;
            const qint64 n = qMin<qint64>(*left, chunk.size());
            guard->write(chunk.left(n));
            *left -= n;
            m_streamed += n;
            if (*left <= 0) {
                timer->stop();
                guard->disconnectFromHost();
            }
        });
        timer->start();
    }

    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QHash<int, Answer> m_answers;
    QHash<QByteArray, Answer> m_pathAnswers;
    QHash<int, Failure> m_failures;
    QHash<int, QPair<QUrl, int>> m_redirects;
    qint64 m_streamed = 0;
    int m_heldClosed = 0;
    std::function<void(const Request &)> m_observer;
    QList<std::function<void(const Request &)>> m_moreObservers;
};

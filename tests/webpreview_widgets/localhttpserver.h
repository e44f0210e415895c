/*
 * Answers the web engine's requests from pages held in memory and counts them by path. Each
 * connection collects its bytes in its own buffer until the request head is complete, then gets
 * one response and is closed. Pages can be added while the server runs, since they are looked up
 * when a request is answered.
 */
#pragma once

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

// A loopback HTTP server for pages: GET of a known path answers its HTML, anything else 404.
// It runs on the test's event loop, which the tests turn while they wait.
class LocalHttpServer : public QTcpServer
{
public:
    LocalHttpServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        // Without a port argument the system picks a free one, so addresses have to be built from
        // serverPort().
        listen(QHostAddress::LocalHost);
    }

    void setPage(const QString &path, const QByteArray &html) { m_pages.insert(path, html); }
    QString address(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }
    // A path that was never requested counts as 0.
    int requestCount(const QString &path) const { return m_requests.value(path); }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // The head may arrive in pieces; a partial one stays in m_buffers until the blank line
        // that ends it comes.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /index.html HTTP/1.1" splits into three parts, of which the second is the path. A
        // query stays part of it, so "/a?x" is not the page "/a".
        const QList<QByteArray> request = buffer.left(buffer.indexOf("\r\n")).split(' ');
        // buffer refers into this hash and must not be used after the removal; request holds its
        // own copies.
        m_buffers.remove(socket);
        const QString path = request.size() > 1 ? QString::fromLatin1(request.at(1)) : QString();
        // Counted before the lookup, so requests that end in 404 count too.
        ++m_requests[path];
        const bool known = m_pages.contains(path);
        const QByteArray body = known ? m_pages.value(path) : QByteArray("<html><body>missing</body></html>");
        socket->write((known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n")
                      + QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ")
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QHash<QString, QByteArray> m_pages;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

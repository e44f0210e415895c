/*
 * Serves each connection through the Qt event loop: bytes gather in a buffer per socket until the
 * request head is whole, then the font name is recorded and a one-shot timer writes the picture.
 * Delay and hang are looked up when the request arrives, so they must be set before it; later
 * changes don't touch an answer already scheduled.
 */
#pragma once

// A loopback stand-in for a font server's preview service: GET "/preview?font=NAME&..."
// answers a small PNG after a delay set per face, or never ("hang"). It keeps the order in
// which faces were asked for. Tests only.

#include <QBuffer>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

class PreviewPeer : public QObject
{
public:
    PreviewPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/preview").arg(m_server.serverPort())); }
    void setDelay(const QString &font, int ms) { m_delays.insert(font, ms); }
    void setDefaultDelay(int ms) { m_defaultDelay = ms; }
    void setHang(const QString &font) { m_hanging.append(font); }
    const QStringList &askedFor() const { return m_asked; }
    // The picture of a face: a square whose grey level tells the faces apart.
    static QImage pictureFor(const QString &font)
    {
        QImage image(12, 12, QImage::Format_RGB32);
        // Only the red channel varies, from 0 to 199: a hash of 1234 gives 34. Names whose hashes
        // agree modulo 200 share a picture.
        image.fill(qRgb(qHash(font) % 200, 10, 10));
        return image;
    }

private:
    void readFrom(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // The head may arrive in several pieces; until the blank line is there, the bytes stay
        // buffered for the next readyRead.
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QByteArray line = buffer.left(buffer.indexOf("\r\n"));
        buffer.clear();
        const QList<QByteArray> parts = line.split(' ');
        const QUrl url(QString::fromLatin1(parts.value(1)));
        // Full decoding turns "Test%20Sans" into "Test Sans", the form in which setDelay and
        // setHang must name the font.
        const QString font = QUrlQuery(url).queryItemValue(QStringLiteral("font"), QUrl::FullyDecoded);
        m_asked.append(font);
        if (m_hanging.contains(font))
            return;
        // The client may hang up during the delay; the guarded pointer is then null if the socket
        // has been deleted.
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(m_delays.value(font, m_defaultDelay), this, [target, font] {
            if (!target)
                return;
            QByteArray png;
            QBuffer out(&png);
            out.open(QIODevice::WriteOnly);
            pictureFor(font).save(&out, "PNG");
            target->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(png.size()) + "\r\n\r\n" + png);
            // Closes only after the pending bytes are written, so the picture isn't cut short.
            target->disconnectFromHost();
        });
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QHash<QString, int> m_delays;
    int m_defaultDelay = 0;
    QStringList m_hanging;
    QStringList m_asked;
};

#pragma once

// A loopback stand-in for the maker's store web service: it accepts form POSTs on
// 127.0.0.1, keeps what it was sent and answers with a prepared body. Tests only.

#include "httprequestreader.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpServer>
#include <QTcpSocket>

class StorePeer : public QObject
{
public:
    enum class Mode {
        Answer,   // reply with the prepared status and body
        Hold,     // read the request, never answer (for cancelling)
        HangUp,  // close the connection without a reply
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    // Requests larger than this are refused; the real service takes small forms only.
    static constexpr qsizetype kMaxRequestBytes = 1 << 20;

    StorePeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                QObject::connect(socket, &QTcpSocket::readyRead, this,
                                 [this, socket] { readFrom(socket); });
            }
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/typarium/").arg(m_server.serverPort());
    }

    void setReply(const QByteArray &body, int status = 200)
    {
        m_body = body;
        m_status = status;
    }
    // A reply for one path (the request's path without the query), before the general one.
    void setReplyForPath(const QByteArray &path, const QByteArray &body, int status = 200)
    {
        m_pathReplies.insert(path, {body, status});
    }
    void setMode(Mode mode) { m_mode = mode; }
    const QList<Request> &requests() const { return m_requests; }

private:
    void readFrom(QTcpSocket *socket)
    {
        Request request;
        if (!HttpRequestReader::take(m_buffers, socket, kMaxRequestBytes, request))
            return;
        m_requests.append(request);
        switch (m_mode) {
        case Mode::Hold:
            return;
        case Mode::HangUp:
            socket->abort();
            return;
        case Mode::Answer:
            break;
        }
        const auto special = m_pathReplies.constFind(request.path.split('?').value(0));
        const QByteArray body = special != m_pathReplies.constEnd() ? special->first : m_body;
        const int status = special != m_pathReplies.constEnd() ? special->second : m_status;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + " Reply\r\n"
                           "Content-Type: text/xml\r\nConnection: close\r\n"
                           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        reply += body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QHash<QByteArray, QPair<QByteArray, int>> m_pathReplies;
    QByteArray m_body;
    int m_status = 200;
    Mode m_mode = Mode::Answer;
};

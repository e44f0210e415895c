#pragma once

#include <QByteArray>
#include <QAbstractSocket>
#include <QHash>
#include <QList>

// Reads one HTTP/1.1 request of a loopback peer from what its connection has sent so far.
namespace HttpRequestReader {

enum class Read { Incomplete, Refused, Complete };

// Fills the request's method, path, lower-case headers and body once they are all there;
// refuses a request larger than maxBytes or with a length that is no number.
template<typename Request> Read read(const QByteArray &buffer, qsizetype maxBytes, Request &request)
{
    if (buffer.size() > maxBytes)
        return Read::Refused;
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return Read::Incomplete;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    request.headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A request without a body (GET) has no length.
    bool ok = !request.headers.contains("content-length");
    const qsizetype length = ok ? 0 : request.headers.value("content-length").toLongLong(&ok);
    if (!ok || length < 0 || length > maxBytes)
        return Read::Refused;
    if (buffer.size() - headerEnd - 4 < length)
        return Read::Incomplete;
    request.body = buffer.mid(headerEnd + 4, length);
    return Read::Complete;
}

// Adds what the socket sent to its buffer and takes the request once it is whole; a refused
// request ends the connection. The buffer is dropped either way the request ends.
template<typename Socket, typename Request>
bool take(QHash<Socket *, QByteArray> &buffers, Socket *socket, qsizetype maxBytes, Request &request)
{
    QByteArray &buffer = buffers[socket];
    buffer += socket->readAll();
    switch (read(buffer, maxBytes, request)) {
    case Read::Incomplete:
        return false;
    case Read::Refused:
        socket->abort();
        buffers.remove(socket);
        return false;
    case Read::Complete:
        break;
    }
    buffers.remove(socket);
    return true;
}

} // namespace HttpRequestReader

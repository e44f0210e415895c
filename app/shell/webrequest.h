#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Requests to the maker's web services (feedback, update feed): asynchronous, with the
// application's user agent, a time-out, no cached reply, and HTTPS only (plain HTTP is
// accepted for loopback addresses, where the tests' peers listen).
class WebRequest
{
public:
    struct Result
    {
        bool ok = false;        // an answer with status 2xx arrived
        QByteArray body;
        QString error;          // why not, for the log
    };
    using Callback = std::function<void(const Result &)>;

    // True when the address may be contacted.
    static bool isAllowed(const QUrl &url);

    // Calls back on the thread of `context` (which must have an event loop) exactly once,
    // unless `context` is destroyed first.
    static void get(const QUrl &url, int timeoutMs, QObject *context, Callback callback);
    static void post(const QUrl &url, const QByteArray &body, int timeoutMs, QObject *context,
                     Callback callback);
};

#pragma once

#include "store/storerequest.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QFile;
class QTimer;
class QNetworkAccessManager;
#include <QNetworkReply>

// One request to the store service and its reply. Created and started in one step on a
// thread with an event loop; the events and the one completion arrive on that thread. A
// request carrying a secret (the sign-in key, a password, card data) goes only to an HTTPS
// address and follows no redirect to another server; a redirect from HTTPS to plain HTTP is
// refused; a reply whose status is not 2xx is a failure. A reply read into memory must end
// within its deadline, however slowly its bytes keep coming.
class StoreConnection : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool ok = false;           // a complete 2xx reply arrived
        QByteArray data;           // the reply, unless it was written to a file
        qint64 bytes = 0;          // reply bytes received
        int status = 0;            // HTTP status, 0 without a reply
        QString error;             // why not, readable
        QHash<QByteArray, QByteArray> headers; // of the last response, names in lower case
        QVariant userInfo;
        bool redirectRefused = false; // the server sent the request elsewhere; not followed
        bool timedOut = false;
    };

    struct Options
    {
        int timeoutMs = 20000;     // without any transfer for this long the request fails
        // The whole exchange of a reply read into memory ends within this (0: three times the
        // time-out); a reply streamed into a file has none, its transfer shows its progress.
        int deadlineMs = 0;
        // A password, card data or the sign-in key travels in the request (send() knows).
        bool carriesSecret = false;
        QString saveToPath;        // stream the reply body into this new file
        bool logRequest = true;
        bool logReply = true;
        QVariant userInfo;
    };
    // For a picture: its address and bytes reach the logs only while the developer option to
    // log image loading is on.
    static Options imageOptions();

    // A reply kept in memory larger than this is no service answer (nor would the property-list
    // reader take it); it fails.
    static constexpr qint64 kMaxReplyInMemory = 64 * 1024 * 1024;
    // The time-out a request gets: the hidden preference "storeRequestTimeout" (seconds) caps
    // every one of them.
    static int effectiveTimeout(int nominalMs);

    // POST of a form body (`logText` goes to the request log) or, with a null body, GET.
    static StoreConnection *start(const QUrl &url, const std::optional<QByteArray> &body,
                                  const QString &logText, QObject *parent, Options options);
    // One of the store's requests, to the address its kind and the sign-in state call for.
    static StoreConnection *send(const StoreRequest::Form &form, QObject *parent, Options options);
    static QUrl addressFor(StoreRequest::Kind kind);

    ~StoreConnection() override;

    // Stops the transfer; `cancelled` follows, never `finished` (even when the reply had ended
    // and its outcome was still on its way).
    void cancel();
    // Stops the transfer silently: no signal follows.
    void abandon();
    bool isRunning() const { return m_reply != nullptr; }

    // The short requests whose reply the caller reads whole. Each returns at once; its answer
    // reaches `done` on the context's thread while that thread's events turn, never after the
    // context is gone. The connection returned may be cancelled, and then `done` is not called.
    using DictionaryDone = std::function<void(const std::optional<QVariantMap> &reply)>;
    using TextDone = std::function<void(const QString &reply)>;
    // The reply parsed as a property-list dictionary, or nothing on any failure.
    static StoreConnection *dictionaryForRequest(const StoreRequest::Form &form, QObject *context,
                                                 DictionaryDone done, int timeoutMs = 10000);
    // A GET of the address, written to neither log.
    static StoreConnection *dictionaryWithContentsOfURL(const QUrl &url, QObject *context, DictionaryDone done,
                                                        int timeoutMs = 60000);
    // The body as given, in code page 1250, to the secure or the plain store address; a body
    // the code page cannot hold goes out empty. The reply as text, empty on any failure.
    static StoreConnection *stringForRequest(const QString &body, bool ssl, QObject *context, TextDone done);
    // The same to the given address, characters the code page lacks sent as "?".
    static StoreConnection *stringForRequest(const QString &body, const QUrl &url, QObject *context,
                                             TextDone done);

signals:
    void responseReceived(qint64 expectedLength, const QHash<QByteArray, QByteArray> &headers);
    void dataReceived(qint64 bytes);
    void finished(const StoreConnection::Result &result);
    void cancelled();

private:
    // Aborts the reply without its signals and closes the file being written.
    void dropTransfer();
    StoreConnection(QObject *parent, Options options);
    void begin(const QUrl &url, const std::optional<QByteArray> &body, const QString &logText);
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(const QString &error);
    void complete();
    void handOver();

    Options m_options;
    QNetworkAccessManager *m_manager = nullptr;
    QTimer *m_deadline = nullptr;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    Result m_result;
    bool m_statusAccepted = false;
    bool m_done = false;  // the transfer's events are no longer read
    bool m_over = false;  // the outcome was handed over, or the request cancelled or abandoned
};

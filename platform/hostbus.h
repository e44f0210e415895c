#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The application's endpoint on the user's session bus (interface in
// resources/dbus/com.velmora.Typarium.xml): host requests in, notices and signals out.
//
// The endpoint never waits for the bus inside a call: the caller's user and process are asked
// of the bus without waiting, once per caller, and the call is answered when they are known.
class HostBus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Typarium")

public:
    static constexpr qsizetype kMaximumRequestBytes = 1024 * 1024;
    static constexpr qsizetype kMaximumFontNameLength = 1024;
    // The most a bus message carries; a reply handed over as a file is held to it as well.
    static constexpr qsizetype kMaximumReplyBytes = 128 * 1024 * 1024;
    // Font requests of one process that may wait for their answer at once; more are refused.
    static constexpr int kMaximumFontRequestsPerCaller = 16;
    // Calls of one caller that may wait while its credentials are asked; more are refused.
    static constexpr int kMaximumWaitingCalls = 32;
    // Callers whose credentials may be asked at once.
    static constexpr int kMaximumCallersAsked = 64;
    // Callers whose credentials are remembered (the bus never gives a unique name twice).
    static constexpr int kRememberedCallers = 256;

    static QString serviceName() { return QStringLiteral("com.velmora.Typarium"); }
    static QString objectPath() { return QStringLiteral("/com/velmora/Typarium"); }
    static QString hostInterface() { return QStringLiteral("com.velmora.TypariumHost"); }
    static QString hostObjectPath() { return QStringLiteral("/com/velmora/TypariumHost"); }
    // The bus name a host with that application signature owns.
    static QString hostServiceName(quint32 signature);
    // Four characters of a code, first from the highest byte.
    static QString textForCode(quint32 code);

    // Answers the reply text (null: no reply) of a request.
    using RequestHandler = std::function<QString(const QString &eventClass,
                                                 const QString &eventId, const QString &text)>;
    // As RequestHandler, with the caller's process id as the bus gives it (0 when it gives
    // none); none for a request made inside this process.
    using HostRequestHandler =
        std::function<QString(const QString &eventClass, const QString &eventId,
                              const QString &text, std::optional<qint64> callerPid)>;
    // A program (process id, 0 when unknown) misses a font. The caller's answer leaves when
    // the handler calls `done` (from any thread, once), so the work may go elsewhere.
    using FontRequestHandler =
        std::function<void(const QString &fontName, const QString &familyName, qint64 pid,
                           std::function<void()> done)>;

    explicit HostBus(const QDBusConnection &bus, QObject *parent = nullptr);
    ~HostBus() override;

    // Serves the object and takes the name; false (with the reason logged) when the bus is
    // not there or another instance owns the name.
    bool start();
    bool isServing() const { return m_serving; }
    QDBusConnection connection() const { return m_bus; }

    void setRequestHandler(RequestHandler handler);
    void setHostRequestHandler(HostRequestHandler handler)
    {
        m_requestHandler = std::move(handler);
    }
    void setFontRequestHandler(FontRequestHandler handler)
    {
        m_fontRequestHandler = std::move(handler);
    }

    // A call without reply to the host; false when it could not be queued.
    bool sendNotice(quint32 signature, quint32 eventClass, quint32 eventId);
    void emitFontLibraryChanged() { emit FontLibraryChanged(); }
    void emitFontActivationStateChanged() { emit FontActivationStateChanged(); }

public slots:
    QString HandleEvent(const QString &eventClass, const QString &eventId, const QString &text);
    // As HandleEvent, the reply's UTF-8 text handed over in a sealed memory file (empty when
    // the request has no reply), so that a large reply is not copied through the bus daemon.
    QDBusUnixFileDescriptor HandleEventFd(const QString &eventClass, const QString &eventId,
                                          const QString &text);
    void RequestFonts(const QString &fontName, const QString &familyName);
    // Answered at once by the thread that answers requests: a host waiting for a request
    // asks it to learn that the application is still there.
    void Ping() {}

signals:
    // Unconnected: for the host plug-ins and other programs on the session bus.
    void FontLibraryChanged();
    // Unconnected: for the host plug-ins and other programs on the session bus.
    void FontActivationStateChanged();

private:
    struct Caller
    {
        uint uid = 0;
        qint64 pid = 0;
    };
    using CallerContinuation = std::function<void(const Caller *caller)>;

    struct Refusal
    {
        QDBusError::ErrorType type;
        QString message;
    };
    // Why a request may not reach the request handler, whoever asks.
    static std::optional<Refusal> refusalOf(const QString &eventClass, const QString &eventId,
                                            const QString &text);
    static bool isOfThisUser(const Caller *caller);

    // Answers a request that came over the bus, in the message or in a file.
    void serve(const QDBusMessage &call, const QString &eventClass, const QString &eventId,
               const QString &text, bool inFile);
    // The handler's reply in a sealed memory file; the refusal when there is none.
    std::optional<Refusal> answerInFile(const QString &eventClass, const QString &eventId,
                                        const QString &text, std::optional<qint64> callerPid,
                                        QDBusUnixFileDescriptor *file);
    // Runs `then` with the caller's credentials: at once when they are known, otherwise when
    // the bus has told them (null when it could not); the calls of one caller keep their order.
    void withCaller(const QDBusMessage &call, CallerContinuation then);
    void askCredentials(const QString &sender);
    void answerWaiting(const QString &sender, std::optional<Caller> caller);
    void remember(const QString &sender, const Caller &caller);
    std::shared_ptr<std::atomic<int>> fontRequestsOf(qint64 pid);

    QDBusConnection m_bus;
    bool m_serving = false;
    HostRequestHandler m_requestHandler;
    FontRequestHandler m_fontRequestHandler;
    QHash<QString, Caller> m_callers;
    QQueue<QString> m_callerOrder;
    QHash<QString, QList<CallerContinuation>> m_waiting;
    QHash<qint64, std::shared_ptr<std::atomic<int>>> m_fontRequests;
};

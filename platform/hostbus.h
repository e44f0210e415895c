#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <functional>

// The application's endpoint on the user's session bus (interface in
// resources/dbus/com.velmora.Typarium.xml): host requests in, notices and signals out.
class HostBus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Typarium")

public:
    static constexpr qsizetype kMaximumRequestBytes = 1024 * 1024;
    static constexpr qsizetype kMaximumFontNameLength = 1024;
    // The most a bus message carries; a reply handed over as a file is held to it as well.
    static constexpr qsizetype kMaximumReplyBytes = 128 * 1024 * 1024;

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

    void setRequestHandler(RequestHandler handler) { m_requestHandler = std::move(handler); }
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

signals:
    void FontLibraryChanged();
    void FontActivationStateChanged();

private:
    // Only callers of this user reach the handlers.
    bool callerIsAllowed();
    // Whether a request may reach the request handler; the refusal is sent otherwise.
    bool requestIsAllowed(const QString &eventClass, const QString &eventId, const QString &text);

    QDBusConnection m_bus;
    bool m_serving = false;
    RequestHandler m_requestHandler;
    FontRequestHandler m_fontRequestHandler;
};

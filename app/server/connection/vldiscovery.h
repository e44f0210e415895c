#pragma once
// Finding font servers on the local network: a browser for DNS-SD services reports services
// that appear and disappear and resolves them to addresses; VLDiscovery browses for font
// servers, resolves each one found and hands on only those whose service name (the server's
// databaseIdentifier) can safely name a server. The browser sits behind an interface, so that
// tests use one of their own and never the network.

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

// One service as the browser names it.
struct VLServiceName
{
    int interfaceIndex = -1;
    int protocol = -1;
    QString name;
    QString type;
    QString domain;
};

// An address a resolved service listens on.
struct VLResolvedAddress
{
    QString address;     // numeric
    quint16 port = 0;
    int interfaceIndex = -1; // the scope of a link-local IPv6 address
};

class VLServiceBrowser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts browsing for the type; false when browsing is not possible here (errorString()
    // says why in one line).
    virtual bool browse(const QString &type) = 0;
    // Resolves a found service; the answer comes as resolved() or resolveFailed().
    virtual void resolve(const VLServiceName &service, int timeoutMs) = 0;
    virtual QString errorString() const = 0;

signals:
    void serviceFound(const VLServiceName &service);
    void serviceRemoved(const VLServiceName &service);
    void resolved(const VLServiceName &service, const VLResolvedAddress &address);
    void resolveFailed(const VLServiceName &service, const QString &error);
    // Browsing stopped for good (the daemon went away).
    void failed(const QString &error);
};

// The Avahi daemon over D-Bus (org.freedesktop.Avahi on the system bus by default).
class VLAvahiServiceBrowser : public VLServiceBrowser
{
    Q_OBJECT
public:
    explicit VLAvahiServiceBrowser(QDBusConnection bus = QDBusConnection::systemBus(),
                                   QObject *parent = nullptr);
    ~VLAvahiServiceBrowser() override;
    bool browse(const QString &type) override;
    void resolve(const VLServiceName &service, int timeoutMs) override;
    QString errorString() const override { return m_error; }

private slots:
    void onItemNew(const QDBusMessage &message);
    void onItemRemove(const QDBusMessage &message);
    void onFailure(const QDBusMessage &message);

private:
    static bool serviceFromMessage(const QDBusMessage &message, VLServiceName *service);

    QDBusConnection m_bus;
    QString m_browserPath;
    QString m_error;
    // Signals that came before the browser's path was known.
    QList<QDBusMessage> m_early;
};

class VLDiscovery : public QObject
{
    Q_OBJECT
public:
    static constexpr int kResolveTimeoutMs = 30000;

    explicit VLDiscovery(std::unique_ptr<VLServiceBrowser> browser, QObject *parent = nullptr);
    ~VLDiscovery() override;

    // Starts browsing for font servers. Without a browsing service the typed-in servers still
    // work: discovery then reports itself unavailable in one line and answers false.
    bool startListening();
    bool isListening() const { return m_listening; }
    // Why discovery is not running; empty while it runs.
    QString unavailableReason() const { return m_unavailable; }

    // Whether a service name can stand for a server: a single plain path component.
    static bool isUsableServiceName(const QString &name);

signals:
    // A font server found and resolved; the identifier is its service name.
    void serverResolved(const QString &databaseIdentifier, const VLResolvedAddress &address);
    void serverRemoved(const QString &databaseIdentifier);
    // Unconnected: the line goes to the log; tests and the screenshots tool read it.
    void unavailable(const QString &line);

private:
    void setUnavailable(const QString &reason);

    std::unique_ptr<VLServiceBrowser> m_browser;
    bool m_listening = false;
    QString m_unavailable;
    // A server is announced once per interface and protocol; it is one server, resolved once
    // (another announcement is tried when a resolution fails) and gone when its last
    // announcement goes.
    struct Found
    {
        QList<VLServiceName> announcements;
        int tried = 0;
        bool resolving = false;
        bool reported = false;
    };
    QHash<QString, Found> m_found;
};

Q_DECLARE_METATYPE(VLServiceName)
Q_DECLARE_METATYPE(VLResolvedAddress)

#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Listens on the session bus for the streaming application's announcements: a signal of its
// interface and object, sent by the owner of its bus name, whose one argument is a dictionary
// of text keys and variants (lists of dictionaries nested inside). The argument arrives as
// plain maps, lists and values; a message of another shape is dropped with a log line.
class StreamingAnnouncements : public QObject
{
    Q_OBJECT
public:
    static QString serviceName() { return QStringLiteral("com.velmora.Nimbrel"); }
    static QString objectPath() { return QStringLiteral("/com/velmora/Nimbrel"); }
    static QString interfaceName() { return QStringLiteral("com.velmora.Nimbrel"); }
    static QString signalName() { return QStringLiteral("ExtensionNotification"); }

    // On the user's session bus.
    explicit StreamingAnnouncements(QObject *parent = nullptr);
    ~StreamingAnnouncements() override;

    // False (with the reason logged) when the bus is not there.
    bool start();

    // The plain form of one announcement's argument; empty with `ok` false when the message
    // is not one dictionary of text keys.
    static QVariantMap unpack(const QDBusMessage &message, bool *ok);

signals:
    void announced(const QVariantMap &userInfo);

private slots:
    void onSignal(const QDBusMessage &message);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};

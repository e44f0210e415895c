#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One entry of the desktop portal's shortcut list: an id and its properties
// ("description", "preferred_trigger").
struct PortalShortcutEntry
{
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcutEntry)
QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry);
const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry);

// The global hot key where the session offers no key grab (Wayland): the XDG desktop
// portal's GlobalShortcuts. The portal owns the final combination: ours goes in as the
// preferred trigger, and the desktop may ask the user to confirm or change it.
// Everything is asynchronous; nothing waits on the portal.
class PortalGlobalShortcut : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kShortcutId = "show-typarium";

    explicit PortalGlobalShortcut(QObject *parent = nullptr);
    // On another bus than the session's (tests).
    PortalGlobalShortcut(const QDBusConnection &bus, QObject *parent);
    ~PortalGlobalShortcut() override;

    // The portal's trigger text ("CTRL+ALT+F") for a key sequence; empty when the key has
    // no name there.
    static QString triggerForSequence(const QKeySequence &sequence);

    // Opens a session (once) and binds the shortcut with the sequence as its preferred
    // trigger; false when there is no session bus. `bound` reports the portal's answer.
    bool bind(const QKeySequence &sequence);
    // Closes the session: the shortcut no longer fires.
    void release();
    bool isBound() const { return m_bound; }

signals:
    void bound(bool ok);
    void activated();

private slots:
    void onResponse(uint response, const QVariantMap &results);
    void onActivated(const QDBusObjectPath &session, const QString &shortcutId, qulonglong timestamp,
                     const QVariantMap &options);

private:
    enum class Step { None, CreatingSession, Binding };
    QString requestPath(const QString &token) const;
    void listenForResponse(const QString &path);
    void sendBind();

    QDBusConnection m_bus;
    Step m_step = Step::None;
    QString m_session;
    QString m_requestPath;
    QString m_trigger;
    bool m_bound = false;
    bool m_bindPending = false;
    quint64 m_tokenCounter = 0;
};

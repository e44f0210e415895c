#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

class HostBus;

// The endpoint of host requests and the sender of the library's change notices.
class AppleEventsController
{
public:
    // Hosts beyond this many are not remembered (each new one is logged).
    static constexpr size_t kMaximumTargets = 64;

    static AppleEventsController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();
    ~AppleEventsController();

    // Serves requests on the bus (the session bus when none is given); false when the bus is
    // missing or another instance serves already.
    bool startOnBus(const QDBusConnection &bus = QDBusConnection::sessionBus());
    HostBus *bus() const { return m_bus.get(); }

    // One request: the reply text, null when there is none. A request over the bus names its
    // host by the caller's process id as the bus gives it (0: unknown); one made inside the
    // application (none) by the process id in its text.
    QString handleAppleEvent(const QString &eventClass, const QString &eventId,
                             const QString &text,
                             std::optional<qint64> callerPid = std::nullopt);
    void addTarget(const QString &signature, const QString &eventClass);
    std::set<quint64> targets() const;

    // After activations and deactivations.
    void postActivationStateChanged();
    // After imports and removals.
    void numberOfFontsChanged();
    void _sendEventToRegisteredPugins(quint32 eventId);
    // One notice to one host; nothing when either code is 0.
    void sendEventToHost(quint32 signature, quint32 eventClass, quint32 eventId);

private:
    static AppleEventsController *s_shared;
    AppleEventsController();

    mutable std::mutex m_targetsLock;
    std::set<quint64> m_targets;
    std::unique_ptr<HostBus> m_bus;
};

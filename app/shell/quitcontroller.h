#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <functional>
#include <thread>

// The answer to a request to quit, and what is done before the process may end: the source
// list's state saved, the fonts activated until quit deactivated on a worker, the workers
// of the engine stopped and waited for, the preferences written.
class QuitController : public QObject
{
    Q_OBJECT
public:
    enum Answer { Cancel = 0, QuitNow = 1, QuitLater = 2 };

    explicit QuitController(QObject *parent = nullptr);
    ~QuitController() override;

    // What the main window contributes; each may be left empty.
    std::function<void()> saveSourceListState;
    std::function<void(const QString &message)> startProgressSheet;
    std::function<void()> stopProgressSheet;
    // While the setup assistant runs: whether it may be left now (not during its import),
    // and throwing its half-made library away once the user agreed.
    std::function<bool()> canQuitAssistant;
    std::function<void()> discardAssistantLibrary;
    // Unsaved edits of other windows (a server's accounts): asks about them; false when the
    // user keeps them and the quit is cancelled.
    std::function<bool()> mayLeaveUnsavedEdits;

    // The decision. After QuitLater, quitConfirmed follows once the worker is done.
    Answer applicationShouldTerminate();
    // The last step: waits for the workers, ends the session's activations and writes the
    // preferences. Safe to call twice.
    void applicationWillTerminate();

    void prepareUpdate() { m_goingToUpdate = true; }
    void preparePowerOff() { m_willShutDown = true; }
    // The session or the system ends: no questions, and the next start knows.
    void willPowerOff();
    void logoutCancelled();
    bool willShutDown() const { return m_willShutDown; }
    bool isDeactivating() const { return m_worker.joinable(); }

    // Follows logind's PrepareForShutdown on the system bus, holding a delay lock so that
    // the fonts are gone before the machine goes down. False without a system bus.
    bool watchSystemShutdown();
    // SIGTERM, SIGHUP and SIGINT become a quit request through the normal path.
    static void installSignalHandlers(std::function<void()> onSignalReceived);

signals:
    void quitConfirmed();
    // A signal or logind asks the application to end.
    void quitRequested();

private slots:
    void prepareForShutdown(bool start);

private:
    void takeShutdownDelayLock();

    bool m_goingToUpdate = false;
    bool m_willShutDown = false;
    bool m_terminated = false;
    std::thread m_worker;
    QDBusUnixFileDescriptor m_delayLock;
};

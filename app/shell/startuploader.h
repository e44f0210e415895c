#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// Loads the library behind the splash window: the database into the engine, the
// reconciliation with the fonts every program sees, the optional vacuum, the search
// metadata, the last imported fonts and the feature analysis, on a worker thread. The main
// thread only receives the status texts and builds its controllers when asked.
class StartupLoader : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        // The vacuum the held Alt key asks for at start.
        bool optimizeDatabase = false;
    };

    explicit StartupLoader(QObject *parent = nullptr);
    ~StartupLoader() override;

    // Starts the worker once. `loadControllers` runs on the main thread while the worker
    // waits (the shared controllers exist before the window is chosen). False when the
    // system gave no thread for it: nothing was loaded.
    [[nodiscard]] bool start(const Options &options, std::function<void()> loadControllers);
    bool isRunning() const { return m_running.load(); }
    // Waits for the worker to end. Only after `finished` on the main thread, or off it.
    void join();

signals:
    void statusChanged(const QString &status);
    void finished();

private:
    class HeapPrefaulter;
    void run(const Options &options, const std::function<void()> &loadControllers);
    void setStatus(const char *status);

    std::thread m_thread;
    std::atomic_bool m_running{false};
};

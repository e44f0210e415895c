#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

class DBController;

// Loads the library behind the splash window: the database into the engine, the
// reconciliation with the fonts every program sees, the optional vacuum, the search
// metadata and the last imported fonts, on a worker thread. The main thread only receives
// the status texts and builds its controllers when asked. The feature and language analysis
// of faces that lack it runs afterwards, once the main window shows, on a thread of its own.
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
    // Also ends the analysis, as `stopAnalysis` does.
    void join();

    // Starts the analysis of the faces without languages and features once; false when the
    // system gave no thread for it (the next start does it). Main thread, after `finished`.
    bool startAnalysis();
    bool isAnalysing() const { return m_analysing.load(); }
    // Ends the analysis early and waits for it: what was read by then is stored, the rest is
    // left to the next start. Main thread; its events keep turning while it waits.
    void stopAnalysis();

signals:
    void statusChanged(const QString &status);
    void finished();
    // The analysis has faces to read (its status text), and it ended; `stored` when it wrote
    // anything.
    void analysisStarted(const QString &status);
    void analysisFinished(bool stored);

private:
    class HeapPrefaulter;
    void run(const Options &options, const std::function<void()> &loadControllers);
    static void recoverInterruptedMoves(DBController &db);
    void setStatus(const char *status);

    std::thread m_thread;
    std::atomic_bool m_running{false};
    std::thread m_analysis;
    std::atomic_bool m_analysing{false};
    std::atomic_bool m_stopAnalysis{false};
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

// Type 1, SVG and other faces without sfnt data of their own are drawn from an OpenType copy:
// of a Type 1 program made in this process, else one that fontforge makes. A conversion by
// fontforge takes a process start and can take seconds, so it runs on the calling (worker)
// thread, and every result is kept in memory per file as it is on disk (path, size and
// modification time): a second look at the same file converts nothing.
class FontConversion
{
public:
    struct Result
    {
        QByteArray data;  // the OpenType font, empty on failure
        QString error;    // why there is none, for the user
        bool ok() const { return !data.isEmpty(); }
    };

    static FontConversion &shared();
    static bool converterInstalled();
    static QString converterMissingText();
    FontConversion();
    FontConversion(const FontConversion &) = delete;
    FontConversion &operator=(const FontConversion &) = delete;

    // The converted font, from the cache or from fontforge. Blocks until fontforge is done:
    // for worker threads. A second caller for the same file waits for the first's run.
    Result convert(const QString &path);
    // The cached result for the file as it is now; nullopt when it was not converted yet.
    std::optional<Result> cached(const QString &path);
    // Ends the conversions running now (the application quits); later ones run as usual.
    void cancelRunning();
    // Forgets every result (a test, or the converter was installed meanwhile).
    void clear();

    // How long one run may take before it is ended as hung.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    // How many converter processes were started since the program began (none for the Type 1
    // programs converted in this process).
    int runCount() const { return m_runs.load(); }

private:
    struct Pending
    {
        bool done = false;
        Result result;
    };
    // `lasting`: the result is what the file gives, worth keeping.
    Result run(const QString &path, bool *lasting);
    void storeLocked(const QString &key, const Result &result);

    std::mutex m_lock;
    std::condition_variable m_finished;
    QHash<QString, Result> m_results;
    QList<QString> m_order; // least recently stored first
    qint64 m_bytes = 0;
    qint64 m_limit = 64 * 1024 * 1024;
    QHash<QString, std::shared_ptr<Pending>> m_pending;
    std::atomic<quint64> m_epoch{0}; // moved on by each cancel
    std::atomic<int> m_timeoutMs{60000};
    std::atomic<int> m_runs{0};
};

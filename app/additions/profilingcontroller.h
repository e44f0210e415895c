#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

// A process-wide accumulator of named timings for measuring during development; writes
// its statistics to the console. Safe to call from several threads at once.
class ProfilingController
{
public:
    static ProfilingController &sharedController();

    // A null key does nothing.
    void addTime(double seconds, const QString &key);
    // Writes "Statistics (from Main-Thread: 1) for 'key': 2.000000 sec for 2 calls
    // (1.000000 sec/call)" and forgets the key. Gives the line written (empty for a null
    // key).
    QString logAndResetTimeForKey(const QString &key);
    void resetTimeForKey(const QString &key);

    ProfilingController(const ProfilingController &) = delete;
    ProfilingController &operator=(const ProfilingController &) = delete;

private:
    ProfilingController() = default;

    QMutex m_mutex;
    QHash<QString, double> m_times;
    QHash<QString, quint64> m_counts;
};

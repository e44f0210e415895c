/*
 * Adds up seconds and calls per key in two hashes that one mutex keeps in step, until a report or
 * a reset removes the key from both. A report takes the sums out first, then formats, logs and
 * returns them without holding the lock.
 */
#include "additions/profilingcontroller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>

ProfilingController &ProfilingController::sharedController()
{
    static ProfilingController instance;
    return instance;
}

void ProfilingController::addTime(double seconds, const QString &key)
{
    if (key.isNull())
        return;
    QMutexLocker locker(&m_mutex);
    // A key not seen before starts from zero in both hashes.
    m_times[key] += seconds;
    m_counts[key] += 1;
}

QString ProfilingController::logAndResetTimeForKey(const QString &key)
{
    if (key.isNull())
        return {};
    double total = 0;
    quint64 count = 0;
    {
        // Both values leave under one lock, so a concurrent addTime counts wholly in this report
        // or wholly in the next.
        QMutexLocker locker(&m_mutex);
        total = m_times.take(key);
        count = m_counts.take(key);
    }
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object this is 0, whatever the thread.
    const int mainThread = app && QThread::currentThread() == app->thread() ? 1 : 0;
    // A key without calls gives 0 / 0, not a number, as the statistics always did.
    const double perCall = total / double(count);
    const QString line =
        QString::asprintf("Statistics (from Main-Thread: %i) for '%s': %f sec for %llu calls "
                          "(%f sec/call)",
                          mainThread, key.toUtf8().constData(), total,
                          static_cast<unsigned long long>(count), perCall);
    qInfo().noquote() << line;
    return line;
}

void ProfilingController::resetTimeForKey(const QString &key)
{
    if (key.isNull())
        return;
    QMutexLocker locker(&m_mutex);
    m_times.remove(key);
    m_counts.remove(key);
}

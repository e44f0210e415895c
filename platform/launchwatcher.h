#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

// Programs of this user starting and ending, seen by looking at /proc at a short interval
// (Linux announces neither).
class LaunchWatcher : public QObject
{
    Q_OBJECT
public:
    struct Program
    {
        qint64 pid = 0;
        QString path;      // the program file
        QString desktopId; // the desktop entry that launches it, else empty
    };

    explicit LaunchWatcher(QObject *parent = nullptr);

    // The processes running now are taken as known: only later changes are reported.
    void start(int intervalMilliseconds = 250);
    void stop() { m_timer.stop(); }
    // Looks at /proc now.
    void poll();
    // The programs running at the last look.
    QList<Program> runningPrograms() const { return m_running.values(); }

signals:
    void programStarted(const LaunchWatcher::Program &program);
    void programEnded(const LaunchWatcher::Program &program);

private:
    QString desktopIdForProgram(const QString &path);

    QTimer m_timer;
    QHash<qint64, Program> m_running;
    QHash<QString, QString> m_desktopIds;
    QElapsedTimer m_desktopIdsAge;
};

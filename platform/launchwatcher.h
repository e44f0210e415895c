#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// Programs of this user starting and ending, seen by looking at /proc at a short interval
// (Linux announces neither). The looks run on a thread of their own: a /proc read or a
// desktop entry on a slow disk holds that thread, never the window's. What they find is
// reported on the owner's thread, in the order found.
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
    // The program file of a process, empty when it is gone; called on the looking thread.
    using ProgramPath = std::function<QString(qint64 pid)>;

    explicit LaunchWatcher(QObject *parent = nullptr, ProgramPath programPath = {});
    // Never waits for a look: it may never return. What it finds later is dropped.
    ~LaunchWatcher() override;

    // The processes running now are taken as known: only later changes are reported.
    void start(int intervalMilliseconds = 250);
    // No further looks; what was found and not yet reported is dropped.
    void stop();
    // Asks for a look now; what it finds is reported later.
    void poll();
    // The programs running at the last finished look.
    QList<Program> runningPrograms() const;

signals:
    void programStarted(const LaunchWatcher::Program &program);
    void programEnded(const LaunchWatcher::Program &program);

private:
    void report();

    struct Shared;
    std::shared_ptr<Shared> m_shared;
    QTimer m_timer; // the looks, here, when no thread could be started
};

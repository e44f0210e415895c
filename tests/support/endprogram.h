#pragma once

// Ending a program a test started: asked to quit (SIGTERM), then killed (SIGKILL) after a
// short grace, so that one that ignores the request fails its test at once instead of
// outliving it and holding ctest to its time-out.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace EndProgram {

// Enough for a quit that saves its state and deactivates fonts on a loaded machine.
constexpr int kGraceMs = 15000;

// Waits for the program to end; one still running after the time is killed. Whether it
// ended by itself.
inline bool waitOrKill(QProcess &process, int timeoutMs = kGraceMs)
{
    if (process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs))
        return true;
    process.kill();
    process.waitForFinished(5000);
    return false;
}

// Asks it to quit and waits the grace: whether it ended by itself.
inline bool end(QProcess &process, int graceMs = kGraceMs)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    return waitOrKill(process, graceMs);
}

// Whether the process of this id runs (a zombie has ended).
inline bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) state ...": the name may hold blanks and brackets.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// The same for a program that another one started, by its id.
inline bool end(qint64 pid, int graceMs = kGraceMs)
{
    if (!running(pid))
        return true;
    ::kill(pid_t(pid), SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (running(pid)) {
        if (timer.elapsed() > graceMs) {
            ::kill(pid_t(pid), SIGKILL);
            return false;
        }
        QThread::msleep(50);
    }
    return true;
}

} // namespace EndProgram

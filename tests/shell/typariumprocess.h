#pragma once

// The built application as a separate process, started in the test's private home (and on
// its private bus, when the test has one), offscreen, with its start-up steps on stderr.
#include "endprogram.h"
#include "eventloop.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace {

// Generous: the first start reads every system font into the new library.
constexpr int kStartTimeoutMs = 180000;

class Typarium
{
public:
    // `inChild` runs in the new process before the program does (limits of the process);
    // `extra` adds to its environment.
    explicit Typarium(const QStringList &arguments = {}, std::function<void()> inChild = {},
                      const QProcessEnvironment &extra = {},
                      const QString &program = QStringLiteral(TYPARIUM_EXECUTABLE))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TYPARIUM_AUTOMATION"), QStringLiteral("1"));
        environment.insert(extra);
        m_process.setProcessEnvironment(environment);
        if (inChild)
            m_process.setChildProcessModifier(inChild);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
    }
    ~Typarium()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    // Waits for a line "typarium: <marker>..." on the program's stderr.
    bool waitForMarker(const QString &marker, int timeoutMs = kStartTimeoutMs)
    {
        const QString line = QStringLiteral("typarium: ") + marker;
        return turnEventLoopUntil(
            [&] {
                m_process.waitForReadyRead(50);
                m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
                return m_stderr.contains(line) || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs)
               && m_stderr.contains(line);
    }
    bool saw(const QString &marker) const
    {
        return m_stderr.contains(QStringLiteral("typarium: ") + marker);
    }
    // Waits for any text on the program's stderr.
    bool waitForText(const QString &text, int timeoutMs = 60000)
    {
        return turnEventLoopUntil(
                   [&] {
                       m_process.waitForReadyRead(50);
                       m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
                       return m_stderr.contains(text) || m_process.state() == QProcess::NotRunning;
                   },
                   timeoutMs)
               && m_stderr.contains(text);
    }
    qint64 processId() const { return m_process.processId(); }
    // How the program ended: normally (with its exit status) or by a signal.
    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
    // The exit status, or -1 when the program crashed or did not end in time (it is killed
    // then, so that a program that ignores its quit fails the test at once).
    int waitForExit(int timeoutMs = EndProgram::kGraceMs)
    {
        // An end already seen while reading its output counts too.
        if (!EndProgram::waitOrKill(m_process, timeoutMs)) {
            m_stderr += QStringLiteral("\n(killed: it had not ended %1 ms later)").arg(timeoutMs);
            return -1;
        }
        m_stderr += QString::fromLocal8Bit(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    void signal(int number)
    {
        // Never kill(0): that would be the test's own process group.
        if (m_process.processId() > 0)
            ::kill(pid_t(m_process.processId()), number);
    }
    const QString &errors() const { return m_stderr; }
    // Whether a file whose name contains `name` is mapped into the running program.
    bool maps(const QString &name) const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_process.processId()));
        return m_process.processId() > 0 && maps.open(QIODevice::ReadOnly)
               && QString::fromLocal8Bit(maps.readAll()).contains(name);
    }

private:
    QProcess m_process;
    QString m_stderr;
};

} // namespace

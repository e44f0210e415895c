#pragma once

// A desktop as a screen reader user has it: a private X server, a session bus of the test's
// own and the accessibility bus on it (with its registry), for a test that runs itself again
// there on the X11 platform with the toolkit's accessibility on. The test program draws
// offscreen and has no accessibility; the run on this desktop does. Tests only.
#include "endprogram.h"
#include "privatebus.h"
#include "testenv.h"
#include "waituntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>

class AccessibleDesktop
{
public:
    // Set in the run on the desktop.
    static bool isInside() { return qEnvironmentVariableIsSet("TYPARIUM_ACCESSIBLE_DESKTOP"); }

    ~AccessibleDesktop()
    {
        // Asked to end first, so that the bus launcher ends the bus it started; then ended.
        for (QProcess *process : {&m_launcher, &m_server})
            EndProgram::end(*process, 3000);
    }

    // Empty when the desktop runs; otherwise why not.
    QString start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return QStringLiteral("Xvfb is missing (Debian package xvfb)");
        if (!QFile::exists(QString::fromLatin1(kLauncher)))
            return QStringLiteral("the accessibility bus launcher is missing (Debian package at-spi2-core)");
        // The server takes a display number no one uses and writes it once it accepts clients.
        m_server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1680x1050x24"});
        if (!m_server.waitForStarted(30000))
            return QStringLiteral("Xvfb did not start");
        QByteArray written;
        while (!written.contains('\n') && m_server.waitForReadyRead(60000))
            written += m_server.readAllStandardOutput();
        bool number = false;
        const int display = written.trimmed().toInt(&number);
        if (!number)
            return QStringLiteral("Xvfb gave no display number");
        m_display = QStringLiteral(":%1").arg(display);

        // The bus is the test's own; this process keeps none of it.
        const QByteArray kept = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        m_bus = std::make_unique<PrivateBus>();
        if (kept.isEmpty())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", kept);
        if (m_bus->address().isEmpty())
            return QStringLiteral("the session bus did not start");

        m_launcher.setProcessEnvironment(environment());
        m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_launcher.start(QString::fromLatin1(kLauncher), {QStringLiteral("--launch-immediately")});
        if (!m_launcher.waitForStarted(30000))
            return QStringLiteral("the accessibility bus launcher did not start");
        // Ready once it names the accessibility bus on the session bus.
        const bool ready = waitUntil([this] {
            QProcess ask;
            ask.setProcessEnvironment(environment());
            ask.start(QStringLiteral("dbus-send"), {"--session", "--print-reply", "--dest=org.a11y.Bus",
                                                    "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
            return ask.waitForFinished(10000) && ask.exitCode() == 0
                   && ask.readAllStandardOutput().contains("unix:");
        }, 30000);
        return ready ? QString() : QStringLiteral("the accessibility bus did not come up");
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus ? m_bus->address() : QString());
        return environment;
    }

    // Runs the test of this program named `test` again on the desktop; whether it passed,
    // with its output.
    bool runAgain(const QString &test, QByteArray *output)
    {
        QProcess child;
        QProcessEnvironment environment = this->environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        environment.insert(QStringLiteral("TYPARIUM_TEST_KEEP_BUS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("TYPARIUM_ACCESSIBLE_DESKTOP"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
        const bool finished = child.waitForStarted(30000) && child.waitForFinished(480000);
        if (!finished)
            EndProgram::end(child, 3000);
        *output = child.readAll();
        return finished && child.exitCode() == 0 && output->contains("[  PASSED  ] 1 test");
    }

    // In the run on the desktop: presses keys on the X server, as the keyboard does.
    static bool pressKeys(const QString &keys)
    {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
    }

    // In the run on the desktop: what a screen reader finds of an open menu's entry of this
    // application (and, pressing it, does), while this program's events keep turning. The
    // script's report, and whether it found the entry.
    static bool findMenuEntry(const QString &entry, bool press, QString *report)
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QString::fromStdString(TestPaths::testSource("support/atspi_menu.py")),
                              QCoreApplication::applicationName(), entry};
        if (press)
            arguments.append(QStringLiteral("--press"));
        script.start(QString::fromStdString(TestPaths::python()), arguments);
        const bool ended = script.waitForStarted(30000)
                           && waitUntil([&script] { return script.state() == QProcess::NotRunning; }, 60000);
        if (!ended) {
            script.kill();
            script.waitForFinished(2000);
        }
        *report = QString::fromUtf8(script.readAll()).trimmed();
        return ended && script.exitCode() == 0;
    }

private:
    static constexpr const char *kLauncher = "/usr/libexec/at-spi-bus-launcher";
    QProcess m_server;
    QProcess m_launcher;
    std::unique_ptr<PrivateBus> m_bus;
    QString m_display;
};

#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <cstdlib>

// A session bus of the test's own (never the user's): a dbus-daemon with a minimal
// configuration that activates no services, listening in the test's private folder.
// The address is put into DBUS_SESSION_BUS_ADDRESS; set it up before the first use of
// the session bus in the process. Its limits are those of a user's session bus, whose
// configuration lifts the daemon's low defaults (32 MiB a message, 128 calls waiting for
// their replies).
class PrivateBus
{
public:
    PrivateBus()
    {
        const QString dir = QDir::homePath() + QStringLiteral("/bus");
        QDir().mkpath(dir);
        const QString config = dir + QStringLiteral("/session.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                       "<auth>EXTERNAL</auth>"
                       "<limit name=\"max_incoming_bytes\">1000000000</limit>"
                       "<limit name=\"max_outgoing_bytes\">1000000000</limit>"
                       "<limit name=\"max_message_size\">1000000000</limit>"
                       "<limit name=\"max_replies_per_connection\">50000</limit>"
                       "<policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(dir)
                       .toUtf8());
        file.close();
        // Its complaints go straight to the test's output: a pipe nobody empties while the
        // test waits would stop the daemon at its next one.
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        // A loaded machine may take seconds to start it.
        if (!m_daemon.waitForStarted(30000) || !m_daemon.waitForReadyRead(30000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        setenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8().constData(), 1);
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }
    const QString &address() const { return m_address; }
    qint64 daemonPid() const { return m_daemon.processId(); }

private:
    QProcess m_daemon;
    QString m_address;
};

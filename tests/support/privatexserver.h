#pragma once

#include "endprogram.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb). It takes a display number no one uses and writes it
// once it accepts clients: a number chosen here could be taken by a server of another test
// meanwhile. Ended with the object.
class PrivateXServer
{
public:
    explicit PrivateXServer(const QString &screen = QStringLiteral("640x480x24"))
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), screen});
        if (!m_server.waitForStarted(30000))
            return;
        QByteArray written;
        while (!written.contains('\n') && m_server.waitForReadyRead(60000))
            written += m_server.readAllStandardOutput();
        bool isNumber = false;
        const int display = written.trimmed().toInt(&isNumber);
        if (isNumber)
            m_display = display;
    }
    ~PrivateXServer() { EndProgram::end(m_server, 5000); }
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    // -1 when the server did not start.
    int display() const { return m_display; }
    QString name() const { return QStringLiteral(":%1").arg(m_display); }

private:
    QProcess m_server;
    int m_display = -1;
};

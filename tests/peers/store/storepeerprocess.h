#pragma once

// The loopback store in a process of its own (typarium-storepeer), as a store on another
// machine is: it shares no event loop, no thread and no buffer with the application. Its
// reports are read as the test's events turn. Tests only.
#include "waituntil.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

#include <map>

class StorePeerProcess
{
public:
    // Empty when the store listens (and this process trusts its certificate); else why not.
    QString start(const QString &program)
    {
        const QString certificate = m_dir.filePath(QStringLiteral("store.pem"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readReports(); });
        m_process.start(program, {certificate});
        if (!m_process.waitForStarted(30000))
            return QStringLiteral("the store peer did not start: ") + m_process.errorString();
        if (!waitUntil([this] { return !m_url.isEmpty() || m_process.state() == QProcess::NotRunning; }, 60000)
            || m_url.isEmpty())
            return QStringLiteral("the store peer did not listen");
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(certificate));
        QSslConfiguration::setDefaultConfiguration(configuration);
        return {};
    }

    ~StorePeerProcess()
    {
        // Its input closed, it ends; a peer that does not is ended.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QString url() const { return m_url; }

    // Sends a command and waits until the store has carried it out.
    bool command(const QByteArray &line)
    {
        const int before = m_done;
        m_process.write(line + '\n');
        return waitUntil([&] { return m_done > before; }, 15000);
    }

    int requestsWithCode(int code) const
    {
        const auto found = m_requests.find(code);
        return found == m_requests.end() ? 0 : found->second;
    }
    QStringList cart() const { return m_cart; }
    int heldRequestsClosed() const { return m_heldClosed; }

private:
    void readReports()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            const qsizetype space = line.indexOf(' ');
            const QByteArray kind = line.left(space), value = space < 0 ? QByteArray() : line.mid(space + 1);
            if (kind == "ready")
                m_url = QString::fromUtf8(value);
            else if (kind == "request")
                ++m_requests[value.toInt()];
            else if (kind == "cart")
                m_cart = QString::fromUtf8(value).split(QLatin1Char(','), Qt::SkipEmptyParts);
            else if (kind == "held-closed")
                m_heldClosed = value.toInt();
            else if (kind == "done")
                ++m_done;
        }
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_url;
    std::map<int, int> m_requests;
    QStringList m_cart;
    int m_heldClosed = 0;
    int m_done = 0;
};

/*
 * Opens the printer settings by trying the desktop program first, then the printing service's web
 * page, and otherwise explains the failure. The function open drives this: webPage works out the
 * address from CUPS_SERVER, and answers tests it before a browser is sent there.
 */
#include "platform/printersettings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

namespace PrinterSettings {

namespace {

constexpr int kCupsPort = 631;
// A printing service on this computer or the local network answers at once.
constexpr int kConnectTimeoutMs = 1500;

bool answers(const QUrl &page)
{
    // Only the connection is tried and no request is sent; the calling thread blocks until it
    // succeeds, fails or times out.
    QTcpSocket socket;
    socket.connectToHost(page.host(), quint16(page.port(kCupsPort)));
    const bool connected = socket.waitForConnected(kConnectTimeoutMs);
    socket.abort();
    return connected;
}

} // namespace

QUrl webPage()
{
    QUrl page;
    page.setScheme(QStringLiteral("http"));
    page.setHost(QStringLiteral("localhost"));
    page.setPort(kCupsPort);
    page.setPath(QStringLiteral("/"));
    const QString server = qEnvironmentVariable("CUPS_SERVER").trimmed();
    // A value starting with a slash names a local socket, which a browser cannot open, so the
    // localhost page stands.
    if (server.isEmpty() || server.startsWith(QLatin1Char('/')))
        return page;
    // "host", "host:port", "[v6]:port"
    const QUrl named(QStringLiteral("http://") + server);
    // Only host and port are taken over: "printhost:8631" gives port 8631 on printhost, and
    // "printhost" alone gives 631.
    if (named.isValid() && !named.host().isEmpty()) {
        page.setHost(named.host());
        page.setPort(named.port(kCupsPort));
    }
    return page;
}

Opened open(QString *why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("system-config-printer"));
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
        return Opened::Program;
    const QUrl page = webPage();
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // The tests run left to right, so without xdg-open there is no wait for a connection.
    if (!opener.isEmpty() && answers(page) && QProcess::startDetached(opener, {page.toString()}))
        return Opened::WebPage;
    if (why)
        *why = QCoreApplication::translate(
                   "Print", "No printer settings could be opened: the program \u201Csystem-config-printer\u201D "
                            "is not installed, and the printing service does not answer at %1. Install the "
                            "program, or start the printing service (CUPS), and try again.")
                   .arg(page.toString());
    return Opened::Nothing;
}

} // namespace PrinterSettings

/*
 * Keeps a separate transport for each logged-in server and fetches font previews over it.
 * noteSession puts a transport into the shared table or takes it out as the session's state
 * changes. previewForFont finds the transport through the font's container, sends the facts built
 * by factsForFont and hands the returned bytes to decodePreview. The table is shared between
 * threads, so m_lock covers each access to it, but it is not held while a request waits for the
 * server.
 */
#include "server/session/vlserverpreviews.h"

#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/session/vlserversession.h"

#include <cmath>

VLServerPreviews &VLServerPreviews::shared()
{
    static VLServerPreviews previews;
    return previews;
}

void VLServerPreviews::noteSession(VLServerSession &session)
{
    const SpecialSet *server = session.serverItem().get();
    if (!server)
        return;
    VLSocketController &own = session.socketController();
    if (!session.isConnected() || !session.isLoggedIn() || !own.hasValidAddress()) {
        forgetServer(server);
        return;
    }
    const QString address = own.address();
    const unsigned short port = own.port();
    const std::string sessionId = own.clientInformation()->stringForKey("sessionId");
    {
        std::lock_guard guard(m_lock);
        // The stored transport stays as long as address, port and session key are unchanged, so
        // repeated notes for the same login cost no new connection. A change in one of the three
        // leads to a new transport below.
        const auto known = m_transports.value(server);
        if (known && known->address() == address && known->port() == port
            && known->clientInformation()->stringForKey("sessionId") == sessionId)
            return;
    }
    // No session behind it: a preview that fails changes nothing but its own row.
    auto transport = std::make_shared<VLSocketController>(nullptr);
    transport->connectWithHostnameOrIP(address, port, false);
    transport->clientInformation()->setStringForKey(sessionId, "sessionId");
    std::lock_guard guard(m_lock);
    // Replacing an entry drops only the table's reference. A worker that got the old transport
    // from transportFor keeps it alive through its own shared_ptr until its request ends.
    m_transports.insert(server, std::move(transport));
}

void VLServerPreviews::forgetServer(const SpecialSet *server)
{
    std::lock_guard guard(m_lock);
    m_transports.remove(server);
}

std::shared_ptr<VLSocketController> VLServerPreviews::transportFor(const SpecialSet *server) const
{
    std::lock_guard guard(m_lock);
    return m_transports.value(server);
}

VLPreviewFacts VLServerPreviews::factsForFont(const Font &font, const Settings &settings)
{
    VLPreviewFacts facts;
    facts.containerId = static_cast<long long>(font.containerID());
    facts.style = font.style().toStdString();
    facts.psName = font.psName().toStdString();
    facts.fullName = font.fullName().toStdString();
    facts.familyName = font.family().toStdString();
    facts.uniqueName = font.uniqueName().toStdString();
    facts.previewOnly = font.canOnlyPreviewButNotDownload();
    // The server counts its display types the other way round.
    facts.previewType = settings.displayType == 1 ? 2 : settings.displayType == 2 ? 1 : 0;
    facts.text = settings.lines.join(QLatin1Char('\n')).toStdString();
    facts.tracking = settings.trackingEnabled;
    // Tracking counts in thousandths of the font size: 50 at size 24 gives 50 * 24 / 1000 = 1.2,
    // cut to 1. The height below is rounded instead, so 12.6 becomes 13.
    facts.trackingValue = int(double(settings.tracking) * settings.fontSize / 1000.0);
    facts.height = int(std::lround(settings.fontSize));
    return facts;
}

std::optional<QImage> VLServerPreviews::previewForFont(const Font &font, const Settings &settings, QString *reason)
{
    const FontContainerPtr container = font.container();
    const std::shared_ptr<VLSocketController> transport
        = container ? transportFor(container->serverItem()) : nullptr;
    // A font without a container and a server without an entry both end here. nullopt says that no
    // request was sent, while the null images further down mean that the attempt failed.
    if (!transport) {
        if (reason)
            *reason = QStringLiteral("The font's server is not logged in");
        return std::nullopt;
    }
    std::string error;
    const std::optional<std::string> png = transport->previewImageForFont(factsForFont(font, settings), &error);
    if (!png) {
        if (reason)
            *reason = QString::fromStdString(error);
        qInfo("Font server preview of \"%s\": %s", qPrintable(font.fullName()), error.c_str());
        return QImage();
    }
    QString why;
    QImage image = decodePreview(*png, &why);
    if (image.isNull()) {
        qWarning("Font server preview of \"%s\": %s", qPrintable(font.fullName()), qPrintable(why));
        if (reason)
            *reason = why;
    }
    return image;
}

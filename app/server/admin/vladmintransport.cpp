#include "server/admin/vladmintransport.h"

#include "server/connection/vlcallerwait.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserversession.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

std::shared_ptr<VLAdminTransport> VLAdminTransport::forSession(VLServerSession *session)
{
    return std::make_shared<VLSessionAdminTransport>(session);
}

std::shared_ptr<VLXMLParser> VLAdminTransport::send(int code, const std::function<void(VLData &)> &fill)
{
    VLAppInformation *information = clientInformation();
    if (!information)
        return nullptr;
    VLXMLCreator request(code, information);
    if (fill)
        fill(*request.data());
    return send(request);
}

std::shared_ptr<VLXMLParser> VLAdminTransport::sendOrAlert(int code, const std::function<void(VLData &)> &fill)
{
    std::shared_ptr<VLXMLParser> reply = send(code, fill);
    if (reply && reply->statusCode() == 1)
        return reply;
    showFailure(reply);
    return nullptr;
}

void VLAdminTransport::showFailure(const std::shared_ptr<VLXMLParser> &reply)
{
    VLServerAlertController::sharedController().alertWithResponse(reply, nullptr);
}

VLSessionAdminTransport::VLSessionAdminTransport(VLServerSession *session) : m_session(session) {}

VLSessionAdminTransport::~VLSessionAdminTransport() = default;

VLAppInformation *VLSessionAdminTransport::clientInformation()
{
    return m_session ? m_session->socketController().clientInformation() : nullptr;
}

std::shared_ptr<VLXMLParser> VLSessionAdminTransport::send(const VLXMLCreator &request)
{
    if (!m_session)
        return nullptr;
    VLSocketController &socket = m_session->socketController();
    return VLCallerWait::run([&socket, &request] { return socket.sendRequest(request); });
}

QString VLSessionAdminTransport::currentUserId() const
{
    return m_session ? m_session->currentUserId() : QString();
}

bool VLSessionAdminTransport::versionIsAtLeast(int minor, quint64 build) const
{
    if (!m_session)
        return false;
    return minor >= 9 ? m_session->versionIsAtLeast_1_9_andBuildNumber(build)
                      : m_session->versionIsAtLeast_1_8_andBuildNumber(build);
}

QString VLSessionAdminTransport::databaseIdentifier() const
{
    return m_session ? m_session->databaseIdentifier() : QString();
}

bool VLSessionAdminTransport::isLoggedIn() const
{
    return m_session && m_session->isLoggedIn();
}

VLSocketController *VLSessionAdminTransport::socketController()
{
    return m_session ? &m_session->socketController() : nullptr;
}

VLAppInformation *VLSocketAdminTransport::clientInformation()
{
    return m_socket.clientInformation();
}

std::shared_ptr<VLXMLParser> VLSocketAdminTransport::send(const VLXMLCreator &request)
{
    return VLCallerWait::run([this, &request] { return m_socket.sendRequest(request); });
}

QString VLSocketAdminTransport::databaseIdentifier() const
{
    return m_socket.databaseIdentifier();
}

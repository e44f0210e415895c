#include "server/admin/vladmintransport.h"

#include "server/connection/vlcallerwait.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserversession.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

void VLAdminTransport::showFailure(const std::shared_ptr<VLXMLParser> &reply)
{
    VLServerAlertController::sharedController().alertWithResponse(reply, nullptr);
}

VLAppInformation *VLSessionAdminTransport::clientInformation()
{
    return m_session.socketController().clientInformation();
}

std::shared_ptr<VLXMLParser> VLSessionAdminTransport::send(const VLXMLCreator &request)
{
    VLSocketController &socket = m_session.socketController();
    return VLCallerWait::run([&socket, &request] { return socket.sendRequest(request); });
}

QString VLSessionAdminTransport::currentUserId() const
{
    return m_session.currentUserId();
}

bool VLSessionAdminTransport::versionIsAtLeast(int minor, quint64 build) const
{
    return minor >= 9 ? m_session.versionIsAtLeast_1_9_andBuildNumber(build)
                      : m_session.versionIsAtLeast_1_8_andBuildNumber(build);
}

QString VLSessionAdminTransport::databaseIdentifier() const
{
    return m_session.socketController().databaseIdentifier();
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

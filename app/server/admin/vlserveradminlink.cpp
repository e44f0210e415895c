#include "server/admin/vlserveradminlink.h"

#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlserversession.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <QPointer>

VLServerAdminLink VLServerAdminLink::forSession(VLServerSession *session)
{
    VLServerAdminLink link;
    if (!session)
        return link;
    link.transport = &session->socketController();
    link.server = session->controller();
    link.databaseIdentifier = session->databaseIdentifier().toStdString();
    QPointer<VLServerSession> guard(session);
    link.isLoggedIn = [guard] { return guard && guard->isLoggedIn(); };
    return link;
}

std::shared_ptr<VLXMLParser> VLServerAdminLink::send(int code, const std::function<void(VLData &)> &fill) const
{
    if (!transport)
        return nullptr;
    VLXMLCreator request(code, transport->clientInformation());
    if (fill)
        fill(*request.data());
    return transport->sendRequest(request);
}

std::shared_ptr<VLXMLParser> VLServerAdminLink::sendOrAlert(int code, const std::function<void(VLData &)> &fill) const
{
    std::shared_ptr<VLXMLParser> reply = send(code, fill);
    if (reply && reply->statusCode() == 1)
        return reply;
    alert(reply);
    return nullptr;
}

void VLServerAdminLink::alert(const std::shared_ptr<VLXMLParser> &reply) const
{
    VLServerAlertController::sharedController().alertWithResponse(reply, server);
}

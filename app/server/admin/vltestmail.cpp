/*
 * Asks the server to send a test mail and tells the user the outcome in a prompt. send() checks
 * the address locally first, so a malformed one costs no request, then sorts the reply into
 * success, a mail failure that carries its own text, and the rest, which the transport reports.
 */
#include "server/admin/vltestmail.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlparser.h"

namespace VLTestMail {

bool acceptsAddress(const QString &address)
{
    if (isValidEmailAddress(address))
        return true;
    Prompt::current().alert(localizedString("Error"),
                            localizedString("Please enter a valid destination e-mail address for the test mail."),
                            {localizedString("OK")}, Prompt::Style::Warning);
    return false;
}

Result send(VLAdminTransport &transport, const QString &address)
{
    if (!acceptsAddress(address))
        return Result::InvalidAddress;
    const QStringList ok = {localizedString("OK")};
    const std::shared_ptr<VLXMLParser> reply =
        transport.send(1203, [&](VLData &data) { data.setStringForKey(address.toStdString(), "email"); });
    // The reply can be null, so it is tested before its status is read.
    if (reply && reply->statusCode() == 1) {
        Prompt::current().alert(localizedString("Success"),
                                localizedString("Test mail successfully sent.\nPlease check your e-mail account "
                                                "to verify receipt of the message."),
                                ok, Prompt::Style::Informational);
        return Result::Sent;
    }
    // Error 1500 brings a description fit to show; a null reply or another code goes to
    // showFailure().
    if (reply && reply->errorCode() == 1500)
        Prompt::current().alert(localizedString("Error"), QString::fromStdString(reply->errorDescription()), ok,
                                Prompt::Style::Warning);
    else
        transport.showFailure(reply);
    return Result::Failed;
}

} // namespace VLTestMail

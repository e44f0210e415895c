#pragma once
// What the administration controllers of a font server need of its session: the transport
// that sends their requests, the server the error alerts name, and whether the user is still
// logged in. Kept small so that the controllers run headless against any transport.

#include <functional>
#include <memory>
#include <string>

class VLData;
class VLServerController;
class VLServerSession;
class VLSocketController;
class VLXMLParser;

struct VLServerAdminLink
{
    VLSocketController *transport = nullptr;
    const VLServerController *server = nullptr;
    std::string databaseIdentifier;
    std::function<bool()> isLoggedIn;

    static VLServerAdminLink forSession(VLServerSession *session);

    bool loggedIn() const { return !isLoggedIn || isLoggedIn(); }
    // One request with the body that fill writes; the reply as it came (null when none).
    std::shared_ptr<VLXMLParser> send(int code, const std::function<void(VLData &)> &fill = {}) const;
    // The same, judged: the reply when its status is 1, else null after the server's alert.
    std::shared_ptr<VLXMLParser> sendOrAlert(int code, const std::function<void(VLData &)> &fill = {}) const;
    void alert(const std::shared_ptr<VLXMLParser> &reply) const;
};

#pragma once
// The one place where what a font server said about a failed request reaches the screen.

#include <QString>

#include <memory>

class VLXMLParser;
class VLServerController;

class VLServerAlertController
{
public:
    static VLServerAlertController &sharedController();

    // Shows the reply's error description in an alert on the main thread and waits until it
    // is closed; true when an alert was shown. No reply (the connection was lost and handled)
    // and error code 20 (the session handles it) show nothing. Callable from any thread.
    bool alertWithResponse(const std::shared_ptr<VLXMLParser> &reply, const VLServerController *server);
    void _runAlertPanelWithServerErrorMessage(const QString &message);

private:
    VLServerAlertController() = default;
};

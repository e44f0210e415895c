#pragma once

// What the older Photoshop hosts offer the legacy plug-in beyond the documents: their
// locale, the action system's notifications and events, the message alert and the dialog
// manager that runs the plug-in's dialogs.

#include "host/photoshophost.h"

#include <string>

namespace TPX::Photoshop::Legacy {

class MissingFontsDialog;
class ReplaceDialog;

class ILegacyHost : public Host::IHost
{
public:
    // The host's locale text, such as "de_DE".
    virtual std::string locale() const = 0;
    // Plays the plug-in's own automation event silently: the host then calls its "Do It".
    virtual Host::HostError playEvent(const std::string &eventKey) = 0;
    virtual void messageAlert(const std::string &text) = 0;
    // Runs the dialog modally: shows its rows and items, hands the user's clicks and a tick
    // every second to it, and returns once it ended (with its end item).
    virtual int runModal(MissingFontsDialog &dialog, const std::string &title, int resource) = 0;
    // The same for the replace dialog, shown over it.
    virtual int runReplaceModal(ReplaceDialog &dialog, const std::string &title, int resource) = 0;
};

} // namespace TPX::Photoshop::Legacy

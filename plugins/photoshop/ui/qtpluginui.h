#pragma once

#include "typariumplugin.h"

#include <string>
#include <vector>

namespace TPX::Photoshop {

// The plug-in's windows in Qt, inside the host's process. With a script, the dialogs are
// answered by it instead of the user, for hosts that run unattended.
class QtPluginUi final : public IPluginUi
{
public:
    // `unattended`: a script answers the dialogs (an empty one cancels them) and boxes are
    // only reported.
    QtPluginUi(Host::IHost &host, bool unattended, std::vector<std::string> script);

    // The user-interface application object of the process (made once, kept for the
    // process) and the dialogs' translation (installed once).
    static void ensureApplication();

    void startupError(const std::string &text) override;
    bool runMissingFontsDialog(TPXFontList &fonts, ReplacementMap &replacements, bool offerReplace) override;

private:
    Host::IHost &m_host;
    bool m_unattended;
    std::vector<std::string> m_script;
};

} // namespace TPX::Photoshop

#pragma once

// The plug-in's flow: the fonts of a document the host opens are asked of the main
// application, which activates what its library holds; the missing-fonts dialog shows while
// fonts stay missing.

#include "host/photoshophost.h"
#include "wexelfontsuite.h"

#include <string>
#include <vector>

namespace TPX::Photoshop {

// The windows of the flow, so that the flow itself runs without a user interface.
class IPluginUi
{
public:
    virtual ~IPluginUi() = default;
    // The "Startup Error" box with this text.
    virtual void startupError(const std::string &text) = 0;
    // Runs the missing-fonts dialog over the fonts; true when it was accepted, with the
    // replacements the user chose. Replace is offered only when `offerReplace` is set.
    virtual bool runMissingFontsDialog(TPXFontList &fonts, ReplacementMap &replacements, bool offerReplace) = 0;
};

class TypariumPlugin
{
public:
    TypariumPlugin(Host::IHost &host, IPluginUi &ui);
    ~TypariumPlugin();

    int StartupPlugin();
    int ShutdownPlugin();

    // One entry per name: the name split at "-" into family and style when it has exactly
    // two parts, else the whole name as family and "Regular".
    static TPXFontList fontInfosFromNames(const std::vector<std::string> &names);

    // The filter-file run on one file; what the host is told is always "cannot open", so that
    // it opens the file itself.
    void filterFile(const std::string &path);
    // The automation path: the fonts of the open documents.
    Host::HostError Notify();
    // Asks for the missing fonts and shows the dialog while fonts stay missing. The list is
    // emptied on the dialog path.
    int processFonts(TPXFontList &fonts);

    static bool alreadyLoaded();

private:
    // The replacements of a document the host opens only after the filter-file answer: they
    // are applied once the host tells that it opened it.
    bool awaitDocumentOpened();
    static void documentOpened(void *);

    Host::IHost &m_host;
    IPluginUi &m_ui;
    bool m_openingDocument = false;
};

} // namespace TPX::Photoshop

// The plug-in of the older hosts: the same flow, with the dialogs laid out as their own
// dialog manager draws them.
#include "typariumplugin.h"

extern "C" __attribute__((visibility("default"))) TPX::Illustrator::IIllustratorPlugin *
TpxCreateIllustratorPlugin(TPX::Illustrator::IIllustratorHost *host, int interfaceVersion)
{
    if (!host || interfaceVersion != TPX::Illustrator::kInterfaceVersion)
        return nullptr;
    return new TPX::Illustrator::TypariumPlugin(host, &TPX::Illustrator::runLegacyMissingFontsDialog);
}

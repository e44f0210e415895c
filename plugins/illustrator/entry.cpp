// The plug-in of the current hosts: its missing-fonts dialog is the one the Photoshop
// plug-in shows.
#include "typariumplugin.h"

extern "C" __attribute__((visibility("default"))) TPX::Illustrator::IIllustratorPlugin *
TpxCreateIllustratorPlugin(TPX::Illustrator::IIllustratorHost *host, int interfaceVersion)
{
    if (!host || interfaceVersion != TPX::Illustrator::kInterfaceVersion)
        return nullptr;
    return new TPX::Illustrator::TypariumPlugin(host, &TPX::Illustrator::runMissingFontsDialog);
}

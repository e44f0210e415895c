// The legacy plug-in's one entry as the host calls it.
#include "legacyplugin.h"

#include <iostream>

extern "C" __attribute__((visibility("default"))) int AutoPluginMain(const char *selector,
                                                                    TPX::Photoshop::Legacy::LegacyRecord *record)
{
    // Nothing thrown may reach the host.
    try {
        return TPX::Photoshop::Legacy::TypariumPlugin::message(selector ? selector : "", record);
    } catch (const std::exception &e) {
        std::cerr << e.what() << std::endl;
    } catch (...) {
        std::cerr << "unknown error occured during plugin operation" << std::endl;
    }
    return TPX::Photoshop::Legacy::kBadParameter;
}

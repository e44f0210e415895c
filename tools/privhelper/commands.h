#pragma once

#include "protocol.h"
#include "safefs.h"

#include <string>
#include <vector>

// The fixed commands of the privileged helper. Each is validated here; nothing else runs.
namespace privhelper {

struct Config
{
    // Package-owned system fonts: only files no package owns are cleaned.
    std::string systemFontFolder = "/usr/share/fonts";
    // The administrator's own fonts for all users: cleaned whole.
    std::string localFontFolder = "/usr/local/share/fonts";
    // What the package lists name paths as; the two font folders' logical places.
    std::string logicalSystemFontFolder = "/usr/share/fonts";
    std::string systemCacheFolder = "/var/cache/fontconfig";
    std::string rulesFolder = "/etc/polkit-1/rules.d";
    std::string dpkgFolder = "/var/lib/dpkg";
    std::string cacheTool = "/usr/bin/fc-cache";
    // Where the helper is installed, as the polkit rule names it.
    std::string helperPath;
    // The invoking user's home; empty for the user database's.
    std::string homeOverride;
};

// Name of the rule file that holds a user's administrator-free mode.
std::string adminFreeRuleName(const std::string &userName);

int run(const Config &config, const safefs::User &user, const std::vector<std::string> &args);

} // namespace privhelper

#pragma once

#include "safefs.h"

#include <string>
#include <vector>

// The fixed commands of the privileged helper. Each is validated here; nothing else runs.
namespace privhelper {

// Exit statuses. pkexec keeps 126 and 127 for itself (dismissed, not authorized).
enum Status : int {
    Ok = 0,
    Usage = 2,           // no command, an unknown command or wrong arguments
    NotPermitted = 3,    // not root, or no valid invoking user
    BackupFailed = 4,    // the backup could not be made: nothing was removed
    RemoveFailed = 5,    // backed up, but some entries could not be removed
    ToolFailed = 6,      // the cache tool failed or could not be started
    WriteFailed = 7,     // a rule or list could not be written
    UnsafePath = 8,      // a folder that must be trusted is missing or a link
    Unsupported = 9,     // a command with nothing to act on on this system
};

enum Command : int {
    SetAdminFreeMode = 100,
    CleanSystemFontFolders = 101,
    RemoveSystemFontCaches = 102,
    CleanFoldersAndCaches = 103,
    RemoveApplicationFontCaches = 104,
    ListSystemFontCaches = 105,
};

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

// The polkit action every helper run goes through; the rule of the administrator-free mode
// grants it without a password for every command except 100.
constexpr const char *kPolkitAction = "com.velmora.Typarium.privhelper";

// Name of the rule file that holds a user's administrator-free mode.
std::string adminFreeRuleName(const std::string &userName);

int run(const Config &config, const safefs::User &user, const std::vector<std::string> &args);

} // namespace privhelper

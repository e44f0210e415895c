#pragma once

// What the application and the privileged helper agree on: command numbers, exit statuses,
// the polkit action and the name of the administrator-free rule. Plain C++ for both sides.
namespace privhelper {

enum Command : int {
    SetAdminFreeMode = 100,          // "1" on, "0" off
    CleanSystemFontFolders = 101,    // no arguments; prints the backup folder
    RemoveSystemFontCaches = 102,    // no arguments
    CleanFoldersAndCaches = 103,     // 101, then 102
    RemoveApplicationFontCaches = 104,
    ListSystemFontCaches = 105,      // no arguments; prints an XML property list
};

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

// Every command has a polkit action of its own, which pkexec picks by the command text (the
// helper's first argument): an authorization kept for one command (listing the caches) never
// covers another (cleaning them). The rule of the administrator-free mode grants the actions
// of 101, 102, 103 and 105, never that of 100. Empty for a command without an action.
inline const char *polkitActionForCommand(int command)
{
    switch (command) {
    case SetAdminFreeMode: return "com.velmora.Typarium.privhelper.adminfree";
    case CleanSystemFontFolders: return "com.velmora.Typarium.privhelper.cleanfolders";
    case RemoveSystemFontCaches: return "com.velmora.Typarium.privhelper.clearcaches";
    case CleanFoldersAndCaches: return "com.velmora.Typarium.privhelper.cleanall";
    case ListSystemFontCaches: return "com.velmora.Typarium.privhelper.listcaches";
    default: return "";
    }
}
// The rule file of a user's administrator-free mode: prefix, user name, suffix.
inline constexpr const char *kAdminFreeRulePrefix = "49-typarium-adminfree-";
inline constexpr const char *kAdminFreeRuleSuffix = ".rules";

} // namespace privhelper

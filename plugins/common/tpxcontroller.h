#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TPX {

// Finding and starting the main application, and its protocol version.
class TPXController
{
public:
    // 0, `found` telling whether the application holds its bus name.
    static int FindTypariumProcess(bool &found);
    // 2 when the application runs (it ran, or the command started it and it took its bus name
    // within 15 seconds), else 0. The command is an argument list, run without a shell.
    static int LaunchTyparium(const std::vector<std::string> &command);
    // As above with the configured command, else the desktop entry's, else "typarium".
    static int LaunchTyparium();
    static int CheckRunningVersion() { return 0; }
    // <0, 0 or >0 as version a is lower, equal or higher, by major then minor number;
    // texts that are no versions compare as texts.
    static int CompareTPXVersion(std::string a, std::string b);
    static bool separateVersion(const std::string &text, uint32_t &major, uint32_t &minor);
    // True when the version reaches the required one (major, then minor).
    static bool checkForNeededProtocolVersion(const std::string &version, uint32_t requiredMajor,
                                              uint32_t requiredMinor);

    // The command that starts the application (empty: found as the desktop starts it).
    static void setLaunchCommand(const std::vector<std::string> &command);
    // The argument list of the "com.velmora.Typarium.desktop" entry in the data folders,
    // field codes dropped; empty when there is none.
    static std::vector<std::string> desktopEntryCommand();
    // The Exec value of a desktop entry as an argument list.
    static std::vector<std::string> splitExec(const std::string &exec);
    // How long a launch waits for the application.
    static void setLaunchTimeout(int milliseconds);
};

} // namespace TPX

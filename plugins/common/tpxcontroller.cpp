#include "tpxcontroller.h"

#include "korvel.h"
#include "tpxnotifyhandler.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace TPX {

namespace {

std::mutex commandLock;
std::vector<std::string> configuredCommand;
int launchTimeoutMilliseconds = 15000;

std::string environment(const char *name, const std::string &fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? value : fallback;
}

} // namespace

int TPXController::FindTypariumProcess(bool &found)
{
    found = Bus::applicationIsRunning();
    return 0;
}

void TPXController::setLaunchCommand(const std::vector<std::string> &command)
{
    std::lock_guard guard(commandLock);
    configuredCommand = command;
}

void TPXController::setLaunchTimeout(int milliseconds) { launchTimeoutMilliseconds = milliseconds; }

std::vector<std::string> TPXController::splitExec(const std::string &exec)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size()) {
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == '"') {
            quoted = inArgument = true;
        } else if (c == ' ' || c == '\t') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(current);
    std::vector<std::string> result;
    for (const std::string &argument : arguments) {
        // Field codes stand for files and addresses to open: there are none.
        if (argument.size() == 2 && argument[0] == '%' && argument[1] != '%')
            continue;
        result.push_back(Korvel::replaceAllCopy(argument, "%%", "%"));
    }
    return result;
}

std::vector<std::string> TPXController::desktopEntryCommand()
{
    const std::string home = environment("HOME", "");
    std::vector<std::string> folders{
        environment("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share")};
    for (const std::string &folder :
         Korvel::tokenize(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ":"))
        folders.push_back(folder);
    for (const std::string &folder : folders) {
        if (folder.empty() || folder[0] != '/')
            continue;
        std::ifstream file(folder + "/applications/com.velmora.Typarium.desktop");
        if (!file)
            continue;
        std::string line;
        bool inEntry = false;
        while (std::getline(file, line)) {
            if (!line.empty() && line[0] == '[')
                inEntry = line == "[Desktop Entry]";
            else if (inEntry && line.compare(0, 5, "Exec=") == 0)
                return splitExec(line.substr(5));
        }
    }
    return {};
}

int TPXController::LaunchTyparium(const std::vector<std::string> &command)
{
    bool found = false;
    FindTypariumProcess(found);
    if (found)
        return 2;
    if (command.empty() || command.front().empty() || !Bus::connection())
        return 0;
    std::vector<char *> argv;
    for (const std::string &argument : command)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        Logger::log("TPXController-launch", "cannot start " + command.front());
        return 0;
    }
    // The application outlives this call; its exit status is collected when it comes. A
    // command that failed ends the wait at once (one that handed over to a running instance
    // exits with 0).
    auto failed = std::make_shared<std::atomic<bool>>(false);
    const auto ended = [](int status) { return !(WIFEXITED(status) && WEXITSTATUS(status) == 0); };
    // The host may be short of threads; the exit status is then looked for while waiting,
    // and not collected at all once the wait is over.
    bool waiter = true;
    try {
        std::thread([pid, failed, ended] {
            int status = 0;
            if (waitpid(pid, &status, 0) == pid && ended(status))
                *failed = true;
        }).detach();
    } catch (const std::system_error &) {
        waiter = false;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(launchTimeoutMilliseconds);
    bool reaped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        FindTypariumProcess(found);
        if (found)
            return 2;
        int status = 0;
        if (!waiter && !reaped && waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            *failed = ended(status);
        }
        if (*failed)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    Logger::log("TPXController-launch", "the application did not come up");
    return 0;
}

int TPXController::LaunchTyparium()
{
    std::vector<std::string> command;
    {
        std::lock_guard guard(commandLock);
        command = configuredCommand;
    }
    if (command.empty())
        command = desktopEntryCommand();
    if (command.empty())
        command = {"typarium"};
    return LaunchTyparium(command);
}

bool TPXController::separateVersion(const std::string &text, uint32_t &major, uint32_t &minor)
{
    const std::vector<std::string> pieces = Korvel::tokenize(text, ".");
    if (pieces.empty())
        return false;
    uint32_t value = 0;
    if (!Korvel::safeParse(pieces[0], value))
        return false;
    major = value;
    if (pieces.size() == 1)
        return true;
    if (!Korvel::safeParse(pieces[1], value))
        return false;
    minor = value;
    return true;
}

bool TPXController::checkForNeededProtocolVersion(const std::string &version,
                                                  uint32_t requiredMajor, uint32_t requiredMinor)
{
    uint32_t major = 0, minor = 0;
    if (!separateVersion(version, major, minor))
        return false;
    return std::tie(major, minor) >= std::tie(requiredMajor, requiredMinor);
}

int TPXController::CompareTPXVersion(std::string a, std::string b)
{
    uint32_t aMajor = 0, aMinor = 0, bMajor = 0, bMinor = 0;
    if (!separateVersion(a, aMajor, aMinor) || !separateVersion(b, bMajor, bMinor))
        return a.compare(b);
    if (std::tie(aMajor, aMinor) == std::tie(bMajor, bMinor))
        return 0;
    return std::tie(aMajor, aMinor) < std::tie(bMajor, bMinor) ? -1 : 1;
}

} // namespace TPX

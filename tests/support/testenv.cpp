/*
 * Gives each test case a temporary HOME and environment, and supplies tests with fixture paths,
 * real font packages and probes of the machine. Listener, hooked into googletest by install(),
 * saves variables and locale and makes a ScopedTestHome before a case; afterwards it runs the
 * registered resets while that home still exists, removes it and puts the saved values back.
 * Unpacked packages outlive the homes: they lie in the build's folder, shared between test
 * programs through a lock and a marker file.
 */
#include "testenv.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <memory>
#include <set>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Holds what the constructor sets or unsets; a variable changed there but not listed here would
// stay changed. The count of ten is repeated in the constructor's loop and in the size of m_saved,
// so a new entry must raise both.
static const char *const kVariables[] = {
    "HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
    "XDG_RUNTIME_DIR", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "DBUS_SESSION_BUS_ADDRESS",
    "DBUS_SYSTEM_BUS_ADDRESS"};

ScopedTestHome::ScopedTestHome()
{
    // mkdtemp writes the chosen name over the six X in place, so it needs a writable string of our
    // own.
    std::string pattern = (fs::temp_directory_path() / "typarium-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a private test folder");
    // home(), runtimeDir() and the other folder names are built from m_root, so they are usable
    // only from here on.
    m_root = pattern;

    // The values are copied because setenv below may invalidate what getenv returned. `had` keeps
    // an unset variable apart from an empty one, so the destructor can unset it again.
    for (int i = 0; i < 10; ++i) {
        const char *old = std::getenv(kVariables[i]);
        m_saved[i] = {kVariables[i], old != nullptr, old ? old : ""};
    }

    for (const auto &dir : {home(), dataHome() + "/fonts", configHome() + "/fontconfig/conf.d",
                            cacheHome() + "/fontconfig", m_root + "/home/.local/state",
                            runtimeDir()})
        fs::create_directories(dir);
    // The XDG rules want a runtime folder only its owner can enter (0700); create_directories
    // leaves the mode to the umask.
    fs::permissions(runtimeDir(), fs::perms::owner_all, fs::perm_options::replace);

    // fontconfig reads the system folders and our private user folder, and never writes into
    // /var/cache/fontconfig (we may run as root on CI).
    const std::string fontsConf = m_root + "/fonts.conf";
    // The folder with the xdg prefix is resolved against XDG_DATA_HOME, so it means dataHome() +
    // "/fonts" once that is set below.
    std::ofstream conf(fontsConf);
    conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
         << "<fontconfig>\n"
         << "  <dir>/usr/share/fonts</dir>\n  <dir>/usr/local/share/fonts</dir>\n"
         << "  <dir prefix=\"xdg\">fonts</dir>\n"
         << "  <cachedir>" << cacheHome() << "/fontconfig</cachedir>\n"
         << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
         << "</fontconfig>\n";
    conf.close();

    setenv("HOME", home().c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    setenv("XDG_CONFIG_HOME", configHome().c_str(), 1);
    setenv("XDG_CACHE_HOME", cacheHome().c_str(), 1);
    setenv("XDG_STATE_HOME", (m_root + "/home/.local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir().c_str(), 1);
    setenv("FONTCONFIG_FILE", fontsConf.c_str(), 1);
    unsetenv("FONTCONFIG_PATH");
    // Tests that need a session bus start their own (dbus-run-session).
    if (!std::getenv("TYPARIUM_TEST_KEEP_BUS"))
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Nor does any test reach the machine's system bus: the servers its Avahi announces on the
    // network, and its login manager's shutdown locks, are no business of a test.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + m_root + "/no-system-bus").c_str(), 1);
}

ScopedTestHome::~ScopedTestHome()
{
    // Puts back what this home found, not the user's values as such: a case's home inside the
    // process's one returns HOME to the latter. Nested homes must therefore end in reverse order.
    for (const auto &saved : m_saved) {
        if (saved.had)
            setenv(saved.name.c_str(), saved.value.c_str(), 1);
        else
            unsetenv(saved.name.c_str());
    }
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

namespace TestPaths {

std::string fixturesDir() { return TYPARIUM_FIXTURES_DIR; }
std::string fixture(const std::string &name) { return fixturesDir() + "/" + name; }
// Compares st_dev, the device a file system is mounted from. With `path` on the disk, /dev/shm
// normally differs and is taken; with `path` in /dev/shm that candidate is refused and the
// fixtures folder is tried next. `path` must exist, else the answer is empty.
std::string otherFileSystem(const std::string &path)
{
    struct stat here;
    if (::stat(path.c_str(), &here) != 0)
        return {};
    for (const std::string &candidate : {std::string("/dev/shm"), fixturesDir(), std::string("/var/tmp")}) {
        struct stat there;
        if (::stat(candidate.c_str(), &there) == 0 && S_ISDIR(there.st_mode) && there.st_dev != here.st_dev
            && ::access(candidate.c_str(), W_OK) == 0)
            return candidate;
    }
    return {};
}
std::string sourceFixture(const std::string &name)
{
    return std::string(TYPARIUM_SOURCE_FIXTURES_DIR) + "/" + name;
}
std::string testSource(const std::string &relativePath)
{
    return std::string(TYPARIUM_TESTS_SOURCE_DIR) + "/" + relativePath;
}
std::string fontCorpus()
{
    // A variable set to nothing counts as unset.
    const char *env = std::getenv("TYPARIUM_FONT_CORPUS");
    return env && *env ? env : TYPARIUM_FONT_CORPUS;
}
std::string python() { return TYPARIUM_PYTHON; }

namespace {
// Inside single quotes the shell takes all but the quote itself literally, so that one closes,
// adds an escaped quote and reopens: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace

std::string unpackedPackage(const std::string &package)
{
    const fs::path folder = fs::path(TYPARIUM_PACKAGES_DIR) / package;
    const fs::path root = folder / "root";
    const fs::path done = folder / ".unpacked";
    // The marker is written last, so it stands for a complete tree, and a package already there
    // costs no lock.
    if (fs::exists(done))
        return root.string();
    std::error_code ec;
    fs::create_directories(TYPARIUM_PACKAGES_DIR, ec);
    // Test programs running at once unpack a package once between them.
    const int lock = ::open((fs::path(TYPARIUM_PACKAGES_DIR) / ".lock").c_str(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Blocks until the other program is done. The kernel drops the lock when its holder dies, and
    // O_CLOEXEC keeps the commands started below from holding it on.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        ADD_FAILURE() << "cannot lock " << TYPARIUM_PACKAGES_DIR;
        if (lock >= 0)
            ::close(lock);
        return {};
    }
    // Looked at again under the lock: another program may have unpacked it during the wait.
    if (!fs::exists(done)) {
        // A folder without its marker is left from an interrupted run, and the rename below would
        // fail on a folder that is not empty.
        fs::remove_all(folder, ec);
        // A sibling of the final folder, so that the rename stays within one file system.
        const fs::path work = folder.string() + ".download";
        fs::remove_all(work, ec);
        fs::create_directories(work, ec);
        // apt-get download writes into the working folder; the cd happens in the command's own
        // shell and leaves the test's untouched. The lock is held for up to the ten minutes of the
        // timeout.
        const std::string download = "cd " + shellQuoted(work.string())
                                     + " && timeout 600 apt-get download -qq "
                                     + shellQuoted(package) + " 2>/dev/null";
        std::string deb;
        if (std::system(download.c_str()) == 0) {
            // The file's name carries version and architecture, so it is found by its extension.
            for (const auto &entry : fs::directory_iterator(work, ec))
                if (entry.path().extension() == ".deb")
                    deb = entry.path().string();
        }
        const std::string unpack = "dpkg-deb -x " + shellQuoted(deb) + " "
                                   + shellQuoted((work / "root").string());
        if (!deb.empty() && std::system(unpack.c_str()) == 0) {
            fs::remove(deb, ec);
            // The marker follows the rename; a run stopped between the two starts over at the next
            // call.
            fs::rename(work, folder, ec);
            std::ofstream(done.string()) << package << "\n";
        } else {
            ADD_FAILURE() << "the Debian package " << package << " could not be downloaded and "
                          << "unpacked into " << TYPARIUM_PACKAGES_DIR;
            fs::remove_all(work, ec);
        }
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    // After a failure no marker exists, so the next call tries the download again.
    return fs::exists(done) ? root.string() : std::string();
}

const std::vector<std::string> &corpusPackages()
{
    static const std::vector<std::string> packages{"fonts-noto-color-emoji",
                                                   "fonts-ipafont-gothic", "fonts-terminus-otb",
                                                   "xfonts-terminus"};
    return packages;
}

std::vector<std::string> corpusFolders()
{
    std::vector<std::string> folders{fontCorpus()};
    // A package that could not be had is left out, though its failure already counts against the
    // running test.
    for (const std::string &package : corpusPackages())
        if (const std::string root = unpackedPackage(package); !root.empty())
            folders.push_back(root + "/usr/share/fonts");
    return folders;
}

} // namespace TestPaths

namespace TestProbe {

bool fileExists(const std::string &path)
{
    // With an error code, a path that cannot be examined counts as missing instead of throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

bool hasProgram(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    // For "/usr/bin::/bin" the pieces start at 0, 9 and 10; the one at 9 is empty and skipped.
    // After the last piece `end` is the size, 14, so `start` becomes 15 and the loop ends.
    for (size_t start = 0; start <= rest.size();) {
        const size_t end = std::min(rest.find(':', start), rest.size());
        const std::string candidate = rest.substr(start, end - start) + "/" + name;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool pythonHasModule(const std::string &module)
{
    // The name goes into the Python statement as it is, so pass a plain module name. A missing
    // interpreter also gives a non-zero status and answers false.
    const std::string command =
        TestPaths::python() + " -c 'import " + module + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace TestProbe

namespace TestIsolation {
namespace {

// Variables tests change beside the HOME ones ScopedTestHome keeps.
const char *const kOtherVariables[] = {"TZ", "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES",
                                        "TYPARIUM_RESOURCES_DIR", "TYPARIUM_FONT_CORPUS"};

// A static inside a function exists at its first use, so addReset works even from another file's
// static initializers.
std::vector<std::function<void()>> &resets()
{
    static std::vector<std::function<void()>> list;
    return list;
}

// One object serves all cases, so OnTestStart replaces everything the previous case saved.
// OnTestEnd undoes its steps in the opposite order.
class Listener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override
    {
        m_saved.clear();
        for (const char *name : kOtherVariables) {
            const char *value = std::getenv(name);
            m_saved.push_back({name, value != nullptr, value ? value : ""});
        }
        // A null locale only asks. The answer is copied since a later setlocale may overwrite it.
        const char *locale = std::setlocale(LC_ALL, nullptr);
        m_locale = locale ? locale : "C";
        m_home = std::make_unique<ScopedTestHome>();
    }

    void OnTestEnd(const testing::TestInfo &) override
    {
        resetAsAtRestart();
        m_home.reset();
        for (const auto &saved : m_saved) {
            if (saved.had)
                setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                unsetenv(saved.name.c_str());
        }
        // The C library keeps the zone it last read; this makes it take up the restored TZ.
        tzset();
        std::setlocale(LC_ALL, m_locale.c_str());
    }

    struct Saved { std::string name; bool had; std::string value; };
    std::vector<Saved> m_saved;
    std::string m_locale;
    std::unique_ptr<ScopedTestHome> m_home;
};

} // namespace

void install()
{
    // googletest owns the listener from here and deletes it. A second call would give each case
    // two homes.
    testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

void addReset(std::function<void()> reset)
{
    resets().push_back(std::move(reset));
}

// The list is kept, so a reset runs after every case and perhaps in the middle of one, and must
// bear being repeated. It must not call addReset: a growing vector would invalidate the iterator.
void resetAsAtRestart()
{
    for (auto it = resets().rbegin(); it != resets().rend(); ++it)
        (*it)();
}

} // namespace TestIsolation

namespace Fontconfig {

// Lets fc-scan print the file's path once for each face. The set folds a collection of four faces
// into one entry, and a file without faces prints nothing and drops out. The answer is sorted, not
// in the order of `files`.
std::vector<std::string> filesWithFaces(const std::vector<std::string> &files)
{
    char listPath[] = "/tmp/typarium-fc-scan-XXXXXX";
    const int fd = mkstemp(listPath);
    if (fd < 0)
        return {};
    {
        // The block closes the stream, so the whole list is written before the command reads it.
        std::ofstream list(listPath);
        for (const auto &file : files)
            list << file << "\n";
    }
    close(fd);
    std::set<std::string> read;
    // Splitting at newlines only keeps spaces and quotes in paths intact, and xargs starts fc-scan
    // several times when the list is too long for one command line.
    const std::string command = "xargs -d '\\n' fc-scan --format '%{file}\\n' < '"
                                + std::string(listPath) + "' 2>/dev/null";
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char line[4096];
        while (fgets(line, sizeof line, pipe)) {
            std::string file = line;
            if (!file.empty() && file.back() == '\n')
                file.pop_back();
            read.insert(file);
        }
        pclose(pipe);
    }
    unlink(listPath);
    return std::vector<std::string>(read.begin(), read.end());
}

} // namespace Fontconfig

#pragma once

#include <functional>
#include <string>
#include <vector>

// A private HOME with its own XDG folders and fontconfig configuration, so that no test
// touches the real user's fonts or settings. The test main installs one per process
// and TestIsolation gives every test case one of its own; tests that need another make it.
class ScopedTestHome
{
public:
    ScopedTestHome();
    ~ScopedTestHome();
    ScopedTestHome(const ScopedTestHome &) = delete;
    ScopedTestHome &operator=(const ScopedTestHome &) = delete;

    const std::string &root() const { return m_root; }
    std::string home() const { return m_root + "/home"; }
    std::string dataHome() const { return m_root + "/home/.local/share"; }
    std::string configHome() const { return m_root + "/home/.config"; }
    std::string cacheHome() const { return m_root + "/home/.cache"; }
    std::string runtimeDir() const { return m_root + "/runtime"; }

private:
    std::string m_root;
    struct Saved { std::string name; bool had; std::string value; };
    Saved m_saved[10];
};

namespace TestPaths {
// Fonts made at build time by the scripts in tests/fixtures/.
std::string fixture(const std::string &name);
std::string fixturesDir();
// Committed fixtures in the source tree (tests/fixtures/).
std::string sourceFixture(const std::string &name);
// A file of tests/ in the source tree (scripts the tests run), whatever the working folder.
std::string testSource(const std::string &relativePath);
// Folder of real fonts for the larger runs (default /usr/share/fonts).
std::string fontCorpus();
// The files of a Debian package, unpacked (apt-get download, dpkg-deb -x) into the build's
// own folder once and kept there: a package's fonts without installing it on the machine.
// The root of its tree; empty, with the failure added to the running test, when it could
// not be had.
std::string unpackedPackage(const std::string &package);
// The font packages the corpus holds beside fontCorpus(): a colour emoji face (CBDT/CBLC),
// Japanese faces, and a bitmap font as bitmap-only sfnt (.otb) and X11 files (.pcf.gz).
const std::vector<std::string> &corpusPackages();
// fontCorpus() and the font folders of corpusPackages().
std::vector<std::string> corpusFolders();
// Python with fontTools, for tests that compare with it.
std::string python();
// A writable folder on another file system than the one holding `path` (a memory file
// system, the build's own disk or /var/tmp, whichever differs); empty when there is none.
std::string otherFileSystem(const std::string &path);
}

// What a test needs from the system beyond the build's own dependencies.
namespace TestProbe {
bool fileExists(const std::string &path);
bool hasProgram(const std::string &name);
bool pythonHasModule(const std::string &module);
}

// The files among these that fontconfig's own scanner reads at least one face from: the
// independent count of what an import of them should take in.
namespace Fontconfig {
std::vector<std::string> filesWithFaces(const std::vector<std::string> &files);
}

// Skip the running test, naming the Debian package to install, when it is missing.
#define SKIP_WITHOUT_FILE(path, package)                                                   \
    if (!TestProbe::fileExists(path))                                                      \
    GTEST_SKIP() << (path) << " is missing (Debian package " << (package) << ")"
#define SKIP_WITHOUT_PROGRAM(name, package)                                                \
    if (!TestProbe::hasProgram(name))                                                      \
    GTEST_SKIP() << (name) << " is missing (Debian package " << (package) << ")"
#define SKIP_WITHOUT_PYTHON_MODULE(module, package)                                        \
    if (!TestProbe::pythonHasModule(module))                                               \
    GTEST_SKIP() << "Python module " << (module) << " is missing (Debian package "         \
                 << (package) << ")"

// Run as one program, every test case starts as if in a process of its own: a fresh private
// HOME, the environment and the C locale as they were, and what the program registered reset.
namespace TestIsolation {
// Call once from the test main, after InitGoogleTest.
void install();
// Runs after every test case, before its HOME goes; the last registered runs first.
void addReset(std::function<void()> reset);
// What the program registered reset now, the HOME and environment kept: as a restart of the
// program finds them (a test of the application restarting itself).
void resetAsAtRestart();
}

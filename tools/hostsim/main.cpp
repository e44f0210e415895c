// typarium-hostsim: plays a host application for a plug-in core.
//
//   typarium-hostsim --install-hosts       makes the folders of every host it plays
//   typarium-hostsim --host indesign ...   (see layouthost.cpp)
//   typarium-hostsim --host photoshop ...   (see photoshophost.cpp)
//   typarium-hostsim --host illustrator ... (see illustratorhost.cpp)
//   typarium-hostsim [--core LIBRARY] [--signature 8BIM] [--class TPS9]
//                    [--launch PROGRAM [ARGUMENT...] --] [--wait MILLISECONDS] DOCUMENT
//
// DOCUMENT lists the fonts the document uses, one PostScript name a line, optionally
// followed by a tab and the type (T1, TT, OT_T1, OT_TT); "#" starts a comment line. The
// simulator "opens" it, lets the plug-in ask for what fontconfig does not list, then gives
// the plug-in idle time until --wait passed without a notice, and prints what happened.
#include "host/hostinterface.h"
#include "hostversions.h"
#include "layouthost.h"

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using TPX::Host::DocumentFont;

int typeOf(const std::string &text)
{
    static const char *const names[] = {"T1", "TT", "OT_T1", "OT_TT"};
    for (int i = 0; i < 4; ++i)
        if (text == names[i])
            return i;
    return 4;
}

class SimulatedHost final : public TPX::Host::IHost
{
public:
    std::string signature() const override { return m_signature; }
    std::string eventClass() const override { return m_eventClass; }
    std::vector<std::string> launchCommand() const override { return m_launch; }

    bool hasFont(const DocumentFont &font) override
    {
        // A host reads the font list afresh: fonts come and go while it runs.
        FcInitReinitialize();
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                           reinterpret_cast<const FcChar8 *>(font.psName.c_str()));
        FcObjectSet *objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
        FcFontSet *found = FcFontList(nullptr, pattern, objects);
        const bool has = found && found->nfont > 0;
        if (found)
            FcFontSetDestroy(found);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return has;
    }

    void report(const std::string &line) override { std::cout << line << std::endl; }

    std::string m_signature = "8BIM";
    std::string m_eventClass = "TPS9";
    std::vector<std::string> m_launch;
};

int usage()
{
    std::cerr << "usage: typarium-hostsim [--core LIBRARY] [--signature CODE] [--class CODE]"
                 " [--launch PROGRAM [ARGUMENT...] --] [--wait MILLISECONDS] DOCUMENT\n";
    return 2;
}

bool validCode(const std::string &code) { return code.size() == 4; }

} // namespace

// The other hosts, each in its own file, with the arguments after "--host NAME" (the layout
// host also takes NAME).
int runPhotoshopHost(int argc, char **argv);
int runIllustratorHost(int argc, char **argv);

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--install-hosts") == 0)
        return HostSim::installHosts() ? 0 : 1;
    if (argc > 2 && std::strcmp(argv[1], "--host") == 0 && std::strcmp(argv[2], "indesign") == 0)
        return runLayoutHost(argc - 2, argv + 2);
    if (argc >= 3 && std::strcmp(argv[1], "--host") == 0 && std::strcmp(argv[2], "photoshop") == 0)
        return runPhotoshopHost(argc - 3, argv + 3);
    if (argc > 2 && std::strcmp(argv[1], "--host") == 0 && std::strcmp(argv[2], "illustrator") == 0)
        return runIllustratorHost(argc - 2, argv + 2);
    std::string core = TYPARIUM_DEFAULT_CORE;
    std::string document;
    int waitMilliseconds = 3000;
    SimulatedHost host;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--core" && hasValue) {
            core = argv[++i];
        } else if (argument == "--signature" && hasValue) {
            host.m_signature = argv[++i];
        } else if (argument == "--class" && hasValue) {
            host.m_eventClass = argv[++i];
        } else if (argument == "--wait" && hasValue) {
            waitMilliseconds = std::atoi(argv[++i]);
        } else if (argument == "--launch") {
            while (++i < argc && std::strcmp(argv[i], "--") != 0)
                host.m_launch.push_back(argv[i]);
        } else if (!argument.empty() && argument[0] != '-' && document.empty()) {
            document = argument;
        } else {
            return usage();
        }
    }
    if (document.empty() || !validCode(host.m_signature) || !validCode(host.m_eventClass))
        return usage();

    std::ifstream file(document);
    if (!file) {
        std::cerr << "typarium-hostsim: cannot open " << document << "\n";
        return 1;
    }
    std::vector<DocumentFont> fonts;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        DocumentFont font;
        const std::string::size_type tab = line.find('\t');
        font.psName = line.substr(0, tab);
        if (tab != std::string::npos)
            font.type = typeOf(line.substr(tab + 1));
        fonts.push_back(font);
    }

    void *library = dlopen(core.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "typarium-hostsim: cannot load " << core << ": " << dlerror() << "\n";
        return 1;
    }
    const auto create = reinterpret_cast<TPX::Host::CreatePluginFunction>(
        dlsym(library, TPX::Host::kCreatePluginSymbol));
    TPX::Host::IPlugin *plugin = create ? create(&host, TPX::Host::kInterfaceVersion) : nullptr;
    if (!plugin) {
        std::cerr << "typarium-hostsim: " << core << " is not a plug-in core of this host\n";
        return 1;
    }

    int status = plugin->documentOpened(document, fonts) == 0 ? 0 : 1;
    int notices = 0;
    if (status == 0) {
        // Idle until the library stays quiet for the whole wait.
        while (plugin->idle(waitMilliseconds))
            ++notices;
    }
    const std::vector<std::string> missing = plugin->missingFonts();
    std::cout << "notices: " << notices << std::endl;
    std::cout << "missing:";
    for (const std::string &name : missing)
        std::cout << ' ' << name;
    std::cout << std::endl;
    delete plugin;
    // The core stays loaded: its bus connection may still be referenced by libdbus.
    return status;
}

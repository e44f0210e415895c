// typarium-hostsim --host illustrator: plays the Illustrator host for its plug-in.
//
//   typarium-hostsim --host illustrator [--plugin LIBRARY | --installed] [--legacy]
//                    [--host-version NAME] [--launch PROGRAM [ARGUMENT...] --]
//                    [--locale en_US] [--answers FILE] [--art FILE] DOCUMENT.ai|.pdf
//
// The host asks the plug-in whether it reads DOCUMENT (the plug-in's hook), then "opens" it:
// the document's art comes from --art (lines "layer", "group", "end", "frame FONT[,FONT...]",
// "legacy FONT", "hidden-layer"), the document-opened notice lets the plug-in replace fonts,
// and every text run is printed with its font. The host's fonts are fontconfig's; --answers
// gives the lines that answer the plug-in's windows (see the plug-in's DialogAnswers).
// --legacy plays the older host with the older generation of the plug-in; --installed loads
// the plug-in installed in the host version's plug-in folder instead of the build's.
#include "host/illustratorhost.h"
#include "hostversions.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>

namespace {

using namespace TPX::Illustrator;

// Copies the first value of a property out of the pattern, which owns the text, so the result
// outlives the pattern. A missing property gives an empty string.
std::string fcString(FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch ? reinterpret_cast<char *>(value)
                                                                           : std::string();
}

// The host as the plug-in sees it. runIllustratorHost fills the public members from the command
// line and then drives the plug-in, which calls back into these methods; both sides work on the
// same m_document, so fonts the plug-in replaces there show up in the final printout.
class IllustratorHost final : public IIllustratorHost
{
public:
    std::string locale() const override { return m_locale; }
    std::vector<std::string> launchCommand() const override { return m_launch; }
    std::vector<std::string> dialogAnswers() const override { return m_answers; }
    // std::endl flushes each line, so what was reported before a crash or hang in the plug-in has
    // already been written.
    void report(const std::string &line) override { std::cout << line << std::endl; }
    void progress(int done, int total) override
    {
        std::cout << "progress: " << done << "/" << total << std::endl;
    }
    // Null until the host has "opened" the document, so the plug-in gets none while it starts or
    // checks the file format. The pointer is to the host's own member; the plug-in must not free
    // it.
    Document *currentDocument() override { return m_opened ? &m_document : nullptr; }

    int32_t registerFileFormat(const std::string &name, const std::string &, const std::string &extension,
                               uint32_t) override
    {
        std::cout << "format: " << name << " ." << extension << std::endl;
        return 0;
    }

    int registerNotifier(const std::string &, const std::string &type) override
    {
        // The handle is the position plus one, which leaves 0 free to mean "not registered". The
        // second type registered gets 2.
        m_notifiers.push_back(type);
        return int(m_notifiers.size());
    }

    int notifierOf(const std::string &type) const
    {
        // Turns a type back into the handle given out for it, the first one if the type was
        // registered twice.
        for (std::size_t i = 0; i < m_notifiers.size(); ++i)
            if (m_notifiers[i] == type)
                return int(i + 1);
        return 0;
    }

    bool findFont(const std::string &psName, bool, HostFontInformation &information,
                  std::string &foundName) override
    {
        // The simulated host substitutes nothing: a font is found by its own name or not at all.
        FcInitBringUptoDate();
        FcPattern *pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(psName.c_str()));
        // fontconfig returns only the properties named here, so any property read below has to be
        // in this list.
        FcObjectSet *objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FONTFORMAT, FC_CAPABILITY, FC_FILE, nullptr);
        FcFontSet *found = FcFontList(nullptr, pattern, objects);
        bool has = false;
        if (found && found->nfont > 0) {
            FcPattern *font = found->fonts[0];
            const std::string format = fcString(font, FC_FONTFORMAT);
            const std::string file = fcString(font, FC_FILE);
            // The two answers are independent: a TrueType file with layout tables gets technology
            // 1 and also counts as OpenType, through its "otlayout" capability. The ".otf" ending
            // is the last test and is compared case by case.
            information.technology = format == "TrueType" ? 1 : 0;
            information.isOpenType = format == "CFF" || fcString(font, FC_CAPABILITY).find("otlayout") != std::string::npos
                                     || (file.size() > 4 && file.compare(file.size() - 4, 4, ".otf") == 0);
            information.isActive = true;
            foundName = psName;
            has = true;
        }
        if (found)
            FcFontSetDestroy(found);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return has;
    }

    std::vector<std::string> fontNames() override
    {
        const std::set<std::string> names = currentNames();
        return {names.begin(), names.end()};
    }

    // Makes fontconfig read its fonts afresh and notifies the plug-in only if the set of
    // PostScript names differs from the last one seen.
    int32_t refreshFontList() override
    {
        FcInitReinitialize();
        std::set<std::string> names = currentNames();
        if (names != m_names) {
            // The new names are stored before the notice goes out, so a plug-in that refreshes
            // again from its handler finds no difference and does not set off an endless round.
            m_names = std::move(names);
            std::cout << "host: font list changed" << std::endl;
            if (m_plugin)
                m_plugin->notify(notifierOf(kFontListChangedNotifier));
        }
        return 0;
    }

    // A set, so that fonts sharing a PostScript name count once and two listings can be compared
    // whatever order fontconfig gives.
    std::set<std::string> currentNames()
    {
        std::set<std::string> names;
        FcPattern *pattern = FcPatternCreate();
        FcObjectSet *objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, nullptr);
        if (FcFontSet *fonts = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < fonts->nfont; ++i)
                if (const std::string name = fcString(fonts->fonts[i], FC_POSTSCRIPT_NAME); !name.empty())
                    names.insert(name);
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return names;
    }

    std::string m_locale = "en_US";
    std::vector<std::string> m_launch;
    // Lines from --answers are added after this first one and do not replace it.
    std::vector<std::string> m_answers{"wait 0"};
    std::vector<std::string> m_notifiers;
    std::set<std::string> m_names;
    Document m_document;
    bool m_opened = false;
    IIllustratorPlugin *m_plugin = nullptr;
};

// Empty entries are skipped, so "A,,B" gives A and B. Spaces around a name are kept.
std::vector<std::string> splitNames(const std::string &text)
{
    std::vector<std::string> names;
    std::stringstream in(text);
    for (std::string name; std::getline(in, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

bool readArt(const std::string &path, Document &document)
{
    std::ifstream in(path);
    if (!in)
        return false;
    // The stack of lists being filled: the layer's art at the bottom, then the children of each
    // open group. Items go only into the topmost list, so the lists below do not grow and the
    // pointers into them stay valid.
    std::vector<std::vector<Art> *> open;
    for (std::string line; std::getline(in, line);) {
        std::stringstream words(line);
        std::string word, rest;
        words >> word;
        // Takes the rest of the line after the blanks, so a font name may contain spaces. A line
        // with one word leaves it empty.
        std::getline(words >> std::ws, rest);
        if (word == "layer" || word == "hidden-layer") {
            document.layers.push_back({});
            document.layers.back().readable = word == "layer";
            // Adding a layer may move the earlier ones, so the stack starts over with the new
            // layer alone. That also closes any group still open.
            open = {&document.layers.back().art};
        } else if (open.empty()) {
            continue;
        } else if (word == "group") {
            open.back()->push_back({Art::Group, {}, {}});
            open.push_back(&open.back()->back().children);
        } else if (word == "end" && open.size() > 1) {
            open.pop_back();
        } else if (word == "frame" || word == "legacy") {
            Art art{word == "frame" ? Art::TextFrame : Art::LegacyText, {}, {}};
            // Each font becomes a run of its own with the same filler text, so "frame A,B" makes
            // one frame with two runs.
            for (const std::string &font : splitNames(rest))
                art.runs.push_back({"text", font});
            open.back()->push_back(art);
        }
    }
    return true;
}

void printArt(const std::vector<Art> &art, const std::string &indent)
{
    for (const Art &item : art) {
        // Children are indented by two more spaces: font A prints as "run: A" directly in a layer
        // and as "run:   A" inside one group.
        if (item.type == Art::Group)
            printArt(item.children, indent + "  ");
        for (const TextRun &run : item.runs)
            std::cout << "run:" << indent << (item.type == Art::LegacyText ? " legacy " : " ") << run.fontName
                      << std::endl;
    }
}

// Returns 2 for a wrong command line, while failures to find, load or start the plug-in return 1.
int usage()
{
    std::cerr << "usage: typarium-hostsim --host illustrator [--plugin LIBRARY | --installed] [--legacy]"
                 " [--host-version NAME] [--launch PROGRAM [ARGUMENT...] --]"
                 " [--locale CODE] [--answers FILE] [--art FILE] DOCUMENT\n";
    return 2;
}

} // namespace

// argv[0] is "illustrator"; the host's own options follow.
int runIllustratorHost(int argc, char **argv)
{
    std::string library;
    std::string versionName;
    bool installed = false;
    bool legacy = false;
    std::string document;
    std::string art;
    IllustratorHost host;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but comes last matches no branch for it and, starting with
        // a dash, ends in usage().
        const bool hasValue = i + 1 < argc;
        if (argument == "--plugin" && hasValue) {
            library = argv[++i];
        } else if (argument == "--installed") {
            installed = true;
        } else if (argument == "--legacy") {
            legacy = true;
        } else if (argument == "--host-version" && hasValue) {
            versionName = argv[++i];
        } else if (argument == "--locale" && hasValue) {
            host.m_locale = argv[++i];
        } else if (argument == "--art" && hasValue) {
            art = argv[++i];
        } else if (argument == "--answers" && hasValue) {
            std::ifstream in(argv[++i]);
            if (!in)
                return usage();
            for (std::string line; std::getline(in, line);)
                if (!line.empty() && line[0] != '#')
                    host.m_answers.push_back(line);
        } else if (argument == "--launch") {
            // Takes everything up to "--" as the program and its arguments, options of the host
            // included. A DOCUMENT given after --launch therefore needs the "--" before it.
            while (++i < argc && std::strcmp(argv[i], "--") != 0)
                host.m_launch.push_back(argv[i]);
        } else if (!argument.empty() && argument[0] != '-' && document.empty()) {
            document = argument;
        } else {
            return usage();
        }
    }
    // The art is read only after all options have been taken. --installed and --plugin exclude
    // each other because both say which library to load.
    if (document.empty() || (!art.empty() && !readArt(art, host.m_document)) || (installed && !library.empty()))
        return usage();
    const HostSim::HostVersion *version = HostSim::chooseHost("illustrator", versionName, legacy);
    if (!version)
        return usage();
    // Done before the plug-in is loaded, so its code runs under the host's program name from the
    // start.
    HostSim::becomeHost(*version);
    std::cout << "host: " << version->name << std::endl;
    if (installed) {
        const std::vector<std::string> plugins = HostSim::installedPlugins(*version);
        if (plugins.empty()) {
            std::cerr << "typarium-hostsim: no plug-in is installed in " << HostSim::pluginsFolder(*version) << "\n";
            return 1;
        }
        // The list is in order of name, so with several plug-ins installed the first by name is
        // the one played.
        library = plugins.front();
    } else if (library.empty()) {
        // The chosen version decides the generation, not the --legacy option itself, so a version
        // picked by name gets the build that fits it.
        library = version->legacy ? TYPARIUM_ILLUSTRATOR_LEGACY_PLUGIN : TYPARIUM_ILLUSTRATOR_PLUGIN;
    }
    host.m_document.path = document;
    // The baseline for refreshFontList, taken before any plug-in code runs: fonts the plug-in adds
    // while starting already count as a change.
    host.m_names = host.currentNames();

    // RTLD_NOW resolves all functions at once, so a library with an unresolved one fails here with
    // a message and not in the middle of the run. RTLD_LOCAL keeps its symbols out of later
    // lookups by other libraries.
    void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::cerr << "typarium-hostsim: cannot load " << library << ": " << dlerror() << "\n";
        return 1;
    }
    const auto create = reinterpret_cast<CreateIllustratorPluginFunction>(
        dlsym(handle, kCreateIllustratorPluginSymbol));
    // A library without the entry point and a plug-in that declines this interface version both
    // end in the null check below.
    IIllustratorPlugin *plugin = create ? create(&host, kInterfaceVersion) : nullptr;
    if (!plugin) {
        std::cerr << "typarium-hostsim: " << library << " is not an Illustrator plug-in\n";
        return 1;
    }
    // Set before startup(), so that a font refresh during startup can already notify the plug-in.
    host.m_plugin = plugin;
    if (const int32_t error = plugin->startup()) {
        std::cerr << "typarium-hostsim: the plug-in did not start (" << error << ")\n";
        return 1;
    }
    // Asked while currentDocument() is still null; the answer is only printed, and the document is
    // opened whatever it says.
    const int32_t answer = plugin->checkFileFormat(document);
    std::cout << "check: " << (answer == kUnknownFormatError ? "FMT?" : std::to_string(answer)) << std::endl;
    // The host reads the file itself, then tells the plug-in.
    host.m_opened = true;
    plugin->notify(host.notifierOf(kDocumentOpenedNotifier));
    // Prints the art as the plug-in left it, all layers included, whether marked readable or not.
    printArt(host.m_document.layers.empty() ? std::vector<Art>() : host.m_document.layers.front().art, "");
    for (std::size_t i = 1; i < host.m_document.layers.size(); ++i)
        printArt(host.m_document.layers[i].art, "");
    plugin->shutdown();
    // Cleared between shutdown and delete, so that a font refresh during destruction sends no
    // notice to an object that is going away.
    host.m_plugin = nullptr;
    delete plugin;
    // The core stays loaded: its bus connection may still be referenced by libdbus.
    return 0;
}

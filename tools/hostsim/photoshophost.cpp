// typarium-hostsim --host photoshop: plays Photoshop for the Photoshop plug-in.
//
//   typarium-hostsim --host photoshop [--plugin MODULE | --installed] [--host-version NAME]
//                    [--launch PROGRAM [ARGUMENT...] --]
//                    [--script FILE] [--automation] [--about] [--legacy] [--no-notifications]
//                    FILE.psd...
//
// For each file the host asks the plug-in whether it reads it (the filter-file call), then
// opens it itself: its text layers become the host's documents, one style range per font.
// --automation then plays "Do It" on the open documents. --script answers the plug-in's
// dialogs. At the end the host prints the fonts it still lacks and every text range.
// --legacy plays an older host for the legacy plug-in: it starts the plug-in, opens each
// file and calls the plug-in back for it; its dialog manager answers from the script.
// --no-notifications plays a host whose action system tells no one of opened documents.
// --installed loads the plug-in installed in the host version's plug-in folder (see
// hostversions.h) instead of the build's.
#include "host/photoshophost.h"
#include "hostversions.h"
#include "legacy/legacydialogs.h"
#include "legacy/legacyplugin.h"
#include "psdparser.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

namespace Host = TPX::Photoshop::Host;

// Asks fontconfig which PostScript names it knows at the moment of the call. Without a pattern it
// lists the names of all fonts; with one it returns just the matches, so an empty result means
// that the font is lacking. A name comes back more than once when several fonts carry it, and
// availableFonts() filters that out.
std::vector<std::string> fontconfigNames(const char *pattern = nullptr)
{
    // Fontconfig keeps its font set in memory. Loading it anew lets the answer include fonts that
    // were activated or removed while the host runs.
    FcInitReinitialize();
    FcPattern *query = FcPatternCreate();
    // A pattern left empty matches all fonts, which is how the call without a name works.
    if (pattern)
        FcPatternAddString(query, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8 *>(pattern));
    FcObjectSet *objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_STYLE, nullptr);
    FcFontSet *found = FcFontList(nullptr, query, objects);
    std::vector<std::string> names;
    for (int i = 0; found && i < found->nfont; ++i) {
        FcChar8 *name = nullptr;
        // A font without a PostScript name is skipped. The string belongs to the font set, so it
        // is copied before the set is destroyed below.
        if (FcPatternGetString(found->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch)
            names.emplace_back(reinterpret_cast<const char *>(name));
    }
    if (found)
        FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(query);
    return names;
}

namespace Legacy = TPX::Photoshop::Legacy;

// The host side that the plug-in calls back into, for current and legacy plug-ins alike: both
// kinds of record point to it. Documents and layers are numbered from 1 in the calls and stored
// from 0.
class PhotoshopHost final : public Legacy::ILegacyHost
{
public:
    // An opened file. Its place in `documents` plus one is its number; documents are added at the
    // end and none is removed, so a number stays good for the whole run.
    struct Document
    {
        std::string path;
        std::vector<Host::LayerDescriptor> layers;
    };

    Host::HostError documentCount(int &count) override
    {
        count = int(documents.size());
        return Host::kNoError;
    }
    // With two documents open, 1 and 2 are accepted, while 0 and 3 give kParameterError and leave
    // `count` as it was.
    Host::HostError layerCount(int document, int &count) override
    {
        if (document < 1 || size_t(document) > documents.size())
            return Host::kParameterError;
        count = int(documents[size_t(document - 1)].layers.size());
        return Host::kNoError;
    }
    // Hands out a copy. Changing the descriptor does not change the document; setTextStyles() does
    // that.
    Host::HostError layer(int document, int layer, Host::LayerDescriptor &descriptor) override
    {
        Host::LayerDescriptor *found = find(document, layer);
        if (!found)
            return Host::kParameterError;
        descriptor = *found;
        return Host::kNoError;
    }
    // Replaces whole style ranges. An update has to name the exact bounds of an existing range, as
    // ranges are not split or joined: in a layer with 0-10 and 10-20, an update for 10-20 replaces
    // the second, and one for 5-15 is refused.
    Host::HostError setTextStyles(int document, int layer, const std::vector<Host::TextStyleRange> &changed) override
    {
        Host::LayerDescriptor *found = find(document, layer);
        if (!found || !found->isTextLayer)
            return Host::kParameterError;
        for (const Host::TextStyleRange &update : changed) {
            bool matched = false;
            for (Host::TextStyleRange &range : found->ranges)
                if (range.from == update.from && range.to == update.to) {
                    range = update;
                    matched = true;
                }
            // An update without its range ends the call at once. Updates handled before it stay
            // applied and have already been printed.
            if (!matched)
                return Host::kParameterError;
            std::cout << "set: " << document << "/" << layer << " " << update.from << "-" << update.to << " "
                      << update.style.fontPostScriptName << std::endl;
        }
        return Host::kNoError;
    }
    // Derives family and style from the PostScript name, split at its first hyphen:
    // "Foo-Semi-Bold" gives "Foo" and "Semi-Bold", and plain "Foo" gives "Foo" and "Regular".
    // open() splits the same way, so the fonts of a layer and the fonts on offer compare alike.
    std::vector<Host::HostFont> availableFonts() override
    {
        std::vector<Host::HostFont> fonts;
        // insert().second is true for the first sighting of a name, so a font present in several
        // files is offered once, in fontconfig's order.
        std::set<std::string> seen;
        for (const std::string &name : fontconfigNames())
            if (seen.insert(name).second)
                fonts.push_back({name, name.substr(0, name.find('-')),
                                 name.find('-') == std::string::npos ? "Regular" : name.substr(name.find('-') + 1)});
        return fonts;
    }
    void report(const std::string &line) override { std::cout << line << std::endl; }
    std::vector<std::string> launchCommand() const override { return launch; }

    // The older hosts' side.
    std::string locale() const override { return "en_US"; }
    // Registering an event twice makes two entries, and both are called. `data` is kept as a bare
    // pointer and handed back to the callback, so it has to outlive the registration.
    Host::HostError addNotification(const std::string &event, void (*callback)(void *), void *data) override
    {
        if (!offersNotifications)
            return Host::kParameterError;
        notifications.push_back({event, callback, data});
        return Host::kNoError;
    }
    // Drops all registrations of the event, whichever callback they name. An event that nobody
    // registered still counts as success.
    Host::HostError removeNotification(const std::string &event) override
    {
        std::erase_if(notifications, [&](const Notification &n) { return n.event == event; });
        return Host::kNoError;
    }
    // Plays the event by calling the plug-in's own entry again with "Do It" and the record of the
    // running session. The key is printed but does not choose what is called. Before runLegacy()
    // has set the entry there is nothing to call, hence the error.
    Host::HostError playEvent(const std::string &eventKey) override
    {
        std::cout << "play: " << eventKey << std::endl;
        return legacyEntry ? Host::HostError(legacyEntry("Do It", legacyRecord)) : Host::kParameterError;
    }
    void messageAlert(const std::string &text) override { std::cout << "alert: " << text << std::endl; }
    // Plays the dialog without a window: a script line is one command, carried out in order until
    // the dialog ends. Unknown commands are passed over. Nothing marks lines as used, so a second
    // dialog starts again from the first line.
    int runModal(Legacy::MissingFontsDialog &dialog, const std::string &title, int) override
    {
        using D = Legacy::MissingFontsDialog;
        std::cout << "dialog: " << title << std::endl;
        dialog.init();
        for (const std::string &line : script) {
            // A button or a timer tick may have ended the dialog, and the rest of the script must
            // not act on it then.
            if (dialog.ended())
                break;
            // The first two words count and further ones are ignored. A missing argument stays
            // empty.
            std::istringstream words(line);
            std::string command, argument;
            words >> command >> argument;
            if (command == "rows") {
                for (const D::Row &row : dialog.rows())
                    std::cout << "row: " << row.family << " | " << row.style << " | " << row.state << std::endl;
                std::cout << "buttons: " << dialog.item(D::Activate).text << std::endl;
            } else if (command == "select") {
                // All rows with the given PostScript name are selected. A name that no row has
                // passes an empty selection on.
                std::vector<D::RowRef> selection;
                for (size_t i = 0; i < dialog.rows().size(); ++i)
                    if (dialog.rows()[i].font->font.psName == argument)
                        selection.push_back({i, -1});
                dialog.setSelection(selection);
            } else if (command == "activate") {
                dialog.press(D::Activate);
            } else if (command == "replace") {
                // Stored before the press, because runReplaceModal() reads it when the replace
                // dialog is opened in answer to the button.
                replaceAnswer = argument;
                dialog.press(D::Replace);
            } else if (command == "ok") {
                dialog.press(D::Ok);
            } else if (command == "cancel") {
                dialog.press(D::Cancel);
            } else if (command == "wait") {
                // The dialog manager's refresh timer, once a second.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argument.c_str()));
                // The time is checked before a sleep, not during it, so the wait can run over.
                // With a refresh of 1000 ms, "wait 2500" ticks at about 1000, 2000 and 3000 ms. A
                // missing or non-numeric argument counts as 0 and gives no tick.
                while (!dialog.ended() && std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(D::kRefreshMilliseconds));
                    dialog.tick();
                }
            }
        }
        // A script that runs out leaves the dialog open. Cancel closes it, as a user would, before
        // its result is read.
        if (!dialog.ended())
            dialog.press(D::Cancel);
        return dialog.endItem();
    }
    // Answers with the first font whose PostScript name equals the argument of the latest
    // "replace" line, and cancels when the list has no such font. The entry is made active before
    // Ok is pressed, so that Ok applies to it.
    int runReplaceModal(Legacy::ReplaceDialog &dialog, const std::string &, int) override
    {
        for (size_t i = 0; i < dialog.fonts().size(); ++i)
            if (dialog.fonts()[i]->font.psName == replaceAnswer) {
                dialog.setActiveEntry(int(i));
                dialog.press(Legacy::ReplaceDialog::Ok);
                return Legacy::ReplaceDialog::Ok;
            }
        dialog.press(Legacy::ReplaceDialog::Cancel);
        return Legacy::ReplaceDialog::Cancel;
    }

    // The document-opened notifications the plug-in registered.
    void documentOpened()
    {
        // Works on a copy, since a callback may add or remove notifications, and changing the
        // vector during the loop would invalidate its iterators.
        const auto registered = notifications;
        for (const Notification &n : registered)
            if (n.event == "Opn ")
                n.callback(n.data);
    }

    struct Notification
    {
        std::string event;
        void (*callback)(void *);
        void *data;
    };
    std::vector<Notification> notifications;
    // Cleared by --no-notifications before the plug-in is loaded; addNotification() then refuses
    // all events.
    bool offersNotifications = true;
    // Filled for the legacy plug-in, whose dialogs this class plays. The other kind gets the
    // script as one text in its record instead.
    std::vector<std::string> script;
    std::string replaceAnswer;
    Legacy::LegacyEntry legacyEntry = nullptr;
    // Points to a local variable of runLegacy() and is good for the length of that call.
    Legacy::LegacyRecord *legacyRecord = nullptr;

    // Opens the file with the host's own reader: each text layer, one range per font.
    bool open(const std::string &path)
    {
        TPX::Photoshop::PSDParser reader(path);
        Document document{path, {}};
        // A file that cannot be parsed adds no document, so the numbers of the others do not
        // shift, and the callers send no notification for it.
        if (!reader.parse()) {
            std::cout << "host cannot open " << path << std::endl;
            return false;
        }
        for (const auto &text : reader.textLayers) {
            Host::LayerDescriptor layer;
            layer.name = text.name;
            layer.isTextLayer = true;
            // The ranges are made up, ten characters for a font: three fonts give 0-10, 10-20 and
            // 20-30.
            int from = 0;
            for (const std::string &font : text.fonts) {
                Host::TextStyleRange range;
                range.from = from;
                // Moves `from` on and takes the new value as the end, so the next range starts
                // where this one stops.
                range.to = from += 10;
                const size_t dash = font.find('-');
                range.style = {font.substr(0, dash), dash == std::string::npos ? "Regular" : font.substr(dash + 1), font};
                layer.ranges.push_back(range);
            }
            // The text is as long as the ranges reach, 30 characters for three fonts. A layer
            // without fonts gets an empty text and no ranges.
            layer.text = std::string(size_t(from), 'x');
            document.layers.push_back(layer);
        }
        documents.push_back(document);
        return true;
    }

    // Judges fonts by what fontconfig knows now, not when the file was opened, so fonts activated
    // or replaced in between no longer count as missing. The set prints a missing name once, in
    // sorted order, however many ranges use it.
    void printState()
    {
        std::set<std::string> missing;
        for (size_t d = 0; d < documents.size(); ++d)
            for (size_t l = 0; l < documents[d].layers.size(); ++l) {
                std::cout << "layer: " << d + 1 << "/" << l + 1 << " " << documents[d].layers[l].name << ":";
                for (const Host::TextStyleRange &range : documents[d].layers[l].ranges) {
                    std::cout << " " << range.style.fontPostScriptName << "(" << range.from << "-" << range.to << ")";
                    if (fontconfigNames(range.style.fontPostScriptName.c_str()).empty())
                        missing.insert(range.style.fontPostScriptName);
                }
                std::cout << std::endl;
            }
        std::cout << "missing:";
        for (const std::string &name : missing)
            std::cout << ' ' << name;
        std::cout << std::endl;
    }

    std::vector<Document> documents;
    std::vector<std::string> launch;

private:
    // Turns the numbers of a call into a pointer, or nullptr when either is out of range. The
    // pointer is good until open() adds a document, which may move the vector's contents.
    Host::LayerDescriptor *find(int document, int layer)
    {
        if (document < 1 || size_t(document) > documents.size())
            return nullptr;
        auto &layers = documents[size_t(document - 1)].layers;
        if (layer < 1 || size_t(layer) > layers.size())
            return nullptr;
        return &layers[size_t(layer - 1)];
    }
};

// The older hosts: the legacy plug-in is started, called back after each file is opened, and
// shut down.
int runLegacy(PhotoshopHost &host, const std::string &module, const std::vector<std::string> &files)
{
    // RTLD_NOW resolves the module's functions at loading, so a missing one is reported here and
    // not in the middle of a call. RTLD_LOCAL keeps its symbols from being used to resolve those
    // of modules loaded later.
    void *library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "typarium-hostsim: cannot load " << module << ": " << dlerror() << "\n";
        return 1;
    }
    host.legacyEntry = reinterpret_cast<Legacy::LegacyEntry>(dlsym(library, Legacy::kLegacyEntrySymbol));
    if (!host.legacyEntry) {
        std::cerr << "typarium-hostsim: " << module << " is no legacy Photoshop plug-in\n";
        return 1;
    }
    Legacy::LegacyRecord record;
    record.host = &host;
    // The entry and the record are both set before "Startup", as the plug-in may already call
    // playEvent() from there.
    host.legacyRecord = &record;
    // The status is printed but does not stop the run: the files are opened whatever it says.
    std::cout << "startup: " << host.legacyEntry("Startup", &record) << std::endl;
    // The notification follows the opening, so a callback that asks for the document count finds
    // the new document included.
    for (const std::string &file : files)
        if (host.open(file))
            host.documentOpened();
    std::cout << "shutdown: " << host.legacyEntry("Shutdown", &record) << std::endl;
    // Comes last of the plug-in calls, with the record still alive. Its status is not printed.
    host.legacyEntry("Unload", &record);
    host.printState();
    return 0;
}

// Returns 2 for a wrong command line, apart from the 1 that stands for files or modules that
// cannot be used.
int usage()
{
    std::cerr << "usage: typarium-hostsim --host photoshop [--plugin MODULE | --installed] [--host-version NAME]"
                 " [--launch PROGRAM [ARGUMENT...] --]"
                 " [--script FILE] [--automation] [--about] [--legacy] [--no-notifications] FILE.psd...\n";
    return 2;
}

} // namespace

// Expects `argv` to begin with the first option, not with the program's name: the loop starts at 0
// and would take a name there for a file to open.
int runPhotoshopHost(int argc, char **argv)
{
    std::string module;
    std::string versionName;
    bool installed = false;
    std::string script;
    bool hasScript = false;
    bool automation = false;
    bool about = false;
    bool legacy = false;
    std::vector<std::string> files;
    PhotoshopHost host;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but stands last fails its own test, falls through to the
        // end of the chain and gives the usage text.
        const bool hasValue = i + 1 < argc;
        if (argument == "--plugin" && hasValue) {
            module = argv[++i];
        } else if (argument == "--installed") {
            installed = true;
        } else if (argument == "--host-version" && hasValue) {
            versionName = argv[++i];
        } else if (argument == "--script" && hasValue) {
            std::ifstream file(argv[++i]);
            if (!file) {
                std::cerr << "typarium-hostsim: cannot open " << argv[i] << "\n";
                return 1;
            }
            std::ostringstream text;
            text << file.rdbuf();
            script = text.str();
            // Tells an empty script from none: the record below then gets an empty text instead of
            // a null pointer.
            hasScript = true;
        } else if (argument == "--automation") {
            automation = true;
        } else if (argument == "--about") {
            about = true;
        } else if (argument == "--legacy") {
            legacy = true;
        } else if (argument == "--no-notifications") {
            host.offersNotifications = false;
        } else if (argument == "--launch") {
            // Takes words up to "--" or the end of the line, so the program's own options are not
            // read as the host's. "--launch prog -x -- a.psd" gives the command "prog -x" and the
            // file a.psd.
            while (++i < argc && std::strcmp(argv[i], "--") != 0)
                host.launch.push_back(argv[i]);
        } else if (!argument.empty() && argument[0] != '-') {
            files.push_back(argument);
        } else {
            return usage();
        }
    }
    // --about can do without files. --installed and --plugin both choose the module, so they
    // exclude each other.
    if ((files.empty() && !about) || (installed && !module.empty()))
        return usage();
    const HostSim::HostVersion *version = HostSim::chooseHost("photoshop", versionName, legacy);
    if (!version)
        return usage();
    // From here the chosen version decides which kind of plug-in is played, not the option alone.
    legacy = version->legacy;
    // Comes before dlopen(), so that the plug-in is loaded into a process that already plays the
    // chosen version.
    HostSim::becomeHost(*version);
    std::cout << "host: " << version->name << std::endl;
    if (installed) {
        const std::vector<std::string> plugins = HostSim::installedPlugins(*version);
        if (plugins.empty()) {
            std::cerr << "typarium-hostsim: no plug-in is installed in " << HostSim::pluginsFolder(*version) << "\n";
            return 1;
        }
        // With several plug-ins installed, the first one listed is used.
        module = plugins.front();
    } else if (module.empty()) {
        module = legacy ? TYPARIUM_PHOTOSHOP_LEGACY_PLUGIN : TYPARIUM_PHOTOSHOP_PLUGIN;
    }
    if (legacy) {
        std::istringstream lines(script);
        for (std::string line; std::getline(lines, line);)
            host.script.push_back(line);
        return runLegacy(host, module, files);
    }

    void *library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::cerr << "typarium-hostsim: cannot load " << module << ": " << dlerror() << "\n";
        return 1;
    }
    const auto format = reinterpret_cast<Host::FormatEntry>(dlsym(library, Host::kFormatEntrySymbol));
    // May be null: the automation entry is required just for --automation, which checks it further
    // down.
    const auto message = reinterpret_cast<Host::MessageEntry>(dlsym(library, Host::kMessageEntrySymbol));
    if (!format) {
        std::cerr << "typarium-hostsim: " << module << " is no Photoshop plug-in\n";
        return 1;
    }
    Host::FormatRecord record;
    record.host = &host;
    // The record borrows the text. `script` is not changed after this and lives until the function
    // returns, so the pointer stays good through all calls.
    record.dialogScript = hasScript ? script.c_str() : nullptr;
    if (about) {
        // Starts at -1, so a plug-in that leaves the result alone shows up in the output.
        int16_t result = -1;
        format(Host::kSelectorAbout, &record, 0, &result);
        std::cout << "about result: " << result << std::endl;
    }
    for (const std::string &file : files) {
        record.filePath = file.c_str();
        int16_t result = 0;
        format(Host::kSelectorFilterFile, &record, 0, &result);
        std::cout << "filter result: " << result << std::endl;
        // The plug-in does not read the file: the host opens it itself and tells who asked.
        if (result == Host::kFormatCannotOpen && host.open(file))
            host.documentOpened();
    }
    // The last file's path must not stay in the record, as "Do It" is about all open documents and
    // not about one file.
    record.filePath = nullptr;
    if (automation) {
        if (!message) {
            std::cerr << "typarium-hostsim: " << module << " has no automation entry\n";
            return 1;
        }
        const int status = message("Do It", &record);
        std::cout << "do it: " << status << std::endl;
    }
    // Printed after the automation, so the ranges show the fonts it has set.
    host.printState();
    // The plug-in stays loaded: its Qt and bus objects live for the process.
    return 0;
}

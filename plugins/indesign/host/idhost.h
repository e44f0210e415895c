#pragma once

// What the page-layout host offers the plug-in, in standard types: its session (font
// manager, alerts, string table), its documents (used fonts, families, composite fonts,
// stories and their character runs) and the signals it sends. The plug-in's library exports
// kCreateSymbol; the host hands it the session and calls the returned plug-in.

#include <cstdint>
#include <string>
#include <vector>

namespace TPX::ID {

inline constexpr int kInterfaceVersion = 2;
inline constexpr const char *kCreateSymbol = "TpxCreateLayoutPlugin";

// Host identifiers the plug-in relies on.
inline constexpr int kAfterOpenDocSignal = 0xE0E;
inline constexpr int kFontListChangedMessage = 0x3ECA;
inline constexpr int kAboutAction = 0x11F300;
inline constexpr int kFontsDialogAction = 0x11F304;

// The host's font technologies.
enum FontTechnology { kType1 = 0, kTrueType = 1, kOpenTypeCFF = 6, kOpenTypeTT = 8, kOtherTechnology = 99 };

struct HostFont
{
    std::string familyName;
    std::string styleName;
    std::string psName;
};

// Told by the font manager when its font list changed.
class IFontListObserver
{
public:
    virtual ~IFontListObserver() = default;
    virtual void Update(int change) = 0;
};

// The session's font manager: the fonts the host can use.
class IFontMgr
{
public:
    virtual ~IFontMgr() = default;
    // A number that changes whenever the font list changed.
    virtual uint64_t stateValue() = 0;
    // Reads the font list afresh; attached observers hear of a change.
    virtual void rescan() = 0;
    // The font the host knows under this name (PostScript or full name).
    virtual bool findFont(const std::string &name, HostFont &font) = 0;
    virtual int fontGroupCount() = 0;
    // The PostScript names of one group; false when the group cannot be had.
    virtual bool fontGroup(int index, std::vector<std::string> &psNames) = 0;
    virtual void attach(IFontListObserver *observer) = 0;
    virtual void detach(IFontListObserver *observer) = 0;
};

// A font family of a document's database.
struct FontFamily
{
    std::string name;
    struct Style
    {
        std::string name;
        std::string psName;
        int technology = kOtherTechnology;
    };
    std::vector<Style> styles;
};

// One entry of a document's used-font lists.
struct UsedFontEntry
{
    std::string styleName;
    uint32_t familyUID = 0;
};
struct NamedFontEntry
{
    std::string fontName;
    bool missing = false;
};

// One character run of a story: its length and the font it is set in.
struct TextRun
{
    int32_t length = 0;
    uint32_t familyUID = 0;
    std::string styleName;
};

class IDocument
{
public:
    virtual ~IDocument() = default;
    virtual std::string name() const = 0;
    // Lets the used-font lists catch up with the document and the host's font list.
    virtual void rebuildUsedFonts() = 0;
    virtual std::vector<UsedFontEntry> missingFontStyles() = 0;   // recorded as not available
    virtual std::vector<UsedFontEntry> availableFontStyles() = 0; // recorded as available
    virtual std::vector<NamedFontEntry> namedFonts() = 0;
    // False when the document's database has no such family.
    virtual bool family(uint32_t uid, FontFamily &family) = 0;
    // The composite fonts' names; an entry that cannot be read is false in `valid`.
    virtual bool compositeFonts(std::vector<std::string> &names, std::vector<bool> &valid) = 0;

    virtual int storyCount() = 0;
    // False when the story has no text model.
    virtual bool storyRuns(int story, std::vector<TextRun> &runs) = 0;
    // The document's family for a host font (made when the document has none yet).
    virtual uint32_t documentFamilyFor(const HostFont &font) = 0;
    // The host's commands that apply one character attribute to [start, end) of a story,
    // each processed on its own: the font family (a family UID of the document), the font
    // style (a style name). False when the command could not be made or failed; the text then
    // stays as it was.
    virtual bool applyFontFamily(int story, int32_t start, int32_t end, uint32_t familyUID) = 0;
    virtual bool applyFontStyle(int story, int32_t start, int32_t end, const std::string &styleName) = 0;
};

class ISession
{
public:
    virtual ~ISession() = default;
    // The host application's name ("Adobe InDesign", "Adobe InCopy"...).
    virtual std::string applicationName() const = 0;
    virtual IFontMgr *fontManager() = 0;
    // The front document, null when none is open.
    virtual IDocument *frontDocument() = 0;
    // How the application is started when it does not run (empty: as the desktop starts it).
    virtual std::vector<std::string> launchCommand() const { return {}; }
    // Shows a modal alert with an OK button and returns when it was closed; false leaves it
    // to the plug-in's own window.
    enum class AlertKind { Information, Error };
    virtual bool showAlert(AlertKind, const std::string &) { return false; }
};

class IPlugin
{
public:
    virtual ~IPlugin() = default;
    // The services the document responder is registered for, in order.
    virtual std::vector<int> serviceIDs() const = 0;
    virtual std::string serviceName() const = 0;
    // A document signal: runs the auto-activation road for the opened document (and any
    // dialog it leads to) before it returns.
    virtual void respond(int serviceID, IDocument *document) = 0;
    // A menu action.
    virtual void doAction(int actionID) = 0;
};

using CreateFunction = IPlugin *(*)(ISession *session, int interfaceVersion);

} // namespace TPX::ID

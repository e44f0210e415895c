#pragma once

// What the Illustrator host offers the plug-in, and what the plug-in offers the host. Only
// standard types: the host loads the plug-in's shared library and finds it through
// kCreateIllustratorPluginSymbol.

#include <cstdint>
#include <string>
#include <vector>

namespace TPX::Illustrator {

inline constexpr int kInterfaceVersion = 1;
inline constexpr const char *kCreateIllustratorPluginSymbol = "TpxCreateIllustratorPlugin";

// The host's answer to a file it cannot read itself ('FMT?').
inline constexpr int32_t kUnknownFormatError = 0x464d543f;
// The host's answer to a font it cannot find.
inline constexpr int32_t kFontNotFoundError = 0x21464e54; // '!FNT'

inline constexpr const char *kDocumentOpenedNotifier = "AI Document Opened Notifier";
inline constexpr const char *kFontListChangedNotifier = "AI Font List Changed Notifier";

// The host's information about one of its fonts.
struct HostFontInformation
{
    int technology = -1; // 0 PostScript outlines, 1 TrueType outlines
    bool isOpenType = false;
    bool isActive = false; // usable now
};

// A document as the host holds it: layers of art; text frames hold runs of text, each in one
// font (named by PostScript name).
struct TextRun
{
    std::string text;
    std::string fontName;
};

struct Art
{
    enum Type { Other = 0, Group = 1, LegacyText = 15, TextFrame = 12 };
    int type = Other;
    std::vector<Art> children; // of a group
    std::vector<TextRun> runs; // of a text frame
};

struct Layer
{
    std::vector<Art> art;
    bool readable = true; // false: the host does not give the layer's art
};

struct Document
{
    std::string path;
    std::vector<Layer> layers;
};

class IIllustratorHost
{
public:
    virtual ~IIllustratorHost() = default;
    // The host's locale text, such as "en_US".
    virtual std::string locale() const = 0;
    // Registers a readable file format and a notifier; 0 or the host's error.
    virtual int32_t registerFileFormat(const std::string &name, const std::string &title,
                                       const std::string &extension, uint32_t options) = 0;
    // Returns a handle above 0, or 0 when the host refuses.
    virtual int registerNotifier(const std::string &owner, const std::string &type) = 0;
    // Looks a font up by PostScript name. With `substitute` the host may answer with a font
    // of its own; `foundName` is the name of the font it found.
    virtual bool findFont(const std::string &psName, bool substitute,
                          HostFontInformation &information, std::string &foundName) = 0;
    // The names of the host's fonts, in the host's order.
    virtual std::vector<std::string> fontNames() = 0;
    // Makes the host rebuild its font list; a change is reported through the plug-in's notify
    // with the font-list notifier. 0 or the host's error.
    virtual int32_t refreshFontList() = 0;
    // Progress of a long operation.
    virtual void progress(int done, int total) = 0;
    // The document the host has open, or null.
    virtual Document *currentDocument() = 0;
    // A line about what the plug-in did, for the host to show or log.
    virtual void report(const std::string &line) = 0;
    // How the application is started when it does not run (empty: as the desktop starts it).
    virtual std::vector<std::string> launchCommand() const { return {}; }
    // Answers for the plug-in's windows, one a line, when the host runs without a user; empty
    // when a user answers them.
    virtual std::vector<std::string> dialogAnswers() const { return {}; }
};

class IIllustratorPlugin
{
public:
    virtual ~IIllustratorPlugin() = default;
    virtual int32_t startup() = 0;
    // The host is about to open the file: always kUnknownFormatError, so the host reads it.
    virtual int32_t checkFileFormat(const std::string &path) = 0;
    virtual int32_t notify(int notifier) = 0;
    virtual int32_t shutdown() = 0;
};

using CreateIllustratorPluginFunction = IIllustratorPlugin *(*)(IIllustratorHost *host,
                                                                int interfaceVersion);

} // namespace TPX::Illustrator

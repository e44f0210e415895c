#pragma once

// What the Photoshop host offers the plug-in: its open documents, their layers, and the text
// style ranges of text layers, as the host's action descriptors carry them. Standard types
// only; the host loads the plug-in's shared library and calls its entries below.

#include <cstdint>
#include <string>
#include <vector>

namespace TPX::Photoshop::Host {

inline constexpr int kInterfaceVersion = 2;

// Host error codes (16 bits); 0 is success.
using HostError = int16_t;
inline constexpr HostError kNoError = 0;
inline constexpr HostError kParameterError = -50;

// The text style of a range: 'FntN', 'FntS' and "fontPostScriptName".
struct TextStyle
{
    std::string fontName;
    std::string fontStyleName;
    std::string fontPostScriptName;
};

// One item of a text layer's 'Txtt' list: the characters from..to use the style.
struct TextStyleRange
{
    int from = 0;
    int to = 0;
    bool hasStyle = true;
    TextStyle style;
};

// The descriptor of one layer: its text object when it is a text layer ('TxLr').
struct LayerDescriptor
{
    std::string name;
    bool isTextLayer = false;
    std::string text;
    std::vector<TextStyleRange> ranges;
};

// A font the host can use, from its font list.
struct HostFont
{
    std::string postScriptName;
    std::string familyName;
    std::string styleName;
};

class IHost
{
public:
    virtual ~IHost() = default;
    // 'capp' 'NmbD'.
    virtual HostError documentCount(int &count) = 0;
    // 'Dcmn' 'NmbL' of the document with the 1-based index.
    virtual HostError layerCount(int document, int &count) = 0;
    // The whole descriptor of layer `layer` (1-based) in document `document`.
    virtual HostError layer(int document, int layer, LayerDescriptor &descriptor) = 0;
    // The set event on a text layer: the given ranges (matched by from and to) take their
    // new styles; the layer's other ranges stay as they are.
    virtual HostError setTextStyles(int document, int layer, const std::vector<TextStyleRange> &changed) = 0;
    // The application's "fontList".
    virtual std::vector<HostFont> availableFonts() = 0;
    // A line about what the plug-in did, for the host to show or log.
    virtual void report(const std::string &line) = 0;
    // How the main application is started when it does not run (empty: as the desktop does).
    virtual std::vector<std::string> launchCommand() const { return {}; }
    // The action system's notifications: calls `callback(data)` after every document the host
    // opened ('Opn '), the new document being the last one; 0 when accepted. A host that
    // offers none refuses.
    virtual HostError addNotification(const std::string &, void (*)(void *), void *) { return kParameterError; }
    virtual HostError removeNotification(const std::string &) { return kParameterError; }
};

// What the host hands the plug-in with each call.
struct FormatRecord
{
    int interfaceVersion = kInterfaceVersion;
    IHost *host = nullptr;
    // The file the host is about to open (filter-file selector).
    const char *filePath = nullptr;
    // Answers for the plug-in's dialogs, one command a line, for hosts that run unattended
    // (null: the user answers).
    const char *dialogScript = nullptr;
};

inline constexpr int16_t kSelectorAbout = 0;
inline constexpr int16_t kSelectorFilterFile = 17;
// The answer to the filter-file selector: the plug-in cannot read the file, so the host
// opens it with its own reader.
inline constexpr int16_t kFormatCannotOpen = -30501;

inline constexpr const char *kFormatEntrySymbol = "FormatPluginMain";
inline constexpr const char *kMessageEntrySymbol = "AutomationPluginMessage";

// extern "C" void FormatPluginMain(int16_t selector, FormatRecord *record, intptr_t data,
//                                  int16_t *result);
using FormatEntry = void (*)(int16_t, FormatRecord *, intptr_t, int16_t *);
// extern "C" int AutomationPluginMessage(const char *selector, FormatRecord *record):
// "Do It" reads the fonts of the open documents and runs the same flow.
using MessageEntry = int (*)(const char *, FormatRecord *);

} // namespace TPX::Photoshop::Host

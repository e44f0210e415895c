#pragma once

// What a host offers a plug-in core and what the core offers the host. Standard types only:
// the host loads the core's shared library and finds it through kCreatePluginSymbol.

#include <string>
#include <vector>

namespace TPX::Host {

inline constexpr int kInterfaceVersion = 1;
inline constexpr const char *kCreatePluginSymbol = "TpxCreatePlugin";

// One font a document uses, as the host names it.
struct DocumentFont
{
    std::string psName;
    std::string familyName;
    std::string styleName;
    int type = 4; // 0 Type 1, 1 TrueType, 2 OpenType CFF, 3 OpenType TrueType, 4 not stated
};

class IHost
{
public:
    virtual ~IHost() = default;
    // The host's application signature and the class of its change events (four characters).
    virtual std::string signature() const = 0;
    virtual std::string eventClass() const = 0;
    // Whether the host can use the font now.
    virtual bool hasFont(const DocumentFont &font) = 0;
    // A line about what the plug-in did, for the host to show or log.
    virtual void report(const std::string &line) = 0;
    // How the application is started when it does not run (empty: as the desktop starts it).
    virtual std::vector<std::string> launchCommand() const { return {}; }
};

class IPlugin
{
public:
    virtual ~IPlugin() = default;
    // The host opened a document using these fonts: the ones the host lacks are asked of the
    // application, which activates what its library holds. 0 when the application answered,
    // -1 when it could not be reached or is too old.
    virtual int documentOpened(const std::string &documentPath,
                               const std::vector<DocumentFont> &fonts) = 0;
    // Gives the plug-in the host's idle time: it takes the application's change notices for
    // up to `milliseconds` and brings the document's fonts up to date. True when one came.
    virtual bool idle(int milliseconds) = 0;
    // The document's fonts the host still lacks, by PostScript name.
    virtual std::vector<std::string> missingFonts() const = 0;
};

using CreatePluginFunction = IPlugin *(*)(IHost *host, int interfaceVersion);

} // namespace TPX::Host

#pragma once

// The legacy plug-in: an automation plug-in that the host calls back after every document
// it opened; it asks the application for the open documents' fonts and shows the
// missing-fonts dialog while fonts stay missing.

#include "legacyhost.h"

#include <string>

namespace TPX::Photoshop::Legacy {

// What the host hands the entry with every message.
struct LegacyRecord
{
    int interfaceVersion = Host::kInterfaceVersion;
    ILegacyHost *host = nullptr;
    // The instance the plug-in made on an earlier message (null on the first).
    void *plugin = nullptr;
};

// Host error codes of the entry.
inline constexpr int kOutOfMemory = int('!' << 24 | 'M' << 16 | 'E' << 8 | 'M');
inline constexpr int kBadParameter = int('P' << 24 | 'A' << 16 | 'R' << 8 | 'M');
inline constexpr int kNoBasicSuite = int('P' << 24 | 'a' << 16 | 'r' << 8 | 'm');

inline constexpr const char *kLegacyEntrySymbol = "AutoPluginMain";
// int AutoPluginMain(const char *selector, LegacyRecord *record)
using LegacyEntry = int (*)(const char *, LegacyRecord *);

class TypariumPlugin
{
public:
    // The key of the plug-in's own automation event, played after a document opened.
    static constexpr const char *kEventKey = "9c4e2a71-3b8d-4f60-a5e2-7d19c0b64f3e";

    explicit TypariumPlugin(ILegacyHost &host) : m_host(host) {}

    // One run: the open documents' fonts asked for, the dialog while fonts stay missing.
    int Notify();

    // The entry's work for one message ("Startup", "Shutdown", "Do It", "Unload", ...).
    static int message(const std::string &selector, LegacyRecord *record);
    // Whether the document-opened callback is registered with the host.
    static bool registered();

private:
    ILegacyHost &m_host;
};

} // namespace TPX::Photoshop::Legacy

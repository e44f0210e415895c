#pragma once

// The fonts of the host's open documents, the font request to the main application and the
// counts of what stays missing, and the replacement of fonts in the documents' text layers.

#include "host/photoshophost.h"
#include "tpxevents.h"
#include "tpxfontinfo.h"

#include <map>
#include <set>
#include <string>

namespace TPX::Photoshop {

// The same as the dialog's (missingfonts.h).
using ReplacementMap = std::map<std::string, TPXFontInfoPtr>;

class WexelFontSuite
{
public:
    // Appends the fonts the open documents' text layers use, one per PostScript name (the
    // first occurrence wins), ordered by PostScript name byte-wise. A failing layer ends its
    // document's walk; the others are still read. The last host error, or 0.
    static Host::HostError getMissingFontInfos(Host::IHost &host, TPXFontList &fonts);
    // Asks the application about the entries that are not active; its answer updates them in
    // place. Without the application running: an event without valid reply, nothing sent.
    static TPXFontRequestEvent requestFonts(const TPXFontList &fonts);
    static int getNumMissingFonts(const TPXFontList &fonts);
    static int getNumFontsNotInstalled(const TPXFontList &fonts);
    // Gives every text range that uses a replaced font its replacement, in every open document
    // or only in `document` (1-based). Only ranges that change are written back, and only
    // layers with such a range get a set event; `replaced` receives the old names of the
    // ranges the host took.
    static Host::HostError replaceFontWithFont(Host::IHost &host, const ReplacementMap &replacements,
                                               int document = 0, std::set<std::string> *replaced = nullptr);
};

} // namespace TPX::Photoshop

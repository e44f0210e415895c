#pragma once

#include "host/illustratorhost.h"
#include "tpxevents.h"
#include "tpxfontinfo.h"

#include <map>
#include <stdexcept>
#include <string>

namespace TPX::Illustrator {

// A replacement font the host could not find: the replacement pass stopped there.
class HostError : public std::runtime_error
{
public:
    HostError(int32_t code, const std::string &message) : std::runtime_error(message), code(code) {}
    int32_t code;
};

using ReplacementMap = std::map<std::string, TPXFontInfoPtr>;

// The fonts of a document: read from its XMP packet, asked of the application, and replaced
// run by run once the host opened it.
class WexelFontSuite
{
public:
    static void setHost(IIllustratorHost *host);

    // Appends the packet's font entries and sorts the whole list; 0. Throws Korvel::Exception
    // when the packet is not well-formed XML.
    static int getMissingFontInfosFromXMP(const std::string &packet, TPXFontList &list);
    static int getNumMissingFonts(TPXFontList list);
    static int getNumFontsNotInstalled(TPXFontList list);
    static TPXFontRequestEvent requestFonts(TPXFontList &list);
    // Throws HostError when a replacement font cannot be found; runs changed before stay.
    static void processReplacements(const ReplacementMap &replacements);

    static void iterateReplaceArt(const std::map<std::string, std::string> &names,
                                  std::vector<Art> &art);
    static void iterateReplaceTextBox(const std::map<std::string, std::string> &names, Art &frame);
};

} // namespace TPX::Illustrator

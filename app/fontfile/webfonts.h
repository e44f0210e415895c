#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fontfile/fontsource.h"

// Container formats that wrap or bundle sfnt fonts: TrueType collections, WOFF and EOT, plus
// SVG fonts. Every size taken from a file is checked against the file and a cap before
// anything is allocated for it.
namespace WebFonts {

// --- TrueType collections ------------------------------------------------------------------
// The offsets of the faces' offset tables, as many as the file holds; false when the header
// cannot be read or is not a collection.
bool readTtcOffsets(const fontfile::FontSource &file, std::vector<uint32_t> &offsets);
// The standalone sfnt font whose offset table lies at offset: the offset table and directory
// as read, then every table packed behind them without padding, with the directory offsets
// rewritten. Empty when any part lies outside the file.
std::vector<uint8_t> extractTTFFromTTCFile(const fontfile::FontSource &file, uint32_t offset);

// --- WOFF ----------------------------------------------------------------------------------
struct WoffHeader
{
    uint32_t flavor = 0;
    uint16_t numTables = 0;
    uint32_t totalSfntSize = 0;
};
struct WoffTableEntry
{
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t compLength = 0;
    uint32_t origLength = 0;
    uint32_t origChecksum = 0;
};
// Header and table directory; false when the header cannot be read or the directory does not
// lie in the file.
bool readWoffDirectory(const fontfile::FontSource &file, WoffHeader &header,
                       std::vector<WoffTableEntry> &entries);
// A table whose stored bytes lie in the file and whose original length is under the cap and
// within what zlib can expand its stored bytes to; anything else is refused unread.
bool woffEntryIsSane(const WoffTableEntry &entry, uint64_t fileSize);
// The sfnt font rebuilt from a WOFF file (tables 4-byte aligned, checksums as stored).
std::vector<uint8_t> fontDataFromWOFFSource(const fontfile::FontSource &file);
std::vector<uint8_t> fontDataFromWOFF(const std::string &path);

// --- EOT -----------------------------------------------------------------------------------
constexpr uint32_t kEotFlagCompressed = 0x00000004;
constexpr uint32_t kEotFlagXor = 0x10000000;
struct EotHeader
{
    uint32_t eotSize = 0;
    uint32_t fontDataSize = 0;
    uint32_t version = 0;
    uint32_t flags = 0;
    uint64_t fontDataOffset = 0; // eotSize - fontDataSize
    bool isCompressed() const { return flags & kEotFlagCompressed; }
    bool isXorObfuscated() const { return flags & kEotFlagXor; }
};
// The header; false when it cannot be read or its font data does not lie in the file.
bool readEotHeader(const fontfile::FontSource &file, EotHeader &header);
// The TrueType data embedded in an EOT file: read in place, un-XORed, or decompressed from
// MicroType Express. Empty on failure (a compressed font is unreadable until the MicroType
// Express decoder is present).
std::vector<uint8_t> eotFontData(const fontfile::FontSource &file, const EotHeader &header);
std::vector<uint8_t> fontDataFromEOT(const std::string &path);

// --- SVG fonts -----------------------------------------------------------------------------
struct SvgFontInfo
{
    int unitsPerEm = 0;
    int ascender = 0;  // from units per em (800 per 1000) unless ascent and descent are given
    int descender = 0;
    bool hasAscentAndDescent = false; // the attributes, which override the defaults
    std::string name;                 // "id", else "font-family", else "Unknown"
    std::optional<std::string> familyName;
    std::optional<std::string> weight;
    std::optional<std::string> trademark;
    std::optional<std::string> copyright;
};
// The first font of an SVG document; nothing when the file is not well-formed XML or has no
// "svg", "font" or "font-face" element or no units per em. Parsed without network access,
// without loading external DTDs and without expanding entities.
std::optional<SvgFontInfo> parseSvgFont(const std::string &path);

} // namespace WebFonts

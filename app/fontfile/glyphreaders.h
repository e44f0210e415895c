#pragma once

#include <cstdint>
#include <map>
#include <vector>
#include <optional>
#include <string>

#include "fontfile/bytereader.h"
#include "fontfile/glyphanalysis.h"

// The table readers of the glyph analysis. Each takes one table (an empty reader when the
// face has none) and the working record or the kerning collector; values beyond a table's
// end read as 0, and a damaged table only loses what it cannot give.
namespace fontfile {
class KeptTable;
}

namespace GlyphReaders {

// Characters from the preferred 'cmap' subtable for the face's format code; false when the
// table is absent or holds no preferred subtable.
bool GetValidCharactersFromCMAP(fontfile::ByteReader cmap, int32_t formatType,
                                CharactersAndGlyphsInfo &info);
void _GetValidCharactersFromCMAPSubtable(fontfile::ByteReader cmap, uint32_t subtableOffset,
                                         CharactersAndGlyphsInfo &info);

// Glyphs with outline data. recordFormat is the parse record's offset format (0 short,
// 1 long) when the table comes from it; otherwise the 'head' table decides.
void GetValidGlyphsFrom_loca(fontfile::ByteReader loca, std::optional<int16_t> recordFormat,
                             fontfile::ByteReader head, CharactersAndGlyphsInfo &info);
// Glyphs of the first bitmap strike; sets the glyph count.
void GetValidGlyphsFrom_bloc(fontfile::ByteReader bloc, CharactersAndGlyphsInfo &info);
// Glyphs drawn by images: those of the first strike of an 'EBLC' or 'CBLC' table whose
// image holds something, those of the first 'sbix' strike with an image, and the base
// glyphs of 'COLR' layers. The glyph count stays.
void GetValidGlyphsFromBitmapStrike(fontfile::ByteReader strikes, CharactersAndGlyphsInfo &info);
void GetValidGlyphsFrom_sbix(fontfile::ByteReader sbix, CharactersAndGlyphsInfo &info);
void GetValidGlyphsFrom_COLR(fontfile::ByteReader colr, CharactersAndGlyphsInfo &info);
// What of an 'sbix' table is read: its header with up to 256 strike offsets and the first
// strike's glyph offsets. The images behind them, often most of the file, are not needed.
constexpr uint32_t kSbixBytesRead = 8 + 4 * 256 + 4 + 4 * (65536 + 1);

// Glyphs whose CFF charstrings draw something: those longer than a width and endchar, and
// those shorter ones that are more. From a kept table only the offsets and the short
// charstrings are read, once for every face that shares the table.
void GetValidGlyphsFromCFF(fontfile::ByteReader cff, CharactersAndGlyphsInfo &info);
void GetValidGlyphsFromCFF(const fontfile::KeptTable &cff, CharactersAndGlyphsInfo &info);
bool CFF_ParseTopDict(fontfile::ByteReader dict, uint32_t &charStringsOffset,
                      int32_t &charstringType);

// Kerning pairs of the 'GPOS' pair adjustment lookups and of the 'kern' table.
// Value record size and XAdvance position of a pair subtable; false without XAdvance.
bool GPOS_CalculateAndCheckForValidValueFormats(uint16_t valueFormat1, uint16_t valueFormat2,
                                                uint32_t &recordSize, uint32_t &xAdvanceOffset);
// The glyphs of the coverage table at start, in the table's order; false for an unknown format.
bool GPOS_GetGlyphsFromCoverageTable(fontfile::ByteReader table, uint64_t start,
                                     std::vector<uint16_t> &glyphs);
// Class value to its glyphs in assignment order; class 0 is always present. With coverage
// glyphs, those the definition does not assign go into class 0.
using ClassMembers = std::map<uint16_t, std::vector<uint16_t>>;
bool GPOS_GetClassDefinitions(fontfile::ByteReader table, uint64_t start, ClassMembers &classes,
                              const std::vector<uint16_t> *coverageGlyphs);
void GPOS_GetKerningPairs(fontfile::ByteReader gpos, KerningCollector &pairs);
void KERN_GetKerningPairs(fontfile::ByteReader kern, KerningCollector &pairs);
// The family kerning of the 'FOND' resources of a suitcase, for the face of that PostScript
// name, through the character-to-glyph map.
void PostScript_GetKerningPairs(const std::string &psName, const std::string &containerPath,
                                KerningCollector &pairs, const CharToGlyphMap &charToGlyphMap);
// The KPX pairs of an AFM file, by glyph name through the names of the face's program (in
// thousandths of an em, as 'FOND' kerning). A pair met again keeps its first value.
void AFM_GetKerningPairs(const std::string &afmPath,
                         const std::map<std::string, uint32_t, std::less<>> &glyphIds,
                         KerningCollector &pairs);
// The same for 'FOND' data already read (one resource per entry).
void PostScript_GetKerningPairsFromFONDs(const std::vector<std::vector<uint8_t>> &fonds,
                                         const std::string &psName,
                                         const std::string &containerPath,
                                         KerningCollector &pairs,
                                         const CharToGlyphMap &charToGlyphMap);

} // namespace GlyphReaders

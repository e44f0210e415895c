// Characters from 'cmap', and drawn glyphs from 'loca' and from the first bitmap strike.
#include "fontfile/glyphreaders.h"

#include "fontfile/fontformatfilter.h"
#include "fontfile/macroman.h"

#include <algorithm>
#include <array>
#include <vector>

using fontfile::ByteReader;

namespace GlyphReaders {

namespace {

// A crafted table can list overlapping ranges without end; no real face visits more than
// every code point a few times.
constexpr uint64_t kMaxCharacterVisits = 4ull * 0x110000;

struct SubtableKey
{
    uint16_t platform;
    uint16_t format;
    int32_t encoding; // -1: any (the short key)
};

// Format 12 before format 4 on every list: a format 4 subtable holds only the BMP, so a
// face with both would otherwise lose its supplementary characters.
constexpr std::array<SubtableKey, 2> kType1Keys = {{{1, 0, -1}, {0, 4, -1}}};
constexpr std::array<SubtableKey, 5> kOpenTypeCFFKeys = {
    {{3, 12, 10}, {3, 12, -1}, {0, 12, -1}, {0, 4, -1}, {3, 4, -1}}};
constexpr std::array<SubtableKey, 6> kDefaultKeys = {
    {{3, 4, 0}, {3, 12, -1}, {0, 12, -1}, {0, 4, -1}, {3, 4, -1}, {1, 0, -1}}};

struct EncodingRecord
{
    uint16_t platform;
    uint16_t encoding;
    uint16_t format;
    uint32_t offset;
};

template <size_t N>
const EncodingRecord *preferred(const std::array<SubtableKey, N> &keys,
                                const std::vector<EncodingRecord> &records)
{
    for (const SubtableKey &key : keys) {
        // A later record with the same key replaces an earlier one.
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            if (it->platform == key.platform && it->format == key.format
                && (key.encoding < 0 || it->encoding == uint16_t(key.encoding)))
                return &*it;
        }
    }
    return nullptr;
}

} // namespace

bool GetValidCharactersFromCMAP(ByteReader cmap, int32_t formatType,
                                CharactersAndGlyphsInfo &info)
{
    if (cmap.size() < 4 || cmap.u16(2) == 0)
        return false;
    const uint16_t count = cmap.u16(2);
    std::vector<EncodingRecord> records;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = 4 + 8ull * i;
        if (!cmap.has(at, 8))
            break;
        const uint32_t offset = cmap.u32(at + 4);
        records.push_back({cmap.u16(at), cmap.u16(at + 2), cmap.u16(offset), offset});
    }
    const EncodingRecord *chosen = nullptr;
    if (formatType == kFormatPostScriptMac)
        chosen = preferred(kType1Keys, records);
    else if (formatType == kFormatOpenTypeCFF)
        chosen = preferred(kOpenTypeCFFKeys, records);
    else
        chosen = preferred(kDefaultKeys, records);
    if (!chosen)
        return false;
    _GetValidCharactersFromCMAPSubtable(cmap, chosen->offset, info);
    return true;
}

void _GetValidCharactersFromCMAPSubtable(ByteReader cmap, uint32_t subtableOffset,
                                         CharactersAndGlyphsInfo &info)
{
    if (subtableOffset >= cmap.size())
        return;
    // Offsets count from the subtable; reads are bounded by the end of the whole table.
    const ByteReader table = cmap.sub(subtableOffset, cmap.size() - subtableOffset);
    uint64_t visits = 0;
    switch (table.u16(0)) {
    case 12: {
        if (table.size() < 16)
            return;
        const uint32_t groups = table.u32(12);
        for (uint64_t i = 0; i < groups && table.has(16 + 12 * i, 12); ++i) {
            const uint64_t at = 16 + 12 * i;
            const uint32_t start = table.u32(at);
            const uint32_t end = std::min<uint32_t>(table.u32(at + 4),
                                                    CharactersAndGlyphsInfo::kLastCharacter);
            const uint32_t startGlyph = table.u32(at + 8);
            if (start > end || startGlyph >= info.numberOfGlyphs)
                continue;
            // Glyph ids at or above the glyph count are refused anyway.
            const uint64_t last = std::min<uint64_t>(
                end, uint64_t(start) + (info.numberOfGlyphs - startGlyph) - 1);
            if (visits >= kMaxCharacterVisits)
                break;
            const uint64_t visited = std::min<uint64_t>(last - start + 1, kMaxCharacterVisits - visits);
            info.recordRun(start, uint32_t(start + visited - 1), startGlyph);
            visits += visited;
        }
        break;
    }
    case 4: {
        if (table.size() < 8)
            return;
        const uint32_t segX2 = table.u16(6);
        for (uint32_t i = 0; 2 * i < segX2; ++i) {
            const uint16_t endCode = table.u16(14 + 2 * i);
            const uint16_t startCode = table.u16(16 + segX2 + 2 * i);
            const uint16_t idDelta = table.u16(16 + 2 * segX2 + 2 * i);
            const uint64_t rangeOffsetAt = 16 + 3 * segX2 + 2 * i;
            const uint16_t idRangeOffset = table.u16(rangeOffsetAt);
            // The offset is unsigned: large subtables reach their glyph index array with
            // offsets of 0x8000 and more. Entries past the table read as 0 and give nothing.
            if (idRangeOffset != 0 && startCode > endCode)
                continue;
            for (uint32_t c = startCode; c <= endCode && visits < kMaxCharacterVisits;
                 ++c, ++visits) {
                if (idRangeOffset == 0) {
                    info.recordCharacter(c, uint16_t(c + idDelta));
                } else {
                    const uint16_t entry
                        = table.u16(rangeOffsetAt + idRangeOffset + 2 * (c - startCode));
                    if (entry != 0)
                        info.recordCharacter(c, uint16_t(entry + idDelta));
                }
            }
        }
        break;
    }
    case 0:
        if (table.size() < 6)
            return;
        for (uint32_t k = 1; k < 256; ++k)
            info.recordCharacter(fontfile::macRomanToUnicode(uint8_t(k)), table.u8(6 + k));
        break;
    default:
        break;
    }
}

void GetValidGlyphsFrom_loca(ByteReader loca, std::optional<int16_t> recordFormat,
                             ByteReader head, CharactersAndGlyphsInfo &info)
{
    if (loca.empty())
        return;
    const bool guessLong = loca.size() / (uint64_t(info.numberOfGlyphs) + 1) != 2;
    bool isLong = guessLong;
    if (recordFormat) {
        if ((*recordFormat != 0) != guessLong)
            return;
    } else if (head.size() >= 52) {
        isLong = head.i16(50) != 0;
    }
    const auto offsetOf = [&](uint64_t i) -> uint32_t {
        return isLong ? loca.u32(4 * i) : uint32_t(loca.u16(2 * i)) * 2;
    };
    const uint32_t count = std::min(info.numberOfGlyphs, CharactersAndGlyphsInfo::kGlyphIdCount);
    uint32_t offset = offsetOf(0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t next = offsetOf(i + 1);
        if (i != 0 && offset < next)
            info.markDrawn(i);
        offset = next;
    }
}

void GetValidGlyphsFrom_bloc(ByteReader bloc, CharactersAndGlyphsInfo &info)
{
    if (bloc.size() < 8 || bloc.u32(4) == 0)
        return;
    const uint32_t start = bloc.u16(48);
    const uint32_t end = bloc.u16(50);
    info.numberOfGlyphs = end + 1;
    for (uint32_t glyph = start; glyph <= end; ++glyph)
        info.markDrawn(glyph);
}

} // namespace GlyphReaders

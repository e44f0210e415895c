// Glyphs drawn by images rather than outlines: the bitmap strikes of 'EBLC' and 'CBLC', the
// images of an 'sbix' strike and the base glyphs of 'COLR' layers. Emoji and bitmap faces
// draw nothing but through these tables, so without them they would seem to draw nothing.
#include "fontfile/glyphreaders.h"

#include <algorithm>

using fontfile::ByteReader;

namespace GlyphReaders {

namespace {

// The first bitmap size record, at 8: its index subtable array and how many entries it has.
constexpr uint64_t kFirstStrike = 8;
constexpr uint64_t kIndexArrayEntrySize = 8;
constexpr uint64_t kIndexSubHeaderSize = 8;
// sbix glyph data begins with originOffsetX, originOffsetY and graphicType.
constexpr uint32_t kSbixGlyphHeader = 8;
constexpr uint64_t kColrBaseRecordSize = 6;

// Glyph 0 (.notdef) is drawn for what a face lacks: never a character nor a variant.
void markImageGlyph(CharactersAndGlyphsInfo &info, uint32_t glyph)
{
    if (glyph != 0 && glyph < info.numberOfGlyphs)
        info.markDrawn(glyph);
}

// Marks the glyphs of a strike within the glyph count, and holds the work of crafted strikes
// (many subtables over the same range, images or not) in bounds: every glyph looked at is
// taken from a budget in proportion to the table.
class StrikeMarker
{
public:
    StrikeMarker(CharactersAndGlyphsInfo &info, uint64_t tableSize)
        : m_info(info), m_budget(tableSize + 4 * uint64_t(CharactersAndGlyphsInfo::kGlyphIdCount))
    {
    }
    bool spent() const { return m_budget == 0; }
    // One glyph looked at; marked when it has an image.
    void look(uint32_t glyph, bool hasImage)
    {
        if (m_budget == 0)
            return;
        --m_budget;
        if (hasImage)
            markImageGlyph(m_info, glyph);
    }
    void markRun(uint32_t first, uint32_t last)
    {
        for (uint32_t glyph = first; glyph <= last && !spent(); ++glyph)
            look(glyph, true);
    }

private:
    CharactersAndGlyphsInfo &m_info;
    uint64_t m_budget;
};

// One index subtable: the glyphs first to last whose image holds at least one byte.
void markIndexSubtable(ByteReader table, uint64_t at, uint32_t first, uint32_t last,
                       StrikeMarker &marker)
{
    if (first > last || !table.has(at, kIndexSubHeaderSize))
        return;
    const uint16_t indexFormat = table.u16(at);
    const uint64_t body = at + kIndexSubHeaderSize;
    switch (indexFormat) {
    case 1: // 32-bit offsets, one more than glyphs
    case 3: { // 16-bit offsets
        const uint64_t size = indexFormat == 1 ? 4 : 2;
        const auto offset = [&](uint64_t i) -> uint32_t {
            return size == 4 ? table.u32(body + 4 * i) : table.u16(body + 2 * i);
        };
        for (uint32_t glyph = first; glyph <= last && !marker.spent(); ++glyph) {
            const uint64_t i = glyph - first;
            if (!table.has(body + size * (i + 1), size))
                return;
            marker.look(glyph, offset(i + 1) > offset(i));
        }
        break;
    }
    case 2: // every glyph of the range has an image of one size
        if (table.u32(body) > 0)
            marker.markRun(first, last);
        break;
    case 4: { // glyph and offset pairs, one more than glyphs
        const uint64_t count = table.u32(body);
        for (uint64_t i = 0; i < count && !marker.spent(); ++i) {
            const uint64_t pair = body + 4 + 4 * i;
            if (!table.has(pair, 8))
                return;
            marker.look(table.u16(pair), table.u16(pair + 6) > table.u16(pair + 2));
        }
        break;
    }
    case 5: { // glyph ids with images of one size
        if (table.u32(body) == 0)
            break;
        const uint64_t count = table.u32(body + 12);
        for (uint64_t i = 0; i < count && !marker.spent(); ++i) {
            const uint64_t id = body + 16 + 2 * i;
            if (!table.has(id, 2))
                return;
            marker.look(table.u16(id), true);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void GetValidGlyphsFromBitmapStrike(ByteReader strikes, CharactersAndGlyphsInfo &info)
{
    if (strikes.size() < kFirstStrike + 48 || strikes.u32(4) == 0)
        return;
    // The first strike, as for 'bloc': every strike of a face holds the same glyphs. Its
    // record's own glyph range is not read: some tools write 0 to 65533 there.
    const uint64_t array = strikes.u32(kFirstStrike);
    const uint64_t subtables = strikes.u32(kFirstStrike + 8);
    StrikeMarker marker(info, strikes.size());
    for (uint64_t i = 0; i < subtables && !marker.spent(); ++i) {
        const uint64_t entry = array + kIndexArrayEntrySize * i;
        if (!strikes.has(entry, kIndexArrayEntrySize))
            break;
        markIndexSubtable(strikes, array + strikes.u32(entry + 4), strikes.u16(entry),
                          strikes.u16(entry + 2), marker);
    }
}

void GetValidGlyphsFrom_sbix(ByteReader sbix, CharactersAndGlyphsInfo &info)
{
    if (sbix.size() < 12 || sbix.u32(4) == 0)
        return;
    // The first strike, as for bitmap strikes.
    const uint64_t offsets = uint64_t(sbix.u32(8)) + 4;
    const uint32_t count = std::min(info.numberOfGlyphs, CharactersAndGlyphsInfo::kGlyphIdCount);
    if (!sbix.has(offsets, 4))
        return;
    uint32_t offset = sbix.u32(offsets);
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
        const uint64_t at = offsets + 4 * (uint64_t(glyph) + 1);
        if (!sbix.has(at, 4))
            break;
        const uint32_t next = sbix.u32(at);
        // An image, or a "dupe" naming another glyph's.
        if (next > offset && next - offset > kSbixGlyphHeader)
            markImageGlyph(info, glyph);
        offset = next;
    }
}

void GetValidGlyphsFrom_COLR(ByteReader colr, CharactersAndGlyphsInfo &info)
{
    if (colr.size() < 14)
        return;
    // Version 0: base glyph records with their number of layers.
    const uint64_t baseRecords = colr.u32(4);
    const uint16_t baseCount = colr.u16(2);
    for (uint32_t i = 0; i < baseCount; ++i) {
        const uint64_t record = baseRecords + kColrBaseRecordSize * i;
        if (!colr.has(record, kColrBaseRecordSize))
            break;
        if (colr.u16(record + 4) > 0)
            markImageGlyph(info, colr.u16(record));
    }
    // Version 1: the base glyphs of the paint list.
    if (colr.u16(0) < 1 || colr.size() < 18)
        return;
    const uint64_t list = colr.u32(14);
    if (list == 0 || !colr.has(list, 4))
        return;
    const uint32_t paintCount = colr.u32(list);
    for (uint64_t i = 0; i < paintCount; ++i) {
        const uint64_t record = list + 4 + kColrBaseRecordSize * i;
        if (!colr.has(record, kColrBaseRecordSize))
            break;
        markImageGlyph(info, colr.u16(record));
    }
}

} // namespace GlyphReaders

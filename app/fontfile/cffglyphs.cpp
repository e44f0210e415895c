// Drawn glyphs of an OpenType CFF face: every charstring that is more than an optional
// width and endchar.
#include "fontfile/glyphreaders.h"

#include <algorithm>
#include <cstdio>

using fontfile::ByteReader;

namespace GlyphReaders {

namespace {

constexpr uint8_t kEndChar = 14;

// A CFF INDEX at a position of the table.
struct CffIndex
{
    uint64_t start = 0;
    uint16_t count = 0;
    uint8_t offSize = 0;

    CffIndex(const ByteReader &table, uint64_t at)
        : start(at), count(table.u16(at)), offSize(table.u8(at + 2))
    {
    }
    // Offset i as stored (counted from 1 at the first data byte).
    uint32_t offset(const ByteReader &table, uint64_t i) const
    {
        const uint64_t at = start + 3 + i * offSize;
        switch (offSize) {
        case 1: return table.u8(at);
        case 2: return table.u16(at);
        case 3: return table.u24(at);
        case 4: return table.u32(at);
        default: return 0; // reported once by the reader, not once per glyph
        }
    }
    // Position of the byte before the first data byte, so that offset 1 is the first.
    uint64_t dataBase() const { return start + 2 + (uint64_t(count) + 1) * offSize; }
    uint64_t end(const ByteReader &table) const
    {
        return count == 0 ? start + 2 : dataBase() + offset(table, count);
    }
};

bool isEmptyCharstring(const ByteReader &table, uint64_t start, int64_t length,
                       int32_t charstringType)
{
    if (length <= 0)
        return false;
    const uint8_t b0 = table.u8(start);
    if (b0 == 28 && charstringType == 2)
        return length >= 4 && table.u8(start + 3) == kEndChar;
    if (b0 == kEndChar)
        return true;
    if (b0 >= 32 && b0 <= 246)
        return length >= 2 && table.u8(start + 1) == kEndChar;
    if (b0 >= 247 && b0 <= 254)
        return length >= 3 && table.u8(start + 2) == kEndChar;
    if (b0 == 255)
        return length >= 6 && table.u8(start + 5) == kEndChar;
    return false;
}

} // namespace

bool CFF_ParseTopDict(ByteReader dict, uint32_t &charStringsOffset, int32_t &charstringType)
{
    int64_t operand = 0;
    for (uint64_t i = 0; i < dict.size();) {
        const uint8_t b0 = dict.u8(i);
        if (b0 == 28) {
            operand = dict.i16(i + 1);
            i += 3;
        } else if (b0 == 29) {
            operand = int32_t(dict.u32(i + 1));
            i += 5;
        } else if (b0 == 30) {
            // A real number: its nibbles run to a byte whose low nibble is 0xF.
            ++i;
            while (i < dict.size() && (dict.u8(i) & 0x0F) != 0x0F)
                ++i;
            ++i;
        } else if (b0 >= 32 && b0 <= 246) {
            operand = int64_t(b0) - 139;
            ++i;
        } else if (b0 >= 247 && b0 <= 250) {
            operand = (int64_t(b0) - 247) * 256 + dict.u8(i + 1) + 108;
            i += 2;
        } else if (b0 >= 251 && b0 <= 254) {
            operand = -(int64_t(b0) - 251) * 256 - dict.u8(i + 1) - 108;
            i += 2;
        } else if ((b0 >= 22 && b0 <= 27) || b0 == 31) {
            ++i;
        } else {
            if (b0 == 12) {
                if (dict.u8(i + 1) == 6)
                    charstringType = int32_t(operand);
                i += 2;
            } else {
                if (b0 == 17)
                    charStringsOffset = uint32_t(operand);
                ++i;
            }
            operand = 0;
        }
    }
    return (charstringType == 1 || charstringType == 2) && charStringsOffset != 0;
}

void GetValidGlyphsFromCFF(ByteReader cff, CharactersAndGlyphsInfo &info)
{
    if (cff.empty())
        return;
    const uint64_t headerSize = cff.size() < 3 ? 0 : cff.u8(2);
    const CffIndex names(cff, headerSize);
    const CffIndex topDicts(cff, names.end(cff));
    if (topDicts.count == 0 || topDicts.start >= cff.size()) {
        std::fprintf(stderr, "ERROR: No TopDict in CFF\n");
        return;
    }
    const uint64_t dictStart = topDicts.dataBase() + topDicts.offset(cff, 0);
    const uint64_t dictEnd = topDicts.dataBase() + topDicts.offset(cff, 1);
    if (dictEnd > cff.size() || dictStart > dictEnd)
        return;
    uint32_t charStringsOffset = 0;
    int32_t charstringType = 2;
    if (!CFF_ParseTopDict(cff.sub(dictStart, dictEnd - dictStart), charStringsOffset,
                          charstringType)
        || charStringsOffset > cff.size())
        return;
    const CffIndex charStrings(cff, charStringsOffset);
    const uint32_t n = std::min<uint32_t>(charStrings.count, info.numberOfGlyphs);
    if (n == 0)
        return;
    if (charStrings.offSize < 1 || charStrings.offSize > 4) {
        std::fprintf(stderr, "ERROR: size-%i-value\n", int(charStrings.offSize));
        return;
    }
    for (uint32_t glyph = 1; glyph < n; ++glyph) {
        const uint32_t from = charStrings.offset(cff, glyph);
        const uint32_t to = charStrings.offset(cff, glyph + 1);
        if (!isEmptyCharstring(cff, charStrings.dataBase() + from, int64_t(to) - int64_t(from),
                               charstringType))
            info.markDrawn(glyph);
    }
}

} // namespace GlyphReaders

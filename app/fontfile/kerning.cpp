// Kerning pairs from 'GPOS' pair adjustment, 'kern' and the family kerning of 'FOND'.
#include "fontfile/glyphreaders.h"

#include "fontfile/macroman.h"
#include "fontfile/resourcefork.h"
#include "fontfile/type1.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

using fontfile::ByteReader;

namespace GlyphReaders {

namespace {

constexpr uint16_t kXAdvance = 0x0004;
constexpr uint16_t kLookupTypePair = 2;
constexpr uint16_t kLookupTypeExtension = 9;
// A coverage list longer than every glyph id is of no use (crafted overlapping ranges).
constexpr size_t kMaxCoverageGlyphs = 65536;
// Class assignments of one definition; a face assigns each glyph at most once.
constexpr size_t kMaxClassAssignments = 4 * 65536;
// Pairs that class-based 'kern' subtables may visit, zero values included.
constexpr uint64_t kMaxKernVisits = uint64_t(1) << 26;

struct ValueFormats
{
    uint32_t recordSize = 0;
    uint32_t xAdvanceOffset = 0;
};

} // namespace

bool GPOS_CalculateAndCheckForValidValueFormats(uint16_t valueFormat1, uint16_t valueFormat2,
                                                uint32_t &recordSize, uint32_t &xAdvanceOffset)
{
    if (!(valueFormat1 & kXAdvance))
        return false;
    recordSize = 2 * (std::popcount(unsigned(valueFormat1 & 0xFF))
                      + std::popcount(unsigned(valueFormat2 & 0xFF)));
    xAdvanceOffset = 2 * std::popcount(unsigned(valueFormat1 & 0x0003));
    return true;
}

bool GPOS_GetGlyphsFromCoverageTable(ByteReader table, uint64_t start,
                                     std::vector<uint16_t> &glyphs)
{
    switch (table.u16(start)) {
    case 1: {
        const uint16_t count = table.u16(start + 2);
        for (uint32_t i = 0; i < count; ++i)
            glyphs.push_back(table.u16(start + 4 + 2 * i));
        return true;
    }
    case 2: {
        const uint16_t ranges = table.u16(start + 2);
        for (uint32_t i = 0; i < ranges; ++i) {
            const uint64_t at = start + 4 + 6 * i;
            for (uint32_t g = table.u16(at); g <= table.u16(at + 2); ++g) {
                if (glyphs.size() >= kMaxCoverageGlyphs)
                    return true;
                glyphs.push_back(uint16_t(g));
            }
        }
        return true;
    }
    default:
        return false;
    }
}

bool GPOS_GetClassDefinitions(ByteReader table, uint64_t start, ClassMembers &classes,
                              const std::vector<uint16_t> *coverageGlyphs)
{
    classes[0];
    std::vector<uint8_t> assigned(65536, 0);
    size_t assignments = 0;
    const auto assign = [&](uint16_t glyph, uint16_t cls) {
        if (assignments++ >= kMaxClassAssignments)
            return;
        classes[cls].push_back(glyph);
        assigned[glyph] = 1;
    };
    switch (table.u16(start)) {
    case 1: {
        const uint16_t startGlyph = table.u16(start + 2);
        const uint16_t count = table.u16(start + 4);
        for (uint32_t k = 0; k < count && startGlyph + k <= 0xFFFF; ++k)
            assign(uint16_t(startGlyph + k), table.u16(start + 6 + 2 * k));
        break;
    }
    case 2: {
        const uint16_t ranges = table.u16(start + 2);
        for (uint32_t i = 0; i < ranges && assignments < kMaxClassAssignments; ++i) {
            const uint64_t at = start + 4 + 6 * i;
            const uint16_t cls = table.u16(at + 4);
            for (uint32_t g = table.u16(at); g <= table.u16(at + 2); ++g)
                assign(uint16_t(g), cls);
        }
        break;
    }
    default:
        return false;
    }
    if (coverageGlyphs) {
        for (const uint16_t glyph : *coverageGlyphs) {
            if (!assigned[glyph]) {
                classes[0].push_back(glyph);
                assigned[glyph] = 1;
            }
        }
    }
    return true;
}

namespace {

void readPairSubtable(ByteReader table, uint64_t sub, KerningCollector &pairs)
{
    const uint16_t posFormat = table.u16(sub);
    if (posFormat != 1 && posFormat != 2) {
        std::fprintf(stderr, "ERROR: unknown Positioning-Format: %i\n", int(posFormat));
        return;
    }
    uint32_t recordSize = 0, xOffset = 0;
    if (!GPOS_CalculateAndCheckForValidValueFormats(table.u16(sub + 4), table.u16(sub + 6),
                                                    recordSize, xOffset))
        return;
    std::vector<uint16_t> coverage;
    if (!GPOS_GetGlyphsFromCoverageTable(table, sub + table.u16(sub + 2), coverage))
        return;
    if (posFormat == 1) {
        const size_t n = std::min<size_t>(table.u16(sub + 8), coverage.size());
        for (size_t i = 0; i < n; ++i) {
            const uint64_t pairSet = sub + table.u16(sub + 10 + 2 * i);
            const uint16_t count = table.u16(pairSet);
            for (uint32_t k = 0; k < count; ++k) {
                const uint64_t record = pairSet + 2 + uint64_t(k) * (2 + recordSize);
                if (!pairs.store(coverage[i], table.u16(record),
                                 table.i16(record + 2 + xOffset), true))
                    return;
            }
        }
        return;
    }
    ClassMembers classes1, classes2;
    if (!GPOS_GetClassDefinitions(table, sub + table.u16(sub + 8), classes1, &coverage)
        || !GPOS_GetClassDefinitions(table, sub + table.u16(sub + 10), classes2, nullptr))
        return;
    const uint16_t class1Count = table.u16(sub + 12);
    const uint16_t class2Count = table.u16(sub + 14);
    for (const auto &[c1, glyphs1] : classes1) {
        if (c1 >= class1Count)
            break;
        for (const auto &[c2, glyphs2] : classes2) {
            if (c2 >= class2Count)
                break;
            const uint64_t record
                = sub + 16 + (uint64_t(c1) * class2Count + c2) * recordSize + xOffset;
            // Records beyond the table read as 0; none further on can be inside.
            if (!table.has(record, 2))
                return;
            const int16_t value = table.i16(record);
            if (value == 0)
                continue;
            for (const uint16_t left : glyphs1) {
                for (const uint16_t right : glyphs2) {
                    if (!pairs.store(left, right, value, false))
                        return;
                }
            }
        }
    }
}

void KERN_GetKerningPairsFromFormat0Subtable(ByteReader table, uint64_t start,
                                             KerningCollector &pairs)
{
    const uint16_t count = table.u16(start);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t at = start + 8 + 6 * uint64_t(i);
        if (!pairs.store(table.u16(at), table.u16(at + 2), table.i16(at + 4), true))
            return;
    }
}

void readKernFormat2(ByteReader table, uint64_t sub, KerningCollector &pairs, uint64_t &visits)
{
    const uint64_t leftTable = sub + table.u16(sub + 10);
    const uint64_t rightTable = sub + table.u16(sub + 12);
    const uint16_t firstLeft = table.u16(leftTable), leftCount = table.u16(leftTable + 2);
    const uint16_t firstRight = table.u16(rightTable), rightCount = table.u16(rightTable + 2);
    for (uint32_t i = 0; i < leftCount && firstLeft + i <= 0xFFFF; ++i) {
        const uint16_t leftValue = table.u16(leftTable + 4 + 2 * i);
        for (uint32_t j = 0; j < rightCount && firstRight + j <= 0xFFFF; ++j) {
            if (++visits > kMaxKernVisits)
                return;
            const uint16_t rightValue = table.u16(rightTable + 4 + 2 * j);
            if (!pairs.store(uint16_t(firstLeft + i), uint16_t(firstRight + j),
                             table.i16(sub + leftValue + rightValue), true))
                return;
        }
    }
}

void readKernFormat3(ByteReader table, uint64_t sub, KerningCollector &pairs, uint64_t &visits)
{
    const uint16_t glyphCount = table.u16(sub + 8);
    const uint8_t valueCount = table.u8(sub + 10);
    const uint8_t leftClassCount = table.u8(sub + 11);
    const uint8_t rightClassCount = table.u8(sub + 12);
    const uint64_t values = sub + 14;
    const uint64_t leftClasses = values + 2 * uint64_t(valueCount);
    const uint64_t rightClasses = leftClasses + glyphCount;
    const uint64_t indexes = rightClasses + glyphCount;
    const uint32_t indexCount = uint32_t(leftClassCount) * rightClassCount;
    for (uint32_t left = 0; left < glyphCount; ++left) {
        for (uint32_t right = 0; right < glyphCount; ++right) {
            if (++visits > kMaxKernVisits)
                return;
            const uint32_t index = uint32_t(table.u8(leftClasses + left)) * rightClassCount
                                   + table.u8(rightClasses + right);
            if (index >= indexCount)
                continue;
            const uint8_t kernIndex = table.u8(indexes + index);
            if (kernIndex >= valueCount)
                continue;
            if (!pairs.store(uint16_t(left), uint16_t(right), table.i16(values + 2 * kernIndex),
                             true))
                return;
        }
    }
}

} // namespace

void GPOS_GetKerningPairs(ByteReader gpos, KerningCollector &pairs)
{
    if (gpos.empty())
        return;
    const uint64_t lookupList = gpos.u16(8);
    const uint16_t lookupCount = gpos.u16(lookupList);
    for (uint32_t l = 0; l < lookupCount; ++l) {
        const uint64_t lookup = lookupList + gpos.u16(lookupList + 2 + 2 * l);
        const uint16_t type = gpos.u16(lookup);
        if (type != kLookupTypePair && type != kLookupTypeExtension)
            continue;
        const uint16_t subtableCount = gpos.u16(lookup + 4);
        for (uint32_t s = 0; s < subtableCount; ++s) {
            uint64_t sub = lookup + gpos.u16(lookup + 6 + 2 * s);
            if (type == kLookupTypeExtension) {
                if (gpos.u16(sub + 2) != kLookupTypePair)
                    break;
                sub += gpos.u32(sub + 4);
            }
            readPairSubtable(gpos, sub, pairs);
            if (pairs.full())
                return;
        }
    }
}

void KERN_GetKerningPairs(ByteReader kern, KerningCollector &pairs)
{
    if (kern.size() < 2)
        return;
    uint64_t visits = 0;
    if (kern.u32(0) == 0x00010000) {
        if (kern.size() < 8)
            return;
        const uint32_t count = kern.u32(4);
        uint64_t sub = 8;
        for (uint32_t i = 0; i < count && sub < kern.size() && !pairs.full(); ++i) {
            const uint32_t length = kern.u32(sub);
            const uint16_t coverage = kern.u16(sub + 4);
            if (!(coverage & 0x8000)) {
                switch (coverage & 0xFF) {
                case 0: KERN_GetKerningPairsFromFormat0Subtable(kern, sub + 8, pairs); break;
                case 2: readKernFormat2(kern, sub, pairs, visits); break;
                case 3: readKernFormat3(kern, sub, pairs, visits); break;
                default: break;
                }
            }
            // A zero length would read the same subtable again and again.
            if (length == 0)
                break;
            sub += length;
        }
    } else if (kern.u16(0) == 0) {
        const uint16_t count = kern.u16(2);
        uint64_t sub = 4;
        for (uint32_t i = 0; i < count && sub < kern.size() && !pairs.full(); ++i) {
            const uint16_t length = kern.u16(sub + 2);
            const uint16_t coverage = kern.u16(sub + 4);
            if ((coverage & 3) == 1) {
                if ((coverage >> 8) == 0)
                    KERN_GetKerningPairsFromFormat0Subtable(kern, sub + 6, pairs);
                else
                    std::fprintf(stderr,
                                 "Error: Normales Kerning-Format nicht vollstaendig "
                                 "implementiert\n");
            }
            if (length == 0)
                break;
            sub += length;
        }
    } else {
        std::fprintf(stderr, "Error: Not Apple- nor 0-Format\n");
    }
}

void PostScript_GetKerningPairsFromFONDs(const std::vector<std::vector<uint8_t>> &fonds,
                                         const std::string &psName,
                                         const std::string &containerPath,
                                         KerningCollector &pairs,
                                         const CharToGlyphMap &charToGlyphMap)
{
    for (const auto &fondBytes : fonds) {
        const ByteReader fond(fondBytes.data(), fondBytes.size());
        if (fond.size() < 24)
            continue;
        const uint32_t kerningOffset = fond.u32(20);
        if (kerningOffset == 0 || uint64_t(kerningOffset) + 2 >= fond.size())
            continue;
        if (fonds.size() > 1) {
            const auto names
                = Type1::psNamesFromFONDTable(fondBytes.data(), fondBytes.size(), containerPath);
            if (std::find(names.begin(), names.end(), psName) == names.end())
                continue;
        }
        const uint16_t storedCount = fond.u16(kerningOffset);
        if (storedCount == 0xFFFF)
            continue;
        uint64_t at = uint64_t(kerningOffset) + 2;
        for (uint32_t entry = 0; entry <= storedCount && at < fond.size(); ++entry) {
            const uint16_t pairCount = fond.u16(at + 2);
            at += 4;
            for (uint32_t p = 0; p < pairCount && at < fond.size(); ++p, at += 4) {
                const auto left = charToGlyphMap.glyphForCharacter(
                    fontfile::macRomanToUnicode(fond.u8(at)));
                const auto right = charToGlyphMap.glyphForCharacter(
                    fontfile::macRomanToUnicode(fond.u8(at + 1)));
                if (!left || !right)
                    continue;
                // A fraction of the em with 12 fraction bits, in thousandths of an em.
                const double value = std::round(fond.i16(at + 2) / 4096.0 * 1000.0);
                if (!pairs.store(*left, *right, int16_t(value), false))
                    return;
            }
        }
    }
}

void PostScript_GetKerningPairs(const std::string &psName, const std::string &containerPath,
                                KerningCollector &pairs, const CharToGlyphMap &charToGlyphMap)
{
    const auto fork = ResourceForkFileWrapper::resourceForkWrapperWithPath(containerPath, false);
    if (fork)
        PostScript_GetKerningPairsFromFONDs(fork->FONDDataSet(), psName, containerPath, pairs,
                                            charToGlyphMap);
}

} // namespace GlyphReaders

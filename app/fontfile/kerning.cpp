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
// An extension lookup only wraps subtables of another type and reaches them by 32-bit offsets.
constexpr uint16_t kLookupTypeExtension = 9;
// A coverage list longer than every glyph id is of no use (crafted overlapping ranges).
constexpr size_t kMaxCoverageGlyphs = 65536;
// Class assignments of one definition; a face assigns each glyph at most once.
constexpr size_t kMaxClassAssignments = 4 * 65536;
// Row and column pairs that the class-based 'kern' subtables of one table may visit: a real
// table holds a value for each, so it needs fewer than its size.
constexpr uint64_t kBaseKernVisits = 65536;
// Work allowed for one 'GPOS' table besides the pairs it yields (which the collector caps):
// coverage glyphs, class assignments and pair and class records visited. Many subtables of a
// crafted table may share one large coverage or pair set; a real table needs a small
// multiple of its size.
constexpr uint64_t kBaseGposWork = uint64_t(1) << 22;
// A table of 100,000 bytes gets 4,194,304 + 6,400,000 = 10,594,304 units.
constexpr uint64_t kGposWorkPerByte = 64;

// One reading of a 'GPOS' table: its work budget, and the glyph marks of the class
// definition being read (bit fields, small enough to clear for each definition).
struct GposRead
{
    // Work units that clearing the marks costs, so that many small definitions count too.
    static constexpr uint64_t kClearCost = 256;

    explicit GposRead(ByteReader gpos)
        : table(gpos), budget(kBaseGposWork + kGposWorkPerByte * gpos.size())
    {
    }

    // Takes the units or refuses. A refusal empties the budget instead of leaving a remainder, so
    // no smaller request can succeed later, and GPOS_GetKerningPairs, which tests for zero, gives
    // up the rest of the table.
    bool spend(uint64_t units)
    {
        if (units > budget) {
            budget = 0;
            return false;
        }
        budget -= units;
        return true;
    }

    // Must succeed before mark or marked is used, because until then the bit fields are empty
    // vectors. Their 8192 bytes hold one bit for each of the 65,536 glyph ids.
    bool clearMarks()
    {
        if (!spend(kClearCost))
            return false;
        coverageMarks.assign(8192, 0);
        assignedMarks.assign(8192, 0);
        return true;
    }
    static bool marked(const std::vector<uint8_t> &marks, uint32_t glyph)
    {
        // Glyph 10 is bit 2 of byte 1: 10 >> 3 = 1 and 10 & 7 = 2.
        return marks[glyph >> 3] & (1u << (glyph & 7));
    }
    static void mark(std::vector<uint8_t> &marks, uint32_t glyph)
    {
        marks[glyph >> 3] |= uint8_t(1u << (glyph & 7));
    }

    // Records of `recordSize` bytes from `start` that lie inside the table, at most `count`.
    uint64_t recordsInside(uint64_t start, uint64_t count, uint64_t recordSize) const
    {
        // Without this test the unsigned subtraction below would wrap for a start past the end. In
        // a table of 100 bytes, with start 90 and 6-byte records, a count of 5 is cut to 10 / 6 =
        // 1.
        if (start >= table.size())
            return 0;
        return std::min(count, (table.size() - start) / recordSize);
    }

    ByteReader table;
    uint64_t budget;
    std::vector<uint8_t> coverageMarks;
    std::vector<uint8_t> assignedMarks;
};

struct ValueFormats
{
    uint32_t recordSize = 0;
    uint32_t xAdvanceOffset = 0;
};

// Appends the glyphs in coverage order, because pair sets are matched to them by position. False
// means an unknown format and nothing else: when the budget runs out the result is true with the
// glyphs so far, and the next charge in readPairSubtable then fails.
bool coverageGlyphs(GposRead &read, uint64_t start, std::vector<uint16_t> &glyphs)
{
    const ByteReader &table = read.table;
    switch (table.u16(start)) {
    case 1: {
        const uint64_t count = read.recordsInside(start + 4, table.u16(start + 2), 2);
        if (!read.spend(count))
            return true;
        for (uint64_t i = 0; i < count; ++i)
            glyphs.push_back(table.u16(start + 4 + 2 * i));
        return true;
    }
    case 2: {
        const uint64_t ranges = read.recordsInside(start + 4, table.u16(start + 2), 6);
        for (uint64_t i = 0; i < ranges; ++i) {
            const uint64_t at = start + 4 + 6 * i;
            const uint32_t first = table.u16(at), last = table.u16(at + 2);
            if (first > last)
                continue;
            // The cap counts what the list already holds, so overlapping ranges cannot grow it
            // further: with 65,530 glyphs collected, a range of 20 adds only 6.
            const uint32_t count = std::min<uint32_t>(
                last - first + 1, uint32_t(kMaxCoverageGlyphs - glyphs.size()));
            // The extra unit pays for the range record itself.
            if (!read.spend(count + 1))
                return true;
            for (uint32_t g = first; g < first + count; ++g)
                glyphs.push_back(uint16_t(g));
            if (glyphs.size() >= kMaxCoverageGlyphs)
                return true;
        }
        return true;
    }
    default:
        return false;
    }
}

// With coverage glyphs, only they are first glyphs: a pair adjustment applies to nothing
// else, whatever class the definition gives other glyphs.
bool classDefinitions(GposRead &read, uint64_t start, ClassMembers &classes,
                      const std::vector<uint16_t> *coverage)
{
    const ByteReader &table = read.table;
    // Marks left from the previous definition would make its glyphs pass as covered or assigned in
    // this one.
    if (!read.clearMarks())
        return false;
    if (coverage) {
        for (const uint16_t glyph : *coverage)
            GposRead::mark(read.coverageMarks, glyph);
    }
    // The bare subscript inserts an empty class 0, which the map would lack if nothing were
    // assigned to it.
    classes[0];
    size_t assignments = 0;
    // Glyph 0 never kerns, so it is never a member.
    const auto assign = [&](uint32_t glyph, uint16_t cls) {
        if (glyph == 0 || (coverage && !GposRead::marked(read.coverageMarks, glyph)))
            return;
        ++assignments;
        classes[cls].push_back(uint16_t(glyph));
        GposRead::mark(read.assignedMarks, glyph);
    };
    switch (table.u16(start)) {
    case 1: {
        const uint32_t startGlyph = table.u16(start + 2);
        // Glyph ids end at 65,535, so a start glyph of 65,530 leaves room for 6 entries at most,
        // whatever the stored count says.
        const uint64_t count = std::min<uint64_t>(
            read.recordsInside(start + 6, table.u16(start + 4), 2), 0x10000 - startGlyph);
        // The incomplete result still counts as true, but the budget is now empty, so the next
        // clearMarks or spend in readPairSubtable fails and no pair is stored from it.
        if (!read.spend(count))
            return true;
        for (uint32_t k = 0; k < count; ++k)
            assign(startGlyph + k, table.u16(start + 6 + 2 * k));
        break;
    }
    case 2: {
        const uint64_t ranges = read.recordsInside(start + 4, table.u16(start + 2), 6);
        for (uint64_t i = 0; i < ranges && assignments < kMaxClassAssignments; ++i) {
            const uint64_t at = start + 4 + 6 * i;
            const uint32_t first = table.u16(at), last = table.u16(at + 2);
            const uint16_t cls = table.u16(at + 4);
            // A range costs one unit and one more for each glyph: 5 to 9 costs 9 - 5 + 2 = 6. An
            // inverted range costs 1 and assigns nothing.
            if (!read.spend(first <= last ? last - first + 2 : 1))
                break;
            for (uint32_t g = first; g <= last && assignments < kMaxClassAssignments; ++g)
                assign(g, cls);
        }
        break;
    }
    default:
        return false;
    }
    // A covered glyph that the definition leaves out belongs to class 0 and can still kern through
    // it. Marking it as it is added keeps a glyph listed twice in the coverage from entering
    // twice.
    if (coverage) {
        for (const uint16_t glyph : *coverage) {
            if (glyph != 0 && !GposRead::marked(read.assignedMarks, glyph)) {
                classes[0].push_back(glyph);
                GposRead::mark(read.assignedMarks, glyph);
            }
        }
    }
    return true;
}

} // namespace

bool GPOS_CalculateAndCheckForValidValueFormats(uint16_t valueFormat1, uint16_t valueFormat2,
                                                uint32_t &recordSize, uint32_t &xAdvanceOffset)
{
    // Only the advance of the first glyph is taken as kerning. Without it the two outputs are left
    // untouched.
    if (!(valueFormat1 & kXAdvance))
        return false;
    // Each set bit in the low byte of a format stands for one 16-bit field, and the fields of the
    // first glyph come before those of the second. Formats 0x0005 and 0x0001 give 2 * (2 + 1) = 6
    // bytes.
    recordSize = 2 * (std::popcount(unsigned(valueFormat1 & 0xFF))
                      + std::popcount(unsigned(valueFormat2 & 0xFF)));
    // Fields follow the order of their bits, so only the two placements, bits 0 and 1, can stand
    // before the advance: 0x0005 gives offset 2, 0x0004 gives 0.
    xAdvanceOffset = 2 * std::popcount(unsigned(valueFormat1 & 0x0003));
    return true;
}

bool GPOS_GetGlyphsFromCoverageTable(ByteReader table, uint64_t start,
                                     std::vector<uint16_t> &glyphs)
{
    // Each call has a fresh budget, unlike the subtables read by GPOS_GetKerningPairs, which share
    // one.
    GposRead read(table);
    return coverageGlyphs(read, start, glyphs);
}

bool GPOS_GetClassDefinitions(ByteReader table, uint64_t start, ClassMembers &classes,
                              const std::vector<uint16_t> *coverageGlyphs)
{
    GposRead read(table);
    return classDefinitions(read, start, classes, coverageGlyphs);
}

namespace {

// Reads one pair adjustment subtable; its own offsets count from sub. Format 1 lists the second
// glyphs for each covered first glyph, format 2 holds a matrix of values by the classes of both
// glyphs. An early return leaves the pairs stored so far in the collector.
void readPairSubtable(GposRead &read, uint64_t sub, KerningCollector &pairs)
{
    const ByteReader &table = read.table;
    const uint16_t posFormat = table.u16(sub);
    if (posFormat != 1 && posFormat != 2) {
        char message[64];
        std::snprintf(message, sizeof message, "ERROR: unknown Positioning-Format: %i",
                      int(posFormat));
        pairs.reportDamage(message);
        return;
    }
    uint32_t recordSize = 0, xOffset = 0;
    // Tested before the coverage is expanded, so a subtable without an advance costs no further
    // work.
    if (!GPOS_CalculateAndCheckForValidValueFormats(table.u16(sub + 4), table.u16(sub + 6),
                                                    recordSize, xOffset))
        return;
    std::vector<uint16_t> coverage;
    if (!coverageGlyphs(read, sub + table.u16(sub + 2), coverage))
        return;
    if (posFormat == 1) {
        // Pair set i belongs to coverage glyph i, so a stored count above the coverage length
        // would index past the vector.
        const uint64_t n = read.recordsInside(
            sub + 10, std::min<size_t>(table.u16(sub + 8), coverage.size()), 2);
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t pairSet = sub + table.u16(sub + 10 + 2 * i);
            const uint64_t count
                = read.recordsInside(pairSet + 2, table.u16(pairSet), 2 + uint64_t(recordSize));
            // The extra unit makes empty pair sets count as work too.
            if (!read.spend(count + 1))
                return;
            for (uint64_t k = 0; k < count; ++k) {
                // With a record size of 2 each record takes 4 bytes: record 3 starts at pairSet +
                // 14, and its value, after the second glyph, is at pairSet + 16 when xOffset is 0.
                const uint64_t record = pairSet + 2 + k * (2 + recordSize);
                if (!pairs.store(coverage[i], table.u16(record),
                                 table.i16(record + 2 + xOffset), true))
                    return;
            }
        }
        return;
    }
    ClassMembers classes1, classes2;
    // Only the first definition is limited to the coverage. The second gets none, so its class 0
    // holds just the glyphs explicitly given that class. The second call clears the marks of the
    // first, which is finished with them by then.
    if (!classDefinitions(read, sub + table.u16(sub + 8), classes1, &coverage)
        || !classDefinitions(read, sub + table.u16(sub + 10), classes2, nullptr))
        return;
    const uint16_t class1Count = table.u16(sub + 12);
    const uint16_t class2Count = table.u16(sub + 14);
    for (const auto &[c1, glyphs1] : classes1) {
        // The map runs in ascending class order, so the first class beyond the declared count ends
        // the loop.
        if (c1 >= class1Count)
            break;
        for (const auto &[c2, glyphs2] : classes2) {
            if (c2 >= class2Count)
                break;
            // Rows are classes of the first glyph, columns those of the second. With 3 second
            // classes and 2-byte records, classes 1 and 2 lead to (1 * 3 + 2) * 2 = 10, that is
            // sub + 26 before xOffset is added.
            const uint64_t record
                = sub + 16 + (uint64_t(c1) * class2Count + c2) * recordSize + xOffset;
            // Records beyond the table read as 0; none further on can be inside.
            if (!table.has(record, 2) || !read.spend(1))
                return;
            const int16_t value = table.i16(record);
            // Leaving out zero cells avoids multiplying two glyph lists for no kerning.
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

// start is the position of the pair count, just after the subtable header. Three search fields
// follow the count, so the 6-byte records begin at start + 8, and record 2 is at start + 20.
// Reading goes by this count, not by the subtable's length.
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

// Stores value for every pair of a left and a right glyph; false once the cap is reached.
bool storeProduct(const std::vector<uint16_t> &lefts, const std::vector<uint16_t> &rights,
                  int16_t value, KerningCollector &pairs)
{
    for (const uint16_t left : lefts) {
        for (const uint16_t right : rights) {
            if (!pairs.store(left, right, value, true))
                return false;
        }
    }
    return true;
}

// Class-based 'kern' subtables give each glyph a row and a column; the glyphs are grouped by
// them, so that the work goes with the pairs that have a value, not with glyphCount squared
// (a crafted count of 65,535 glyphs). Within a subtable every pair occurs once, so the order
// of storing does not matter.
using GlyphGroups = std::map<uint32_t, std::vector<uint16_t>>;

// The class tables store byte offsets rather than class numbers, and a value lies at their sum
// from sub: row 40 and column 6 lead to sub + 46. The caller passes the same visits to each such
// subtable, so their total is bounded.
void readKernFormat2(ByteReader table, uint64_t sub, KerningCollector &pairs, uint64_t &visits)
{
    const auto groups = [&](uint64_t classTable) {
        GlyphGroups byOffset;
        const uint32_t first = table.u16(classTable), count = table.u16(classTable + 2);
        // Past 65,535 the cast would wrap round to glyph 0.
        for (uint32_t i = 0; i < count && first + i <= 0xFFFF; ++i)
            byOffset[table.u16(classTable + 4 + 2 * i)].push_back(uint16_t(first + i));
        return byOffset;
    };
    const GlyphGroups rows = groups(sub + table.u16(sub + 10));
    const GlyphGroups columns = groups(sub + table.u16(sub + 12));
    for (const auto &[row, lefts] : rows) {
        for (const auto &[column, rights] : columns) {
            // Counted before the value is known, since a row and column pair with a zero value
            // takes time as well.
            if (visits == 0)
                return;
            --visits;
            const int16_t value = table.i16(sub + row + column);
            if (value != 0 && !storeProduct(lefts, rights, value, pairs))
                return;
        }
    }
}

// Finds a value in two steps: the pair of classes selects an index byte, and that byte selects one
// of at most 255 kerning values, so many class pairs can share a value.
void readKernFormat3(ByteReader table, uint64_t sub, KerningCollector &pairs)
{
    const uint16_t glyphCount = table.u16(sub + 8);
    const uint8_t valueCount = table.u8(sub + 10);
    const uint8_t leftClassCount = table.u8(sub + 11);
    const uint8_t rightClassCount = table.u8(sub + 12);
    const uint64_t values = sub + 14;
    // The arrays lie back to back, so each start follows from the sizes before it. With 4 values
    // and 100 glyphs the left classes start at sub + 22, the right classes at sub + 122 and the
    // indexes at sub + 222.
    const uint64_t leftClasses = values + 2 * uint64_t(valueCount);
    const uint64_t rightClasses = leftClasses + glyphCount;
    const uint64_t indexes = rightClasses + glyphCount;
    const uint32_t indexCount = uint32_t(leftClassCount) * rightClassCount;
    GlyphGroups lefts, rights;
    // Only glyphs whose classes the table holds: bytes past its end would read as class 0
    // and put every glyph of a crafted count into one pair of classes.
    for (uint32_t glyph = 0; glyph < glyphCount && table.has(rightClasses + glyph, 1); ++glyph) {
        // The left classes lie before the right ones, so the loop's test of the right class covers
        // both reads.
        lefts[table.u8(leftClasses + glyph)].push_back(uint16_t(glyph));
        rights[table.u8(rightClasses + glyph)].push_back(uint16_t(glyph));
    }
    for (const auto &[leftClass, leftGlyphs] : lefts) {
        for (const auto &[rightClass, rightGlyphs] : rights) {
            // Left class 2 and right class 3, with 5 right classes, give 2 * 5 + 3 = 13. An index
            // beyond the array would read whatever follows it.
            const uint32_t index = leftClass * rightClassCount + rightClass;
            if (index >= indexCount)
                continue;
            const uint8_t kernIndex = table.u8(indexes + index);
            // An index past the values would reach into the class arrays and take their bytes for
            // kerning.
            if (kernIndex >= valueCount)
                continue;
            const int16_t value = table.i16(values + 2 * kernIndex);
            if (value != 0 && !storeProduct(leftGlyphs, rightGlyphs, value, pairs))
                return;
        }
    }
}

} // namespace

void GPOS_GetKerningPairs(ByteReader gpos, KerningCollector &pairs)
{
    if (gpos.empty())
        return;
    GposRead read(gpos);
    // Lookups are taken straight from the lookup list, in its order; the script and feature lists
    // are not consulted.
    const uint64_t lookupList = gpos.u16(8);
    const uint64_t lookupCount = read.recordsInside(lookupList + 2, gpos.u16(lookupList), 2);
    for (uint64_t l = 0; l < lookupCount; ++l) {
        const uint64_t lookup = lookupList + gpos.u16(lookupList + 2 + 2 * l);
        const uint16_t type = gpos.u16(lookup);
        if (type != kLookupTypePair && type != kLookupTypeExtension)
            continue;
        const uint64_t subtableCount = read.recordsInside(lookup + 6, gpos.u16(lookup + 4), 2);
        for (uint64_t s = 0; s < subtableCount; ++s) {
            uint64_t sub = lookup + gpos.u16(lookup + 6 + 2 * s);
            if (type == kLookupTypeExtension) {
                // The subtables of one extension lookup share the type they wrap, so the first
                // that is no pair adjustment ends the lookup.
                if (gpos.u16(sub + 2) != kLookupTypePair)
                    break;
                // The 32-bit offset counts from the extension subtable, not from the lookup.
                sub += gpos.u32(sub + 4);
            }
            // Charged before reading, so that subtables which return early, or many offsets to the
            // same one, still use up the budget.
            if (!read.spend(1))
                return;
            readPairSubtable(read, sub, pairs);
            if (pairs.full() || read.budget == 0)
                return;
        }
    }
}

void KERN_GetKerningPairs(ByteReader kern, KerningCollector &pairs)
{
    if (kern.size() < 2)
        return;
    uint64_t visits = kBaseKernVisits + kern.size();
    // The table has two header forms: version 1.0 as a 32-bit number, with a 32-bit count and
    // 8-byte subtable headers, or version 0 as a 16-bit number, with a 16-bit count and 6-byte
    // subtable headers.
    if (kern.u32(0) == 0x00010000) {
        if (kern.size() < 8)
            return;
        const uint32_t count = kern.u32(4);
        uint64_t sub = 8;
        // The count is a 32-bit number from the file, so the end of the table has to bound the
        // loop as well.
        for (uint32_t i = 0; i < count && sub < kern.size() && !pairs.full(); ++i) {
            const uint32_t length = kern.u32(sub);
            const uint16_t coverage = kern.u16(sub + 4);
            // The top bit marks vertical kerning, which is skipped; the low byte is the format.
            if (!(coverage & 0x8000)) {
                switch (coverage & 0xFF) {
                // Format 0 gets the position after the header, formats 2 and 3 the start of the
                // subtable, from which they count their own fields.
                case 0: KERN_GetKerningPairsFromFormat0Subtable(kern, sub + 8, pairs); break;
                case 2: readKernFormat2(kern, sub, pairs, visits); break;
                case 3: readKernFormat3(kern, sub, pairs); break;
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
            // The low bits must say horizontal kerning values, not minimum values; the high byte
            // is the format here. 0x0001 is read, 0x0003 is skipped and 0x0201 is reported.
            if ((coverage & 3) == 1) {
                if ((coverage >> 8) == 0)
                    KERN_GetKerningPairsFromFormat0Subtable(kern, sub + 6, pairs);
                else
                    pairs.reportDamage(
                        "Error: Normales Kerning-Format nicht vollstaendig implementiert");
            }
            if (length == 0)
                break;
            sub += length;
        }
    } else {
        pairs.reportDamage("Error: Not Apple- nor 0-Format");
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
        // An offset of 0 means the resource has no kerning table; the second test makes sure that
        // something follows the entry count.
        if (kerningOffset == 0 || uint64_t(kerningOffset) + 2 >= fond.size())
            continue;
        // A single resource is taken without comparing names. With several, only those that list
        // the face's PostScript name contribute.
        if (fonds.size() > 1) {
            const auto names
                = Type1::psNamesFromFONDTable(fondBytes.data(), fondBytes.size(), containerPath);
            if (std::find(names.begin(), names.end(), psName) == names.end())
                continue;
        }
        // The stored number is the entry count less one, so 0 means one entry and 0xFFFF means
        // none. The loop below therefore runs up to and including it.
        const uint16_t storedCount = fond.u16(kerningOffset);
        if (storedCount == 0xFFFF)
            continue;
        uint64_t at = uint64_t(kerningOffset) + 2;
        for (uint32_t entry = 0; entry <= storedCount && at < fond.size(); ++entry) {
            // An entry starts with two 16-bit words, the second being its pair count; the 4-byte
            // pairs follow directly.
            const uint16_t pairCount = fond.u16(at + 2);
            at += 4;
            for (uint32_t p = 0; p < pairCount && at < fond.size(); ++p, at += 4) {
                // Pairs name Mac Roman character codes, not glyphs, so both sides go through the
                // character map. A pair with an unmapped side is skipped, and the loop header
                // still moves on to the next one.
                const auto left = charToGlyphMap.glyphForCharacter(
                    fontfile::macRomanToUnicode(fond.u8(at)));
                const auto right = charToGlyphMap.glyphForCharacter(
                    fontfile::macRomanToUnicode(fond.u8(at + 1)));
                if (!left || !right)
                    continue;
                // A fraction of the em with 12 fraction bits, in thousandths of an em.
                const double value = std::round(fond.i16(at + 2) / 4096.0 * 1000.0);
                // A stored -205 becomes -205 / 4096 * 1000 = -50.05, rounded to -50. The 16-bit
                // input keeps results within -8000 to 8000, so the cast loses nothing.
                if (!pairs.store(*left, *right, int16_t(value), false))
                    return;
            }
        }
    }
}

void AFM_GetKerningPairs(const std::string &afmPath,
                         const std::map<std::string, uint32_t, std::less<>> &glyphIds,
                         KerningCollector &pairs)
{
    if (afmPath.empty() || glyphIds.size() < 2)
        return;
    Type1::readAfmKerning(afmPath, [&](std::string_view left, std::string_view right, int value) {
        // The map's transparent comparison looks up the views without building strings. A pair
        // with an unknown name or an id above 16 bits is passed over with true, the same answer as
        // for a stored pair.
        const auto l = glyphIds.find(left), r = glyphIds.find(right);
        if (l == glyphIds.end() || r == glyphIds.end() || l->second > 0xFFFF
            || r->second > 0xFFFF)
            return true;
        // Clamping comes before the cast, which would otherwise wrap: 40,000 is stored as 32,767.
        return pairs.store(uint16_t(l->second), uint16_t(r->second),
                           int16_t(std::clamp(value, -32768, 32767)), false);
    });
}

void PostScript_GetKerningPairs(const std::string &psName, const std::string &containerPath,
                                KerningCollector &pairs, const CharToGlyphMap &charToGlyphMap)
{
    const auto fork = ResourceForkFileWrapper::resourceForkWrapperWithPath(containerPath, false);
    // A container without a resource fork adds no pairs and reports nothing.
    if (fork)
        PostScript_GetKerningPairsFromFONDs(fork->FONDDataSet(), psName, containerPath, pairs,
                                            charToGlyphMap);
}

} // namespace GlyphReaders

// An OpenType font of a Type 1 program's outlines: a CFF table of Type 2 charstrings without
// hints, and the sfnt tables a reader of OpenType looks for (character map from the glyph
// names, metrics, names).
#include "fontfile/type1conversion.h"

#include "fontfile/fontfilefunctions.h"
#include "fontfile/formatbytes.h"
#include "fontfile/resourcefork.h"
#include "fontfile/type1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace Type1 {

namespace {

using Bytes = std::vector<uint8_t>;

void u8(Bytes &out, uint32_t v) { out.push_back(uint8_t(v)); }
// Big-endian, as sfnt and CFF data are. Bits above the low 16 are dropped without notice, so a
// caller with a signed or large value has to clamp first, as i16 does.
void u16(Bytes &out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void u32(Bytes &out, uint32_t v)
{
    u16(out, v >> 16);
    u16(out, v & 0xFFFF);
}
// Rounds to a whole number and clamps to the int16 range before the cast, so an outlying
// coordinate of 40000 is written as 32767 instead of wrapping to a negative number.
void i16(Bytes &out, double v) { u16(out, uint16_t(int16_t(std::clamp(std::lround(v), -32768L, 32767L)))); }
// Signed 16.16 fixed point: -12.5 becomes -819200, written as FFF38000.
void fixed(Bytes &out, double v) { u32(out, uint32_t(int32_t(std::lround(v * 65536.0)))); }
void append(Bytes &out, const Bytes &more) { out.insert(out.end(), more.begin(), more.end()); }

// --- CFF ---

// An integer in one or two bytes, as charstrings and DICTs write it alike; false when it
// needs a longer form.
bool smallInteger(Bytes &out, int n)
{
    // One byte holds the value shifted by 139, so 0 is byte 139. The tests cover neighbouring
    // ranges without overlap, and nothing is written when none fits, which lets the caller add its
    // own longer form.
    if (n >= -107 && n <= 107) {
        u8(out, uint32_t(n + 139));
    } else if (n >= 108 && n <= 1131) {
        // The first byte carries the high bits of n - 108 and the second the low eight: 1000 gives
        // 892 = 3 * 256 + 124, hence bytes 250 and 124. The negative branch does the same with the
        // magnitude, so -1000 becomes 254 and 124.
        u8(out, uint32_t(((n - 108) >> 8) + 247));
        u8(out, uint32_t((n - 108) & 0xFF));
    } else if (n >= -1131 && n <= -108) {
        u8(out, uint32_t(((-n - 108) >> 8) + 251));
        u8(out, uint32_t((-n - 108) & 0xFF));
    } else {
        return false;
    }
    return true;
}

// A charstring number: integers in their shortest form, fractions as 16.16.
void charstringNumber(Bytes &out, double v)
{
    const double rounded = std::round(v);
    // The tolerance keeps a difference such as 99.9999999999 from taking the five-byte form. A
    // real fraction does take it: 0.5 is byte 255 followed by 00008000.
    if (std::fabs(v - rounded) > 1e-9 || std::fabs(rounded) > 32767) {
        u8(out, 255);
        u32(out, uint32_t(int32_t(std::lround(v * 65536.0))));
        return;
    }
    const int n = int(rounded);
    if (!smallInteger(out, n)) {
        // Prefix 28 announces a 16-bit integer; the test above has already kept the rounded value
        // within 32767 either way.
        u8(out, 28);
        u16(out, uint16_t(int16_t(n)));
    }
}

// A DICT integer, and one of five bytes whatever its value (an offset written before it is known).
void dictInteger(Bytes &out, int32_t n)
{
    if (!smallInteger(out, n)) {
        // Prefix 29 means a 32-bit integer in a DICT. The prefixes 255 of charstrings and 29 of
        // DICTs are not interchangeable, which is why the two number writers are separate.
        u8(out, 29);
        u32(out, uint32_t(n));
    }
}
void dictOffset(Bytes &out, uint32_t n)
{
    // Skips the short forms on purpose: cffTable measures its layout with offsets of 0 and then
    // writes the real ones, and the DICT must not change length between the two.
    u8(out, 29);
    u32(out, n);
}
// A DICT real: its decimal digits in nibbles.
void dictReal(Bytes &out, double v)
{
    // Whole values go out as integers, which a DICT accepts wherever it accepts a real. The bound
    // of 1e9 keeps the conversion to int32_t within range.
    if (std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 1e9) {
        dictInteger(out, int32_t(std::lround(v)));
        return;
    }
    char text[32];
    // Eight significant digits are enough for a matrix entry such as 0.00048828125 (1 / 2048) to
    // come out exactly.
    std::snprintf(text, sizeof text, "%.8g", v);
    std::vector<uint8_t> nibbles;
    for (const char *p = text; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            nibbles.push_back(uint8_t(*p - '0'));
        else if (*p == '.')
            nibbles.push_back(0xA);
        else if (*p == '-')
            nibbles.push_back(0xE);
        else if (*p == 'e' || *p == 'E') {
            // A negative exponent has a nibble of its own, C, that stands for "E-" as a whole, so
            // the minus sign is consumed here and not written again as E. A plus sign has no
            // nibble and is skipped.
            if (p[1] == '-') {
                nibbles.push_back(0xC);
                ++p;
            } else {
                nibbles.push_back(0xB);
                if (p[1] == '+')
                    ++p;
            }
        }
    }
    // F ends the number, and a second F fills the last byte when the count is odd: 12.5 gives 1 2
    // A 5 F, padded to the bytes 12 A5 FF after the prefix 30.
    nibbles.push_back(0xF);
    if (nibbles.size() % 2)
        nibbles.push_back(0xF);
    u8(out, 30);
    for (size_t i = 0; i < nibbles.size(); i += 2)
        u8(out, uint32_t(nibbles[i] << 4 | nibbles[i + 1]));
}
void dictOperator(Bytes &out, int op)
{
    // Codes from 100 up stand for the two-byte operators, escape 12 followed by code - 100: 107 is
    // written as 12 7, the font matrix. The one-byte operators lie well below 100, so the two
    // groups cannot collide.
    if (op >= 100) {
        u8(out, 12);
        u8(out, uint32_t(op - 100));
    } else {
        u8(out, uint32_t(op));
    }
}

// Builds a CFF INDEX: the count, the offset size, one offset more than there are items, then the
// items end to end. An item's length is the difference of neighbouring offsets. An empty INDEX is
// the two-byte count alone, without an offset size.
Bytes cffIndex(const std::vector<Bytes> &items)
{
    Bytes out;
    u16(out, uint32_t(items.size()));
    if (items.empty())
        return out;
    // Offsets count from the byte before the data, so the first is 1 and the last is 1 plus the
    // size of all items. That last one is the largest and decides the offset width. Items of 3 and
    // 2 bytes give offsets 1, 4 and 6, one byte each.
    uint64_t total = 1;
    for (const Bytes &item : items)
        total += item.size();
    const int offSize = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
    u8(out, uint32_t(offSize));
    uint64_t offset = 1;
    const auto writeOffset = [&](uint64_t v) {
        for (int k = offSize - 1; k >= 0; --k)
            u8(out, uint32_t(v >> (8 * k)));
    };
    writeOffset(offset);
    for (const Bytes &item : items) {
        offset += item.size();
        writeOffset(offset);
    }
    for (const Bytes &item : items)
        append(out, item);
    return out;
}

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }

// The Type 2 charstring of a glyph: its width, then its contours, each closed by the next
// move or the end.
Bytes charstringOf(const Glyph &glyph)
{
    Bytes out;
    // The width stands in front of the first operator's arguments, where an interpreter recognises
    // it as the extra number. It is a difference from nominalWidthX, which cffTable sets to 0, so
    // the advance itself can be written.
    charstringNumber(out, glyph.advance);
    double x = 0, y = 0;
    for (const std::vector<OutlinePoint> &contour : glyph.contours) {
        if (contour.empty())
            continue;
        // Type 2 moves are relative to the current point, and x and y carry over from the end of
        // the previous contour; resetting them for each contour would shift every contour after
        // the first.
        charstringNumber(out, contour[0].x - x);
        charstringNumber(out, contour[0].y - y);
        u8(out, 21); // rmoveto
        x = contour[0].x;
        y = contour[0].y;
        for (size_t i = 1; i < contour.size();) {
            if (contour[i].onCurve) {
                charstringNumber(out, contour[i].x - x);
                charstringNumber(out, contour[i].y - y);
                u8(out, 5); // rlineto
                x = contour[i].x;
                y = contour[i].y;
                ++i;
                continue;
            }
            // An off-curve point opens a curve and needs two more points after it. A contour that
            // ends sooner makes the glyph fail with an empty result, which cannot be mistaken for
            // a blank glyph, since that still has its width and endchar. The closing curve
            // therefore has to list its end point even where it equals the start.
            if (i + 2 >= contour.size())
                return {};
            // Each of the three pairs is relative to the point just before it, control points
            // included, so x and y advance inside the loop.
            for (int k = 0; k < 3; ++k) {
                charstringNumber(out, contour[i + size_t(k)].x - x);
                charstringNumber(out, contour[i + size_t(k)].y - y);
                x = contour[i + size_t(k)].x;
                y = contour[i + size_t(k)].y;
            }
            u8(out, 8); // rrcurveto
            i += 3;
        }
    }
    u8(out, 14); // endchar
    return out;
}

// Lays out the whole CFF table: header, name, top DICT, strings, global subroutines, charset,
// charstrings, private DICT. One glyph whose charstring fails makes the result empty, and
// openTypeFont then gives no font at all.
Bytes cffTable(const Program &program, double unitsPerEm, bool plainScale)
{
    std::vector<Bytes> charstrings;
    charstrings.reserve(program.glyphs.size());
    for (const Glyph &glyph : program.glyphs) {
        Bytes code = charstringOf(glyph);
        if (code.empty())
            return {};
        charstrings.push_back(std::move(code));
    }
    Bytes privateDict;
    dictInteger(privateDict, 0);
    dictOperator(privateDict, 21); // nominalWidthX 0: every width is written whole

    // The top DICT with offsets of fixed size, filled in once the layout is known.
    const auto topDict = [&](uint32_t charsetAt, uint32_t charstringsAt, uint32_t privateAt, std::vector<Bytes> &names) {
        Bytes dict;
        const auto text = [&](const std::string &value, int op) {
            if (value.empty())
                return;
            // The string is stored before its id is computed, so the first one gets 390 + 1 = 391,
            // the first id after the standard strings. An empty value adds neither a string nor an
            // operator, and later ids move down accordingly.
            names.push_back(bytesOf(value));
            dictInteger(dict, int32_t(390 + names.size()));
            dictOperator(dict, op);
        };
        text(program.version, 0);
        text(program.notice, 1);
        text(program.fullName, 2);
        text(program.familyName, 3);
        text(program.weight, 4);
        if (program.fixedPitch) {
            dictInteger(dict, 1);
            dictOperator(dict, 101);
        }
        if (program.italicAngle != 0) {
            dictReal(dict, program.italicAngle);
            dictOperator(dict, 102);
        }
        dictReal(dict, program.underlinePosition);
        dictOperator(dict, 103);
        dictReal(dict, program.underlineThickness);
        dictOperator(dict, 104);
        // The matrix is left out when it is the CFF default of 0.001, that is 1000 units per em.
        // Otherwise it has to be written, or a reader would scale the outlines by the default.
        if (!plainScale || std::fabs(unitsPerEm - 1000) > 1e-9) {
            for (double value : program.fontMatrix)
                dictReal(dict, value);
            dictOperator(dict, 107);
        }
        for (double value : program.bbox)
            dictReal(dict, std::round(value));
        dictOperator(dict, 5);
        dictOffset(dict, charsetAt);
        dictOperator(dict, 15);
        dictOffset(dict, charstringsAt);
        dictOperator(dict, 17);
        // The private DICT's entry takes two operands, size then offset. The size is known from
        // the start and stays the same in both passes, so it may use the short form.
        dictInteger(dict, int32_t(privateDict.size()));
        dictOffset(dict, privateAt);
        dictOperator(dict, 18);
        return dict;
    };
    Bytes header{1, 0, 4, 4};
    const Bytes nameIndex = cffIndex({bytesOf(program.fontName)});
    // Twice: the offsets' sizes are fixed, so the second layout holds.
    uint32_t charsetAt = 0, charstringsAt = 0, privateAt = 0;
    Bytes out;
    // The first pass runs with offsets of 0 and only measures where the charset, charstrings and
    // private DICT fall. The second writes those positions into the top DICT and rebuilds the rest
    // unchanged. Any new offset in the DICT needs dictOffset too, or the parts behind it would
    // move.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Bytes> topStrings;
        const Bytes top = topDict(charsetAt, charstringsAt, privateAt, topStrings);
        // Strings after the 391 standard ones: the top DICT's, then a name for each glyph after
        // .notdef, whose ids the charset gives.
        std::vector<Bytes> allStrings = topStrings;
        for (size_t i = 1; i < program.glyphs.size(); ++i)
            allStrings.push_back(bytesOf(program.glyphs[i].name));
        Bytes glyphCharset;
        u8(glyphCharset, 0);
        // Glyph names follow the top DICT's strings in allStrings, so glyph i has id 390 +
        // topStrings.size() + i: with five top strings, glyph 1 is 396. Glyph 0 has no entry, as
        // CFF takes it to be .notdef. Both loops must keep the same order and start.
        for (size_t i = 1; i < program.glyphs.size(); ++i)
            u16(glyphCharset, uint32_t(390 + topStrings.size() + i));
        out = header;
        append(out, nameIndex);
        append(out, cffIndex({top}));
        append(out, cffIndex(allStrings));
        append(out, cffIndex({})); // no global subroutines
        charsetAt = uint32_t(out.size());
        append(out, glyphCharset);
        charstringsAt = uint32_t(out.size());
        append(out, cffIndex(charstrings));
        privateAt = uint32_t(out.size());
        append(out, privateDict);
    }
    return out;
}

// --- sfnt ---

// A glyph's bounds over its points (control points included, as a conversion keeps them).
struct Bounds
{
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    // False for a glyph without points. It tells a blank glyph from one whose box happens to be
    // all zeros, and openTypeFont leaves blank glyphs out of its extremes.
    bool any = false;
};
Bounds boundsOf(const Glyph &glyph)
{
    Bounds b;
    for (const auto &contour : glyph.contours)
        for (const OutlinePoint &p : contour) {
            if (!b.any) {
                b = {p.x, p.y, p.x, p.y, true};
                continue;
            }
            b.xMin = std::min(b.xMin, p.x);
            b.yMin = std::min(b.yMin, p.y);
            b.xMax = std::max(b.xMax, p.x);
            b.yMax = std::max(b.yMax, p.y);
        }
    return b;
}

// Characters from the glyph names, as the glyph analysis takes them (the first glyph of a
// character wins, in name order); a symbol font without such names keeps its codes in the
// private area, as a symbol character map does.
std::map<uint32_t, uint16_t> characterMap(const Program &program, bool *symbol)
{
    // The ordered map gives the name order, and emplace keeps the first entry in both maps: of two
    // glyphs with one name the lower index stays, and of two names for one character the earlier
    // name. Glyph 0 is left out, so .notdef gets no character.
    const FontFileFunctions &functions = FontFileFunctions::sharedFunctions();
    std::map<std::string, uint16_t> byName;
    for (size_t i = 1; i < program.glyphs.size(); ++i)
        byName.emplace(program.glyphs[i].name, uint16_t(i));
    std::map<uint32_t, uint16_t> map;
    for (const auto &[name, glyph] : byName)
        if (const auto character = functions.characterForGlyphName(name))
            map.emplace(*character, glyph);
    *symbol = map.empty();
    // Code 65 of the built-in encoding becomes 0xF041. An encoding entry whose name has no glyph
    // is passed over, so the map can still end up empty, with symbol set.
    if (*symbol)
        for (const auto &[code, name] : program.encoding)
            if (const auto it = byName.find(name); it != byName.end())
                map.emplace(0xF000 + uint32_t(code), it->second);
    return map;
}

// Writes one subtable, or two when a character lies above 0xFFFF: format 4 cannot hold such
// characters, so format 12 then repeats the whole map. The std::map delivers the characters in
// ascending order, which both formats require and the run building relies on.
Bytes cmapTable(const std::map<uint32_t, uint16_t> &map, bool symbol)
{
    // Format 4 of the Basic Multilingual Plane: a segment for each run of characters.
    struct Segment
    {
        uint32_t start, end;
        std::vector<uint16_t> glyphs;
    };
    std::vector<Segment> segments;
    bool wide = false;
    for (const auto &[character, glyph] : map) {
        if (character > 0xFFFF) {
            wide = true;
            continue;
        }
        if (!segments.empty() && segments.back().end + 1 == character) {
            segments.back().end = character;
            segments.back().glyphs.push_back(glyph);
        } else {
            segments.push_back({character, character, {glyph}});
        }
    }
    // Format 4 has to end with a segment for 0xFFFF. The loops below treat the last segment apart:
    // it gets no entry in the glyph array and range offset 0.
    segments.push_back({0xFFFF, 0xFFFF, {0}});
    const uint32_t count = uint32_t(segments.size());
    Bytes format4;
    Bytes glyphIds;
    std::vector<uint16_t> rangeOffsets(count, 0);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        // Offsets count from the segment's own idRangeOffset entry.
        rangeOffsets[i] = uint16_t(2 * (count - i) + glyphIds.size());
        for (uint16_t glyph : segments[i].glyphs)
            u16(glyphIds, glyph);
    }
    uint32_t searchRange = 2, selector = 0;
    // Finds twice the largest power of two not above the segment count, and its logarithm, for a
    // reader's binary search. Three segments give a search range of 4, a selector of 1 and a
    // remainder of 2.
    while (searchRange * 2 <= count * 2) {
        searchRange *= 2;
        ++selector;
    }
    // Fourteen bytes of header and two of padding after the end codes make 16; each segment has
    // four 16-bit values, and the glyph array follows.
    const uint32_t length = 16 + 8 * count + uint32_t(glyphIds.size());
    u16(format4, 4);
    u16(format4, length);
    u16(format4, 0);
    u16(format4, 2 * count);
    u16(format4, searchRange);
    u16(format4, selector);
    u16(format4, 2 * count - searchRange);
    for (const Segment &s : segments)
        u16(format4, s.end);
    u16(format4, 0);
    for (const Segment &s : segments)
        u16(format4, s.start);
    // The delta is added modulo 65536, so 0xFFFF + 1 gives 0. The other segments take their glyph
    // ids straight from the array and need no delta.
    for (uint32_t i = 0; i < count; ++i)
        u16(format4, i + 1 == count ? 1 : 0); // the last segment maps 0xFFFF to glyph 0
    for (uint32_t i = 0; i < count; ++i)
        u16(format4, i + 1 == count ? 0 : rangeOffsets[i]);
    append(format4, glyphIds);

    Bytes format12;
    if (wide) {
        std::vector<std::array<uint32_t, 3>> groups;
        for (const auto &[character, glyph] : map) {
            // A group grows only while both the character and the glyph id rise by one, since
            // format 12 stores just the first glyph of a run. Format 4 above breaks a run on the
            // character alone, because it lists each glyph.
            if (!groups.empty() && groups.back()[1] + 1 == character && groups.back()[2] + (character - groups.back()[0]) == glyph)
                groups.back()[1] = character;
            else
                groups.push_back({character, character, glyph});
        }
        u16(format12, 12);
        u16(format12, 0);
        u32(format12, uint32_t(16 + 12 * groups.size()));
        u32(format12, 0);
        u32(format12, uint32_t(groups.size()));
        for (const auto &g : groups) {
            u32(format12, g[0]);
            u32(format12, g[1]);
            u32(format12, g[2]);
        }
    }
    Bytes out;
    u16(out, 0);
    u16(out, wide ? 2 : 1);
    // Subtable offsets count from the start of the cmap table: four bytes of header and eight for
    // each encoding record. The records stand in ascending encoding order, with format 12 under
    // encoding 10 after the first.
    const uint32_t first = 4 + 8 * (wide ? 2 : 1);
    u16(out, 3);
    u16(out, symbol ? 0 : 1);
    u32(out, first);
    if (wide) {
        u16(out, 3);
        u16(out, 10);
        u32(out, first + uint32_t(format4.size()));
    }
    append(out, format4);
    append(out, format12);
    return out;
}

// Records must reach this in ascending id order, as the table is to be sorted and nothing here
// sorts it. Each record stores the length in bytes, twice the character count, and an offset into
// the string area that starts after the records.
Bytes nameTable(const std::vector<std::pair<uint16_t, std::string>> &records)
{
    Bytes strings;
    Bytes out;
    u16(out, 0);
    u16(out, uint32_t(records.size()));
    u16(out, uint32_t(6 + 12 * records.size()));
    for (const auto &[id, text] : records) {
        Bytes utf16;
        // Latin-1 text of the program, as UTF-16 (every character below 0x100).
        for (const unsigned char c : text)
            u16(utf16, c);
        u16(out, 3);
        u16(out, 1);
        u16(out, 0x409);
        u16(out, id);
        u16(out, uint32_t(utf16.size()));
        u16(out, uint32_t(strings.size()));
        append(strings, utf16);
    }
    append(out, strings);
    return out;
}

// The sum of big-endian 32-bit words modulo 2^32, with a short last word filled up by zeros. The
// bytes 1 2 3 4 5 give 01020304 + 05000000 = 06020304. The zeros match the padding later put
// between tables, so that padding does not change a sum.
uint32_t checksum(const Bytes &table)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < table.size(); i += 4) {
        uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < table.size() ? table[i + k] : 0);
        sum += word;
    }
    return sum;
}

int weightClass(const std::string &weight)
{
    std::string w;
    // Case, spaces and hyphens are ignored, so "Extra Light" and "extra-light" both match
    // "extralight". The comparison is of the whole word, which keeps "demibold" from matching
    // "bold"; an empty or unknown weight is 400.
    for (const char c : weight)
        if (c != ' ' && c != '-')
            w += char(std::tolower(static_cast<unsigned char>(c)));
    const std::pair<const char *, int> classes[] = {
        {"thin", 100}, {"extralight", 200}, {"ultralight", 200}, {"light", 300}, {"book", 400},
        {"regular", 400}, {"roman", 400}, {"normal", 400}, {"medium", 500}, {"demibold", 600},
        {"semibold", 600}, {"demi", 600}, {"bold", 700}, {"extrabold", 800}, {"ultrabold", 800},
        {"heavy", 900}, {"black", 900}};
    for (const auto &[name, value] : classes)
        if (w == name)
            return value;
    return 400;
}

} // namespace

std::optional<std::vector<uint8_t>> openTypeFont(const Program &program)
{
    // Glyph ids and the glyph count are 16-bit numbers here and in the tables, so a larger program
    // gets no font.
    if (program.glyphs.size() < 2 || program.glyphs.size() > 65535)
        return std::nullopt;
    const double scale = program.fontMatrix[0];
    // A plain scale has equal x and y factors and no slant or shift. Then the em size is 1 / a, so
    // 0.00048828125 gives 2048, held to the 16 to 16384 that head allows. Any other matrix uses
    // 1000, and the CFF table carries the full matrix.
    const bool plainScale = program.fontMatrix[1] == 0 && program.fontMatrix[2] == 0 && program.fontMatrix[3] == scale
                            && program.fontMatrix[4] == 0 && program.fontMatrix[5] == 0 && scale > 0;
    const double unitsPerEm = plainScale ? std::clamp(std::round(1 / scale), 16.0, 16384.0) : 1000;
    const Bytes cff = cffTable(program, unitsPerEm, plainScale);
    if (cff.empty())
        return std::nullopt;
    const size_t glyphCount = program.glyphs.size();

    double advanceMax = 0, minLeft = 0, minRight = 0, xMaxExtent = 0, advanceSum = 0;
    Bounds whole;
    Bytes hmtx;
    size_t drawn = 0;
    for (const Glyph &glyph : program.glyphs) {
        const Bounds b = boundsOf(glyph);
        // An advance and a left bearing for each glyph, blank ones too, which is why hhea can give
        // the full glyph count as its number of metrics. The bearing equals xMin, in agreement
        // with the head flag that puts it at 0.
        u16(hmtx, uint16_t(std::clamp(std::lround(glyph.advance), 0L, 65535L)));
        i16(hmtx, b.any ? b.xMin : 0);
        advanceMax = std::max(advanceMax, glyph.advance);
        advanceSum += glyph.advance;
        if (!b.any)
            continue;
        const double right = glyph.advance - b.xMax;
        // The first drawn glyph sets the minima; starting from 0 would hide that all bearings are
        // positive.
        minLeft = drawn ? std::min(minLeft, b.xMin) : b.xMin;
        minRight = drawn ? std::min(minRight, right) : right;
        xMaxExtent = std::max(xMaxExtent, b.xMax);
        whole = !whole.any ? b : Bounds{std::min(whole.xMin, b.xMin), std::min(whole.yMin, b.yMin),
                                        std::max(whole.xMax, b.xMax), std::max(whole.yMax, b.yMax), true};
        ++drawn;
    }
    // The program's own box where it gives one, else the outlines'.
    const bool boxGiven = program.bbox[2] > program.bbox[0] && program.bbox[3] > program.bbox[1];
    const double box[4] = {boxGiven ? program.bbox[0] : whole.xMin, boxGiven ? program.bbox[1] : whole.yMin,
                           boxGiven ? program.bbox[2] : whole.xMax, boxGiven ? program.bbox[3] : whole.yMax};
    const bool italic = program.italicAngle != 0;
    const int weight = weightClass(program.weight);
    const bool bold = weight >= 700;

    bool symbol = false;
    const std::map<uint32_t, uint16_t> characters = characterMap(program, &symbol);
    const Bytes cmap = cmapTable(characters, symbol);

    Bytes head;
    u32(head, 0x00010000);
    u32(head, 0x00010000);
    u32(head, 0); // checksum adjustment, below
    u32(head, 0x5F0F3CF5);
    u16(head, 3); // baseline and left side bearing at 0
    u16(head, uint32_t(unitsPerEm));
    for (int i = 0; i < 4; ++i)
        u32(head, 0); // created and modified
    for (double v : box)
        i16(head, v);
    u16(head, (bold ? 1 : 0) | (italic ? 2 : 0));
    u16(head, 8);
    u16(head, 2);
    u16(head, 0);
    u16(head, 0);

    const double ascender = box[3], descender = box[1];
    Bytes hhea;
    u32(hhea, 0x00010000);
    i16(hhea, ascender);
    i16(hhea, descender);
    i16(hhea, 0);
    u16(hhea, uint16_t(std::clamp(std::lround(advanceMax), 0L, 65535L)));
    i16(hhea, minLeft);
    i16(hhea, minRight);
    i16(hhea, xMaxExtent);
    i16(hhea, italic ? 1000 : 1);
    // Rise 1000 and a run from the angle: -12 degrees, leaning right, gives 1000 * tan(12°), about
    // 213. The sign is turned because the angle counts anticlockwise while the run is positive to
    // the right.
    i16(hhea, italic ? std::round(1000 * std::tan(-program.italicAngle * M_PI / 180)) : 0);
    for (int i = 0; i < 5; ++i)
        u16(hhea, 0);
    u16(hhea, 0);
    u16(hhea, uint32_t(glyphCount));

    Bytes maxp;
    // Version 0.5 of maxp, the form for CFF outlines, holds the glyph count and nothing else.
    u32(maxp, 0x00005000);
    u16(maxp, uint32_t(glyphCount));

    Bytes os2;
    // The map is ordered, so its two ends are the lowest and highest character. These fields have
    // 16 bits, so a character beyond the Basic Multilingual Plane counts as 0xFFFF.
    const uint32_t first = characters.empty() ? 0 : std::min<uint32_t>(characters.begin()->first, 0xFFFF);
    const uint32_t last = characters.empty() ? 0 : std::min<uint32_t>(characters.rbegin()->first, 0xFFFF);
    u16(os2, 3);
    i16(os2, glyphCount > 1 ? advanceSum / double(glyphCount) : 0);
    u16(os2, uint32_t(weight));
    u16(os2, 5);
    u16(os2, 0); // fsType: installable
    // Subscript, superscript and strikeout measures for an em of 1000, scaled to the font: with
    // 2048 units 650 becomes 1331.
    for (double v : {650.0, 600.0, 0.0, 75.0, 650.0, 600.0, 0.0, 350.0, 50.0, 250.0})
        i16(os2, v * unitsPerEm / 1000);
    i16(os2, 0);
    for (int i = 0; i < 10; ++i)
        u8(os2, 0); // PANOSE
    for (int i = 0; i < 4; ++i)
        u32(os2, 0);
    for (const char c : {'U', 'K', 'W', 'N'})
        u8(os2, uint32_t(c));
    // The regular bit excludes the other two, and italic and bold must agree with the style bits
    // written to head.
    u16(os2, (italic ? 1 : 0) | (bold ? 0x20 : 0) | (!italic && !bold ? 0x40 : 0));
    u16(os2, first);
    u16(os2, last);
    i16(os2, ascender);
    i16(os2, descender);
    i16(os2, 0);
    u16(os2, uint16_t(std::clamp(std::lround(std::max(0.0, box[3])), 0L, 65535L)));
    // This descent is unsigned and counts downwards, so a box bottom of -200 is written as 200,
    // and one above the baseline as 0.
    u16(os2, uint16_t(std::clamp(std::lround(std::max(0.0, -box[1])), 0L, 65535L)));
    u32(os2, symbol ? 0x80000000u : 1);
    u32(os2, 0);
    i16(os2, 0);
    i16(os2, 0);
    u16(os2, 0);
    u16(os2, 32);
    u16(os2, 0);

    Bytes post;
    // Version 3 of post has no glyph names; they are in the CFF charset.
    u32(post, 0x00030000);
    fixed(post, program.italicAngle);
    i16(post, program.underlinePosition);
    i16(post, program.underlineThickness);
    u32(post, program.fixedPitch ? 1 : 0);
    for (int i = 0; i < 4; ++i)
        u32(post, 0);

    std::string family = program.familyName.empty() ? program.fontName : program.familyName;
    std::string style;
    // The style is what the full name has beyond the family: "Foo Bold" with family "Foo" gives
    // "Bold". The size test comes first, so the character after the family exists when it is
    // looked at.
    if (program.fullName.size() > family.size() && program.fullName.compare(0, family.size(), family) == 0)
        style = program.fullName.substr(family.size() + (program.fullName[family.size()] == ' ' ? 1 : 0));
    if (style.empty())
        style = bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
    std::vector<std::pair<uint16_t, std::string>> names;
    if (!program.notice.empty())
        names.emplace_back(0, program.notice);
    names.emplace_back(1, family);
    names.emplace_back(2, style);
    names.emplace_back(3, program.fontName);
    names.emplace_back(4, program.fullName.empty() ? program.fontName : program.fullName);
    names.emplace_back(5, "Version " + (program.version.empty() ? std::string("1.0") : program.version));
    names.emplace_back(6, program.fontName);
    const Bytes name = nameTable(names);

    // Tables in tag order, each on four bytes.
    const std::vector<std::pair<const char *, const Bytes *>> tables = {
        {"CFF ", &cff}, {"OS/2", &os2}, {"cmap", &cmap}, {"head", &head}, {"hhea", &hhea},
        {"hmtx", &hmtx}, {"maxp", &maxp}, {"name", &name}, {"post", &post}};
    const uint32_t count = uint32_t(tables.size());
    uint32_t searchRange = 16, selector = 0;
    // The same search values as in cmap, in units of 16 bytes: nine tables give 128, 3 and a
    // remainder of 16.
    while (searchRange * 2 <= count * 16) {
        searchRange *= 2;
        ++selector;
    }
    Bytes font;
    font.insert(font.end(), {'O', 'T', 'T', 'O'});
    u16(font, count);
    u16(font, searchRange);
    u16(font, selector);
    u16(font, count * 16 - searchRange);
    uint32_t offset = 12 + 16 * count;
    size_t headAt = 0;
    for (const auto &[tag, table] : tables) {
        font.insert(font.end(), tag, tag + 4);
        u32(font, checksum(*table));
        u32(font, offset);
        u32(font, uint32_t(table->size()));
        if (std::string_view(tag) == "head")
            headAt = offset;
        // Rounds up to four bytes exactly as the padding loop below does, while the directory
        // keeps the true length. The two must agree, or the offsets would miss their tables.
        offset += (uint32_t(table->size()) + 3) & ~3u;
    }
    for (const auto &[tag, table] : tables) {
        append(font, *table);
        while (font.size() % 4)
            font.push_back(0);
    }
    // Must come last: the sum covers the finished font while the adjustment is still 0, and so
    // does head's own checksum in the directory. The field lies 8 bytes into head, after the
    // version and the revision.
    const uint32_t adjustment = 0xB1B0AFBAu - checksum(font);
    for (int k = 0; k < 4; ++k)
        font[headAt + 8 + size_t(k)] = uint8_t(adjustment >> (24 - 8 * k));
    return font;
}

std::optional<std::vector<uint8_t>> openTypeFontFromFile(const std::string &path)
{
    PfbSegments segments;
    std::vector<uint8_t> file;
    // When the file cannot be read or parseProgram rejects it, the resource fork is tried, and
    // both segments are replaced so that nothing of a partial parse remains.
    if (!formatbytes::readWholeFile(path, file, formatbytes::kMaxFontDataSize) || !parseProgram(file, segments)) {
        // A Mac outline file keeps its program in 'POST' resources.
        const auto fork = ResourceForkFileWrapper::resourceForkWrapperWithPath(path, false);
        if (!fork)
            return std::nullopt;
        segments.ascii = fork->POSTASCIIData();
        segments.binary = fork->POSTBinaryData();
        if (segments.binary.empty())
            return std::nullopt;
    }
    const std::optional<Program> program = readProgram(segments.ascii, segments.binary);
    if (!program)
        return std::nullopt;
    return openTypeFont(*program);
}

} // namespace Type1

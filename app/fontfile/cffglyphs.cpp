// Drawn glyphs of an OpenType CFF face: every charstring that is more than an optional
// width and endchar. Only the charstrings short enough to be no more than that are read: a
// CJK face's outlines are some 16 MB, of which the analysis needs the offsets.
#include "fontfile/glyphreaders.h"
#include "fontfile/kepttable.h"

#include <algorithm>
#include <cstdio>

using fontfile::ByteReader;

namespace GlyphReaders {

namespace {

constexpr uint8_t kEndChar = 14;
// A width of five bytes and endchar: anything longer draws.
constexpr int64_t kLongestEmptyCharstring = 6;

// The table in memory.
class MemoryBytes
{
public:
    explicit MemoryBytes(ByteReader table) : m_table(table) {}
    uint64_t size() const { return m_table.size(); }
    bool need(uint64_t, uint64_t) { return true; }
    ByteReader span(uint64_t at, uint64_t length) const { return m_table.sub(at, length); }
    uint32_t u8(uint64_t at) const { return m_table.u8(at); }
    uint32_t u16(uint64_t at) const { return m_table.u16(at); }
    uint32_t u24(uint64_t at) const { return m_table.u24(at); }
    uint32_t u32(uint64_t at) const { return m_table.u32(at); }

private:
    ByteReader m_table;
};

// Parts of a kept table, read as they are needed; bytes not read (past the table's end)
// read as 0, as a ByteReader's do.
class WindowBytes
{
public:
    explicit WindowBytes(const fontfile::KeptTable &table) : m_table(table) {}
    uint64_t size() const { return m_table.size(); }
    // [at, at + length) in one window, read with what follows it up to a page's worth;
    // false when the file no longer gives it.
    bool need(uint64_t at, uint64_t length)
    {
        if (at >= size())
            return true;
        length = std::min(length, size() - at);
        if (windowFor(at, length))
            return true;
        constexpr uint64_t kWindow = 4096;
        Window window{at, {}};
        if (!m_table.readRange(at, std::max(length, kWindow), window.bytes))
            return false;
        // Most are asked for in order: the last window is looked at first.
        m_windows.push_back(std::move(window));
        m_last = m_windows.size() - 1;
        return true;
    }
    ByteReader span(uint64_t at, uint64_t length) const
    {
        const Window *window = windowFor(at, length);
        if (!window)
            return {};
        return ByteReader(window->bytes.data() + (at - window->start), size_t(length));
    }
    uint32_t u8(uint64_t at) const { return byte(at); }
    uint32_t u16(uint64_t at) const { return byte(at) << 8 | byte(at + 1); }
    uint32_t u24(uint64_t at) const { return byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2); }
    uint32_t u32(uint64_t at) const { return u16(at) << 16 | u16(at + 2); }

private:
    struct Window
    {
        uint64_t start;
        fontfile::TableBuffer bytes;
    };
    // A window holding [at, at + length) whole: a short window that only begins the range (an
    // INDEX's header before its offsets) is passed over for a longer one.
    const Window *windowFor(uint64_t at, uint64_t length = 1) const
    {
        const auto holds = [at, length](const Window &w) {
            return at >= w.start && at - w.start < w.bytes.size() && length <= w.bytes.size() - (at - w.start);
        };
        if (m_last < m_windows.size() && holds(m_windows[m_last]))
            return &m_windows[m_last];
        for (size_t i = m_windows.size(); i-- > 0;)
            if (holds(m_windows[i])) {
                m_last = i;
                return &m_windows[i];
            }
        return nullptr;
    }
    uint32_t byte(uint64_t at) const
    {
        const Window *window = windowFor(at);
        return window ? window->bytes[size_t(at - window->start)] : 0;
    }

    const fontfile::KeptTable &m_table;
    std::vector<Window> m_windows;
    mutable size_t m_last = 0;
};

// A CFF INDEX at a position of the table.
template <typename Bytes>
struct CffIndex
{
    uint64_t start = 0;
    uint32_t count = 0;
    uint32_t offSize = 0;

    CffIndex(const Bytes &table, uint64_t at) : start(at), count(table.u16(at)), offSize(table.u8(at + 2)) {}
    // The header and the offsets of an INDEX at `at`, read when needed.
    static bool need(Bytes &table, uint64_t at)
    {
        if (!table.need(at, 3))
            return false;
        const CffIndex index(table, at);
        return table.need(at + 3, (uint64_t(index.count) + 1) * index.offSize);
    }
    // Offset i as stored (counted from 1 at the first data byte).
    uint32_t offset(const Bytes &table, uint64_t i) const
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
    uint64_t end(const Bytes &table) const { return count == 0 ? start + 2 : dataBase() + offset(table, count); }
};

template <typename Bytes>
bool isEmptyCharstring(const Bytes &table, uint64_t start, int64_t length, int32_t charstringType)
{
    if (length <= 0)
        return false;
    const uint32_t b0 = table.u8(start);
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

// Calls `mark` for each glyph below numberOfGlyphs that draws; false when the table's bytes
// could not be read.
template <typename Bytes, typename Mark>
bool markDrawnGlyphs(Bytes &cff, uint32_t numberOfGlyphs, Mark &&mark)
{
    if (cff.size() == 0)
        return true;
    if (!cff.need(0, 4))
        return false;
    const uint64_t headerSize = cff.size() < 3 ? 0 : cff.u8(2);
    if (!CffIndex<Bytes>::need(cff, headerSize))
        return false;
    const CffIndex<Bytes> names(cff, headerSize);
    const uint64_t topAt = names.end(cff);
    if (!CffIndex<Bytes>::need(cff, topAt))
        return false;
    const CffIndex<Bytes> topDicts(cff, topAt);
    if (topDicts.count == 0 || topDicts.start >= cff.size()) {
        std::fprintf(stderr, "ERROR: No TopDict in CFF\n");
        return true;
    }
    const uint64_t dictStart = topDicts.dataBase() + topDicts.offset(cff, 0);
    const uint64_t dictEnd = topDicts.dataBase() + topDicts.offset(cff, 1);
    if (dictEnd > cff.size() || dictStart > dictEnd)
        return true;
    if (!cff.need(dictStart, dictEnd - dictStart))
        return false;
    uint32_t charStringsOffset = 0;
    int32_t charstringType = 2;
    if (!CFF_ParseTopDict(cff.span(dictStart, dictEnd - dictStart), charStringsOffset, charstringType)
        || charStringsOffset > cff.size())
        return true;
    if (!CffIndex<Bytes>::need(cff, charStringsOffset))
        return false;
    const CffIndex<Bytes> charStrings(cff, charStringsOffset);
    const uint32_t n = std::min<uint32_t>(charStrings.count, numberOfGlyphs);
    if (n == 0)
        return true;
    if (charStrings.offSize < 1 || charStrings.offSize > 4) {
        std::fprintf(stderr, "ERROR: size-%i-value\n", int(charStrings.offSize));
        return true;
    }
    // The offsets straight from their bytes when they lie whole in one part.
    const ByteReader offsets = cff.span(charStrings.start + 3, (uint64_t(charStrings.count) + 1) * charStrings.offSize);
    const uint32_t offSize = charStrings.offSize;
    const uint8_t *stored = offsets.empty() ? nullptr : offsets.span().data();
    const auto offsetOf = [&](uint32_t i) -> uint32_t {
        if (!stored)
            return charStrings.offset(cff, i);
        const uint8_t *at = stored + size_t(i) * offSize;
        uint32_t value = 0;
        for (uint32_t k = 0; k < offSize; ++k)
            value = value << 8 | at[k];
        return value;
    };
    for (uint32_t glyph = 1; glyph < n; ++glyph) {
        const uint32_t from = offsetOf(glyph);
        const int64_t length = int64_t(offsetOf(glyph + 1)) - int64_t(from);
        const uint64_t start = charStrings.dataBase() + from;
        if (length > kLongestEmptyCharstring) {
            mark(glyph);
            continue;
        }
        if (length > 0 && !cff.need(start, uint64_t(length)))
            return false;
        if (!isEmptyCharstring(cff, start, length, charstringType))
            mark(glyph);
    }
    return true;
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
    MemoryBytes bytes(cff);
    markDrawnGlyphs(bytes, info.numberOfGlyphs, [&info](uint32_t glyph) { info.markDrawn(glyph); });
}

void GetValidGlyphsFromCFF(const fontfile::KeptTable &cff, CharactersAndGlyphsInfo &info)
{
    // Faces of a collection share their outlines: the first to ask finds the glyphs for all.
    const auto field = cff.drawnGlyphs(info.numberOfGlyphs, [&cff, &info] {
        fontfile::KeptTable::GlyphField drawn(CharactersAndGlyphsInfo::kGlyphFieldSize, 0);
        WindowBytes bytes(cff);
        const bool read = markDrawnGlyphs(bytes, info.numberOfGlyphs, [&drawn](uint32_t glyph) {
            CharactersAndGlyphsInfo::setBit(drawn, glyph);
        });
        // Outlines the file no longer gives count as none, as a table that cannot be read.
        return read ? drawn : fontfile::KeptTable::GlyphField();
    });
    bool any = false;
    for (size_t i = 0; i < field->size() && i < info.drawnGlyphs.size(); ++i) {
        info.drawnGlyphs[i] |= (*field)[i];
        any = any || (*field)[i] != 0;
    }
    info.hasDrawnGlyphs = info.hasDrawnGlyphs || any;
}

} // namespace GlyphReaders

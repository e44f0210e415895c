/*
 * Turns a compact font held in three decoded blocks into a TrueType file. The directory of block 1
 * is validated first, and later steps index the tables relying on that check. Tables are then
 * written in directory order, with 'cvt ', 'glyf', 'hdmx' and 'VDMX' expanded, while the glyph
 * loop collects the offsets from which 'loca' is built. Checksums and positions gather in a side
 * array and go into the copied directory near the end, because the whole-file checksum in 'head'
 * must cover the finished bytes. The directory check also serves to recognise plain TrueType
 * input.
 */
#include "fontfile/mtx/ttf_conv.h"

#include "fontfile/mtx/ctfread.h"
#include "fontfile/mtx/glyph.h"
#include "fontfile/mtx/mtxmem.h"

#include <algorithm>
#include <cstring>

namespace mtx {

namespace {

constexpr uint32_t kTagHead = makeTag('h', 'e', 'a', 'd');
constexpr uint32_t kTagHhea = makeTag('h', 'h', 'e', 'a');
constexpr uint32_t kTagMaxp = makeTag('m', 'a', 'x', 'p');
constexpr uint32_t kTagHmtx = makeTag('h', 'm', 't', 'x');
constexpr uint32_t kTagLoca = makeTag('l', 'o', 'c', 'a');
constexpr uint32_t kTagGlyf = makeTag('g', 'l', 'y', 'f');
constexpr uint32_t kTagCvt = makeTag('c', 'v', 't', ' ');
constexpr uint32_t kTagHdmx = makeTag('h', 'd', 'm', 'x');
constexpr uint32_t kTagVDMX = makeTag('V', 'D', 'M', 'X');
constexpr uint32_t kOTTO = makeTag('O', 'T', 'T', 'O');
constexpr uint32_t kHeadMagic = 0x5F0F3CF5;
constexpr uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr uint16_t kUncompressedVersion = 0xFFF1; // tables stored as is, version inverted
// The largest offset a short 'loca' can hold: entries store half the offset in 16 bits, and
// 0x1FFFE / 2 = 0xFFFF.
constexpr uint32_t kLongLocaThreshold = 0x1FFFE;
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 16;

uint16_t be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
void setBe16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
void setBe32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

std::size_t roundUp4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// An sfnt directory in memory whose size has been checked.
struct SfntView
{
    const uint8_t *data = nullptr;
    std::size_t length = 0;
    uint16_t numTables = 0;

    SfntView(const uint8_t *d, std::size_t l) : data(d), length(l)
    {
        if (length >= kHeaderSize) {
            const std::size_t count = be16(data + 4);
            // Only entries that lie wholly inside the data are looked at.
            numTables = static_cast<uint16_t>(
                std::min(count, (length - kHeaderSize) / kEntrySize));
        }
    }
    uint32_t tag(int i) const { return be32(data + kHeaderSize + kEntrySize * i); }
    uint32_t offset(int i) const { return be32(data + kHeaderSize + kEntrySize * i + 8); }
    uint32_t tableLength(int i) const { return be32(data + kHeaderSize + kEntrySize * i + 12); }
    int find(uint32_t wanted) const
    {
        for (int i = 0; i < numTables; ++i)
            if (tag(i) == wanted)
                return i;
        return -1;
    }
    bool inside(int i) const
    {
        // The 64-bit sum keeps an offset near 2^32 from wrapping back into range: 0xFFFFFFF0 +
        // 0x20 would be 0x10 in 32 bits.
        return uint64_t(offset(i)) + tableLength(i) <= length && offset(i) <= length;
    }
    // Answers the length the directory states, without testing that the table lies inside the
    // data; an absent table counts as empty.
    uint32_t lengthOf(uint32_t wanted) const
    {
        const int i = find(wanted);
        return i < 0 ? 0 : tableLength(i);
    }
    // The table's bytes, empty when absent.
    CTFCursor cursor(uint32_t wanted) const
    {
        const int i = find(wanted);
        if (i < 0 || !inside(i))
            return CTFCursor(data, data);
        return CTFCursor(data + offset(i), data + offset(i) + tableLength(i));
    }
    // A value whose bytes lie beyond its table reads as 0.
    uint16_t u16(uint32_t wanted, std::size_t at) const
    {
        const int i = find(wanted);
        if (i < 0 || !inside(i) || at + 2 > tableLength(i))
            return 0;
        return be16(data + offset(i) + at);
    }
};

// Sums big-endian 32-bit words modulo 2^32. A tail of one to three bytes counts as a word filled
// up with zeros, so the bytes 01 02 add 0x01020000.
uint32_t checksum(const uint8_t *p, std::size_t length)
{
    uint32_t sum = 0;
    const std::size_t whole = length & ~std::size_t(3);
    for (std::size_t i = 0; i < whole; i += 4)
        sum += be32(p + i);
    if (whole < length) {
        uint8_t last[4] = {0, 0, 0, 0};
        std::memcpy(last, p + whole, length - whole);
        sum += be32(last);
    }
    return sum;
}

// The TrueType file being written; capped so that no stream makes it grow without bound.
class TTFOutput
{
public:
    explicit TTFOutput(std::size_t expected)
    {
        m_bytes.reserve(std::min(expected, kMaxTrueTypeOutput));
    }
    std::size_t size() const { return m_bytes.size(); }
    // The pointer holds only until the next append, since growing may move the vector.
    uint8_t *at(std::size_t pos) { return m_bytes.data() + pos; }
    void append(const uint8_t *p, std::size_t n)
    {
        grow(n);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    void append(const std::vector<uint8_t> &bytes) { append(bytes.data(), bytes.size()); }
    void zeros(std::size_t n)
    {
        grow(n);
        m_bytes.insert(m_bytes.end(), n, 0);
    }
    // Ends a table: four zero bytes follow its data, the next one starts 4-aligned.
    void finishTable(std::size_t tableEnd)
    {
        // With four bytes added first, the resize only cuts: a table ending at 101 grows to 105
        // and is cut to 104.
        zeros(4);
        m_bytes.resize(roundUp4(tableEnd));
    }
    std::vector<uint8_t> take() { return std::move(m_bytes); }

private:
    void grow(std::size_t n)
    {
        // Subtracting from the cap avoids an overflowing sum; the size never passes the cap, so
        // the difference cannot wrap.
        if (n > kMaxTrueTypeOutput - m_bytes.size())
            MTX_fail(MTX_ERR_MEM_ALLOC);
    }
    std::vector<uint8_t> m_bytes;
};

// Directory values of one written table, kept apart until all tables have their place.
struct OutEntry
{
    uint32_t checksum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Undoes difference coding: after the count, each value is stored as its difference from the one
// before. Differences 100, -30, 5 give 100, 70, 75, and the unsigned sums wrap modulo 65536.
std::vector<uint8_t> convertCvt(CTFCursor table)
{
    const int16_t count = table.s16();
    if (count < 0)
        MTX_fail(MTX_ERR_CTF_BOUNDS);
    std::vector<uint8_t> out(2 * static_cast<std::size_t>(count));
    uint16_t value = 0;
    for (int i = 0; i < count; ++i) {
        value = static_cast<uint16_t>(value + static_cast<uint16_t>(ReadCVTShort(table)));
        setBe16(out.data() + 2 * i, value);
    }
    return out;
}

// Rebuilds device widths as a prediction from the scaled advance plus a stored correction. The
// metrics come from the compact font, not from the output, so the order of the tables does not
// matter.
std::vector<uint8_t> convertHdmx(CTFCursor table, const SfntView &font)
{
    const std::size_t tableLength = table.remaining();
    const uint8_t *tableStart = table.position();
    const uint16_t version = tableLength >= 2 ? be16(tableStart) : 0;
    if (version >= kUncompressedVersion) {
        std::vector<uint8_t> out(tableStart, tableStart + tableLength);
        // Inverting restores the plain version: 0xFFFF becomes 0 and 0xFFF1 becomes 14. A table
        // under two bytes reads as version 0 and cannot get here.
        setBe16(out.data(), static_cast<uint16_t>(~version));
        return out;
    }

    const int32_t unitsPerEm = font.u16(kTagHead, 18);
    const uint32_t numGlyphs = font.u16(kTagMaxp, 4);
    const uint32_t numberOfHMetrics = font.u16(kTagHhea, 34);
    if (font.lengthOf(kTagHmtx) == 0)
        MTX_fail(MTX_ERR_CTF_NO_HMTX);
    // A zero em would divide by zero; such a font has no usable metrics.
    if (unitsPerEm == 0)
        MTX_fail(MTX_ERR_CTF_BOUNDS);
    const CTFCursor hmtx = font.cursor(kTagHmtx);
    std::vector<int32_t> advances(numGlyphs);
    for (uint32_t g = 0; g < numGlyphs; ++g) {
        // Glyphs past the last full metric repeat its advance: with 3 metrics, glyph 5 reads at 4
        // * 3 - 4 = 8. No metrics at all gives -4, which fails below.
        const int64_t at = g < numberOfHMetrics ? 4 * int64_t(g) : 4 * int64_t(numberOfHMetrics) - 4;
        if (at < 0 || uint64_t(at) + 2 > hmtx.remaining())
            MTX_fail(MTX_ERR_CTF_BOUNDS);
        advances[g] = static_cast<int16_t>(be16(hmtx.position() + at));
    }

    table.u16(); // version
    const uint16_t numRecords = table.u16();
    const uint32_t sizeDeviceRecord = table.u32();
    if (numRecords > kMaxCount)
        MTX_fail(MTX_ERR_CTF_BOUNDS);
    // Needs 64 bits, because the record size is a full 32-bit value from the stream; the cap is
    // tested before the output is allocated.
    const uint64_t length = uint64_t(numRecords) * sizeDeviceRecord + 8;
    if (length > kMaxTrueTypeOutput)
        MTX_fail(MTX_ERR_MEM_ALLOC);

    CTFCursor sizes(tableStart + 8, tableStart + tableLength);
    sizes.bytes(2 * std::size_t(numRecords));
    // The corrections of all records form one bit stream behind the two-byte pairs, so this reader
    // is shared by the records and must meet the glyphs in order.
    HdmxBits magnitudes(tableStart + 8 + 2 * std::size_t(numRecords), tableStart + tableLength);

    // Records that overlap (a record size below the glyph count) are written in place and
    // cut at the table's length.
    const std::size_t recordBytes = roundUp4(2 + std::size_t(numGlyphs));
    // With 5 glyphs a record takes roundUp4(7) = 8 bytes; two records announced as 4 bytes each
    // need 8 + 4 + 8 = 20 bytes while being written, and the result is then cut to 16.
    std::size_t extent = static_cast<std::size_t>(length);
    if (numRecords > 0)
        extent = std::max<std::size_t>(
            extent, 8 + std::size_t(numRecords - 1) * sizeDeviceRecord + recordBytes);
    std::vector<uint8_t> out(extent, 0);
    setBe16(out.data(), version);
    setBe16(out.data() + 2, numRecords);
    setBe32(out.data() + 4, sizeDeviceRecord);
    CTFCursor pairs(tableStart + 8, tableStart + tableLength);
    for (std::size_t r = 0; r < numRecords; ++r) {
        uint8_t *record = out.data() + 8 + r * sizeDeviceRecord;
        const int32_t pixelSize = pairs.u8();
        record[0] = static_cast<uint8_t>(pixelSize);
        record[1] = pairs.u8();
        for (uint32_t g = 0; g < numGlyphs; ++g) {
            // Scales to 1/64 pixel, then rounds to whole pixels: advance 1229 at 12 pixels with
            // 2048 units per em gives 461, and (461 + 32) / 64 = 7.
            const int32_t predicted =
                ((advances[g] * pixelSize * 64 + unitsPerEm / 2) / unitsPerEm + 32) / 64;
            record[2 + g] = static_cast<uint8_t>(predicted + magnitudes.ReadHdmxValue());
        }
        std::fill(record + 2 + numGlyphs, record + recordBytes, 0);
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Expands the height groups. Copying the input first carries over the header, ratios and offsets;
// each group is then written at the offset listed for it. A table without ratios becomes empty.
std::vector<uint8_t> convertVDMX(CTFCursor table)
{
    const std::size_t tableLength = table.remaining();
    const uint8_t *tableStart = table.position();
    std::vector<uint8_t> out(tableStart, tableStart + tableLength);
    const uint16_t version = tableLength >= 2 ? be16(tableStart) : 0;
    if (version >= kUncompressedVersion) {
        setBe16(out.data(), static_cast<uint16_t>(~version));
        return out;
    }

    CTFCursor header = table;
    header.u16();
    const uint16_t numRecs = header.u16();
    const uint16_t numRatios = header.u16();
    if (numRatios == 0)
        return {};
    const std::size_t offsetsAt = 6 + 4 * std::size_t(numRatios);
    if (offsetsAt + 2 > tableLength)
        MTX_fail(MTX_ERR_CTF_BOUNDS);
    CTFCursor offsets(tableStart + offsetsAt, tableStart + tableLength);
    std::size_t end = offsetsAt + 2 * std::size_t(numRatios);

    CTFCursor group(tableStart, tableStart + tableLength);
    for (std::size_t r = 0; r < numRecs; ++r) {
        const uint16_t groupOffset = offsets.u16();
        // Only the first offset locates compressed data. Later groups follow directly behind the
        // previous group's codes, because the listed offsets describe the expanded layout.
        if (r == 0)
            group.bytes(groupOffset);
        const uint16_t recs = group.u16();
        const int32_t yMaxFactor = group.s16();
        const int32_t yMinFactor = group.s16();
        if (recs > kMaxCount)
            MTX_fail(MTX_ERR_CTF_BOUNDS);
        HdmxBits codes(group.position(), tableStart + tableLength);

        // An expanded group has a 4-byte head and 6 bytes per record, so 10 records at offset 20
        // end at 84. The resize must come before p is taken, since it may move the buffer.
        const std::size_t groupEnd = std::size_t(groupOffset) + 4 + 6 * std::size_t(recs);
        if (out.size() < groupEnd)
            out.resize(groupEnd, 0);
        uint8_t *p = out.data() + groupOffset;
        setBe16(p, recs);
        int64_t yPelHeight = 0;
        for (std::size_t k = 0; k < recs; ++k) {
            const int64_t d1 = codes.ReadHdmxValue();
            const int64_t d2 = codes.ReadHdmxValue();
            const int64_t d3 = codes.ReadHdmxValue();
            // The first height is predicted as 8, each later one as the previous plus 1: a
            // correction of 2 after height 8 gives 11.
            yPelHeight = (k == 0 ? 8 : yPelHeight + 1) + d1;
            // The factors count 1/2048 of the height: height 8 with factor 1900 gives 16224 / 2048
            // = 7 before d2 is added. The lower bound is predicted the same way and negated.
            const int64_t yMax = (yPelHeight * yMaxFactor + 1024) / 2048 + d2;
            const int64_t yMin = d3 - (yPelHeight * yMinFactor + 1024) / 2048;
            uint8_t *rec = p + 4 + 6 * k;
            setBe16(rec, static_cast<uint16_t>(yPelHeight));
            setBe16(rec + 2, static_cast<uint16_t>(yMax));
            setBe16(rec + 4, static_cast<uint16_t>(yMin));
            // The group head holds the first height here and, overwritten on each pass, the last
            // one in p[3].
            if (k == 0)
                p[2] = static_cast<uint8_t>(yPelHeight);
            p[3] = static_cast<uint8_t>(yPelHeight);
        }
        group.bytes(codes.bytesUsed());
        // Groups are normally in order; the table ends after the one that ends last.
        end = std::max(end, groupEnd);
    }
    // This may also shrink the table, dropping compressed bytes that the initial copy left behind
    // the last group.
    out.resize(roundUp4(end), 0);
    // The table's bytes after the last group are zero up to the next multiple of 4.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(end), out.end(), 0);
    return out;
}

} // namespace

uint32_t GetTableLength(const uint8_t *sfnt, std::size_t length, uint32_t tag)
{
    return SfntView(sfnt, length).lengthOf(tag);
}

const uint8_t *GetTablePtr(const uint8_t *sfnt, std::size_t length, uint32_t tag)
{
    const SfntView font(sfnt, length);
    const int i = font.find(tag);
    if (i < 0 || !font.inside(i))
        return nullptr;
    return sfnt + font.offset(i);
}

// Answers the first failure as a code. The conversion slices tables by offset without testing them
// again, so it must run only after this check has passed.
int checkCTFDirectory(const uint8_t *data, std::size_t length)
{
    if (length < kHeaderSize)
        return MTX_ERR_CTF_TABLE_COUNT;
    const std::size_t count = be16(data + 4);
    // 1000 bytes allow 31 entries (496 < 500) but not 32. The bound also means that SfntView drops
    // no entry, so the loop below sees the whole directory.
    if (kEntrySize * count >= length / 2)
        return MTX_ERR_CTF_TABLE_COUNT;
    const SfntView font(data, length);
    for (int i = 0; i < font.numTables; ++i) {
        // The offset of an empty table stays untested and must not be used for reading.
        if (font.tableLength(i) == 0)
            continue;
        if (font.offset(i) >= length)
            return MTX_ERR_CTF_TABLE_START;
        if (uint64_t(font.offset(i)) + font.tableLength(i) > length)
            return MTX_ERR_CTF_TABLE_END;
    }
    if (font.lengthOf(kTagHead) < 54)
        return MTX_ERR_CTF_HEAD_SHORT;
    // Not null: a length of at least 54 means the entry exists, and the loop has shown that it
    // lies inside the data.
    const uint8_t *head = GetTablePtr(data, length, kTagHead);
    if (be32(head + 12) != kHeadMagic)
        return MTX_ERR_CTF_HEAD_MAGIC;
    if (be16(head + 52) != 0)
        return MTX_ERR_CTF_GLYPH_FORMAT;
    if (font.lengthOf(kTagHhea) < 36)
        return MTX_ERR_CTF_HHEA_SHORT;
    // A 6-byte 'maxp' goes with CFF outlines and is accepted only under the 'OTTO' signature. An
    // absent 'maxp' passes and later reads as zero glyphs.
    if (font.lengthOf(kTagMaxp) == 6 && be32(data) != kOTTO)
        return MTX_ERR_CTF_MAXP_CFF;
    return MTX_OK;
}

bool is_TTF_Test(const uint8_t *data, std::size_t length)
{
    if (!data || checkCTFDirectory(data, length) != MTX_OK)
        return false;
    // Without 'glyf' data no 'loca' is needed; with it, an empty or absent 'loca' rules out plain
    // TrueType.
    if (GetTableLength(data, length, kTagGlyf) == 0)
        return true;
    return GetTableLength(data, length, kTagLoca) != 0;
}

std::vector<uint8_t> TTF_Converter::CTF_To_TTF(const uint8_t *block1, std::size_t length1,
                                              const uint8_t *block2, std::size_t length2,
                                              const uint8_t *block3, std::size_t length3)
{
    if (const int code = checkCTFDirectory(block1, length1))
        MTX_fail(code);
    const SfntView font(block1, length1);
    const int numTables = font.numTables;
    ctfDescriptor ctf{block1, length1, block2, length2, block3, length3, 0, 0};

    TTFOutput out(length1 + length1 / 2 + length3 + 2 * length2);
    const std::size_t directorySize = kHeaderSize + kEntrySize * std::size_t(numTables);
    // Holds the directory's place at the front. The header and tags stay as copied; the other
    // three fields of each record are overwritten at the end.
    out.append(block1, directorySize);

    const uint32_t numGlyphs = font.u16(kTagMaxp, 4);
    // One more than the glyph count: entry g is the start of glyph g and the end of glyph g - 1.
    // Without 'glyf' data they all stay 0.
    std::vector<uint32_t> glyphOffsets(std::size_t(numGlyphs) + 1, 0);
    std::vector<OutEntry> entries(static_cast<std::size_t>(numTables));

    for (int i = 0; i < numTables; ++i) {
        const uint32_t tag = font.tag(i);
        const uint32_t inOffset = font.offset(i);
        const uint32_t inLength = font.tableLength(i);
        OutEntry &entry = entries[static_cast<std::size_t>(i)];
        const std::size_t start = out.size();

        // An empty 'loca' is let through because it is rebuilt whatever its input length.
        if (inLength == 0 && tag != kTagLoca) {
            entry = {0, static_cast<uint32_t>(start), 0};
            continue;
        }
        // Tables that shared their data keep sharing it.
        bool shared = false;
        if (tag != kTagLoca || inLength != 0) {
            for (int j = 0; j < i; ++j) {
                if (font.tableLength(j) != 0 && font.offset(j) == inOffset) {
                    entry = entries[static_cast<std::size_t>(j)];
                    shared = true;
                    break;
                }
            }
        }
        if (shared)
            continue;
        if (tag == kTagLoca) {
            entry = {};
            continue;
        }

        const CTFCursor table(block1 + inOffset, block1 + inOffset + inLength);
        if (tag == kTagCvt) {
            out.append(convertCvt(table));
        } else if (tag == kTagGlyf) {
            CTFCursor records = table;
            std::vector<uint8_t> glyph;
            for (uint32_t g = 1; g <= numGlyphs; ++g) {
                if (records.remaining() == 0)
                    MTX_fail(MTX_ERR_CTF_BOUNDS);
                const Glyph decoded(records, ctf);
                records.bytes(decoded.bytesConsumed());
                // A record under 3 bytes is an empty glyph: nothing is written, and its start and
                // end offsets come out equal.
                if (decoded.bytesConsumed() >= 3) {
                    glyph.clear();
                    decoded.WriteTTFSpline(glyph);
                    out.append(glyph);
                }
                // Glyphs must end at even offsets, as a short 'loca' stores them halved: a 13-byte
                // glyph at 0 moves the next one to 14.
                if ((out.size() - start) & 1)
                    out.zeros(1);
                glyphOffsets[g] = static_cast<uint32_t>(out.size() - start);
            }
        } else if (tag == kTagHdmx) {
            out.append(convertHdmx(table, font));
        } else if (tag == kTagVDMX) {
            out.append(convertVDMX(table));
        } else {
            out.append(block1 + inOffset, inLength);
        }
        // Taken before the padding, so the directory gets the unpadded length while the checksum
        // runs over the zero padding too.
        const std::size_t length = out.size() - start;
        out.finishTable(start + length);
        entry.offset = static_cast<uint32_t>(start);
        entry.length = static_cast<uint32_t>(length);
        // The checksum of 'head' has to wait until its 'loca' format and adjustment fields are
        // set.
        if (tag != kTagHead)
            entry.checksum = checksum(out.at(start), roundUp4(length));
    }

    // 'loca' is rebuilt last, after every other table.
    uint16_t locaFormat = 0;
    const int locaIndex = font.find(kTagLoca);
    if (locaIndex >= 0) {
        const std::size_t start = out.size();
        const uint32_t largest = *std::max_element(glyphOffsets.begin(), glyphOffsets.end());
        std::vector<uint8_t> loca;
        if (largest > kLongLocaThreshold) {
            locaFormat = 1;
            loca.resize(4 * glyphOffsets.size());
            for (std::size_t g = 0; g < glyphOffsets.size(); ++g)
                setBe32(loca.data() + 4 * g, glyphOffsets[g]);
        } else {
            loca.resize(2 * glyphOffsets.size());
            for (std::size_t g = 0; g < glyphOffsets.size(); ++g)
                setBe16(loca.data() + 2 * g, static_cast<uint16_t>(glyphOffsets[g] / 2));
        }
        out.append(loca);
        out.finishTable(start + loca.size());
        entries[static_cast<std::size_t>(locaIndex)] = {
            checksum(out.at(start), roundUp4(loca.size())), static_cast<uint32_t>(start),
            static_cast<uint32_t>(loca.size())};
    }

    const int headIndex = font.find(kTagHead);
    if (headIndex >= 0) {
        OutEntry &head = entries[static_cast<std::size_t>(headIndex)];
        // A 'head' that took over another table's place may be too short to patch.
        if (head.length < 54 || uint64_t(head.offset) + roundUp4(head.length) > out.size())
            MTX_fail(MTX_ERR_CTF_HEAD_SHORT);
        uint8_t *headData = out.at(head.offset);
        setBe16(headData + 50, locaFormat);
        // The adjustment must be 0 while both the table's checksum and the whole-file sum are
        // formed; its final value is written afterwards.
        setBe32(headData + 8, 0);
        head.checksum = checksum(headData, roundUp4(head.length));
    }
    // This has to precede the whole-file sum, which includes these records.
    for (int i = 0; i < numTables; ++i) {
        uint8_t *record = out.at(kHeaderSize + kEntrySize * std::size_t(i));
        const OutEntry &entry = entries[static_cast<std::size_t>(i)];
        setBe32(record + 4, entry.checksum);
        setBe32(record + 8, entry.offset);
        setBe32(record + 12, entry.length);
    }
    if (headIndex >= 0) {
        const OutEntry &head = entries[static_cast<std::size_t>(headIndex)];
        const uint32_t sum = checksum(out.at(0), out.size());
        // Makes the words of the finished file add up to the magic value. The unsigned subtraction
        // may wrap: a sum of 0xC0000000 gives 0xF1B0AFBA. The directory keeps the 'head' checksum
        // formed with a zero adjustment.
        setBe32(out.at(head.offset) + 8, kChecksumMagic - sum);
    }
    return out.take();
}

} // namespace mtx

/*
 * Rebuilds TrueType glyphs from compact records that keep outlines, push values and instruction
 * code in three separate blocks. The constructor decodes a record into absolute points or raw
 * component words, and ReadAllCTFInstructions joins the glyph's push values and code into one
 * program. WriteTTFSpline then turns that state back into TrueType's flags and deltas. The push
 * and code positions live in the shared ctfDescriptor and carry over from glyph to glyph, so
 * glyphs must be decoded in the order in which their data was stored.
 */
#include "fontfile/mtx/glyph.h"

#include <algorithm>

namespace mtx {

namespace {

constexpr uint16_t ARG_1_AND_2_ARE_WORDS = 0x0001;
constexpr uint16_t WE_HAVE_A_SCALE = 0x0008;
constexpr uint16_t MORE_COMPONENTS = 0x0020;
constexpr uint16_t WE_HAVE_AN_X_AND_Y_SCALE = 0x0040;
constexpr uint16_t WE_HAVE_A_TWO_BY_TWO = 0x0080;
constexpr uint16_t WE_HAVE_INSTRUCTIONS = 0x0100;

constexpr uint8_t kHop3 = 251;
constexpr uint8_t kHop4 = 252;
// Instruction programs carry their length in 16 bits.
constexpr std::size_t kMaxInstructionLength = 0xFFFF;

// Expands the base rows into one entry per sign combination. The order of rows and signs is part
// of the format, since the low 7 bits of a flag index the result: 0 to 9 move only y, 10 to 19
// only x, 20 to 83 use 4 bits each, 84 to 119 8 bits, 120 to 123 12 bits and 124 to 127 16 bits.
std::array<CoordEncoding, 128> InitCoordEncoding()
{
    struct Base { uint8_t bytes, xBits, yBits; uint16_t xOffset, yOffset; };
    std::vector<Base> bases;
    for (uint16_t y : {0, 256, 512, 768, 1024})
        bases.push_back({2, 0, 8, 0, y});
    for (uint16_t x : {0, 256, 512, 768, 1024})
        bases.push_back({2, 8, 0, x, 0});
    for (uint16_t x : {1, 17, 33, 49})
        for (uint16_t y : {1, 17, 33, 49})
            bases.push_back({2, 4, 4, x, y});
    for (uint16_t x : {1, 257, 513})
        for (uint16_t y : {1, 257, 513})
            bases.push_back({3, 8, 8, x, y});
    bases.push_back({4, 12, 12, 0, 0});
    bases.push_back({5, 16, 16, 0, 0});

    std::array<CoordEncoding, 128> table{};
    std::size_t i = 0;
    for (const Base &b : bases) {
        const CoordEncoding e{b.bytes, b.xBits, b.yBits, b.xOffset, b.yOffset, false, false};
        if (b.xBits == 0) {
            for (bool ySign : {true, false}) {
                table[i] = e;
                table[i++].ySign = ySign;
            }
        } else if (b.yBits == 0) {
            for (bool xSign : {true, false}) {
                table[i] = e;
                table[i++].xSign = xSign;
            }
        } else {
            // Negative comes before positive and x changes fastest, so entry 20 is (-x, -y), 21 is
            // (+x, -y), 22 is (-x, +y) and 23 is (+x, +y).
            for (bool ySign : {true, false}) {
                for (bool xSign : {true, false}) {
                    table[i] = e;
                    table[i].xSign = xSign;
                    table[i++].ySign = ySign;
                }
            }
        }
    }
    return table;
}

void put16(std::vector<uint8_t> &out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Needs 1 to 255 values that all pass isByte. Up to 8 fit the PUSHB opcode itself, so 3 values
// start with 0xB2; more need NPUSHB and a count byte.
void pushBytes(const int16_t *values, std::size_t n, std::vector<uint8_t> &out)
{
    if (n <= 8) {
        out.push_back(static_cast<uint8_t>(0xB0 + n - 1));
    } else {
        out.push_back(0x40);
        out.push_back(static_cast<uint8_t>(n));
    }
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(static_cast<uint8_t>(values[i]));
}

// The same scheme with PUSHW and NPUSHW, for 1 to 255 values of two bytes each.
void pushWords(const int16_t *values, std::size_t n, std::vector<uint8_t> &out)
{
    if (n <= 8) {
        out.push_back(static_cast<uint8_t>(0xB8 + n - 1));
    } else {
        out.push_back(0x41);
        out.push_back(static_cast<uint8_t>(n));
    }
    for (std::size_t i = 0; i < n; ++i)
        put16(out, static_cast<uint16_t>(values[i]));
}

// The interpreter zero-extends pushed bytes, so a negative value has to go out as a word, which is
// sign-extended.
bool isByte(int16_t v) { return v >= 0 && v <= 255; }

} // namespace

const std::array<CoordEncoding, 128> &coordEncoding()
{
    static const std::array<CoordEncoding, 128> table = InitCoordEncoding();
    return table;
}

// The cursor is a copy, so the caller learns the record's length from bytesConsumed, while the
// positions in ctf advance for the caller too.
Glyph::Glyph(CTFCursor record, ctfDescriptor &ctf) : m_ctf(ctf)
{
    const std::size_t recordStart = record.offset();
    m_numberOfContours = record.s16();
    bool haveBounds = false;
    // This count is a marker: an explicit bounding box follows, after the real contour count.
    if (m_numberOfContours == 0x7FFF) {
        m_numberOfContours = record.s16();
        m_xMin = record.s16();
        m_yMin = record.s16();
        m_xMax = record.s16();
        m_yMax = record.s16();
        haveBounds = true;
    }

    // An empty glyph has no instruction counts, so the push and code positions stay where they
    // are.
    if (m_numberOfContours == 0) {
        m_consumed = record.offset() - recordStart;
        return;
    }

    if (m_numberOfContours < 0) {
        // A composite has no points here to compute bounds from, so they are read even without the
        // marker.
        if (!haveBounds) {
            m_xMin = record.s16();
            m_yMin = record.s16();
            m_xMax = record.s16();
            m_yMax = record.s16();
        }
        uint16_t flags;
        do {
            flags = record.u16();
            // Byte arguments share one word. With flags 0x0021 the arguments take two words, so
            // three words follow the flags and another component comes after them.
            int words = 2; // glyph index and the first argument word
            if (flags & ARG_1_AND_2_ARE_WORDS)
                ++words;
            if (flags & WE_HAVE_A_SCALE)
                words += 1;
            else if (flags & WE_HAVE_AN_X_AND_Y_SCALE)
                words += 2;
            else if (flags & WE_HAVE_A_TWO_BY_TWO)
                words += 4;
            if (m_componentWords.size() + 1 + words > kMaxComponentWords)
                MTX_fail(MTX_ERR_CTF_BOUNDS);
            m_componentWords.push_back(flags);
            for (int i = 0; i < words; ++i)
                m_componentWords.push_back(record.u16());
        } while (flags & MORE_COMPONENTS);
        // The flags are those of the last component, as the loop has just ended on it.
        m_compositeHasInstructions = (flags & WE_HAVE_INSTRUCTIONS) != 0;
        if (m_compositeHasInstructions)
            ReadAllCTFInstructions(record);
        m_consumed = record.offset() - recordStart;
        return;
    }

    // Simple glyph: contour ends, flags, then the triplet-coded coordinates.
    m_endPoints.resize(static_cast<std::size_t>(m_numberOfContours));
    // The first value is the end index itself and later ones are steps from the previous end: 3
    // then 4 gives ends 3 and 7, hence 8 points. The limit is checked at each step, before the
    // total sizes any array.
    uint32_t end = 0;
    for (int i = 0; i < m_numberOfContours; ++i) {
        const uint32_t step = Read255UShort(record);
        end = i == 0 ? step : end + step;
        if (end >= kMaxCount)
            MTX_fail(MTX_ERR_CTF_BOUNDS);
        m_endPoints[static_cast<std::size_t>(i)] = static_cast<uint16_t>(end);
    }
    const std::size_t points = end + 1;
    // The flags of all points come first, followed by the coordinate bytes of all points.
    const uint8_t *flags = record.bytes(points);

    const auto &table = coordEncoding();
    m_x.resize(points);
    m_y.resize(points);
    m_onCurve.resize(points);
    int32_t x = 0;
    int32_t y = 0;
    for (std::size_t i = 0; i < points; ++i) {
        // Flag 0x15 picks entry 21, with 4 bits each, offsets 1 and signs (+x, -y). A data byte
        // 0x35 then gives dx = 3 + 1 = 4 and dy = -(5 + 1) = -6.
        const CoordEncoding &e = table[flags[i] & 0x7F];
        const std::size_t dataBytes = e.byteCount - 1u;
        const uint8_t *data = record.bytes(dataBytes);
        uint32_t bits = 0;
        for (std::size_t b = 0; b < dataBytes; ++b)
            bits = bits << 8 | data[b];
        const int total = static_cast<int>(8 * dataBytes);
        int32_t dx = 0;
        int32_t dy = 0;
        if (e.xBits)
            dx = static_cast<int32_t>((bits >> (total - e.xBits)) & ((1u << e.xBits) - 1));
        if (e.yBits)
            dy = static_cast<int32_t>((bits >> (total - e.xBits - e.yBits)) &
                                      ((1u << e.yBits) - 1));
        dx += e.xOffset;
        dy += e.yOffset;
        x += e.xSign ? -dx : dx;
        y += e.ySign ? -dy : dy;
        m_x[i] = x;
        m_y[i] = y;
        // The top bit marks an off-curve point, the reverse of TrueType's on-curve bit.
        m_onCurve[i] = (flags[i] & 0x80) == 0;
    }
    if (!haveBounds) {
        // At least one contour means at least one point, so the iterators can be dereferenced.
        const auto [xMin, xMax] = std::minmax_element(m_x.begin(), m_x.end());
        const auto [yMin, yMax] = std::minmax_element(m_y.begin(), m_y.end());
        m_xMin = static_cast<int16_t>(*xMin);
        m_xMax = static_cast<int16_t>(*xMax);
        m_yMin = static_cast<int16_t>(*yMin);
        m_yMax = static_cast<int16_t>(*yMax);
    }
    ReadAllCTFInstructions(record);
    m_consumed = record.offset() - recordStart;
}

// Reads the push count from the record, that many values from block 2, then the code size from the
// record and the code from block 3. Both shared positions move past what this glyph used.
void Glyph::ReadAllCTFInstructions(CTFCursor &record)
{
    const uint16_t pushCount = Read255UShort(record);
    if (pushCount > kMaxCount)
        MTX_fail(MTX_ERR_CTF_BOUNDS);

    // Checked before the cursor is formed, so that its start cannot lie beyond the end of block 2.
    if (m_ctf.pushPos > m_ctf.length2)
        MTX_fail(MTX_ERR_CTF_BOUNDS);
    CTFCursor push(m_ctf.block2 + m_ctf.pushPos, m_ctf.block2 + m_ctf.length2);
    std::vector<int16_t> values;
    values.reserve(pushCount);
    while (values.size() < pushCount) {
        // Only peeked at, because any other code must still be there for Read255Short.
        const uint8_t code = push.peek();
        if (code == kHop3 || code == kHop4) {
            // A value repeating the one two places before, with one or two others between.
            push.u8();
            // After 5 9, the bytes 251 7 yield 5 7 5, and 252 7 8 yield 5 7 5 8 5. The whole group
            // must fit in the announced count.
            const std::size_t produced = code == kHop3 ? 3 : 5;
            if (values.size() < 2 || values.size() + produced > pushCount)
                MTX_fail(MTX_ERR_CTF_BOUNDS);
            const int16_t a = values[values.size() - 2];
            values.push_back(a);
            values.push_back(Read255Short(push));
            values.push_back(a);
            if (code == kHop4) {
                values.push_back(Read255Short(push));
                values.push_back(a);
            }
        } else {
            values.push_back(Read255Short(push));
        }
    }
    m_ctf.pushPos += push.offset();

    const uint16_t codeCount = Read255UShort(record);
    // The position is compared first, so the subtraction cannot wrap below zero.
    if (codeCount > kMaxCount || m_ctf.codePos > m_ctf.length3 ||
        codeCount > m_ctf.length3 - m_ctf.codePos)
        MTX_fail(MTX_ERR_CTF_BOUNDS);

    m_instructions.clear();
    // The pushes go ahead of the code, which expects their values on the stack.
    encodePushes(values, m_instructions);
    m_instructions.insert(m_instructions.end(), m_ctf.block3 + m_ctf.codePos,
                          m_ctf.block3 + m_ctf.codePos + codeCount);
    m_ctf.codePos += codeCount;
    // Tested on the joined program, since push opcodes and word values add bytes that neither
    // count includes.
    if (m_instructions.size() > kMaxInstructionLength)
        MTX_fail(MTX_ERR_CTF_BOUNDS);
}

// Splits the values into byte and word pushes in their original order, at most 255 at a time
// because the count is one byte. Each round moves start forward. For 1000 5 6 7 -1 8 it writes a
// word push of 1000, a byte push of 5 6 7 and a word push of -1 8.
void Glyph::encodePushes(const std::vector<int16_t> &values, std::vector<uint8_t> &out)
{
    const std::size_t count = values.size();
    std::size_t start = 0;
    while (start < count) {
        const std::size_t windowEnd = std::min(start + 255, count);
        bool emitted = false;
        for (std::size_t at = start; at < windowEnd; ++at) {
            std::size_t runEnd = at;
            while (runEnd < windowEnd && isByte(values[runEnd]))
                ++runEnd;
            const std::size_t run = runEnd - at;
            const bool passed = at > start;
            // Between words, two bytes gain nothing: 4 bytes as words, or 3 as a byte push plus 1
            // for the next word opcode. At either end of the window no extra word opcode is
            // needed, so two are enough.
            const std::size_t needed = passed && runEnd < windowEnd ? 3 : 2;
            if (run >= needed) {
                if (!passed) {
                    pushBytes(&values[at], run, out);
                    start = runEnd;
                } else {
                    // Only the values before the run go out now; the next round finds the run at
                    // its start.
                    pushWords(&values[start], at - start, out);
                    start = at;
                }
                emitted = true;
                break;
            }
        }
        if (!emitted) {
            // No run was long enough, so an all-byte window here is a single value.
            const bool allBytes = std::all_of(values.begin() + static_cast<std::ptrdiff_t>(start),
                                              values.begin() + static_cast<std::ptrdiff_t>(windowEnd),
                                              isByte);
            if (allBytes)
                pushBytes(&values[start], windowEnd - start, out);
            else
                pushWords(&values[start], windowEnd - start, out);
            start = windowEnd;
        }
    }
}

void Glyph::WriteTTFSpline(std::vector<uint8_t> &out) const
{
    if (m_numberOfContours == 0)
        return;
    put16(out, static_cast<uint16_t>(m_numberOfContours));
    put16(out, static_cast<uint16_t>(m_xMin));
    put16(out, static_cast<uint16_t>(m_yMin));
    put16(out, static_cast<uint16_t>(m_xMax));
    put16(out, static_cast<uint16_t>(m_yMax));

    // Component words go back unchanged, and the instruction length appears only if the last
    // component announced it. A simple glyph has that length even when it is 0.
    if (m_numberOfContours < 0) {
        for (uint16_t word : m_componentWords)
            put16(out, word);
        if (m_compositeHasInstructions) {
            put16(out, static_cast<uint16_t>(m_instructions.size()));
            out.insert(out.end(), m_instructions.begin(), m_instructions.end());
        }
        return;
    }

    for (uint16_t end : m_endPoints)
        put16(out, end);
    put16(out, static_cast<uint16_t>(m_instructions.size()));
    out.insert(out.end(), m_instructions.begin(), m_instructions.end());

    const std::size_t points = m_x.size();
    std::vector<uint8_t> flags(points);
    std::vector<int16_t> dxs(points), dys(points);
    int32_t lastX = 0;
    int32_t lastY = 0;
    // Deltas start from (0, 0). For x, 0x02 means one magnitude byte and 0x10 then means positive;
    // without 0x02, 0x10 means no change and its absence a 16-bit delta. So -3 gives 0x02 and the
    // byte 3, while 300 sets neither bit and takes two bytes. For y the bits are 0x04 and 0x20.
    for (std::size_t i = 0; i < points; ++i) {
        const int16_t dx = static_cast<int16_t>(m_x[i] - lastX);
        const int16_t dy = static_cast<int16_t>(m_y[i] - lastY);
        lastX = m_x[i];
        lastY = m_y[i];
        uint8_t flag = m_onCurve[i] ? 0x01 : 0x00;
        if (dx == 0)
            flag |= 0x10;
        else if (dx >= -255 && dx <= 255)
            flag |= dx > 0 ? 0x12 : 0x02;
        if (dy == 0)
            flag |= 0x20;
        else if (dy >= -255 && dy <= 255)
            flag |= dy > 0 ? 0x24 : 0x04;
        flags[i] = flag;
        dxs[i] = dx;
        dys[i] = dy;
    }

    for (std::size_t i = 0; i < points;) {
        std::size_t repeats = 0;
        while (repeats < 255 && i + 1 + repeats < points && flags[i + 1 + repeats] == flags[i])
            ++repeats;
        // One repeat would cost two bytes, as many as writing the flag twice. Five flags of 0x33
        // become 0x3B 0x04.
        if (repeats >= 2) {
            out.push_back(flags[i] | 0x08);
            out.push_back(static_cast<uint8_t>(repeats));
            i += 1 + repeats;
        } else {
            out.push_back(flags[i]);
            ++i;
        }
    }
    // The per-point flags were kept without the repeat bit, so they still tell how each delta is
    // stored. All x deltas precede all y deltas.
    for (std::size_t i = 0; i < points; ++i) {
        if (flags[i] & 0x02)
            out.push_back(static_cast<uint8_t>(dxs[i] < 0 ? -dxs[i] : dxs[i]));
        else if (!(flags[i] & 0x10))
            put16(out, static_cast<uint16_t>(dxs[i]));
    }
    for (std::size_t i = 0; i < points; ++i) {
        if (flags[i] & 0x04)
            out.push_back(static_cast<uint8_t>(dys[i] < 0 ? -dys[i] : dys[i]));
        else if (!(flags[i] & 0x20))
            put16(out, static_cast<uint16_t>(dys[i]));
    }
}

} // namespace mtx

/*
 * Turns a TrueType font into MicroType Express data for the decoder tests. ctfFromTrueType
 * rewrites the tables in the compact form, lzcompLiteralBlock packs each of the three resulting
 * blocks, and mtxContainer joins them behind a header; encodeMTX runs the whole chain. Whole fonts
 * are packed with literals only, while dup and copy let a test build streams with back references.
 * The three Huffman coders of a writer share one bit stream and change with each symbol, so the
 * order of the calls is part of the data. The source font is taken to be well formed.
 */
#include "mtxtestencoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace mtxtest {

// Numbers are stored high byte first: 0x1234 becomes 12 34.
void put16(Bytes &out, uint16_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void put32(Bytes &out, uint32_t v)
{
    put16(out, uint16_t(v >> 16));
    put16(out, uint16_t(v));
}
uint16_t get16(const uint8_t *p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t get32(const uint8_t *p) { return uint32_t(get16(p)) << 16 | get16(p + 2); }

// Values below 253 take one byte; 253 to 255 are prefixes. 300 becomes 255 47, 600 becomes 254 94
// and 1000 becomes 253 3 232. Values must fit 16 bits, as the last form keeps no more.
void put255UShort(Bytes &out, uint32_t v)
{
    if (v < 253) {
        out.push_back(uint8_t(v));
    } else if (v < 506) {
        out.push_back(255);
        out.push_back(uint8_t(v - 253));
    } else if (v < 762) {
        out.push_back(254);
        out.push_back(uint8_t(v - 506));
    } else {
        out.push_back(253);
        put16(out, uint16_t(v));
    }
}

// Like put255UShort but signed, with 250 as a minus sign in front of the magnitude: -300 becomes
// 250 255 50.
void put255Short(Bytes &out, int v)
{
    const int magnitude = std::abs(v);
    if (magnitude >= 756) {
        // The full word carries its own sign in two's complement, so no 250 goes before it.
        out.push_back(253);
        put16(out, uint16_t(int16_t(v)));
        return;
    }
    if (v < 0)
        out.push_back(250);
    if (magnitude < 250) {
        out.push_back(uint8_t(magnitude));
    } else if (magnitude < 500) {
        out.push_back(255);
        out.push_back(uint8_t(magnitude - 250));
    } else {
        out.push_back(254);
        out.push_back(uint8_t(magnitude - 500));
    }
}

// ---- bits and adaptive Huffman -------------------------------------------------------------

void BitWriter::bit(int b)
{
    // The first bit written ends up as the highest of its byte; MagnitudeWriter fills its bytes
    // the other way round.
    m_current = uint8_t(m_current << 1 | (b & 1));
    if (++m_used == 8) {
        m_bytes.push_back(m_current);
        m_current = 0;
        m_used = 0;
    }
}

void BitWriter::value(uint32_t v, int bits)
{
    for (int i = bits - 1; i >= 0; --i)
        bit(int(v >> i) & 1);
}

Bytes BitWriter::finish()
{
    // Fills the last byte with zero bits; a stream that ends on a byte boundary gets nothing
    // added. The bytes are moved out, so this is the last call on a writer.
    while (m_used != 0)
        bit(0);
    return std::move(m_bytes);
}

// The coder exactly as the format describes it, with the plain linear search.
struct LzcompWriter::Coder
{
    // Node 1 is the root and node 0 stays unused. Only leaves have a code of 0 or more.
    struct Node { int up = 0, left = 0, right = 0, code = -1; uint64_t weight = 0; };
    std::vector<Node> nodes;
    // Where each symbol's leaf is now; swapContents must keep this current.
    std::vector<int> leafOf;

    // Starts with a balanced tree: inner nodes 1 to n-1, and leaves n to 2n-1 with weight 1. The
    // seeding that follows has to match the decoder's step by step, or the first symbol already
    // gets another path.
    explicit Coder(int n) : nodes(size_t(2 * n)), leafOf(size_t(n))
    {
        for (int s = 0; s < n; ++s) {
            nodes[size_t(n + s)].code = s;
            nodes[size_t(n + s)].weight = 1;
            leafOf[size_t(s)] = n + s;
        }
        // Runs downwards so that both children have their weights before their parent adds them
        // up.
        for (int i = n - 1; i >= 1; --i) {
            nodes[size_t(i)].left = 2 * i;
            nodes[size_t(i)].right = 2 * i + 1;
            nodes[size_t(2 * i)].up = i;
            nodes[size_t(2 * i + 1)].up = i;
            nodes[size_t(i)].weight = nodes[size_t(2 * i)].weight + nodes[size_t(2 * i + 1)].weight;
        }
        // This is the size of the main coder. n-3 and n-2 are the symbols of dup(2) and dup(4),
        // which start with extra weight and so with shorter codes.
        if (n >= 257 && n <= 511) {
            raise(leafOf[256]);
            raise(leafOf[257]);
            for (int i = 0; i < 12; ++i)
                raise(leafOf[size_t(n - 3)]);
            for (int i = 0; i < 6; ++i)
                raise(leafOf[size_t(n - 2)]);
        } else {
            for (int r = 0; r < 2; ++r)
                for (int s = 0; s < n; ++s)
                    raise(leafOf[size_t(s)]);
        }
    }

    // Exchanges what two positions hold, including whole subtrees. The up links belong to the
    // positions and stay; the links that point at the moved contents are repaired afterwards.
    void swapContents(int a, int b)
    {
        std::swap(nodes[size_t(a)].left, nodes[size_t(b)].left);
        std::swap(nodes[size_t(a)].right, nodes[size_t(b)].right);
        std::swap(nodes[size_t(a)].code, nodes[size_t(b)].code);
        std::swap(nodes[size_t(a)].weight, nodes[size_t(b)].weight);
        for (int i : {a, b}) {
            Node &node = nodes[size_t(i)];
            if (node.code >= 0) {
                leafOf[size_t(node.code)] = i;
            } else {
                nodes[size_t(node.left)].up = i;
                nodes[size_t(node.right)].up = i;
            }
        }
    }

    // Adds one to a leaf and all its ancestors while weights never increase from one index to the
    // next. A node therefore first moves to the lowest index of its weight. In a fresh tree of 8
    // leaves, raising the one at 15 swaps it to 8, then counts up nodes 8, 4, 2 and 1.
    void raise(int a)
    {
        while (a != 1) {
            const uint64_t w = nodes[size_t(a)].weight;
            if (nodes[size_t(a - 1)].weight == w) {
                int j = a - 1;
                while (j > 1 && nodes[size_t(j - 1)].weight == w)
                    --j;
                // The root must keep its place even when its weight is equal.
                if (j >= 2) {
                    swapContents(a, j);
                    a = j;
                }
            }
            nodes[size_t(a)].weight++;
            a = nodes[size_t(a)].up;
        }
        // The loop stops before the root, so its weight is counted here.
        nodes[1].weight++;
    }

    void write(int symbol, BitWriter &out)
    {
        if (symbol < 0 || size_t(symbol) >= leafOf.size())
            throw std::out_of_range("symbol outside the coder");
        // The path is collected from the leaf upwards but written from the root downwards, the way
        // a decoder walks it; 1 means the right child.
        std::vector<int> path;
        for (int a = leafOf[size_t(symbol)]; a != 1; a = nodes[size_t(a)].up)
            path.push_back(nodes[size_t(nodes[size_t(a)].up)].right == a ? 1 : 0);
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            out.bit(*it);
        // Only after the bits are out: a decoder can adapt its tree only once it knows the symbol,
        // so raising earlier would give a path it does not have.
        raise(leafOf[size_t(symbol)]);
    }
};

LzcompWriter::LzcompWriter(int formatByte, bool runLength, uint32_t announced)
{
    // Format 1 goes straight to the length, so runLength leaves no trace in its stream.
    if (formatByte != 1)
        m_bits.bit(runLength ? 1 : 0);
    m_bits.value(announced, 24);
    // Each further range allows one more octal distance digit. An announced length of 64 passes
    // the loop once, 65 twice.
    for (uint64_t reach = 8; reach < announced; reach *= 8)
        ++m_ranges;
    // 256 literals, 8 copy symbols for each range and 3 dup symbols.
    m_main = new Coder(259 + 8 * m_ranges);
    m_distance = new Coder(8);
    m_length = new Coder(8);
}

// Coder is defined only in this file, so its objects have to be deleted here.
LzcompWriter::~LzcompWriter()
{
    delete m_main;
    delete m_distance;
    delete m_length;
}

void LzcompWriter::literal(uint8_t byte) { m_main->write(byte, m_bits); }

// back is 2, 4 or 6, giving the last three symbols of the main coder; 8 would already make write
// throw.
void LzcompWriter::dup(int back) { m_main->write(256 + 8 * m_ranges + back / 2 - 1, m_bits); }

// Distance 20 with length 10 gives the length value 8, digits 2 0 in base 4, and the distance
// value 19, digits 2 3 in octal. Written are main symbol 256 + 8 + 6 = 270, length digit 0, then
// distance digits 2 and 3. A distance with more digits than m_ranges would land on the dup
// symbols.
void LzcompWriter::copy(uint32_t distance, uint32_t length)
{
    // The shortest copy is 2 bytes, or 3 beyond distance 511; anything shorter would wrap around
    // in this unsigned subtraction.
    uint32_t value = length - 2 - (distance > 511 ? 1 : 0);
    std::vector<int> lengthDigits;
    do {
        lengthDigits.insert(lengthDigits.begin(), int(value & 3));
        value >>= 2;
    } while (value);
    std::vector<int> distanceDigits;
    uint32_t d = distance - 1;
    do {
        distanceDigits.insert(distanceDigits.begin(), int(d & 7));
        d >>= 3;
    } while (d);
    // Adding 4 tells the decoder that another length digit follows, so the last digit goes without
    // it.
    for (size_t i = 0; i + 1 < lengthDigits.size(); ++i)
        lengthDigits[i] |= 4;
    // The main symbol holds both the number of distance digits and the first length digit, so it
    // must come first.
    m_main->write(256 + 8 * int(distanceDigits.size() - 1) + lengthDigits[0], m_bits);
    for (size_t i = 1; i < lengthDigits.size(); ++i)
        m_length->write(lengthDigits[i], m_bits);
    for (int digit : distanceDigits)
        m_distance->write(digit, m_bits);
}

Bytes LzcompWriter::finish() { return m_bits.finish(); }

// The output starts with the escape byte, then has runs as escape, count, value. For 7 7 7 7 7 0
// the escape is 1, the lowest value that does not occur, and the result is 1, 1 5 7, 0. Empty
// input still gives one byte, the escape.
Bytes runLengthEncode(const Bytes &bytes)
{
    std::array<size_t, 256> counts{};
    for (uint8_t b : bytes)
        counts[b]++;
    const uint8_t escape = uint8_t(std::min_element(counts.begin(), counts.end()) - counts.begin());
    Bytes out{escape};
    for (size_t i = 0; i < bytes.size();) {
        size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i] && run < 255)
            ++run;
        // A run costs three bytes, so it pays only from four on. The count has to fit one byte,
        // which is why longer runs are split at 255.
        if (run >= 4) {
            out.insert(out.end(), {escape, uint8_t(run), bytes[i]});
            i += run;
            continue;
        }
        // A count of 0 stands for the escape byte itself; otherwise the decoder would take it for
        // the start of a run.
        if (bytes[i] == escape)
            out.insert(out.end(), {escape, 0});
        else
            out.push_back(bytes[i]);
        ++i;
    }
    return out;
}

Bytes lzcompLiteralBlock(const Bytes &bytes, int formatByte, bool runLength)
{
    const Bytes data = runLength ? runLengthEncode(bytes) : bytes;
    // The announced length counts the bytes after the run-length stage, not the original ones.
    LzcompWriter writer(formatByte, runLength, uint32_t(data.size()));
    for (uint8_t b : data)
        writer.literal(b);
    return writer.finish();
}

// The header takes 10 bytes: the format, the copy limit and the starts of blocks 2 and 3. With
// blocks of 100 and 20 bytes the starts are 110 and 130. All three numbers keep only 24 bits.
Bytes mtxContainer(int formatByte, uint32_t copyLimit, const Bytes &block1, const Bytes &block2,
                   const Bytes &block3)
{
    Bytes out;
    auto put24 = [&](uint32_t v) {
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    out.push_back(uint8_t(formatByte));
    put24(copyLimit);
    put24(uint32_t(10 + block1.size()));
    put24(uint32_t(10 + block1.size() + block2.size()));
    out.insert(out.end(), block1.begin(), block1.end());
    out.insert(out.end(), block2.begin(), block2.end());
    out.insert(out.end(), block3.begin(), block3.end());
    return out;
}

// ---- compact font form ---------------------------------------------------------------------

void MagnitudeWriter::bit(int b)
{
    // A count of 8 means that the last byte has no room left, so a zero byte is added before the
    // bit is placed, lowest bit first.
    if (m_used == 8) {
        m_bytes.push_back(0);
        m_used = 0;
    }
    m_bytes.back() |= uint8_t((b & 1) << m_used);
    ++m_used;
}

// As many ones as the magnitude, a zero, then a sign bit unless the value is 0: -2 gives 1 1 0 1,
// the byte 0x0B. Small differences are therefore the cheap ones.
void MagnitudeWriter::value(int v)
{
    for (int i = 0; i < std::abs(v); ++i)
        bit(1);
    bit(0);
    if (v != 0)
        bit(v < 0 ? 1 : 0);
}

// Unused high bits are already 0, so no padding is needed.
Bytes MagnitudeWriter::finish() { return std::move(m_bytes); }

namespace {

constexpr uint32_t tag(const char *t)
{
    // The casts to uint8_t keep a char above 127 from spreading its sign over the higher bytes.
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// A view of a font's directory. It refers to the caller's bytes, which must outlive it.
struct Sfnt
{
    const Bytes &data;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> tables;
    // The map sorts by tag, so the order of the directory is kept separately for writing it back.
    std::vector<uint32_t> order;

    explicit Sfnt(const Bytes &d) : data(d)
    {
        const int n = get16(&data[4]);
        for (int i = 0; i < n; ++i) {
            const uint8_t *e = &data[size_t(12 + 16 * i)];
            tables[get32(e)] = {get32(e + 8), get32(e + 12)};
            order.push_back(get32(e));
        }
    }
    // Throws std::out_of_range when the table is missing, whereas length() returns 0.
    const uint8_t *at(uint32_t t) const { return &data[tables.at(t).first]; }
    uint32_t length(uint32_t t) const
    {
        auto it = tables.find(t);
        return it == tables.end() ? 0 : it->second.second;
    }
};

// The triplet index and its data bytes for one point step.
void putTriplet(int dx, int dy, bool onCurve, Bytes &flags, Bytes &data)
{
    // Cases are tried from the fewest data bytes to the most, so a step takes the first form that
    // holds it. A zero difference counts as negative in the sign bits.
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    const int xs = dx > 0 ? 1 : 0;
    const int ys = dy > 0 ? 1 : 0;
    int index;
    if (dx == 0 && ay < 1280) {
        // Indexes 0 to 9. A step of dy = -300 gives index 2 and data byte 44.
        index = 2 * (ay / 256) + ys;
        data.push_back(uint8_t(ay % 256));
    } else if (dy == 0 && ax < 1280) {
        index = 10 + 2 * (ax / 256) + xs;
        data.push_back(uint8_t(ax % 256));
    } else if (ax >= 1 && ax <= 64 && ay >= 1 && ay <= 64) {
        // Indexes 20 to 83, with four bits for each axis: (20, -5) gives index 20 + 16 + 1 = 37
        // and the byte 0x34.
        const int xi = (ax - 1) / 16, yi = (ay - 1) / 16;
        index = 20 + 4 * (xi * 4 + yi) + xs + 2 * ys;
        data.push_back(uint8_t(((ax - 1 - 16 * xi) << 4) | (ay - 1 - 16 * yi)));
    } else if (ax >= 1 && ax <= 768 && ay >= 1 && ay <= 768) {
        // Indexes 84 to 119, one byte for each axis: (300, -5) gives index 84 + 12 + 1 = 97 and
        // the bytes 43 and 4.
        const int xi = (ax - 1) / 256, yi = (ay - 1) / 256;
        index = 84 + 4 * (xi * 3 + yi) + xs + 2 * ys;
        data.push_back(uint8_t(ax - 1 - 256 * xi));
        data.push_back(uint8_t(ay - 1 - 256 * yi));
    } else if (ax < 4096 && ay < 4096) {
        // Two 12-bit magnitudes share three bytes: (1000, 2000) becomes 3E 87 D0. Straight steps
        // of 1280 or more also end up here.
        index = 120 + xs + 2 * ys;
        data.push_back(uint8_t(ax >> 4));
        data.push_back(uint8_t((ax & 15) << 4 | ay >> 8));
        data.push_back(uint8_t(ay));
    } else {
        index = 124 + xs + 2 * ys;
        put16(data, uint16_t(ax));
        put16(data, uint16_t(ay));
    }
    flags.push_back(uint8_t(index | (onCurve ? 0 : 0x80)));
}

// Appends one glyph to the compact 'glyf' data and its instructions to code. Both grow in glyph
// order, since a record holds only the number of its instruction bytes and not where they start.
void ctfGlyph(const uint8_t *g, size_t length, Bytes &out, Bytes &code)
{
    if (length == 0) {
        put16(out, 0);
        return;
    }
    const int16_t nc = int16_t(get16(g));
    const uint8_t *p = g + 10;
    if (nc < 0) {
        out.insert(out.end(), g, g + 10);
        uint16_t flags;
        do {
            flags = get16(p);
            // Flags, glyph index and byte arguments make three words, and word arguments add one.
            // A scale adds one, two or four more: flags 1 and 8 together make 5 words, 10 bytes.
            int words = 3 + ((flags & 1) ? 1 : 0);
            words += (flags & 8) ? 1 : (flags & 0x40) ? 2 : (flags & 0x80) ? 4 : 0;
            out.insert(out.end(), p, p + 2 * words);
            p += 2 * words;
        } while (flags & 0x20);
        // flags is still that of the last component, whose bit decides whether instructions
        // follow.
        if (flags & 0x100) {
            const uint16_t n = get16(p);
            put255UShort(out, 0);
            put255UShort(out, n);
            code.insert(code.end(), p + 2, p + 2 + n);
        }
        return;
    }
    if (nc == 0) {
        put16(out, 0);
        return;
    }
    std::vector<int> ends(static_cast<size_t>(nc));
    for (int i = 0; i < nc; ++i, p += 2)
        ends[size_t(i)] = get16(p);
    const size_t points = size_t(ends.back() + 1);
    const uint16_t instructionLength = get16(p);
    const uint8_t *instructions = p + 2;
    p += 2 + instructionLength;
    std::vector<uint8_t> flags;
    while (flags.size() < points) {
        // Bit 8 says that the next byte counts further copies of this flag.
        const uint8_t f = *p++;
        flags.push_back(f);
        if (f & 8)
            for (int r = *p++; r > 0; --r)
                flags.push_back(f);
    }
    std::vector<int> xs(points), ys(points);
    int v = 0;
    for (size_t i = 0; i < points; ++i) {
        // A one-byte step takes its sign from bit 0x10. Without bit 2 the same bit means no change
        // and no data, so p must then stay where it is.
        if (flags[i] & 2) v += (flags[i] & 0x10) ? *p : -*p, ++p;
        else if (!(flags[i] & 0x10)) v += int16_t(get16(p)), p += 2;
        xs[i] = v;
    }
    v = 0;
    for (size_t i = 0; i < points; ++i) {
        if (flags[i] & 4) v += (flags[i] & 0x20) ? *p : -*p, ++p;
        else if (!(flags[i] & 0x20)) v += int16_t(get16(p)), p += 2;
        ys[i] = v;
    }
    // The bounding box is stored only when it is not the one of the points.
    const bool ownBounds = int16_t(get16(g + 2)) == *std::min_element(xs.begin(), xs.end()) &&
                           int16_t(get16(g + 4)) == *std::min_element(ys.begin(), ys.end()) &&
                           int16_t(get16(g + 6)) == *std::max_element(xs.begin(), xs.end()) &&
                           int16_t(get16(g + 8)) == *std::max_element(ys.begin(), ys.end());
    if (ownBounds) {
        put16(out, uint16_t(nc));
    } else {
        // Marks a record with its own box; the original ten header bytes follow, with the real
        // contour count.
        put16(out, 0x7FFF);
        out.insert(out.end(), g, g + 10);
    }
    // The first contour stores its end point, later ones the distance from the previous end: ends
    // 3 and 7 become 3 and 4.
    for (int i = 0; i < nc; ++i)
        put255UShort(out, uint32_t(i == 0 ? ends[0] : ends[size_t(i)] - ends[size_t(i - 1)]));
    // Collected apart because all flags of a glyph come before the first data byte.
    Bytes tripletFlags, data;
    int lastX = 0, lastY = 0;
    for (size_t i = 0; i < points; ++i) {
        putTriplet(xs[i] - lastX, ys[i] - lastY, flags[i] & 1, tripletFlags, data);
        lastX = xs[i];
        lastY = ys[i];
    }
    out.insert(out.end(), tripletFlags.begin(), tripletFlags.end());
    out.insert(out.end(), data.begin(), data.end());
    // No pushes are split off: the entire program counts as code, so block 2 stays empty.
    put255UShort(out, 0);
    put255UShort(out, instructionLength);
    code.insert(code.end(), instructions, instructions + instructionLength);
}

// The first byte tells the form: up to 237 is the value itself, 238 announces a full word, 239 to
// 247 are negative and 248 to 255 positive. 500 becomes 249 24 and -5 becomes 239 5.
void putCvtCode(Bytes &out, int16_t v)
{
    if (v >= 0 && v < 238) {
        out.push_back(uint8_t(v));
    } else if (v >= 238 && v <= 8 * 238 + 237) {
        out.push_back(uint8_t(247 + v / 238));
        out.push_back(uint8_t(v % 238));
    } else if (v < 0 && -v <= 8 * 238 + 237) {
        out.push_back(uint8_t(239 + (-v) / 238));
        out.push_back(uint8_t((-v) % 238));
    } else {
        out.push_back(238);
        put16(out, uint16_t(v));
    }
}

Bytes ctfCvt(const uint8_t *p, uint32_t length)
{
    Bytes out;
    const uint16_t n = uint16_t(length / 2);
    put16(out, n);
    int16_t last = 0;
    for (uint16_t i = 0; i < n; ++i) {
        const int16_t v = int16_t(get16(p + 2 * i));
        // The difference may wrap in 16 bits: from -30000 to 30000 it is stored as -5536, and
        // adding that in 16 bits gives 30000 again.
        putCvtCode(out, int16_t(uint16_t(v - last)));
        last = v;
    }
    return out;
}

// Stores each width as its difference from the one scaled from 'hmtx'. All differences follow in
// one bit stream after the size and maximum width bytes of the last record.
Bytes ctfHdmx(const Sfnt &font)
{
    const uint8_t *p = font.at(tag("hdmx"));
    const int upem = get16(font.at(tag("head")) + 18);
    const int numGlyphs = get16(font.at(tag("maxp")) + 4);
    const int hMetrics = get16(font.at(tag("hhea")) + 34);
    const uint8_t *hmtx = font.at(tag("hmtx"));
    const uint16_t records = get16(p + 2);
    const uint32_t size = get32(p + 4);
    Bytes out(p, p + 8);
    MagnitudeWriter codes;
    for (int r = 0; r < records; ++r) {
        const uint8_t *rec = p + 8 + size_t(r) * size;
        out.push_back(rec[0]);
        out.push_back(rec[1]);
        for (int g = 0; g < numGlyphs; ++g) {
            // Glyphs beyond the last full metric share its advance.
            const int advance = int16_t(get16(hmtx + 4 * (g < hMetrics ? g : hMetrics - 1)));
            // Rounds first to 1/64 pixel, then to whole pixels. For 500 of 1000 units at size 12
            // that is 384, then 6, so a stored 7 is coded as 1. The decoder has to round the same
            // way.
            const int predicted = ((advance * rec[0] * 64 + upem / 2) / upem + 32) / 64;
            codes.value(rec[2 + g] - predicted);
        }
    }
    const Bytes bits = codes.finish();
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

// Compact VDMX when the groups follow their offsets one to one; stored as is otherwise.
Bytes ctfVDMX(const uint8_t *p, uint32_t length)
{
    const uint16_t numRecs = get16(p + 2), numRatios = get16(p + 4);
    const size_t offsetsAt = 6 + 4 * size_t(numRatios);
    bool oneToOne = numRecs <= numRatios && numRecs > 0;
    for (size_t r = 1; oneToOne && r < numRecs; ++r)
        oneToOne = get16(p + offsetsAt + 2 * r) > get16(p + offsetsAt + 2 * (r - 1));
    Bytes out(p, p + offsetsAt + 2 * numRatios);
    if (!oneToOne) {
        // Stored as is: the inverted version tells the decoder so.
        out.assign(p, p + length);
        out[0] = uint8_t(~p[0]);
        out[1] = uint8_t(~p[1]);
        return out;
    }
    // Fills up to the offset listed for the first group; each later group directly follows the one
    // before.
    out.resize(get16(p + offsetsAt), 0);
    for (size_t r = 0; r < numRecs; ++r) {
        const uint8_t *group = p + get16(p + offsetsAt + 2 * r);
        const uint16_t recs = get16(group);
        const int lastPel = get16(group + 4 + 6 * (recs - 1));
        const int lastMax = int16_t(get16(group + 6 + 6 * (recs - 1)));
        const int lastMin = int16_t(get16(group + 8 + 6 * (recs - 1)));
        // The last record gives the slope in 1/2048: a yMax of 8 at height 10 gives 1638, which
        // predicts (16380 + 1024) / 2048 = 8 again. The max() guards against a height of 0.
        const int16_t maxFactor = int16_t(lastMax * 2048 / std::max(lastPel, 1));
        // Kept with the sign turned, as yMin is normally negative; the prediction is therefore
        // added below, not subtracted.
        const int16_t minFactor = int16_t(-lastMin * 2048 / std::max(lastPel, 1));
        put16(out, recs);
        put16(out, uint16_t(maxFactor));
        put16(out, uint16_t(minFactor));
        // A new writer for each group makes the next group start on a whole byte.
        MagnitudeWriter codes;
        int previous = 0;
        for (size_t k = 0; k < recs; ++k) {
            const int pel = get16(group + 4 + 6 * k);
            const int yMax = int16_t(get16(group + 6 + 6 * k));
            const int yMin = int16_t(get16(group + 8 + 6 * k));
            // Heights are expected to start at 8 and rise by one: 8, 9, 11 are coded as 0, 0, 1.
            codes.value(pel - (k == 0 ? 8 : previous + 1));
            codes.value(yMax - (pel * maxFactor + 1024) / 2048);
            codes.value(yMin + (pel * minFactor + 1024) / 2048);
            previous = pel;
        }
        const Bytes bits = codes.finish();
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

} // namespace

CtfFont ctfFromTrueType(const Bytes &ttf)
{
    const Sfnt font(ttf);
    CtfFont ctf;
    std::vector<Bytes> tables;
    for (uint32_t t : font.order) {
        const uint8_t *p = font.at(t);
        const uint32_t length = font.length(t);
        if (t == tag("loca")) {
            // Only the directory entry remains, because the decoder rebuilds the offsets from the
            // glyphs.
            tables.emplace_back();
        } else if (t == tag("glyf")) {
            const uint8_t *loca = font.at(tag("loca"));
            const bool longLoca = get16(font.at(tag("head")) + 50) == 1;
            const int numGlyphs = get16(font.at(tag("maxp")) + 4);
            Bytes glyf;
            for (int g = 0; g < numGlyphs; ++g) {
                // The short form stores half of each offset. Equal neighbours mean an empty glyph.
                const uint32_t from = longLoca ? get32(loca + 4 * g) : 2u * get16(loca + 2 * g);
                const uint32_t to =
                    longLoca ? get32(loca + 4 * (g + 1)) : 2u * get16(loca + 2 * (g + 1));
                ctfGlyph(p + from, to - from, glyf, ctf.block3);
            }
            tables.push_back(std::move(glyf));
        } else if (t == tag("cvt ")) {
            tables.push_back(ctfCvt(p, length));
        } else if (t == tag("hdmx")) {
            tables.push_back(ctfHdmx(font));
        } else if (t == tag("VDMX")) {
            tables.push_back(ctfVDMX(p, length));
        } else {
            tables.emplace_back(p, p + length);
        }
    }
    Bytes &out = ctf.block1;
    // Tags, checksums and order are taken over from the source; only offsets and lengths are
    // replaced below.
    out.assign(ttf.begin(), ttf.begin() + 12 + 16 * long(font.order.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        uint8_t *entry = &out[12 + 16 * i];
        const uint32_t offset = uint32_t(out.size());
        const uint32_t length = uint32_t(tables[i].size());
        const uint8_t be[8] = {uint8_t(offset >> 24), uint8_t(offset >> 16), uint8_t(offset >> 8),
                               uint8_t(offset),       uint8_t(length >> 24), uint8_t(length >> 16),
                               uint8_t(length >> 8),  uint8_t(length)};
        // Must happen before the insert, which may move the buffer and leave entry dangling.
        std::copy(be, be + 8, entry + 8);
        out.insert(out.end(), tables[i].begin(), tables[i].end());
        // The padding aligns the next table and is not part of the recorded length.
        while (out.size() % 4)
            out.push_back(0);
    }
    return ctf;
}

Bytes encodeMTX(const Bytes &ttf, const EncodeOptions &options)
{
    // Block 2 is empty here but still packed, as its stream has to announce a length. The copy
    // limit only reaches the header, since literals refer to nothing earlier.
    const CtfFont ctf = ctfFromTrueType(ttf);
    return mtxContainer(options.formatByte, options.copyLimit,
                        lzcompLiteralBlock(ctf.block1, options.formatByte, options.runLength),
                        lzcompLiteralBlock(ctf.block2, options.formatByte, options.runLength),
                        lzcompLiteralBlock(ctf.block3, options.formatByte, options.runLength));
}

} // namespace mtxtest

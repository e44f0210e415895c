// The LZCOMP stage, the container and the compact font conversion on small hand-made data.
#include "mtxtestencoder.h"

#include "fontfile/mtx/glyph.h"
#include "fontfile/mtx/lzcomp.h"
#include "fontfile/mtx/mtx_main.h"
#include "fontfile/mtx/mtxmem.h"
#include "fontfile/mtx/quilloncomp.h"
#include "fontfile/mtx/ttf_conv.h"

#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace mtx_decoder_test {

using mtxtest::Bytes;
using mtxtest::get16;
using mtxtest::get32;
using mtxtest::put16;
using mtxtest::put32;

namespace {

// Runs a step of the decoder: 0 or its failure code.
int failureCode(const std::function<void()> &step)
{
    try {
        step();
        return 0;
    } catch (const mtx::MTXFailure &failure) {
        return failure.code;
    }
}

Bytes unpack(const Bytes &block, int formatByte = 2, uint32_t copyLimit = 0xFFFFFF)
{
    mtx::LZCOMP decoder(copyLimit);
    return decoder.UnPackMemory(block.data(), block.size(), formatByte);
}

int unpackCode(const Bytes &block, uint32_t copyLimit = 0xFFFFFF)
{
    return failureCode([&] { unpack(block, 2, copyLimit); });
}

TEST(LZCOMP, SymbolsProduceTheirBytes)
{
    {
        // Format 1 has no run-length bit: the first bit belongs to the length.
        mtxtest::LzcompWriter w(1, false, 3);
        for (uint8_t b : {'a', 'b', 'c'})
            w.literal(b);
        EXPECT_EQ(unpack(w.finish(), 1), (Bytes{'a', 'b', 'c'}));
    }
    {
        mtxtest::LzcompWriter w(2, false, 0);
        EXPECT_TRUE(unpack(w.finish()).empty());
    }
    {
        // The first DUP2 reads the preloaded window: the run of 255s.
        mtxtest::LzcompWriter w(2, false, 1);
        w.dup(2);
        EXPECT_EQ(unpack(w.finish()), (Bytes{255}));
    }
    {
        // Distances above 511 copy one byte more than coded. Three distance digits need an
        // announced length above 64.
        auto copyThenFill = [](uint32_t distance, uint32_t length) {
            mtxtest::LzcompWriter w(2, false, 65);
            w.copy(distance, length);
            for (uint32_t i = length; i < 65; ++i)
                w.literal(0);
            const Bytes out = unpack(w.finish());
            return Bytes(out.begin(), out.begin() + length);
        };
        EXPECT_EQ(copyThenFill(512, 3), (Bytes{127, 127, 128}));
        EXPECT_EQ(copyThenFill(511, 2), (Bytes{128, 128}));
    }
    {
        // Run-length stage: escape 0 is the escape itself, escape 3 65 three 65s.
        mtxtest::LzcompWriter w(2, true, 7);
        for (uint8_t b : {9, 9, 0, 9, 3, 65, 7})
            w.literal(b);
        EXPECT_EQ(unpack(w.finish()), (Bytes{9, 65, 65, 65, 7}));
    }
}

TEST(LZCOMP, WrappingWindowKeepsItsHistory)
{
    // A window of the minimum size wraps after 64 produced bytes.
    mtxtest::LzcompWriter w(2, false, 205);
    Bytes expected;
    for (int i = 0; i < 200; ++i) {
        w.literal(uint8_t(i * 7));
        expected.push_back(uint8_t(i * 7));
    }
    w.copy(10, 5);
    for (int i = 0; i < 5; ++i)
        expected.push_back(expected[expected.size() - 14]);
    EXPECT_EQ(unpack(w.finish(), 2, 0), expected);
}

TEST(LZCOMP, InconsistentStreamsFailWithTheirCodes)
{
    // (Five distance digits need an announced length above 4,096.)
    mtxtest::LzcompWriter beforeWindow(2, false, 5000);
    beforeWindow.copy(8000, 3);
    EXPECT_EQ(unpackCode(beforeWindow.finish()), mtx::MTX_ERR_LZCOMP);

    mtxtest::LzcompWriter pastLength(2, false, 2);
    pastLength.copy(5, 3);
    EXPECT_EQ(unpackCode(pastLength.finish()), mtx::MTX_ERR_LZCOMP);

    // Further back than a wrapped window holds, though not before the preloaded bytes.
    mtxtest::LzcompWriter wrapped(2, false, 5000);
    for (int i = 0; i < 200; ++i)
        wrapped.literal(uint8_t(i));
    wrapped.copy(7250, 3);
    EXPECT_EQ(unpackCode(wrapped.finish(), 0), mtx::MTX_ERR_LZCOMP);

    // Data that ends inside a symbol.
    Bytes cut = mtxtest::lzcompLiteralBlock(Bytes(100, 'x'));
    cut.resize(cut.size() - 3);
    EXPECT_EQ(unpackCode(cut), mtx::MTX_ERR_BITIO_READ);
}

TEST(MTXContainer, NonMTXDataIsRefused)
{
    const Bytes block = mtxtest::lzcompLiteralBlock({1, 2, 3});
    const Bytes good = mtxtest::mtxContainer(2, 0, block, block, block);
    Bytes format4 = good;
    format4[0] = 4;
    const Bytes shortBlock = mtxtest::mtxContainer(2, 0, block, Bytes{0, 0}, block);
    for (const Bytes &data : {Bytes(18, 0), format4, shortBlock}) {
        std::vector<uint8_t> ttf;
        EXPECT_EQ(mtx::unpackMTX(data.data(), data.size(), ttf), mtx::MTX_ERR_NOT_MTX);
        unsigned char *out = reinterpret_cast<unsigned char *>(1);
        EXPECT_EQ(EOT_UnpackMTX(data.data(), long(data.size()), &out), 0);
        EXPECT_EQ(out, nullptr);
    }
    // Three-byte blocks pass recognition; the one of block 1 then fails in decoding.
    std::vector<uint8_t> ttf;
    EXPECT_EQ(mtx::unpackMTX(good.data(), good.size(), ttf), mtx::MTX_ERR_CTF_TABLE_COUNT);
}

// ---- the compact font ------------------------------------------------------------------------

struct Table
{
    std::string tag;
    Bytes data;
};

Bytes headTable()
{
    Bytes head(54, 0);
    head[1] = 1;
    head[12] = 0x5F, head[13] = 0x0F, head[14] = 0x3C, head[15] = 0xF5;
    head[18] = 0x03, head[19] = 0xE8; // 1000 units per em
    return head;
}

std::vector<Table> baseTables(const Bytes &glyf, uint16_t numGlyphs)
{
    Bytes hhea(36, 0);
    hhea[35] = 1;
    Bytes maxp(32, 0);
    maxp[1] = 1;
    maxp[4] = uint8_t(numGlyphs >> 8), maxp[5] = uint8_t(numGlyphs);
    return {{"head", headTable()}, {"hhea", hhea}, {"maxp", maxp},
            {"hmtx", {0x01, 0xF4, 0, 0}}, {"glyf", glyf}, {"loca", {}}};
}

Bytes sfnt(const std::vector<Table> &tables)
{
    Bytes out = {0, 1, 0, 0};
    put16(out, uint16_t(tables.size()));
    out.resize(12, 0);
    const size_t dataStart = 12 + 16 * tables.size();
    size_t offset = dataStart;
    for (const Table &t : tables) {
        out.insert(out.end(), t.tag.begin(), t.tag.end());
        put32(out, 0);
        put32(out, uint32_t(offset));
        put32(out, uint32_t(t.data.size()));
        offset += (t.data.size() + 3) & ~size_t(3);
    }
    for (const Table &t : tables) {
        out.insert(out.end(), t.data.begin(), t.data.end());
        out.resize((out.size() + 3) & ~size_t(3), 0);
    }
    // The directory wants less than half of the data: pad like a real font would be.
    out.resize(std::max(out.size(), 2 * dataStart + 4), 0);
    return out;
}

struct Converted
{
    int code = 0;
    Bytes ttf;
    const uint8_t *table(const char *tag, uint32_t *length = nullptr) const
    {
        for (int i = 0; i < get16(&ttf[4]); ++i) {
            const uint8_t *entry = &ttf[size_t(12 + 16 * i)];
            if (std::string(reinterpret_cast<const char *>(entry), 4) == tag) {
                if (length)
                    *length = get32(entry + 12);
                return &ttf[get32(entry + 8)];
            }
        }
        return nullptr;
    }
};

Converted convert(const Bytes &block1, const Bytes &block2 = {}, const Bytes &block3 = {})
{
    Converted c;
    c.code = failureCode([&] {
        mtx::TTF_Converter converter(2);
        c.ttf = converter.CTF_To_TTF(block1.data(), block1.size(), block2.data(), block2.size(),
                                     block3.data(), block3.size());
    });
    return c;
}

// A one-contour triangle; its record ends with the push and code counts.
Bytes triangle(uint32_t pushCount, uint32_t codeCount)
{
    Bytes g;
    put16(g, 1);
    mtxtest::put255UShort(g, 2);
    g.insert(g.end(), {11, 11 + 0x80, 13}); // dx +0, dx +0 off-curve, dy +0 (x-only steps)
    g.insert(g.end(), {100, 50, 0});
    mtxtest::put255UShort(g, pushCount);
    mtxtest::put255UShort(g, codeCount);
    return g;
}

Bytes instructionsOf(const Converted &c, int glyph)
{
    const uint8_t *glyf = c.table("glyf");
    const uint8_t *loca = c.table("loca");
    const uint8_t *g = glyf + 2 * get16(loca + 2 * glyph);
    const int contours = int16_t(get16(g));
    const uint8_t *p = g + 10 + 2 * contours;
    return Bytes(p + 2, p + 2 + get16(p));
}

// The length of a simple glyph's record, read from its own counts and flags.
size_t simpleGlyphLength(const uint8_t *g)
{
    const int contours = int16_t(get16(g));
    const size_t points = size_t(get16(g + 10 + 2 * (contours - 1))) + 1;
    const uint8_t *p = g + 10 + 2 * contours;
    p += 2 + get16(p);
    std::vector<uint8_t> flags;
    while (flags.size() < points) {
        const uint8_t flag = *p++;
        size_t repeat = flag & 0x08 ? *p++ : 0;
        for (flags.push_back(flag); repeat > 0; --repeat)
            flags.push_back(flag);
    }
    size_t coordinates = 0;
    for (uint8_t flag : flags) {
        coordinates += flag & 0x02 ? 1 : flag & 0x10 ? 0 : 2;
        coordinates += flag & 0x04 ? 1 : flag & 0x20 ? 0 : 2;
    }
    return size_t(p - g) + coordinates;
}

TEST(CompactGlyphs, PushValuesBecomePushInstructions)
{
    struct Case { std::vector<int16_t> values; Bytes expected; };
    const std::vector<Case> cases = {
        {{5, 6, 300}, {0xB1, 5, 6, 0xB8, 0x01, 0x2C}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x40, 10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // A negative value is never pushed as a byte.
        {{-5}, {0xB8, 0xFF, 0xFB}},
        {{1000, 7, 2000}, {0xBA, 0x03, 0xE8, 0x00, 0x07, 0x07, 0xD0}},
    };
    for (const Case &c : cases) {
        Bytes out;
        mtx::Glyph::encodePushes(c.values, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CompactGlyphs, GlyphsAreRebuiltWithTheirPrograms)
{
    Bytes glyf;
    put16(glyf, 0); // empty glyph: two bytes, nothing written
    Bytes first = triangle(5, 2);
    glyf.insert(glyf.end(), first.begin(), first.end());
    // Composite whose last component asks for instructions, with none.
    put16(glyf, 0xFFFF);
    for (int i = 0; i < 4; ++i)
        put16(glyf, 0);
    put16(glyf, 0x0100);
    put16(glyf, 1);
    put16(glyf, 0x0000);
    mtxtest::put255UShort(glyf, 0);
    mtxtest::put255UShort(glyf, 0);
    const Bytes block2 = {1, 2, 251, 7};                      // 1 2 then hop: 1 7 1
    const Bytes block3 = {0x2F, 0x2F};                        // two instruction bytes
    const Converted c = convert(sfnt(baseTables(glyf, 3)), block2, block3);
    ASSERT_EQ(c.code, 0);

    const uint8_t *loca = c.table("loca");
    EXPECT_EQ(get16(loca), 0);
    EXPECT_EQ(get16(loca + 2), 0); // the empty glyph takes no room
    EXPECT_EQ(instructionsOf(c, 1), (Bytes{0xB4, 1, 2, 1, 7, 1, 0x2F, 0x2F}));
    // 10 + 2 + 2 + 8 + flags and coordinates is odd: the next glyph starts one zero byte on.
    const size_t simpleLength = simpleGlyphLength(c.table("glyf") + 2 * get16(loca + 2));
    ASSERT_EQ(simpleLength % 2, 1u);
    EXPECT_EQ(2 * get16(loca + 4), 2 * get16(loca + 2) + simpleLength + 1);
    EXPECT_EQ(c.table("glyf")[2 * get16(loca + 2) + simpleLength], 0);
    // The composite: header, flags, index, byte arguments and an empty instruction length.
    EXPECT_EQ(2 * get16(loca + 6), 2 * get16(loca + 4) + 18);
    const uint8_t *composite = c.table("glyf") + 2 * get16(loca + 4);
    EXPECT_EQ(int16_t(get16(composite)), -1);
    EXPECT_EQ(get16(composite + 10 + 6), 0); // instruction length 0 after the component
}

TEST(CompactGlyphs, BadProgramDataIsRefused)
{
    struct Case { const char *name; Bytes block2; Bytes block3; uint32_t pushes; uint32_t code; };
    const std::vector<Case> cases = {
        {"hop code first", {251, 1, 2}, {}, 3, 0},
        {"hop past the push count", {1, 2, 252, 3, 4}, {}, 4, 0},
        {"push data beyond block 2", {1}, {}, 2, 0},
        {"code beyond block 3", {}, {0x2F}, 0, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const Bytes glyf = triangle(k.pushes, k.code);
        EXPECT_EQ(convert(sfnt(baseTables(glyf, 1)), k.block2, k.block3).code,
                  mtx::MTX_ERR_CTF_BOUNDS);
    }
    // A glyph record that starts beyond the table, and one that runs past its end.
    Bytes cut = triangle(0, 0);
    cut.resize(cut.size() - 3);
    EXPECT_EQ(convert(sfnt(baseTables(triangle(0, 0), 2))).code, mtx::MTX_ERR_CTF_BOUNDS);
    EXPECT_EQ(convert(sfnt(baseTables(cut, 1))).code, mtx::MTX_ERR_CTF_BOUNDS);
}

TEST(CompactTables, DeviceTablesAndSharedData)
{
    Bytes hdmx = {0xFF, 0xFF, 0, 1, 0, 0, 0, 4, 12, 6, 6, 0};
    Bytes vdmx = {0xFF, 0xFF, 0, 0, 0, 0};
    auto tables = baseTables(triangle(0, 0), 1);
    tables.push_back({"hdmx", hdmx});
    tables.push_back({"VDMX", vdmx});
    tables.push_back({"fpgm", {0xB0, 1, 0x2F, 0}});
    Bytes block1 = sfnt(tables);
    // 'prep' shares 'fpgm''s bytes.
    const Converted c = convert(block1);
    ASSERT_EQ(c.code, 0);
    uint32_t length = 0;
    const uint8_t *out = c.table("hdmx", &length);
    EXPECT_EQ(Bytes(out, out + length), (Bytes{0, 0, 0, 1, 0, 0, 0, 4, 12, 6, 6, 0}));
    out = c.table("VDMX", &length);
    EXPECT_EQ(Bytes(out, out + length), (Bytes{0, 0, 0, 0, 0, 0}));

    // Two entries with one block-1 offset keep one output place.
    tables.push_back({"prep", {}});
    Bytes shared = sfnt(tables);
    const size_t fpgm = 12 + 16 * (tables.size() - 2), prep = fpgm + 16;
    std::copy(&shared[fpgm + 8], &shared[fpgm + 16], &shared[prep + 8]);
    const Converted s = convert(shared);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(Bytes(&s.ttf[fpgm + 4], &s.ttf[fpgm + 16]), Bytes(&s.ttf[prep + 4], &s.ttf[prep + 16]));
}

TEST(CompactTables, CompactVDMXAndHdmx)
{
    // One VDMX group of one record: startsz and endsz are that record's height.
    Bytes vdmx = {0, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    put16(vdmx, 12);                             // group offset
    put16(vdmx, 1);                              // recs
    put16(vdmx, 1638);                           // yMax factor
    put16(vdmx, 410);                            // yMin factor
    mtxtest::MagnitudeWriter codes;
    codes.value(2);  // yPelHeight 10
    codes.value(-1); // yMax (10 * 1638 + 1024) / 2048 - 1 = 7
    codes.value(0);  // yMin 0 - (10 * 410 + 1024) / 2048 = -2
    const Bytes bits = codes.finish();
    vdmx.insert(vdmx.end(), bits.begin(), bits.end());

    Bytes hdmx = {0, 0, 0, 1, 0, 0, 0, 4, 12, 7};
    mtxtest::MagnitudeWriter widths;
    widths.value(1); // 500 units at 12 ppem: 6 pixels, stored 7
    const Bytes widthBits = widths.finish();
    hdmx.insert(hdmx.end(), widthBits.begin(), widthBits.end());

    auto tables = baseTables(triangle(0, 0), 1);
    tables.push_back({"VDMX", vdmx});
    tables.push_back({"hdmx", hdmx});
    const Converted c = convert(sfnt(tables));
    ASSERT_EQ(c.code, 0);
    uint32_t length = 0;
    const uint8_t *v = c.table("VDMX", &length);
    EXPECT_EQ(Bytes(v + 12, v + 22), (Bytes{0, 1, 10, 10, 0, 10, 0, 7, 0xFF, 0xFE}));
    EXPECT_EQ(length, 24u);
    const uint8_t *h = c.table("hdmx", &length);
    EXPECT_EQ(Bytes(h, h + length), (Bytes{0, 0, 0, 1, 0, 0, 0, 4, 12, 7, 7, 0}));

    // Compact 'hdmx' needs the widths of 'hmtx'.
    tables.erase(tables.begin() + 3);
    EXPECT_EQ(convert(sfnt(tables)).code, mtx::MTX_ERR_CTF_NO_HMTX);
}

TEST(CompactTables, DirectoryChecksFailWithTheirCodes)
{
    const Bytes glyf = triangle(0, 0);
    auto with = [&](const std::function<void(std::vector<Table> &)> &change) {
        auto tables = baseTables(glyf, 1);
        change(tables);
        return sfnt(tables);
    };
    struct Case { const char *name; Bytes block1; int code; };
    Bytes tooManyTables = with([](auto &) {});
    tooManyTables.resize(12 + 16 * 6 + 10);
    Bytes startOutside = with([](auto &) {});
    put32(startOutside, 0);
    startOutside[12 + 8] = 0x7F; // 'head' begins far outside
    Bytes endOutside = with([](auto &) {});
    endOutside[12 + 12] = 0x7F; // 'head' runs far past the end
    const std::vector<Case> cases = {
        {"directory too large", tooManyTables, mtx::MTX_ERR_CTF_TABLE_COUNT},
        {"table starts outside", startOutside, mtx::MTX_ERR_CTF_TABLE_START},
        {"table ends outside", endOutside, mtx::MTX_ERR_CTF_TABLE_END},
        {"short head", with([](auto &t) { t[0].data.resize(52); }), mtx::MTX_ERR_CTF_HEAD_SHORT},
        {"bad magic", with([](auto &t) { t[0].data[12] = 0; }), mtx::MTX_ERR_CTF_HEAD_MAGIC},
        {"glyph format", with([](auto &t) { t[0].data[53] = 1; }), mtx::MTX_ERR_CTF_GLYPH_FORMAT},
        {"short hhea", with([](auto &t) { t[1].data.resize(30); }), mtx::MTX_ERR_CTF_HHEA_SHORT},
        {"CFF maxp", with([](auto &t) { t[2].data.resize(6); }), mtx::MTX_ERR_CTF_MAXP_CFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.block1).code, c.code);
        EXPECT_FALSE(mtx::is_TTF_Test(c.block1.data(), c.block1.size()));
    }
}

} // namespace

} // namespace mtx_decoder_test

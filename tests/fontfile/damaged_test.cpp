// Damaged real fonts: cut at every table boundary, lengths and offsets overwritten, and the
// inputs the fuzzer once crashed on. None may crash; each gives null or fewer faces.
#include "reader_support.h"
#include "testenv.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// One table record: the values it holds, and at, its own position in the font, so that a test can
// overwrite the offset at at + 8 or the length at at + 12.
struct Entry { uint32_t offset, length; size_t at; };

// Reads the table count at byte 4, then the 16-byte records that follow the 12-byte header: record
// 2 starts at 44, with its offset at 52 and its length at 56. The values are returned as stored,
// without a check against the font's size.
std::vector<Entry> directory(const ByteVector &font)
{
    fontfile::ByteReader r(font.data(), font.size());
    std::vector<Entry> entries;
    const uint16_t count = r.u16(4);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 12 + 16 * i;
        entries.push_back({r.u32(at + 8), r.u32(at + 12), at});
    }
    return entries;
}

// Writes big-endian, as sfnt fields are stored: 0x7FFFFFFF becomes 7F FF FF FF. The caller must
// make sure that four bytes exist at the position.
void put32(ByteVector &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

std::vector<std::string> realFonts()
{
    std::vector<std::string> fonts;
    for (const char *name : {"TypariumTest-Regular.ttf", "TypariumSans-Bold.otf"})
        fonts.push_back(TestPaths::fixture(name));
    const std::string dejavu = TestPaths::fontCorpus() + "/truetype/dejavu/DejaVuSans-Bold.ttf";
    // The system font joins only where it is installed; the fixtures are always in the list.
    if (fs::exists(dejavu))
        fonts.push_back(dejavu);
    return fonts;
}

} // namespace

TEST(DamagedFonts, CutAtEveryTableBoundary)
{
    for (const auto &path : realFonts()) {
        SCOPED_TRACE(path);
        const ByteVector font = readFile(path);
        // The undamaged font has to read, or the cuts below would show nothing.
        ASSERT_TRUE(readData(font));
        // Cuts around the header: inside and just after the first four bytes, one byte short of
        // the 12-byte header, the header alone, and 20, halfway through the first record.
        std::vector<size_t> cuts = {0, 3, 4, 11, 12, 20};
        for (const auto &e : directory(font)) {
            cuts.push_back(e.at + 8);
            cuts.push_back(e.offset);
            // Widened before adding, so a large offset and length cannot wrap at 32 bits.
            cuts.push_back(size_t(e.offset) + e.length / 2);
            cuts.push_back(size_t(e.offset) + e.length);
        }
        for (size_t cut : cuts) {
            // A cut past the end would form an iterator outside the vector.
            if (cut > font.size())
                continue;
            const ByteVector truncated(font.begin(), font.begin() + long(cut));
            auto c = readData(truncated);
            // Null counts as zero faces.
            EXPECT_LE(c ? c->count() : 0, 1);
        }
    }
}

TEST(DamagedFonts, LengthsAndOffsetsOverwritten)
{
    // Besides the extremes, 0xFFFFFFF0 wraps in 32-bit sums: adding 0x20 gives 0x10.
    const uint32_t values[] = {0, 1, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFF0};
    for (const auto &path : realFonts()) {
        SCOPED_TRACE(path);
        const ByteVector font = readFile(path);
        for (const auto &e : directory(font)) {
            for (uint32_t v : values) {
                for (size_t field : {size_t(8), size_t(12)}) {
                    // A fresh copy for each write keeps the damage to one field at a time.
                    ByteVector damaged = font;
                    put32(damaged, e.at + field, v);
                    auto c = readData(damaged);
                    EXPECT_LE(c ? c->count() : 0, 1);
                }
            }
            // The first fields inside each table (counts and offsets of name, GSUB, head ...).
            for (size_t inside = 0; inside < 16 && inside + 4 <= e.length; inside += 2) {
                // The loop condition covers only the length the record claims; this one keeps the
                // write inside the font.
                if (size_t(e.offset) + inside + 4 > font.size())
                    break;
                ByteVector damaged = font;
                put32(damaged, e.offset + inside, 0xFFFFFFFF);
                auto c = readData(damaged);
                EXPECT_LE(c ? c->count() : 0, 1);
            }
        }
        // numTables at its largest.
        ByteVector many = font;
        // 65,535 records would need 1,048,572 bytes with the header, so the claimed directory runs
        // on over the table data.
        many[4] = many[5] = 0xFF;
        auto c = readData(many);
        EXPECT_LE(c ? c->count() : 0, 1);
    }
}

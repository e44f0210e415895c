// TrueType -> compact form -> MicroType Express -> decoder -> TrueType, over real fonts.
#include "mtxtestencoder.h"

#include "fontfile/mtx/mtx_main.h"
#include "fontfile/mtx/quilloncomp.h"
#include "testenv.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace mtx_roundtrip_test {

namespace fs = std::filesystem;
using mtxtest::Bytes;
using mtxtest::get16;
using mtxtest::get32;

namespace {

// Holds the Python helpers that the test runs: add_device_tables.py and compare_fonts.py.
const fs::path kScripts = TestPaths::testSource("fontfile/mtx");

Bytes readFile(const fs::path &path)
{
    // A file that cannot be opened gives an empty result, which the test rejects before encoding.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path &path, const Bytes &bytes)
{
    // The stream closes on return, so a script started afterwards finds the complete file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
}

int runPython(const std::string &arguments)
{
    // The string goes through the shell, which is why the font paths arrive in single quotes. The
    // result is 0 only when the script succeeds.
    return std::system((TestPaths::python() + " " + arguments).c_str());
}

// Sums big-endian 32-bit words modulo 2^32, with a short last word filled up with zeros: the bytes
// 0 0 0 1 2 give 1 + 0x02000000 = 0x02000001.
uint32_t checksum(const uint8_t *p, size_t length)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < length; i += 4) {
        uint8_t word[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < 4 && i + k < length; ++k)
            word[k] = p[i + k];
        sum += get32(word);
    }
    return sum;
}

// One test case. The name becomes part of the test's name, so it may hold only letters and digits;
// both pointers are borrowed.
struct RoundTrip
{
    const char *name;
    const char *font;
    mtxtest::EncodeOptions options;
    bool deviceTables;
};

// Found by GoogleTest through the argument type, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const RoundTrip &c, std::ostream *os) { *os << c.name; }

class MTXRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

TEST_P(MTXRoundTrip, DecodesToTheSameFont)
{
    const RoundTrip &c = GetParam();
    SKIP_WITHOUT_FILE(c.font, std::string(c.font).find("dejavu") != std::string::npos
                                  ? "fonts-dejavu-core"
                                  : "fonts-liberation2");
    // The scratch files have fixed names here, so cases that run at the same time need different
    // HOME directories.
    const fs::path work = std::getenv("HOME");
    fs::path source = c.font;
    if (c.deviceTables) {
        const fs::path withTables = work / "device-tables.ttf";
        ASSERT_EQ(runPython((kScripts / "add_device_tables.py").string() + " '" +
                            source.string() + "' '" + withTables.string() + "'"),
                  0);
        // From here on the extended font is both the encoder's input and the reference of the
        // final comparison.
        source = withTables;
    }
    const Bytes ttf = readFile(source);
    ASSERT_FALSE(ttf.empty()) << source;

    const Bytes mtx = mtxtest::encodeMTX(ttf, c.options);
    // Of this entry point only the result code is checked; the checks below use the bytes of
    // EOT_UnpackMTX.
    std::vector<uint8_t> direct;
    ASSERT_EQ(mtx::unpackMTX(mtx.data(), mtx.size(), direct), 0);
    unsigned char *raw = nullptr;
    const long length = EOT_UnpackMTX(mtx.data(), long(mtx.size()), &raw);
    ASSERT_GT(length, 0);
    // The buffer is released with free, also when a failing ASSERT leaves the test early.
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(raw, &std::free);
    const Bytes decoded(raw, raw + length);

    // Every table checksum is right, and so is the adjustment over the whole file.
    const int numTables = get16(&decoded[4]);
    uint32_t headOffset = 0, locaLength = 0;
    for (int i = 0; i < numTables; ++i) {
        const uint8_t *entry = &decoded[size_t(12 + 16 * i)];
        const uint32_t tag = get32(entry), offset = get32(entry + 8), size = get32(entry + 12);
        // Added in 64 bits, so a huge offset cannot wrap around and pass.
        ASSERT_LE(uint64_t(offset) + size, decoded.size());
        EXPECT_EQ(offset % 4, 0u);
        uint32_t expected = checksum(&decoded[offset], size);
        if (tag == 0x68656164) { // 'head' is summed with its adjustment as 0
            headOffset = offset;
            // Subtracting modulo 2^32 has the same effect as having summed the word as 0.
            expected -= get32(&decoded[offset + 8]);
        }
        if (tag == 0x6C6F6361)
            locaLength = size;
        EXPECT_EQ(get32(entry + 4), expected) << "table " << i;
    }
    EXPECT_EQ(checksum(decoded.data(), decoded.size()), 0xB1B0AFBAu);
    // 'loca' is rebuilt in the form its largest offset needs, and 'head' says which.
    const uint32_t numGlyphs = [&] {
        for (int i = 0; i < numTables; ++i)
            if (get32(&decoded[size_t(12 + 16 * i)]) == 0x6D617870)
                return uint32_t(get16(&decoded[get32(&decoded[size_t(12 + 16 * i + 8)]) + 4]));
        // Without the table the count is 0, and the length check below then fails for a real font.
        return 0u;
    }();
    const uint16_t locaFormat = get16(&decoded[headOffset + 50]);
    // There is one entry more than glyphs, to mark the end of the last one: 3 glyphs take 8 bytes
    // in the short form and 16 in the long one.
    EXPECT_EQ(locaLength, (numGlyphs + 1) * (locaFormat ? 4u : 2u));

    const fs::path out = work / "decoded.ttf";
    writeFile(out, decoded);
    EXPECT_EQ(runPython((kScripts / "compare_fonts.py").string() + " '" + source.string() +
                        "' '" + out.string() + "'"),
              0);
}

// The cases keep c_str() pointers into these strings, so they must live as long as the tests.
const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
const std::string liberation = "/usr/share/fonts/truetype/liberation2/";
const std::string sans = dejavu + "DejaVuSans.ttf";
const std::string monoBold = dejavu + "DejaVuSansMono-Bold.ttf";
const std::string libSans = liberation + "LiberationSans-Regular.ttf";
const std::string libSerif = liberation + "LiberationSerif-Italic.ttf";

// The cases cover format bytes 0 to 3. Format 1 has no bit to announce the run-length stage, so
// that stage stays off there.
INSTANTIATE_TEST_SUITE_P(
    Fonts, MTXRoundTrip,
    testing::Values(
        RoundTrip{"DejaVuSans", sans.c_str(), {2, false, 0xFFFFFF}, false},
        RoundTrip{"DejaVuSansMonoBoldRunLength", monoBold.c_str(), {0, true, 0xFFFFFF}, false},
        RoundTrip{"LiberationSansFormat1", libSans.c_str(), {1, false, 0xFFFFFF}, false},
        // A window of the minimum size wraps many times over a whole font.
        RoundTrip{"LiberationSerifSmallWindowDeviceTables", libSerif.c_str(), {3, true, 100},
                  true}),
    [](const testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

} // namespace

} // namespace mtx_roundtrip_test

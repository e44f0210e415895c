// A compressed EOT reads through the normal reader like the TrueType font it was made from.
#include "mtxtestencoder.h"

#include "fontfile/purecontainer.h"
#include "fontfile/purefont.h"
#include "fontfile/purefontcontroller.h"
#include "testenv.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace mtx_eot_test {

namespace fs = std::filesystem;
using mtxtest::Bytes;

namespace {

Bytes readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint32_t le32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16
           | uint32_t(b[at + 3]) << 24;
}

void putLe32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

// mkeot writes an uncompressed EOT; its header is kept and the font data replaced by the
// MicroType Express form, with the sizes and the compression flag set.
Bytes compressedEot(const fs::path &ttf)
{
    const std::string command = "mkeot '" + ttf.string() + "'";
    FILE *pipe = popen(command.c_str(), "r");
    Bytes eot;
    if (!pipe)
        return eot;
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        eot.insert(eot.end(), buffer, buffer + n);
    if (pclose(pipe) != 0 || eot.size() < 16)
        return {};
    const uint32_t eotSize = le32(eot, 0);
    const uint32_t dataSize = le32(eot, 4);
    Bytes header(eot.begin(), eot.begin() + (eotSize - dataSize));
    const Bytes mtx = mtxtest::encodeMTX(readFile(ttf));
    header.insert(header.end(), mtx.begin(), mtx.end());
    putLe32(header, 0, uint32_t(header.size()));
    putLe32(header, 4, uint32_t(mtx.size()));
    putLe32(header, 12, le32(header, 12) | 0x4);
    return header;
}

} // namespace

TEST(CompressedEOT, ReadsWithTheNamesOfItsTrueTypeFont)
{
    const fs::path ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    SKIP_WITHOUT_FILE(ttf.string(), "fonts-dejavu-core");
    const Bytes eot = compressedEot(ttf);
    ASSERT_FALSE(eot.empty());
    const fs::path eotPath = fs::path(std::getenv("HOME")) / "DejaVuSans.eot";
    std::ofstream(eotPath, std::ios::binary)
        .write(reinterpret_cast<const char *>(eot.data()), std::streamsize(eot.size()));

    auto &reader = PureFontController::sharedController();
    const auto original = reader.pureContainerForPath(ttf.string());
    const auto compressed = reader.pureContainerForPath(eotPath.string());
    ASSERT_TRUE(original);
    ASSERT_TRUE(compressed);
    ASSERT_EQ(compressed->pureFonts().size(), original->pureFonts().size());
    const auto &a = *original->pureFonts().front();
    const auto &b = *compressed->pureFonts().front();
    EXPECT_EQ(b.psName(), a.psName());
    EXPECT_EQ(b.familyName(), a.familyName());

    // The face data the analysis reads is the decoded TrueType font.
    const auto data = reader.sfntFontData(eotPath.string(), a.psName());
    ASSERT_TRUE(data);
    EXPECT_GT(data->size(), 100000u);
}

} // namespace mtx_eot_test

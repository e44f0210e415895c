// PostScript Type 1: header keys, Mac outline file names, FOND names and PFB files with their
// PFM or AFM metrics.
#include "formats_support.h"

#include "fontfile/type1.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace type1_test {

namespace fs = std::filesystem;

TEST(Type1, PrinterFileNames)
{
    EXPECT_EQ(Type1::printerFileFromPsName("Arvenna-BoldOblique"), "ArvenBolObl");
    EXPECT_EQ(Type1::printerFileFromPsName("TypariumSans-Bold"), "TyparSanBol");
    EXPECT_EQ(Type1::printerFileFromPsName("times"), "times");
    EXPECT_EQ(Type1::printerFileFromPsName(""), "");
}

TEST(Type1, HeaderKeys)
{
    const std::string header =
        "%!PS-AdobeFont-1.0: Arvenna-Bold 001.000\r/FontInfo 10 dict dup begin\n"
        "/version (001.000) readonly def\n/Notice (Made \\(here\\)) readonly def\n"
        "/FullName (Arvenna\\040Bold) readonly def\n/FamilyName (Arv\\351nna) readonly def\n"
        "/Weight (Bold) readonly def\n/ItalicAngle -12 def\nend readonly def\n"
        "/FontName /Arvenna-Bold def\n/PaintType 0 def\n";
    for (bool windows : {false, true}) {
        SCOPED_TRACE(windows);
        std::map<int, std::string> values;
        std::string text = header;
        const int64_t count = Type1::processPostData(
            text, windows, [](int) { return true; },
            [&](int code, const std::string &value) { values[code] = value; });
        EXPECT_EQ(count, windows ? 7 : 6);
        EXPECT_EQ(values[5], "001.000");
        EXPECT_EQ(values[7], "Made (here)");
        // Octal escapes of PostScript strings: a space, and é of ISO Latin 1.
        EXPECT_EQ(values[4], "Arvenna Bold");
        EXPECT_EQ(values[1], "Arv\u00e9nna");
        EXPECT_EQ(values[2], "Bold");
        EXPECT_EQ(values[Type1::kNameCodeItalicAngle], "-12");
        EXPECT_EQ(values.count(6), windows ? 1u : 0u);
        if (windows) {
            EXPECT_EQ(values[6], "/Arvenna-Bold");
        }
    }
}

namespace {

// A 'FOND' with a style-mapping table: style indexes and Pascal strings.
ByteVector fond(const std::vector<int8_t> &indexes, const std::vector<std::string> &strings)
{
    TableBytes bytes;
    for (int i = 0; i < 24; ++i)
        bytes.u8(0);
    bytes.u32(28);                       // style-mapping table right behind
    bytes.u16(0).u32(0).u32(0);          // class, glyph-encoding offset, reserved
    for (size_t i = 0; i < 48; ++i)
        bytes.u8(uint8_t(i < indexes.size() ? indexes[i] : 0));
    bytes.u16(uint16_t(strings.size()));
    for (const auto &s : strings) {
        bytes.u8(uint8_t(s.size()));
        for (char c : s)
            bytes.u8(uint8_t(c));
    }
    return bytes.bytes();
}

} // namespace

TEST(Type1, FondNames)
{
    ScopedTestHome home;
    const std::string folder = freshFolder(home, "fond");
    const std::string suitcase = folder + "/Suitcase";
    // Indexes 1, 2, 2, 3, 0: the base name (only with its outline file), the names of suffix
    // lists 2 and 3; the 0 ends the walk.
    const ByteVector table = fond({1, 2, 2, 3, 0, 4}, {"Arvenna", std::string("\x04", 1),
                                                       std::string("\x04\x05", 2), "-Bold", "Oblique"});
    using V = std::vector<std::string>;
    EXPECT_EQ(Type1::psNamesFromFONDTable(table.data(), table.size(), suitcase),
              (V{"Arvenna-Bold", "Arvenna-BoldOblique"}));
    writeFile(folder + "/Arven", {}); // the outline file of Arvenna
    EXPECT_EQ(Type1::psNamesFromFONDTable(table.data(), table.size(), suitcase),
              (V{"Arvenna", "Arvenna-Bold", "Arvenna-BoldOblique"}));
    // A string count of 1 gives the base name, outline file or not.
    const ByteVector single = fond({1}, {"Lonely"});
    EXPECT_EQ(Type1::psNamesFromFONDTable(single.data(), single.size(), suitcase), V{"Lonely"});
    // Cut tables give nothing rather than reading beyond them.
    for (size_t cut = 0; cut < table.size(); ++cut)
        (void)Type1::psNamesFromFONDTable(table.data(), cut, suitcase);
    EXPECT_TRUE(Type1::psNamesFromFONDTable(table.data(), 27, suitcase).empty());
}

TEST(Type1, PfbWithPfmOrAfm)
{
    ScopedTestHome home;
    auto pfm = readPath(TestPaths::fixture("TypariumSans-Bold.pfb"));
    ASSERT_TRUE(pfm);
    EXPECT_EQ(pfm->format(), kFormatPostScriptWin);
    EXPECT_EQ(pfm->psName(), "TypariumSans-Bold");
    EXPECT_EQ(pfm->familyName(), "Typarium Sans");
    EXPECT_EQ(pfm->style(), "Bold");
    // The fixture's PFM leaves its ascent at 0: the defaults stay.
    EXPECT_DOUBLE_EQ(pfm->pureFonts().front()->ascender(), 0.8);
    EXPECT_DOUBLE_EQ(pfm->pureFonts().front()->descender(), 0.2);

    auto afm = readPath(TestPaths::fixture("TypariumAfm-Bold.pfb"));
    ASSERT_TRUE(afm);
    EXPECT_EQ(afm->psName(), "TypariumAfm-Bold");
    EXPECT_EQ(afm->format(), kFormatPostScriptWin);

    // A PFB without metrics reads from its own header; then a PFM with ascent 750 beside it
    // (found whatever the case of its name) gives its values.
    const std::string folder = freshFolder(home, "pfb");
    fs::copy_file(TestPaths::fixture("TypariumSans-Bold.pfb"), folder + "/Sans.pfb");
    auto bare = readPath(folder + "/Sans.pfb");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->psName(), "TypariumSans-Bold");
    ByteVector metrics = readFile(TestPaths::fixture("TypariumSans-Bold.pfm"));
    metrics[74] = 750 & 0xFF;
    metrics[75] = 750 >> 8;
    writeFile(folder + "/SANS.PFM", metrics);
    EXPECT_EQ(PureFontController::pfmPathFromPfbPath(folder + "/Sans.pfb"), folder + "/SANS.PFM");
    auto patched = readPath(folder + "/Sans.pfb");
    ASSERT_TRUE(patched);
    EXPECT_DOUBLE_EQ(patched->pureFonts().front()->ascender(), 0.75);
    EXPECT_DOUBLE_EQ(patched->pureFonts().front()->descender(), 0.25);
}

TEST(Type1, RealFontsFromTheUrwPackage)
{
    ScopedTestHome home;
    const std::string source = "/usr/share/fonts/type1/urw-base35/";
    SKIP_WITHOUT_FILE(source + "NimbusRoman-Regular.t1", "fonts-urw-base35");
    const std::string folder = freshFolder(home, "urw");
    int read = 0;
    for (const std::string name : {"NimbusRoman-Regular", "NimbusSans-Bold", "C059-Italic"}) {
        SCOPED_TRACE(name);
        const std::string pfb = folder + "/" + name + ".pfb";
        // Debian ships them as PFA; t1binary makes the PFB of Windows installs.
        ASSERT_EQ(std::system(("t1binary '" + source + name + ".t1' '" + pfb + "'").c_str()), 0);
        fs::copy_file(source + name + ".afm", folder + "/" + name + ".afm");
        auto container = readPath(pfb);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->psName(), name);
        const auto afm = Type1::readAfm(folder + "/" + name + ".afm");
        ASSERT_TRUE(afm);
        EXPECT_EQ(container->fullName(), afm->fullName);
        EXPECT_EQ(container->familyName(), afm->familyName);
        ++read;
    }
    EXPECT_EQ(read, 3);
}

// TeX's fonts write the spaces of their names as octal escapes.
TEST(Type1, NamesWithStringEscapes)
{
    auto container = PureFontController::sharedController().pureContainerForPath(
        TestPaths::fixture("TypariumEscape-Bold.pfb"));
    ASSERT_TRUE(container);
    ASSERT_EQ(container->count(), 1);
    const PureFont &face = *container->pureFonts().front();
    EXPECT_EQ(face.psName(), "TypariumEscape-Bold");
    EXPECT_EQ(face.familyName(), "Typarium Escape");
    EXPECT_EQ(face.fullName(), "Typarium Escape Bold");
}

} // namespace type1_test

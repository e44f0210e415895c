// Collections, WOFF, EOT and SVG fonts: read as fontTools reads them, their face data
// extracted as plain sfnt fonts, and damaged or hostile files refused without harm.
#include "formats_support.h"
#include "fonttools_support.h"

#include "fontfile/webfonts.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <new>

// The largest single allocation while tracking is on, to show that hostile sizes are refused
// before anything is allocated for them.
static std::atomic<bool> g_trackAllocations{false};
// Holds the size of the biggest request seen, not a sum. It is written only while
// g_trackAllocations is set, so a test must set it to 0 before switching tracking on, or an
// earlier peak would count.
static std::atomic<size_t> g_largestAllocation{0};

// GCC cannot see that this replaced pair matches malloc with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void *operator new(size_t size)
{
    // The size is noted before malloc runs, so a huge request counts even when it fails. The
    // replacement serves the whole test program, and the standard array form of new forwards here
    // too. Memory that a C library takes straight from malloc is not seen.
    if (g_trackAllocations && size > g_largestAllocation)
        g_largestAllocation = size;
    // malloc(0) may return null, which would look like exhausted memory, while operator new must
    // return a real pointer even for size 0. Hence at least one byte is asked for.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both forms must end in free, because the memory came from malloc above. The compiler may pick
// the sized form when it knows the object's size, so replacing only one would risk a mismatched
// pair.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }

namespace webfonts_test {

namespace fs = std::filesystem;
using fontfile::fourCC;

namespace {

// File names are appended directly, so the trailing slash is needed.
const std::string kFontAwesome = "/usr/share/fonts-font-awesome/fonts/";

// Writes one "ours, tab, theirs" line per pair for the Python script and returns its output lines
// grouped by file. Callers look the groups up by the first path, which is also the one ourFaces()
// puts in its FILE line.
std::map<std::string, std::vector<std::string>> fontToolsFaces(
    const std::vector<std::pair<std::string, std::string>> &files, const std::string &listPath)
{
    std::vector<std::string> lines;
    for (const auto &[ours, theirs] : files)
        lines.push_back(ours + "\t" + theirs);
    return recordsByFile(
        runFontTools("fonttools_containers.py", {writeFileList(listPath, lines)}).lines);
}

// Builds the same records from our own reader: a FILE line with the path and face count, then a
// FACE line for each face. An unreadable file gives just the FILE line with count 0. The lines are
// compared as whole vectors, so tabs, field order and face order all matter.
std::vector<std::string> ourFaces(const std::string &path)
{
    auto container = readPath(path);
    std::vector<std::string> lines{"FILE\t" + path + "\t"
                                   + std::to_string(container ? container->count() : 0)};
    if (container) {
        for (const auto &font : container->pureFonts())
            lines.push_back("FACE\t" + font->psName() + "\t" + font->fullName());
    }
    return lines;
}

} // namespace

TEST(WebFonts, NamesAndFaceCountsAgreeWithFontTools)
{
    ScopedTestHome home;
    // The first path is read by our reader, the second by fontTools. fontTools has no EOT reader,
    // so both EOT fixtures are compared with the plain TrueType font and must give the same names
    // as it does.
    std::vector<std::pair<std::string, std::string>> files = {
        {TestPaths::fixture("TypariumPair.ttc"), TestPaths::fixture("TypariumPair.ttc")},
        {TestPaths::fixture("TypariumTrio.ttc"), TestPaths::fixture("TypariumTrio.ttc")},
        {TestPaths::fixture("TypariumWeb-Regular.woff"), TestPaths::fixture("TypariumWeb-Regular.woff")},
        {TestPaths::fixture("TypariumTest.dfont"), TestPaths::fixture("TypariumTest.dfont")},
        {TestPaths::fixture("TypariumTest-Regular.eot"), TestPaths::fixture("TypariumTest-Regular.ttf")},
        {TestPaths::fixture("TypariumTest-Xor.eot"), TestPaths::fixture("TypariumTest-Regular.ttf")},
    };
    // These fonts belong to an optional system package. Without it the test runs on the six
    // fixtures alone, with it on eight files.
    if (fs::exists(kFontAwesome + "fontawesome-webfont.woff")) {
        files.push_back({kFontAwesome + "fontawesome-webfont.woff", kFontAwesome + "fontawesome-webfont.woff"});
        files.push_back({kFontAwesome + "fontawesome-webfont.eot", kFontAwesome + "fontawesome-webfont.ttf"});
    }
    auto expected = fontToolsFaces(files, home.root() + "/files.txt");
    // This has to stop the test: expected[ours] below would insert an empty record for a missing
    // file and hide the real cause. Paths in the first column must differ, since two equal ones
    // would share a single map key.
    ASSERT_EQ(expected.size(), files.size()) << "fontTools did not read every file";
    for (const auto &[ours, theirs] : files) {
        SCOPED_TRACE(ours);
        EXPECT_EQ(ourFaces(ours), expected[ours]);
    }
}

TEST(WebFonts, FormatCodes)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        // A collection with PostScript outlines (one of its faces is CFF) is OpenType CFF.
        {TestPaths::fixture("TypariumTrio.ttc"), kFormatOpenTypeCFF},
        {TestPaths::fixture("TypariumPair.ttc"), kFormatTrueTypeCollection},
        {TestPaths::fixture("TypariumWeb-Regular.woff"), kFormatWOFF},
        {TestPaths::fixture("TypariumTest-Regular.eot"), kFormatEOT},
        {TestPaths::fixture("TypariumTest-Regular.svg"), kFormatSVG},
    };
    for (const auto &[path, format] : cases) {
        SCOPED_TRACE(path);
        auto container = readPath(path);
        ASSERT_TRUE(container);
        EXPECT_EQ(container->format(), format);
    }
}

TEST(WebFonts, CollectionFaceIsCutOutAsPackedSfnt)
{
    auto &reader = PureFontController::sharedController();
    const std::string path = TestPaths::fixture("TypariumTrio.ttc");
    auto data = reader.fontDataFromTrueTypeCollection(path, "TypariumSans-Bold");
    ASSERT_TRUE(data);
    const ByteVector &font = *data;
    ASSERT_GE(font.size(), 12u);
    // Sfnt numbers are big-endian: the table count is in bytes 4 and 5 of the 12-byte header,
    // whose presence the size check above ensures.
    const uint16_t numTables = uint16_t(font[4] << 8 | font[5]);
    // The top byte is widened to uint32_t before the shift by 24. As a plain int, a byte of 0x80
    // or more would be shifted into the sign bit.
    EXPECT_EQ(uint32_t(font[0]) << 24 | font[1] << 16 | font[2] << 8 | font[3], fourCC("OTTO"));
    // Offsets point behind the directory, tables packed in directory order without padding.
    uint32_t expectedOffset = 12 + 16u * numTables;
    // Each 16-byte entry holds tag, checksum, offset and length, the last two at +8 and +12. With
    // 10 tables the directory ends at 12 + 160 = 172, so the first table must start there. If it
    // is 54 bytes long, the next must start at 226, not at the 4-byte boundary 228.
    for (uint16_t i = 0; i < numTables; ++i) {
        const size_t entry = 12 + 16u * i;
        const uint32_t offset = uint32_t(font[entry + 8]) << 24 | font[entry + 9] << 16
                                | font[entry + 10] << 8 | font[entry + 11];
        const uint32_t length = uint32_t(font[entry + 12]) << 24 | font[entry + 13] << 16
                                | font[entry + 14] << 8 | font[entry + 15];
        EXPECT_EQ(offset, expectedOffset);
        expectedOffset += length;
    }
    // After the loop expectedOffset is the end of the last table, so this rules out both missing
    // and trailing bytes.
    EXPECT_EQ(font.size(), expectedOffset);
    // Reading the cut font by itself shows that it no longer depends on the collection's offsets.
    // Its format is that of the single face, OpenType CFF.
    auto alone = readData(font, "Cut.otf");
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->psName(), "TypariumSans-Bold");
    EXPECT_EQ(alone->format(), kFormatOpenTypeCFF);

    // An unknown face name must give no data, not some other face of the collection.
    EXPECT_FALSE(reader.fontDataFromTrueTypeCollection(path, "NoSuchFace"));
}

TEST(WebFonts, EveryFormatGivesItsFaceAsSfnt)
{
    auto &reader = PureFontController::sharedController();
    const ByteVector ttf = readFile(TestPaths::fixture("TypariumTest-Regular.ttf"));
    // sameAsTtf marks the files whose data must equal the TrueType fixture byte for byte. For the
    // others it is enough that the data can be read again and gives the requested PostScript name.
    struct Case { std::string path; std::string psName; bool sameAsTtf; };
    const std::vector<Case> cases = {
        {TestPaths::fixture("TypariumTest-Regular.ttf"), "TypariumTest-Regular", true},
        {TestPaths::fixture("TypariumTest-Regular.eot"), "TypariumTest-Regular", true},
        {TestPaths::fixture("TypariumTest-Xor.eot"), "TypariumTest-Regular", true},
        {TestPaths::fixture("TypariumWeb-Regular.woff"), "TypariumWeb-Regular", false},
        {TestPaths::fixture("TypariumTest.dfont"), "TypariumTest-Regular", false},
        {TestPaths::fixture("TypariumTest Suitcase.bin"), "TypariumTest-Regular", false},
        {TestPaths::fixture("TypariumPair.ttc"), "TypariumPair-Italic", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        auto data = reader.sfntFontData(c.path, c.psName);
        ASSERT_TRUE(data);
        if (c.sameAsTtf) {
            EXPECT_EQ(*data, ttf);
        }
        auto container = readData(*data, "Extracted.ttf");
        ASSERT_TRUE(container);
        EXPECT_EQ(container->psName(), c.psName);
    }
    // Formats without sfnt data, and a compressed EOT while it cannot be decoded.
    EXPECT_FALSE(reader.sfntFontData(TestPaths::fixture("TypariumSans-Bold.pfb"), "TypariumSans-Bold"));
    EXPECT_FALSE(reader.sfntFontData(TestPaths::fixture("TypariumTest-Regular.svg"), "TypariumTest-Regular"));
    EXPECT_FALSE(reader.sfntFontData(TestPaths::fixture("TypariumTest-Compressed.eot"), "TypariumTest-Regular"));
    // The same dfont gives data for its real name in the cases above, so here the wrong name alone
    // causes the refusal.
    EXPECT_FALSE(reader.sfntFontData(TestPaths::fixture("TypariumTest.dfont"), "Other-Name"));
}

TEST(WebFonts, WoffRebuildMatchesFontToolsTables)
{
    ScopedTestHome home;
    auto data = PureFontController::sharedController().fontDataFromWOFF(
        TestPaths::fixture("TypariumWeb-Regular.woff"));
    ASSERT_TRUE(data);
    const std::string rebuilt = home.root() + "/rebuilt.ttf";
    writeFile(rebuilt, *data);
    // fontTools decodes both and compares every table's bytes.
    const std::string script =
        "import sys\nfrom fontTools.ttLib import TTFont\n"
        "a=TTFont(sys.argv[1]); b=TTFont(sys.argv[2])\n"
        "ok=sorted(a.reader.keys())==sorted(b.reader.keys()) and "
        "all(a.reader[t]==b.reader[t] for t in a.reader.keys())\n"
        "sys.exit(0 if ok else 1)\n";
    const std::string scriptPath = home.root() + "/compare.py";
    // The stream is a temporary, destroyed at the end of this statement. The script is therefore
    // flushed and closed before Python opens it.
    std::ofstream(scriptPath) << script;
    // Tables are compared one by one because the two files differ as containers even when their
    // tables match. Any nonzero status fails the test, also when Python or fontTools cannot be
    // started.
    EXPECT_EQ(std::system((TestPaths::python() + " " + scriptPath + " '"
                           + TestPaths::fixture("TypariumWeb-Regular.woff") + "' " + rebuilt)
                              .c_str()),
              0);
}

namespace {

// A WOFF of one table built field by field.
ByteVector woffFile(uint32_t totalSfntSize, uint32_t compLength, uint32_t origLength,
                    const ByteVector &stored)
{
    // The header takes 44 bytes and the single directory entry 20, so the stored bytes begin at
    // offset 64. With 200 stored bytes the length field is 264, the true file size. Only the sizes
    // passed in can then be out of line.
    TableBytes bytes;
    bytes.u32(fourCC("wOFF")).u32(0x00010000).u32(44 + 20 + uint32_t(stored.size())).u16(1).u16(0)
        .u32(totalSfntSize).u16(1).u16(0).u32(0).u32(0).u32(0).u32(0).u32(0);
    bytes.u32(fourCC("name")).u32(64).u32(compLength).u32(origLength).u32(0);
    ByteVector out = bytes.bytes();
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

} // namespace

TEST(WebFonts, HugeWoffSizesAreRefusedWithoutAllocating)
{
    ScopedTestHome home;
    // 200 bytes match the compLength of every case, so the stored range lies within the file and
    // only the claimed output sizes are excessive. In the second case, zlib's limit of roughly
    // 1032 to 1 allows about 206,000 bytes against a claim of over two billion. In the third, one
    // plain table needs 12 + 16 + 200 = 228 bytes.
    const ByteVector stored(200, 0x78);
    const std::vector<ByteVector> bombs = {
        woffFile(0xFFFFFFF0, 200, 0xFFFFFF00, stored), // both sizes huge
        woffFile(1000, 200, 0x7FFFFFFF, stored),       // one table far beyond zlib's ratio
        woffFile(0x7FFFFFFF, 200, 200, stored),        // total far beyond what the tables fill
    };
    for (size_t i = 0; i < bombs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = home.root() + "/bomb" + std::to_string(i) + ".woff";
        writeFile(path, bombs[i]);
        // The order matters: the file is written and the peak cleared before tracking starts, and
        // tracking stops before the checks, whose own messages allocate. Both the extraction and
        // the ordinary reading fall within the measured span.
        g_largestAllocation = 0;
        g_trackAllocations = true;
        auto data = PureFontController::sharedController().fontDataFromWOFF(path);
        auto container = readPath(path);
        g_trackAllocations = false;
        EXPECT_FALSE(data);
        EXPECT_FALSE(container);
        // The limit of 1 MiB leaves room for ordinary small buffers but is far below the sizes
        // claimed.
        EXPECT_LT(g_largestAllocation.load(), size_t(1) << 20);
    }
}

TEST(WebFonts, WoffTableStoredPlainAndCutStream)
{
    ScopedTestHome home;
    // A WOFF whose tables are all stored plain: copied, not inflated.
    const std::string plainPath = home.root() + "/plain.woff";
    const std::string script =
        "import sys\nfrom fontTools.ttLib import TTFont, sfnt\n"
        "sfnt.ZLIB_COMPRESSION_LEVEL = 0  # stored blocks are larger, so tables stay plain\n"
        "f = TTFont(sys.argv[1]); f.flavor = 'woff'; f.save(sys.argv[2])\n";
    const std::string scriptPath = home.root() + "/plain.py";
    std::ofstream(scriptPath) << script;
    ASSERT_EQ(std::system((TestPaths::python() + " " + scriptPath + " '"
                           + TestPaths::fixture("TypariumTest-Regular.ttf") + "' " + plainPath)
                              .c_str()),
              0);
    auto plain = readPath(plainPath);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->psName(), "TypariumTest-Regular");

    // The fixture with one zlib stream cut short: no font data, the face keeps what it can.
    ByteVector woff = readFile(TestPaths::fixture("TypariumWeb-Regular.woff"));
    // The reader's own directory parser finds the table to damage, so the test needs no fixed
    // offsets for the fixture.
    WebFonts::WoffHeader header;
    std::vector<WebFonts::WoffTableEntry> entries;
    fontfile::MemorySource source(fontfile::ByteSpan(woff.data(), woff.size()));
    ASSERT_TRUE(WebFonts::readWoffDirectory(source, header, entries));
    bool cut = false;
    for (const auto &entry : entries) {
        // Equal lengths mean that a table is stored plain, and zeroing part of it would not break
        // any zlib stream. So only a compressed cmap will do.
        if (entry.tag == fourCC("cmap") && entry.compLength < entry.origLength) {
            // The second half of the stream is overwritten, not removed: for a length of 101,
            // bytes 50 to 100 become 0. File size and directory stay valid, which leaves
            // decompression as the only step that can fail.
            for (uint32_t i = entry.compLength / 2; i < entry.compLength; ++i)
                woff[entry.offset + i] = 0;
            cut = true;
        }
    }
    // Without this, a fixture with a plain cmap would leave the file undamaged and the checks
    // below would fail for a misleading reason.
    ASSERT_TRUE(cut) << "the fixture's cmap is expected to be compressed";
    const std::string cutPath = home.root() + "/cut.woff";
    writeFile(cutPath, woff);
    // The two entries treat the same damage differently: extraction gives nothing if one table is
    // bad, while reading keeps the face and reports only its cmap as absent.
    EXPECT_FALSE(PureFontController::sharedController().fontDataFromWOFF(cutPath));
    auto container = readPath(cutPath);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->pureFonts().front()->tableData_cmap(), nullptr);
}

TEST(WebFonts, EotVariants)
{
    auto &reader = PureFontController::sharedController();
    // A compressed EOT is unreadable (no face, no data) rather than misread.
    EXPECT_FALSE(readPath(TestPaths::fixture("TypariumTest-Compressed.eot")));
    EXPECT_FALSE(reader.fontDataFromEOT(TestPaths::fixture("TypariumTest-Compressed.eot")));
    // EOT lengths beyond the file.
    ByteVector eot = readFile(TestPaths::fixture("TypariumTest-Regular.eot"));
    ScopedTestHome home;
    // Zero, the largest 32-bit value and one byte more than the whole file are tried as the font
    // data length, each on a fresh copy.
    for (uint32_t bad : {0u, 0xFFFFFFFFu, uint32_t(eot.size() + 1)}) {
        ByteVector damaged = eot;
        // EOT numbers are little-endian and the font data length is at byte 4, so the lowest byte
        // goes first: 1001 (0x3E9) is written as E9 03 00 00.
        for (int i = 0; i < 4; ++i)
            damaged[4 + i] = uint8_t(bad >> (8 * i));
        const std::string path = home.root() + "/bad.eot";
        writeFile(path, damaged);
        EXPECT_FALSE(reader.fontDataFromEOT(path));
        EXPECT_FALSE(readPath(path));
    }
}

TEST(WebFonts, SvgFonts)
{
    ScopedTestHome home;
    struct Case { std::string body; bool readable; std::string name; int upm; int asc; int desc; };
    // Without ascent and descent, 2048 units give 1638 and 410, which are 80% and 20% (1638.4 and
    // 409.6) rounded. Values that are given are kept, and a font without an id is named "Unknown".
    // Refused are a font-face without units-per-em, a font without font-face, XML that is not well
    // formed and an empty file. For those the remaining fields are not looked at.
    const std::vector<Case> cases = {
        {R"(<svg xmlns="http://www.w3.org/2000/svg"><defs><font id="Arvenna-Bold">
           <font-face font-family="Arvenna" font-weight="bold" units-per-em="2048"/></font></defs>
           <metadata><copyright>(c) Us</copyright><trademark>TM</trademark></metadata></svg>)",
         true, "Arvenna-Bold", 2048, 1638, 410},
        {R"(<svg><font><font-face units-per-em="1000" ascent="900" descent="-300"/></font></svg>)",
         true, "Unknown", 1000, 900, -300},
        {R"(<svg><font id="X"><font-face font-family="Y"/></font></svg>)", false, "", 0, 0, 0},
        {R"(<svg><font id="X"></font></svg>)", false, "", 0, 0, 0},
        {R"(<svg><font id="X"><font-face units-per-em="1000"></font></svg>)", false, "", 0, 0, 0},
        {"", false, "", 0, 0, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = home.root() + "/case" + std::to_string(i) + ".svg";
        std::ofstream(path) << cases[i].body;
        auto container = readPath(path);
        ASSERT_EQ(bool(container), cases[i].readable);
        // A refused case is complete here, as there is no face to inspect.
        if (!container)
            continue;
        const PureFont &font = *container->pureFonts().front();
        EXPECT_EQ(font.psName(), cases[i].name);
        EXPECT_EQ(font.fullName(), cases[i].name);
        EXPECT_EQ(font.rawUnitsPerEm(), cases[i].upm);
        EXPECT_EQ(font.rawAscender(), cases[i].asc);
        EXPECT_EQ(font.rawDescender(), cases[i].desc);
        // Only the first case has metadata and a family name, and its family differs from the name
        // taken from the id.
        if (i == 0) {
            EXPECT_EQ(container->copyright(), "(c) Us");
            EXPECT_EQ(container->trademark(), "TM");
            EXPECT_EQ(font.familyName(), "Arvenna");
        }
    }
}

TEST(WebFonts, SvgEntitiesAreNotExpandedNorFetched)
{
    ScopedTestHome home;
    // The file must really exist and be readable, or the last check would pass even if the reader
    // did try to fetch it.
    const std::string secret = home.root() + "/secret.txt";
    std::ofstream(secret) << "SECRET";
    // Ten levels of entities, each referring to the one before ten times.
    std::string laughs;
    laughs = "<!DOCTYPE svg [<!ENTITY a \"aaaaaaaaaa\">";
    std::string previous = "a";
    // Entity a is 10 characters, b is ten times a and so 100, and each further letter multiplies
    // by ten, up to k with 10^11. The document itself stays tiny, since every level adds only ten
    // short references.
    for (char c = 'b'; c <= 'k'; ++c) {
        std::string refs;
        for (int i = 0; i < 10; ++i)
            refs += "&" + previous + ";";
        laughs += std::string("<!ENTITY ") + c + " \"" + refs + "\">";
        previous = std::string(1, c);
    }
    const std::string laughsPath = home.root() + "/laughs.svg";
    std::ofstream(laughsPath) << laughs + "<!ENTITY x SYSTEM \"file://" + secret + "\">]>"
                                          "<svg><metadata><copyright>&k;</copyright></metadata>"
                                          "<font id=\"Laughs\"><font-face units-per-em=\"1000\"/>"
                                          "</font></svg>";
    // Ten billion characters if expanded: refused.
    EXPECT_FALSE(readPath(laughsPath));

    const std::string externalPath = home.root() + "/external.svg";
    std::ofstream(externalPath) << "<!DOCTYPE svg [<!ENTITY x SYSTEM \"file://" + secret + "\">]>"
                                   "<svg><metadata><copyright>&x;</copyright></metadata>"
                                   "<font id=\"External\"><font-face units-per-em=\"1000\"/>"
                                   "</font></svg>";
    // Read as a font, but the outside file is never fetched.
    const auto external = readPath(externalPath);
    ASSERT_TRUE(external);
    EXPECT_EQ(external->count(), 1);
    EXPECT_EQ(external->copyright().find("SECRET"), std::string::npos);
}

} // namespace webfonts_test

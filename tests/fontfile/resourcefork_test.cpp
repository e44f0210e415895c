// Resource forks in every form they take on Linux, suitcases and Mac PostScript families.
#include "formats_support.h"

#include "fontfile/resourcefork.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace resourcefork_test {

namespace fs = std::filesystem;
using fontfile::fourCC;
using Kind = ResourceForkSource::Kind;

TEST(ResourceFork, FoundInEveryForm)
{
    struct Case { std::string file; Kind kind; uint32_t type; uint32_t creator; };
    // Type and creator come from Finder information, which a bare data fork lacks, hence the zeros
    // for the .dfont. The rawfork file holds a resource fork as its plain data, but without the
    // .dfont extension it is not taken for one.
    const std::vector<Case> cases = {
        {"TypariumTest.dfont", Kind::DataFork, 0, 0},
        {"TypariumTest Suitcase.bin", Kind::MacBinary, fourCC("FFIL"), fourCC("DMOV")},
        {"appledouble/TypariumTest Suitcase", Kind::AppleDoubleSidecar, fourCC("FFIL"), fourCC("DMOV")},
        {"netatalk/TypariumTest Suitcase", Kind::AppleDoubleFolder, fourCC("FFIL"), fourCC("DMOV")},
        {"macps-applesingle/TyparSanBol", Kind::AppleSingle, fourCC("LWFN"), fourCC("T1UT")},
        {"macps-appledouble/TyparSanBol", Kind::AppleDoubleSidecar, fourCC("LWFN"), fourCC("T1UT")},
        {"rawfork/TypariumTest Suitcase", Kind::None, 0, 0},
        {"TypariumTest-Regular.ttf", Kind::None, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto source = ResourceForkSource::forPath(TestPaths::fixture(c.file));
        EXPECT_EQ(source.kind(), c.kind);
        EXPECT_EQ(source.fileType(), c.type);
        EXPECT_EQ(source.fileCreator(), c.creator);
        if (c.kind != Kind::None) {
            // Finding the kind is not enough: the bytes handed out must start exactly at the fork,
            // past any wrapper header, or the map would not parse.
            EXPECT_TRUE(ResourceMap::parse(source.readResourceFork()));
        }
    }
}

TEST(ResourceFork, SuitcasesReadFromEveryForm)
{
    struct Case { std::string file; int32_t format; };
    // All four wrap the same font, so the names must agree; only the .dfont has a format code of
    // its own.
    const std::vector<Case> cases = {
        {"TypariumTest.dfont", kFormatDataForkSuitcase},
        {"TypariumTest Suitcase.bin", kFormatTrueTypeMac},
        {"appledouble/TypariumTest Suitcase", kFormatTrueTypeMac},
        {"netatalk/TypariumTest Suitcase", kFormatTrueTypeMac},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        auto container = readPath(TestPaths::fixture(c.file));
        ASSERT_TRUE(container);
        EXPECT_EQ(container->format(), c.format);
        EXPECT_TRUE(container->existsSFNTFork());
        EXPECT_EQ(container->psName(), "TypariumTest-Regular");
        EXPECT_EQ(container->familyName(), "Typarium Test");
    }
    // The same bytes in the data fork of a file that is not ".dfont" are no font.
    EXPECT_FALSE(readPath(TestPaths::fixture("rawfork/TypariumTest Suitcase")));
}

TEST(ResourceFork, ExtendedAttribute)
{
    ScopedTestHome home;
    const std::string folder = freshFolder(home, "xattr");
    const std::string path = folder + "/TypariumTest Suitcase";
    // The data fork stays empty, so whatever is read later can only come from the attribute.
    writeFile(path, {});
    const ByteVector fork = readFile(TestPaths::fixture("rawfork/TypariumTest Suitcase"));
    // Linux lets ordinary programs store attributes only under "user.", and some file systems
    // refuse even those. That says nothing about the reader, so the test is skipped instead of
    // failing.
    if (setxattr(path.c_str(), "user.com.apple.ResourceFork", fork.data(), fork.size(), 0) != 0)
        GTEST_SKIP() << "the file system takes no user extended attributes";
    // The type fills the first four bytes and the creator the next four; the initialiser leaves
    // the other 24 at zero.
    const char finderInfo[32] = {'F', 'F', 'I', 'L', 'D', 'M', 'O', 'V'};
    setxattr(path.c_str(), "user.com.apple.FinderInfo", finderInfo, sizeof finderInfo, 0);
    const auto source = ResourceForkSource::forPath(path);
    EXPECT_EQ(source.kind(), Kind::ExtendedAttribute);
    EXPECT_EQ(source.fileType(), fourCC("FFIL"));
    auto container = readPath(path);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->format(), kFormatTrueTypeMac);
    EXPECT_EQ(container->psName(), "TypariumTest-Regular");
}

TEST(ResourceFork, MacPostScriptFamilies)
{
    for (const std::string folder : {"macps-macbinary", "macps-applesingle", "macps-appledouble"}) {
        SCOPED_TRACE(folder);
        // The path names the family file, and the reader has to find the outline file beside it.
        // Its name follows the Mac rule of five letters from the first word and three from each
        // later one: TypariumSans-Bold gives Typar + San + Bol.
        auto container = readPath(TestPaths::fixture(folder + "/TypariumSans.bin"));
        ASSERT_TRUE(container);
        EXPECT_EQ(container->format(), kFormatPostScriptMac);
        EXPECT_FALSE(container->isBroken());
        ASSERT_EQ(container->count(), 1);
        const PureFont &font = *container->pureFonts().front();
        EXPECT_EQ(font.psName(), "TypariumSans-Bold");
        EXPECT_EQ(font.fileName(), "TyparSanBol");
        EXPECT_EQ(font.familyName(), "Typarium Sans");
        EXPECT_EQ(font.fullName(), "Typarium Sans Bold");
        ASSERT_TRUE(font.tableData_asciiPOST());
        // This has to be an ASSERT, because the next line dereferences the result.
        ASSERT_TRUE(font.tableData_binaryPOST());
        EXPECT_FALSE(font.tableData_binaryPOST()->empty());
    }
    // Without its outline file the family is read, but broken.
    auto missing = readPath(TestPaths::fixture("macps-missing/TypariumSans.bin"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->format(), kFormatPostScriptMac);
    // The reason is reported on the container and on its face, so either can be asked.
    EXPECT_EQ(missing->brokenReason(), BrokenReason::PrinterFileMissing);
    EXPECT_EQ(missing->pureFonts().front()->brokenReason(), BrokenReason::PrinterFileMissing);
    // An outline file alone has no family record and so no face.
    EXPECT_FALSE(readPath(TestPaths::fixture("TyparSanBol.lwfn.bin")));
}

TEST(ResourceFork, CompanionFilesTravelTogether)
{
    // Paths are cut to the fixtures folder and sorted, so that the expectations depend neither on
    // where the tests run nor on the order in which companions are found.
    auto names = [](const std::vector<std::string> &paths) {
        std::vector<std::string> out;
        for (const auto &p : paths)
            out.push_back(fs::path(p).lexically_relative(TestPaths::fixturesDir()).string());
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(ResourceForkSource::companionFiles(TestPaths::fixture("TypariumSans-Bold.pfb"))),
              (V{"TypariumSans-Bold.afm", "TypariumSans-Bold.pfm"}));
    EXPECT_EQ(names(ResourceForkSource::companionFiles(TestPaths::fixture("appledouble/TypariumTest Suitcase"))),
              (V{"appledouble/._TypariumTest Suitcase"}));
    EXPECT_EQ(names(ResourceForkSource::companionFiles(TestPaths::fixture("netatalk/TypariumTest Suitcase"))),
              (V{"netatalk/.AppleDouble/TypariumTest Suitcase"}));
    // For a Mac PostScript family the outline file travels along, and so does the sidecar that
    // holds the outline file's own fork.
    EXPECT_EQ(names(ResourceForkSource::companionFiles(TestPaths::fixture("macps-appledouble/TypariumSans.bin"))),
              (V{"macps-appledouble/._TyparSanBol", "macps-appledouble/TyparSanBol"}));
    EXPECT_EQ(names(ResourceForkSource::companionFiles(TestPaths::fixture("TypariumTest.dfont"))), V{});
    EXPECT_TRUE(ResourceForkSource::isSidecarFile(TestPaths::fixture("appledouble/._TypariumTest Suitcase")));
    EXPECT_TRUE(ResourceForkSource::isSidecarFile(TestPaths::fixture("netatalk/.AppleDouble/TypariumTest Suitcase")));
    EXPECT_FALSE(ResourceForkSource::isSidecarFile(TestPaths::fixture("TypariumTest.dfont")));
}

namespace {

// A resource fork of 'POST' resources built field by field: (id, segment kind, text).
ByteVector postFork(const std::vector<std::tuple<int16_t, uint8_t, std::string>> &posts)
{
    TableBytes data;
    std::vector<uint32_t> offsets;
    for (const auto &[id, kind, text] : posts) {
        // Offsets count from the start of the data section and point at the length field. "BIN"
        // takes 4 + 2 + 3 = 9 bytes, so the second resource starts at 9; "one " takes 10, so the
        // third starts at 19.
        offsets.push_back(uint32_t(data.bytes().size()));
        // The length covers the kind byte, the zero byte and the text, but not itself.
        data.u32(uint32_t(text.size() + 2)).u8(kind).u8(0);
        for (char c : text)
            data.u8(uint8_t(c));
    }
    const uint32_t dataLength = uint32_t(data.bytes().size());
    TableBytes map;
    // The map header is 28 bytes long, so the type list begins right behind it at 28. The first 24
    // bytes are filled in by the system at run time and may be zero.
    map.u32(0).u32(0).u32(0).u32(0).u32(0).u16(0).u16(0).u16(28).u16(0xFFFF /*names*/);
    // Counts are stored less one: 0 means one type, and six resources are written as 5. The
    // reference list starts 10 bytes into the type list, just after 2 + 4 + 2 + 2 bytes.
    map.u16(0).u32(fourCC("POST")).u16(uint16_t(posts.size() - 1)).u16(10);
    // Each reference takes 12 bytes. 0xFFFF stands for no name, and the data offset has 24 bits,
    // written as a high byte and a 16-bit rest.
    for (size_t i = 0; i < posts.size(); ++i)
        map.u16(uint16_t(std::get<0>(posts[i]))).u16(0xFFFF).u8(0)
            .u8(uint8_t(offsets[i] >> 16)).u16(uint16_t(offsets[i])).u32(0);
    TableBytes fork;
    // The 16-byte header gives both offsets and then both lengths. The map is placed directly
    // behind the data, so the parts must be joined in that order.
    fork.u32(16).u32(16 + dataLength).u32(dataLength).u32(uint32_t(map.bytes().size()));
    ByteVector out = fork.bytes();
    out.insert(out.end(), data.bytes().begin(), data.bytes().end());
    out.insert(out.end(), map.bytes().begin(), map.bytes().end());
    return out;
}

} // namespace

TEST(ResourceFork, PostSegmentsInIdOrderUntilTheEnd)
{
    // The resources are stored out of order on purpose. By id, 500 is a comment and skipped, 501
    // and 502 join to "one two" with no separator added, 503 is binary, and 504 of kind 5 ends the
    // font, so 505 is never used.
    const ByteVector fork = postFork({{503, 2, "BIN"}, {501, 1, "one "}, {502, 1, "two"},
                                      {504, 5, ""}, {505, 1, "after the end"}, {500, 0, "comment"}});
    auto wrapper = ResourceForkFileWrapper::resourceForkWrapperWithFork(fork, "test", false);
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(std::string(wrapper->POSTASCIIData().begin(), wrapper->POSTASCIIData().end()), "one two");
    EXPECT_EQ(std::string(wrapper->POSTBinaryData().begin(), wrapper->POSTBinaryData().end()), "BIN");
    EXPECT_TRUE(wrapper->sfntDataSet().empty());
    // With the last argument true only sfnt data is wanted, and the same fork reports no POST
    // data.
    auto onlySfnt = ResourceForkFileWrapper::resourceForkWrapperWithFork(fork, "test", true);
    ASSERT_TRUE(onlySfnt);
    EXPECT_FALSE(onlySfnt->hasPOST());
}

} // namespace resourcefork_test

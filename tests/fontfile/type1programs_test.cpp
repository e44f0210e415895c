// Type 1 programs as Linux systems ship them: PFB, PFA and ".t1" files, with or without an
// AFM or PFM beside them, read from the program's clear-text header and checked against
// fontTools.
#include "formats_support.h"
#include "glyphsupport.h"

#include "fontfile/type1.h"
#include "fontfile/formatbytes.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace type1programs_test {

namespace fs = std::filesystem;

namespace {

// What fontTools reads from one program, used as the independent reference. The vertical box edges
// stay in the program's own units, not divided by 1000.
struct T1Names
{
    std::string psName, familyName, fullName;
    double yMin = 0, yMax = 0;
};

// Names and bounding box of each program as fontTools' Type 1 reader sees them.
std::map<std::string, T1Names> fontToolsNames(const std::vector<std::string> &paths)
{
    // The script sits in single quotes for the shell, so it uses double quotes alone for its own
    // strings. A FontBBox lists left, bottom, right and top, hence b[1] and b[3] for the vertical
    // edges.
    std::string command = TestPaths::python() + " -c '"
                          "import sys\n"
                          "from fontTools.t1Lib import T1Font\n"
                          "for p in sys.argv[1:]:\n"
                          "    f = T1Font(p); f.parse(); d = f.font; i = d[\"FontInfo\"]\n"
                          "    b = d[\"FontBBox\"]\n"
                          "    print(p, d[\"FontName\"], i[\"FamilyName\"], i[\"FullName\"],"
                          " b[1], b[3], sep=\"\\t\")\n"
                          "'";
    // The quotes keep a path with spaces together as one argument.
    for (const auto &path : paths)
        command += " '" + path + "'";
    std::map<std::string, T1Names> out;
    FILE *pipe = popen(command.c_str(), "r");
    // An empty map makes the caller's size check fail, so a missing pipe cannot pass for
    // agreement. The same check catches a script that stops early, as its remaining paths print no
    // line.
    if (!pipe)
        return out;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::istringstream line(buffer);
        std::string path, yMin, yMax;
        T1Names names;
        // The fields must be read in the order in which the script prints them. Tabs part them
        // because family and full names contain spaces.
        std::getline(line, path, '\t');
        std::getline(line, names.psName, '\t');
        std::getline(line, names.familyName, '\t');
        std::getline(line, names.fullName, '\t');
        std::getline(line, yMin, '\t');
        std::getline(line, yMax);
        // std::stod throws on text that is no number, so a line without both edges ends the test
        // with an exception.
        names.yMin = std::stod(yMin);
        names.yMax = std::stod(yMax);
        out[path] = names;
    }
    pclose(pipe);
    return out;
}

const std::string kUrwFolder = "/usr/share/fonts/type1/urw-base35";

} // namespace

TEST(Type1Programs, EveryFormWithoutMetricsAgreesWithFontTools)
{
    ScopedTestHome home;
    // A folder of its own keeps the copied programs away from the AFM files installed beside the
    // originals, which would otherwise supply the metrics.
    const std::string bare = freshFolder(home, "bare");
    std::vector<std::string> paths;
    for (const char *name : {"TypariumSans-Bold.pfb", "TypariumSansHex-Bold.pfa",
                             "TypariumSansRaw-Bold.t1"})
        paths.push_back(TestPaths::fixture("type1-forms/") + name);
    // Real files from Debian, alone in a folder without their AFM.
    for (const char *name : {"NimbusSans-Bold.t1", "NimbusRoman-Italic.t1"}) {
        // Each file is added only if it is installed; without them the fixtures are still checked.
        if (fs::exists(kUrwFolder + "/" + name)) {
            fs::copy_file(kUrwFolder + "/" + name, bare + "/" + name);
            paths.push_back(bare + "/" + name);
        }
    }
    const auto expected = fontToolsNames(paths);
    ASSERT_EQ(expected.size(), paths.size());
    for (const auto &path : paths) {
        SCOPED_TRACE(path);
        const auto container = readPath(path);
        ASSERT_TRUE(container);
        ASSERT_EQ(container->count(), 1);
        // The script prints each path as it was given, so the same string finds the entry.
        const T1Names &want = expected.at(path);
        const PureFont &font = *container->pureFonts().front();
        EXPECT_EQ(container->format(), kFormatPostScriptWin);
        EXPECT_EQ(font.psName(), want.psName);
        EXPECT_EQ(font.familyName(), want.familyName);
        EXPECT_EQ(font.fullName(), want.fullName);
        // Metrics from the bounding box; a box edge of 0 leaves the default.
        EXPECT_DOUBLE_EQ(font.ascender(), want.yMax ? std::abs(want.yMax) / 1000 : 0.8);
        // The descender is a positive depth, so the sign of the edge is dropped: a bottom edge of
        // -250 gives 0.25.
        EXPECT_DOUBLE_EQ(font.descender(), want.yMin ? std::abs(want.yMin) / 1000 : 0.2);
    }
}

TEST(Type1Programs, MetricsFilesArePreferredToTheBoundingBox)
{
    // The fixture's AFM gives an ascender of 500; its box says 700.
    const auto withAfm = readPath(TestPaths::fixture("type1-afm/TypariumSans-Bold.t1"));
    ASSERT_TRUE(withAfm);
    EXPECT_EQ(withAfm->psName(), "TypariumSans-Bold");
    // 500 / 1000 gives 0.5. Had the box been used, the result would be 0.7.
    EXPECT_DOUBLE_EQ(withAfm->pureFonts().front()->ascender(), 0.5);

    // The AFM files shipped with these fonts write 0 for both: the box serves.
    const std::string urw = kUrwFolder + "/NimbusSans-Bold.t1";
    // The skip stands after the fixture's checks, so those run on every system.
    if (!fs::exists(urw))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    const auto shipped = readPath(urw);
    ASSERT_TRUE(shipped);
    EXPECT_EQ(shipped->psName(), "NimbusSans-Bold");
    // Neither 0 nor the default of 0.8 may appear here: a 0 in the AFM counts as no value, and the
    // top edge of 1070 gives 1.070.
    EXPECT_DOUBLE_EQ(shipped->pureFonts().front()->ascender(), 1.070);
    EXPECT_DOUBLE_EQ(shipped->pureFonts().front()->descender(), 0.307);
}

// The PFB is the reference: the other two forms must come apart into the same encrypted bytes,
// however each file stores them.
TEST(Type1Programs, EveryFormGivesTheSameProgram)
{
    std::vector<uint8_t> pfbBytes;
    ASSERT_TRUE(formatbytes::readWholeFile(TestPaths::fixture("type1-forms/TypariumSans-Bold.pfb"),
                                           pfbBytes, formatbytes::kMaxFontDataSize));
    Type1::PfbSegments pfb;
    ASSERT_TRUE(Type1::parseProgram(pfbBytes, pfb));
    // Without this, the comparisons below would also hold if every form gave an empty binary part.
    ASSERT_FALSE(pfb.binary.empty());
    for (const char *name : {"TypariumSansHex-Bold.pfa", "TypariumSansRaw-Bold.t1"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(formatbytes::readWholeFile(TestPaths::fixture("type1-forms/") + name, bytes,
                                               formatbytes::kMaxFontDataSize));
        Type1::PfbSegments program;
        ASSERT_TRUE(Type1::parseProgram(bytes, program));
        EXPECT_EQ(program.binary, pfb.binary);
        const std::string ascii(program.ascii.begin(), program.ascii.end());
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with "%!".
        EXPECT_EQ(ascii.rfind("%!", 0), 0u);
        // The clear-text part must reach as far as the operator that starts the encrypted part.
        EXPECT_NE(ascii.find("currentfile eexec"), std::string::npos);
    }
    // Text that is no Type 1 program.
    Type1::PfbSegments none;
    // The second text has the "%!" of any PostScript file, so that mark alone must not make a
    // program.
    for (const std::string text : {"", "%!PS-Adobe-3.0 no program here", "<svg/>"}) {
        EXPECT_FALSE(Type1::parseProgram(std::vector<uint8_t>(text.begin(), text.end()), none))
            << text;
    }
}

TEST(Type1Programs, GlyphAnalysisReadsEveryForm)
{
    const auto pfb = analyseFile(TestPaths::fixture("type1-forms/TypariumSans-Bold.pfb"));
    ASSERT_TRUE(pfb);
    // Two empty character lists would be equal too, so the reference must have found something.
    ASSERT_FALSE(pfb->validCharacters().empty());
    for (const char *name : {"TypariumSansHex-Bold.pfa", "TypariumSansRaw-Bold.t1"}) {
        SCOPED_TRACE(name);
        const auto other = analyseFile(TestPaths::fixture("type1-forms/") + name);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->validCharacters(), pfb->validCharacters());
    }
}

TEST(Type1Programs, HeaderLayoutsGiveTheSameKeys)
{
    struct Case { const char *header; const char *fullName; };
    // The C++ escapes are undone first. In the case with "\\051", the header holds a backslash
    // before a line break, which PostScript drops, then a doubled backslash for one, then octal
    // 51, which is 41 in decimal, the closing parenthesis. Runs of spaces shrink to one, while a
    // line break inside a string stays.
    const Case cases[] = {
        {"%!\n/FullName (Arvenna Bold) readonly def\n", "Arvenna Bold"},
        {"%!\r/FullName (Arvenna Bold) readonly def\r", "Arvenna Bold"},
        {"%!\n \t\t/FullName (Arvenna Bold) readonly def\n", "Arvenna Bold"},
        {"%!\n\t\t/FullName  (Arvenna   Bold) readonly def\n", "Arvenna Bold"},
        {"%!\n/FullName (Arvenna \\(R\\)) readonly def\n", "Arvenna (R)"},
        // A definition that begins with "(" continues the key before it.
        {"%!\n/FullName (Arvenna)\n/(Arvenna Bold) readonly def\n", "Arvenna Bold"},
        // The string as PostScript reads it, to its closing parenthesis: escaped and
        // balanced parentheses are text, what follows the string is not.
        {"%!\n/FullName (\\(URW\\)++ Arvenna \\(R\\)) readonly def\n", "(URW)++ Arvenna (R)"},
        {"%!\n/FullName ((c) Arvenna (nested)) readonly def\n", "(c) Arvenna (nested)"},
        {"%!\n/FullName (Arvenna Bold) readonly def % (a comment\n", "Arvenna Bold"},
        {"%!\n/FullName (Arvenna Bold)readonly def\n/Weight (Bold) def\n", "Arvenna Bold"},
        {"%!\n/FullName (Arv\\\nenna\\\\Bold\\051) readonly def\n", "Arvenna\\Bold)"},
        {"%!\n/FullName\t(Arvenna\nBold) readonly def\n", "Arvenna\nBold"},
        // An unclosed string ends with its definition.
        {"%!\n/FullName (Arvenna Bold\n/Weight (Bold) readonly def\n", "Arvenna Bold"},
    };
    for (const auto &c : cases) {
        std::string text = c.header;
        std::string fullName;
        Type1::processPostData(
            text, true, [](int) { return true; },
            [&](int code, const std::string &value) {
                // Code 4 is the full name. The other keys of a header, such as the weight, are
                // reported too and ignored here.
                if (code == 4)
                    fullName = value;
            });
        EXPECT_EQ(fullName, c.fullName) << c.header;
    }
    // A long unknown key continued many times over stays unknown.
    std::string hostile = "%!\n/" + std::string(200000, 'A');
    // Adds 500,000 characters to a key of 200,000. Copying the whole key at each continuation
    // would move some 20 billion bytes, so the work per continuation has to stay small.
    for (int i = 0; i < 100000; ++i)
        hostile += "\n/(x)";
    EXPECT_EQ(Type1::processPostData(
                  hostile, true, [](int) { return true; }, [](int, const std::string &) {}),
              0);
    // A header of a million tabs: no key, no face.
    const std::string finding = (fs::path(TestPaths::sourceFixture("fuzz")) / "findings"
                                 / "hang-pfb-header-tabs-1M.pfb").string();
    // A missing file would give no container either, so the next check means something only if
    // this one is there.
    ASSERT_TRUE(fs::exists(finding));
    EXPECT_EQ(readPath(finding), nullptr);
}

} // namespace type1programs_test

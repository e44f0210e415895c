// The fonts of a document's text layers, read from the file the way the host is about to
// open it: well-formed documents, the ways writers differ, and damaged files.
#include "psdparser.h"
#include "psdwriter.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace psdparser_test {

using TPX::Photoshop::PSDParser;
namespace W = PsdWriter;

namespace {

using Names = std::vector<std::string>;

// Expects parseBytes to succeed, which holds for damaged and cut documents too: damage within a
// document goes into errors, and only input that is no document gives false. The path is empty
// because the bytes are handed over directly.
PSDParser parsed(const std::string &bytes)
{
    PSDParser parser("");
    EXPECT_TRUE(parser.parseBytes(bytes.data(), bytes.size()));
    return parser;
}

// Ends every entry with a line feed, the last one included, which is also how the output of the
// outside reader is compared below.
std::string joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// Takes the names as the exact bytes to be stored, so a test can choose the encoding itself or
// make it faulty.
W::Layer rawNamesLayer(const Names &rawNames, const std::vector<int> &indices)
{
    W::Layer layer;
    layer.blocks.push_back({"TySh", W::typeToolBlock(W::engineData(rawNames, indices))});
    return layer;
}

} // namespace

TEST(PsdParser, FontsOfWellFormedDocuments)
{
    struct Case
    {
        const char *what;
        W::Document document;
        Names fonts;
    };
    // The count field of a layer section may be negative; its absolute value is the number of
    // layers, so three layers are still expected.
    W::Document negative;
    negative.negativeCount = true;
    negative.layers = {W::textLayer("a", {"Alpha-Bold"}), W::textLayer("b", {"Beta"}), W::textLayer("c", {"Gamma"})};
    W::Document shared;
    // The layer without text in the middle checks that the reader finds its way to the next one,
    // and the repeated Sans-Bold that a name is listed once.
    shared.layers = {W::textLayer("one", {"Sans-Bold"}), W::Layer{}, W::textLayer("two", {"Sans-Bold", "Serif"})};
    W::Document chosen;
    // The runs use entries 0, 2 and 0 again: "First" and "Third" are reported once each and
    // "Second", though in the font set, is not.
    chosen.layers = {W::textLayer("t", {"First", "Second", "Third"}, {0, 2, 0})};
    W::Document names;
    W::Layer oddName = W::textLayer("Title", {"Odd"}); // length 5: padded
    W::Layer emptyName = W::textLayer("", {"Empty"});
    names.layers = {oddName, emptyName};
    W::Document large;
    // Version 2 is the layout for large documents, in which several length fields are wider.
    large.version = 2;
    large.layers = {W::textLayer("big", {"Large-Regular"})};
    // A block whose length takes 8 bytes in this layout, before the text.
    large.layers[0].blocks.insert(large.layers[0].blocks.begin(), W::Block{"Lr16", "16-bit"});
    W::Document plain;
    plain.layers = {W::Layer{}, W::Layer{}};
    plain.layers[1].noExtraData = true;

    // The expected names are in sorted order, not layer order: "Empty" comes before "Odd" although
    // its layer is the second.
    const Case cases[] = {
        {"no layers", W::Document{}, {}},
        {"negative layer count", negative, {"Alpha-Bold", "Beta", "Gamma"}},
        {"a font in two layers counts once", shared, {"Sans-Bold", "Serif"}},
        {"only the indices the runs use", chosen, {"First", "Third"}},
        {"padded and empty layer names", names, {"Empty", "Odd"}},
        {"large document layout", large, {"Large-Regular"}},
        {"layers without text", plain, {}},
    };
    for (const Case &c : cases) {
        const PSDParser parser = parsed(W::write(c.document));
        EXPECT_EQ(parser.fontNames, c.fonts) << c.what;
        EXPECT_TRUE(parser.errors.empty()) << c.what << ": " << joined(parser.errors);
        // Layers without text count here too, such as the two of the last case.
        EXPECT_EQ(parser.layerCount, c.document.layers.size()) << c.what;
    }
}

TEST(PsdParser, NameEncodings)
{
    struct Case
    {
        const char *what;
        std::string raw;
        std::string name;
    };
    // Texts with zero bytes need an explicit length, or the string would end at the first zero.
    // The literal after "\xFF\xFE" is split off because the escape would otherwise take in the "A"
    // as a hex digit.
    const Case cases[] = {
        {"UTF-16 big-endian", W::utf16be(u"Caf\u00e9Sans"), "Caf\u00e9Sans"},
        {"UTF-16 little-endian", std::string("\xFF\xFE" "A\0b\0", 6), "Ab"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" "Mark-Bold", "Mark-Bold"},
        {"plain bytes", "Plain-Italic", "Plain-Italic"},
        // U+010A holds the byte of a line feed; U+0029 and U+005C are the string's own
        // delimiter and escape.
        {"UTF-16 with delimiter bytes", W::utf16be(u"A\u010A(b)\\"), "A\u010A(b)\\"},
        {"unpaired surrogate", W::utf16be(u"X\xD800Y"), "X\xEF\xBF\xBDY"},
        {"odd last byte dropped", W::utf16be(u"Ok") + "\x41", "Ok"},
    };
    for (const Case &c : cases) {
        W::Document document;
        document.layers = {rawNamesLayer({c.raw}, {0})};
        const PSDParser parser = parsed(W::write(document));
        EXPECT_EQ(parser.fontNames, Names{c.name}) << c.what;
    }
}

// A damaged layer costs its own fonts only; the other layers still count.
TEST(PsdParser, DamagedLayersKeepTheOthers)
{
    W::Document document;
    W::Layer noFontSet;
    // The last two arguments choose whether the style runs and the font set are written: here runs
    // without a set, in the next layer a set without runs.
    noFontSet.blocks.push_back({"TySh", W::typeToolBlock(W::engineData({W::ascii16("Lost")}, {0}, true, false))});
    W::Layer noStyleRun;
    noStyleRun.blocks.push_back({"TySh", W::typeToolBlock(W::engineData({W::ascii16("Lost")}, {0}, false, true))});
    // Entries 0 and 1 are good and must survive the bad ones beside them. Index 7 lies outside a
    // set of two names.
    W::Layer badIndex = rawNamesLayer({W::ascii16("Kept"), W::ascii16("AlsoKept")}, {0, 7, 1});
    {
        std::string engine = W::engineData({W::ascii16("Kept"), W::ascii16("AlsoKept")}, {0, 7, 1, 5});
        // Index 5 occurs nowhere else in the runs, so the search hits the intended spot. The
        // twelve digits put in its place do not fit a 32-bit integer, so the reader has to cope
        // with a number it cannot convert.
        engine.replace(engine.find("/Font 5"), 7, "/Font 123456789012");
        badIndex.blocks[0].data = W::typeToolBlock(engine);
    }
    W::Layer badBlock;
    // "XXXX" stands where a tagged block's signature belongs. The rest of the block is plausible,
    // so only the signature can give it away.
    badBlock.rawExtra = std::string(8, '\0') + std::string("\0\0\0\0", 4) + "XXXXTySh" + std::string("\0\0\0\4abcd", 8);
    W::Layer overlong = W::textLayer("x", {"Lost"});
    // The extra data is written properly first and then damaged in one byte, so that the reader
    // gets as far as the block and stops at its length.
    overlong.rawExtra = W::layerExtra(overlong, 1);
    overlong.rawExtra[overlong.rawExtra.size() - overlong.blocks[0].data.size() - 2] = '\x7f'; // its length
    document.layers = {W::textLayer("a", {"First"}), noFontSet, noStyleRun, badIndex, badBlock, overlong,
                       W::textLayer("z", {"Last"})};

    const PSDParser parser = parsed(W::write(document));
    // "Lost" is the name used in three of the damaged layers and must not appear, while the last
    // layer, behind all the damage, must.
    EXPECT_EQ(parser.fontNames, (Names{"AlsoKept", "First", "Kept", "Last"}));
    const std::string errors = joined(parser.errors);
    // Messages number layers from 1: badIndex is the fourth entry of the list and is reported as
    // layer 4, once for each bad index.
    for (const char *expected : {"layer 2: the text has no font set", "layer 3: the text has no style runs",
                                 "layer 4: a style run names font 7 of a font set of 2",
                                 "layer 4: a style run names the font '123456789012'", "layer 5: a tagged block has no signature",
                                 "layer 6: a length runs past"})
        EXPECT_NE(errors.find(expected), std::string::npos) << expected << " in\n" << errors;
    // Damaged layers are counted as well.
    EXPECT_EQ(parser.layerCount, 7u);
}

// Writers differ in layout: everything on one line, brackets right after values, and stray
// closing parentheses all read the same.
TEST(PsdParser, EngineDataLayouts)
{
    struct Case
    {
        const char *what;
        std::string engine;
        std::set<std::string> fonts;
    };
    // Font numbers count from 0, so "/Font 1" in the first case picks B. In the case with a key
    // inside a string, reading that text as structure would bring in font 5, which the set of one
    // name does not have.
    const Case cases[] = {
        {"one line", "<</EngineDict<</StyleRun<</RunArray[<</StyleSheet<</StyleSheetData<</Font 1>>>>>>]>>>>"
                     "/ResourceDict<</FontSet[<</Name(A)>><</Name(B)>>]>>>>",
         {"B"}},
        {"value before a bracket", "<< /StyleRun << /Font 0>> >> /FontSet [ << /Name (First) >> ]", {"First"}},
        {"stray parenthesis", "<< /StyleRun << ) /Font 0 >> /FontSet [ << /Name (X) >> ] >>", {"X"}},
        {"key inside a string is no key", "<< /Text (/StyleRun << /Font 5 >>) /StyleRun << /Font 0 >> /FontSet [ << /Name (Y) >> ] >>", {"Y"}},
        {"names in nested parentheses", "<< /StyleRun << /Font 0 >> /FontSet [ << /Name (Sans (Bold)) >> ] >>", {"Sans (Bold)"}},
    };
    for (const Case &c : cases) {
        // Has to stay empty: these layouts are valid variations, and even the stray parenthesis is
        // passed over without a message.
        std::vector<std::string> problems;
        EXPECT_EQ(PSDParser::fontsOfEngineData(c.engine, problems), c.fonts) << c.what;
        EXPECT_TRUE(problems.empty()) << c.what << ": " << joined(problems);
    }
}

TEST(PsdParser, FilesThatAreNoDocuments)
{
    // The files live under HOME, which has to be set, since a std::string cannot be made from a
    // null pointer.
    PSDParser missing(std::string(std::getenv("HOME")) + "/nothing.psd");
    EXPECT_FALSE(missing.parse());
    EXPECT_NE(joined(missing.errors).find("cannot open"), std::string::npos);

    // On Linux a directory can often be opened like a file and fails only on reading, so this
    // takes another path than the missing file.
    PSDParser folder(std::string(std::getenv("HOME")));
    EXPECT_FALSE(folder.parse());

    // Another file type, an input shorter than the signature, and a right signature with version
    // 3, where only 1 and 2 exist. The 40 zero bytes make the last one longer than a header, so it
    // is not refused for its length.
    for (const std::string &bytes : {std::string("\xFF\xD8\xFF\xE0 a picture", 14), std::string("8BP"),
                                     std::string("8BPS\0\3", 6) + std::string(40, '\0')}) {
        PSDParser parser("");
        EXPECT_FALSE(parser.parseBytes(bytes.data(), bytes.size()));
        EXPECT_TRUE(parser.fontNames.empty());
        EXPECT_FALSE(parser.errors.empty());
    }
}

// A file cut short keeps the fonts of the layers before the cut and says where it ended.
TEST(PsdParser, TruncatedFiles)
{
    W::Document document;
    document.layers = {W::textLayer("a", {"First"}), W::textLayer("b", {"Second"})};
    const std::string whole = W::write(document);
    // Each layer record holds this blend mode signature and key, so the second hit lies in the
    // second layer's record.
    const size_t second = whole.find("8BIMnorm", whole.find("8BIMnorm") + 1);
    ASSERT_NE(second, std::string::npos);

    // Twenty bytes further is still inside that layer, so its text is lost while the first layer
    // has been read whole.
    const PSDParser cut = parsed(whole.substr(0, second + 20));
    EXPECT_EQ(cut.fontNames, Names{"First"});
    EXPECT_NE(joined(cut.errors).find("runs past"), std::string::npos) << joined(cut.errors);

    // Everything up to the end of the layer records, nothing after them: the records reach
    // the end of the file and are read whole.
    W::Document bare = document;
    // Without the global mask and without image bytes, hardly anything follows the records, and
    // cutting two bytes off leaves them at the very end.
    bare.globalMask = false;
    for (W::Layer &layer : bare.layers)
        layer.channelBytes = 0;
    std::string records = W::write(bare);
    records.resize(records.size() - 2);
    const PSDParser exact = parsed(records);
    EXPECT_EQ(exact.fontNames, (Names{"First", "Second"})) << joined(exact.errors);

    // Header only.
    const PSDParser header = parsed(whole.substr(0, 30));
    EXPECT_TRUE(header.fontNames.empty());
    EXPECT_FALSE(header.errors.empty());
}

TEST(PsdParser, ReadsFromDisk)
{
    W::Document document;
    document.layers = {W::textLayer("a", {"Disk-Regular"})};
    document.layers[0].channelBytes = 300000; // image data the reader passes over
    const std::string path = std::string(std::getenv("HOME")) + "/fonts.psd";
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before the parser opens it.
    std::ofstream(path, std::ios::binary) << W::write(document);
    PSDParser parser(path);
    EXPECT_TRUE(parser.parse());
    EXPECT_EQ(parser.fontNames, Names{"Disk-Regular"});
    EXPECT_EQ(parser.textLayerCount, 1u);
}

// An independent reader sees the documents the test writer makes the same way.
TEST(PsdParser, AgreesWithAnIndependentReader)
{
    if (!TestProbe::pythonHasModule("psd_tools"))
        GTEST_SKIP() << "python3-psd-tools is not installed";
    W::Document document;
    // The runs use only entries 0 and 1, so "Unused" must be missing from both readers' lists.
    document.layers = {W::textLayer("Title", {"Sans-Bold", "Serif-Italic", "Unused"}, {0, 1}), W::Layer{},
                       W::textLayer("Body", {"Caf\xC3\xA9-Regular"}), rawNamesLayer({W::utf16be(u"Paren(s)")}, {0})};
    document.layers[1].name = "Picture";
    const std::string path = std::string(std::getenv("HOME")) + "/oracle.psd";
    std::ofstream(path, std::ios::binary) << W::write(document);

    const std::string command = TestPaths::python() + " " + TestPaths::testSource("photoshop/psdfonts.py") + " " + path;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    // The output is read to its end before pclose, which waits for the script: closed earlier, the
    // script could fail while still writing.
    while (size_t got = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    ASSERT_EQ(pclose(pipe), 0) << output;

    PSDParser parser(path);
    ASSERT_TRUE(parser.parse());
    // Compares names, order and line ends at once: the script has to print one name per line in
    // the parser's sorted order.
    EXPECT_EQ(output, joined(parser.fontNames));
    // Sans-Bold, Serif-Italic, the accented name and the one with parentheses. Without this count
    // two empty lists would agree as well.
    EXPECT_EQ(parser.fontNames.size(), 4u);
}

} // namespace psdparser_test

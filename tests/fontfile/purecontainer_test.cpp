// The parse records: name-slot priorities, metrics rules, styles, family names, format codes,
// the format filter and the order of faces.
#include "fontfile/fontformatfilter.h"
#include "fontfile/macroman.h"
#include "fontfile/purecontainer.h"
#include "fontfile/bytereader.h"

#include <gtest/gtest.h>

namespace purecontainer_test {

using fontfile::fourCC;

namespace {
// Starts a face and stores its PostScript name as name ID 6 from a Windows record (platform 3).
// Values set afterwards go to this face until the next prepareForNewFont, so tests add the family
// or the broken state right after this call.
PureFont &faceNamed(PureContainer &c, const std::string &psName)
{
    PureFont &font = c.prepareForNewFont();
    c.setValue(psName, 6, 3);
    return font;
}
} // namespace

// A true answer from filterOutFormat means the format is excluded. Setting 0, 13 or -1 must be
// ignored rather than touch a neighbouring flag.
TEST(FontFormatFilter, OnlyCodesOneToTwelveHaveFlags)
{
    FontFormatFilter filter = FontFormatFilter::emptyFormatFilter();
    for (int code : {0, 13, -1}) {
        filter.setFormat(code, true);
        EXPECT_FALSE(filter.filterOutFormat(code));
    }
    for (int code = 1; code <= 12; ++code) {
        // The same filter is kept through the loop, so asking before setting also proves that code
        // n did not switch on code n + 1.
        EXPECT_FALSE(filter.filterOutFormat(code));
        filter.setFormat(code, true);
        EXPECT_TRUE(filter.filterOutFormat(code)) << code;
    }
}

// The arguments after the text are the name ID and the platform: 0 Unicode, 1 Macintosh, 3
// Windows. valueNeededForNameID tells whether such a record would still improve its slot, which is
// why it is asked before setValue.
TEST(PureContainer, NameSlotPriorities)
{
    PureContainer c("/fonts/Sample.ttf");
    PureFont &font = c.prepareForNewFont();

    // Macintosh face names beat Unicode ones.
    ASSERT_TRUE(c.valueNeededForNameID(1, 1));
    c.setValue("Mac Family", 1, 1);
    EXPECT_FALSE(c.valueNeededForNameID(1, 0));
    // Unicode copyright beats Windows; Windows does not replace it, Unicode replaces Windows.
    c.setValue("Unicode (c)", 0, 0);
    EXPECT_FALSE(c.valueNeededForNameID(0, 3));
    PureContainer d("/fonts/Other.ttf");
    d.setValue("Windows (c)", 0, 3);
    ASSERT_TRUE(d.valueNeededForNameID(0, 0));
    d.setValue("Unicode (c)", 0, 0);
    EXPECT_EQ(d.copyright(), "Unicode (c)");

    // A Windows family goes only to the Windows family slot; the first of equal rank wins.
    ASSERT_TRUE(c.valueNeededForNameID(1, 3));
    c.setValue("Win Family", 1, 3);
    EXPECT_FALSE(c.valueNeededForNameID(1, 3));
    EXPECT_EQ(font.familyName(), "Mac Family");
    EXPECT_EQ(c.windowsFamilyName(), "Win Family");

    // Codes 99, 101, 102 are always needed; other codes above 14 never.
    EXPECT_TRUE(c.valueNeededForNameID(99, 7));
    EXPECT_TRUE(c.valueNeededForNameID(101, 1));
    EXPECT_FALSE(c.valueNeededForNameID(15, 0));
    EXPECT_FALSE(c.valueNeededForNameID(25, 3));
}

TEST(PureContainer, NewFaceResetsFaceSlotsOnly)
{
    PureContainer c("/fonts/Pair.ttc");
    faceNamed(c, "First-Regular");
    c.setValue("First", 1, 1);
    c.setValue("(c) One", 0, 0);
    PureFont &second = c.prepareForNewFont();
    EXPECT_TRUE(c.valueNeededForNameID(1, 0)); // face slot starts empty
    EXPECT_TRUE(c.valueNeededForNameID(6, 3));
    EXPECT_FALSE(c.valueNeededForNameID(0, 3)); // copyright priority inherited
    EXPECT_EQ(second.familyName(), "");

    // A face named only by Windows records has that family; the second face of a collection
    // has its own, while the container keeps the first face's.
    c.setValue("Second Windows", 1, 3);
    EXPECT_EQ(second.familyName(), "Second Windows");
    PureFont &third = c.prepareForNewFont();
    ASSERT_TRUE(c.valueNeededForNameID(1, 3));
    c.setValue("Third Windows", 1, 3);
    EXPECT_FALSE(c.valueNeededForNameID(1, 3));
    EXPECT_EQ(third.familyName(), "Third Windows");
    // "First-Regular" had only a Macintosh family, so the first Windows family the container met
    // is the second face's, and the third face's does not replace it.
    EXPECT_EQ(c.windowsFamilyName(), "Second Windows");
    c.setValue("Third", 1, 0); // any other record wins over the Windows one
    EXPECT_EQ(third.familyName(), "Third");
}

// Faces are weeded out by finish(), judged by the cleaned name: "(/)" has three characters but
// loses them all. Of four prepared faces one is left.
TEST(PureContainer, FacesWithoutPsNameAreDropped)
{
    PureContainer c("/fonts/Sample.ttf");
    c.prepareForNewFont();                // no name at all
    faceNamed(c, "X");                    // one character
    faceNamed(c, "(/)");                  // nothing left once cleaned
    faceNamed(c, "Good-Name");
    c.finish();
    ASSERT_EQ(c.count(), 1);
    EXPECT_EQ(c.pureFonts().front()->psName(), "Good-Name");

    PureContainer empty("/fonts/Empty.ttf");
    empty.prepareForNewFont();
    empty.finish();
    EXPECT_EQ(empty.count(), 0);
}

TEST(PureFont, PsNameIsCleaned)
{
    // The parentheses, the slash, the percent sign and both UTF-8 bytes of the accented letter go,
    // while the space stays.
    PureFont font("/x/Font.ttf", nullptr);
    font.setPsName("My(Font)/Bold% Caf\xc3\xa9");
    EXPECT_EQ(font.psName(), "MyFontBold Caf");
    EXPECT_EQ(font.fileName(), "Font.ttf");
    EXPECT_EQ(font.fullName(), "MyFontBold Caf"); // no full name: the PostScript name
}

TEST(PureFont, AscenderPriorities)
{
    PureContainer c("/fonts/Sample.ttf");
    PureFont &font = c.prepareForNewFont();
    // With the flag false the first value holds, so 850 does not replace 800. With the flag true a
    // value replaces it, except 0, which counts as not given.
    font.setAscender(800, false);
    font.setAscender(850, false);
    EXPECT_EQ(font.rawAscender(), 800);
    font.setAscender(900, true);
    EXPECT_EQ(font.rawAscender(), 900);
    font.setAscender(0, true);
    EXPECT_EQ(font.rawAscender(), 900);
    font.setDescender(-200, false);
    font.setUnitsPerEm(2000);
    // Raw values are divided by the units per em: 900 / 2000 = 0.45 and 200 / 2000 = 0.1. The
    // descender comes out positive although it was set as -200.
    EXPECT_DOUBLE_EQ(font.ascender(), 0.45);
    EXPECT_DOUBLE_EQ(font.descender(), 0.1);
}

TEST(PureFont, MetricsWithoutUnitsPerEmFallBack)
{
    PureContainer c("/fonts/Sample");
    PureFont &font = c.prepareForNewFont();
    font.setAscender(800, true);
    c.setContainerAscender(3072);
    c.setContainerDescender(-1024);
    // The 1000 reported here is only a default. The ascender does not scale by it, which would
    // give 0.8, but takes the container's values: 3072 / 4096 = 0.75 and 1024 / 4096 = 0.25.
    EXPECT_EQ(font.unitsPerEm(), 1000);
    EXPECT_DOUBLE_EQ(font.ascender(), 0.75); // the container, not 800 / 1000
    EXPECT_DOUBLE_EQ(font.descender(), 0.25);
    EXPECT_TRUE(c.hasValidContainerAscenderOrDescender());

    font.setBitmapAscender(0.0, 0.0); // both 0: not set
    EXPECT_FALSE(font.hasBitmapAscenderAndDescender());
    // Bitmap metrics go before the container's, and the descender again loses its sign.
    font.setBitmapAscender(0.8, -0.2);
    font.setBitmapAscender(0.5, 0.5); // once set it stays
    EXPECT_DOUBLE_EQ(font.ascender(), 0.8);
    EXPECT_DOUBLE_EQ(font.descender(), 0.2);
}

TEST(PureFont, StyleWithItalicAngle)
{
    struct Case { const char *style; int64_t angle; const char *expected; };
    // Any nonzero angle means italic, whatever its sign. "Bold" is kept in front of "Italic", but
    // "Medium" is replaced by it, and with angle 0 the style stays as it was set.
    const Case cases[] = {
        {"Bold", -12, "Bold Italic"}, {"Medium", -12, "Italic"}, {nullptr, 0, ""},
        {nullptr, 9, "Italic"}, {"Regular", 0, "Regular"}};
    for (const auto &k : cases) {
        PureFont font("/a.pfb", nullptr);
        if (k.style)
            font.setStyle(k.style);
        font.setItalicAngle(k.angle);
        EXPECT_EQ(font.style(), k.expected);
    }
}

TEST(PureContainer, FamilyNameAndSingleFaceTexts)
{
    PureContainer c("/fonts/Family Pack.otf");
    faceNamed(c, "Fam-A");
    c.setValue("A", 1, 1);
    // This face gets no family at all. It does not spoil the agreement of the other two, so the
    // container still answers "A".
    faceNamed(c, "Fam-B");
    faceNamed(c, "Fam-C");
    c.setValue("A", 1, 1);
    c.finish();
    EXPECT_EQ(c.familyName(), "A");
    // With three faces there is no single PostScript name to report, so the text is empty, while
    // the full name falls back to the file name without folder and extension.
    EXPECT_EQ(c.psName(), "");
    EXPECT_EQ(c.style(), "");
    EXPECT_EQ(c.uniqueName(), "");
    EXPECT_EQ(c.fullName(), "Family Pack");

    // Two different families leave the container without one.
    PureContainer d("/fonts/Two.ttf");
    faceNamed(d, "One-A");
    d.setValue("A", 1, 1);
    faceNamed(d, "One-B");
    d.setValue("B", 1, 1);
    d.finish();
    EXPECT_EQ(d.familyName(), "");

    PureContainer single("/fonts/Single.ttf");
    faceNamed(single, "Single-Regular");
    single.setValue("Win Family", 1, 3);
    single.finish();
    EXPECT_EQ(single.familyName(), "Win Family");
    EXPECT_EQ(single.psName(), "Single-Regular");
}

TEST(PureContainer, FaceOrder)
{
    PureContainer c("/fonts/Family.dfont");
    faceNamed(c, "Name10");
    faceNamed(c, "Broken1");
    // This marks the face started last, so it has to stand before "name9" is added. The container
    // counts as broken too.
    c.setIsBroken(BrokenReason::TablesPastEnd);
    faceNamed(c, "name9");
    c.finish();
    std::vector<std::string> order;
    for (const auto &f : c.pureFonts())
        order.push_back(f->psName());
    // Case is ignored and digits compare as numbers: 9 comes before 10, where plain byte order
    // would put "Name10" first. Broken faces go last, although "Broken1" would otherwise lead.
    EXPECT_EQ(order, (std::vector<std::string>{"name9", "Name10", "Broken1"}));
    EXPECT_TRUE(c.isBroken());

    PureContainer ttc("/fonts/Family.ttc");
    // A collection keeps the order of its file, since faces are addressed by position there;
    // sorting would put "Alpha" first.
    ttc.setSfntScalerType(fourCC("ttcf"));
    faceNamed(ttc, "Zed");
    faceNamed(ttc, "Alpha");
    ttc.finish();
    EXPECT_EQ(ttc.pureFonts().front()->psName(), "Zed");
    EXPECT_EQ(ttc.fontWithPsName("Alpha"), ttc.pureFonts().back().get());
    EXPECT_EQ(ttc.fontWithPsName("alpha"), nullptr);
}

TEST(PureContainer, FormatCodes)
{
    struct Case { const char *path; uint32_t scaler; int32_t preset; bool cff, layout, aat, sfntFork; int32_t expected; };
    const uint32_t tt = 0x00010000;
    // Rows differing in one flag show which evidence wins: layout tables beat AAT tables (4, not
    // 7), CFF turns a collection from 8 into 3 but leaves a .ttf at 5, and a file without
    // extension is 1 or 2 depending on the sfnt fork. The extension is matched without regard to
    // case.
    const Case cases[] = {
        {"/a.ttf", tt, 0, false, false, false, false, 5},
        {"/a.ttf", fourCC("true"), 0, false, false, true, false, 7},
        {"/a.ttf", tt, 0, false, true, true, false, 4},
        {"/a.otf", fourCC("OTTO"), 0, true, true, false, false, 3},
        {"/a.ttc", fourCC("ttcf"), 0, false, true, false, false, 8},
        {"/a.ttc", fourCC("ttcf"), 0, true, true, false, false, 3}, // faces with CFF outlines
        {"/a.DFONT", 0, 0, false, false, false, true, 6},
        {"/Suitcase", 0, 0, false, false, false, true, 1},
        {"/Suitcase", 0, 0, false, false, false, false, 2},
        {"/a.ttf", tt, 0, true, true, false, false, 5}, // CFF in a TrueType file
        {"/a.woff", fourCC("wOFF"), 10, false, false, false, false, 10},
    };
    for (const auto &k : cases) {
        PureContainer c(k.path);
        c.setSfntScalerType(k.scaler);
        // A preset of 0 leaves the code to be worked out from the other facts; 10 is returned as
        // given.
        c.setPredefinedFormat(k.preset);
        if (k.cff) c.setExistsCFF();
        if (k.layout) c.setExistsTTOTTable();
        if (k.aat) c.setExistsAATTable();
        if (k.sfntFork) c.setExistsSFNTFork();
        EXPECT_EQ(c.format(), k.expected) << k.path;
    }
    EXPECT_EQ(formatDisplayName(4), "OpenType (TrueType Flavored)");
    EXPECT_EQ(formatDisplayName(13), "Unknown");
}

TEST(PureContainer, DescriptionShortensTexts)
{
    PureContainer c("/fonts/Sample.ttf");
    faceNamed(c, "Sample-Regular");
    // 120 characters are cut to 100 and marked with " ...". The line break in the license must
    // appear as a backslash and an n, so that each text stays on one line.
    c.setValue(std::string(120, 'x'), 0, 0);
    c.setValue("line\nbreak", 13, 0);
    c.setVendorID(fourCC("TYPR"));
    c.finish();
    const std::string text = c.description();
    EXPECT_NE(text.find("\t_copyright: \t\t" + std::string(100, 'x') + " ...\n"), std::string::npos);
    EXPECT_NE(text.find("\t_license: \t\tline\\nbreak\n"), std::string::npos);
    EXPECT_NE(text.find("\t_vendorID: \t\t'TYPR'\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t_psName: \tSample-Regular\n"), std::string::npos);
}

TEST(MacRoman, HighHalfAndEuro)
{
    // One byte becomes one to three: 0x80 is C3 84, 0xA5 is E2 80 A2. 0xDB must give the euro
    // sign, not the older currency sign, and 0xF0 the Apple logo at the private code point U+F8FF.
    const uint8_t bytes[] = {'A', 0x80, 0xDB, 0xA5, 0xF0, 0xFF};
    EXPECT_EQ(fontfile::macRomanToUtf8(std::span<const uint8_t>(bytes)),
              "A\xC3\x84\xE2\x82\xAC\xE2\x80\xA2\xEF\xA3\xBF\xCB\x87");
}

} // namespace purecontainer_test

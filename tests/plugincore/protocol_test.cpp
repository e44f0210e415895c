// The typed message model: font checks of the records, merging replies into requests, and
// reading font elements.
#include "fontrecords.h"
#include "korvel.h"
#include "tpxprotocol.h"
#include "xmlparser.h"

#include <gtest/gtest.h>

namespace protocol_test {

using namespace TpxProtocol;

namespace {

// Gives the message of a Korvel::Exception, or an empty string when the action succeeds.
// Exceptions of other types pass through and fail the test.
std::string thrown(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Korvel::Exception &e) {
        return e.message();
    }
    return {};
}

// Makes the font element the document's root and reads it directly, with no schema involved. What
// these tests see refused is therefore refused by parseFont itself.
Font parsedFont(const std::string &xml)
{
    auto parser = Korvel::IXmlParser::getInstance("LibXmlParser");
    parser->parseString(xml);
    return HandlerHelpers::parseFont(parser->getRootNode());
}

} // namespace

TEST(MessageModel, TypesAndBooleans)
{
    // Turning a number into text never throws here: the unknown 7 becomes "error". The other
    // direction is strict and case-sensitive, so "ot_t1" throws.
    EXPECT_EQ(Font::typeToString(7), "error");
    EXPECT_EQ(Font::typeToString(4), "all");
    EXPECT_EQ(Font::stringToType("OT_T1"), Font::OT_T1);
    EXPECT_EQ(thrown([] { Font::stringToType("ot_t1"); }), "could not parse <font><type>ot_t1</type>...");
    for (const char *yes : {"true", "1"})
        EXPECT_TRUE(HandlerHelpers::parseBoolean(yes));
    // Text other than the accepted forms reads as false instead of raising an error, even "TRUE"
    // and the empty string.
    for (const char *no : {"TRUE", "yes", "0", ""})
        EXPECT_FALSE(HandlerHelpers::parseBoolean(no));
}

TEST(MessageModel, RecordsCheckTheirFonts)
{
    // Each row builds one record and names the expected message, empty for a record that is
    // accepted. Rows with several faults also pin the order of the checks: an empty psName is
    // reported before an empty syncID, and in a font reply the type 'all' before both. An
    // activation reply needs just the syncID, and a buy reply accepts a blank font.
    const struct
    {
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {[] { FontRequest(false, {font("", "")}, "8BIM", "TPS9"); }, "psName must contain at least one character"},
        {[] { ShowRequest(false, {font("", "A")}); }, "syncID must contain at least one character"},
        {[] { FontReply(true, {font("", "")}); }, "type of font must not be 'all' in Replies"},
        {[] { ShowReply({font("1", "A", Font::TT)}); }, ""},
        {[] { ActivationReply({font("1", "")}); }, ""},
        {[] { ActivationReply({font("", "A")}); }, "syncID must contain at least one character"},
        {[] { BuyReply{Font()}; }, ""},
        {[] { BuyRequest(font("1", "")); }, "psName must contain at least one character"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(thrown(c.make), c.message) << c.message;

    // Setting a list is all or nothing: font "3" has no psName, so the valid font "2" is not taken
    // either and the old list stays.
    ActivationRequest request({font("1", "A")});
    EXPECT_FALSE(thrown([&] { request.setFontList({font("2", "B"), font("3", "")}); }).empty());
    ASSERT_EQ(request.fontList().size(), 1u);
    EXPECT_EQ(request.fontList().front().psName, "A");
}

TEST(MessageModel, MergesPairBySyncIdInByteOrder)
{
    // Carries values from before the request, to show which ones a reply replaces: fontInfos is
    // overwritten, with a warning, and handled is kept.
    Font asked = font("10", "Ten");
    asked.fontInfos = {{"1", "old"}};
    asked.handled = true;
    const FontRequest request(false, {font("9", "Nine"), asked}, "8BIM", "TPS9");
    Font nine = font("9", "Nine-Bold", Font::TT);
    nine.count = 2;
    nine.fontInfos = {{"4", "\"Nine\", TT - Set"}};
    Font ten = font("10", "Ten", Font::OT_TT);
    ten.isActive = true;
    testing::internal::CaptureStderr();
    const FontList merged = request.mergeFontsInReply(FontReply(true, {nine, ten}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: overwriting non-empty request fontInfos!\n");
    ASSERT_EQ(merged.size(), 2u);
    // Sync ids compare as text, so "10" comes before "9" although the request lists "9" first.
    EXPECT_EQ(merged.front().syncID, "10");
    EXPECT_TRUE(merged.front().isActive);
    // The reply's empty list replaces the old entry; the two are not joined.
    EXPECT_TRUE(merged.front().fontInfos.empty());
    EXPECT_TRUE(merged.front().handled); // not part of a font reply
    EXPECT_EQ(merged.back().psName, "Nine-Bold");
    EXPECT_EQ(merged.back().count, 2u);

    EXPECT_EQ(thrown([&] { request.mergeFontsInReply(FontReply(true, {nine})); }),
              "number of fonts in reply does not match number of fonts in request");
    // The counts agree at two, so the pairing itself fails: the request's "10" has no partner, and
    // the message names that id and not the surplus "11".
    EXPECT_EQ(thrown([&] { request.mergeFontsInReply(FontReply(true, {nine, font("11", "X", 1)})); }),
              "could not find syncID '10' from request in reply");
    // Again two fonts against two, so the count alone would not notice that "9" comes twice.
    EXPECT_EQ(thrown([&] { request.mergeFontsInReply(FontReply(true, {nine, nine})); }),
              "got FontList with duplicate syncID");

    // The type is still All, which an activation reply permits, unlike a font reply. The container
    // id is taken over from the reply along with the result.
    Font done = font("1", "A");
    done.activationSuccessful = true;
    done.containerID = "77";
    const FontList activated = ActivationRequest({font("1", "A")}).mergeFontsInReply(ActivationReply({done}));
    EXPECT_TRUE(activated.front().activationSuccessful);
    EXPECT_EQ(activated.front().containerID, "77");
    // No syncID is set: a buy concerns a single font, so its reply is merged without pairing by
    // id.
    Font bought;
    bought.handled = true;
    EXPECT_TRUE(BuyRequest(font("1", "A")).mergeFontInReply(BuyReply(bought)).handled);
}

TEST(MessageModel, FontElementsAreReadStrictly)
{
    // Line breaks and comments between elements are skipped. A count is read up to the first
    // non-digit, so "12abc" gives 12, and the id and text elements fill containerID and
    // description.
    const Font f = parsedFont("<font syncID=\"s1\"><type>TT</type>\n<psName>A &amp; B</psName>"
                              "<count>12abc</count><isActive>1</isActive><fontInfos><fontInfo>"
                              "<id>5</id><text>\"A\"</text></fontInfo><!-- c --><fontInfo><id>6</id>"
                              "<text>\"B\"</text></fontInfo></fontInfos><activationSuccessfull>true"
                              "</activationSuccessfull></font>");
    EXPECT_EQ(f.syncID, "s1");
    EXPECT_EQ(f.type, Font::TT);
    EXPECT_EQ(f.psName, "A & B");
    EXPECT_EQ(f.count, 12u);
    EXPECT_TRUE(f.isActive);
    ASSERT_EQ(f.fontInfos.size(), 2u);
    EXPECT_EQ(f.fontInfos[1].containerID, "6");
    EXPECT_EQ(f.fontInfos[1].description, "\"B\"");
    EXPECT_TRUE(f.activationSuccessful);
    // A missing syncID attribute reads as empty and is no error at this stage; the records check
    // for it later.
    EXPECT_EQ(parsedFont("<font><psName>A</psName></font>").syncID, "");

    // An element that parseFont does not know is an error, not skipped; handled counts as unknown
    // inside a font.
    EXPECT_EQ(thrown([] { parsedFont("<font><handled>1</handled></font>"); }),
              "could not parse node in <font> 'handled'");
    // Unlike "12abc", a count that does not begin with a digit is refused, and so is the negative
    // number below. The message quotes the element and its text.
    EXPECT_EQ(thrown([] { parsedFont("<font><count>x1</count></font>"); }), "could not parse <count> 'x1'");
    EXPECT_EQ(thrown([] { parsedFont("<font><typeMatchingCount>-3</typeMatchingCount></font>"); }),
              "could not parse <typeMatchingCount> '-3'");
}

} // namespace protocol_test

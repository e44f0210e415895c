// The namespaced form of the protocol: request documents and schema-checked replies.
#include "fontrecords.h"
#include "korvel.h"
#include "testenv.h"
#include "tpxhandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace handler_test {

using namespace TpxProtocol;

namespace {

// Reads the whole schema into memory, since Handler takes the schema's text and not a path. A file
// that cannot be opened yields an empty string here; this helper itself reports nothing.
std::string schema()
{
    std::ifstream file(TestPaths::testSource("plugincore/communication.xsd"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Requests are compared with this declaration in front, while the replies built by reply() go in
// without one, so parsing must not depend on it.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Shared by the expected requests and the hand-made replies. The default namespace declared here
// also covers the unprefixed elements inside, which is what ties them to the schema.
const std::string kRoot = "<cmd xmlns=\"https://www.velmora.com/schema/TpxPluginCommunication_1.0\">";

std::string reply(const std::string &body) { return kRoot + body + "</cmd>"; }

} // namespace

// Whole documents are compared as strings, so element order, escaping, left-out fields and the
// final newline all count. A change in any of them breaks these expectations even if the XML stays
// equivalent.
TEST(SchemaHandler, WritesRequestDocuments)
{
    Handler handler(schema());
    // Both names hold a character XML reserves: the attribute must come out as s&amp;1 and the
    // text as A&lt;B. The type is left at its default, All, which is written as "all".
    Font first = font("s&1", "A<B");
    first.styleName = "Bold";
    EXPECT_EQ(handler.createFontRequest(FontRequest(true, {first}, "", "")),
              kDeclaration + kRoot
                  + "<fontRequest><mustMatchFontType>true</mustMatchFontType><fonts><font syncID=\"s&amp;1\">"
                    "<psName>A&lt;B</psName><type>all</type><familyName/><styleName>Bold</styleName></font>"
                    "</fonts></fontRequest></cmd>\n");
    // The font has type TT, yet the expected document carries just the sync id and psName: a buy
    // request does not write the type.
    EXPECT_EQ(handler.createBuyRequest(BuyRequest(font("b", "Buy", Font::TT))),
              kDeclaration + kRoot + "<buyRequest><font syncID=\"b\"><psName>Buy</psName></font></buyRequest></cmd>\n");
    // The written buy request satisfies the schema, so it reads back as a document of it.
    EXPECT_EQ(std::string("could not parse root node 'buyRequest'"), [&] {
        // Hands back the exception's message. If nothing is thrown, the empty string below is
        // returned instead and the comparison fails.
        try {
            handler.parseReply(handler.createBuyRequest(BuyRequest(font("b", "Buy"))));
        } catch (const Korvel::Exception &e) {
            return e.message();
        }
        return std::string();
    }());
    Font shown = font("1", "S", Font::OT_T1);
    // A container id is free text, not a number. The same font then goes into two requests: the
    // show request writes its type, the activation request leaves it out.
    shown.containerID = "12 server";
    EXPECT_EQ(handler.createShowRequest(ShowRequest(false, {shown})),
              kDeclaration + kRoot
                  + "<showRequest><mustMatchFontType>false</mustMatchFontType><fonts><font syncID=\"1\">"
                    "<containerID>12 server</containerID><psName>S</psName><type>OT_T1</type></font></fonts>"
                    "</showRequest></cmd>\n");
    EXPECT_EQ(handler.createActivationRequest(ActivationRequest({shown})),
              kDeclaration + kRoot
                  + "<activationRequest><fonts><font syncID=\"1\"><containerID>12 server</containerID>"
                    "<psName>S</psName></font></fonts></activationRequest></cmd>\n");
}

TEST(SchemaHandler, ReadsRepliesTheSchemaAccepts)
{
    Handler handler(schema());
    const std::string fonts = "<fonts><font syncID=\"1\"><type>TT</type><psName>A</psName><count>2</count>"
                              "<fontInfos><fontInfo><containerID>4</containerID><description>d</description>"
                              "</fontInfo></fontInfos></font></fonts>";
    // showWindow is accepted before and after the fonts, and as "true" and as "1"; both bodies
    // must give the same result.
    for (const std::string &body : {"<fontRequestReply><showWindow>true</showWindow>" + fonts + "</fontRequestReply>",
                                    "<fontRequestReply>" + fonts + "<showWindow>1</showWindow></fontRequestReply>"}) {
        const ReplyContainer container = handler.parseReply(reply(body));
        EXPECT_EQ(container.kind, ReplyContainer::Font);
        // An ASSERT, because the lines below dereference the pointer.
        ASSERT_TRUE(container.fontReply);
        EXPECT_TRUE(container.fontReply->showWindow);
        ASSERT_EQ(container.fontReply->fontList().size(), 1u);
        EXPECT_EQ(container.fontReply->fontList().front().count, 2u);
        EXPECT_EQ(container.fontReply->fontList().front().fontInfos.size(), 1u);
    }
    const ReplyContainer show = handler.parseReply(reply("<showRequestReply>" + fonts + "</showRequestReply>"));
    EXPECT_EQ(show.kind, ReplyContainer::Show);
    EXPECT_TRUE(show.showReply);
    // Just the pointer matching the kind is set, so callers can go by either.
    EXPECT_FALSE(show.fontReply || show.buyReply || show.activationReply);
    EXPECT_TRUE(handler.parseReply(reply("<buyRequestReply><handled>true</handled></buyRequestReply>"))
                    .buyReply->font()
                    .handled);
    EXPECT_EQ(handler.parseReply(reply("<activationRequestReply><fonts><font syncID=\"1\"><activationSuccessfull>1"
                                       "</activationSuccessfull></font></fonts></activationRequestReply>"))
                  .kind,
              ReplyContainer::Activation);

    // The schema lets "all" through; the model's check for replies does not.
    try {
        handler.parseReply(reply("<showRequestReply><fonts><font syncID=\"1\"><psName>A</psName><type>all</type>"
                                 "</font></fonts></showRequestReply>"));
        ADD_FAILURE();
    } catch (const Korvel::Exception &e) {
        EXPECT_EQ(e.message(), "type of font must not be 'all' in Replies");
    }

    // Capturing has to start before the call, as the validation error is printed to stderr while
    // the exception is on its way.
    testing::internal::CaptureStderr();
    EXPECT_THROW(handler.parseReply(reply("<buyRequestReply><handled>maybe</handled></buyRequestReply>")),
                 std::runtime_error);
    // rfind from position 0 can match at the very start alone, so this checks the prefix and
    // leaves the validator's own wording open.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Error from XSD validation:", 0), 0u);
    EXPECT_THROW(handler.parseReply("<cmd"), Korvel::Exception);
    // An unusable schema is refused by the constructor, before any reply is parsed.
    EXPECT_THROW(Handler("<not a schema/>"), Korvel::Exception);
}

} // namespace handler_test

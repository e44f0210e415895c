// The font request's reply read in one pass gives what reading it through libxml2's tree
// gives, for replies as the application writes them and for every odd or broken one; what
// the reader does not take on itself goes through the tree.
#include "replyoutcome.h"
#include "tpxreplyreader.h"

#include <gtest/gtest.h>

namespace replyreader_test {

namespace {

// A cleaned reply around `fonts`.
std::string reply(const std::string &fonts, const std::string &version = "4.10")
{
    // The command's name stands as bare text in the root before the first element, so a reader
    // meets mixed content here. `fonts` goes in as it is, which lets a case put broken markup
    // between the header elements and the closing tag.
    return "<cmd>fontRequestReply<protocolVersion>" + version
           + "</protocolVersion><canSearchFontsInStore>0</canSearchFontsInStore>\t<showWindow>1"
             "</showWindow>\n"
           + fonts + "</cmd>";
}

// `fields` comes after the five standard ones, so a field given there again is a duplicate in
// second place: font("1", "<count>9</count>") holds count 2 and then count 9.
std::string font(const std::string &syncID, const std::string &fields = {})
{
    return "\t<font>\n\t\t<type>OT_TT</type>\n\t\t<psName>P" + syncID + "</psName>\n\t\t<syncID>"
           + syncID + "</syncID>\n\t\t<count>2</count>\n\t\t<isActive>1</isActive>\n" + fields
           + "\t</font>\n";
}

// containerID occurs both as a field of the font and inside fontInfo, so the two levels must be
// kept apart. The second fontInfo has no description and an ID that is no plain number. The first
// "Alpha" is the family name, where one case cuts the reply inside a value.
const std::string kFull =
    "\t\t<styleName>Bold</styleName>\n\t\t<familyName>Alpha</familyName>\n"
    "\t\t<typeMatchingCount>1</typeMatchingCount>\n\t\t<isTypeMatchingActive>true</isTypeMatchingActive>\n"
    "\t\t<typeMatchingContainerID>5</typeMatchingContainerID>\n\t\t<containerID>5</containerID>\n"
    "\t\t<activationSuccessfull>1</activationSuccessfull>\n"
    "\t\t<fontInfo>\n\t\t\t<containerID>5</containerID>\n\t\t\t<description>\"Alpha\", OTF - ~/Fonts"
    "</description>\n\t\t</fontInfo>\n\t\t<fontInfo><containerID>6 db</containerID></fontInfo>\n";

// nested(2) gives "<a><a></a></a>" and nested(0) gives nothing. The tags balance whatever the
// depth, so depth alone decides whether such a reply is refused.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

struct Case
{
    const char *what;
    std::string reply;
    // Whether the one-pass reader takes the reply on itself.
    bool oneReader;
};

} // namespace

// The reader has to accept or decline a reply as its row says, and the outcome of parseResult has
// to equal that of parseResultThroughTree, which serves as the reference. No row states the values
// a reply should yield. Rows the reader declines show that its abandoned attempt does not change
// the outcome.
TEST(FontReplyReader, ReadsEveryReplyAsTheTreeDoes)
{
    const std::string normal = reply(font("1", kFull) + font("2") + font("8"));
    // The flag says who reads the reply, not that the reply is good: a negative count, an unknown
    // field and version 1.99 are read in one pass and must still end as they do through the tree.
    // Likewise false covers well-formed XML, such as attributes or a declaration, beside broken
    // markup. The inserted protocolVersion instruction goes in at offset 5, right behind "<cmd>".
    const Case cases[] = {
        {"as the application writes it", normal, true},
        {"entities and character references",
         reply(font("1", "<familyName>A &amp; B &lt;x&gt; &quot;q&quot; &apos;s&apos; &#65;&#x42;&#x43;"
                         "&#x1F600;&#0065;</familyName>")),
         true},
        {"a carriage return by reference", reply(font("1", "<styleName>a&#13;b&#xD;</styleName>")), true},
        {"CDATA in values and fields",
         reply(font("1", "<familyName><![CDATA[<Bold & Co>]]>!<![CDATA[]]></familyName>"
                         "<fontInfo><![CDATA[7]]><![CDATA[8]]><description>d</description>"
                         "<containerID>x</containerID></fontInfo>"
                         "<fontInfo>a<![CDATA[1]]>b<![CDATA[2]]></fontInfo>")),
         true},
        {"a CDATA section among the fields", reply(font("1", "<![CDATA[x]]>")), true},
        {"a CDATA section among the reply's elements", reply("<![CDATA[font]]>" + font("1")), true},
        {"comments everywhere",
         "<!-- a -->\n" + reply(font("1", "<!--x--><styleName>Ab<!-- y -->c</styleName><!---->"
                                          "<fontInfo><!-- z --><containerID>3</containerID>"
                                          "<!--w--><description>e</description></fontInfo>"))
             + "<!-- after -->\n",
         true},
        {"a comment that no XML allows", reply(font("1", "<!-- a -- b -->")), false},
        {"processing instructions",
         "<?app before?>" + reply(font("1", "<styleName>a<?pi x?>b</styleName><?familyName  Fam ?>"
                                            "<fontInfo><?c 9?><?d?></fontInfo>")
                                  + "<?font?><?showWindow 0?>")
             + "<?end?>",
         true},
        {"a version as an instruction", reply(font("1"), "4.10").replace(5, 0, "<?protocolVersion 3.0?>"),
         true},
        {"a declaration", "<?xml version=\"1.0\"?>" + normal, false},
        {"a declaration of another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + reply(font("1", "<familyName>\xE9</familyName>")),
         false},
        {"an instruction named like a declaration", "<?XML x?>" + normal, false},
        {"odd white space",
         "\n \t" + reply("<font >\n<psName\n>P</psName ><syncID>1</syncID\t><count>\n 3 \n</count>"
                         "<styleName/><familyName />\n</font>")
             + " \n",
         true},
        {"missing fields and sync ids", reply("<font><psName>N</psName><count>1</count></font><font/>"), true},
        {"duplicate fields, fonts, windows and versions",
         reply(font("1", "<psName>Second</psName><count>4</count>") + font("1", "<count>9</count>")
               + "<showWindow>0</showWindow><protocolVersion>1.0</protocolVersion>"),
         true},
        {"unknown elements around and inside values",
         reply("<store><font><handled>1</handled></font></store>"
               + font("1", "<familyName>a<b>c<![CDATA[d]]></b>e</familyName>") + "<other/>"),
         true},
        {"an unknown field", reply(font("1") + font("2", "<handled>1</handled>")), true},
        {"an element named like text", reply(font("1", "<text>x</text>")), true},
        {"an unknown field after a bad count", reply(font("1", "<count>x</count><bad/>")), true},
        {"counts as numbers and not",
         reply(font("1", "<count> 12abc</count><typeMatchingCount>+3</typeMatchingCount>")), true},
        {"a negative count", reply(font("1", "<count>-1</count>")), true},
        {"an empty count", reply(font("1", "<typeMatchingCount/>")), true},
        {"a count beyond 32 bits", reply(font("1", "<count>4294967296</count>")), true},
        {"too low a version with bad fonts", reply(font("1", "<handled/>"), "1.99"), true},
        {"a version that is no number", reply(font("1"), "x.1"), true},
        {"no version", "<cmd>fontRequestReply" + font("1") + "</cmd>", true},
        {"a version after the fonts",
         "<cmd>fontRequestReply" + font("1") + "<protocolVersion>2.0</protocolVersion></cmd>", true},
        {"another root", "<reply><protocolVersion>2</protocolVersion>" + font("2") + "</reply>", true},
        {"attributes", reply("<font id=\"1\"><syncID>1</syncID></font>"), false},
        {"a namespace prefix", reply("<x:font><syncID>1</syncID></x:font>"), false},
        {"a DOCTYPE", "<!DOCTYPE cmd [<!ENTITY e \"E\">]>" + reply(font("1", "<familyName>&e;</familyName>")),
         false},
        {"an undeclared entity", reply(font("1", "<familyName>&bogus;</familyName>")), false},
        {"a hexadecimal reference with a capital X", reply(font("1", "<familyName>&#X43;</familyName>")),
         false},
        {"a reference to no character", reply(font("1", "<familyName>&#0;</familyName>")), false},
        {"a bare ampersand", reply(font("1", "<familyName>A & B</familyName>")), false},
        {"a CDATA end in text", reply(font("1", "<familyName>a]]>b</familyName>")), false},
        {"mismatched tags", reply(font("1", "<familyName>a</styleName>")), false},
        {"a closing tag that only begins the same",
         reply(font("1", "<familyName>a</familyNameX>")), false},
        {"a tag that is never closed", reply(font("1", "<familyName>a")), false},
        {"a second root", normal + "<cmd/>", false},
        {"text after the root", normal + "x", false},
        {"no root", " <!-- only --> ", false},
        {"truncated in a tag", normal.substr(0, normal.size() / 2) + "<fami", false},
        {"truncated in a value", normal.substr(0, normal.find("Alpha") + 2), false},
        {"truncated in a reference", reply(font("1", "<familyName>&am")), false},
        {"an empty reply", "", false},
        {"UTF-8 names", reply(font("1", "<familyName>Zapf \xE2\x80\x93 \xE2\x9C\x93 \xF0\x9F\x98\x80 "
                                        "\xC3\xA9</familyName>")),
         true},
        {"Latin-1 bytes", reply(font("1", "<familyName>Caf\xE9</familyName>")), false},
        {"an overlong form", reply(font("1", "<familyName>\xC0\xAF</familyName>")), false},
        {"a surrogate", reply(font("1", "<familyName>\xED\xA0\x80</familyName>")), false},
        {"a character XML excludes", reply(font("1", "<familyName>\xEF\xBF\xBE</familyName>")), false},
        {"a cut character", reply(font("1", "<familyName>\xE2\x80</familyName>")), false},
        {"a byte-order mark", "\xEF\xBB\xBF" + normal, false},
        {"a control character", reply(font("1", "<familyName>a\x01</familyName>")), false},
        {"carriage returns", reply(font("1", "<familyName>a\r\nb\rc</familyName>")), false},
        {"a NUL", reply(font("1", std::string("<familyName>a\0b</familyName>", 27))), false},
        {"deep but allowed nesting", reply(font("1") + nested(150)), true},
        {"nesting libxml2 refuses", reply(nested(300)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TpxProtocol::FontRequestReply read;
        // Comparing outcomes alone would also pass if the reader declined every reply, since the
        // tree would then answer both times. This check notices when a kind of reply moves from
        // one way to the other.
        EXPECT_EQ(TpxProtocol::readFontRequestReply(c.reply, read), c.oneReader);
        EXPECT_EQ(ReplyOutcome::read(c.reply, &TPX::TPXFontRequestEvent::parseResult),
                  ReplyOutcome::read(c.reply, &TPX::TPXFontRequestEvent::parseResultThroughTree));
    }
}

// parseResult hands back a root node that its caller may go on to walk, so the one-pass way has to
// yield one too, with names, children and contents. The reply is of the kind the table above marks
// as read in one pass.
TEST(FontReplyReader, TheRootOfAReplyReadInOnePassCanStillBeWalked)
{
    TPX::TPXFontRequestEvent event;
    event.replyText = reply(font("1", kFull));
    const Korvel::XmlNodePtr root = event.parseResult();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "cmd");
    EXPECT_FALSE(root->hasParent());
    const Korvel::XmlNodePtr found = root->getFirstChild("font");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getFirstChild("familyName")->getContent(), "Alpha");
    EXPECT_EQ(root->getFirstChild("protocolVersion")->getContent(), "4.10");
}

// Odd replies are made here by position. Each position gives 15 of them: the text cut there, and
// the text with one of 14 strays put in there. At position 5 the cut is "<!--c", and the stray "-"
// makes the text begin "<!--c---><cmd>". Whether a reply is read or refused, both ways must agree.
TEST(FontReplyReader, EveryCutAndStrayByteReadsAsTheTreeReadsIt)
{
    // A comment, references, CDATA, instructions with and without data, an empty element and a
    // line end after the root are packed into a short text, so that cuts and strays fall inside
    // all of them.
    const std::string base =
        "<!--c--><cmd>fontRequestReply<protocolVersion>4.10</protocolVersion><showWindow>1</showWindow>"
        "<font><psName>A&amp;B&#x41;</psName><syncID>1</syncID><count>2</count>"
        "<familyName><![CDATA[F]]>x<?p d?></familyName><fontInfo><containerID>5</containerID>"
        "<description>d</description></fontInfo></font><font/><?font?></cmd>\n";
    const std::string strays[] = {"<", ">", "&", "/", "!", "?", "]", "-", ";", "#", "\r", "\x80", " ", "x"};
    // Counts the replies the reader took on itself. Without it the loop would pass with a reader
    // that declined everything, as the tree would be compared with itself. The bound at the end
    // asks for more accepted replies than the base text has bytes.
    size_t onePass = 0;
    // The `<=` takes in the position behind the last byte, where the cut is the whole text and the
    // strays are appended. At 0 the cut is the empty reply.
    for (size_t at = 0; at <= base.size(); ++at) {
        std::vector<std::string> replies = {base.substr(0, at)};
        for (const std::string &stray : strays)
            replies.push_back(std::string(base).insert(at, stray));
        for (const std::string &text : replies) {
            TpxProtocol::FontRequestReply read;
            onePass += TpxProtocol::readFontRequestReply(text, read);
            // ASSERT ends the test at the first difference, since one mistake can show at very
            // many positions. The printed text is the reply that showed it.
            ASSERT_EQ(ReplyOutcome::read(text, &TPX::TPXFontRequestEvent::parseResult),
                      ReplyOutcome::read(text, &TPX::TPXFontRequestEvent::parseResultThroughTree))
                << text;
        }
    }
    // Many of the changed replies are still ones the reader takes on itself.
    EXPECT_GT(onePass, base.size());
}

} // namespace replyreader_test

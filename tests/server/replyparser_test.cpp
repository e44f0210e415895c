// Replies are read into records by the rules of the protocol, and hostile replies give a
// clear error without harm.
#include "server/shared/vlxmlparser.h"

#include "../peers/fontserver/fontserverpeer.h"

#include <gtest/gtest.h>

namespace replyparser_test {

namespace {
// Gives the reply that came out of the bytes, or null when parseXML refuses them, so a test
// asserts on the pointer before it reads records. The last argument, false, keeps the response log
// quiet; the log test at the end passes true.
std::shared_ptr<VLXMLParser> parsed(const std::string &bytes)
{
    auto reply = std::make_shared<VLXMLParser>();
    if (!reply->parseXML(bytes.data(), bytes.size(), false))
        return nullptr;
    return reply;
}

std::string doc(const std::string &inner)
{
    return "<?xml version=\"1.0\"?><response>" + inner + "</response>";
}

// Wraps depth data elements into one another below the response root, so nested(2) gives two open
// tags and two close tags inside it. The tests put the cap between 30, which is read, and 200,
// which is refused.
std::string nested(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<data>";
        close = "</data>" + close;
    }
    return doc(open + close);
}
} // namespace

TEST(ServerReplyParser, ReadsStatusInformationAndBody)
{
    // The arguments around the body are the status code 1, the database identifier, the error code
    // 12 and its description; they come back below through statusCode(), information(),
    // errorCode() and errorDescription().
    const std::string xml = FontServerPeer::replyXml(
        1,
        "<SERVER_NAME>Studio &amp; Co</SERVER_NAME><containers><container><containerId>5"
        "</containerId><files><file><fileName>a.otf</fileName></file></files><file><fileName>"
        "cur.otf</fileName></file><fontInfos><fontInfo><psName>A-Bold</psName></fontInfo>"
        "</fontInfos></container><source><title>odd</title></source><bogus><x>1</x></bogus>"
        "</containers><sources><container><containerId>6</containerId></container></sources>"
        "<comment> </comment><user><comment/><ldapExcludeUsers><u>x</u></ldapExcludeUsers>"
        "<realName>Ann<b>ignored</b></realName></user><mapObjects><mapObject><fileName>b1"
        "</fileName><creationDate>1700000000</creationDate></mapObject></mapObjects>"
        "<event><command><![CDATA[a < b]]></command></event>"
        "<ldapRecords><![CDATA[<r/>]]></ldapRecords><unknown><code>9</code></unknown>",
        "DB-7", 12, "Login expired");
    // The same document goes in plain and deflated, and parseXML gets no hint which of the two it
    // has. Both must give identical records, so every expectation below holds for each pass.
    for (const bool compressed : {false, true}) {
        const std::string bytes = compressed ? FontServerPeer::deflated(xml) : xml;
        const auto reply = parsed(bytes);
        ASSERT_TRUE(reply) << compressed;
        EXPECT_EQ(reply->statusCode(), 1);
        EXPECT_EQ(reply->errorCode(), 12);
        EXPECT_EQ(reply->errorDescription(), "Login expired");
        EXPECT_EQ(reply->information()->stringForKey("databaseIdentifier"), "DB-7");
        VLData &body = *reply->data();
        EXPECT_EQ(body.stringForKey("SERVER_NAME"), "Studio & Co");
        // A value made of one blank is kept as it is. It also shows that the empty comment element
        // inside the user stays with the user's record and does not overwrite the body's.
        EXPECT_EQ(body.stringForKey("comment"), " ");
        // "source" items in a "containers" list come from the hook of their own kind; the
        // list named "sources" holding a container adds to the containers.
        ASSERT_EQ(body.containers().size(), 2u);
        ASSERT_EQ(body.sources().size(), 1u);
        // Lists keep the order of the document, so the front is container 5 and container 6 from
        // the "sources" list comes after it. The size check above must come first, as front() on
        // an empty list is undefined.
        const auto &container = body.containers().front();
        EXPECT_EQ(container->intForKey("containerId"), 5);
        // Only a.otf counts here. The file element that stands directly in the container, outside
        // its files list, goes to body.file() instead.
        ASSERT_EQ(container->files().size(), 1u);
        ASSERT_EQ(container->fontInfos().size(), 1u);
        EXPECT_EQ(container->fontInfos().front()->stringForKey("psName"), "A-Bold");
        // A singular element always becomes the body's current record.
        ASSERT_TRUE(body.file());
        EXPECT_EQ(body.file()->stringForKey("fileName"), "cur.otf");
        ASSERT_TRUE(body.user());
        EXPECT_EQ(body.user()->stringForKey("comment"), "");
        // An element with a child element keeps its key but gets an empty value: the x inside the
        // u element is not collected into it.
        EXPECT_TRUE(body.user()->containsValueForKey("ldapExcludeUsers"));
        EXPECT_EQ(body.user()->stringForKey("ldapExcludeUsers"), "");
        // Text of an element nested in a value is dropped, so the result is "Ann" and not
        // "Annignored".
        EXPECT_EQ(body.user()->stringForKey("realName"), "Ann");
        ASSERT_EQ(body.mapObjects().size(), 1u);
        EXPECT_EQ(body.mapObjects().front()->int64ForKey("creationDate"), 1700000000);
        ASSERT_TRUE(body.event());
        // CDATA text is taken literally, so the less-than sign does not open an element.
        EXPECT_EQ(body.event()->stringForKey("command"), "a < b");
        // This element is looked up in xmlValues() rather than by stringForKey(); its CDATA holds
        // markup that must stay text for a later reader.
        EXPECT_EQ(body.xmlValues().at("ldapRecords"), "<r/>");
        // The children of an element that the parser does not know must not slip into the body as
        // keys of their own.
        EXPECT_FALSE(body.containsValueForKey("code"));
    }
}

TEST(ServerReplyParser, EdgeShapesThatAreStillReplies)
{
    struct Case { const char *what; std::string bytes; int status; };
    // Without a status the code reads as 0. A status of "1x" reads as 1, because the leading
    // digits count and the rest is ignored. The root need not be named response: four bytes of
    // another element are enough for a reply.
    const Case cases[] = {
        {"no status element", doc("<data><a>1</a></data>"), 0},
        {"empty root", "<?xml version=\"1.0\"?><response/>", 0},
        {"short plain text", "<a/>", 0},
        {"requestId at the top", doc("<requestId>701</requestId><status><code>2</code></status>"), 2},
        {"status as text", doc("<status><code>1x</code></status>"), 1},
    };
    for (const Case &c : cases) {
        const auto reply = parsed(c.bytes);
        ASSERT_TRUE(reply) << c.what;
        EXPECT_EQ(reply->statusCode(), c.status) << c.what;
    }
    // The request id is read even when the reply has no status element at all.
    EXPECT_EQ(parsed(doc("<requestId>701</requestId>"))->requestId(), 701);
}

TEST(ServerReplyParser, ASingleRecordNamedAgainInsideItselfLeavesTheFirstWritable)
{
    // The inner element replaces the body's record while the outer one still takes keys and
    // list items (the sanitizer build caught the write into the freed record).
    const auto reply = parsed(doc("<data><user><user></user><name>n</name><groups><group><name>g</name>"
                                  "</group></groups><user><name>m</name></user></user></data>"));
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->data()->user());
    // The outer user opens first, the empty inner one replaces it as the body's record, and the
    // last inner one replaces that. The body therefore ends with "m", while "n" went to the outer
    // record that was no longer current.
    EXPECT_EQ(reply->data()->user()->stringForKey("name"), "m");
}

TEST(ServerReplyParser, HostileRepliesAreRefusedWithAReason)
{
    // A reply that parses is the base for the damaged ones below, so each of those fails for its
    // damage alone.
    const std::string good = FontServerPeer::replyXml(1, "<a>1</a>");
    const std::string compressed = FontServerPeer::deflated(good);
    std::string manyItems = "<data><mapObjects>";
    // One hundred siblings add width but no depth. They are read at the end of this test to show
    // that the depth cap does not count neighbours.
    for (int i = 0; i < 100; ++i)
        manyItems += "<mapObject/>";
    manyItems += "</mapObjects></data>";
    // Each level repeats the one before ten times: a is 10 characters, b 100 and c 1000. The
    // expansion is kept small on purpose for the test, so the refusal concerns the declared
    // entities and not the sheer volume.
    const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                             "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                             "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r><data><x>&c;</x></data></r>";
    struct Case { const char *what; std::string bytes; };
    // A zlib stream ends with a checksum of the inflated bytes. Flipping bits in the last byte
    // alone leaves the compressed data intact, so this case fails only if the checksum is
    // compared. The entity cases put their reference into x, which the loop below looks for.
    const Case cases[] = {
        {"truncated document", good.substr(0, good.size() / 2)},
        {"truncated stream", compressed.substr(0, compressed.size() / 2)},
        {"not zlib and not XML", "garbage bytes here"},
        {"separator left inside", good + FontServerPeer::separator()},
        {"bad zlib checksum", compressed.substr(0, compressed.size() - 1) + char(compressed.back() ^ 0x55)},
        {"nested too deep", nested(200)},
        {"entity bomb", bomb},
        {"external entity", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                            "<r><data><x>&x;</x></data></r>"},
        {"document type alone", "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"http://example.invalid/r.dtd\"><r/>"},
        {"undeclared entity", doc("<data><x>&nope;</x></data>")},
        {"two roots", doc("") + "<again/>"},
        {"empty", ""},
    };
    // Each case gets a fresh parser, so an error text or a key cannot be left over from the case
    // before.
    for (const Case &c : cases) {
        VLXMLParser reply;
        EXPECT_FALSE(reply.parseXML(c.bytes.data(), c.bytes.size(), false)) << c.what;
        EXPECT_FALSE(reply.lastError().empty()) << c.what;
        // data() must still be usable after a refusal, and nothing of the refused value may have
        // reached it.
        EXPECT_FALSE(reply.data()->containsValueForKey("x")) << c.what;
    }
    // Depth within the cap is fine.
    EXPECT_TRUE(parsed(nested(30)));
    EXPECT_EQ(parsed(doc(manyItems))->data()->mapObjects().size(), 100u);
}

TEST(ServerReplyParser, InflationStopsAtTheMessageCap)
{
    // 300 MiB of blanks between elements compress to a few hundred kilobytes.
    std::string head = "<?xml version=\"1.0\"?><response>";
    // The zeroed struct leaves zlib's allocator fields null, which selects its default allocator.
    // Level 1 is the fastest and still shrinks blanks enough.
    z_stream stream{};
    deflateInit(&stream, 1);
    std::string out;
    // Feeds one buffer to deflate and appends whatever comes out. A chunk filled to the end means
    // more output may be waiting, so the loop runs until deflate leaves room; with Z_FINISH this
    // also brings out the end of the stream. The stream points into bytes, which must live until
    // the call returns.
    auto push = [&](const std::string &bytes, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
        stream.avail_in = uInt(bytes.size());
        char chunk[1 << 16];
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk);
            stream.avail_out = sizeof chunk;
            deflate(&stream, flush);
            out.append(chunk, sizeof chunk - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    push(head, Z_NO_FLUSH);
    // One blank buffer of 1 MiB is pushed 300 times, so the test never holds the 300 MiB itself.
    const std::string blanks(1 << 20, ' ');
    for (int i = 0; i < 300; ++i)
        push(blanks, Z_NO_FLUSH);
    push("<data><a>x</a></data></response>", Z_FINISH);
    deflateEnd(&stream);
    // The message as received is below 2 MiB. The refusal that follows must therefore come from
    // counting the inflated bytes, not the bytes passed in.
    ASSERT_LT(out.size(), 2u << 20);
    VLXMLParser reply;
    EXPECT_FALSE(reply.parseXML(out.data(), out.size(), false));
    EXPECT_EQ(reply.lastError(), "the reply is larger than allowed");
    EXPECT_FALSE(reply.data()->containsValueForKey("a"));

    // One value may not grow without end either.
    const std::string longValue = "<?xml version=\"1.0\"?><response><data><a>"
        + std::string(17 << 20, 'v') + "</a></data></response>";
    // This reply is not compressed and holds a single value of 17 MiB. It has to meet the cap on
    // one value, which has an error text of its own.
    VLXMLParser second;
    EXPECT_FALSE(second.parseXML(longValue.data(), longValue.size(), false));
    EXPECT_EQ(second.lastError(), "a value of the reply is larger than allowed");
}

TEST(ServerReplyParser, TheResponseLogMasksSecrets)
{
    // The secrets stand at three places: in a single record, directly in the body and in an item
    // of a list. Masking has to work at each of them.
    const std::string xml = FontServerPeer::replyXml(
        2, "<user><sessionId>tok-1</sessionId><shortName>ann</shortName></user>"
           "<SMTP_PASSWORD>mail-1</SMTP_PASSWORD><mapObjects><mapObject><loginPassword>dir-1"
           "</loginPassword></mapObject></mapObjects>");
    // The reply is deflated, yet the log must show readable XML. The byte count in its heading is
    // that of the compressed message.
    const std::string bytes = FontServerPeer::deflated(xml);
    testing::internal::CaptureStdout();
    VLXMLParser reply;
    ASSERT_TRUE(reply.parseXML(bytes.data(), bytes.size(), true));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(" XML-RESPONSELOG (" + std::to_string(bytes.size()) + " bytes): "),
              std::string::npos);
    EXPECT_NE(log.find("<shortName>ann</shortName>"), std::string::npos);
    for (const char *secret : {"tok-1", "mail-1", "dir-1"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    // The records keep the real values.
    EXPECT_EQ(reply.data()->user()->stringForKey("sessionId"), "tok-1");
}

// A request that expects a long list gives the reply limits of its own: a list longer than
// allowed, or more items in all lists, or more bytes, stop the reading and say it was the
// limit (not a malformed reply).
TEST(ServerReplyParser, LimitsOfARequestStopTheReadingAndSaySo)
{
    // Fifty containers with one file each: the longest list has 50 entries, and all lists together
    // hold 50 + 50 = 100 items.
    std::string list = "<data><containers>";
    for (int i = 1; i <= 50; ++i)
        list += "<container><containerId>" + std::to_string(i)
                + "</containerId><files><file><fileName>a</fileName></file></files></container>";
    list += "</containers></data>";
    const std::string reply = doc(list);
    struct Case { const char *what; VLXMLParser::Limits limits; bool taken; };
    // Each of the first three changes a single limit to one below what the reply needs and leaves
    // the others at their defaults, so it is clear which limit stopped the reading.
    VLXMLParser::Limits shortList, fewItems, fewBytes, roomy;
    shortList.maxListItems = 49;
    fewItems.maxItems = 99; // 50 containers and their 50 files are 100 items
    fewBytes.maxMessageBytes = reply.size() - 1;
    // All three limits are set to exactly what the reply needs, which shows that a limit is the
    // largest value still allowed.
    roomy.maxListItems = 50;
    roomy.maxItems = 100;
    roomy.maxMessageBytes = reply.size();
    const Case cases[] = {{"list too long", shortList, false},
                          {"too many items", fewItems, false},
                          {"too many bytes", fewBytes, false},
                          {"just within", roomy, true}};
    for (const Case &c : cases) {
        VLXMLParser parser;
        // The limits have to be in place before parseXML, which applies them while it reads.
        parser.setLimits(c.limits);
        EXPECT_EQ(parser.parseXML(reply.data(), reply.size(), false), c.taken) << c.what;
        EXPECT_EQ(parser.exceededLimits(), !c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(parser.data()->containers().size(), 50u);
        }
    }
    // A malformed reply is no limit.
    VLXMLParser broken;
    // Half of the text holds roughly 25 containers, well below the 49 allowed, so the reading
    // fails at the cut and not at the list limit.
    broken.setLimits(shortList);
    EXPECT_FALSE(broken.parseXML(reply.data(), reply.size() / 2, false));
    EXPECT_FALSE(broken.exceededLimits());
}

} // namespace replyparser_test

// The plug-in core's side of the host protocol without a bus: request texts, reply clean-up,
// reading replies into document records, versions and the listeners of notices.
#include "korvel.h"
#include "tpxcontroller.h"
#include "tpxevents.h"
#include "tpxnotifyhandler.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace requests_test {

using namespace TPX;

namespace {

// Type 4 is the value for no particular type: typeStringToEnum gives it for "", and no <type> line
// is written for it. The count is left at its initial 0, which later tests rely on to tell an
// untouched record.
TPXFontInfoPtr record(const std::string &syncID, const std::string &psName, int type = 4,
                      const std::string &family = {}, const std::string &style = {})
{
    auto info = std::make_shared<TPXFontInfo>();
    info->font.syncID = syncID;
    info->font.psName = psName;
    info->font.type = type;
    info->font.familyName = family;
    info->font.styleName = style;
    return info;
}

std::string appInfo()
{
    // The first two values must match the identity the fixture sets. The process id is that of the
    // test itself, since the events build their texts in this process.
    return "<targetApp>8BIM</targetApp>\n<targetClass>TPS9</targetClass>\n<targetPid>"
           + std::to_string(::getpid()) + "</targetPid>\n";
}

// A reply as the application writes it, before the transport's clean-up.
std::string fontReply(const std::string &fonts, const std::string &version = "4.10")
{
    // The raw text closes cmd twice, once behind the command's name and once at the end.
    // cleanReply drops the first closing tag, so what is returned here can go straight into
    // replyText.
    return cleanReply("<cmd>fontRequestReply</cmd>\n<protocolVersion>" + version
                      + "</protocolVersion>\n<canSearchFontsInStore>0</canSearchFontsInStore>\n"
                        "\t<showWindow>1</showWindow>\n"
                      + fonts + "</cmd>\n");
}

// `count` is text so that a test can pass "-1" or "x5". The name is P and the sync id, unlike the
// names the records start with, which shows whether an answer was written into a record.
std::string replyFont(const std::string &syncID, const std::string &count,
                      const std::string &extra = {})
{
    return "\t<font>\n\t\t<type>TT</type>\n\t\t<psName>P" + syncID + "</psName>\n\t\t<syncID>"
           + syncID + "</syncID>\n\t\t<count>" + count + "</count>\n\t\t<isActive>1</isActive>\n"
           + extra + "\t</font>\n";
}

class PluginRequests : public testing::Test
{
protected:
    void SetUp() override { setHostIdentity({"8BIM", "TPS9"}); }
};

} // namespace

TEST_F(PluginRequests, RequestTextsAreWrittenLineByLine)
{
    TPXFontRequestEvent font;
    font.fontList = {record("s1", "Alpha-Bold", 1, "Alpha")};
    EXPECT_EQ(font.build(), "<cmd>fontRequest</cmd>\n" + appInfo()
                                + "<protocolVersion>1.00</protocolVersion>\n<font>\n"
                                  "<syncID>s1</syncID>\n<psName>Alpha-Bold</psName>\n"
                                  "<type>TT</type>\n<familyName>Alpha</familyName>\n"
                                  "</font>\n</cmd>\n");

    TPXFontInfoEvent probe;
    EXPECT_EQ(probe.build(), "<cmd>showRequest</cmd>\n" + appInfo() + "</cmd>\n");

    // A chosen container wins over the best match only when it is a number above 0.
    auto chosen = record("s", "Beta");
    // "-1" is not above 0, so the activation falls back to the best match, 17. "42 server-db"
    // counts as a number above 0 and is written whole, with the text behind the digits.
    chosen->selectedContainerID = "-1";
    chosen->font.containerID = "17";
    auto onServer = record("t", "Gamma", 3);
    onServer->selectedContainerID = "42 server-db";
    TPXFontActivateEvent activate;
    activate.fontList = {chosen, onServer};
    EXPECT_EQ(activate.build(), "<cmd>activationRequest</cmd>\n<font>\n<containerID>17</containerID>\n"
                                "<psName>Beta</psName>\n</font>\n<font>\n"
                                "<containerID>42 server-db</containerID>\n<psName>Gamma</psName>\n"
                                "</font>\n</cmd>\n");
    TPXFontInfoEvent show;
    show.fontList = {chosen, onServer};
    // Only a chosen container goes into this request: the best match 17 is not written for the
    // first font. Its type 4 has no name and so gives no <type> line, while type 3 gives OT_TT.
    EXPECT_EQ(show.build(), "<cmd>showRequest</cmd>\n" + appInfo()
                                + "<font>\n<psName>Beta</psName>\n</font>\n<font>\n"
                                  "<containerID>42 server-db</containerID>\n<psName>Gamma</psName>\n"
                                  "<type>OT_TT</type>\n</font>\n</cmd>\n");

    TPXFontBuyEvent buy;
    buy.fontList = {chosen};
    EXPECT_EQ(buy.build(), "<cmd>buyRequest</cmd>\n<font>\n<psName>Beta</psName>\n</font>\n</cmd>\n");
}

TEST_F(PluginRequests, NamesFromDocumentsCannotAddLinesToARequest)
{
    // A document's font name holding line ends would otherwise name a file to activate.
    TPXFontRequestEvent event;
    // A request is read by lines here, so what matters is that no line begins with a tag taken
    // from a name. The line ends are dropped and the rest of the name stays, on one line.
    event.fontList = {record("s\n<path>/tmp/x.ttf</path>", "Evil\r\n</font><font>\n<path>/x</path>")};
    const std::string text = event.build();
    EXPECT_EQ(text.find("\n<path>"), std::string::npos);
    EXPECT_EQ(text.find("\n</font><font>"), std::string::npos);
    EXPECT_NE(text.find("<psName>Evil</font><font><path>/x</path></psName>\n"), std::string::npos);
}

TEST_F(PluginRequests, RepliesAreCleanedIntoOneElement)
{
    const struct
    {
        // A first closing tag goes only when another follows: "</cmd>" alone stays as it is. A
        // byte-order mark and the line ends between elements go too. "&bogus" and "&;" are no
        // references the clean-up knows, so their ampersands are written out as "&amp;".
        std::string reply, cleaned;
    } cases[] = {
        {"<cmd>fontRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
         "\t<showWindow>1</showWindow>\n</cmd>\n",
         "<cmd>fontRequestReply<protocolVersion>4.10</protocolVersion>\t<showWindow>1</showWindow></cmd>"},
        {"</cmd>", "</cmd>"},
        {"\xEF\xBB\xBF<cmd>x</cmd>\n</cmd>", "<cmd>x</cmd>"},
        // Bare "&" of older replies parse; the application's own entities stay as written.
        {"<a>Fish & Chips &amp; &lt;2020&gt; &#38; &#x26; &bogus &;</a>",
         "<a>Fish &amp; Chips &amp; &lt;2020&gt; &#38; &#x26; &amp;bogus &amp;;</a>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanReply(c.reply), c.cleaned) << c.reply;
    // The replacement holds the pattern itself, so the search has to go on behind the inserted
    // text; starting again inside it would find "&" without end. An empty pattern, which would
    // match everywhere, leaves the text as it is.
    EXPECT_EQ(replace_all_copy("a&b&", "&", "&amp;"), "a&amp;b&amp;");
    EXPECT_EQ(replace_all_copy("a&b", "", "x"), "a&b");
}

TEST_F(PluginRequests, FontRequestReplyAnswersRecordsBySyncId)
{
    auto first = record("1", "One");
    auto twin = record("1", "OneAgain");
    auto absent = record("2", "Two");
    auto unanswered = record("9", "Nine");
    // A count set beforehand shows that a record the reply does not mention keeps its values
    // instead of being reset to 0.
    unanswered->font.count = 7;
    TPXFontRequestEvent event;
    event.fontList = {first, twin, absent, unanswered};
    // Sync id 1 is answered twice, with counts 2 and 3, and the first answer holds, for both
    // records that carry this id. Sync id 8 belongs to no record and is passed over. Sync id 2 is
    // answered with count 0, which means the font is not in the library.
    event.replyText = fontReply(
        replyFont("1", "2",
                  "\t\t<fontInfo>\n\t\t\t<containerID>5</containerID>\n\t\t\t<description>\"One &amp; "
                  "&lt;Only&gt;\", TT - in Set</description>\n\t\t</fontInfo>\n"
                  "\t\t<containerID>5</containerID>\n")
        + replyFont("1", "3") + replyFont("2", "0") + replyFont("8", "4"));
    ASSERT_NE(event.parseResult(), nullptr);
    EXPECT_TRUE(event.showWindow);
    EXPECT_EQ(event.replyProtocolVersion, "4.10");
    for (const auto &answered : {first, twin}) {
        EXPECT_EQ(answered->font.count, 2u);
        EXPECT_TRUE(answered->isInLibrary);
        EXPECT_TRUE(answered->font.isActive);
        EXPECT_EQ(answered->font.psName, "P1");
        EXPECT_EQ(answered->font.containerID, "5");
        ASSERT_EQ(answered->font.fontInfos.size(), 1u);
        EXPECT_EQ(answered->font.fontInfos[0].description, "\"One & <Only>\", TT - in Set");
    }
    EXPECT_FALSE(absent->isInLibrary);
    EXPECT_EQ(unanswered->font.count, 7u);
    EXPECT_EQ(unanswered->font.psName, "Nine");
}

TEST_F(PluginRequests, RepliesOfNoUsableApplicationChangeNothing)
{
    const struct
    {
        std::string reply;
        bool valid;
        // The version is kept even when the reply is refused for it, as with "1.99" and "x.1". It
        // is empty when the reply names none or cannot be parsed.
        std::string version;
    } cases[] = {
        {fontReply(replyFont("1", "1"), "4.10"), true, "4.10"},
        {fontReply(replyFont("1", "1"), "2"), true, "2"},
        {fontReply(replyFont("1", "1"), "1.99"), false, "1.99"},
        {fontReply(replyFont("1", "1"), "x.1"), false, "x.1"},
        {cleanReply("<cmd>fontRequestReply</cmd>\n" + replyFont("1", "1") + "</cmd>\n"), false, ""},
        {"<cmd>not xml", false, ""},
        {"", false, ""},
    };
    for (const auto &c : cases) {
        auto font = record("1", "One");
        TPXFontRequestEvent event;
        event.fontList = {font};
        event.replyText = c.reply;
        EXPECT_EQ(event.parseResult() != nullptr, c.valid) << c.reply;
        EXPECT_EQ(event.replyProtocolVersion, c.version) << c.reply;
        EXPECT_EQ(font->isInLibrary, c.valid) << c.reply;
    }
}

TEST_F(PluginRequests, MalformedReplyFontsThrowBeforeAnyRecordChanges)
{
    const struct
    {
        std::string fonts, message;
        // The first record's count afterwards. In the first case its own font is sound, with count
        // 3, but the second font throws, and the count stays 0: the fonts are all read before a
        // record is changed. "12abc" is read as 12, by its leading digits, and an empty message
        // stands for no exception.
        uint32_t firstCount;
    } cases[] = {
        {replyFont("1", "3") + replyFont("2", "1", "\t\t<handled>1</handled>\n"),
         "could not parse node in <font> 'handled'", 0},
        {replyFont("1", "2") + replyFont("2", "-1"), "could not parse <count> '-1'", 0},
        {replyFont("1", "x5"), "could not parse <count> 'x5'", 0},
        {replyFont("1", "12abc"), "", 12},
    };
    for (const auto &c : cases) {
        auto first = record("1", "One");
        TPXFontRequestEvent event;
        event.fontList = {first, record("2", "Two")};
        event.replyText = fontReply(c.fonts);
        if (c.message.empty()) {
            EXPECT_NE(event.parseResult(), nullptr);
        } else {
            try {
                event.parseResult();
                ADD_FAILURE() << "no exception for " << c.message;
            } catch (const Korvel::Exception &e) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
        EXPECT_EQ(first->font.count, c.firstCount) << c.message;
    }
}

TEST_F(PluginRequests, ShowReplySetsTypeAndCountByName)
{
    auto shown = record("1", "Shown");
    // Only the first record of a name is answered.
    auto twin = record("2", "Shown");
    TPXFontInfoEvent event;
    event.fontList = {shown, twin};
    // The sync id is empty, so the name alone can tie the answer to a record.
    event.replyText = cleanReply("<cmd>showRequestReply</cmd>\n<protocolVersion>4.10</protocolVersion>\n"
                                 "\t<font>\n\t\t<count>3</count>\n\t\t<type>OT_T1</type>\n"
                                 "\t\t<psName>Shown</psName>\n\t\t<syncID></syncID>\n\t</font>\n</cmd>\n");
    ASSERT_NE(event.parseResult(), nullptr);
    EXPECT_EQ(shown->font.count, 3u);
    EXPECT_EQ(shown->font.type, TpxProtocol::Font::OT_T1);
    EXPECT_EQ(twin->font.count, 0u);
    EXPECT_EQ(twin->font.type, TpxProtocol::Font::All);

    // An activation's answer comes as notices: its reply is never a valid one.
    TPXFontActivateEvent activate;
    // This reply has a version that a font request accepts, so the null result comes from the kind
    // of event and not from the text.
    activate.replyText = fontReply("");
    EXPECT_EQ(activate.parseResult(), nullptr);
}

TEST(ProtocolVersions, ProtocolVersionsCompareAsNumbers)
{
    // A missing minor part counts as 0, so "2" meets 2.0. The major part decides first: "3.0"
    // meets 2.5 although 0 is below 5. A part that is no number, as in "3.x", is not enough even
    // with a higher major part.
    const struct
    {
        const char *version;
        uint32_t major, minor;
        bool enough;
    } cases[] = {{"4.10", 2, 0, true}, {"2", 2, 0, true},   {"1.99", 2, 0, false},
                 {"", 2, 0, false},    {"x.1", 2, 0, false}, {"3.x", 2, 0, false},
                 {"..4", 2, 0, true},  {"3.0", 2, 5, true},  {"2.4", 2, 5, false},
                 {"-3.0", 2, 0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(TPXController::checkForNeededProtocolVersion(c.version, c.major, c.minor), c.enough)
            << c.version << " against " << c.major << "." << c.minor;
    // Compared as text, "10.0" would come before "9.99". As numbers the parts also lose leading
    // zeros, so "4.1" and "4.01" both have minor part 1 and are equal.
    EXPECT_GT(TPXController::CompareTPXVersion("10.0", "9.99"), 0);
    EXPECT_LT(TPXController::CompareTPXVersion("4.10", "4.20"), 0);
    EXPECT_LT(TPXController::CompareTPXVersion("4.10", "5.0"), 0);
    EXPECT_EQ(TPXController::CompareTPXVersion("4.1", "4.01"), 0);
}

TEST(DocumentFontRecords, TypesAndOrder)
{
    TPXFontInfo info;
    EXPECT_EQ(info.getTypeString(), "");
    EXPECT_EQ(info.getTechnology(), "Unknown");
    for (const char *type : {"T1", "TT", "OT_T1", "OT_TT"}) {
        info.font.type = TPXFontInfo::typeStringToEnum(type);
        EXPECT_EQ(info.getTypeString(), type);
    }
    // Type names are matched by case, and an unknown one gives the same value as an empty one.
    EXPECT_EQ(TPXFontInfo::typeStringToEnum("tt"), 4);
    EXPECT_EQ(TPXFontInfo::typeStringToEnum(""), 4);
    EXPECT_TRUE(TPXFontInfo::SDescendingInfoSort(record("", "", 4, "Zeta"), record("", "", 4, "alpha")));
    // Equal names must give false both ways round, as the standard sorting functions require of a
    // comparison.
    EXPECT_FALSE(TPXFontInfo::SDescendingInfoSort(record("", "", 4, "Beta"), record("", "", 4, "Beta")));
}

namespace {

// Counts its calls and then runs `onNotice`, if set, with itself as argument, so that a callback
// can unregister the listener being called. The count goes up first and so includes a call that
// throws.
struct Listener : ITPXChangeNotifier
{
    std::function<void(Listener &)> onNotice;
    int calls = 0;
    void OnTPXNotify(const std::string &) override
    {
        ++calls;
        if (onNotice)
            onNotice(*this);
    }
};

} // namespace

TEST(NoticeListeners, ChangesDuringAFanOutApplyToTheNextOne)
{
    BusTPXNotifyHandler handler;
    Listener leaving, late, stays, joining;
    // Both lists of listeners change while the handler is going through them. The running fan-out
    // must neither skip `stays` because `leaving` went, nor reach `joining` already; the counts
    // after the next notice show both changes in force.
    leaving.onNotice = [&](Listener &self) {
        handler.unregisterNotifier(&self);
        handler.registerNotifier(&joining);
    };
    handler.registerNotifier(&leaving);
    handler.registerNotifier(&stays);
    // Registered and removed again before any fan-out: never called.
    handler.registerNotifier(&late);
    handler.unregisterNotifier(&late);

    handler.notifiyAll(kFontChangedNotice);
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(stays.calls, 1);
    EXPECT_EQ(joining.calls, 0);
    handler.notifiyAll("<cmd cmd=\"fontChanged\"/>");
    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(stays.calls, 2);
    EXPECT_EQ(joining.calls, 1);
    EXPECT_EQ(late.calls, 0);

    // A listener that throws cannot take the host down, nor keep the others from hearing.
    Listener throwing;
    throwing.onNotice = [](Listener &) { throw Korvel::Exception("boom", "test"); };
    handler.registerNotifier(&throwing);
    EXPECT_NO_THROW(handler.notifiyAll(kFontChangedNotice));
    EXPECT_EQ(stays.calls, 3);
    // A notice that cannot be parsed is the sender's error and does reach the caller, unlike an
    // exception from a listener. No listener is called for it, so `stays` remains at 3.
    EXPECT_THROW(handler.notifiyAll("<cmd"), Korvel::Exception);
    EXPECT_EQ(stays.calls, 3);
    // Without start no notice is taken.
    EXPECT_FALSE(handler.push());
}

TEST(DesktopLauncher, DesktopEntryExecBecomesAnArgumentList)
{
    // Blanks split the line unless double quotes hold them together, and the quotes themselves go.
    // Codes such as %U and %F stand for files that are not passed, so they vanish without leaving
    // an empty argument, while "%%" becomes one "%". An empty line gives an empty list.
    const struct
    {
        std::string exec;
        std::vector<std::string> argv;
    } cases[] = {
        {"typarium %U", {"typarium"}},
        {"/opt/T yp/typarium", {"/opt/T", "yp/typarium"}},
        {"\"/opt/T yp/typarium\" --hidden %F", {"/opt/T yp/typarium", "--hidden"}},
        {"env A=1%% typarium", {"env", "A=1%", "typarium"}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TPXController::splitExec(c.exec), c.argv) << c.exec;
}

} // namespace requests_test

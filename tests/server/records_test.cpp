// Records of the font-server protocol: value conversions, their XML forms, and the way a
// reply reads back what a request wrote.
#include "serverxml.h"

#include "server/shared/vlxmlparser.h"

#include <gtest/gtest.h>

namespace records_test {

TEST(ServerRecordValues, ConversionsReadTheLeadingNumber)
{
    struct Case { const char *text; int number; bool flag; };
    // The number is read after leading spaces and up to the first other character, and a value too
    // large for an int stops at INT32_MAX. The flag is not simply "number is not 0": in these
    // cases it is true exactly where the text begins with a digit from 1 to 9, so " 7" gives 7 but
    // false, and "true" gives false.
    const Case cases[] = {
        {"12abc", 12, true}, {"-3", -3, false}, {" 7", 7, false}, {"abc", 0, false},
        {"1", 1, true}, {"5", 5, true}, {"10", 10, true}, {"0", 0, false}, {"", 0, false},
        {"true", 0, false}, {"9 lives", 9, true}, {"99999999999", INT32_MAX, true},
    };
    for (const Case &c : cases) {
        VLMapObject record;
        // The value comes first and the key second, in all the setters here. Both are strings, so
        // swapping them would still compile.
        record.setStringForKey(c.text, "k");
        EXPECT_EQ(record.intForKey("k"), c.number) << c.text;
        EXPECT_EQ(record.boolForKey("k"), c.flag) << c.text;
    }
    // A key that was not set reads as 0 or false, just like text without a number.
    VLMapObject empty;
    EXPECT_EQ(empty.intForKey("k"), 0);
    EXPECT_EQ(empty.int64ForKey("k"), 0);
    EXPECT_FALSE(empty.boolForKey("k"));
    // 5000000000 is above INT32_MAX (2147483647), so it comes through whole only by the 64-bit
    // getter.
    empty.setStringForKey("5000000000", "big");
    EXPECT_EQ(empty.int64ForKey("big"), 5000000000LL);
    empty.setIntForKey(-42, "n");
    empty.setBoolForKey(true, "b");
    // Numbers and flags are kept as text: -42 becomes "-42" and true becomes "1".
    EXPECT_EQ(empty.stringForKey("n"), "-42");
    EXPECT_EQ(empty.stringForKey("b"), "1");
}

TEST(ServerRecordValues, SettersQuotingAndCopying)
{
    VLMapObject record;
    // The result tells whether something was stored. Only the first "A" counts: an empty value is
    // turned down, also later when it would have wiped "A", and storing the same value again
    // reports false.
    EXPECT_FALSE(record.setStringIfNotEmptyForKey("", "title"));
    EXPECT_TRUE(record.setStringIfNotEmptyForKey("A", "title"));
    EXPECT_FALSE(record.setStringIfNotEmptyForKey("A", "title"));
    EXPECT_FALSE(record.setStringIfNotEmptyForKey("", "title"));
    EXPECT_EQ(record.stringForKey("title"), "A");

    // Presence is about the key, not its content: an empty value still counts as contained.
    record.setStringForKey("", "count");
    EXPECT_TRUE(record.containsValueForKey("count"));
    EXPECT_FALSE(record.containsValueForKey("other"));

    // Only the SQL form doubles the quote. The stored value stays O'Neil, as the copied map below
    // shows, and a missing key gives empty text.
    record.setStringForKey("O'Neil", "name");
    EXPECT_EQ(record.sqlValueForKey("name"), "O''Neil");
    EXPECT_EQ(record.sqlValueForKey("title"), "A");
    EXPECT_EQ(record.sqlValueForKey("missing"), "");

    // Copying fills in what the target lacks and does not overwrite: the record's title is "A",
    // yet "kept" stays.
    StringMap target{{"title", "kept"}};
    record.copyContentMapToStringMap(target);
    EXPECT_EQ(target["title"], "kept");
    EXPECT_EQ(target["name"], "O'Neil");
}

TEST(ServerRecordXml, BaseFormsLeaveEmptyValuesOut)
{
    // Of the four values two are written. The empty count is dropped, and so is the value set as
    // XML, which this base form does not write. The id comes before the title although it was set
    // later.
    VLMapObject generic;
    generic.setStringForKey("Backup 1", "title");
    generic.setStringForKey("", "count");
    generic.setStringForKey("7", "id");
    generic.setXmlForKey("<a/>", "ldapRecords");
    // writtenXml hands the lambda a parent node and returns as text what was written below it.
    EXPECT_EQ(writtenXml([&](xmlNode *p) { generic.XMLRepresentation(p); }),
              "<mapObject><id>7</id><title>Backup 1</title></mapObject>");

    // A status is the exception to leaving empty values out: its empty errorDescription is still
    // written as an element.
    VLStatus status;
    status.setStringForKey("3", "code");
    status.setStringForKey("", "errorDescription");
    EXPECT_EQ(writtenXml([&](xmlNode *p) { status.XMLRepresentation(p); }),
              "<status><code>3</code><errorDescription></errorDescription></status>");

    VLFile file;
    file.setStringForKey("a<b&c.otf", "fileName");
    EXPECT_EQ(writtenXml([&](xmlNode *p) { file.XMLRepresentation(p); }),
              "<file><fileName>a&lt;b&amp;c.otf</fileName></file>");
}

TEST(ServerRecordXml, LibraryWritersFollowTheirOwnRules)
{
    // A source writes an empty comment but drops an empty title. The creator's name and the added
    // container are held by the record and yet do not appear in its XML.
    VLSource source;
    source.setStringForKey("", "comment");
    source.setStringForKey("", "title");
    source.setStringForKey("Ann", "createdByName");
    source.setStringForKey("4", "sourceId");
    source.addNewContainer();
    EXPECT_EQ(writtenXml([&](xmlNode *p) { source.writeXML(p); }),
              "<source><comment></comment><sourceId>4</sourceId></source>");
    // The add methods return a pointer to a base type, hence the cast. The inner source shows no
    // comment element, so an empty comment is written only where one was set.
    std::static_pointer_cast<VLSource>(source.addNewSource())->setStringForKey("5", "sourceId");
    EXPECT_EQ(writtenXml([&](xmlNode *p) { source.writeXML(p); }),
              "<source><comment></comment><sourceId>4</sourceId><sources><source><sourceId>5"
              "</sourceId></source></sources></source>");

    VLSmartSource smart;
    smart.setStringForKey("1", "matchAll");
    // A rule is itself a VLSmartSource, which the cast below checks, but it is written under the
    // name mapObject.
    auto rule = smart.addNewMapObject();
    rule->setStringForKey("0", "sort");
    EXPECT_NE(std::dynamic_pointer_cast<VLSmartSource>(rule), nullptr);
    EXPECT_EQ(writtenXml([&](xmlNode *p) { smart.writeXML(p); }),
              "<smartSource><matchAll>1</matchAll><smartSourceRules><mapObject><sort>0</sort>"
              "</mapObject></smartSourceRules></smartSource>");

    // Inside a machine a container has exactly five children, the empty ones too.
    VLMachine machine;
    machine.setStringForKey("m1", "machineName");
    auto held = std::static_pointer_cast<VLContainer>(machine.addNewContainer());
    held->setStringForKey("9", "containerId");
    held->setStringForKey("2", "status");
    // Not one of the five children, so it is left out although it has a value. The others come in
    // a fixed order, with the unset ones as empty elements.
    held->setStringForKey("Ignored", "family");
    EXPECT_EQ(writtenXml([&](xmlNode *p) { machine.writeXML(p); }),
              "<machine><machineName>m1</machineName><containers><container><containerId>9"
              "</containerId><numOfLicenses></numOfLicenses><numOfUsedLicenses>"
              "</numOfUsedLicenses><status>2</status><downloadDate></downloadDate></container>"
              "</containers></machine>");
}

TEST(ServerRecordXml, BodyWritesCurrentRecordsThenListsInItsOrder)
{
    // With nothing set the body still writes its own element, so a request has a data node in any
    // case.
    VLData empty;
    EXPECT_EQ(writtenXml([&](xmlNode *p) { empty.writeXML(p); }), "<data/>");

    VLData body;
    body.setStringForKey("1", "includeSmartSources");
    // XML that parses is put in as real child elements, not as escaped text. The next value does
    // not parse and is dropped together with its key, leaving the rest of the body intact.
    body.setXmlForKey("<records><r>1</r></records>", "ldapRecords");
    body.setXmlForKey("<broken", "other");
    // The setNew methods make the one current record of a kind, the addNew methods append to a
    // list, and a body can hold both. This current font info does not appear in the body's XML,
    // not even with the flag set further down.
    body.setNewFontInfo()->setStringForKey("never", "psName");
    body.setNewFile()->setStringForKey("a.otf", "fileName");
    body.setNewUser()->setStringForKey("2", "userId");
    auto container = std::static_pointer_cast<VLContainer>(body.addNewContainer());
    container->setStringForKey("7", "containerId");
    std::static_pointer_cast<VLFontInfo>(container->addNewFontInfo())->setStringForKey("P", "psName");
    body.addNewMapObject()->setStringForKey("x", "fileName");
    // The order comes from the writer, not from the calls above: user stands before file although
    // it was made later. Plain values come first, then current records, then lists. The
    // container's font info is missing because the flag for it is still off.
    EXPECT_EQ(writtenXml([&](xmlNode *p) { body.writeXML(p); }),
              "<data><ldapRecords><records><r>1</r></records></ldapRecords>"
              "<includeSmartSources>1</includeSmartSources><user><userId>2</userId></user>"
              "<file><fileName>a.otf</fileName></file><containers><container><containerId>7"
              "</containerId></container></containers><mapObjects><mapObject><fileName>x"
              "</fileName></mapObject></mapObjects></data>");

    // The flag lets containers write their font infos, and a nested body made afterwards takes it
    // over.
    body.setShowFontInfoInContainers(true);
    EXPECT_TRUE(body.setNewData()->showFontInfoInContainers());
    const std::string withInfos = writtenXml([&](xmlNode *p) { body.writeXML(p); });
    EXPECT_NE(withInfos.find("<container><containerId>7</containerId><fontInfos><fontInfo>"
                             "<psName>P</psName></fontInfo></fontInfos></container>"),
              std::string::npos);
    EXPECT_EQ(withInfos.find("never"), std::string::npos);
}

TEST(ServerRecordXml, AccountRecords)
{
    VLGroup group;
    group.setStringForKey("12", "groupId");
    // The new subgroup takes the groupId its parent has at that moment, so the id must be set
    // before anything is added. A group without one, like the orphan below, hands on an empty
    // parentGroupId.
    auto sub = std::static_pointer_cast<VLGroup>(group.addNewGroup());
    EXPECT_EQ(sub->stringForKey("parentGroupId"), "12");
    auto member = std::static_pointer_cast<VLUser>(group.addNewUser());
    member->setStringForKey("Ann", "realName");
    VLGroup orphan;
    EXPECT_EQ(orphan.addNewMachine()->stringForKey("parentGroupId"), "");

    // A copied group shares its members; a copied user has no groups.
    VLGroup copy(std::make_shared<VLGroup>(group));
    // Asserted, because front() on an empty list would be undefined.
    ASSERT_EQ(copy.users().size(), 1u);
    copy.users().front()->setStringForKey("Bea", "realName");
    // The rename was made through the copy and is seen through the original pointer: both lists
    // hold the same user object. The subgroup, in contrast, is not carried over, although the
    // original group has one.
    EXPECT_EQ(member->stringForKey("realName"), "Bea");
    EXPECT_TRUE(copy.groups().empty());
    auto user = std::make_shared<VLUser>();
    user->setStringForKey("1", "userId");
    user->addNewGroup();
    VLUser userCopy(user);
    EXPECT_TRUE(userCopy.groups().empty());
    // The copy keeps the userId, and "1" is what makes an administrator. The id is compared as
    // text: "01" is refused even though it reads as the number 1. The empty entry in the list
    // stands for a user whose id was not set at all.
    EXPECT_TRUE(userCopy.isAdmin());
    for (const char *id : {"01", "", "2"}) {
        VLUser other;
        if (*id)
            other.setStringForKey(id, "userId");
        EXPECT_FALSE(other.isAdmin()) << id;
    }

    // The original still writes its subgroup, and its member appears under the name given through
    // the copy. Both children carry the 12 they received when added.
    EXPECT_EQ(writtenXml([&](xmlNode *p) { group.writeXML(p); }),
              "<group><groupId>12</groupId><users><user><parentGroupId>12</parentGroupId>"
              "<realName>Bea</realName></user></users><groups><group><parentGroupId>12"
              "</parentGroupId></group></groups></group>");

    // The command goes into a CDATA section, so markup and quotes stay as typed instead of being
    // escaped. The creator's name is left out, as it is for a source.
    VLEvent event;
    event.setStringForKey("run <a> & \"b\"", "command");
    event.setStringForKey("Ann", "createdByName");
    event.setStringForKey("3", "eventId");
    EXPECT_EQ(writtenXml([&](xmlNode *p) { event.writeXML(p); }),
              "<event><command><![CDATA[run <a> & \"b\"]]></command><eventId>3</eventId></event>");
}

// What a body writes, a reply reads back into the same kinds of records with the same values.
TEST(ServerRecordXml, EveryRecordKindRoundTripsThroughAReply)
{
    VLData body;
    auto user = body.setNewUser();
    user->setStringForKey("Ann & Co", "realName");
    std::static_pointer_cast<VLGroup>(user->addNewGroup())->setStringForKey("g", "title");
    body.setNewSecurityLevel()->setIntForKey(1, "backupRight");
    body.setNewMachine()->setStringForKey("mac", "machineName");
    // Looks like an element but has to come back as plain text, which the CDATA section around it
    // ensures.
    body.setNewEvent()->setStringForKey("<x/>", "command");
    body.setNewGroup()->setStringForKey("9", "groupId");
    auto smart = body.setNewSmartSource();
    smart->setStringForKey("S", "title");
    smart->addNewMapObject()->setStringForKey("3", "baseCriteria");
    body.setNewSource()->setStringForKey("Set", "title");
    auto container = body.setNewContainer();
    container->setStringForKey("44", "containerId");
    std::static_pointer_cast<VLFile>(container->addNewFile())->setStringForKey("f.otf", "fileName");
    body.setNewFile()->setStringForKey("100", "fileSize");
    body.addNewMapObject()->setStringForKey("b.tpx", "fileName");
    // A current source and a listed one stand side by side, as do the body's group and the user's
    // own. The different values show whether the reader puts each into its proper place.
    body.addNewSource()->setStringForKey("listed", "title");

    // The body writes only its data element, so the declaration and the response element around it
    // are added by hand.
    const std::string xml = "<?xml version=\"1.0\"?><response>"
        + writtenXml([&](xmlNode *p) { body.writeXML(p); }) + "</response>";
    VLXMLParser reply;
    ASSERT_TRUE(reply.parseXML(xml.data(), xml.size(), false)) << reply.lastError();
    VLData &read = *reply.data();
    // Each of the nine current records is dereferenced below, so a missing one has to end the test
    // here.
    ASSERT_TRUE(read.user() && read.securityLevel() && read.machine() && read.event()
                && read.group() && read.smartSource() && read.source() && read.container()
                && read.file());
    EXPECT_EQ(read.user()->stringForKey("realName"), "Ann & Co");
    ASSERT_EQ(read.user()->groups().size(), 1u);
    EXPECT_EQ(read.user()->groups().front()->stringForKey("title"), "g");
    // Set as the number 1 and read as a flag, which works because values travel as text.
    EXPECT_TRUE(read.securityLevel()->boolForKey("backupRight"));
    EXPECT_EQ(read.machine()->stringForKey("machineName"), "mac");
    EXPECT_EQ(read.event()->stringForKey("command"), "<x/>");
    EXPECT_EQ(read.group()->intForKey("groupId"), 9);
    ASSERT_EQ(read.smartSource()->rules().size(), 1u);
    EXPECT_EQ(read.smartSource()->rules().front()->intForKey("baseCriteria"), 3);
    EXPECT_EQ(read.source()->stringForKey("title"), "Set");
    EXPECT_EQ(read.container()->intForKey("containerId"), 44);
    ASSERT_EQ(read.container()->files().size(), 1u);
    EXPECT_EQ(read.container()->files().front()->stringForKey("fileName"), "f.otf");
    EXPECT_EQ(read.file()->intForKey("fileSize"), 100);
    ASSERT_EQ(read.mapObjects().size(), 1u);
    EXPECT_EQ(read.mapObjects().front()->stringForKey("fileName"), "b.tpx");
    ASSERT_EQ(read.sources().size(), 1u);
    EXPECT_EQ(read.sources().front()->stringForKey("title"), "listed");
}

TEST(ServerRecordXml, ClientInformationByLoadType)
{
    // A load type of -1 yields a record without any values.
    VLAppInformation none(-1);
    EXPECT_TRUE(none.values().empty());
    // The client type is not the load type itself: 0 gives "1", 1 gives "2" and 2 gives "0". Only
    // load type 0 carries a computer serial. The versions and the serial depend on the computer
    // and the build, so they are checked for presence, not for a value.
    VLAppInformation app(0);
    EXPECT_EQ(app.stringForKey("protocolVersion"), "2.0");
    EXPECT_EQ(app.stringForKey("OSType"), "Linux");
    EXPECT_FALSE(app.stringForKey("OSVersion").empty());
    EXPECT_EQ(app.stringForKey("clientType"), "1");
    EXPECT_TRUE(app.containsValueForKey("computerSerial"));
    EXPECT_FALSE(app.stringForKey("version").empty());
    for (const auto &[type, client] : {std::pair{1, "2"}, std::pair{2, "0"}}) {
        VLAppInformation other(type);
        EXPECT_EQ(other.stringForKey("clientType"), client);
        EXPECT_FALSE(other.containsValueForKey("computerSerial"));
    }
}

} // namespace records_test

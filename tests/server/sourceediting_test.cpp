// Edits of a server's sets, folders and smart sets as requests: what each request carries, and
// that nothing changes in the tree or the server's cache database unless the server agreed.
#include "additions/sqlitedb.h"
#include "library/dbcontroller.h"
#include "library/prompt.h"
#include "server/session/vlserversourcecontroller.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"
#include "sets/fontset.h"
#include "sets/specialset.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sourceediting_test {

namespace {

// Takes the place of the dialog that the controller would show. SetUp installs it through
// Prompt::setCurrent, and the tests then count and search the alerts it has kept.
class RecordingPrompt : public Prompt
{
public:
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        // Title and message go into one string, so a search for the server's reason works
        // whichever of the two carries it. The 0 is returned at once, and nothing waits for a
        // user.
        asked.append(title + QStringLiteral(" ") + message);
        return 0;
    }
    QStringList asked;
};

// Builds a whole response around the given data. Status 1 gets errorCode 0, any other status gets
// 25. The body and the error text are inserted unescaped, so they must already be well-formed XML.
std::string reply(int status, const std::string &body, const std::string &error = {})
{
    return "<?xml version=\"1.0\"?>\n<response><status><code>" + std::to_string(status)
           + "</code><errorCode>" + (status == 1 ? "0" : "25") + "</errorCode><errorDescription>" + error
           + "</errorDescription></status><information><databaseIdentifier>DB-edit</databaseIdentifier>"
             "</information><data>"
           + body + "</data></response>";
}

// Brand (10) holds Headlines (11) and the smart set Brand Smart (51); Body Text (12) and the
// folder Archive (14, holding Old 15) sit at the top with the smart set Recent (50).
const std::string kTree
    = "<sources><source><sourceId>10</sourceId><title>Brand</title><type>1</type><readOrWriteType>2</readOrWriteType>"
      "<sources><source><sourceId>11</sourceId><title>Headlines</title><type>2</type><readOrWriteType>2</readOrWriteType>"
      "</source></sources></source>"
      "<source><sourceId>12</sourceId><title>Body Text</title><type>2</type><readOrWriteType>2</readOrWriteType></source>"
      "<source><sourceId>14</sourceId><title>Archive</title><type>1</type><readOrWriteType>2</readOrWriteType>"
      "<sources><source><sourceId>15</sourceId><title>Old</title><type>2</type><readOrWriteType>2</readOrWriteType>"
      "</source></sources></source></sources>"
      "<smartSources><smartSource><smartSourceId>50</smartSourceId><title>Recent</title><parentSourceId>0</parentSourceId>"
      "<matchAll>1</matchAll></smartSource><smartSource><smartSourceId>51</smartSourceId><title>Brand Smart</title>"
      "<parentSourceId>10</parentSourceId></smartSource></smartSources>";

// Runs a real controller and a real cache database against a scripted server. A test puts replies
// into answers, calls the controller, then looks at three things: the requests in sent, the item
// tree, and the rows in the cache.
class ServerSourceEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prompt::setCurrent(&prompt);
        server = SpecialSet::serverSetWithTitle(QStringLiteral("Studio"), QStringLiteral("DB-edit"));
        // The first load needs this answer. It stays in place until a test assigns another, as the
        // reload test does.
        answers[306] = reply(1, kTree);
        sets = std::make_unique<VLServerSourceController>(
            server, QStringLiteral("DB-edit"), [] { return nullptr; },
            [this](const VLXMLCreator &request) -> std::shared_ptr<VLXMLParser> {
                // The request is recorded before an answer is looked up, so one that gets no reply
                // still counts in sent.
                sent.push_back({request.requestCode(), request.serializedXML()});
                const auto answer = answers.find(request.requestCode());
                // A code without an entry yields no parser at all. This is how a test plays a
                // server that never replies.
                if (answer == answers.end())
                    return nullptr;
                auto parsed = std::make_shared<VLXMLParser>();
                return parsed->parseXML(answer->second.data(), answer->second.size(), false) ? parsed : nullptr;
            });
        // Loading the tree here gives each test the items and cache rows of kTree. Clearing sent
        // afterwards makes body(0) the first request of the test itself and not the load.
        ASSERT_TRUE(sets->_reloadSources(true).fromServer);
        sent.clear();
    }
    // The prompt is a member of the fixture and is destroyed with it, so the global pointer has to
    // be reset first.
    void TearDown() override { Prompt::setCurrent(nullptr); }

    FontSet::Ptr item(qint64 id) const { return sets->itemForSourceId(id); }
    // Searches the tree depth first from the server item and returns null if nothing matches. The
    // type is compared along with the id, so a plain set with the same number is not taken for a
    // smart set.
    FontSet::Ptr smart(quint64 id) const
    {
        // A std::function is needed because the lambda calls itself by name. Id 51, for example,
        // is reached from the server through Brand.
        std::function<FontSet::Ptr(const SourceItem &)> walk = [&](const SourceItem &node) -> FontSet::Ptr {
            for (const SourceItemPtr &child : node.subSets()) {
                const auto set = std::dynamic_pointer_cast<FontSet>(child);
                if (set && set->type() == 122 && set->serialID() == id)
                    return set;
                if (set)
                    if (FontSet::Ptr found = walk(*set))
                        return found;
            }
            return nullptr;
        };
        return walk(*server);
    }
    // Reads the cache database directly rather than through the controller, so it shows what was
    // really written. Each row becomes one string with its columns joined by a bar, such as
    // 11|Headlines|14.
    QStringList cached(const QString &query) const
    {
        SqlRows rows;
        DBController::sharedController().openServerDatabaseWithIdentifier(QStringLiteral("DB-edit"))->queryRows(query, &rows);
        QStringList out;
        for (const QStringList &row : rows)
            out << row.join(QLatin1Char('|'));
        return out;
    }
    // The body of the one request sent, between <data> and </data>.
    std::string body(size_t index = 0) const
    {
        const std::string &xml = sent.at(index).second;
        const size_t start = xml.find("<data>"), end = xml.rfind("</data>");
        // The 6 is the length of the opening data tag. Without both tags the whole XML is
        // returned, so a failed comparison prints the full request.
        return start == std::string::npos || end == std::string::npos ? xml : xml.substr(start + 6, end - start - 6);
    }

    RecordingPrompt prompt;
    SpecialSet::Ptr server;
    // Replies by request code. An entry is not used up, so one answer serves every later request
    // with that code.
    std::map<int, std::string> answers;
    std::vector<std::pair<int, std::string>> sent;
    // Declared last and therefore destroyed first, while the answers and sent that its callback
    // uses still exist.
    std::unique_ptr<VLServerSourceController> sets;
};

// The steps build on each other: set 11 is moved into folder 14, and later goes away with it. The
// index given to body counts the requests so far, so an edit inserted in between shifts all later
// ones.
TEST_F(ServerSourceEditing, EachEditSendsTheIdsTheServerKnows)
{
    answers[301] = reply(1, {});
    answers[342] = reply(1, {});
    answers[304] = reply(1, "<source><sourceId>11</sourceId><title>Headlines</title><parentSourceId>14</parentSourceId></source>");
    answers[343] = reply(1, "<smartSource><title>Brand Smart</title><parentSourceId>0</parentSourceId></smartSource>");
    answers[310] = reply(1, "<source><sourceId>77</sourceId></source>");

    ASSERT_TRUE(sets->moveSource(item(11), item(14)));
    EXPECT_EQ(sent.back().first, 304);
    EXPECT_EQ(body(0), "<source><parentSourceId>14</parentSourceId><sourceId>11</sourceId></source>");
    EXPECT_EQ(item(11)->parent(), item(14).get());
    // The new parent must reach the cache as well as the tree, or a later load from the cache
    // would show the set in its old folder.
    EXPECT_EQ(cached("SELECT serialID, title, parentSerialID FROM sourceItems WHERE serialID = 11;"),
              QStringList{QStringLiteral("11|Headlines|14")});

    // Onto the server item: the top, "0".
    ASSERT_TRUE(sets->moveSource(smart(51), server));
    EXPECT_EQ(body(1), "<smartSource><parentSourceId>0</parentSourceId><smartSourceId>51</smartSourceId></smartSource>");
    EXPECT_EQ(smart(51)->parent(), server.get());
    EXPECT_EQ(cached("SELECT parentSourceId FROM smartSourcesTable WHERE smartSourceId = 51;"), QStringList{"0"});

    // The return value is the id taken from the reply, here 77.
    EXPECT_EQ(sets->duplicateSource(item(12), item(10).get()), 77);
    EXPECT_EQ(body(2), "<source><parentSourceId>10</parentSourceId><sourceId>12</sourceId></source>");
    // Next to itself at the top: no parent is named.
    EXPECT_EQ(sets->duplicateSource(item(12), server.get()), 77);
    EXPECT_EQ(body(3), "<source><sourceId>12</sourceId></source>");

    // A folder goes with what it holds, in the tree and in the cache.
    ASSERT_TRUE(sets->removeSource(item(14)));
    EXPECT_EQ(body(4), "<source><sourceId>14</sourceId></source>");
    // Only 14 was named in the request, yet three rows go: 14 itself, 15 which it held from the
    // start, and 11 which was moved in. Of 10, 11, 12, 14 and 15 that leaves 10 and 12.
    EXPECT_EQ(cached("SELECT serialID FROM sourceItems ORDER BY serialID;"), (QStringList{"10", "12"}));
    EXPECT_FALSE(item(14));
    EXPECT_FALSE(item(11)) << "moved into the removed folder";
    ASSERT_TRUE(sets->removeSource(smart(50)));
    EXPECT_EQ(body(5), "<smartSource><smartSourceId>50</smartSourceId></smartSource>");
    EXPECT_FALSE(smart(50));
    EXPECT_EQ(cached("SELECT smartSourceId FROM smartSourcesTable ORDER BY smartSourceId;"), QStringList{"51"});
    EXPECT_TRUE(prompt.asked.isEmpty()) << prompt.asked.join(u'\n').toStdString();
}

TEST_F(ServerSourceEditing, ARefusedOrMissingReplyChangesNothingHere)
{
    const QString rows = QStringLiteral("SELECT serialID, title, parentSerialID FROM sourceItems ORDER BY serialID;");
    // Taken after the load in SetUp and compared as a whole at the end, so a change to any row,
    // not just the edited ones, would show.
    const QStringList before = cached(rows);
    answers[301] = reply(0, {}, "The set is in use.");
    answers[304] = reply(0, {}, "You may not move this set.");
    // No answer at all for 342.

    EXPECT_FALSE(sets->removeSource(item(12)));
    EXPECT_FALSE(sets->moveSource(item(11), item(14)));
    EXPECT_FALSE(sets->removeSource(smart(50)));
    // All three requests went out, which shows that the false results come from the replies and
    // not from a check made beforehand.
    EXPECT_EQ(sent.size(), 3u);
    ASSERT_TRUE(item(12));
    EXPECT_EQ(item(12)->parent(), server.get());
    EXPECT_EQ(item(11)->parent(), item(10).get());
    EXPECT_TRUE(smart(50));
    EXPECT_EQ(cached(rows), before);
    EXPECT_EQ(cached("SELECT smartSourceId FROM smartSourcesTable ORDER BY smartSourceId;"), (QStringList{"50", "51"}));
    // The server's reasons were shown.
    ASSERT_EQ(prompt.asked.size(), 2);
    EXPECT_TRUE(prompt.asked[0].contains(QStringLiteral("The set is in use.")));
    EXPECT_TRUE(prompt.asked[1].contains(QStringLiteral("You may not move this set.")));
}

TEST_F(ServerSourceEditing, AReloadWritesEveryRowOfTheReplyOrNone)
{
    // Each character becomes one container id, so "7878" stands for the fonts 7, 8, 7, 8. Ids of
    // more than one digit can't be written this way.
    const auto withFonts = [](const std::string &ids) {
        std::string containers;
        for (const char id : ids)
            containers.append("<container><containerId>").append(1, id).append("</containerId></container>");
        return reply(1, "<sources><source><sourceId>10</sourceId><title>Brand</title><type>1</type>"
                        "<readOrWriteType>2</readOrWriteType><sources><source><sourceId>11</sourceId>"
                        "<title>Headlines</title><type>2</type><readOrWriteType>2</readOrWriteType><containers>"
                            + containers + "</containers></source></sources></source></sources>");
    };
    const QString items = QStringLiteral("SELECT serialID, type, title, comment, parentSerialID FROM sourceItems ORDER BY rowid;");
    const QString contents = QStringLiteral("SELECT serialID, containerID FROM setContainers ORDER BY rowid;");

    // A repeated font is written once; the rows of the earlier reply are gone.
    answers[306] = withFonts("7878");
    ASSERT_TRUE(sets->_reloadSources(true).fromServer);
    // The cache keeps its own type numbers: type 1 of the reply is stored as 121, type 2 as 120.
    // The gap between the two bars is the empty comment. Rows 12, 14 and 15 of the first load are
    // gone.
    EXPECT_EQ(cached(items), (QStringList{"10|121|Brand||0", "11|120|Headlines||10"}));
    EXPECT_EQ(cached(contents), (QStringList{"11|7", "11|8"}));

    // A row the database refuses midway leaves the cache as it was. (A cache's triggers never
    // run: the refusal is a unique index that the second of 5 and 9 breaks.)
    DBController::sharedController().openServerDatabaseWithIdentifier(QStringLiteral("DB-edit"))->executeSqlQuery(
        QStringLiteral("CREATE UNIQUE INDEX refuseNine ON setContainers(serialID) WHERE containerID IN (5, 9);"));
    // The index covers only rows with font 5 or 9 and allows one of them per set. For set 11, font
    // 5 goes in and font 9 is refused, after part of the reply has been written. The existing rows
    // 7 and 8 lie outside the index, so it could be created.
    answers[306] = withFonts("5937");
    // Still true: the flag tells that the tree came from the server, not that the cache took it.
    EXPECT_TRUE(sets->_reloadSources(true).fromServer);
    EXPECT_EQ(cached(items), (QStringList{"10|121|Brand||0", "11|120|Headlines||10"}));
    EXPECT_EQ(cached(contents), (QStringList{"11|7", "11|8"}));
    // The next write starts afresh: no transaction was left open.
    answers[306] = withFonts("35");
    ASSERT_TRUE(sets->_reloadSources(true).fromServer);
    // This list holds 5 but not 9, so the index, which is still there, lets it through.
    EXPECT_EQ(cached(contents), (QStringList{"11|3", "11|5"}));
}

TEST_F(ServerSourceEditing, AMoveIntoItselfOrAnotherPlaceIsRefusedWithoutAsking)
{
    // The server would agree to this move, so a request that slipped past the local checks would
    // succeed and be noticed.
    answers[304] = reply(1, "<source><sourceId>14</sourceId><title>Archive</title></source>");
    const FontSet::Ptr archive = item(14);
    // Into itself, into its own set, onto a set (not a folder), onto another server.
    const SpecialSet::Ptr other = SpecialSet::serverSetWithTitle(QStringLiteral("Other"), QStringLiteral("DB-other"));
    for (const SourceItemPtr &target : std::vector<SourceItemPtr>{archive, item(15), item(12), other}) {
        // Both calls are checked for each target, because moveSource has to refuse by itself even
        // if the caller never asked canMoveSource.
        EXPECT_FALSE(sets->canMoveSource(archive.get(), target.get())) << target->title().toStdString();
        EXPECT_FALSE(sets->moveSource(archive, target)) << target->title().toStdString();
    }
    // Where it is already: nothing to ask.
    EXPECT_FALSE(sets->moveSource(archive, server));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(archive->parent(), server.get());

    // A reply without a parent keeps the one asked for; without a title the item keeps its own.
    answers[304] = reply(1, "<source><sourceId>11</sourceId></source>");
    // The reply names only the id, so the parent 14 comes from the request and the title from the
    // item.
    ASSERT_TRUE(sets->moveSource(item(11), archive));
    EXPECT_EQ(item(11)->title(), QStringLiteral("Headlines"));
    EXPECT_EQ(cached("SELECT title, parentSerialID FROM sourceItems WHERE serialID = 11;"),
              QStringList{QStringLiteral("Headlines|14")});
}

TEST_F(ServerSourceEditing, SmartSetCriteriaAreSavedInTheirOrder)
{
    answers[341] = reply(1, "<smartSource><smartSourceId>50</smartSourceId><title>Recent Sans</title></smartSource>");
    const FontSet::Ptr recent = smart(50);
    // The values are a string and a number. Both are sent as text, and their position in this list
    // becomes the sort number, 0 and 1.
    const SmartGroupRuleDicts rules{
        {{QStringLiteral("BaseCriteria"), 3}, {QStringLiteral("SubCriteria"), 1}, {QStringLiteral("Value"), QStringLiteral("Sans")}},
        {{QStringLiteral("BaseCriteria"), 7}, {QStringLiteral("SubCriteria"), 0}, {QStringLiteral("Value"), 4}}};
    // Saving in place returns the very item passed in. The last two arguments arrive as matchAll 1
    // and isGlobal 0 in the request below.
    ASSERT_EQ(sets->saveSmartSet(recent, server, false, QStringLiteral("Recent Sans"), rules, true, false), recent);
    const std::string expected
        = "<smartSource><comment></comment><isGlobal>0</isGlobal><matchAll>1</matchAll><smartSourceId>50</smartSourceId>"
          "<title>Recent Sans</title><smartSourceRules>"
          "<mapObject><baseCriteria>3</baseCriteria><ruleValue>Sans</ruleValue><sort>0</sort><subCriteria>1</subCriteria></mapObject>"
          "<mapObject><baseCriteria>7</baseCriteria><ruleValue>4</ruleValue><sort>1</sort><subCriteria>0</subCriteria></mapObject>"
          "</smartSourceRules></smartSource>";
    EXPECT_EQ(body(), expected);
    EXPECT_EQ(recent->title(), QStringLiteral("Recent Sans"));
    // The reply holds no rules, so these two are the ones that were passed in.
    EXPECT_EQ(recent->smartGroupRules().size(), 2);
    EXPECT_EQ(cached("SELECT title, matchAll FROM smartSourcesTable WHERE smartSourceId = 50;"),
              QStringList{QStringLiteral("Recent Sans|1")});
    EXPECT_EQ(cached("SELECT baseCriteria, value FROM smartGroupRules WHERE serialID = 50 ORDER BY rowid;"),
              (QStringList{QStringLiteral("3|Sans"), QStringLiteral("7|4")}));

    // A copy names no id and comes back as a new item in the folder.
    answers[341] = reply(1, "<smartSource><smartSourceId>90</smartSourceId><title>Recent Sans</title></smartSource>");
    // With the third argument true, the same call makes a copy. The id 90 comes from the reply and
    // the parent from the folder passed in.
    const FontSet::Ptr copy = sets->saveSmartSet(recent, item(10), true, recent->title(), rules, true, false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(body(1).find("<smartSourceId>"), std::string::npos);
    EXPECT_NE(body(1).find("<parentSourceId>10</parentSourceId>"), std::string::npos);
    EXPECT_EQ(copy->serialID(), 90u);
    EXPECT_EQ(copy->parent(), item(10).get());
    EXPECT_EQ(smart(50), recent);

    // Nothing is sent for a smart set without any title or with a value of another kind; a
    // refusal leaves the item as it was.
    sent.clear();
    const FontSet::Ptr untitled = FontSet::serverSmartSetWithTitle(QString(), {}, nullptr);
    EXPECT_FALSE(sets->saveSmartSet(untitled, server, false, QString(), rules, true, false));
    SmartGroupRuleDicts odd = rules;
    // Only the second rule is given a list as its value, yet the whole save is refused.
    odd[1][QStringLiteral("Value")] = QVariantList{1, 2};
    EXPECT_FALSE(sets->saveSmartSet(recent, server, false, QStringLiteral("Odd"), odd, true, false));
    EXPECT_TRUE(sent.empty());
    answers[341] = reply(0, {}, "Smart sets are read only.");
    // Title, rules and matching all differ from the saved state, so a change applied before the
    // refusal arrives would show in the checks below.
    EXPECT_FALSE(sets->saveSmartSet(recent, server, false, QStringLiteral("Renamed"), {}, false, false));
    EXPECT_EQ(recent->title(), QStringLiteral("Recent Sans"));
    EXPECT_EQ(recent->smartGroupRules().size(), 2);
}

} // namespace

} // namespace sourceediting_test

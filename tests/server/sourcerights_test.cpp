// The rights sheet of a server set or folder against the loopback server: the details, the
// group and user rights with what users get through their groups and security level, and
// the questions before unsaved changes are lost.
#include "server/admin/vlsourcerights.h"

#include "adminfixture.h"

#include <gtest/gtest.h>

namespace sourcerights_test {

namespace {

using VLSourceRight::Bulk;

TEST(SourceRight, ClicksAndBulkChanges)
{
    // own right -> read click, write click
    const int clicks[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 1}};
    for (const auto &row : clicks) {
        EXPECT_EQ(VLSourceRight::toggled(row[0], true), row[1]) << row[0];
        EXPECT_EQ(VLSourceRight::toggled(row[0], false), row[2]) << row[0];
    }
    // own right -> select all, deselect, invert; read column then write column
    const int bulk[][7] = {{0, 1, 0, 1, 2, 0, 2}, {1, 1, 0, 0, 2, 1, 2}, {2, 2, 0, 0, 2, 1, 1}};
    for (const auto &row : bulk) {
        EXPECT_EQ(VLSourceRight::bulk(row[0], true, Bulk::SelectAll), row[1]) << row[0];
        EXPECT_EQ(VLSourceRight::bulk(row[0], true, Bulk::Deselect), row[2]) << row[0];
        EXPECT_EQ(VLSourceRight::bulk(row[0], true, Bulk::Invert), row[3]) << row[0];
        EXPECT_EQ(VLSourceRight::bulk(row[0], false, Bulk::SelectAll), row[4]) << row[0];
        EXPECT_EQ(VLSourceRight::bulk(row[0], false, Bulk::Deselect), row[5]) << row[0];
        EXPECT_EQ(VLSourceRight::bulk(row[0], false, Bulk::Invert), row[6]) << row[0];
    }
}

class SourceRights : public Admin
{
protected:
    void SetUp() override
    {
        Admin::SetUp();
        // Design (write) holds Type (no right of its own) which holds Interns (read).
        FontServerSourceRights::Group interns{30, "Interns", 1, {14}, {}};
        FontServerSourceRights::Group type{20, "Type", 0, {13}, {interns}};
        FontServerSourceRights::Group design{10, "Design", 2, {}, {type}};
        FontServerSourceRights::Group readers{11, "Readers", 1, {12}, {}};
        FontServerSourceRights::Group open{12, "Open", 0, {}, {{40, "Guests", 2, {}, {}}}};
        rights.groups[500] = {readers, design, open};
        rights.users[500] = {{12, "ann", "Bob Miller", "2", 0},  {13, "carl", "Carl Type", "2", 1},
                             {14, "dana", "Dana Intern", "2", 1}, {15, "eve", "Eve Boss", "1", 0},
                             {16, "frank", "Frank Maker", "2", 2}, {17, "gus", "Gus Alone", "2", 0}};
        rights.details[500] = {{"title", "Display"}, {"comment", "For headlines"}, {"createdBy", "16"},
                               {"createdByName", "Frank Maker"}, {"creationDate", "1700000000"},
                               {"forceDownload", "1"}, {"forceActivate", "1"}};
        rights.groups[400] = {{50, "Parents", 2, {}, {}}};
        source.sourceId = 500;
        source.parentSourceId = 400;
        source.parentReadOrWriteType = 1;
        source.readOrWriteType = 2;
        source.title = QStringLiteral("Display (cached)");
        source.comment = QStringLiteral("cached comment");
        source.hasChildren = true;
    }
    std::shared_ptr<VLRightsUser> user(VLSourceRightsController &sheet, const QString &name)
    {
        for (const auto &u : sheet.allUsers())
            if (u->shortName == name)
                return u;
        return nullptr;
    }
    VLRightsSource source;
};

TEST_F(SourceRights, WhoMayEditWhat)
{
    VLSourceRightsController sheet(link);
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    EXPECT_TRUE(sheet.editable());
    EXPECT_EQ(sheet.tabs().size(), 3);
    EXPECT_TRUE(sheet.copyEnabled());
    EXPECT_EQ(sheet.details().title, QStringLiteral("Display"));
    EXPECT_EQ(sheet.details().createdBy, QStringLiteral("Frank Maker"));
    EXPECT_TRUE(sheet.details().forceActivate);

    // Read only, without write permissions: details only, nothing to change.
    VLRightsSource readOnly = source;
    readOnly.readOrWriteType = 1;
    ASSERT_TRUE(sheet.showForSource(readOnly, false, false));
    EXPECT_FALSE(sheet.editable());
    EXPECT_EQ(sheet.tabs(), QList<VLSourceRightsController::Tab>{VLSourceRightsController::Details});
    EXPECT_FALSE(sheet.forceActivateEnabled());
    EXPECT_FALSE(sheet.selectTab(VLSourceRightsController::Users));
    // Write permissions make it editable; a replication slave never is.
    ASSERT_TRUE(sheet.showForSource(readOnly, true, false));
    EXPECT_TRUE(sheet.editable());
    ASSERT_TRUE(sheet.showForSource(source, true, true));
    EXPECT_FALSE(sheet.editable());
    // No parent, or one the user cannot read: no copying.
    VLRightsSource top = source;
    top.parentSourceId = 0;
    ASSERT_TRUE(sheet.showForSource(top, false, false));
    EXPECT_FALSE(sheet.copyEnabled());
    top.parentSourceId = 400;
    top.parentReadOrWriteType = 0;
    ASSERT_TRUE(sheet.showForSource(top, false, false));
    EXPECT_FALSE(sheet.copyEnabled());
    // Logged out: no sheet.
    session->logout();
    EXPECT_FALSE(sheet.showForSource(source, true, false));
}

TEST_F(SourceRights, ForcedActivationNeedsForcedDownload)
{
    VLSourceRightsController sheet(link);
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    sheet.forceDownloadChanged(false);
    EXPECT_FALSE(sheet.details().forceActivate);
    EXPECT_FALSE(sheet.forceActivateEnabled());
    EXPECT_TRUE(sheet.canSave());
    sheet.forceDownloadChanged(true);
    EXPECT_TRUE(sheet.forceActivateEnabled());
    EXPECT_FALSE(sheet.details().forceActivate);
}

TEST_F(SourceRights, GroupsInheritDownTheTree)
{
    VLSourceRightsController sheet(link);
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    ASSERT_TRUE(sheet.selectTab(VLSourceRightsController::Groups));
    ASSERT_EQ(sheet.groups().size(), 3u);
    EXPECT_EQ(sheet.groups()[0]->title, QStringLiteral("Design")); // sorted by title
    const VLRightsGroup &design = *sheet.groups()[0];
    const VLRightsGroup &interns = *design.children[0]->children[0];
    EXPECT_EQ(interns.own, 1);
    EXPECT_EQ(interns.effective(), 2); // three levels down from a writing group
    EXPECT_FALSE(design.readBoxEnabled()); // a top-level group with write
    EXPECT_TRUE(design.writeBoxEnabled());
    EXPECT_FALSE(interns.readBoxEnabled());
    EXPECT_FALSE(interns.writeBoxEnabled());
    // A subgroup with write under a parent without rights: its read box takes it down to read.
    VLRightsGroup &guests = *sheet.groups()[1]->children[0];
    ASSERT_EQ(guests.title, QStringLiteral("Guests"));
    EXPECT_TRUE(guests.readBoxEnabled());
    sheet.toggleGroup(&guests, true);
    EXPECT_EQ(guests.own, 1);

    // Only own rights other than 0 go, every depth.
    ASSERT_TRUE(sheet.save());
    ASSERT_EQ(rights.sent.size(), 1u);
    EXPECT_EQ(rights.sent[0].code, 319);
    EXPECT_EQ(rights.sent[0].sourceId, "500");
    auto sent = rights.sent[0].rights;
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"10", "2"}, {"11", "1"}, {"30", "1"}, {"40", "1"}}));
    EXPECT_FALSE(sheet.canSave());
}

TEST_F(SourceRights, UsersGetRightsThroughGroupsAndLevels)
{
    VLSourceRightsController sheet(link);
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    ASSERT_TRUE(sheet.selectTab(VLSourceRightsController::Users));
    ASSERT_EQ(sheet.allUsers().size(), 6);

    const auto ann = user(sheet, QStringLiteral("ann")); // in Readers (read)
    EXPECT_EQ(ann->inherited, 1);
    EXPECT_EQ(ann->containedInGroups, QStringLiteral("Readers (r)"));
    EXPECT_TRUE(ann->readOn());
    EXPECT_FALSE(ann->boxEnabled(true));
    EXPECT_TRUE(ann->boxEnabled(false));
    const auto dana = user(sheet, QStringLiteral("dana")); // in Interns, under Design
    EXPECT_EQ(dana->inherited, 2);
    EXPECT_EQ(dana->containedInGroups, QStringLiteral("Interns (w)"));
    EXPECT_TRUE(dana->writeOn());
    EXPECT_FALSE(dana->boxEnabled(false));
    const auto eve = user(sheet, QStringLiteral("eve")); // her level manages sources
    EXPECT_TRUE(eve->fullRights);
    EXPECT_TRUE(eve->writeOn());
    EXPECT_FALSE(eve->boxEnabled(true));
    const auto frank = user(sheet, QStringLiteral("frank")); // the creator
    EXPECT_TRUE(frank->creator);
    EXPECT_FALSE(frank->boxEnabled(true));
    const auto gus = user(sheet, QStringLiteral("gus"));
    EXPECT_EQ(gus->inherited, 0);
    EXPECT_EQ(gus->containedInGroups, QString());

    // ann's own right can still become write.
    const int annRow = int(sheet.listedUsers().indexOf(ann));
    sheet.toggleUser(annRow, false);
    EXPECT_EQ(ann->own, 2);

    // Search: all words in one field.
    const struct
    {
        const char *words;
        bool listed;
    } searches[] = {{"ann mil", false}, {"miller bob", true}, {"\"miller bob\"", false}, {"", true}, {"ANN", true}};
    for (const auto &search : searches) {
        sheet.searchUsers(QString::fromUtf8(search.words));
        EXPECT_EQ(sheet.listedUsers().contains(ann), search.listed) << search.words;
    }

    // Select all on the write column touches only the listed, changeable users...
    sheet.searchUsers(QStringLiteral("gus"));
    sheet.bulkUsers(Bulk::SelectAll, false);
    EXPECT_EQ(gus->own, 2);
    EXPECT_EQ(user(sheet, QStringLiteral("carl"))->own, 1);
    // ...but saving sends every loaded user with a right of its own.
    ASSERT_TRUE(sheet.save());
    ASSERT_EQ(rights.sent.back().code, 318);
    auto sent = rights.sent.back().rights;
    std::sort(sent.begin(), sent.end());
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{
                        {"12", "2"}, {"13", "1"}, {"14", "1"}, {"16", "2"}, {"17", "2"}}));

    // Recursive assignment goes with its own code and leaves the unsaved state alone.
    EXPECT_TRUE(sheet.saveUserRights(true));
    EXPECT_EQ(rights.sent.back().code, 320);
}

TEST_F(SourceRights, CopyingTheParentsRights)
{
    VLSourceRightsController sheet(link);
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    ASSERT_TRUE(sheet.selectTab(VLSourceRightsController::Groups));
    sheet.copyParentRights(true);
    ASSERT_EQ(sheet.groups().size(), 1u);
    EXPECT_EQ(sheet.groups()[0]->title, QStringLiteral("Parents"));
    EXPECT_TRUE(sheet.canSave());
    ASSERT_TRUE(sheet.save());
    EXPECT_EQ(rights.sent.back().sourceId, "500"); // sent for the source itself
    EXPECT_EQ(rights.sent.back().rights, (std::vector<std::pair<std::string, std::string>>{{"50", "2"}}));
}

TEST_F(SourceRights, DetailsAreSavedAndAFailedLoadShowsWhatTheListKnows)
{
    VLSourceRightsController sheet(link);
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    sheet.details().title = QStringLiteral("Display faces");
    sheet.details().comment = QStringLiteral("Headlines & posters");
    sheet.detailsEdited();
    ASSERT_TRUE(sheet.save());
    ASSERT_EQ(rights.detailWrites.size(), 1u);
    EXPECT_EQ(rights.detailWrites[0].at("title"), "Display faces");
    EXPECT_EQ(rights.detailWrites[0].at("parentSourceId"), "400");
    EXPECT_EQ(rights.detailWrites[0].at("forceActivate"), "1");
    EXPECT_EQ(sheet.savedSource().title, QStringLiteral("Display faces"));
    EXPECT_FALSE(sheet.canSave());

    rights.failDetailsWithError = 31;
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    EXPECT_EQ(sheet.details().title, QStringLiteral("Display (cached)"));
    EXPECT_EQ(sheet.details().comment, QStringLiteral("cached comment"));
    EXPECT_TRUE(prompt.asked.last().contains(QStringLiteral("The set cannot be read.")));
    // A failed save keeps the edits and the sheet.
    sheet.details().title = QStringLiteral("Other");
    sheet.detailsEdited();
    EXPECT_FALSE(sheet.save());
    EXPECT_TRUE(sheet.canSave());
    EXPECT_EQ(sheet.details().title, QStringLiteral("Other"));
}

TEST_F(SourceRights, UnsavedChangesAreAskedAbout)
{
    VLSourceRightsController sheet(link);
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    sheet.detailsEdited();
    prompt.answer = 2; // Cancel
    EXPECT_FALSE(sheet.close());
    EXPECT_TRUE(sheet.isOpen());
    EXPECT_TRUE(sheet.canSave());
    prompt.answer = 1; // Don't Save
    EXPECT_TRUE(sheet.close());
    EXPECT_TRUE(rights.detailWrites.empty());

    // Save, failing: the sheet stays.
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    sheet.detailsEdited();
    rights.failDetailsWithError = 31;
    prompt.answer = 0;
    EXPECT_FALSE(sheet.close());
    EXPECT_TRUE(sheet.isOpen());
    rights.failDetailsWithError = 0;

    // Leaving the groups tab with changes: Save sends the group rights before the users load.
    ASSERT_TRUE(sheet.showForSource(source, false, false));
    ASSERT_TRUE(sheet.selectTab(VLSourceRightsController::Groups));
    sheet.toggleGroup(sheet.groups()[2].get(), false);
    const size_t before = peer->requests().size();
    ASSERT_TRUE(sheet.selectTab(VLSourceRightsController::Users));
    std::vector<int> codes;
    for (size_t i = before; i < peer->requests().size(); ++i)
        codes.push_back(peer->requests()[i].code);
    EXPECT_EQ(codes, (std::vector<int>{319, 208, 1004, 105}));
    EXPECT_EQ(sheet.currentTab(), VLSourceRightsController::Users);
}

} // namespace

} // namespace sourcerights_test

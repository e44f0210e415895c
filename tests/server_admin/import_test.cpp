// Taking users and groups over from a directory domain, against the loopback server.
#include "adminserver.h"

#include "additions/stringadditions.h"
#include "server/admin/vldirectoryimport.h"

#include <gtest/gtest.h>

namespace import_test {

namespace {

bool has(const std::string &xml, const std::string &text)
{
    return xml.find(text) != std::string::npos;
}

// studio.example: Design (unit) with Print Team (security group) and Regional Sales
// (distribution group) below, Finance (container) at the top.
void addDirectory(AdminServer &server)
{
    // The lists are keyed by the search DN of the parent. Design has the DN ou=design, so opening
    // it leads to the second list, which holds Print Team.
    server.admin.directoryChildren[""] = {
        {{"title", "Design"}, {"ldapGroupType", "2"}, {"baseSearchDN", "ou=design"}, {"ldapGroupId", "g-design"}},
        {{"title", "Finance"}, {"ldapGroupType", "3"}, {"baseSearchDN", "cn=finance"}, {"ldapGroupId", "g-fin"}},
        {{"title", "Regional Sales"}, {"ldapGroupType", "5"}, {"baseSearchDN", "cn=sales"}, {"ldapGroupId", "g-sales"}}};
    server.admin.directoryChildren["ou=design"] = {
        {{"title", "Print Team"}, {"ldapGroupType", "4"}, {"baseSearchDN", "cn=print"}, {"ldapGroupId", "g-print"}}};
    // Fay is listed twice (directly and in the subgroup); Gus was imported before.
    server.admin.directoryMembersXml["g-print"]
        = "<users><user><ldapUserId>u-fay</ldapUserId><shortName>fay</shortName><realName>Fay</realName>"
          "<isLDAPGroupMember>0</isLDAPGroupMember><securityLevelId>2</securityLevelId></user>"
          "<user><ldapUserId>u-gus</ldapUserId><shortName>gus</shortName><isImportedLDAPItem>1</isImportedLDAPItem>"
          "<isLDAPGroupMember>1</isLDAPGroupMember><securityLevelId>2</securityLevelId></user></users>"
          "<groups><group><title>Proofers</title><ldapGroupId>g-proof</ldapGroupId><users><user>"
          "<ldapUserId>u-fay</ldapUserId><shortName>fay</shortName><isLDAPGroupMember>0</isLDAPGroupMember>"
          "</user></users></group></groups>";
    // The account shares the directory id u-gus with the member listed above, though its short
    // name differs.
    server.admin.users.push_back({{"userId", "20"}, {"shortName", "gus@STUDIO"}, {"ldapUserId", "u-gus"}});
}

// Reads the children through the same calls a view would use, so the result reflects the current
// filter and order and not the full list that was fetched.
std::vector<std::string> shownTitles(const VLLDAPSourceItem *node)
{
    std::vector<std::string> titles;
    for (int i = 0; i < node->numberOfChildItems(); ++i)
        titles.push_back(node->childAtIndex(i)->title().toStdString());
    return titles;
}

} // namespace

TEST(DirectoryImport, TheTreeFetchesEachLevelWhenOpenedAndFiltersLocally)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    addDirectory(server);
    VLDirectoryImportController import(*server.transport);
    // The domain record has a search DN of its own, yet the request for the first level must leave
    // it out, as checked below.
    FontServerAdmin::Values domain = {{"domain", "studio.example"}, {"baseSearchDN", "dc=studio"}};
    VLMapObject record;
    for (const auto &[key, value] : domain)
        record.setStringForKey(value, key);
    VLLDAPSourceItem *root = import.connectToDomain(record);
    ASSERT_TRUE(root);
    EXPECT_EQ(shownTitles(root), (std::vector<std::string>{"Design", "Finance", "Regional Sales"}));
    EXPECT_EQ(server.sent(1308).size(), 1u); // only the first level so far
    EXPECT_FALSE(has(server.sent(1308).front(), "<baseSearchDN>"));

    VLLDAPSourceItem *design = root->childAtIndex(0);
    // A unit counts as expandable before anything is known about its children; otherwise it could
    // never be opened to fetch them.
    EXPECT_FALSE(design->childsLoaded());
    EXPECT_TRUE(design->isItemExpandable());
    // Opening sends one request with the unit's own DN, the second in all. The count is checked
    // again after the group below is asked to load.
    ASSERT_TRUE(design->loadChildsIncludingSearchDN(true));
    EXPECT_TRUE(has(server.sent(1308).back(), "<baseSearchDN>ou=design</baseSearchDN>"));
    design->setShows(true, true, true, std::nullopt);
    VLLDAPSourceItem *print = design->childAtIndex(0);
    // A group is a leaf: no children and nothing asked.
    EXPECT_TRUE(print->childsLoaded());
    EXPECT_FALSE(print->isItemExpandable());
    EXPECT_TRUE(print->loadChildsIncludingSearchDN(true));
    EXPECT_EQ(server.sent(1308).size(), 2u);

    // Containers hidden: Finance goes; the words filter the top level only.
    root->setShows(true, true, false, std::nullopt);
    EXPECT_EQ(shownTitles(root), (std::vector<std::string>{"Design", "Regional Sales"}));
    // One matching word is enough: Regional Sales contains "sales" but not "hr" and stays.
    root->setShows(true, true, true, preparedSearchStringSet(QStringLiteral("sales hr")));
    EXPECT_EQ(shownTitles(root), (std::vector<std::string>{"Regional Sales"}));
    // The first switch hides security groups. It is set on the root, yet Design's list becomes
    // empty, so the filter is passed down to levels already loaded.
    root->setShows(false, true, true, std::nullopt);
    EXPECT_EQ(design->numberOfChildItems(), 0);
}

TEST(DirectoryImport, ATickAnywhereWinsAndEveryDeletedAccountIsCounted)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    addDirectory(server);
    VLDirectoryImportController import(*server.transport);
    VLMapObject record;
    record.setStringForKey("studio.example", "domain");
    VLLDAPSourceItem *root = import.connectToDomain(record);
    ASSERT_TRUE(root);
    VLLDAPSourceItem *design = root->childAtIndex(0);
    ASSERT_TRUE(design->loadChildsIncludingSearchDN(true));
    design->setShows(true, true, true, std::nullopt);
    VLLDAPGroupItem *members = import.loadMembers(design->childAtIndex(0));
    ASSERT_TRUE(members);
    // Two, not three: the list holds the direct members, and fay's second entry belongs to the
    // subgroup.
    ASSERT_EQ(members->users().size(), 2u);
    // Freshly loaded members with the default level count as unchanged, so there is nothing to
    // save until a tick or a level is altered.
    EXPECT_FALSE(import.hasChanges(import.defaultSecurityLevel(), false, false));

    // Fay ticked directly, left unticked in the subgroup; Gus (imported) unticked.
    members->users()[0]->setIsChecked(true);
    members->users()[1]->setIsChecked(false);
    members->users()[0]->setChosenSecurityLevel(4);
    EXPECT_TRUE(import.hasChanges(import.defaultSecurityLevel(), false, false));
    // Fay's two entries disagree, and the ticked one decides, so she is imported once and not
    // excluded. Gus is unticked and already imported, which puts him on both the excluded and the
    // delete list.
    const VLLDAPGroupItem::Choices choices = members->choices();
    ASSERT_EQ(choices.usersToImport.size(), 1u);
    EXPECT_EQ(choices.numberOfUsersToImport, 1);
    EXPECT_EQ(choices.excludedUserIds, QStringList{QStringLiteral("u-gus")});
    EXPECT_EQ(choices.usersToDelete, std::vector<std::string>{"u-gus"});

    // The queued answer stands for the Cancel button and is used up by the next question, so the
    // second save further down is not cancelled.
    server.prompt.answers = {1}; // Cancel: nothing is sent
    EXPECT_FALSE(import.save(3, false));
    EXPECT_TRUE(server.admin.importRequests.empty());
    // Gus has no full name on the server: he is counted all the same.
    EXPECT_EQ(server.prompt.asked.back(),
              QStringLiteral("Warning: New group will be created.\n1 user will be imported"));

    // The 3 is the level for users without a choice of their own. Fay's chosen 4 takes precedence,
    // as the request shows.
    ASSERT_TRUE(import.save(3, false));
    ASSERT_EQ(server.admin.importRequests.size(), 1u);
    const std::string sent = server.admin.importRequests.front();
    EXPECT_TRUE(has(sent, "<title>Print Team</title>"));
    EXPECT_TRUE(has(sent, "<ldapExcludeUsers>u-gus</ldapExcludeUsers>"));
    EXPECT_TRUE(has(sent, "<securityLevelId>4</securityLevelId>"));
    // The key with the _tmp ending belongs to the console; the server gets the level under its
    // ordinary name.
    EXPECT_FALSE(has(sent, "securityLevelId_tmp"));
    // Counts the occurrences by restarting the search one character after each hit. Exactly one
    // means that fay's unticked entry in the subgroup was not sent as well.
    size_t fays = 0;
    for (size_t at = 0; (at = sent.find("<ldapUserId>u-fay</ldapUserId>", at)) != std::string::npos; ++at)
        ++fays;
    EXPECT_EQ(fays, 1u);

    // The group is now imported: the next save speaks of removals.
    VLLDAPGroupItem *again = import.members();
    // The members are taken from the controller again after the save, so the check works on its
    // current list, where fay no longer counts as new.
    ASSERT_TRUE(again);
    again->users()[1]->setIsChecked(false);
    server.prompt.answers = {1};
    import.save(3, true);
    // Fay is already imported, so no import remains, and unticking gus gives one removal. The
    // wording follows the number: "1 user" but "0 users".
    EXPECT_EQ(server.prompt.asked.back(), QStringLiteral("Warning: Monitor Status setting will be saved.\n"
                                                         "1 user will be removed\n0 users will be imported"));
}

} // namespace import_test

// Groups, membership and moves of the account console against the loopback server, and the
// group tree's own rules.
#include "adminserver.h"

#include <gtest/gtest.h>

namespace groups_test {

namespace {

using Console = VLServerAccountController;
using Group = FontServerAdmin::Group;

// A plain substring search over the raw XML. Expected ids are given with both tags, since a bare 1
// would also be found inside 10.
bool has(const std::string &xml, const std::string &text)
{
    return xml.find(text) != std::string::npos;
}

// Builds a group record in memory, without a server, for the tree tests. Members become users that
// carry nothing but their id, and a null offline leaves the key absent, which is not the same as
// storing "0".
std::shared_ptr<VLGroup> group(const char *id, const char *title, std::vector<std::shared_ptr<VLGroup>> children = {},
                               std::vector<const char *> members = {}, const char *offline = nullptr)
{
    auto record = std::make_shared<VLGroup>();
    // The setter takes the value first and the key second; swapping them would compile just as
    // well.
    record->setStringForKey(id, "groupId");
    record->setStringForKey(title, "title");
    if (offline)
        record->setStringForKey(offline, "offlineUsage");
    record->groups() = std::move(children);
    for (const char *member : members) {
        auto user = std::make_shared<VLUser>();
        user->setStringForKey(member, "userId");
        record->users().push_back(user);
    }
    return record;
}

// Studio > Print > Proofs, and Web; dan is in Print and Proofs, carla in Proofs only.
void addStudio(AdminServer &server)
{
    // Each entry is the group's values followed by its member ids, and parent "0" stands for the
    // top level. Tests address groupsNow() by position, so Web has to stay last, at index 3. Its
    // members mix two accounts that a removal must spare (1 and 7) with one that may go (10).
    server.admin.groups = {
        {{{"groupId", "20"}, {"title", "Studio"}, {"parentGroupId", "0"}}, {}},
        {{{"groupId", "21"}, {"title", "Print"}, {"parentGroupId", "20"}}, {"9"}},
        {{{"groupId", "22"}, {"title", "Proofs"}, {"parentGroupId", "21"}}, {"8", "9"}},
        {{{"groupId", "23"}, {"title", "Web"}, {"parentGroupId", "0"}}, {"1", "7", "10"}},
    };
    server.admin.users.push_back({{"userId", "10"}, {"shortName", "eve"}});
}

} // namespace

TEST(GroupTree, BuildsSortsAndInheritsDownTheTree)
{
    // Both containers are filled while the tree is wrapped: the map leads from a numeric user id
    // to the nodes listing that user, the vector collects the nodes.
    std::unordered_map<uint32_t, std::vector<VLGroupWrapper *>> userMap;
    std::vector<VLGroupWrapper *> all;
    const auto leaf = group("3", "A10", {}, {"5"}, "-1");
    // The children are handed over as B, A10, a, A9, so the order checked below can only come from
    // sort(). Top carries -2 itself, which the inheritance checks further down rely on.
    const auto root = VLGroupWrapper::wrapperWithGroup(
        group("1", "Top", {group("2", "B", {}, {}, "10"), leaf, group("4", "a"), group("5", "A9", {}, {"5"})}, {},
              "-2"),
        nullptr, &userMap, &all);
    root->sort();
    std::vector<std::string> titles;
    for (const VLGroupNodePtr &child : root->children())
        titles.push_back(child->group()->stringForKey("title"));
    // The order ignores case and compares digits as numbers: A9 comes before A10, where a plain
    // text comparison would put A10 first. The checks below use these positions: 1 is A9, 2 is
    // A10, 3 is B.
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "A9", "A10", "B"}));
    // Every node is collected after the nodes below it; a user in two groups maps to both.
    EXPECT_EQ(all.back(), root.get());
    // User 5 was put into A10 and A9, hence two nodes under one id.
    EXPECT_EQ(userMap[5].size(), 2u);

    const VLGroupWrapper *b = root->children().at(3).get();
    // A node's own setting is not part of what it inherits: Top holds -2 but has nothing above it,
    // so the answer is 0.
    EXPECT_EQ(root->inheritedOfflineUsage(), 0); // top level
    EXPECT_EQ(b->inheritedOfflineUsage(), -2);   // "not allowed" above wins

    // Own is the value of the middle group C and parent that of P above it; expected is what a
    // group below C inherits. The larger number of days wins (5 under 10 gives 10), -1 for no
    // timeout beats any number here, and -2 beats even -1 although it sits further up.
    const struct
    {
        const char *own, *parent;
        int expected;
    } offline[] = {{"5", "10", 10}, {"-1", "10", -1}, {"-1", "-2", -2}, {"3", "0", 3}};
    for (const auto &c : offline) {
        const auto top = VLGroupWrapper::wrapperWithGroup(group("1", "P", {group("2", "C", {}, {}, c.own)}, {}, c.parent));
        // X is wrapped alone and attached afterwards, so its inherited value can only be found if
        // attaching also links it to its new parent.
        const auto child = VLGroupWrapper::wrapperWithGroup(group("9", "X", {}, {}, nullptr));
        top->children().at(0).get()->addGroupWrapper(child);
        EXPECT_EQ(child->inheritedOfflineUsage(), c.expected) << c.own << " under " << c.parent;
    }

    // A fresh user object with nothing but the id is enough, so membership is matched by id and
    // not by object identity.
    VLUser five;
    five.setStringForKey("5", "userId");
    // User 5 sits in A9 and A10. Top therefore has him through subgroups but not directly, and A9,
    // which has no groups below it, answers no to the subgroup question although he is its own
    // member.
    EXPECT_TRUE(root->containsUserInSubgroups(five));
    EXPECT_FALSE(root->containsUser(five));
    EXPECT_FALSE(root->children().at(1).get()->containsUserInSubgroups(five));
    // The relation runs downwards only: Top is above A10, not the other way round. Moves depend on
    // this direction to keep a group out of its own subtree.
    EXPECT_TRUE(root->isSelfOrAncestorOf(root->children().at(2).get()));
    EXPECT_FALSE(root->children().at(2).get()->isSelfOrAncestorOf(root.get()));
}

TEST(Groups, MarksMembersDirectlyAndThroughSubgroups)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    addStudio(server);
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    ASSERT_TRUE(console.reloadGroups());
    // Studio and Web are at the top; Print and Proofs hang below Studio and are not counted here.
    ASSERT_EQ(console.groups().size(), 2u);
    VLGroupWrapper *print = console.nodeForGroupId(QStringLiteral("21"));
    ASSERT_TRUE(print);
    // The two containsUser flags on the user rows are relative to the group being shown, so this
    // has to come before they are read.
    console.showGroup(print);
    const auto dan = console.rowForUserId(QStringLiteral("9"));
    const auto carla = console.rowForUserId(QStringLiteral("8"));
    // Dan is listed in Print and again in Proofs below it, so both flags are set; the subgroup
    // flag does not exclude direct membership.
    EXPECT_TRUE(dan->user()->boolForKey("containsUser"));
    EXPECT_TRUE(dan->user()->boolForKey("containsUserInSubgroups"));
    EXPECT_FALSE(carla->user()->boolForKey("containsUser"));
    EXPECT_TRUE(carla->user()->boolForKey("containsUserInSubgroups"));
    // Through a subgroup only: ticked, not changeable, not listed as a member.
    EXPECT_FALSE(console.memberBoxEditable(carla));
    std::vector<std::string> members;
    // With the second argument set, the list narrows to direct members of the shown group, so
    // carla is left out although her box is ticked.
    for (const VLUserRow &row : console.filterUsers({}, true))
        members.push_back(row->user()->stringForKey("shortName"));
    EXPECT_EQ(members, std::vector<std::string>{"dan"});
}

TEST(Groups, MembershipGoesFirstAndARefusalKeepsBothEdits)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    addStudio(server);
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    ASSERT_TRUE(console.reloadGroups());
    VLGroupWrapper *web = console.nodeForGroupId(QStringLiteral("23"));
    console.showGroup(web);
    // Carla is not in Web yet, so toggling ticks her. At this point the change lives on the user
    // rows and nothing has been sent.
    console.editMembership({console.rowForUserId(QStringLiteral("8"))}, Console::MemberEdit::Toggle);
    // The form starts as a copy of the group's present values, so the new title is the only
    // difference in the record. The save now has two edits to send, the members and the record.
    Console::GroupForm form = Console::formForGroup(*web->group());
    form.title = QStringLiteral("Web Team");

    // Makes the server refuse the membership request. As that one goes first, the save stops there
    // and the record request 203 is never sent, so the group is not left half saved.
    server.admin.refuse[205] = 40;
    EXPECT_FALSE(console.saveGroup(web, form));
    EXPECT_TRUE(server.sent(203).empty());
    // The pending edit outlives the refusal, so the second save below can succeed without ticking
    // carla again.
    EXPECT_TRUE(console.membershipChanged());
    EXPECT_TRUE(console.rowForUserId(QStringLiteral("8"))->user()->boolForKey("containsUser"));

    server.admin.refuse.clear();
    ASSERT_TRUE(console.saveGroup(web, form));
    const auto requests = server.peer->requests();
    // Finds the latest request with the given code by searching from the end. The iterators are
    // compared with each other, so they must come from the one copy of the request list captured
    // here.
    const auto at = [&requests](int code) {
        return std::find_if(requests.rbegin(), requests.rend(), [code](const auto &r) { return r.code == code; });
    };
    EXPECT_GT(at(205), at(203)); // reversed: the membership was sent before the record
    // The request carries the complete member list and not just the difference: the three old ids
    // go along with the added 8.
    const std::string members = server.sent(205).back();
    for (const char *id : {"<userId>1</userId>", "<userId>7</userId>", "<userId>8</userId>", "<userId>10</userId>"})
        EXPECT_TRUE(has(members, id)) << id;
    EXPECT_FALSE(console.membershipChanged());
    EXPECT_EQ(server.admin.groupsNow()[3].values.at("title"), "Web Team");
    EXPECT_EQ(server.admin.groupsNow()[3].members.size(), 4u);
}

TEST(Groups, AMoveUnderItsOwnSubtreeIsRefusedAndARefusedMoveIsReported)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    addStudio(server);
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadGroups());
    // Looks the node up by id at each use, so no node pointer is carried across a move.
    const auto node = [&console](const char *id) { return console.nodeForGroupId(QString::fromLatin1(id)); };
    // Group 22 lies under 21, which lies under 20, so this move would close a loop. The next one
    // drops a group on itself. Both are turned down in the console with a beep, before any request
    // 204 goes out.
    EXPECT_FALSE(console.moveGroup(node("20"), node("22")));
    EXPECT_FALSE(console.moveGroup(node("21"), node("21")));
    EXPECT_TRUE(server.sent(204).empty());
    EXPECT_EQ(server.prompt.beeps, 2);

    // A null target means the top level and is sent as parent 0. Proofs then stands beside Studio
    // and Web, which makes three top groups.
    ASSERT_TRUE(console.moveGroup(node("22"), nullptr));
    EXPECT_TRUE(has(server.sent(204).back(), "<parentGroupId>0</parentGroupId>"));
    EXPECT_EQ(console.groups().size(), 3u);

    // Web into Studio is a valid move, so it passes the console's own check and reaches the
    // server. Its refusal is shown as a message, unlike the beep for a move the console rejects
    // itself.
    server.admin.refuse[204] = 41;
    EXPECT_FALSE(console.moveGroup(node("23"), node("20")));
    EXPECT_EQ(server.prompt.asked.back(), QStringLiteral("Server Error:: The server refused it."));
}

TEST(Groups, RemovingWithUsersNeverDeletesTheAdministratorOrOneself)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    addStudio(server);
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    ASSERT_TRUE(console.reloadGroups());
    // Web holds 1, 7 and 10. The first two are spared and named in the question, so the delete
    // request may list 10 alone, while the group itself goes in any case.
    ASSERT_TRUE(console.removeGroupAndUsers(console.nodeForGroupId(QStringLiteral("23"))));
    EXPECT_TRUE(server.prompt.asked.back().contains(QStringLiteral("These accounts are not deleted: admin, boss")));
    const std::string deleted = server.sent(121).back();
    EXPECT_TRUE(has(deleted, "<userId>10</userId>"));
    EXPECT_FALSE(has(deleted, "<userId>1</userId>"));
    EXPECT_FALSE(has(deleted, "<userId>7</userId>"));
    // The row of the deleted user disappears from the console's own list as well, while the spared
    // account 7 keeps its row.
    EXPECT_FALSE(console.rowForUserId(QStringLiteral("10")));
    EXPECT_TRUE(console.rowForUserId(QStringLiteral("7")));
    EXPECT_EQ(server.admin.groupsNow().size(), 3u);
}

TEST(Groups, UntickedDirectoryMembersAreKeptOutOfTheirGroup)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    // Fay and gus carry a directory id; that id, not the account id, is what the group's exclusion
    // list holds.
    server.admin.users.push_back({{"userId", "11"}, {"shortName", "fay@STUDIO"}, {"ldapUserId", "u-11"},
                                  {"domain", "STUDIO"}});
    server.admin.users.push_back({{"userId", "12"}, {"shortName", "gus@STUDIO"}, {"ldapUserId", "u-12"},
                                  {"domain", "STUDIO"}});
    // The group comes from the directory and already excludes u-99. A save has to add to that
    // list, since sending just the new id would let u-99 back in.
    server.admin.groups = {{{{"groupId", "30"}, {"title", "Designers"}, {"parentGroupId", "0"}, {"domain", "STUDIO"},
                             {"ldapExcludeUsers", "u-99"}},
                            {"11", "12", "9"}}};
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    ASSERT_TRUE(console.reloadGroups());
    VLGroupWrapper *designers = console.nodeForGroupId(QStringLiteral("30"));
    console.showGroup(designers);
    // Fay and dan are both unticked and gus stays ticked. Only fay's directory id reaches the
    // exclusion list; dan (9) adds no entry to it.
    console.editMembership({console.rowForUserId(QStringLiteral("11")), console.rowForUserId(QStringLiteral("9"))},
                           Console::MemberEdit::Deselect);
    ASSERT_TRUE(console.saveGroup(designers, Console::formForGroup(*designers->group())));
    // The ids are joined with semicolons, the earlier exclusion first: u-99, then u-11.
    EXPECT_TRUE(has(server.sent(203).back(), "<ldapExcludeUsers>u-99;u-11</ldapExcludeUsers>"));

    // Nothing unticked: the list is not sent again.
    designers = console.nodeForGroupId(QStringLiteral("30"));
    ASSERT_TRUE(console.saveGroup(designers, Console::formForGroup(*designers->group())));
    EXPECT_FALSE(has(server.sent(203).back(), "<ldapExcludeUsers>"));
}

TEST(Groups, AddInsideTheSelectedGroupAndDuplicateWithoutTheConsolesKeys)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    addStudio(server);
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    ASSERT_TRUE(console.reloadGroups());
    // The selected group becomes the parent of the new one: Studio is 20, so the request names
    // parent 20.
    const auto added = console.addGroup(console.nodeForGroupId(QStringLiteral("20")));
    ASSERT_TRUE(added);
    EXPECT_TRUE(has(server.sent(200).back(), "<parentGroupId>20</parentGroupId>"));
    EXPECT_TRUE(has(server.sent(200).back(), "<title>New Group</title>"));

    // Showing Proofs puts the containsUser flags on its users. Without this step the check below,
    // that the flags are not sent with the copy, would prove nothing.
    console.showGroup(console.nodeForGroupId(QStringLiteral("22")));
    const auto copy = console.duplicateGroup(console.nodeForGroupId(QStringLiteral("22")));
    ASSERT_TRUE(copy);
    const std::string sent = server.sent(200).back();
    EXPECT_TRUE(has(sent, "<title>Proofs</title>"));
    // The copy becomes a sibling of its original, under Print (21), and keeps the title unchanged.
    EXPECT_TRUE(has(sent, "<parentGroupId>21</parentGroupId>"));
    // The old id must not travel with the copy, because the new group needs an id of its own.
    EXPECT_FALSE(has(sent, "<groupId>"));
    EXPECT_FALSE(has(sent, "containsUser"));
    // The members are copied too; back() is the group the server added last.
    EXPECT_EQ(server.admin.groupsNow().back().members, (std::vector<std::string>{"8", "9"}));
}

namespace {

TEST(Groups, RowImagesTellOwnImportedAndWatchedDirectoryAccounts)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    Console console(*server.transport);
    // Wraps a group with some extra values. The pairs are written key first, while the setter
    // wants the value first, so they are turned round here.
    const auto wrapped = [](std::vector<std::pair<const char *, const char *>> values) {
        auto record = group("30", "Team");
        for (const auto &[key, value] : values)
            record->setStringForKey(value, key);
        return VLGroupWrapper::wrapperWithGroup(record);
    };
    // The image depends on the record and on whether directory authentication is on. Either a
    // domain or a directory group id makes a group imported; the monitored look needs the
    // directory id, the flag set to 1 and authentication switched on.
    struct Case
    {
        std::vector<std::pair<const char *, const char *>> values;
        bool directoryAuthentication;
        const char *image;
    };
    const Case cases[] = {
        {{}, false, "LDAP_DistGroup"},
        {{{"ldapMonitoredGroup", "1"}}, true, "LDAP_DistGroup"}, // a flag without a directory origin
        {{{"domain", "studio.example"}}, true, "LDAP_DistGroup_Import"},
        {{{"ldapGroupId", "g-print"}, {"ldapMonitoredGroup", "1"}}, false, "LDAP_DistGroup_Import"},
        {{{"ldapGroupId", "g-print"}, {"ldapMonitoredGroup", "1"}}, true, "LDAP_DistGroup_Monitor"},
        {{{"ldapGroupId", "g-print"}, {"ldapMonitoredGroup", "0"}}, true, "LDAP_DistGroup_Import"},
    };
    for (const Case &c : cases) {
        server.admin.ldapAuthEnabled = c.directoryAuthentication;
        // The console has to read the options again after each switch, otherwise it would judge
        // the group by the setting of the previous case.
        console.loadDirectoryOptions();
        EXPECT_EQ(console.imageNameForGroup(*wrapped(c.values)), QLatin1String(c.image)) << c.image;
    }

    auto user = std::make_shared<VLUser>();
    user->setStringForKey("8", "userId");
    EXPECT_EQ(Console::imageNameForUser(*VLUserWrapper::wrapperWithUser(user)), QStringLiteral("LDAP_User"));
    // The same record gains a directory id and is wrapped again; that id alone turns the plain
    // user image into the imported one.
    user->setStringForKey("u-fay", "ldapUserId");
    EXPECT_EQ(Console::imageNameForUser(*VLUserWrapper::wrapperWithUser(user)), QStringLiteral("LDAP_User_Import"));
}

} // namespace

} // namespace groups_test

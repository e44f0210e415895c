// Security levels and user accounts of the account console against the loopback server.
#include "adminserver.h"

#include "additions/dataadditions.h"

#include <QString>

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace accounts_test {

namespace {

using Console = VLServerAccountController;

std::shared_ptr<VLSecurityLevel> levelWithId(Console &console, const std::string &id)
{
    for (const auto &level : console.securityLevels())
        if (level->stringForKey("securityLevelId") == id)
            return level;
    return nullptr;
}

bool has(const std::string &xml, const std::string &text)
{
    return xml.find(text) != std::string::npos;
}

} // namespace

TEST(SecurityLevels, LicenceAndDeleteRightsGoWithManagingSets)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.levels.push_back({{"securityLevelId", "5"}, {"title", "Designers"}, {"manageSourcesRight", "0"},
                                   {"manageLicenseRight", "1"}, {"deleteFontFilesRight", "1"}});
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadSecurityLevels());
    // Sorted by title; 1 to 3 are the server's own.
    ASSERT_EQ(console.securityLevels().size(), 5u);
    EXPECT_EQ(console.securityLevels().front()->stringForKey("title"), "Administrator");
    EXPECT_TRUE(Console::isPredefinedLevel(*levelWithId(console, "2")));
    EXPECT_FALSE(Console::isPredefinedLevel(*levelWithId(console, "5")));

    const auto designers = levelWithId(console, "5");
    Console::LevelForm form = Console::formForLevel(*designers);
    EXPECT_FALSE(form.rights[5]);
    EXPECT_FALSE(form.rights[6]);
    form.rights[5] = true; // a stale box is still cleared on save
    form.title = QStringLiteral("Designers & Co");
    ASSERT_TRUE(console.saveSecurityLevel(*designers, form));
    const std::string sent = server.sent(1003).back();
    EXPECT_TRUE(has(sent, "<manageLicenseRight>0</manageLicenseRight>"));
    EXPECT_TRUE(has(sent, "<deleteFontFilesRight>0</deleteFontFilesRight>"));
    EXPECT_TRUE(has(sent, "<title>Designers &amp; Co</title>"));
    EXPECT_EQ(levelWithId(console, "5")->stringForKey("title"), "Designers & Co");

    // The predefined levels cannot be saved.
    EXPECT_FALSE(console.saveSecurityLevel(*levelWithId(console, "2"), form));
    EXPECT_EQ(server.sent(1003).size(), 1u);
}

TEST(SecurityLevels, AnAdministratorCannotTakeAwayTheirOwnAdministrationRights)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    const auto own = levelWithId(console, "4"); // boss's level
    for (size_t right : {size_t(0), size_t(1), size_t(3)}) {
        Console::LevelForm form = Console::formForLevel(*own);
        form.rights[right] = false;
        EXPECT_FALSE(console.saveSecurityLevel(*own, form)) << right;
    }
    EXPECT_TRUE(server.sent(1003).empty());
    EXPECT_EQ(server.prompt.asked.size(), 3);
    EXPECT_TRUE(server.prompt.asked.front().contains(QStringLiteral("own administration rights")));
    // Other rights of the own level may change.
    Console::LevelForm form = Console::formForLevel(*own);
    form.rights[8] = true;
    EXPECT_TRUE(console.saveSecurityLevel(*own, form));
}

TEST(SecurityLevels, RemovingNamesTheLevelThatGoesAndSparesThePredefined)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.levels.push_back({{"securityLevelId", "5"}, {"title", "Interns"}});
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadSecurityLevels());

    // Only predefined levels: a beep, no question, no request.
    EXPECT_EQ(console.removeSecurityLevels({levelWithId(console, "2")}), 0);
    EXPECT_EQ(server.prompt.beeps, 1);
    EXPECT_TRUE(server.prompt.asked.isEmpty());

    // Cancel keeps it.
    server.prompt.answers = {1};
    EXPECT_EQ(console.removeSecurityLevels({levelWithId(console, "2"), levelWithId(console, "5")}), 0);
    EXPECT_TRUE(server.sent(1001).empty());

    EXPECT_EQ(console.removeSecurityLevels({levelWithId(console, "2"), levelWithId(console, "5")}), 1);
    EXPECT_EQ(server.prompt.asked.back(),
              QStringLiteral("Remove Security Level?: Do you really want to delete the Security Level \"Interns\"?"));
    ASSERT_EQ(server.sent(1001).size(), 1u);
    EXPECT_TRUE(has(server.sent(1001).front(), "<securityLevelId>5</securityLevelId>"));
    EXPECT_EQ(console.securityLevels().size(), 4u);
}

TEST(SecurityLevels, AddAndDuplicateCreateOnTheServer)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadSecurityLevels());
    const auto added = console.addSecurityLevel();
    ASSERT_TRUE(added);
    EXPECT_EQ(added->stringForKey("title"), "New Security Level");
    const auto copy = console.duplicateSecurityLevel(*levelWithId(console, "4"));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->stringForKey("securityLevelId"), "4");
    const std::string sent = server.sent(1000).back();
    EXPECT_FALSE(has(sent, "<securityLevelId>"));
    EXPECT_TRUE(has(sent, "<manageUsersRight>1</manageUsersRight>"));
    EXPECT_EQ(console.securityLevels().size(), 6u);
}

TEST(Users, SearchWordsMustAllBeInTheSameField)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.users.push_back({{"userId", "10"}, {"shortName", "print"}, {"realName", "Studio Eve"}});
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    const struct
    {
        const char *search;
        std::vector<std::string> names;
    } cases[] = {
        {"", {"admin", "boss", "carla", "dan", "print"}},
        {"   ", {"admin", "boss", "carla", "dan", "print"}},
        {"studio PRINT", {"carla"}},      // both words in the full name, any order and case
        {"print", {"carla", "dan", "print"}},
        {"\"print studio\"", {"carla"}},  // a phrase
        {"\"studio print\"", {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> names;
        for (const VLUserRow &row : console.filterUsers(QString::fromUtf8(c.search), false))
            names.push_back(row->user()->stringForKey("shortName"));
        EXPECT_EQ(names, c.names) << c.search;
    }
    // Every row carries its level's title.
    EXPECT_EQ(console.rowForUserId(QStringLiteral("7"))->user()->stringForKey("securityLevelTitle"), "Studio Admin");
}

TEST(Users, PasswordsAreSentOnlyWhenTypedAndOnlyAsADigestNeverLogged)
{
    // The protocol log goes to the standard output, warnings to the standard error: both are
    // kept in a file for the look at the end.
    QTemporaryFile captured;
    ASSERT_TRUE(captured.open());
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOutput = ::dup(1);
    const int savedError = ::dup(2);
    ::dup2(captured.handle(), 1);
    ::dup2(captured.handle(), 2);
    std::string digest;
    {
        AdminServer server;
        server.socket.setLogXMLRequest(true, true);
        ASSERT_TRUE(server.logIn());
        server.admin.users[2]["password"] = FontServerAccounts::md5Hex("old-secret");
        Console console(*server.transport);
        ASSERT_TRUE(console.reloadUsers());
        const VLUserRow carla = console.rowForUserId(QStringLiteral("8"));
        Console::UserForm form = Console::formForUser(*carla->user());
        // Nothing the server keeps comes back into the pane.
        EXPECT_TRUE(form.password.isEmpty());
        EXPECT_TRUE(form.verify.isEmpty());

        form.phone = QStringLiteral("555-0100");
        ASSERT_EQ(console.saveUser(carla, form), Console::SaveResult::Saved);
        EXPECT_FALSE(has(server.sent(103).back(), "<password>"));

        form.password = QStringLiteral("Tr0ub4dor");
        form.verify = QStringLiteral("Tr0ub4dour");
        EXPECT_EQ(console.saveUser(console.rowForUserId(QStringLiteral("8")), form),
                  Console::SaveResult::PasswordMismatch);
        EXPECT_EQ(server.sent(103).size(), 1u);
        EXPECT_EQ(server.prompt.asked.back(), QStringLiteral("Error: Password verification failed."));

        form.verify = form.password;
        ASSERT_EQ(console.saveUser(console.rowForUserId(QStringLiteral("8")), form), Console::SaveResult::Saved);
        digest = FontServerAccounts::md5Hex("Tr0ub4dor");
        EXPECT_TRUE(has(server.sent(103).back(), "<password>" + digest + "</password>"));
        for (const FontServerPeer::Request &request : server.peer->requests())
            EXPECT_FALSE(has(request.xml, "Tr0ub4dor"));
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOutput, 1);
    ::dup2(savedError, 2);
    ::close(savedOutput);
    ::close(savedError);
    captured.seek(0);
    const QByteArray log = captured.readAll();
    EXPECT_TRUE(log.contains("setUserInformation")); // the protocol log was on
    EXPECT_FALSE(log.contains("Tr0ub4dor"));
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(digest)));
    EXPECT_FALSE(log.contains(QByteArray::fromStdString(FontServerAccounts::md5Hex("old-secret"))));
}

TEST(Users, DuplicatesLeaveTheConsolesOwnKeysAndThePasswordBehind)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.users[3]["password"] = FontServerAccounts::md5Hex("dans");
    server.admin.inherited = {{"inheritedOfflineUsage", "5"}, {"inheritedCanMultilogin", "-1"}};
    server.admin.groups = {{{{"groupId", "20"}, {"title", "Print"}, {"parentGroupId", "0"}}, {"9"}}};
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    ASSERT_TRUE(console.reloadGroups());
    console.showGroup(console.nodeForGroupId(QStringLiteral("20")));
    const VLUserRow dan = console.rowForUserId(QStringLiteral("9"));
    console.refreshInheritedValues(dan);
    EXPECT_EQ(dan->user()->stringForKey("inheritedOfflineUsage"), "5");
    EXPECT_TRUE(dan->user()->boolForKey("containsUser"));

    ASSERT_TRUE(console.duplicateUser(dan));
    const std::string sent = server.sent(100).back();
    EXPECT_TRUE(has(sent, "<shortName>dan</shortName>"));
    EXPECT_TRUE(has(sent, "<realName>Dan Print</realName>"));
    for (const char *key : {"<userId>", "<password>", "<containsUser>", "<containsUserInSubgroups>",
                            "<securityLevelTitle>", "<inheritedOfflineUsage>", "<inheritedCanMultilogin>"})
        EXPECT_FALSE(has(sent, key)) << key;
    EXPECT_FALSE(has(sent, "<groups>"));
}

TEST(Users, RemovingSparesTheAdministratorAndOneselfAndAsksForLoggedInAccounts)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.users.push_back({{"userId", "10"}, {"shortName", "eve"}});
    server.admin.loggedIn = {"8", "9"};
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    const auto row = [&console](const char *id) { return console.rowForUserId(QString::fromLatin1(id)); };

    // Only the built-in administrator and the account in use: a beep, nothing asked.
    EXPECT_EQ(console.removeUsers({row("1"), row("7")}), 0);
    EXPECT_EQ(server.prompt.beeps, 1);
    EXPECT_TRUE(server.prompt.asked.isEmpty());

    // One other account with them: the single question names it.
    server.prompt.answers = {1};
    EXPECT_EQ(console.removeUsers({row("1"), row("10")}), 0);
    EXPECT_TRUE(server.prompt.asked.back().startsWith(
        QStringLiteral("Remove User?: Do you really want to delete the user \"eve\"?")));

    // carla is logged in: Cancel skips her; dan: Disconnect and Delete; eve goes at once.
    server.prompt.answers = {0, 0, 1};
    EXPECT_EQ(console.removeUsers({row("1"), row("7"), row("8"), row("9"), row("10")}), 2);
    EXPECT_TRUE(server.prompt.asked[1].startsWith(QStringLiteral("Remove Users?")));
    EXPECT_TRUE(server.prompt.asked[2].startsWith(QStringLiteral("Warning: User 'carla' is currently logged in")));
    ASSERT_EQ(server.sent(110).size(), 1u);
    EXPECT_TRUE(has(server.sent(110).front(), "<userId>9</userId>"));
    for (const std::string &request : server.sent(101)) {
        EXPECT_FALSE(has(request, "<userId>1</userId>"));
        EXPECT_FALSE(has(request, "<userId>7</userId>"));
    }
    std::vector<std::string> left;
    for (const auto &user : server.admin.usersNow())
        left.push_back(user.at("userId"));
    EXPECT_EQ(left, (std::vector<std::string>{"1", "7", "8"}));
}

TEST(Users, OwnSecurityLevelAndTheAdministratorsNameStayAsTheyAre)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.users.push_back({{"userId", "11"}, {"shortName", "fay@STUDIO"}, {"domain", "STUDIO"},
                                  {"ldapUserId", "u-11"}});
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    const VLUserRow self = console.rowForUserId(QStringLiteral("7"));
    EXPECT_FALSE(console.editability(self).securityLevel);
    EXPECT_FALSE(console.editability(console.rowForUserId(QStringLiteral("1"))).shortName);
    const auto directory = console.editability(console.rowForUserId(QStringLiteral("11")));
    EXPECT_FALSE(directory.shortName);
    EXPECT_FALSE(directory.contact);
    EXPECT_TRUE(directory.password); // the server does not authenticate through the directory

    Console::UserForm form = Console::formForUser(*self->user());
    form.securityLevelId = QStringLiteral("3");
    ASSERT_EQ(console.saveUser(self, form), Console::SaveResult::Saved);
    EXPECT_TRUE(has(server.sent(103).back(), "<securityLevelId>4</securityLevelId>"));
}

TEST(Users, AFailedSaveKeepsTheEditsAndShowsTheServersWords)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.refuse[103] = 31;
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadUsers());
    const VLUserRow carla = console.rowForUserId(QStringLiteral("8"));
    Console::UserForm form = Console::formForUser(*carla->user());
    form.realName = QStringLiteral("Carla B.");
    EXPECT_EQ(console.saveUser(carla, form), Console::SaveResult::Failed);
    EXPECT_EQ(server.prompt.asked.back(), QStringLiteral("Server Error:: The server refused it."));
    EXPECT_EQ(carla->user()->stringForKey("realName"), "Carla Print Studio");
}

} // namespace accounts_test

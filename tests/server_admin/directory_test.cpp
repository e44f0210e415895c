// Directory domains and options of the account console against the loopback server.
#include "adminserver.h"

#include "server/shared/vlframing.h"

#include <gtest/gtest.h>

namespace directory_test {

namespace {

using Console = VLServerAccountController;

bool has(const std::string &xml, const std::string &text)
{
    return xml.find(text) != std::string::npos;
}

} // namespace

TEST(Directory, DomainFormsAreCheckedBeforeTheyAreSent)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.domains = {{{"domain", "Studio.Example"}, {"serverPort", "389"}, {"baseSearchDN", "dc=studio"},
                             {"ldapConnectionStatus", "0"}}};
    Console console(*server.transport);
    ASSERT_TRUE(console.reloadDomains());
    const struct
    {
        const char *domain, *base;
        int selected;
        const char *problem;
    } cases[] = {
        {"", "dc=x", -1, "A Domain Name must be defined in order to save a domain configuration."},
        {"10.0.0.4", "dc=x", -1, "A Domain Name must be defined. IPv4 and IPv6 adresses are not allowed."},
        {"fe80::1", "dc=x", -1, "A Domain Name must be defined. IPv4 and IPv6 adresses are not allowed."},
        {" studio.EXAMPLE ", "dc=x", -1, "The Domain is already configured."},
        {"studio.example", "dc=x", 0, ""}, // the domain itself, renamed by case
        {"web.example", "  ", -1, "A Search Base Suffix must be defined in order to save a domain configuration."},
        {"web.example", "dc=web", -1, ""},
    };
    for (const auto &c : cases) {
        Console::DomainForm form;
        form.domain = QString::fromUtf8(c.domain);
        form.baseSearchDN = QString::fromUtf8(c.base);
        EXPECT_EQ(console.validateDomain(form, c.selected), QString::fromUtf8(c.problem)) << c.domain;
    }
    Console::DomainForm refused;
    refused.domain = QStringLiteral("10.0.0.4");
    EXPECT_FALSE(console.saveDomain(refused, -1));
    EXPECT_TRUE(server.sent(1329).empty());
    EXPECT_TRUE(server.prompt.asked.back().startsWith(QStringLiteral("Error: A Domain Name")));
}

TEST(Directory, BindPasswordsTravelEncipheredAndAreNeverShownOrResent)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    Console console(*server.transport);
    console.setDirectoryKey("k3y-0f-11ch");
    ASSERT_TRUE(console.reloadDomains());
    EXPECT_EQ(console.fetchSearchBases(Console::DomainForm{QStringLiteral("web.example")}),
              (QStringList{QStringLiteral("dc=studio,dc=example"), QStringLiteral("ou=people,dc=studio,dc=example")}));
    Console::DomainForm form;
    form.domain = QStringLiteral("web.example");
    form.anonymous = false;
    form.username = QStringLiteral("cn=reader");
    form.password = QStringLiteral("b1nd-s3cret");
    form.passwordEdited = true;
    form.baseSearchDN = QStringLiteral("dc=web");
    ASSERT_TRUE(console.saveDomain(form, -1));
    const std::string stored = EncryptString("b1nd-s3cret", "k3y-0f-11ch");
    std::string sent = server.sent(1329).back();
    EXPECT_FALSE(has(sent, "b1nd-s3cret"));
    EXPECT_FALSE(has(sent, "cn=reader"));
    EXPECT_TRUE(has(sent, "<loginPassword>" + stored + "</loginPassword>"));
    ASSERT_EQ(console.domains().size(), 1u);

    // Shown again: the login name readable, the password not at all.
    Console::DomainForm shown = console.formForDomain(console.domains().front().get());
    EXPECT_EQ(shown.username, form.username);
    EXPECT_TRUE(shown.password.isEmpty());
    EXPECT_TRUE(shown.hasStoredPassword);
    EXPECT_FALSE(shown.anonymous);
    EXPECT_EQ(shown.port, 389);

    // Another edit leaves the stored password as the server has it.
    shown.baseSearchDN = QStringLiteral("dc=web2");
    ASSERT_TRUE(console.saveDomain(shown, 0));
    sent = server.sent(1329).back();
    EXPECT_TRUE(has(sent, "<loginPassword>" + stored + "</loginPassword>"));
    EXPECT_TRUE(has(sent, "<baseSearchDN>dc=web2</baseSearchDN>"));
}

TEST(Directory, TheLastDomainGoesOnlyWithDirectoryAuthenticationOff)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    server.admin.ldapAuthEnabled = true;
    server.admin.ldapSyncTimer = 450;
    server.admin.domains = {{{"domain", "studio.example"}, {"baseSearchDN", "dc=studio"}}};
    Console console(*server.transport);
    const Console::DirectoryOptions options = console.loadDirectoryOptions();
    EXPECT_TRUE(options.useLdapAuthentication);
    EXPECT_EQ(options.syncMinutes, 450);
    ASSERT_TRUE(console.reloadDomains());

    // "Cancel" keeps the domain and the switch.
    server.prompt.answers = {1};
    EXPECT_FALSE(console.removeDomain(0));
    EXPECT_TRUE(server.sent(1329).empty());
    EXPECT_TRUE(server.sent(1325).empty());

    // Disabling first, then "Remove".
    server.prompt.answers = {0, 1};
    ASSERT_TRUE(console.removeDomain(0));
    EXPECT_TRUE(has(server.sent(1325).back(), "<ldapAuthEnabled>0</ldapAuthEnabled>"));
    EXPECT_TRUE(has(server.sent(1325).back(), "<ldapSyncTimer>-1</ldapSyncTimer>"));
    EXPECT_FALSE(server.admin.ldapAuthEnabled);
    EXPECT_TRUE(server.admin.domainsNow().empty());
    EXPECT_FALSE(console.useLdapAuthentication());

    // Without a domain directory authentication cannot be switched on.
    EXPECT_FALSE(console.setUseLdapAuthentication(true, options));
    EXPECT_EQ(server.sent(1325).size(), 1u);
}

TEST(Directory, DailySynchronisationIsSentAsMinutesAfterMidnight)
{
    AdminServer server;
    ASSERT_TRUE(server.logIn());
    Console console(*server.transport);
    Console::DirectoryOptions options;
    options.useLdapAuthentication = true;
    options.syncMinutes = 7 * 60 + 30;
    ASSERT_TRUE(console.saveDirectoryOptions(options));
    EXPECT_EQ(server.admin.ldapSyncTimer, 450);
    options.useLdapAuthentication = false;
    ASSERT_TRUE(console.saveDirectoryOptions(options));
    EXPECT_EQ(server.admin.ldapSyncTimer, -1);
}

} // namespace directory_test

/*
 * Gives each test a loopback font server, a session logged in to it as administrator and the admin
 * link made from that session. Requests travel over a real connection to the peer, whose answers
 * come from the settings objects held here; tests change those objects to steer replies and read
 * them to see what was sent. A prompt that answers by itself stands in for dialogs.
 */
#pragma once
// A logged-in administrator on the loopback server that answers the administration requests.

#include "library/prompt.h"
#include "server/admin/vladmintransport.h"
#include "server/session/vlserversession.h"
#include "server/session/vlserversessions.h"

#include "../peers/fontserver/fontserverpeer.h"

#include <gtest/gtest.h>

struct AnsweringPrompt : Prompt
{
    QStringList asked;
    // The choice returned for each alert; a test sets it before the call that asks.
    int answer = 0;
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        asked.append(title + QStringLiteral(": ") + message);
        return answer;
    }
};

class Admin : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the login, which can already raise an alert.
        Prompt::setCurrent(&prompt);
        static int serial = 0;
        // A new identifier for each test keeps the local databases, opened by identifier, apart.
        accounts.databaseIdentifier = "DB-admin-" + std::to_string(++serial);
        accounts.accounts = {{"admin", FontServerAccounts::md5Hex("vursk"), "1"}};
        accounts.others = [adminScript = admin.script(accounts), rightsScript = rights.script(accounts),
                           licencesScript = licences.script(accounts)](const FontServerPeer::Request &request) {
            // An empty list means that a script does not know the request, so the next one is
            // tried.
            std::vector<FontServerPeer::Op> ops = adminScript(request);
            if (ops.empty())
                ops = rightsScript(request);
            return ops.empty() ? licencesScript(request) : ops;
        };
        peer = std::make_unique<FontServerPeer>(accounts.script());
        peer->setConcurrent(true);
        QString error;
        ASSERT_TRUE(VLServerSessions::shared().connectTo(QStringLiteral("127.0.0.1"), peer->port(), &error, false));
        session = VLServerSessions::shared().sessionWithDatabaseIdentifier(
            QString::fromStdString(accounts.databaseIdentifier));
        ASSERT_TRUE(session);
        session->setUser(QStringLiteral("admin"));
        session->setTypedPassword(QStringLiteral("vursk"));
        session->login();
        ASSERT_TRUE(session->isLoggedIn());
        link = VLAdminTransport::forSession(session);
    }
    void TearDown() override
    {
        // The sessions go while the peer and the prompt still exist.
        VLServerSessions::shared().removeAll();
        Prompt::setCurrent(nullptr);
    }
    size_t requestsWithCode(int code) const
    {
        size_t n = 0;
        for (const auto &request : peer->requests())
            n += request.code == code;
        return n;
    }

    AnsweringPrompt prompt;
    // Declared before peer, so these objects outlive it and its script.
    FontServerAccounts accounts;
    FontServerSettings admin;
    FontServerSourceRights rights;
    FontServerLicences licences;
    std::unique_ptr<FontServerPeer> peer;
    // Owned by the shared sessions, not by the fixture.
    VLServerSession *session = nullptr;
    std::shared_ptr<VLAdminTransport> link;
};


#pragma once
// A logged-in administrator on the loopback font server, with the answers to the console's
// questions scripted and the questions kept.

#include "library/prompt.h"
#include "server/admin/vladmintransport.h"
#include "server/admin/vlserveraccountcontroller.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include "../peers/fontserver/adminhandlers.h"

#include <QStringList>

#include <deque>

struct ScriptedPrompt : Prompt
{
    QStringList asked; // "title: message"
    std::deque<int> answers; // then 0
    int beeps = 0;
    int alert(const QString &title, const QString &message, const QStringList &, Style) override
    {
        asked.append(title + QStringLiteral(": ") + message);
        if (answers.empty())
            return 0;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void beep() override { ++beeps; }
};

struct AdminServer
{
    FontServerAccounts accounts;
    FontServerAdmin admin;
    std::unique_ptr<FontServerPeer> peer;
    VLSocketController socket{nullptr};
    std::unique_ptr<VLSocketAdminTransport> transport;
    ScriptedPrompt prompt;

    // The administrator "boss" (id 7, level 4 with every right) next to the built-in admin.
    AdminServer()
    {
        accounts.accounts = {{"boss", FontServerAccounts::md5Hex("pw"), "7", "4"}};
        const FontServerAdmin::Values all = {{"loginRight", "1"}, {"manageUsersRight", "1"},
                                             {"manageGroupsRight", "1"}, {"manageSecurityLevelsRight", "1"},
                                             {"manageSourcesRight", "1"}};
        admin.levels = {{{"securityLevelId", "1"}, {"title", "Administrator"}},
                        {{"securityLevelId", "2"}, {"title", "User"}},
                        {{"securityLevelId", "3"}, {"title", "Guest"}},
                        all};
        admin.levels.back()["securityLevelId"] = "4";
        admin.levels.back()["title"] = "Studio Admin";
        admin.users = {{{"userId", "1"}, {"shortName", "admin"}, {"securityLevelId", "1"}},
                       {{"userId", "7"}, {"shortName", "boss"}, {"securityLevelId", "4"}},
                       {{"userId", "8"}, {"shortName", "carla"}, {"realName", "Carla Print Studio"},
                        {"securityLevelId", "2"}},
                       {{"userId", "9"}, {"shortName", "dan"}, {"realName", "Dan Print"},
                        {"securityLevelId", "2"}}};
        accounts.others = admin.script(accounts);
        peer = std::make_unique<FontServerPeer>(accounts.script());
        peer->setConcurrent(true);
        socket.connectWithHostnameOrIP(QStringLiteral("127.0.0.1"), peer->port(), false);
        transport = std::make_unique<VLSocketAdminTransport>(socket, QStringLiteral("7"));
        Prompt::setCurrent(&prompt);
    }
    ~AdminServer() { Prompt::setCurrent(nullptr); }

    bool logIn()
    {
        VLXMLCreator request(2, socket.clientInformation());
        auto user = request.data()->setNewUser();
        user->setStringForKey("boss", "shortName");
        user->setStringForKey(FontServerAccounts::md5Hex("pw"), "password");
        const auto reply = socket.sendRequest(request);
        if (!reply || reply->statusCode() != 2 || !reply->data()->user())
            return false;
        socket.clientInformation()->setStringForKey(reply->data()->user()->stringForKey("sessionId"), "sessionId");
        return true;
    }

    // The requests of a code the server received, as documents.
    std::vector<std::string> sent(int code) const
    {
        std::vector<std::string> out;
        for (const FontServerPeer::Request &request : peer->requests())
            if (request.code == code)
                out.push_back(request.xml);
        return out;
    }
};

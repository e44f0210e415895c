/*
 * Answers font server requests in tests from plain data that a test fills in and reads back. A
 * handler looks at the code of a request, checks its session, then changes the stored records or
 * builds a reply from them, and returns what the peer is to send. The XML is read with string
 * searches and regular expressions, which suit the flat records of these requests but not XML in
 * general. A mutex guards the records while a request is applied, since the test may read them
 * from another thread.
 */
#pragma once
// The administration side of the loopback font server: security levels, user accounts,
// groups and membership, the directory settings and the login statistics, kept in memory
// the way the server keeps them. Put it in front of the accounts:
//   FontServerAdmin admin; accounts.others = admin.script(accounts);
// Requests need a valid session, as on the real server.

#include "fontserverpeer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

// Tests set the public fields directly, without the lock; once requests may arrive, the functions
// ending in Now give copies taken under it. The object must outlive the script it hands out.
class FontServerAdmin
{
public:
    using Values = std::map<std::string, std::string>;
    // Membership is kept only here, as user ids. The groups shown inside a user record are worked
    // out from it for each reply.
    struct Group
    {
        Values values; // groupId, parentGroupId, title, ...
        std::vector<std::string> members; // user ids
    };

    std::vector<Values> levels;
    std::vector<Values> users;   // the server's accounts (userId, shortName, securityLevelId, ...)
    std::vector<Group> groups;
    Values options;              // request 1202
    Values inherited;            // request 108: the inherited keys of every user
    std::set<std::string> loggedIn; // user ids answering 910 to request 101
    bool ldapAuthEnabled = false;
    bool nonLdapAuthEnabled = false;
    int ldapSyncTimer = -1;
    std::vector<Values> domains;
    std::string baseSearchDNs = "dc=studio,dc=example;ou=people,dc=studio,dc=example";
    std::vector<Values> statistics; // request 800
    // The directory behind the server: the groups under each search base ("" for the root of
    // the domain), and the data XML of request 1305 for each directory group id.
    std::map<std::string, std::vector<Values>> directoryChildren;
    std::map<std::string, std::string> directoryMembersXml;
    std::vector<std::string> importRequests; // documents of request 1340
    std::map<int, int> refuse;       // request code -> error code of a refusal
    FontServerPeer::Script others;   // for request codes not handled here

    static std::string escaped(const std::string &text)
    {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
            }
        }
        return out;
    }
    static std::string unescaped(std::string text)
    {
        // The ampersand entity comes last so that text is decoded only once: "&amp;lt;" must end
        // as "&lt;". Replaced first, it would go on to become a plain less-than sign.
        const std::pair<const char *, const char *> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""},
                                                                  {"&apos;", "'"}, {"&amp;", "&"}};
        // Moves past the inserted text, so an ampersand just put in is not read as the start of
        // another entity: "&amp;amp;" gives "&amp;".
        for (const auto &[entity, plain] : entities)
            for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; at += std::strlen(plain))
                text.replace(at, std::strlen(entity), plain);
        return text;
    }
    // The values are escaped here, while inner goes in as it is and must already be XML. The
    // fields come out in the order of their names, as the map keeps them.
    static std::string element(const std::string &name, const Values &values, const std::string &inner = {})
    {
        std::string out = "<" + name + ">";
        for (const auto &[key, value] : values)
            out += "<" + key + ">" + escaped(value) + "</" + key + ">";
        return out + inner + "</" + name + ">";
    }
    // The plain values of the first record of that element in a request.
    static Values recordOf(const std::string &xml, const std::string &name)
    {
        // The closing bracket is part of the search, so "user" does not match a "users" element.
        // The record ends at the first closing tag after it, and a request without the record
        // gives an empty map.
        const std::string open = "<" + name + ">", close = "</" + name + ">";
        const size_t start = xml.find(open);
        if (start == std::string::npos)
            return {};
        const size_t end = xml.find(close, start);
        return valuesIn(xml.substr(start + open.size(), end - start - open.size()));
    }
    // Collects the elements that hold only text, at whatever depth they lie, into one map. The
    // back reference pairs an opening tag with its own closing tag, and emplace keeps the first of
    // a repeated name: userId 5 followed by userId 7 gives 5.
    static Values valuesIn(const std::string &body)
    {
        Values values;
        static const std::regex pair("<([A-Za-z_][A-Za-z0-9_]*)>([^<]*)</\\1>");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), pair); it != std::sregex_iterator(); ++it)
            values.emplace((*it)[1], unescaped((*it)[2]));
        return values;
    }
    // Every record of that element inside the list element of a request.
    static std::vector<Values> listOf(const std::string &xml, const std::string &list, const std::string &name)
    {
        std::vector<Values> out;
        const size_t start = xml.find("<" + list + ">");
        if (start == std::string::npos)
            return out;
        const size_t end = xml.find("</" + list + ">", start);
        const std::string body = xml.substr(start, end - start);
        // The lazy match ends each record at its first closing tag; a greedy one would take all
        // the records as one.
        const std::regex item("<" + name + ">([\\s\\S]*?)</" + name + ">");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), item); it != std::sregex_iterator(); ++it)
            out.push_back(valuesIn((*it)[1]));
        return out;
    }

    // The handler keeps references to this object and to accounts, so both must outlive it. The
    // order of the checks counts: codes not handled here go to others without a session check, a
    // request without a session gets error 12, and a planned refusal answers before any data is
    // changed.
    FontServerPeer::Script script(FontServerAccounts &accounts)
    {
        return [this, &accounts](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
            if (!handles(request.code))
                return others ? others(request) : std::vector<FontServerPeer::Op>{};
            if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
                return {FontServerPeer::Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
            // Held until the answer is built, so a request is applied as a whole. The mutex is not
            // recursive: nothing called from answer may lock it again, which rules out usersNow
            // and its like there.
            std::lock_guard guard(m_lock);
            const auto refusal = refuse.find(request.code);
            if (refusal != refuse.end())
                return {FontServerPeer::Op::send(accounts.reply(0, {}, refusal->second, "The server refused it."))};
            // An error set by answer turns its text into the message of a refusal; otherwise the
            // text is the body of a successful reply.
            int error = 0;
            const std::string body = answer(request, error);
            if (error)
                return {FontServerPeer::Op::send(accounts.reply(0, {}, error, body))};
            return {FontServerPeer::Op::send(accounts.reply(1, body))};
        };
    }

    // Values under lock for the tests.
    std::vector<Values> usersNow() const
    {
        std::lock_guard guard(m_lock);
        return users;
    }
    std::vector<Group> groupsNow() const
    {
        std::lock_guard guard(m_lock);
        return groups;
    }
    std::vector<Values> levelsNow() const
    {
        std::lock_guard guard(m_lock);
        return levels;
    }
    std::vector<Values> domainsNow() const
    {
        std::lock_guard guard(m_lock);
        return domains;
    }

private:
    // Has to list the same codes as the switch in answer. A case missing here is never reached, as
    // its request goes to others; a code listed without a case gets an empty successful reply.
    static bool handles(int code)
    {
        static const std::set<int> codes = {100, 101, 103, 104, 108, 110, 121, 122, 200, 201, 203, 204, 205, 207,
                                            800, 1000, 1001, 1003, 1004, 1202, 1300, 1301, 1302, 1305, 1308, 1310,
                                            1323, 1324, 1325, 1326, 1328, 1329, 1340};
        return codes.count(code) != 0;
    }

    // One counter serves levels, users and groups, so the ids it gives out do not repeat across
    // them. The first is 101, so records prepared by a test should stay clear of ids from there
    // up. The caller holds the lock.
    std::string nextId() { return std::to_string(++m_lastId); }

    // Returns a pointer into the list, good only until the list is changed. Null means that no
    // record has the id, and callers then change nothing.
    static Values *find(std::vector<Values> &list, const char *key, const std::string &id)
    {
        for (Values &values : list)
            if (values[key] == id)
                return &values;
        return nullptr;
    }
    Group *findGroup(const std::string &id)
    {
        for (Group &group : groups)
            if (group.values["groupId"] == id)
                return &group;
        return nullptr;
    }

    // Adds the groups that list this user as a member, with id and title only. The user needs a
    // userId and such a group a groupId, as at() throws without them; a missing title becomes
    // empty.
    std::string userXml(const Values &user)
    {
        std::string inner;
        std::string titles;
        for (const Group &group : groups)
            if (std::find(group.members.begin(), group.members.end(), user.at("userId")) != group.members.end())
                titles += element("group", {{"groupId", group.values.at("groupId")},
                                            {"title", group.values.count("title") ? group.values.at("title") : ""}});
        if (!titles.empty())
            inner = "<groups>" + titles + "</groups>";
        return element("user", user, inner);
    }

    // Nests the subgroups by calling itself for each group that names this one as its parent.
    // Members appear as ids only, and empty lists are left out.
    std::string groupXml(const Group &group)
    {
        std::string members;
        for (const std::string &id : group.members)
            members += element("user", {{"userId", id}});
        std::string children;
        for (const Group &child : groups)
            if (child.values.count("parentGroupId") && child.values.at("parentGroupId") == group.values.at("groupId"))
                children += groupXml(child);
        std::string inner;
        if (!members.empty())
            inner += "<users>" + members + "</users>";
        if (!children.empty())
            inner += "<groups>" + children + "</groups>";
        return element("group", group.values, inner);
    }

    std::string answer(const FontServerPeer::Request &request, int &error)
    {
        const std::string &xml = request.xml;
        switch (request.code) {
        case 1004: {
            std::string out;
            for (const Values &level : levels)
                out += element("securityLevel", level);
            return "<securityLevels>" + out + "</securityLevels>";
        }
        case 1000: {
            Values level = recordOf(xml, "securityLevel");
            // The new id replaces any that was sent, and the reply carries it back so that the
            // client learns it.
            level["securityLevelId"] = nextId();
            levels.push_back(level);
            return element("securityLevel", level);
        }
        case 1003: {
            // Overwrites only the fields that were sent and keeps the rest. If no level has the
            // id, nothing changes and the reply is still a success.
            const Values sent = recordOf(xml, "securityLevel");
            if (Values *level = find(levels, "securityLevelId", sent.count("securityLevelId") ? sent.at("securityLevelId") : ""))
                for (const auto &[key, value] : sent)
                    (*level)[key] = value;
            return {};
        }
        case 1001: {
            const std::string id = recordOf(xml, "securityLevel")["securityLevelId"];
            levels.erase(std::remove_if(levels.begin(), levels.end(),
                                        [&id](Values &level) { return level["securityLevelId"] == id; }),
                         levels.end());
            return {};
        }
        case 1202: {
            std::string out;
            for (const auto &[key, value] : options)
                out += "<" + key + ">" + escaped(value) + "</" + key + ">";
            return out;
        }
        case 104: {
            std::string out;
            for (const Values &user : users)
                out += userXml(user);
            return "<users>" + out + "</users>";
        }
        case 108: {
            Values user = inherited;
            user["userId"] = recordOf(xml, "user")["userId"];
            return element("user", user);
        }
        case 100: {
            Values user = recordOf(xml, "user");
            user["userId"] = nextId();
            users.push_back(user);
            return element("user", user);
        }
        case 103: {
            const Values sent = recordOf(xml, "user");
            if (Values *user = find(users, "userId", sent.count("userId") ? sent.at("userId") : ""))
                for (const auto &[key, value] : sent)
                    (*user)[key] = value;
            return {};
        }
        case 101:
        case 110: {
            const std::string id = recordOf(xml, "user")["userId"];
            // Only 101 looks at the login state; 110 deletes the user even when logged in.
            if (request.code == 101 && loggedIn.count(id)) {
                error = 910;
                return "The user is logged in.";
            }
            removeUser(id);
            return {};
        }
        case 121: {
            for (Values &user : listOf(xml, "users", "user"))
                removeUser(user["userId"]);
            return {};
        }
        case 207: {
            std::string out;
            for (const Group &group : groups)
                if (!group.values.count("parentGroupId") || group.values.at("parentGroupId") == "0")
                    out += groupXml(group);
            return "<groups>" + out + "</groups>";
        }
        case 200: {
            Group group;
            group.values = recordOf(xml, "group");
            group.values["groupId"] = nextId();
            if (!group.values.count("parentGroupId"))
                group.values["parentGroupId"] = "0";
            for (Values &user : listOf(recordBody(xml, "group"), "users", "user"))
                group.members.push_back(user["userId"]);
            groups.push_back(group);
            return element("group", group.values);
        }
        case 203: {
            const Values sent = recordOf(xml, "group");
            if (Group *group = findGroup(sent.count("groupId") ? sent.at("groupId") : ""))
                for (const auto &[key, value] : sent)
                    group->values[key] = value;
            return {};
        }
        case 204: {
            const Values sent = recordOf(xml, "group");
            if (Group *group = findGroup(sent.count("groupId") ? sent.at("groupId") : ""))
                group->values["parentGroupId"] = sent.count("parentGroupId") ? sent.at("parentGroupId") : "0";
            return {};
        }
        case 205: {
            const std::string id = recordOf(xml, "group")["groupId"];
            // The list sent replaces the whole membership, so an empty one leaves the group
            // without members.
            if (Group *group = findGroup(id)) {
                group->members.clear();
                for (Values &user : listOf(xml, "users", "user"))
                    group->members.push_back(user["userId"]);
            }
            return {};
        }
        case 201: {
            const std::string id = recordOf(xml, "group")["groupId"];
            // Direct subgroups move to the top level before the group goes. Left with the id of
            // the deleted group, they would hang under no group, and 207 would not list them.
            for (Group &child : groups)
                if (child.values["parentGroupId"] == id)
                    child.values["parentGroupId"] = "0";
            groups.erase(std::remove_if(groups.begin(), groups.end(),
                                        [&id](Group &group) { return group.values["groupId"] == id; }),
                         groups.end());
            return {};
        }
        case 1323:
            return std::string("<ldapAuthEnabled>") + (ldapAuthEnabled ? "1" : "0") + "</ldapAuthEnabled>";
        case 1324:
            return std::string("<ldapAuthEnabled>") + (ldapAuthEnabled ? "1" : "0") + "</ldapAuthEnabled><nonLdapAuthEnabled>"
                + (nonLdapAuthEnabled ? "1" : "0") + "</nonLdapAuthEnabled><ldapSyncTimer>" + std::to_string(ldapSyncTimer)
                + "</ldapSyncTimer>";
        case 1325:
            // Only "1" switches a flag on. A timer that is empty or not a number becomes -1, the
            // value it starts with.
            ldapAuthEnabled = FontServerAccounts::valueOf(xml, "ldapAuthEnabled") == "1";
            nonLdapAuthEnabled = FontServerAccounts::valueOf(xml, "nonLdapAuthEnabled") == "1";
            ldapSyncTimer = parseInt(FontServerAccounts::valueOf(xml, "ldapSyncTimer"), -1);
            return {};
        case 1326:
            return {};
        case 1328:
            return domainsXml();
        case 1329:
            domains = listOf(xml, "mapObjects", "mapObject");
            // The list sent has replaced the old one. Here emplace adds the status 0 only to
            // domains that came without a status.
            for (Values &domain : domains)
                domain.emplace("ldapConnectionStatus", "0");
            return domainsXml();
        case 1310:
            return "<baseSearchDN>" + escaped(baseSearchDNs) + "</baseSearchDN>";
        case 1300:
            return "<ldapMonitoredGroup>0</ldapMonitoredGroup><isImportedLDAPItem>0</isImportedLDAPItem>"
                   "<securityLevelId>2</securityLevelId>";
        case 1301:
            return {};
        case 1302:
        case 1308: {
            std::string out;
            const auto found = directoryChildren.find(FontServerAccounts::valueOf(xml, "baseSearchDN"));
            if (found != directoryChildren.end())
                for (const Values &group : found->second)
                    out += element("group", group);
            return "<groups>" + out + "</groups>";
        }
        case 1305: {
            const auto found = directoryMembersXml.find(FontServerAccounts::valueOf(xml, "ldapGroupId"));
            // The stored text goes out unchanged, so a test has to supply it as finished XML.
            return found != directoryMembersXml.end() ? found->second : std::string();
        }
        case 122: {
            // Every listed account the server has; the full name as the server keeps it.
            std::string out;
            // Accounts are matched by ldapUserId, and a listed user without an account is left out
            // of the reply.
            for (Values &sent : listOf(xml, "users", "user"))
                for (const Values &user : users)
                    if (user.count("ldapUserId") && user.at("ldapUserId") == sent["ldapUserId"])
                        out += element("user", {{"ldapUserId", sent["ldapUserId"]},
                                                {"realName", user.count("realName") ? user.at("realName") : ""}});
            return "<users>" + out + "</users>";
        }
        case 1340:
            // The document is kept whole for the test to look at; no account or group is created
            // from it.
            importRequests.push_back(xml);
            return {};
        case 800: {
            std::string out;
            for (const Values &user : statistics)
                out += element("user", user);
            return "<users>" + out + "</users>";
        }
        }
        return {};
    }

    // Text without a leading number and numbers out of range make stoi throw, and both give the
    // fallback. Trailing text is ignored, so "30s" gives 30.
    static int parseInt(const std::string &text, int fallback)
    {
        try {
            return text.empty() ? fallback : std::stoi(text);
        } catch (...) {
            return fallback;
        }
    }

    static std::string recordBody(const std::string &xml, const std::string &name)
    {
        // Runs from the first opening tag to the last closing one, so, unlike in recordOf, nested
        // records of the same name do not cut it short.
        const size_t start = xml.find("<" + name + ">");
        if (start == std::string::npos)
            return {};
        return xml.substr(start, xml.rfind("</" + name + ">") - start);
    }

    std::string domainsXml() const
    {
        std::string out;
        for (const Values &domain : domains)
            out += element("mapObject", domain);
        return "<mapObjects>" + out + "</mapObjects>";
    }

    // Also takes the id out of the groups, since groupXml would go on listing the deleted user
    // there. The caller holds the lock.
    void removeUser(const std::string &id)
    {
        users.erase(std::remove_if(users.begin(), users.end(), [&id](Values &user) { return user["userId"] == id; }),
                    users.end());
        for (Group &group : groups)
            group.members.erase(std::remove(group.members.begin(), group.members.end(), id), group.members.end());
    }

    mutable std::mutex m_lock;
    int m_lastId = 100;
};

// --- Licence information of fonts (901), and a count of the option-set reads (1202) that it
// passes on to the handler behind it. Put it first: it answers nothing else.
class FontServerLicenceInfo
{
public:
    // One accepted request; a refused one leaves no entry.
    struct Write
    {
        std::map<std::string, std::string> values; // the fields sent
        std::vector<std::string> containerIds;
    };
    std::vector<Write> writes;
    // Atomic because the handler uses both counters without taking the lock.
    std::atomic<int> optionReads{0};
    std::atomic<int> failWithError{0};

    FontServerPeer::Script script(const FontServerAccounts &accounts)
    {
        return [this, &accounts](const FontServerPeer::Request &request) -> std::vector<FontServerPeer::Op> {
            using Op = FontServerPeer::Op;
            // Counted before the session check, so a read without a valid session counts as well.
            // The empty result below leaves the answer to the next handler.
            if (request.code == 1202)
                ++optionReads;
            if (request.code != 901)
                return {};
            if (!accounts.hasSession(FontServerAccounts::valueOf(request.xml, "sessionId")))
                return {Op::send(accounts.reply(0, {}, 12, "Your session has expired"))};
            // A value other than 0 refuses the write with that code, and nothing is recorded.
            if (failWithError)
                return {Op::send(accounts.reply(0, {}, failWithError, "The licences cannot be changed."))};
            Write write;
            // The ids are read from the full request, because the container records that hold them
            // are cut out below.
            write.containerIds = FontServerSettings::all(request.xml, "containerId");
            // The fields are the data's own values, not those of its container records.
            static const std::regex records("<containers>[\\s\\S]*?</containers>");
            write.values = FontServerSettings::dataValues(std::regex_replace(request.xml, records, ""));
            std::lock_guard guard(m_lock);
            writes.push_back(write);
            return {Op::send(accounts.reply(1, {}))};
        };
    }

private:
    std::mutex m_lock;
};

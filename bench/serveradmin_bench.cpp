// The account console at studio scale: 10,000 users and 1,000 groups nested five deep.
// Measures building the group tree, marking every user for a selected group (direct member,
// member through a subgroup) beside a peer that walks the subgroups for each user as the
// plain algorithm does, the two-word user search, and the statistics export of 10,000 rows.
// Prints the times, the ratio to the peer, and the time ratio at n and 4n for the marks
// (linear: about 4).
#include "benchclock.h"
#include "privatehome.h"

#include "server/admin/vladminrecords.h"
#include "server/admin/vladmintransport.h"
#include "server/admin/vlserverstatistics.h"
#include "server/connection/vlsocketcontroller.h"

#include "additions/stringadditions.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bench::seconds;

struct Server
{
    std::vector<std::shared_ptr<VLUser>> users;
    std::vector<std::shared_ptr<VLGroup>> roots;
};

// A few top-level groups, each the root of a tree four wide and five deep; each group lists
// 20 members.
Server makeServer(int userCount, int groupCount)
{
    Server server;
    for (int i = 0; i < userCount; ++i) {
        auto user = std::make_shared<VLUser>();
        user->setStringForKey(std::to_string(i + 2), "userId");
        user->setStringForKey("user" + std::to_string(i), "shortName");
        user->setStringForKey(i % 7 == 0 ? "Print Studio " + std::to_string(i) : "Web Team " + std::to_string(i),
                              "realName");
        server.users.push_back(user);
    }
    std::vector<std::shared_ptr<VLGroup>> groups;
    for (int g = 0; g < groupCount; ++g) {
        auto group = std::make_shared<VLGroup>();
        group->setStringForKey(std::to_string(g + 1), "groupId");
        group->setStringForKey("Group " + std::to_string(groupCount - g), "title");
        for (int m = 0; m < 20; ++m) {
            auto member = std::make_shared<VLUser>();
            member->setStringForKey(std::to_string(((g * 37 + m * 101) % userCount) + 2), "userId");
            group->users().push_back(member);
        }
        // Trees of 341 groups (1 + 4 + 16 + 64 + 256), nested five deep.
        const int inTree = g % 341;
        if (inTree == 0)
            server.roots.push_back(group);
        else
            groups[size_t(g - inTree + (inTree - 1) / 4)]->groups().push_back(group);
        groups.push_back(group);
    }
    return server;
}

// The plain algorithm: for every user, a walk of every group below.
bool inSubgroupsByWalk(const VLGroupWrapper &node, uint32_t id)
{
    for (const VLGroupNodePtr &child : node.children())
        if (child->containsUserId(id) || inSubgroupsByWalk(*child, id))
            return true;
    return false;
}

struct Marks
{
    double ours = 0, peer = 0;
};

Marks markAll(int userCount, int groupCount)
{
    const Server server = makeServer(userCount, groupCount);
    // Each side gets its own tree, so that ours pays for gathering the ids below once.
    std::vector<VLGroupWrapper *> oursNodes, peerNodes;
    std::vector<VLGroupNodePtr> oursTree, peerTree;
    for (const auto &group : server.roots) {
        oursTree.push_back(VLGroupWrapper::wrapperWithGroup(group, nullptr, nullptr, &oursNodes));
        peerTree.push_back(VLGroupWrapper::wrapperWithGroup(group, nullptr, nullptr, &peerNodes));
    }
    // The administrator clicks down the first 40 groups, parents last as the tree collects them.
    const size_t clicks = std::min<size_t>(40, oursNodes.size());
    Marks marks;
    long oursCount = 0, peerCount = 0;
    marks.ours = seconds([&] {
        for (size_t i = oursNodes.size() - clicks; i < oursNodes.size(); ++i)
            for (const auto &user : server.users)
                oursCount += oursNodes[i]->containsUser(*user) + oursNodes[i]->containsUserInSubgroups(*user);
    });
    marks.peer = seconds([&] {
        for (size_t i = peerNodes.size() - clicks; i < peerNodes.size(); ++i)
            for (const auto &user : server.users)
                peerCount += peerNodes[i]->containsUser(*user)
                             + inSubgroupsByWalk(*peerNodes[i], uint32_t(user->int64ForKey("userId")));
    });
    if (oursCount != peerCount)
        std::fprintf(stderr, "marks differ: %ld against %ld\n", oursCount, peerCount);
    return marks;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    usePrivateHome(home.path());
    QCoreApplication app(argc, argv);
    const int users = 10000, groups = 1000;

    const Server server = makeServer(users, groups);
    std::vector<VLGroupNodePtr> tree;
    const double build = seconds([&] {
        for (const auto &group : server.roots)
            tree.push_back(VLGroupWrapper::wrapperWithGroup(group));
        for (const auto &node : tree)
            node->sort();
    });
    std::printf("group tree of %d groups, %d users: %.1f ms\n", groups, users, build * 1e3);

    const Marks marks = markAll(users, groups);
    std::printf("marks for 40 selected groups: ours %.1f ms, peer (walk per user) %.1f ms, ratio %.3f\n",
                marks.ours * 1e3, marks.peer * 1e3, marks.ours / marks.peer);
    const Marks quarter = markAll(users / 4, groups);
    const Marks full = markAll(users, groups);
    std::printf("marks at n and 4n users: %.1f ms and %.1f ms, ratio %.2f\n", quarter.ours * 1e3, full.ours * 1e3,
                full.ours / quarter.ours);

    std::vector<std::shared_ptr<VLUserWrapper>> rows;
    for (const auto &user : server.users)
        rows.push_back(VLUserWrapper::wrapperWithUser(user));
    const auto words = preparedSearchStringSet(QStringLiteral("studio print"));
    int found = 0;
    const double search = seconds([&] {
        for (const auto &row : rows)
            found += containsAllStringsInSet(recordText(*row->user(), "realName"), *words)
                     || containsAllStringsInSet(recordText(*row->user(), "shortName"), *words);
    });
    std::printf("two-word search over %d users: %.1f ms (%d found)\n", users, search * 1e3, found);

    VLSocketController socket(nullptr);
    VLSocketAdminTransport transport(socket, QStringLiteral("1"));
    VLServerStatisticsController statistics(transport);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i]->user()->setStringForKey(std::to_string(i % 3), "currentlyLoggedIn");
        rows[i]->user()->setStringForKey(std::to_string(1765000000 + i), "lastLogin");
    }
    double sort = seconds([&] { statistics.setUsers(rows); });
    QByteArray bytes;
    const double exportTime = seconds([&] { bytes = statistics.exportBytes(); });
    std::printf("statistics of %d users: sort %.1f ms, export %.1f ms (%lld bytes)\n", users, sort * 1e3,
                exportTime * 1e3, static_cast<long long>(bytes.size()));
    return 0;
}

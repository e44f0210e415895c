#pragma once
// Rows and tree nodes of the administration console over the server's own records. A row
// never copies its record's values: an edit made through the record is seen by every row.

#include "server/shared/vlmapobject.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

using VLSecurityLevelMap = std::map<std::string, std::shared_ptr<VLSecurityLevel>>;

// Texts of a record as the console compares and shows them; a value that is not valid UTF-8
// reads as empty.
QString recordText(const VLMapObject &record, const char *key);
// Case-insensitive, digit runs by value: "Group 2" before "group 10".
int compareRecordTexts(const VLMapObject &a, const VLMapObject &b, const char *key);

// Keys the console adds to records for its own lists; they never travel to the server.
const std::vector<std::string> &clientOnlyRecordKeys();
// Blanks the client-only keys of a record about to be sent (empty values are not written).
void stripClientOnlyKeys(VLMapObject &record);

class VLUserWrapper
{
public:
    // With a table of levels the user's level is looked up and its title written into the
    // record as "securityLevelTitle".
    static std::shared_ptr<VLUserWrapper> wrapperWithUser(std::shared_ptr<VLUser> user,
                                                          const VLSecurityLevelMap *levels = nullptr);
    const std::shared_ptr<VLUser> &user() const { return m_user; }
    const std::shared_ptr<VLSecurityLevel> &securityLevel() const { return m_securityLevel; }
    QString userId() const;
    bool isAdmin() const { return m_user->isAdmin(); }
    // A directory account: imported from a domain.
    bool isDirectoryUser() const;
    int shortNameCompare(const VLUserWrapper &other) const;
    // The value of a table column named by a key; "read", "write" and "containsUserSomewhere"
    // answer "A" (granted) or "Z" so that an ascending sort puts the granted rows first.
    QString valueForKey(const QString &key) const;

private:
    std::shared_ptr<VLUser> m_user;
    std::shared_ptr<VLSecurityLevel> m_securityLevel;
};

class VLGroupWrapper;
using VLGroupNodePtr = std::shared_ptr<VLGroupWrapper>;

class VLGroupWrapper : public std::enable_shared_from_this<VLGroupWrapper>
{
public:
    // The node of a group and, recursively, of its subgroups. userMap (optional) collects the
    // nodes listing each user id; allGroups (optional) every node, each child before its parent.
    static VLGroupNodePtr wrapperWithGroup(std::shared_ptr<VLGroup> group, VLGroupWrapper *parent = nullptr,
                                           std::unordered_map<uint32_t, std::vector<VLGroupWrapper *>> *userMap
                                           = nullptr,
                                           std::vector<VLGroupWrapper *> *allGroups = nullptr);

    const std::shared_ptr<VLGroup> &group() const { return m_group; }
    VLGroupWrapper *parentWrapper() const { return m_parent; }
    const std::vector<VLGroupNodePtr> &children() const { return m_children; }
    bool isExpandable() const { return !m_children.empty(); }
    int numberOfItems() const { return int(m_children.size()); }
    void addGroupWrapper(VLGroupNodePtr child);
    QString groupId() const;
    bool isDirectoryGroup() const;

    int titleCompare(const VLGroupWrapper &other) const;
    // Sorts the children by title, down the whole tree.
    void sort();

    int inheritedRight() const;
    // What the ancestors pass down (not the group's own value); 0 for a top-level group.
    int inheritedOfflineUsage() const { return inherited("offlineUsage", true); }
    int inheritedhideFontstore() const { return inherited("hideFontstore", true); }

    const std::set<uint32_t> &userIds() const { return m_userIds; }
    bool containsUserId(uint32_t id) const { return m_userIds.count(id) != 0; }
    bool containsUser(const VLUser &user) const;
    // A member of a group below this one (its own members not counted). The ids below are
    // gathered once per tree, so marking every user of a large server stays linear.
    bool containsUserInSubgroups(const VLUser &user) const;
    const std::set<uint32_t> &userIdsBelow() const;
    // This node or one of its descendants: a group cannot move under its own subtree.
    bool isSelfOrAncestorOf(const VLGroupWrapper *other) const;

    QString valueForKey(const QString &key) const;

private:
    int inherited(const char *key, bool startAtParent) const;

    std::shared_ptr<VLGroup> m_group;
    VLGroupWrapper *m_parent = nullptr;
    std::vector<VLGroupNodePtr> m_children;
    std::set<uint32_t> m_userIds;
    mutable std::unique_ptr<std::set<uint32_t>> m_userIdsBelow;
};

// Depth first, in child order: every node of the trees.
void forEachGroupNode(const std::vector<VLGroupNodePtr> &roots, const std::function<void(VLGroupWrapper *)> &visit);

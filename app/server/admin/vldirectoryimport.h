#pragma once
// Taking users and groups over from a directory domain: the domain's tree of units,
// containers and groups (each node fetches its children from the server the first time it
// is opened), the members of the chosen node with their check boxes, and the save that makes
// the server create or update one group with the ticked users.

#include "server/admin/vladminrecords.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class VLAdminTransport;
class VLData;

class VLLDAPSourceItem
{
public:
    enum Type { Server = 1, OrganisationalUnit = 2, Container = 3, SecurityGroup = 4, DistributionGroup = 5 };
    VLLDAPSourceItem(std::shared_ptr<VLGroup> group, VLAdminTransport &transport);

    const std::shared_ptr<VLGroup> &group() const { return m_group; }
    int itemType() const { return m_itemType; }
    QString title() const { return m_title; }
    bool isLeaf() const { return m_itemType == SecurityGroup || m_itemType == DistributionGroup; }
    bool childsLoaded() const { return isLeaf() || m_childsLoaded; }
    // Expandable until its children were fetched; afterwards when one is shown.
    bool isItemExpandable() const;
    int numberOfChildItems() const { return int(m_childs.size()); }
    VLLDAPSourceItem *childAtIndex(int index) const;
    // Requests 1308 (or 1302 on older servers); a failure is shown and asked again next time.
    bool loadChildsIncludingSearchDN(bool includeSearchDN);
    // Rebuilds the shown children from the fetched ones; the words filter this level only.
    void setShows(bool securityGroups, bool distributionGroups, bool containers,
                  const std::optional<QSet<QString>> &searchWords);

private:
    std::shared_ptr<VLGroup> m_group;
    VLAdminTransport &m_transport;
    int m_itemType;
    QString m_title;
    bool m_childsLoaded = false;
    std::vector<std::unique_ptr<VLLDAPSourceItem>> m_backupChilds;
    std::vector<VLLDAPSourceItem *> m_childs;
};

class VLLDAPUserItem
{
public:
    explicit VLLDAPUserItem(std::shared_ptr<VLUser> user);
    const std::shared_ptr<VLUser> &user() const { return m_user; }
    QString title() const;
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked) { m_isChecked = checked; }
    bool isImported() const;
    QString ldapUserId() const;
    // The level chosen here; the stored one stays until the save.
    int chosenSecurityLevel() const;
    void setChosenSecurityLevel(int levelId);
    bool hasChanges() const;
    void revertChanges();

private:
    std::shared_ptr<VLUser> m_user;
    bool m_isCheckedOriginal;
    bool m_isChecked;
};

class VLLDAPGroupItem
{
public:
    // A node for a group record, or the root for the groups and users of a reply's data.
    VLLDAPGroupItem(const std::shared_ptr<VLGroup> &group, const VLData *data, const QSet<QString> &excludedGroups);

    QString title() const { return m_title; }
    QString ldapID() const { return m_ldapID; }
    bool isChecked() const { return m_isChecked; }
    void setIsChecked(bool checked) { m_isChecked = checked; }
    const std::vector<std::unique_ptr<VLLDAPUserItem>> &users() const { return m_users; }
    const std::vector<std::unique_ptr<VLLDAPGroupItem>> &groups() const { return m_groups; }

    void selectAllUsers();
    void deselectAllUsers();
    void invertUsersSelection();
    bool hasSelectableUser() const;
    bool hasDeselectableUser() const;
    bool hasChangesWithMonitoringEnabled(bool monitoring) const;
    void revertChanges();

    // What the save sends, gathered over the whole tree. A user listed in several groups is
    // written once: ticked anywhere, it is imported and neither excluded nor deleted.
    struct Choices
    {
        std::vector<std::shared_ptr<VLUser>> usersToImport;
        std::vector<std::string> usersToDelete; // directory ids of imported users now unticked
        QStringList excludedUserIds;
        QStringList excludedGroupIds;
        int numberOfUsersToImport = 0;
    };
    Choices choices() const;

private:
    void collect(Choices &choices, QSet<QString> &ticked) const;
    void collectUnticked(Choices &choices, const QSet<QString> &ticked, QSet<QString> &seen) const;

    QString m_title, m_ldapID;
    bool m_isCheckedOriginal = true;
    bool m_isChecked = true;
    std::vector<std::unique_ptr<VLLDAPGroupItem>> m_groups;
    std::vector<std::unique_ptr<VLLDAPUserItem>> m_users;
};

class VLDirectoryImportController
{
public:
    explicit VLDirectoryImportController(VLAdminTransport &transport);
    ~VLDirectoryImportController();

    // Request 1300 with a configured domain's record; the root of its tree, its first level
    // fetched. Null when the server could not log in to the domain.
    VLLDAPSourceItem *connectToDomain(const VLMapObject &domain);
    void disconnect();
    VLLDAPSourceItem *root() const { return m_root.get(); }

    // Request 1305 for the node; the member tree, or null after a failure.
    VLLDAPGroupItem *loadMembers(VLLDAPSourceItem *node);
    VLLDAPGroupItem *members() const { return m_members.get(); }
    VLLDAPSourceItem *selectedNode() const { return m_selected; }

    // The default level of the group: its own, or level 3.
    int defaultSecurityLevel() const;
    bool monitored() const;
    bool hasChanges(int defaultLevel, bool monitor, bool useLdapAuthentication) const;
    // The confirmation text of a save; empty after a refused request 122.
    QString confirmationText(int defaultLevel, bool monitor, const VLLDAPGroupItem::Choices &choices,
                             bool *failed) const;
    // Asks first (Prompt); true when the server took the group and its users.
    bool save(int defaultLevel, bool monitor);

private:
    VLAdminTransport &m_transport;
    std::unique_ptr<VLLDAPSourceItem> m_root;
    VLLDAPSourceItem *m_selected = nullptr;
    std::unique_ptr<VLLDAPGroupItem> m_members;
};

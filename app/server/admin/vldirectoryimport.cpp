#include "server/admin/vldirectoryimport.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "server/admin/vladmintransport.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"

#include <algorithm>

namespace {

bool succeeded(VLAdminTransport &transport, const std::shared_ptr<VLXMLParser> &reply)
{
    if (reply && reply->statusCode() == 1)
        return true;
    transport.showFailure(reply);
    return false;
}

template<typename Item>
void sortByTitle(std::vector<std::unique_ptr<Item>> &items)
{
    std::stable_sort(items.begin(), items.end(),
                     [](const auto &a, const auto &b) { return compareNumerically(a->title(), b->title()) < 0; });
}

} // namespace

// --- Tree of the domain ---

VLLDAPSourceItem::VLLDAPSourceItem(std::shared_ptr<VLGroup> group, VLAdminTransport &transport)
    : m_group(std::move(group)), m_transport(transport), m_itemType(m_group->intForKey("ldapGroupType")),
      m_title(recordText(*m_group, "title"))
{
}

bool VLLDAPSourceItem::isItemExpandable() const
{
    if (isLeaf())
        return false;
    return !m_childsLoaded || !m_childs.empty();
}

VLLDAPSourceItem *VLLDAPSourceItem::childAtIndex(int index) const
{
    return index >= 0 && index < int(m_childs.size()) ? m_childs[size_t(index)] : nullptr;
}

bool VLLDAPSourceItem::loadChildsIncludingSearchDN(bool includeSearchDN)
{
    if (isLeaf())
        return true;
    const int code = m_transport.versionIsAtLeast(8, 9136) ? 1308 : 1302;
    VLXMLCreator request(code, m_transport.clientInformation());
    VLData &data = *request.data();
    data.setStringForKey(m_group->stringForKey("domain"), "serverName");
    for (const char *filter : {"ldapDistributionFilter", "ldapContainerFilter", "ldapSecurityGroupFilter"})
        data.setIntForKey(1, filter);
    if (includeSearchDN)
        data.setStringForKey(m_group->stringForKey("baseSearchDN"), "baseSearchDN");
    const auto reply = m_transport.send(request);
    if (!succeeded(m_transport, reply))
        return false;
    m_backupChilds.clear();
    m_childs.clear();
    for (const auto &group : reply->data()->groups()) {
        if (!group)
            continue;
        group->setStringForKey(m_group->stringForKey("domain"), "domain");
        m_backupChilds.push_back(std::make_unique<VLLDAPSourceItem>(group, m_transport));
    }
    std::stable_sort(m_backupChilds.begin(), m_backupChilds.end(), [](const auto &a, const auto &b) {
        return a->title().compare(b->title(), Qt::CaseInsensitive) < 0;
    });
    m_childsLoaded = true;
    return true;
}

void VLLDAPSourceItem::setShows(bool securityGroups, bool distributionGroups, bool containers,
                                const std::optional<QSet<QString>> &searchWords)
{
    m_childs.clear();
    for (const auto &child : m_backupChilds) {
        const int type = child->itemType();
        if ((type == SecurityGroup && !securityGroups) || (type == DistributionGroup && !distributionGroups)
            || (type == Container && !containers))
            continue;
        child->setShows(securityGroups, distributionGroups, containers, std::nullopt);
        if (searchWords && !containsAtLeastOneStringInSet(child->title(), *searchWords))
            continue;
        m_childs.push_back(child.get());
    }
}

// --- Members ---

VLLDAPUserItem::VLLDAPUserItem(std::shared_ptr<VLUser> user) : m_user(std::move(user))
{
    m_isCheckedOriginal = m_isChecked = m_user->boolForKey("isLDAPGroupMember");
    m_user->setIntForKey(m_user->intForKey("securityLevelId"), "securityLevelId_tmp");
}

QString VLLDAPUserItem::title() const
{
    return recordText(*m_user, "shortName");
}

bool VLLDAPUserItem::isImported() const
{
    return m_user->intForKey("isImportedLDAPItem") > 0;
}

QString VLLDAPUserItem::ldapUserId() const
{
    return recordText(*m_user, "ldapUserId");
}

int VLLDAPUserItem::chosenSecurityLevel() const
{
    return m_user->intForKey("securityLevelId_tmp");
}

void VLLDAPUserItem::setChosenSecurityLevel(int levelId)
{
    m_user->setIntForKey(levelId, "securityLevelId_tmp");
}

bool VLLDAPUserItem::hasChanges() const
{
    return m_isChecked != m_isCheckedOriginal
           || m_user->intForKey("securityLevelId_tmp") != m_user->intForKey("securityLevelId");
}

void VLLDAPUserItem::revertChanges()
{
    m_isChecked = m_isCheckedOriginal;
    m_user->setIntForKey(m_user->intForKey("securityLevelId"), "securityLevelId_tmp");
}

VLLDAPGroupItem::VLLDAPGroupItem(const std::shared_ptr<VLGroup> &group, const VLData *data,
                                 const QSet<QString> &excludedGroups)
{
    std::vector<std::shared_ptr<VLGroup>> groups;
    std::vector<std::shared_ptr<VLUser>> users;
    if (group) {
        m_title = recordText(*group, "title");
        m_ldapID = recordText(*group, "ldapGroupId");
        m_isCheckedOriginal = !excludedGroups.contains(m_ldapID);
        groups = group->groups();
        users = group->users();
    } else if (data) {
        groups = const_cast<VLData *>(data)->groups();
        users = const_cast<VLData *>(data)->users();
    }
    m_isChecked = m_isCheckedOriginal;
    for (const auto &child : groups)
        if (child)
            m_groups.push_back(std::make_unique<VLLDAPGroupItem>(child, nullptr, excludedGroups));
    for (const auto &user : users)
        if (user)
            m_users.push_back(std::make_unique<VLLDAPUserItem>(user));
    sortByTitle(m_groups);
    sortByTitle(m_users);
}

void VLLDAPGroupItem::selectAllUsers()
{
    m_isChecked = true;
    for (const auto &user : m_users)
        user->setIsChecked(true);
    for (const auto &group : m_groups)
        group->selectAllUsers();
}

void VLLDAPGroupItem::deselectAllUsers()
{
    m_isChecked = false;
    for (const auto &user : m_users)
        user->setIsChecked(false);
    for (const auto &group : m_groups)
        group->deselectAllUsers();
}

void VLLDAPGroupItem::invertUsersSelection()
{
    for (const auto &user : m_users)
        user->setIsChecked(!user->isChecked());
    for (const auto &group : m_groups)
        group->invertUsersSelection();
}

bool VLLDAPGroupItem::hasSelectableUser() const
{
    return std::any_of(m_users.begin(), m_users.end(), [](const auto &u) { return !u->isChecked(); })
           || std::any_of(m_groups.begin(), m_groups.end(), [](const auto &g) { return g->hasSelectableUser(); });
}

bool VLLDAPGroupItem::hasDeselectableUser() const
{
    return std::any_of(m_users.begin(), m_users.end(), [](const auto &u) { return u->isChecked(); })
           || std::any_of(m_groups.begin(), m_groups.end(), [](const auto &g) { return g->hasDeselectableUser(); });
}

bool VLLDAPGroupItem::hasChangesWithMonitoringEnabled(bool monitoring) const
{
    if (monitoring && m_isChecked != m_isCheckedOriginal)
        return true;
    return std::any_of(m_users.begin(), m_users.end(), [](const auto &u) { return u->hasChanges(); })
           || std::any_of(m_groups.begin(), m_groups.end(),
                          [monitoring](const auto &g) { return g->hasChangesWithMonitoringEnabled(monitoring); });
}

void VLLDAPGroupItem::revertChanges()
{
    m_isChecked = m_isCheckedOriginal;
    for (const auto &user : m_users)
        user->revertChanges();
    for (const auto &group : m_groups)
        group->revertChanges();
}

void VLLDAPGroupItem::collect(Choices &choices, QSet<QString> &ticked) const
{
    for (const auto &item : m_users) {
        if (!item->isChecked())
            continue;
        const QString id = item->ldapUserId();
        if (ticked.contains(id))
            continue;
        ticked.insert(id);
        const VLUser &source = *item->user();
        auto user = std::make_shared<VLUser>();
        user->setStringForKey(source.stringForKey("ldapUserId"), "ldapUserId");
        for (const char *key : {"realName", "shortName", "phone", "email", "comment"})
            user->setStringIfNotEmptyForKey(source.stringForKey(key), key);
        user->setStringIfNotEmptyForKey(source.stringForKey("securityLevelId_tmp"), "securityLevelId");
        choices.usersToImport.push_back(user);
        if (!item->isImported())
            ++choices.numberOfUsersToImport;
    }
    if (!m_isChecked && !m_ldapID.isEmpty() && !choices.excludedGroupIds.contains(m_ldapID))
        choices.excludedGroupIds.append(m_ldapID);
    for (const auto &group : m_groups)
        group->collect(choices, ticked);
}

void VLLDAPGroupItem::collectUnticked(Choices &choices, const QSet<QString> &ticked, QSet<QString> &seen) const
{
    for (const auto &item : m_users) {
        const QString id = item->ldapUserId();
        if (item->isChecked() || ticked.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        choices.excludedUserIds.append(id);
        if (item->isImported())
            choices.usersToDelete.push_back(id.toStdString());
    }
    for (const auto &group : m_groups)
        group->collectUnticked(choices, ticked, seen);
}

VLLDAPGroupItem::Choices VLLDAPGroupItem::choices() const
{
    Choices choices;
    QSet<QString> ticked, seen;
    collect(choices, ticked);
    collectUnticked(choices, ticked, seen);
    return choices;
}

// --- The import ---

VLDirectoryImportController::VLDirectoryImportController(VLAdminTransport &transport) : m_transport(transport) {}

VLDirectoryImportController::~VLDirectoryImportController() = default;

VLLDAPSourceItem *VLDirectoryImportController::connectToDomain(const VLMapObject &domain)
{
    m_members.reset();
    m_selected = nullptr;
    m_root.reset();
    VLXMLCreator request(1300, m_transport.clientInformation());
    VLData &data = *request.data();
    data.setStringForKey(domain.stringForKey("domain"), "serverName");
    for (const char *key : {"baseSearchDN", "useSSL", "serverPort", "loginUsername", "loginPassword"})
        data.setStringForKey(domain.stringForKey(key), key);
    const auto reply = m_transport.send(request);
    if (!succeeded(m_transport, reply))
        return nullptr;
    auto group = std::make_shared<VLGroup>();
    group->setStringForKey(domain.stringForKey("domain"), "title");
    group->setStringForKey(domain.stringForKey("domain"), "domain");
    group->setStringForKey(domain.stringForKey("baseSearchDN"), "baseSearchDN");
    group->setIntForKey(VLLDAPSourceItem::Server, "ldapGroupType");
    for (const char *key : {"ldapMonitoredGroup", "isImportedLDAPItem", "securityLevelId"})
        group->setStringForKey(reply->data()->stringForKey(key), key);
    group->setStringForKey("-1", "ldapGroupId");
    m_root = std::make_unique<VLLDAPSourceItem>(group, m_transport);
    m_root->loadChildsIncludingSearchDN(false);
    m_root->setShows(true, true, true, std::nullopt);
    return m_root.get();
}

void VLDirectoryImportController::disconnect()
{
    m_members.reset();
    m_selected = nullptr;
    m_root.reset();
    VLXMLCreator request(1301, m_transport.clientInformation());
    m_transport.send(request);
}

VLLDAPGroupItem *VLDirectoryImportController::loadMembers(VLLDAPSourceItem *node)
{
    m_members.reset();
    m_selected = node;
    if (!node)
        return nullptr;
    const VLGroup &group = *node->group();
    VLXMLCreator request(1305, m_transport.clientInformation());
    request.data()->setStringForKey(group.stringForKey("baseSearchDN"), "baseSearchDN");
    request.data()->setStringForKey(group.stringForKey("ldapGroupId"), "ldapGroupId");
    const auto reply = m_transport.send(request);
    if (!succeeded(m_transport, reply))
        return nullptr;
    const QStringList excluded = recordText(group, "ldapExcludeGroups").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    m_members = std::make_unique<VLLDAPGroupItem>(nullptr, reply->data(), QSet<QString>(excluded.begin(), excluded.end()));
    return m_members.get();
}

int VLDirectoryImportController::defaultSecurityLevel() const
{
    const int level = m_selected ? m_selected->group()->intForKey("securityLevelId") : 0;
    return level >= 1 ? level : 3;
}

bool VLDirectoryImportController::monitored() const
{
    return m_selected && m_selected->group()->intForKey("ldapMonitoredGroup") > 0;
}

bool VLDirectoryImportController::hasChanges(int defaultLevel, bool monitor, bool useLdapAuthentication) const
{
    if (!m_selected)
        return false;
    if (defaultLevel != defaultSecurityLevel())
        return true;
    if (useLdapAuthentication && monitor != monitored())
        return true;
    return m_members && m_members->hasChangesWithMonitoringEnabled(monitor);
}

QString VLDirectoryImportController::confirmationText(int defaultLevel, bool monitor,
                                                      const VLLDAPGroupItem::Choices &choices, bool *failed) const
{
    *failed = false;
    const VLGroup &group = *m_selected->group();
    int removed = 0;
    if (!choices.usersToDelete.empty()) {
        VLXMLCreator request(122, m_transport.clientInformation());
        request.data()->setNewGroup()->setStringForKey(group.stringForKey("ldapGroupId"), "ldapGroupId");
        for (const std::string &id : choices.usersToDelete) {
            auto user = std::make_shared<VLUser>();
            user->setStringForKey(id, "ldapUserId");
            request.data()->users().push_back(user);
        }
        const auto reply = const_cast<VLAdminTransport &>(m_transport).send(request);
        if (!succeeded(const_cast<VLAdminTransport &>(m_transport), reply)) {
            *failed = true;
            return {};
        }
        // Every account the server would delete counts, with or without a full name.
        removed = int(reply->data()->users().size());
    }
    QStringList lines;
    const auto count = [](int n, const char *one, const char *many) {
        return n == 1 ? localizedString(one) : localizedString(many).replace(QLatin1String("%u"), QString::number(n));
    };
    if (group.intForKey("isImportedLDAPItem") > 0) {
        const bool monitorChanged = (monitor ? 1 : 0) != group.intForKey("ldapMonitoredGroup");
        const bool levelChanged = defaultLevel != group.intForKey("securityLevelId");
        if (monitorChanged && levelChanged)
            lines.append(localizedString("Monitor Status and Default Security Level settings will be saved."));
        else if (levelChanged)
            lines.append(localizedString("Default Security Level setting will be saved."));
        else if (monitorChanged)
            lines.append(localizedString("Monitor Status setting will be saved."));
        lines.append(count(removed, "1 user will be removed", "%u users will be removed"));
    } else {
        lines.append(localizedString("New group will be created."));
    }
    lines.append(count(choices.numberOfUsersToImport, "1 user will be imported", "%u users will be imported"));
    return lines.join(QLatin1Char('\n'));
}

bool VLDirectoryImportController::save(int defaultLevel, bool monitor)
{
    if (!m_selected || !m_members)
        return false;
    const VLLDAPGroupItem::Choices choices = m_members->choices();
    bool failed = false;
    const QString text = confirmationText(defaultLevel, monitor, choices, &failed);
    if (failed)
        return false;
    if (Prompt::current().alert(localizedString("Warning"), text,
                                {localizedString("Continue"), localizedString("Cancel")},
                                Prompt::Style::Informational)
        != 0)
        return false;
    VLGroup &group = *m_selected->group();
    VLXMLCreator request(1340, m_transport.clientInformation());
    auto target = request.data()->setNewGroup();
    target->setStringForKey(m_selected->title().toUtf8().toStdString(), "title");
    for (const char *key : {"domain", "ldapGroupId"})
        target->setStringForKey(group.stringForKey(key), key);
    target->setIntForKey(monitor ? 1 : 0, "ldapMonitoredGroup");
    target->setIntForKey(defaultLevel, "securityLevelId");
    for (const auto &user : choices.usersToImport) {
        if (user->intForKey("securityLevelId") < 1)
            user->setIntForKey(defaultLevel, "securityLevelId");
        target->users().push_back(user);
    }
    const std::string excludedUsers = choices.excludedUserIds.join(QLatin1Char(';')).toStdString();
    const std::string excludedGroups = choices.excludedGroupIds.join(QLatin1Char(';')).toStdString();
    target->setStringIfNotEmptyForKey(excludedUsers, "ldapExcludeUsers");
    target->setStringIfNotEmptyForKey(excludedGroups, "ldapExcludeGroups");
    if (!succeeded(m_transport, m_transport.send(request)))
        return false;
    group.setStringForKey("1", "isImportedLDAPItem");
    group.setIntForKey(defaultLevel, "securityLevelId");
    group.setStringForKey(excludedUsers, "ldapExcludeUsers");
    group.setStringForKey(excludedGroups, "ldapExcludeGroups");
    group.setIntForKey(monitor ? 1 : 0, "ldapMonitoredGroup");
    loadMembers(m_selected);
    return true;
}

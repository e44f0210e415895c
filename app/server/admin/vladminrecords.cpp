#include "server/admin/vladminrecords.h"

#include "additions/stringadditions.h"

#include <algorithm>

QString recordText(const VLMapObject &record, const char *key)
{
    const std::string value = record.stringForKey(key);
    QString text = QString::fromUtf8(value);
    // A reply that is not UTF-8 shows as empty rather than as replacement characters.
    if (text.contains(QChar::ReplacementCharacter) && text.toUtf8().toStdString() != value)
        return {};
    return text;
}

int compareRecordTexts(const VLMapObject &a, const VLMapObject &b, const char *key)
{
    return compareNumerically(recordText(a, key), recordText(b, key));
}

const std::vector<std::string> &clientOnlyRecordKeys()
{
    static const std::vector<std::string> keys = {
        "containsUser", "containsUserInSubgroups", "securityLevelTitle", "securityLevelId_tmp",
        "inheritedOfflineUsage", "inheritedAutoLogoutIdleTime", "inheritedDisableImportingFonts",
        "inheritedHideLocal", "inheritedHideFontstore", "inheritedLockDownLocalFonts",
        "inheritedDisableClientUpdate", "inheritedHidePasswordManagement",
        "inheritedEnableFontDownloadOnLogin", "inheritedEnableFontAutoDownload", "inheritedCanBrowseAllFonts",
        "inheritedEnableWYSIWYG", "inheritedCanMultilogin", "createdByName"};
    return keys;
}

void stripClientOnlyKeys(VLMapObject &record)
{
    for (const std::string &key : clientOnlyRecordKeys())
        if (record.containsValueForKey(key))
            record.setStringForKey(std::string(), key);
}

// --- Users ---

std::shared_ptr<VLUserWrapper> VLUserWrapper::wrapperWithUser(std::shared_ptr<VLUser> user,
                                                              const VLSecurityLevelMap *levels)
{
    auto row = std::make_shared<VLUserWrapper>();
    row->m_user = std::move(user);
    if (levels) {
        const auto found = levels->find(row->m_user->stringForKey("securityLevelId"));
        if (found != levels->end() && found->second) {
            row->m_securityLevel = found->second;
            row->m_user->setStringForKey(found->second->stringForKey("title"), "securityLevelTitle");
        }
    }
    return row;
}

QString VLUserWrapper::userId() const
{
    return QString::fromStdString(m_user->stringForKey("userId"));
}

bool VLUserWrapper::isDirectoryUser() const
{
    return !m_user->stringForKey("domain").empty() || !m_user->stringForKey("ldapUserId").empty();
}

int VLUserWrapper::shortNameCompare(const VLUserWrapper &other) const
{
    return compareRecordTexts(*m_user, *other.m_user, "shortName");
}

QString VLUserWrapper::valueForKey(const QString &key) const
{
    const bool manages = m_securityLevel && m_securityLevel->boolForKey("manageSourcesRight");
    const int inherited = m_user->intForKey("inheritedReadOrWriteType");
    const int own = m_user->intForKey("readOrWriteType");
    const auto mark = [](bool granted) { return granted ? QStringLiteral("A") : QStringLiteral("Z"); };
    if (key == QLatin1String("read"))
        return mark(manages || inherited >= 1 || own >= 1);
    if (key == QLatin1String("write"))
        return mark(manages || inherited == 2 || own == 2);
    if (key == QLatin1String("containsUserSomewhere"))
        return mark(m_user->boolForKey("containsUserInSubgroups") || m_user->boolForKey("containsUser"));
    return recordText(*m_user, key.toUtf8().constData());
}

// --- Groups ---

VLGroupNodePtr VLGroupWrapper::wrapperWithGroup(std::shared_ptr<VLGroup> group, VLGroupWrapper *parent,
                                                std::unordered_map<uint32_t, std::vector<VLGroupWrapper *>> *userMap,
                                                std::vector<VLGroupWrapper *> *allGroups)
{
    auto node = std::make_shared<VLGroupWrapper>();
    node->m_group = std::move(group);
    node->m_parent = parent;
    for (const std::shared_ptr<VLGroup> &child : node->m_group->groups())
        if (child)
            node->m_children.push_back(wrapperWithGroup(child, node.get(), userMap, allGroups));
    for (const std::shared_ptr<VLUser> &user : node->m_group->users()) {
        if (!user)
            continue;
        const uint32_t id = uint32_t(user->int64ForKey("userId"));
        node->m_userIds.insert(id);
        if (userMap)
            (*userMap)[id].push_back(node.get());
    }
    if (allGroups)
        allGroups->push_back(node.get());
    return node;
}

void VLGroupWrapper::addGroupWrapper(VLGroupNodePtr child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    m_userIdsBelow.reset();
}

QString VLGroupWrapper::groupId() const
{
    return QString::fromStdString(m_group->stringForKey("groupId"));
}

bool VLGroupWrapper::isDirectoryGroup() const
{
    return !m_group->stringForKey("domain").empty() || !m_group->stringForKey("ldapGroupId").empty();
}

int VLGroupWrapper::titleCompare(const VLGroupWrapper &other) const
{
    return compareRecordTexts(*m_group, *other.m_group, "title");
}

void VLGroupWrapper::sort()
{
    std::stable_sort(m_children.begin(), m_children.end(),
                     [](const VLGroupNodePtr &a, const VLGroupNodePtr &b) { return a->titleCompare(*b) < 0; });
    for (const VLGroupNodePtr &child : m_children)
        child->sort();
}

int VLGroupWrapper::inheritedRight() const
{
    const int own = m_group->intForKey("readOrWriteType");
    return m_parent ? std::max(own, m_parent->inheritedRight()) : own;
}

int VLGroupWrapper::inherited(const char *key, bool startAtParent) const
{
    if (startAtParent)
        return m_parent ? m_parent->inherited(key, false) : 0;
    const int own = m_group->intForKey(key);
    if (!m_parent)
        return own;
    const int up = m_parent->inherited(key, false);
    // "Not allowed" and "no limit" win over every day count, "not allowed" over "no limit".
    if (own == -2 || up == -2)
        return -2;
    if (own == -1 || up == -1)
        return -1;
    return std::max(own, up);
}

bool VLGroupWrapper::containsUser(const VLUser &user) const
{
    return containsUserId(uint32_t(user.int64ForKey("userId")));
}

const std::set<uint32_t> &VLGroupWrapper::userIdsBelow() const
{
    if (!m_userIdsBelow) {
        auto below = std::make_unique<std::set<uint32_t>>();
        for (const VLGroupNodePtr &child : m_children) {
            below->insert(child->m_userIds.begin(), child->m_userIds.end());
            const std::set<uint32_t> &deeper = child->userIdsBelow();
            below->insert(deeper.begin(), deeper.end());
        }
        m_userIdsBelow = std::move(below);
    }
    return *m_userIdsBelow;
}

bool VLGroupWrapper::containsUserInSubgroups(const VLUser &user) const
{
    return userIdsBelow().count(uint32_t(user.int64ForKey("userId"))) != 0;
}

bool VLGroupWrapper::isSelfOrAncestorOf(const VLGroupWrapper *other) const
{
    for (const VLGroupWrapper *node = other; node; node = node->m_parent)
        if (node == this || (node->groupId() == groupId() && !groupId().isEmpty()))
            return true;
    return false;
}

QString VLGroupWrapper::valueForKey(const QString &key) const
{
    if (key == QLatin1String("read"))
        return inheritedRight() >= 1 ? QStringLiteral("A") : QStringLiteral("Z");
    if (key == QLatin1String("write"))
        return inheritedRight() == 2 ? QStringLiteral("A") : QStringLiteral("Z");
    return recordText(*m_group, key.toUtf8().constData());
}

void forEachGroupNode(const std::vector<VLGroupNodePtr> &roots, const std::function<void(VLGroupWrapper *)> &visit)
{
    for (const VLGroupNodePtr &node : roots) {
        visit(node.get());
        forEachGroupNode(node->children(), visit);
    }
}

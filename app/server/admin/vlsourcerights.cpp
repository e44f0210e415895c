#include "server/admin/vlsourcerights.h"

#include "additions/dateadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/prompt.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlparser.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <functional>

namespace VLSourceRight {

int toggled(int own, bool readColumn)
{
    if (readColumn)
        return own == Read ? None : Read;
    return own == Write ? Read : Write;
}

int bulk(int own, bool readColumn, Bulk action)
{
    switch (action) {
    case Bulk::SelectAll: return readColumn ? (own == None ? Read : own) : Write;
    case Bulk::Deselect: return readColumn ? None : (own == Write ? Read : own);
    case Bulk::Invert: return readColumn ? (own == None ? Read : None) : (own == Write ? Read : Write);
    }
    return own;
}

} // namespace VLSourceRight

int VLRightsGroup::effective() const
{
    return parent ? std::max(own, parent->effective()) : own;
}

bool VLRightsGroup::readBoxEnabled() const
{
    return parent ? parent->effective() == 0 : own < 2;
}

bool VLRightsGroup::writeBoxEnabled() const
{
    return parent ? parent->effective() < 2 : true;
}

bool VLRightsUser::boxEnabled(bool readColumn) const
{
    if (creator || fullRights || inherited == 2)
        return false;
    return !(readColumn && inherited == 1);
}

namespace {

qint64 number(const VLMapObject &record, const char *key)
{
    return record.int64ForKey(key);
}

QString text(const VLMapObject &record, const char *key)
{
    return QString::fromStdString(record.stringForKey(key));
}

// Names compared as people read them: "Group 2" before "Group 10".
bool numericLess(const QString &a, const QString &b)
{
    static const QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b) < 0;
}

std::shared_ptr<VLSource> sourceOf(const VLXMLParser &reply)
{
    if (reply.data()->source())
        return reply.data()->source();
    return reply.data()->sources().empty() ? nullptr : reply.data()->sources().front();
}

} // namespace

VLSourceRightsController::VLSourceRightsController(std::shared_ptr<VLAdminTransport> transport, QObject *parent)
    : QObject(parent), m_transport(std::move(transport))
{
}

bool VLSourceRightsController::showForSource(const VLRightsSource &source, bool hasWritePermissions, bool isSlave)
{
    if (!m_transport->isLoggedIn())
        return false;
    m_source = source;
    m_editable = (source.readOrWriteType == 2 || hasWritePermissions) && !isSlave;
    m_canSave = false;
    m_tab = Details;
    m_groups.clear();
    m_allUsers.clear();
    m_listedUsers.clear();
    m_search.clear();
    m_open = true;
    refreshDetails();
    emit changed();
    return true;
}

QList<VLSourceRightsController::Tab> VLSourceRightsController::tabs() const
{
    return m_editable ? QList<Tab>{Details, Groups, Users} : QList<Tab>{Details};
}

void VLSourceRightsController::refreshDetails()
{
    emit busy(true);
    const std::shared_ptr<VLXMLParser> reply = m_transport->send(302, [&](VLData &data) {
        data.setNewSource()->setStringForKey(std::to_string(m_source.sourceId), "sourceId");
    });
    const bool ok = reply && reply->statusCode() == 1 && sourceOf(*reply);
    if (ok) {
        const VLSource &record = *sourceOf(*reply);
        m_details.comment = text(record, "comment");
        m_details.title = text(record, "title");
        m_details.createdBy = text(record, "createdByName");
        m_details.createdOn = descriptionWithDateAndTimeForTimeIntervalSince1970(quint64(std::max<qint64>(0, number(record, "creationDate"))));
        m_details.lastModified = descriptionWithDateAndTimeForTimeIntervalSince1970(
            quint64(std::max<qint64>(0, number(record, "modificationDate"))));
        m_details.forceDownload = record.boolForKey("forceDownload");
        m_details.forceActivate = record.boolForKey("forceActivate");
        if (m_source.createdBy.isEmpty())
            m_source.createdBy = text(record, "createdBy");
    } else {
        // What the source list knows stays on show.
        m_details.comment = m_source.comment;
        m_details.title = m_source.title;
        m_details.createdBy.clear();
        m_details.createdOn = descriptionWithDateAndTimeForTimeIntervalSince1970(0);
        m_details.lastModified = m_details.createdOn;
        m_transport->showFailure(reply);
    }
    if (!m_details.forceDownload)
        m_details.forceActivate = false;
    emit busy(false);
    emit changed();
}

void VLSourceRightsController::detailsEdited()
{
    setCanSave(true);
}

void VLSourceRightsController::forceDownloadChanged(bool on)
{
    m_details.forceDownload = on;
    if (!on)
        m_details.forceActivate = false;
    setCanSave(true);
}

void VLSourceRightsController::setCanSave(bool canSave)
{
    m_canSave = canSave;
    emit changed();
}

void VLSourceRightsController::wrapGroups(const std::vector<std::shared_ptr<VLGroup>> &records, VLRightsGroup *parent,
                                          std::vector<std::unique_ptr<VLRightsGroup>> &into)
{
    for (const std::shared_ptr<VLGroup> &record : records) {
        if (!record)
            continue;
        auto group = std::make_unique<VLRightsGroup>();
        group->groupId = number(*record, "groupId");
        group->title = text(*record, "title");
        group->own = std::clamp(int(number(*record, "readOrWriteType")), 0, 2);
        group->parent = parent;
        for (const std::shared_ptr<VLUser> &member : record->users())
            if (member)
                group->memberIds.append(number(*member, "userId"));
        wrapGroups(record->groups(), group.get(), group->children);
        into.push_back(std::move(group));
    }
}

QList<VLRightsGroup *> VLSourceRightsController::allGroups() const
{
    QList<VLRightsGroup *> out;
    // Each subgroup before the group that holds it.
    std::function<void(const std::vector<std::unique_ptr<VLRightsGroup>> &)> walk =
        [&](const std::vector<std::unique_ptr<VLRightsGroup>> &list) {
            for (const auto &group : list) {
                walk(group->children);
                out.append(group.get());
            }
        };
    walk(m_groups);
    return out;
}

void VLSourceRightsController::loadGroups(qint64 sourceId)
{
    emit busy(true);
    const std::shared_ptr<VLXMLParser> reply = m_transport->send(208, [&](VLData &data) {
        data.setNewSource()->setStringForKey(std::to_string(sourceId), "sourceId");
    });
    m_groups.clear();
    if (reply && reply->statusCode() == 1) {
        wrapGroups(reply->data()->groups(), nullptr, m_groups);
        std::stable_sort(m_groups.begin(), m_groups.end(),
                         [](const auto &a, const auto &b) { return numericLess(a->title, b->title); });
    } else {
        m_transport->showFailure(reply);
    }
    emit busy(false);
    emit changed();
}

void VLSourceRightsController::loadUsers(qint64 sourceId)
{
    emit busy(true);
    const std::shared_ptr<VLXMLParser> levels = m_transport->send(1004);
    if (!levels || levels->statusCode() != 1) {
        emit busy(false);
        m_transport->showFailure(levels);
        return;
    }
    QHash<QString, std::shared_ptr<VLSecurityLevel>> levelById;
    for (const auto &level : levels->data()->securityLevels())
        if (level)
            levelById.insert(text(*level, "securityLevelId"), level);
    const std::shared_ptr<VLXMLParser> reply = m_transport->send(105, [&](VLData &data) {
        data.setNewSource()->setStringForKey(std::to_string(sourceId), "sourceId");
    });
    m_allUsers.clear();
    if (reply && reply->statusCode() == 1) {
        for (const std::shared_ptr<VLUser> &record : reply->data()->users()) {
            if (!record)
                continue;
            auto user = std::make_shared<VLRightsUser>();
            user->userId = number(*record, "userId");
            user->shortName = text(*record, "shortName");
            user->realName = text(*record, "realName");
            user->own = std::clamp(int(number(*record, "readOrWriteType")), 0, 2);
            user->creator = !m_source.createdBy.isEmpty() && text(*record, "userId") == m_source.createdBy;
            if (const auto level = levelById.value(text(*record, "securityLevelId"))) {
                user->fullRights = level->boolForKey("manageSourcesRight");
                user->securityLevelTitle = text(*level, "title");
            }
            m_allUsers.append(user);
        }
        std::stable_sort(m_allUsers.begin(), m_allUsers.end(),
                         [](const auto &a, const auto &b) { return numericLess(a->shortName, b->shortName); });
    } else {
        m_transport->showFailure(reply);
    }
    searchUsers(m_search);
    emit busy(false);
}

void VLSourceRightsController::refreshGroupInfoForUsers()
{
    const QList<VLRightsGroup *> groups = allGroups();
    for (const auto &user : m_allUsers) {
        int inherited = 0;
        QStringList names;
        for (VLRightsGroup *group : groups) {
            if (!group->memberIds.contains(user->userId))
                continue;
            const int right = group->effective();
            inherited = std::max(inherited, right);
            names << group->title + (right == 2 ? QStringLiteral(" (w)") : right == 1 ? QStringLiteral(" (r)") : QString());
        }
        user->inherited = inherited;
        user->containedInGroups = names.join(QStringLiteral(", "));
    }
    emit changed();
}

void VLSourceRightsController::searchUsers(const QString &searchText)
{
    m_search = searchText;
    const std::optional<QSet<QString>> words = preparedSearchStringSet(searchText);
    m_listedUsers.clear();
    for (const auto &user : m_allUsers)
        if (!words || containsAllStringsInSet(user->shortName, *words) || containsAllStringsInSet(user->realName, *words))
            m_listedUsers.append(user);
    emit changed();
}

void VLSourceRightsController::toggleGroup(VLRightsGroup *group, bool readColumn)
{
    if (!group)
        return;
    group->own = VLSourceRight::toggled(group->own, readColumn);
    refreshGroupInfoForUsers();
    setCanSave(true);
}

void VLSourceRightsController::toggleUser(int listedRow, bool readColumn)
{
    if (listedRow < 0 || listedRow >= m_listedUsers.size())
        return;
    VLRightsUser &user = *m_listedUsers.at(listedRow);
    if (!user.boxEnabled(readColumn))
        return;
    user.own = VLSourceRight::toggled(user.own, readColumn);
    setCanSave(true);
}

void VLSourceRightsController::bulkUsers(VLSourceRight::Bulk action, bool readColumn)
{
    for (const auto &user : m_listedUsers)
        if (user->boxEnabled(readColumn))
            user->own = VLSourceRight::bulk(user->own, readColumn, action);
    setCanSave(true);
}

void VLSourceRightsController::copyParentRights(bool groups)
{
    if (!copyEnabled())
        return;
    if (groups)
        loadGroups(m_source.parentSourceId);
    else
        loadUsers(m_source.parentSourceId);
    refreshGroupInfoForUsers();
    setCanSave(true);
}

bool VLSourceRightsController::saveGroupRights(bool recursive)
{
    emit busy(true);
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(recursive ? 321 : 319, [&](VLData &data) {
        data.setNewSource()->setStringForKey(std::to_string(m_source.sourceId), "sourceId");
        for (VLRightsGroup *group : allGroups()) {
            if (group->own == 0)
                continue;
            const VLMapObjectPtr record = data.addNewGroup();
            record->setStringForKey(std::to_string(group->groupId), "groupId");
            record->setStringForKey(std::to_string(group->own), "readOrWriteType");
        }
    });
    emit busy(false);
    return reply != nullptr;
}

bool VLSourceRightsController::saveUserRights(bool recursive)
{
    emit busy(true);
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(recursive ? 320 : 318, [&](VLData &data) {
        data.setNewSource()->setStringForKey(std::to_string(m_source.sourceId), "sourceId");
        // Every loaded user with a right of its own, also those the search hides.
        for (const auto &user : m_allUsers) {
            if (user->own == 0)
                continue;
            const VLMapObjectPtr record = data.addNewUser();
            record->setStringForKey(std::to_string(user->userId), "userId");
            record->setStringForKey(std::to_string(user->own), "readOrWriteType");
        }
    });
    emit busy(false);
    return reply != nullptr;
}

bool VLSourceRightsController::save()
{
    if (m_tab == Groups || m_tab == Users) {
        if (!(m_tab == Groups ? saveGroupRights(false) : saveUserRights(false)))
            return false;
        setCanSave(false);
        return true;
    }
    emit busy(true);
    const std::shared_ptr<VLXMLParser> reply = m_transport->sendOrAlert(303, [&](VLData &data) {
        const std::shared_ptr<VLSource> record = data.setNewSource();
        record->setStringForKey(std::to_string(m_source.parentSourceId), "parentSourceId");
        record->setStringForKey(std::to_string(m_source.sourceId), "sourceId");
        record->setStringForKey(std::to_string(m_source.type), "type");
        record->setStringForKey(m_details.title.toStdString(), "title");
        record->setStringForKey(m_details.comment.toStdString(), "comment");
        record->setBoolForKey(m_details.forceDownload, "forceDownload");
        record->setBoolForKey(m_details.forceDownload && m_details.forceActivate, "forceActivate");
    });
    emit busy(false);
    if (!reply)
        return false;
    if (const std::shared_ptr<VLSource> record = sourceOf(*reply)) {
        m_details.title = text(*record, "title");
        m_source.title = m_details.title;
        if (record->containsValueForKey("comment"))
            m_source.comment = text(*record, "comment");
        else
            m_source.comment = m_details.comment;
    } else {
        m_source.title = m_details.title;
        m_source.comment = m_details.comment;
    }
    setCanSave(false);
    return true;
}

bool VLSourceRightsController::askToSaveChanges()
{
    const int answer = Prompt::current().alert(
        localizedString("Save Changes?"),
        localizedString("Do you want to save the changes you made?\nYour changes will be lost if you don't save them."),
        {localizedString("Save"), localizedString("Don't Save"), localizedString("Cancel")});
    if (answer == 0)
        return save();
    if (answer == 1) {
        setCanSave(false);
        return true;
    }
    return false;
}

void VLSourceRightsController::reloadTab(Tab tab)
{
    if (tab == Details) {
        refreshDetails();
    } else if (tab == Groups) {
        loadGroups(m_source.sourceId);
    } else {
        loadGroups(m_source.sourceId);
        loadUsers(m_source.sourceId);
        refreshGroupInfoForUsers();
    }
}

bool VLSourceRightsController::selectTab(Tab tab)
{
    if (tab == m_tab)
        return true;
    if (!tabs().contains(tab))
        return false;
    if (m_canSave && !askToSaveChanges())
        return false;
    reloadTab(tab);
    m_tab = tab;
    emit changed();
    return true;
}

bool VLSourceRightsController::close()
{
    if (m_canSave && !askToSaveChanges())
        return false;
    m_open = false;
    emit changed();
    return true;
}

#pragma once
// A server set or folder as its rights sheet edits it: the details (title, comment, forced
// download and activation) and the read and write rights the server's groups and users have
// on it, with the rights users get through their groups and their security level. Only the
// own rights are edited and sent; the derived ones are worked out here.

#include "server/admin/vladmintransport.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class VLGroup;
class VLUser;

namespace VLSourceRight {
constexpr int None = 0;
constexpr int Read = 1;
constexpr int Write = 2;
// A box of a column clicked: read toggles 0/1 (write falls back to read), write toggles 2/1.
int toggled(int own, bool readColumn);
enum class Bulk { SelectAll, Deselect, Invert };
int bulk(int own, bool readColumn, Bulk action);
} // namespace VLSourceRight

struct VLRightsGroup
{
    qint64 groupId = 0;
    QString title;
    int own = 0;
    VLRightsGroup *parent = nullptr;
    std::vector<std::unique_ptr<VLRightsGroup>> children;
    QList<qint64> memberIds;

    // Never weaker than any of its ancestors.
    int effective() const;
    bool readBoxEnabled() const;
    bool writeBoxEnabled() const;
};

struct VLRightsUser
{
    qint64 userId = 0;
    QString shortName;
    QString realName;
    QString securityLevelTitle;
    int own = 0;
    int inherited = 0;
    QString containedInGroups;
    bool fullRights = false; // the security level manages sources
    bool creator = false;

    bool readOn() const { return fullRights || own >= 1 || inherited >= 1; }
    bool writeOn() const { return fullRights || own == 2 || inherited == 2; }
    bool boxEnabled(bool readColumn) const;
};

// The source the sheet shows, as the source list knows it.
struct VLRightsSource
{
    qint64 sourceId = 0;
    qint64 parentSourceId = 0; // 0 at the top level
    int type = 2;
    bool isServerSet = true;   // a folder has no forced boxes
    int readOrWriteType = 0;   // the user's own right on it
    int parentReadOrWriteType = 0;
    bool hasChildren = false;
    QString title;
    QString comment;
    QString createdBy;         // the creator's user id
};

class VLSourceRightsController : public QObject
{
    Q_OBJECT
public:
    enum Tab { Details = 1, Groups = 2, Users = 3 };

    struct DetailsFields
    {
        QString title;
        QString comment;
        QString createdBy;
        QString createdOn;
        QString lastModified;
        bool forceDownload = false;
        bool forceActivate = false;
    };

    VLSourceRightsController(std::shared_ptr<VLAdminTransport> transport, QObject *parent = nullptr);

    // Prepares the sheet; false when the server is not logged in.
    bool showForSource(const VLRightsSource &source, bool hasWritePermissions, bool isSlave);
    const VLRightsSource &source() const { return m_source; }
    bool editable() const { return m_editable; }
    bool showsForcedBoxes() const { return m_source.isServerSet; }
    bool copyEnabled() const { return m_source.parentSourceId != 0 && m_source.parentReadOrWriteType > 0; }
    bool recursiveEnabled() const { return m_source.hasChildren; }
    QList<Tab> tabs() const;
    Tab currentTab() const { return m_tab; }

    // --- Details ---
    DetailsFields &details() { return m_details; }
    bool forceActivateEnabled() const { return m_editable && m_details.forceDownload; }
    void refreshDetails();
    void detailsEdited();
    void forceDownloadChanged(bool on);
    // The record as the last save left it (title, comment, forced download).
    const VLRightsSource &savedSource() const { return m_source; }

    // --- Groups and users ---
    void loadGroups(qint64 sourceId);
    void loadUsers(qint64 sourceId);
    void refreshGroupInfoForUsers();
    const std::vector<std::unique_ptr<VLRightsGroup>> &groups() const { return m_groups; }
    QList<VLRightsGroup *> allGroups() const;
    const QList<std::shared_ptr<VLRightsUser>> &allUsers() const { return m_allUsers; }
    const QList<std::shared_ptr<VLRightsUser>> &listedUsers() const { return m_listedUsers; }
    void searchUsers(const QString &text);
    void toggleGroup(VLRightsGroup *group, bool readColumn);
    void toggleUser(int listedRow, bool readColumn);
    void bulkUsers(VLSourceRight::Bulk action, bool readColumn);
    void copyParentRights(bool groups);
    bool saveGroupRights(bool recursive);
    bool saveUserRights(bool recursive);

    // --- Saving, switching and closing ---
    bool canSave() const { return m_canSave; }
    void setCanSave(bool canSave);
    bool save();
    // Asks first when there are unsaved changes; true when the sheet may go on.
    bool selectTab(Tab tab);
    bool close();
    bool isOpen() const { return m_open; }
    void reloadTab(Tab tab);

signals:
    void changed();
    void busy(bool on);

private:
    // Save / Don't Save / Cancel; true when the caller may go on.
    bool askToSaveChanges();
    void wrapGroups(const std::vector<std::shared_ptr<VLGroup>> &records, VLRightsGroup *parent,
                    std::vector<std::unique_ptr<VLRightsGroup>> &into);

    std::shared_ptr<VLAdminTransport> m_transport;
    VLRightsSource m_source;
    DetailsFields m_details;
    bool m_editable = false;
    bool m_canSave = false;
    bool m_open = false;
    Tab m_tab = Details;
    std::vector<std::unique_ptr<VLRightsGroup>> m_groups;
    QList<std::shared_ptr<VLRightsUser>> m_allUsers;
    QList<std::shared_ptr<VLRightsUser>> m_listedUsers;
    QString m_search;
};

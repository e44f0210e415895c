#pragma once
// The account console of one font server without its windows: security levels, user
// accounts, groups with their members, and the directory settings. Every change is one
// request of the server protocol; questions and beeps go through Prompt.

#include "server/admin/vlaccountfeatures.h"
#include "server/admin/vladminrecords.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class VLAdminTransport;
class VLXMLCreator;
class VLXMLParser;

using VLUserRow = std::shared_ptr<VLUserWrapper>;

class VLServerAccountController : public QObject
{
    Q_OBJECT
public:
    explicit VLServerAccountController(VLAdminTransport &transport, QObject *parent = nullptr);
    ~VLServerAccountController() override;

    VLAdminTransport &transport() { return m_transport; }

    // --- What the console remembers per server ---

    // A detail section (named like "users_sub_details") is collapsed on this server.
    bool isSectionCollapsed(const QString &section) const;
    void setSectionCollapsed(const QString &section, bool collapsed);
    // The directory settings open on the Import page (the last one shown on this server).
    bool importPageIsActive() const;
    void setImportPageActive(bool active);
    // The width of the list beside the details; 0 when never set. Shared by the servers.
    static constexpr int kMinimumListWidth = 120;
    static constexpr int kMinimumDetailWidth = 570;
    static int listPaneWidth();
    static void setListPaneWidth(int width);
    // What a render-farm account does not use: hidden while its box is ticked.
    static const QStringList &sectionsHiddenForRenderFarm();

    // The images of the rows: "LDAP_DistGroup" with "_Import" or "_Monitor" for directory
    // groups, "LDAP_User" or "LDAP_User_Import" for users.
    QString imageNameForGroup(const VLGroupWrapper &group) const;
    static QString imageNameForUser(const VLUserWrapper &user);

    // --- Security levels ---

    static const std::array<const char *, 10> &rightKeys();
    struct LevelForm
    {
        QString title;
        QString comment;
        std::array<bool, 10> rights{};
    };
    static bool isPredefinedLevel(const VLSecurityLevel &level);
    bool reloadSecurityLevels();
    const std::vector<std::shared_ptr<VLSecurityLevel>> &securityLevels() const { return m_levels; }
    const VLSecurityLevelMap &securityLevelsMap() const { return m_levelsMap; }
    // The form of a level; managing licences and deleting fonts need the right to manage sets.
    static LevelForm formForLevel(const VLSecurityLevel &level);
    static void applyLicenceDependency(LevelForm &form);
    std::shared_ptr<VLSecurityLevel> addSecurityLevel();
    std::shared_ptr<VLSecurityLevel> duplicateSecurityLevel(const VLSecurityLevel &level);
    bool saveSecurityLevel(const VLSecurityLevel &level, LevelForm form);
    // Asks first; answers how many levels were deleted.
    int removeSecurityLevels(const std::vector<std::shared_ptr<VLSecurityLevel>> &selected);

    // --- Users ---

    bool reloadUsers();
    const std::vector<VLUserRow> &allUsers() const { return m_allUsers; }
    const std::array<qint64, kAccountFeatureCount> &serverDefaults() const { return m_serverDefaults; }
    // The rows of all users that pass the search words (in the full name or in the short
    // name), and with membersOnly only the direct members of the shown group.
    std::vector<VLUserRow> filterUsers(const QString &search, bool membersOnly) const;
    VLUserRow rowForUserId(const QString &userId) const;
    // Request 108: the values the account inherits from its groups.
    void refreshInheritedValues(const VLUserRow &row);

    struct UserEditability
    {
        bool securityLevel = true;
        bool password = true;
        bool shortName = true;
        bool contact = true; // full name, e-mail, phone
    };
    UserEditability editability(const VLUserRow &row) const;

    struct UserForm
    {
        QString shortName, realName, email, phone, comment, securityLevelId;
        // The pane starts with empty password fields; only a typed password is sent.
        QString password, verify;
        std::array<qint64, kAccountFeatureCount> features{};
    };
    static UserForm formForUser(const VLUser &user);
    enum class SaveResult { Saved, PasswordMismatch, Failed };
    SaveResult saveUser(const VLUserRow &row, const UserForm &form);
    std::shared_ptr<VLUser> addUser();
    std::shared_ptr<VLUser> duplicateUser(const VLUserRow &row);
    // Asks first; the built-in administrator and the account in use are never removed.
    int removeUsers(const std::vector<VLUserRow> &rows);

    // --- Groups ---

    bool reloadGroups();
    const std::vector<VLGroupNodePtr> &groups() const { return m_groups; }
    VLGroupWrapper *nodeForGroupId(const QString &groupId) const;
    // Writes the membership marks of the group into every user row.
    void showGroup(VLGroupWrapper *node);
    VLGroupWrapper *shownGroup() const { return m_shownGroup; }
    bool membershipChanged() const { return m_membershipChanged; }
    void setMembershipChanged(bool changed) { m_membershipChanged = changed; }
    enum class MemberEdit { Toggle, Select, Deselect, Invert };
    void editMembership(const std::vector<VLUserRow> &rows, MemberEdit edit);
    // Whether a row's box can be changed: not a member only through a subgroup, and in a
    // monitored directory group only for direct members.
    bool memberBoxEditable(const VLUserRow &row) const;
    bool isMonitoredDirectoryGroup(const VLGroupWrapper *node) const;
    // Where a group comes from: made by hand, or imported (and perhaps monitored) from a
    // directory domain, which may be unknown.
    QString groupOriginText(const VLGroupWrapper *node) const;

    struct GroupForm
    {
        QString title, description, comment;
        std::array<qint64, kAccountFeatureCount> features{};
    };
    static GroupForm formForGroup(const VLGroup &group);
    // The membership first when it was edited; a refused membership keeps both edits pending.
    bool saveGroup(VLGroupWrapper *node, const GroupForm &form);
    std::shared_ptr<VLGroup> addGroup(VLGroupWrapper *parent);
    std::shared_ptr<VLGroup> duplicateGroup(VLGroupWrapper *node);
    int removeGroups(const std::vector<VLGroupWrapper *> &nodes);
    bool removeGroupAndUsers(VLGroupWrapper *node);
    // Moves a group under another (null: top level); refused under its own subtree.
    bool moveGroup(VLGroupWrapper *node, VLGroupWrapper *newParent);

    // --- Directory ---

    struct DirectoryOptions
    {
        bool useLdapAuthentication = false;
        bool allowNonLdapUsers = false;
        int syncMinutes = -1; // minutes after midnight, -1 no daily synchronisation
    };
    // Requests 1323 and 1324; the options as far as the server answered.
    DirectoryOptions loadDirectoryOptions();
    // Request 1323 alone: whether the server logs in through its directory (every tab asks).
    bool refreshUseLdapAuthentication();
    bool useLdapAuthentication() const { return m_useLdapAuthentication; }
    bool saveDirectoryOptions(const DirectoryOptions &options);
    // Switching directory authentication on or off, after the question.
    bool setUseLdapAuthentication(bool on, DirectoryOptions options);

    bool reloadDomains();
    const std::vector<std::shared_ptr<VLMapObject>> &domains() const { return m_domains; }
    struct DomainForm
    {
        QString domain{};
        bool useSSL = false;
        int port = 389;
        bool anonymous = true;
        QString username{};
        // The stored bind password is never shown: the field starts empty and an untouched
        // one keeps what the server has.
        QString password{};
        bool passwordEdited = false;
        bool hasStoredPassword = false;
        QString baseSearchDN{};
    };
    DomainForm formForDomain(const VLMapObject *record) const;
    // The message of the first rule the form breaks, empty when it may be saved.
    QString validateDomain(const DomainForm &form, int selectedIndex) const;
    // Sends every domain with the form written into the selected one (or appended).
    bool saveDomain(const DomainForm &form, int selectedIndex);
    bool removeDomain(int index);
    QStringList fetchSearchBases(const DomainForm &form);
    bool synchronizeWithDirectory();
    void setDirectoryKey(const std::string &key) { m_directoryKey = key; }
    static bool isIPv4OrIPv6Address(const QString &text);

    // "%u %@ (%u selected)"
    static QString bottomInfo(const QString &singular, const QString &plural, unsigned total, unsigned selected);

signals:
    void busyChanged(bool busy);
    // Work the window waits for under a sheet with this message (a directory
    // synchronisation); it closes with progressSheetEnded.
    void progressSheetStarted(const QString &message);
    void progressSheetEnded();

private:
    std::shared_ptr<VLXMLParser> send(const VLXMLCreator &request);
    // Status 1, or the failure shown.
    bool succeeded(const std::shared_ptr<VLXMLParser> &reply, bool showFailure = true);
    QString currentUserLevelId() const;
    void fillUserFromForm(VLUser &user, const UserForm &form, const VLUserRow &row) const;

    VLAdminTransport &m_transport;
    std::vector<std::shared_ptr<VLSecurityLevel>> m_levels;
    VLSecurityLevelMap m_levelsMap;
    std::vector<VLUserRow> m_allUsers;
    std::array<qint64, kAccountFeatureCount> m_serverDefaults{};
    std::vector<VLGroupNodePtr> m_groups;
    VLGroupWrapper *m_shownGroup = nullptr;
    bool m_membershipChanged = false;
    bool m_useLdapAuthentication = false;
    std::vector<std::shared_ptr<VLMapObject>> m_domains;
    std::string m_directoryKey;
};

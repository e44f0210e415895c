#pragma once
// The account console window of one logged-in font server: users, groups, security levels,
// the directory settings and the login statistics, each in a tab. The window shows the
// console controller's records and hands what the user does to its operations.

#include "server/admin/vlaccountfeatures.h"
#include "server/admin/vldirectoryimport.h"
#include "server/admin/vladmintransport.h"
#include "server/admin/vlserveraccountcontroller.h"
#include "server/admin/vlserverstatistics.h"

#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QFormLayout;
class QSplitter;
class QToolButton;
class QVBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QProgressDialog;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QTimer;
class VLServerSession;

// The thirteen per-account settings of a user or a group, in the three parts the pane shows
// in sections of their own.
class AccountFeaturesEditor : public QObject
{
    Q_OBJECT
public:
    AccountFeaturesEditor(bool forGroups, QWidget *parent);
    QWidget *part(VLAccountFeatures::Section section) const { return m_parts[size_t(section)]; }
    // Shows the values; inherited (users only) and the server's defaults describe "as the group".
    void load(const std::array<qint64, kAccountFeatureCount> &values,
              const std::array<qint64, kAccountFeatureCount> &inherited,
              const std::array<qint64, kAccountFeatureCount> &defaults);
    std::array<qint64, kAccountFeatureCount> values();
    // Settings the server is too old for stay as loaded.
    void setServerSupports(const std::function<bool(int build)> &supports);
    QComboBox *choiceBox(int index) const { return m_rows[size_t(index)].choice; }
    QSpinBox *detailField(int index) const { return m_rows[size_t(index)].detail; }
    QLabel *descriptionLabel(int index) const { return m_rows[size_t(index)].description; }

signals:
    void edited();

private:
    void update(int index);
    struct Row
    {
        QComboBox *choice = nullptr;
        QSpinBox *detail = nullptr;      // days or hours
        QComboBox *option = nullptr;     // no time limit / restriction option
        QLabel *description = nullptr;
    };
    bool m_forGroups;
    std::array<QWidget *, VLAccountFeatures::kSectionCount> m_parts{};
    std::array<Row, kAccountFeatureCount> m_rows;
    std::array<qint64, kAccountFeatureCount> m_inherited{};
    std::array<qint64, kAccountFeatureCount> m_defaults{};
};

// The group tree: a dropped group moves under the group it lands on (or to the top level).
class GroupTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit GroupTreeWidget(QWidget *parent = nullptr);
    // The selected groups dropped at a point of the viewport (what a drop does).
    void dropSelectionAt(const QPoint &at);

signals:
    void groupDropped(const QString &groupId, const QString &newParentId);

protected:
    void dropEvent(QDropEvent *event) override;
};

// A titled part of a record's details whose header folds it away.
class DetailSection : public QWidget
{
    Q_OBJECT
public:
    DetailSection(const QString &name, const QString &title, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    QToolButton *header() const { return m_header; }
    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);

signals:
    void collapsedChanged(bool collapsed);

private:
    QToolButton *m_header = nullptr;
    QWidget *m_content = nullptr;
    bool m_collapsed = false;
};

// The images of the console's rows, drawn at whatever size and pixel ratio they are asked for.
QIcon adminConsoleImage(const QString &name);

class AdminConsoleWindow : public QWidget
{
    Q_OBJECT
public:
    explicit AdminConsoleWindow(VLServerSession *session, QWidget *parent = nullptr);
    // A console over a bare transport (tests, screenshots).
    AdminConsoleWindow(std::unique_ptr<VLAdminTransport> transport, bool canSeeStatistics, QWidget *parent = nullptr);
    ~AdminConsoleWindow() override;

    VLServerAccountController &controller() { return *m_controller; }
    // Loads the tab that is shown.
    void reloadData();
    enum Tab { UsersTab, GroupsTab, LevelsTab, DirectoryTab, StatisticsTab };
    QTabWidget *tabs() const { return m_tabs; }

    // Controls, for tests and screenshots.
    QListWidget *usersList() const { return m_usersList; }
    QLineEdit *userSearchField() const { return m_userSearch; }
    QLineEdit *userNameField() const { return m_userName; }
    QLineEdit *userPasswordField() const { return m_userPassword; }
    QLineEdit *userVerifyField() const { return m_userVerify; }
    QPushButton *addUserButton() const { return m_addUser; }
    QPushButton *saveButton() const { return m_save; }
    QTreeWidget *groupsTree() const { return m_groupsTree; }
    QTableWidget *membersTable() const { return m_membersTable; }
    QListWidget *levelsList() const { return m_levelsList; }
    QListWidget *domainsList() const { return m_domainsList; }
    QTableWidget *statisticsTable() const { return m_statisticsTable; }
    QTabWidget *directoryTabs() const { return m_directoryTabs; }
    QComboBox *importConnectionMenu() const { return m_importConnection; }
    QTreeWidget *importTree() const { return m_importTree; }
    QTreeWidget *importMembers() const { return m_importMembers; }
    QLabel *bottomInfo() const { return m_bottomInfo; }
    DetailSection *section(const QString &name) const { return m_sections.value(name); }
    QCheckBox *renderFarmBox() const { return m_userRenderFarm; }
    QSplitter *splitter(Tab tab) const;

    // Unsaved edits of a user, group or security level: asked whether to save them first.
    // False when the user cancels (the window and its edits stay).
    bool askToSaveBeforeLeaving();
    bool hasUnsavedEdits() const { return m_valuesChanged; }
    // Closes without asking: the session is gone, or the user has answered already.
    void closeWithoutAsking();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build(bool canSeeStatistics);
    QWidget *buildUsersTab();
    QWidget *buildGroupsTab();
    QWidget *buildLevelsTab();
    QWidget *buildDirectoryTab();
    QWidget *buildStatisticsTab();
    void enableTabsByRights();
    QFormLayout *addSection(QVBoxLayout *pane, const char *name, const QString &title);
    void addFeatureSections(QVBoxLayout *pane, const char *tab, AccountFeaturesEditor &editor);
    void restoreSections();
    void setupSplitter(QSplitter *split, QWidget *listPane, QWidget *details);
    void renderFarmChanged();

    // Unsaved edits of the tab shown: true when the caller may go on.
    bool askForSavingBeforeChangingSelection();
    void setValuesChanged(bool changed);
    bool saveChanges();
    void revertChanges();
    void tabChanged(int index);

    void showUsers(const QString &selectUserId = {});
    void userSelectionChanged();
    void showUser(const VLUserRow &row);
    bool saveUser();
    void fillLevelMenu();

    void showGroups(const QString &selectGroupId = {});
    void groupSelectionChanged();
    void showMembers();
    bool saveGroup();
    VLGroupWrapper *selectedGroup() const;

    void showLevels(const QString &selectLevelId = {});
    void levelSelectionChanged();
    bool saveLevel();
    std::shared_ptr<VLSecurityLevel> selectedLevel() const;
    void updateLicenceBoxes();

    void showDirectory();
    void showDomains(const QString &selectDomain = {});
    void domainSelectionChanged();
    void saveDirectoryOptions();
    VLServerAccountController::DomainForm domainForm() const;
    QWidget *buildImportPage();
    void prepareImport();
    void importConnectionChanged(int index);
    void fillImportChildren(QTreeWidgetItem *item, VLLDAPSourceItem *node);
    void applyImportFilter();
    void importSelectionChanged();
    void showImportMembers();
    void updateImportButtons();

    void showStatistics();
    void reloadStatistics();
    void exportStatistics();
    void automaticReloadChanged();

    QPointer<VLServerSession> m_session;
    std::unique_ptr<VLAdminTransport> m_transport;
    std::unique_ptr<VLServerAccountController> m_controller;
    std::unique_ptr<VLServerStatisticsController> m_statistics;
    bool m_valuesChanged = false;
    bool m_closeWithoutAsking = false;
    bool m_showing = false; // a record is being put into the controls
    int m_shownTab = -1;
    bool m_usersJustLoaded = false; // reloadData read users and levels for the tab it shows
    int m_busy = 0;
    QMap<QString, DetailSection *> m_sections;
    std::vector<QSplitter *> m_splitters;

    QTabWidget *m_tabs = nullptr;
    QLabel *m_bottomInfo = nullptr;
    QProgressBar *m_progress = nullptr;
    QPointer<QProgressDialog> m_progressSheet;
    QPushButton *m_save = nullptr;
    QPushButton *m_revert = nullptr;

    // Users
    std::vector<VLUserRow> m_filteredUsers;
    VLUserRow m_currentUser;
    QLineEdit *m_userSearch = nullptr;
    QListWidget *m_usersList = nullptr;
    QPushButton *m_addUser = nullptr, *m_removeUser = nullptr, *m_duplicateUser = nullptr;
    QWidget *m_userPane = nullptr;
    QLineEdit *m_userName = nullptr, *m_userRealName = nullptr, *m_userPassword = nullptr, *m_userVerify = nullptr,
              *m_userEmail = nullptr, *m_userPhone = nullptr;
    QPlainTextEdit *m_userComment = nullptr;
    QComboBox *m_userLevel = nullptr;
    QCheckBox *m_userRenderFarm = nullptr;
    QFormLayout *m_userDetailsForm = nullptr;
    QLabel *m_userGroups = nullptr, *m_userCreated = nullptr;
    AccountFeaturesEditor *m_userFeatures = nullptr;

    // Groups
    GroupTreeWidget *m_groupsTree = nullptr;
    QPushButton *m_addGroup = nullptr, *m_removeGroup = nullptr, *m_removeGroupAndUsers = nullptr,
                *m_duplicateGroup = nullptr;
    QWidget *m_groupPane = nullptr;
    QLineEdit *m_groupName = nullptr, *m_groupDescription = nullptr, *m_memberSearch = nullptr;
    QPlainTextEdit *m_groupComment = nullptr;
    QLabel *m_groupOrigin = nullptr, *m_groupCreated = nullptr;
    QCheckBox *m_onlyMembers = nullptr;
    QTableWidget *m_membersTable = nullptr;
    std::vector<VLUserRow> m_memberRows;
    QPushButton *m_selectAllMembers = nullptr, *m_invertMembers = nullptr;
    AccountFeaturesEditor *m_groupFeatures = nullptr;

    // Security levels
    QListWidget *m_levelsList = nullptr;
    QPushButton *m_addLevel = nullptr, *m_removeLevel = nullptr, *m_duplicateLevel = nullptr;
    QWidget *m_levelPane = nullptr;
    QLineEdit *m_levelName = nullptr;
    QPlainTextEdit *m_levelComment = nullptr;
    std::array<QCheckBox *, 10> m_rights{};
    QLabel *m_levelCreated = nullptr;
    QString m_shownLevel;

    // Directory
    QCheckBox *m_useLdap = nullptr, *m_allowNonLdap = nullptr, *m_syncDaily = nullptr;
    QTimeEdit *m_syncTime = nullptr;
    QPushButton *m_syncNow = nullptr;
    QListWidget *m_domainsList = nullptr;
    QPushButton *m_addDomain = nullptr, *m_removeDomain = nullptr, *m_saveDomain = nullptr, *m_fetchBases = nullptr;
    QLineEdit *m_domainName = nullptr, *m_domainUser = nullptr, *m_domainPassword = nullptr;
    QCheckBox *m_domainSSL = nullptr, *m_domainDefaultPort = nullptr, *m_domainAnonymous = nullptr;
    QSpinBox *m_domainPort = nullptr;
    QComboBox *m_domainBase = nullptr;
    VLServerAccountController::DirectoryOptions m_directoryOptions;
    bool m_domainPasswordEdited = false;
    bool m_domainHasStoredPassword = false;
    QTabWidget *m_directoryTabs = nullptr;
    std::unique_ptr<VLDirectoryImportController> m_import;
    QComboBox *m_importConnection = nullptr, *m_importDefaultLevel = nullptr;
    QCheckBox *m_showSecurityGroups = nullptr, *m_showDistributionGroups = nullptr, *m_showContainers = nullptr,
              *m_importMonitor = nullptr;
    QLineEdit *m_importSearch = nullptr;
    QTreeWidget *m_importTree = nullptr, *m_importMembers = nullptr;
    QLabel *m_importStatus = nullptr;
    QPushButton *m_importSelectAll = nullptr, *m_importDeselectAll = nullptr, *m_importInvert = nullptr,
                *m_importRevert = nullptr, *m_importSave = nullptr;

    // Statistics
    QTableWidget *m_statisticsTable = nullptr;
    QCheckBox *m_autoReload = nullptr;
    QSpinBox *m_autoReloadSeconds = nullptr;
    QTimer *m_autoReloadTimer = nullptr;
};

// One console window per session, opened from the Server menu.
namespace AdminConsoleWindows {
AdminConsoleWindow *show(VLServerSession *session);
// Each open console with unsaved edits asks, in front; false as soon as one is cancelled.
bool askToSaveAll();
// Closes every console; their edits have been saved or given up before.
void closeAll();
} // namespace AdminConsoleWindows

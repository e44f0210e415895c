#pragma once
// The sheet of a server set or folder: its details and, for a user who may change it, the
// read and write rights of the server's groups and users.

#include "server/admin/vlsourcerights.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class SourceRightsSheet : public QDialog
{
    Q_OBJECT
public:
    SourceRightsSheet(std::shared_ptr<VLAdminTransport> transport, QWidget *parent = nullptr);

    VLSourceRightsController &controller() { return m_controller; }
    // Prepares the sheet (the caller shows it); false when it cannot open.
    bool showForSource(const VLRightsSource &source, bool hasWritePermissions, bool isSlave);

    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *titleField() const { return m_title; }
    QCheckBox *forceDownloadBox() const { return m_forceDownload; }
    QCheckBox *forceActivateBox() const { return m_forceActivate; }
    QTreeWidget *groupList() const { return m_groups; }
    QTableWidget *userList() const { return m_users; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *saveAndCloseButton() const { return m_saveAndClose; }

signals:
    // The details were saved: the source list shows the new title and comment.
    void detailsSaved(const QString &title, const QString &comment, bool forceDownload);

protected:
    void reject() override;

private:
    void showModel();
    void showGroups();
    void showUsers();
    void addGroupItems(const std::vector<std::unique_ptr<VLRightsGroup>> &groups, QTreeWidgetItem *parent);
    void saveTab();

    VLSourceRightsController m_controller;
    bool m_updating = false;
    QTabWidget *m_tabs;
    QWidget *m_detailsPage;
    QWidget *m_groupsPage;
    QWidget *m_usersPage;
    QLineEdit *m_title;
    QPlainTextEdit *m_comment;
    QLabel *m_createdBy;
    QLabel *m_createdOn;
    QLabel *m_modified;
    QCheckBox *m_forceDownload;
    QCheckBox *m_forceActivate;
    QTreeWidget *m_groups;
    QPushButton *m_groupsCopy;
    QPushButton *m_groupsRecursive;
    QLineEdit *m_search;
    QTableWidget *m_users;
    QPushButton *m_usersCopy;
    QPushButton *m_usersRecursive;
    QProgressBar *m_progress;
    QPushButton *m_save;
    QPushButton *m_saveAndClose;
};

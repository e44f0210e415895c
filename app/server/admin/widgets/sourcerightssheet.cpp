#include "server/admin/widgets/sourcerightssheet.h"

#include "additions/localization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

enum UserColumn { ShortName, RealName, Level, Groups, Read, Write };

QLabel *valueLabel(const QString &accessibleName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAccessibleName(accessibleName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

void setCheck(QTableWidgetItem *item, bool on, bool enabled)
{
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | (enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags));
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

SourceRightsSheet::SourceRightsSheet(std::shared_ptr<VLAdminTransport> transport, QWidget *parent)
    : QDialog(parent), m_controller(std::move(transport))
{
    setObjectName(QStringLiteral("SourceRights"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(localizedString("Server Set Properties"));
    m_tabs = new QTabWidget(this);

    // Details
    m_detailsPage = new QWidget;
    m_title = new QLineEdit(m_detailsPage);
    m_title->setObjectName(QStringLiteral("sourceTitle"));
    m_title->setAccessibleName(localizedString("Title"));
    m_comment = new QPlainTextEdit(m_detailsPage);
    m_comment->setAccessibleName(localizedString("Comment"));
    m_comment->setTabChangesFocus(true);
    m_createdBy = valueLabel(localizedString("Created by"), m_detailsPage);
    m_createdOn = valueLabel(localizedString("Created on"), m_detailsPage);
    m_modified = valueLabel(localizedString("Last modified"), m_detailsPage);
    m_forceDownload = new QCheckBox(localizedString("Users must &download its fonts"), m_detailsPage);
    m_forceDownload->setObjectName(QStringLiteral("forceDownload"));
    m_forceActivate = new QCheckBox(localizedString("Users must keep its fonts &active"), m_detailsPage);
    m_forceActivate->setObjectName(QStringLiteral("forceActivate"));
    auto *form = new QFormLayout(m_detailsPage);
    form->addRow(localizedString("&Title:"), m_title);
    form->addRow(localizedString("C&omment:"), m_comment);
    form->addRow(localizedString("Created by:"), m_createdBy);
    form->addRow(localizedString("Created on:"), m_createdOn);
    form->addRow(localizedString("Last modified:"), m_modified);
    form->addRow(QString(), m_forceDownload);
    form->addRow(QString(), m_forceActivate);
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller.details().title = text;
        m_controller.detailsEdited();
    });
    connect(m_comment, &QPlainTextEdit::textChanged, this, [this] {
        if (m_updating)
            return;
        m_controller.details().comment = m_comment->toPlainText();
        m_controller.detailsEdited();
    });
    connect(m_forceDownload, &QCheckBox::clicked, this, [this](bool on) { m_controller.forceDownloadChanged(on); });
    connect(m_forceActivate, &QCheckBox::clicked, this, [this](bool on) {
        m_controller.details().forceActivate = on;
        m_controller.detailsEdited();
    });

    // Groups
    m_groupsPage = new QWidget;
    m_groups = new QTreeWidget(m_groupsPage);
    m_groups->setObjectName(QStringLiteral("sourceGroups"));
    m_groups->setAccessibleName(localizedString("Groups and their rights"));
    m_groups->setHeaderLabels({localizedString("Group"), localizedString("Read"), localizedString("Write")});
    m_groups->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_groups->header()->setStretchLastSection(false);
    m_groupsCopy = new QPushButton(localizedString("Copy from &Parent"), m_groupsPage);
    m_groupsRecursive = new QPushButton(localizedString("Assign to &Contents"), m_groupsPage);
    auto *groupButtons = new QHBoxLayout;
    groupButtons->addWidget(m_groupsCopy);
    groupButtons->addWidget(m_groupsRecursive);
    groupButtons->addStretch();
    auto *groupsLayout = new QVBoxLayout(m_groupsPage);
    groupsLayout->addWidget(m_groups);
    groupsLayout->addLayout(groupButtons);
    connect(m_groups, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int column) {
        if (m_updating || (column != 1 && column != 2))
            return;
        auto *group = static_cast<VLRightsGroup *>(item->data(0, Qt::UserRole).value<void *>());
        if (!group || !(column == 1 ? group->readBoxEnabled() : group->writeBoxEnabled())) {
            QMetaObject::invokeMethod(this, &SourceRightsSheet::showGroups, Qt::QueuedConnection);
            return;
        }
        m_controller.toggleGroup(group, column == 1);
    });
    connect(m_groupsCopy, &QPushButton::clicked, this, [this] { m_controller.copyParentRights(true); });
    connect(m_groupsRecursive, &QPushButton::clicked, this, [this] { m_controller.saveGroupRights(true); });

    // Users
    m_usersPage = new QWidget;
    m_search = new QLineEdit(m_usersPage);
    m_search->setObjectName(QStringLiteral("userSearch"));
    m_search->setAccessibleName(localizedString("Search users"));
    m_search->setPlaceholderText(localizedString("Search"));
    m_search->setClearButtonEnabled(true);
    m_users = new QTableWidget(0, 6, m_usersPage);
    m_users->setObjectName(QStringLiteral("sourceUsers"));
    m_users->setAccessibleName(localizedString("Users and their rights"));
    m_users->setHorizontalHeaderLabels({localizedString("User"), localizedString("Name"), localizedString("Level"),
                                        localizedString("Groups"), localizedString("Read"), localizedString("Write")});
    m_users->verticalHeader()->hide();
    m_users->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_users->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_users->horizontalHeader()->setSectionResizeMode(Groups, QHeaderView::Stretch);
    auto *bulkColumn = new QComboBox(m_usersPage);
    bulkColumn->setAccessibleName(localizedString("Column to change for all listed users"));
    bulkColumn->addItem(localizedString("Read"), true);
    bulkColumn->addItem(localizedString("Write"), false);
    auto *selectAll = new QPushButton(localizedString("Select &All"), m_usersPage);
    auto *deselect = new QPushButton(localizedString("&Deselect All"), m_usersPage);
    auto *invert = new QPushButton(localizedString("&Invert"), m_usersPage);
    m_usersCopy = new QPushButton(localizedString("Copy from &Parent"), m_usersPage);
    m_usersRecursive = new QPushButton(localizedString("Assign to &Contents"), m_usersPage);
    auto *bulkRow = new QHBoxLayout;
    bulkRow->addWidget(bulkColumn);
    bulkRow->addWidget(selectAll);
    bulkRow->addWidget(deselect);
    bulkRow->addWidget(invert);
    bulkRow->addStretch();
    bulkRow->addWidget(m_usersCopy);
    bulkRow->addWidget(m_usersRecursive);
    auto *usersLayout = new QVBoxLayout(m_usersPage);
    usersLayout->addWidget(m_search);
    usersLayout->addWidget(m_users);
    usersLayout->addLayout(bulkRow);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller.searchUsers(text); });
    connect(m_users, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_updating || (item->column() != Read && item->column() != Write))
            return;
        m_controller.toggleUser(item->row(), item->column() == Read);
    });
    const auto bulk = [this, bulkColumn](VLSourceRight::Bulk action) {
        m_controller.bulkUsers(action, bulkColumn->currentData().toBool());
    };
    connect(selectAll, &QPushButton::clicked, this, [bulk] { bulk(VLSourceRight::Bulk::SelectAll); });
    connect(deselect, &QPushButton::clicked, this, [bulk] { bulk(VLSourceRight::Bulk::Deselect); });
    connect(invert, &QPushButton::clicked, this, [bulk] { bulk(VLSourceRight::Bulk::Invert); });
    connect(m_usersCopy, &QPushButton::clicked, this, [this] { m_controller.copyParentRights(false); });
    connect(m_usersRecursive, &QPushButton::clicked, this, [this] { m_controller.saveUserRights(true); });

    m_tabs->addTab(m_detailsPage, localizedString("Details"));
    m_tabs->addTab(m_groupsPage, localizedString("Groups"));
    m_tabs->addTab(m_usersPage, localizedString("Users"));
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_updating)
            return;
        const auto tab = VLSourceRightsController::Tab(index + 1);
        if (!m_controller.selectTab(tab)) {
            m_updating = true;
            m_tabs->setCurrentIndex(int(m_controller.currentTab()) - 1);
            m_updating = false;
        }
    });

    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 0);
    m_progress->setMaximumWidth(80);
    m_progress->setAccessibleName(localizedString("Working"));
    m_progress->hide();
    auto *close = new QPushButton(localizedString("Close"), this);
    m_save = new QPushButton(localizedString("&Save"), this);
    m_saveAndClose = new QPushButton(localizedString("Save and C&lose"), this);
    m_saveAndClose->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress);
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(m_save);
    buttons->addWidget(m_saveAndClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    resize(640, 480);
    connect(close, &QPushButton::clicked, this, &SourceRightsSheet::reject);
    connect(m_save, &QPushButton::clicked, this, &SourceRightsSheet::saveTab);
    connect(m_saveAndClose, &QPushButton::clicked, this, [this] {
        saveTab();
        if (!m_controller.canSave())
            QDialog::accept();
    });
    // Queued: the lists are rebuilt after the click that changed them has been handled.
    connect(&m_controller, &VLSourceRightsController::changed, this, &SourceRightsSheet::showModel,
            Qt::QueuedConnection);
    connect(&m_controller, &VLSourceRightsController::busy, this, [this](bool on) { m_progress->setVisible(on); });
}

bool SourceRightsSheet::showForSource(const VLRightsSource &source, bool hasWritePermissions, bool isSlave)
{
    if (!m_controller.showForSource(source, hasWritePermissions, isSlave))
        return false;
    m_search->clear();
    showModel();
    m_title->setFocus();
    return true;
}

void SourceRightsSheet::saveTab()
{
    const bool details = m_controller.currentTab() == VLSourceRightsController::Details;
    if (m_controller.save() && details) {
        const VLRightsSource &saved = m_controller.savedSource();
        emit detailsSaved(saved.title, saved.comment, m_controller.details().forceDownload);
    }
}

void SourceRightsSheet::reject()
{
    const bool details = m_controller.currentTab() == VLSourceRightsController::Details;
    const bool hadChanges = m_controller.canSave();
    if (!m_controller.close())
        return;
    // The question's Save went through: the list shows what was saved.
    if (hadChanges && details && m_controller.savedSource().title == m_controller.details().title)
        emit detailsSaved(m_controller.savedSource().title, m_controller.savedSource().comment,
                          m_controller.details().forceDownload);
    QDialog::reject();
}

void SourceRightsSheet::showModel()
{
    m_updating = true;
    const bool editable = m_controller.editable();
    const auto &details = m_controller.details();
    if (m_title->text() != details.title)
        m_title->setText(details.title);
    if (m_comment->toPlainText() != details.comment)
        m_comment->setPlainText(details.comment);
    m_title->setReadOnly(!editable);
    m_comment->setReadOnly(!editable);
    m_createdBy->setText(details.createdBy);
    m_createdOn->setText(details.createdOn);
    m_modified->setText(details.lastModified);
    m_forceDownload->setVisible(m_controller.showsForcedBoxes());
    m_forceActivate->setVisible(m_controller.showsForcedBoxes());
    m_forceDownload->setChecked(details.forceDownload);
    m_forceActivate->setChecked(details.forceActivate);
    m_forceDownload->setEnabled(editable);
    m_forceActivate->setEnabled(m_controller.forceActivateEnabled());
    m_tabs->setTabVisible(1, editable);
    m_tabs->setTabVisible(2, editable);
    m_tabs->setCurrentIndex(int(m_controller.currentTab()) - 1);
    for (QPushButton *copy : {m_groupsCopy, m_usersCopy})
        copy->setEnabled(m_controller.copyEnabled());
    for (QPushButton *recursive : {m_groupsRecursive, m_usersRecursive})
        recursive->setEnabled(m_controller.recursiveEnabled());
    m_save->setEnabled(m_controller.canSave());
    m_saveAndClose->setEnabled(m_controller.canSave());
    m_updating = false;
    showGroups();
    showUsers();
}

void SourceRightsSheet::addGroupItems(const std::vector<std::unique_ptr<VLRightsGroup>> &groups, QTreeWidgetItem *parent)
{
    for (const auto &group : groups) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_groups);
        item->setText(0, group->title);
        item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(group.get())));
        const int right = group->effective();
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setCheckState(1, right > 0 ? Qt::Checked : Qt::Unchecked);
        item->setCheckState(2, right == 2 ? Qt::Checked : Qt::Unchecked);
        item->setData(1, Qt::AccessibleTextRole, localizedString("%1 may read").arg(group->title));
        item->setData(2, Qt::AccessibleTextRole, localizedString("%1 may write").arg(group->title));
        // Qt enables per item, not per cell: a box that cannot change is shown greyed in its text.
        if (!group->readBoxEnabled())
            item->setData(1, Qt::ForegroundRole, m_groups->palette().color(QPalette::Disabled, QPalette::Text));
        if (!group->writeBoxEnabled())
            item->setData(2, Qt::ForegroundRole, m_groups->palette().color(QPalette::Disabled, QPalette::Text));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        addGroupItems(group->children, item);
    }
}

void SourceRightsSheet::showGroups()
{
    m_updating = true;
    m_groups->clear();
    addGroupItems(m_controller.groups(), nullptr);
    m_groups->expandAll();
    m_updating = false;
}

void SourceRightsSheet::showUsers()
{
    m_updating = true;
    const auto &users = m_controller.listedUsers();
    m_users->setRowCount(int(users.size()));
    const QColor grey = m_users->palette().color(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < users.size(); ++row) {
        const VLRightsUser &user = *users.at(row);
        const QStringList texts = {user.shortName, user.realName, user.securityLevelTitle, user.containedInGroups};
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts.at(column));
            if (user.creator)
                item->setForeground(grey);
            m_users->setItem(row, column, item);
        }
        auto *read = new QTableWidgetItem;
        setCheck(read, user.readOn(), user.boxEnabled(true));
        read->setData(Qt::AccessibleTextRole, localizedString("%1 may read").arg(user.shortName));
        m_users->setItem(row, Read, read);
        auto *write = new QTableWidgetItem;
        setCheck(write, user.writeOn(), user.boxEnabled(false));
        write->setData(Qt::AccessibleTextRole, localizedString("%1 may write").arg(user.shortName));
        m_users->setItem(row, Write, write);
    }
    m_updating = false;
}

/*
 * Builds the groups page of the admin console: an outline of nested groups beside a form with
 * details, features and member ticks. A new selection ends in groupSelectionChanged(), which
 * settles unsaved edits, fills the form and has showMembers() fill the member table. Commands that
 * add, copy, remove or move groups ask about unsaved edits first, then change the controller's
 * data and rebuild the outline through showGroups(). While code fills widgets, m_showing keeps
 * their signals from counting as user edits. buildGroupsTab() must run before the other methods,
 * which use the widgets it creates.
 */
#include "server/admin/widgets/adminconsolewindow.h"

#include "server/admin/widgets/adminconsoleparts.h"
#include "additions/localization.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace AdminConsoleParts;

// --- Groups ---

QWidget *AdminConsoleWindow::buildGroupsTab()
{
    // The tab is returned without a parent, so the caller has to place it. Connections come after
    // the widgets because they need members such as m_groupsTree and m_membersTable to exist.
    auto *tab = new QWidget;
    auto *split = new QSplitter(tab);
    auto *listPane = new QWidget(split);
    auto *listLayout = new QVBoxLayout(listPane);
    m_groupsTree = new GroupTreeWidget(listPane);
    m_groupsTree->setObjectName(QStringLiteral("groupsOutlineView"));
    m_groupsTree->setAccessibleName(localizedString("Groups"));
    auto *buttons = new QGridLayout;
    m_addGroup = button(listPane, "addGroupButton", localizedString("Add Group"));
    m_removeGroup = button(listPane, "groupRemoveButton", localizedString("Remove"));
    m_removeGroupAndUsers = button(listPane, "removeGroupAndUsersButton", localizedString("Remove with Users…"));
    m_duplicateGroup = button(listPane, "groupDuplicateButton", localizedString("Duplicate"));
    buttons->addWidget(m_addGroup, 0, 0);
    buttons->addWidget(m_duplicateGroup, 0, 1);
    buttons->addWidget(m_removeGroup, 1, 0);
    buttons->addWidget(m_removeGroupAndUsers, 1, 1);
    listLayout->addWidget(m_groupsTree, 1);
    listLayout->addLayout(buttons);

    m_groupPane = new QWidget;
    auto *paneLayout = new QVBoxLayout(m_groupPane);
    m_groupName = lineField(m_groupPane, "groupDetailsNameField", localizedString("Group name"));
    m_groupDescription = lineField(m_groupPane, "groupDetailsDescriptionField", localizedString("Description"));
    m_groupComment = commentField(m_groupPane, "groupDetailsCommentField", localizedString("Comment"));
    m_groupOrigin = infoLabel(m_groupPane, localizedString("Group origin"));
    m_groupCreated = infoLabel(m_groupPane, localizedString("Group history"));
    m_groupFeatures = new AccountFeaturesEditor(true, m_groupPane);
    QFormLayout *form = addSection(paneLayout, "groups_sub_details", localizedString("Group"));
    form->addRow(localizedString("&Name:"), m_groupName);
    form->addRow(localizedString("&Description:"), m_groupDescription);
    addFeatureSections(paneLayout, "groups", *m_groupFeatures);
    QFormLayout *infos = addSection(paneLayout, "groups_sub_infos", localizedString("Information"));
    infos->addRow(localizedString("Co&mment:"), m_groupComment);
    infos->addRow(QString(), m_groupOrigin);
    infos->addRow(QString(), m_groupCreated);
    QFormLayout *membersSection = addSection(paneLayout, "groups_sub_users", localizedString("Members"));
    auto *members = new QWidget(m_groupPane);
    auto *membersLayout = new QVBoxLayout(members);
    auto *memberTools = new QHBoxLayout;
    m_memberSearch = lineField(members, "usersForGroupFilter", localizedString("Search members"));
    m_memberSearch->setPlaceholderText(localizedString("Search"));
    m_onlyMembers = new QCheckBox(localizedString("Only &members"), members);
    m_onlyMembers->setAccessibleName(localizedString("Show only members"));
    m_selectAllMembers = button(members, "groupSelectAllButton", localizedString("Tick All"));
    m_invertMembers = button(members, "groupInvertSelectionButton", localizedString("Invert"));
    memberTools->addWidget(m_memberSearch, 1);
    memberTools->addWidget(m_onlyMembers);
    memberTools->addWidget(m_selectAllMembers);
    memberTools->addWidget(m_invertMembers);
    // Column 0 holds the tick box, and the itemChanged handler below ignores the other two. A
    // change of column order has to be made there and in showMembers() as well.
    m_membersTable = new QTableWidget(0, 3, members);
    m_membersTable->setObjectName(QStringLiteral("groupUserAssignmentTableView"));
    m_membersTable->setAccessibleName(localizedString("Group members"));
    m_membersTable->setHorizontalHeaderLabels(
        {localizedString("Member"), localizedString("User Name"), localizedString("Full Name")});
    m_membersTable->verticalHeader()->hide();
    m_membersTable->horizontalHeader()->setStretchLastSection(true);
    m_membersTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stops text editing in the cells. Tick boxes still respond, since they depend on the item
    // flags set in showMembers().
    m_membersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_membersTable->setMinimumHeight(180);
    membersLayout->addLayout(memberTools);
    membersLayout->addWidget(m_membersTable);
    membersLayout->setContentsMargins(0, 0, 0, 0);
    membersSection->addRow(members);
    paneLayout->addStretch(1);
    setupSplitter(split, listPane, scrolled(m_groupPane));
    (new QVBoxLayout(tab))->addWidget(split);

    // The guard matters for the comment field: QPlainTextEdit::textChanged also fires on
    // setPlainText(), while QLineEdit::textEdited reports typing but not setText().
    const auto changed = [this] {
        if (!m_showing)
            setValuesChanged(true);
    };
    for (QLineEdit *edit : {m_groupName, m_groupDescription})
        connect(edit, &QLineEdit::textEdited, this, changed);
    connect(m_groupComment, &QPlainTextEdit::textChanged, this, changed);
    connect(m_groupFeatures, &AccountFeaturesEditor::edited, this, changed);
    connect(m_groupsTree, &QTreeWidget::itemSelectionChanged, this, &AdminConsoleWindow::groupSelectionChanged);
    connect(m_memberSearch, &QLineEdit::textChanged, this, &AdminConsoleWindow::showMembers);
    connect(m_onlyMembers, &QCheckBox::toggled, this, &AdminConsoleWindow::showMembers);
    connect(m_membersTable, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // The table row serves as an index into m_memberRows, hence the bound: with 3 users
        // listed, rows 0 to 2 pass.
        if (m_showing || item->column() != 0 || item->row() >= int(m_memberRows.size()))
            return;
        const VLUserRow row = m_memberRows[size_t(item->row())];
        const bool ticked = item->checkState() == Qt::Checked;
        // The signal reports other changes to the item besides its tick, and the edit is a toggle.
        // Comparing with the stored direct membership keeps such a notification from flipping it.
        if (ticked != row->user()->boolForKey("containsUser")) {
            m_controller->editMembership({row}, VLServerAccountController::MemberEdit::Toggle);
            setValuesChanged(true);
        }
    });
    // Works on m_memberRows, the filtered list: if the search leaves 3 of 50 users, Tick All and
    // Invert are applied to those 3.
    const auto editAll = [this](VLServerAccountController::MemberEdit edit) {
        m_controller->editMembership(m_memberRows, edit);
        setValuesChanged(true);
        showMembers();
    };
    connect(m_selectAllMembers, &QPushButton::clicked, this,
            [editAll] { editAll(VLServerAccountController::MemberEdit::Select); });
    connect(m_invertMembers, &QPushButton::clicked, this,
            [editAll] { editAll(VLServerAccountController::MemberEdit::Invert); });
    connect(m_addGroup, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        const auto nodes = m_groupsTree->selectedItems();
        // A single selected group becomes the parent of the new one. With none or several
        // selected, the parent passed is null.
        VLGroupWrapper *parent = nodes.size() == 1 ? selectedGroup() : nullptr;
        if (const auto group = m_controller->addGroup(parent)) {
            showGroups(QString::fromStdString(group->stringForKey("groupId")));
            m_groupName->setFocus();
            m_groupName->selectAll();
        }
    });
    connect(m_duplicateGroup, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto group = m_controller->duplicateGroup(selectedGroup()))
            showGroups(QString::fromStdString(group->stringForKey("groupId")));
    });
    // Shared by the button and the key filter, so both ask about unsaved edits. The selection is
    // read after the question because a save can rebuild the tree and delete the old items.
    const auto remove = [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        std::vector<VLGroupWrapper *> nodes;
        for (QTreeWidgetItem *item : m_groupsTree->selectedItems())
            nodes.push_back(m_controller->nodeForGroupId(item->data(0, kIdRole).toString()));
        if (m_controller->removeGroups(nodes) > 0)
            showGroups();
    };
    connect(m_removeGroup, &QPushButton::clicked, this, remove);
    m_groupsTree->installEventFilter(new DeleteKeyFilter(m_groupsTree, remove));
    m_groupsTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    menuCommand(m_groupsTree, localizedString("Add Group"), m_addGroup);
    menuSeparator(m_groupsTree);
    QAction *removeCommand = menuCommand(m_groupsTree, localizedString("Remove Groups"), m_removeGroup);
    QAction *removeWithUsersCommand
        = menuCommand(m_groupsTree, localizedString("Remove Group and Users"), m_removeGroupAndUsers);
    menuSeparator(m_groupsTree);
    QAction *duplicateCommand = menuCommand(m_groupsTree, localizedString("Duplicate Group"), m_duplicateGroup);
    // A second listener on this signal adjusts the menu entries, while groupSelectionChanged()
    // sets the buttons. With 3 groups selected, the remove entry is plural and enabled, and the
    // two entries that need exactly one group are off.
    connect(m_groupsTree, &QTreeWidget::itemSelectionChanged, this,
            [this, removeCommand, removeWithUsersCommand, duplicateCommand] {
                const int count = int(m_groupsTree->selectedItems().size());
                removeCommand->setText(count == 1 ? localizedString("Remove Group") : localizedString("Remove Groups"));
                removeCommand->setEnabled(count > 0);
                removeWithUsersCommand->setEnabled(count == 1);
                duplicateCommand->setEnabled(count == 1);
            });
    connect(m_removeGroupAndUsers, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        // Without an id, showGroups() looks for the selected group again and falls back to the
        // first top-level group if it is gone.
        m_controller->removeGroupAndUsers(selectedGroup());
        showGroups();
    });
    // The drop arrives as ids, so both groups can be looked up after the question even if a save
    // has rebuilt the tree. The tree is then redrawn from the controller whatever moveGroup() did.
    connect(m_groupsTree, &GroupTreeWidget::groupDropped, this, [this](const QString &id, const QString &parentId) {
        if (!askForSavingBeforeChangingSelection())
            return;
        m_controller->moveGroup(m_controller->nodeForGroupId(id), m_controller->nodeForGroupId(parentId));
        showGroups(id);
    });
    return tab;
}

VLGroupWrapper *AdminConsoleWindow::selectedGroup() const
{
    // Gives null for an empty as well as a multiple selection. Items hold an id, not a pointer, so
    // the node is looked up anew on each call.
    const QList<QTreeWidgetItem *> selected = m_groupsTree->selectedItems();
    return selected.size() == 1 ? m_controller->nodeForGroupId(selected.front()->data(0, kIdRole).toString()) : nullptr;
}

void AdminConsoleWindow::showGroups(const QString &selectGroupId)
{
    // The selection has to be read before clear() deletes the items. A given id wins; with several
    // groups selected and no id given, keep stays empty.
    QString keep = selectGroupId;
    if (keep.isEmpty())
        if (const auto selected = m_groupsTree->selectedItems(); selected.size() == 1)
            keep = selected.front()->data(0, kIdRole).toString();
    // Clearing and selecting would otherwise emit itemSelectionChanged and load the form from a
    // half-built tree. The block lasts to the end of the method, which is why
    // groupSelectionChanged() is called by hand there.
    const QSignalBlocker blocker(m_groupsTree);
    m_groupsTree->clear();
    QTreeWidgetItem *select = nullptr;
    // Declaring the std::function ahead of its body lets the lambda call itself. A node's item is
    // made before its children are visited, so they have an item to hang from.
    std::function<void(const std::vector<VLGroupNodePtr> &, QTreeWidgetItem *)> add;
    add = [&](const std::vector<VLGroupNodePtr> &nodes, QTreeWidgetItem *parent) {
        for (const VLGroupNodePtr &node : nodes) {
            auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_groupsTree);
            item->setText(0, recordText(*node->group(), "title"));
            item->setData(0, kIdRole, node->groupId());
            item->setIcon(0, adminConsoleImage(m_controller->imageNameForGroup(*node)));
            if (node->isDirectoryGroup())
                item->setToolTip(0, localizedString("Imported from the directory"));
            if (node->groupId() == keep)
                select = item;
            add(node->children(), item);
        }
    };
    add(m_controller->groups(), nullptr);
    m_groupsTree->expandAll();
    if (!select && m_groupsTree->topLevelItemCount() > 0)
        select = m_groupsTree->topLevelItem(0);
    if (select) {
        select->setSelected(true);
        // NoUpdate moves the current item for keyboard use without touching the selection made
        // just above.
        m_groupsTree->setCurrentItem(select, 0, QItemSelectionModel::NoUpdate);
    }
    QMetaObject::invokeMethod(this, &AdminConsoleWindow::groupSelectionChanged, Qt::DirectConnection);
}

void AdminConsoleWindow::groupSelectionChanged()
{
    // The question is due when edits are pending and the selection is no longer exactly the shown
    // group. Adding a second group counts too, since selectedGroup() is then null.
    if (m_valuesChanged && m_controller->shownGroup() && selectedGroup() != m_controller->shownGroup()) {
        // Ids outlast a reload of the tree, while its items do not. With A edited and B clicked,
        // cancelling selects A again and leaves the form as it is; going on selects B and loads it
        // below.
        const QString shown = m_controller->shownGroup()->groupId();
        QSet<QString> wanted;
        for (QTreeWidgetItem *item : m_groupsTree->selectedItems())
            wanted.insert(item->data(0, kIdRole).toString());
        const QSignalBlocker blocker(m_groupsTree);
        const bool goOn = askForSavingBeforeChangingSelection();
        // Back to the shown group, or (after a save reloaded the tree) on to the chosen one.
        m_groupsTree->clearSelection();
        for (QTreeWidgetItemIterator it(m_groupsTree); *it; ++it)
            if (goOn ? wanted.contains((*it)->data(0, kIdRole).toString())
                     : (*it)->data(0, kIdRole).toString() == shown)
                (*it)->setSelected(true);
        if (!goOn)
            return;
    }
    const int count = int(m_groupsTree->selectedItems().size());
    m_removeGroup->setEnabled(count > 0);
    m_removeGroupAndUsers->setEnabled(count == 1);
    m_duplicateGroup->setEnabled(count == 1);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("Group"), localizedString("Groups"),
                                                                unsigned(m_controller->groups().size()),
                                                                unsigned(count)));
    VLGroupWrapper *node = selectedGroup();
    m_groupPane->setVisible(node != nullptr);
    if (!node)
        return;
    // saveGroup() takes its target from shownGroup() and not from the tree, so the controller has
    // to learn of the node here.
    m_controller->showGroup(node);
    m_showing = true;
    const VLServerAccountController::GroupForm form = VLServerAccountController::formForGroup(*node->group());
    m_groupName->setText(form.title);
    m_groupDescription->setText(form.description);
    m_groupComment->setPlainText(form.comment);
    // For a monitored directory group the name and the two bulk member buttons are locked.
    // Description and comment are not disabled here.
    const bool monitored = m_controller->isMonitoredDirectoryGroup(node);
    m_groupName->setEnabled(!monitored);
    m_selectAllMembers->setEnabled(!monitored);
    m_invertMembers->setEnabled(!monitored);
    m_groupOrigin->setText(m_controller->groupOriginText(node));
    m_groupCreated->setText(createdText(*node->group()));
    m_groupFeatures->load(form.features, {}, m_controller->serverDefaults());
    m_showing = false;
    setValuesChanged(false);
    // Called after m_showing is reset, because showMembers() sets and clears the same flag. Any
    // earlier, it would end the protection of the form too soon.
    showMembers();
}

void AdminConsoleWindow::showMembers()
{
    // Row i of the table and m_memberRows[i] must stand for the same user, so both are replaced
    // together. m_showing is on meanwhile because setItem() makes the table emit itemChanged.
    m_memberRows = m_controller->filterUsers(m_memberSearch->text(), m_onlyMembers->isChecked());
    m_showing = true;
    m_membersTable->setRowCount(int(m_memberRows.size()));
    for (int i = 0; i < int(m_memberRows.size()); ++i) {
        const VLUserRow &row = m_memberRows[size_t(i)];
        auto *box = new QTableWidgetItem;
        // Membership through a subgroup ticks the box too: containsUser false with
        // containsUserInSubgroups true still gives a checked box.
        const bool member = row->user()->boolForKey("containsUser") || row->user()->boolForKey("containsUserInSubgroups");
        box->setCheckState(member ? Qt::Checked : Qt::Unchecked);
        // Without ItemIsEnabled the box is greyed and ignores clicks.
        Qt::ItemFlags flags = Qt::ItemIsSelectable;
        if (m_controller->memberBoxEditable(row))
            flags |= Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
        box->setFlags(flags);
        // This cell has no text, so assistive tools get the user's short name through this role.
        box->setData(Qt::AccessibleTextRole, recordText(*row->user(), "shortName"));
        m_membersTable->setItem(i, 0, box);
        m_membersTable->setItem(i, 1, new QTableWidgetItem(adminConsoleImage(VLServerAccountController::imageNameForUser(*row)),
                                                           recordText(*row->user(), "shortName")));
        m_membersTable->setItem(i, 2, new QTableWidgetItem(recordText(*row->user(), "realName")));
    }
    m_membersTable->resizeColumnToContents(0);
    m_showing = false;
}

bool AdminConsoleWindow::saveGroup()
{
    // The form carries no membership, because ticks go to the controller through editMembership()
    // as they are made.
    VLGroupWrapper *node = m_controller->shownGroup();
    VLServerAccountController::GroupForm form;
    form.title = m_groupName->text();
    form.description = m_groupDescription->text();
    form.comment = m_groupComment->toPlainText();
    form.features = m_groupFeatures->values();
    const QString id = node ? node->groupId() : QString();
    if (!m_controller->saveGroup(node, form))
        return false;
    // Cleared before showGroups(), which ends in groupSelectionChanged() and its check for unsaved
    // edits. After a failed save the mark and the typed text stay.
    setValuesChanged(false);
    showGroups(id);
    return true;
}

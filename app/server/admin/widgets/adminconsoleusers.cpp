/*
 * Builds the Users tab of the console and moves user records between the controller and the tab's
 * controls. showUsers rebuilds the filtered list and hands over to userSelectionChanged, which
 * settles the buttons and, for exactly one selected row, lets showUser fill the detail pane. Input
 * there raises the window's unsaved-edits flag, and saveUser gathers the controls into a form for
 * the controller, then rebuilds the list. Selecting, searching, adding, duplicating and removing
 * first ask about pending edits, so the controls and m_currentUser keep belonging together until
 * the question is answered.
 */
#include "server/admin/widgets/adminconsolewindow.h"

#include "server/admin/widgets/adminconsoleparts.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace AdminConsoleParts;

// --- Users ---

QWidget *AdminConsoleWindow::buildUsersTab()
{
    auto *tab = new QWidget;
    auto *split = new QSplitter(tab);
    auto *listPane = new QWidget(split);
    auto *listLayout = new QVBoxLayout(listPane);
    m_userSearch = lineField(listPane, "userFilter", localizedString("Search users"));
    m_userSearch->setPlaceholderText(localizedString("Search"));
    m_userSearch->setClearButtonEnabled(true);
    m_usersList = recordList(listPane, "usersTableView", localizedString("Users"));
    auto *buttons = new QHBoxLayout;
    m_addUser = button(listPane, "addUserButton", localizedString("&Add User"));
    m_removeUser = button(listPane, "userRemoveButton", localizedString("Remove"));
    m_duplicateUser = button(listPane, "userDuplicateButton", localizedString("Duplicate"));
    buttons->addWidget(m_addUser);
    buttons->addWidget(m_removeUser);
    buttons->addWidget(m_duplicateUser);
    listLayout->addWidget(m_userSearch);
    listLayout->addWidget(m_usersList, 1);
    listLayout->addLayout(buttons);

    m_userPane = new QWidget;
    auto *paneLayout = new QVBoxLayout(m_userPane);
    m_userName = lineField(m_userPane, "userDetailsUserNameField", localizedString("User name"));
    m_userRealName = lineField(m_userPane, "userDetailsRealNameField", localizedString("Full name"));
    m_userPassword = lineField(m_userPane, "userDetailsPasswordField", localizedString("New password"), true);
    m_userPassword->setPlaceholderText(localizedString("Unchanged"));
    m_userVerify = lineField(m_userPane, "userDetailsVerifiedPasswordField", localizedString("Verify password"), true);
    m_userEmail = lineField(m_userPane, "userDetailsEMailField", localizedString("E-mail"));
    m_userPhone = lineField(m_userPane, "userDetailsPhoneField", localizedString("Phone"));
    m_userComment = commentField(m_userPane, "userDetailsCommentField", localizedString("Comment"));
    m_userLevel = new QComboBox(m_userPane);
    m_userLevel->setObjectName(QStringLiteral("userDetailsSecurityLevel"));
    m_userLevel->setAccessibleName(localizedString("Security level"));
    m_userGroups = infoLabel(m_userPane, localizedString("Group membership"));
    m_userCreated = infoLabel(m_userPane, localizedString("Account history"));
    m_userFeatures = new AccountFeaturesEditor(false, m_userPane);
    m_userRenderFarm = new QCheckBox(localizedString("Render &farm account"), m_userPane);
    m_userRenderFarm->setObjectName(QStringLiteral("userDetailsRenderfarmCheckbox"));
    m_userRenderFarm->setAccessibleName(localizedString("Render farm account"));
    // Kept in a member because renderFarmChanged later hides the full name and security level rows
    // of this form.
    m_userDetailsForm = addSection(paneLayout, "users_sub_details", localizedString("Account"));
    m_userDetailsForm->addRow(localizedString("User &name:"), m_userName);
    m_userDetailsForm->addRow(localizedString("&Full name:"), m_userRealName);
    m_userDetailsForm->addRow(localizedString("&Password:"), m_userPassword);
    m_userDetailsForm->addRow(localizedString("&Verify:"), m_userVerify);
    m_userDetailsForm->addRow(localizedString("Security &level:"), m_userLevel);
    m_userDetailsForm->addRow(QString(), m_userRenderFarm);
    QFormLayout *contact = addSection(paneLayout, "users_sub_contact", localizedString("Contact"));
    contact->addRow(localizedString("&E-mail:"), m_userEmail);
    contact->addRow(localizedString("P&hone:"), m_userPhone);
    addFeatureSections(paneLayout, "users", *m_userFeatures);
    QFormLayout *infos = addSection(paneLayout, "users_sub_infos", localizedString("Information"));
    infos->addRow(localizedString("Co&mment:"), m_userComment);
    infos->addRow(localizedString("Groups:"), m_userGroups);
    infos->addRow(QString(), m_userCreated);
    paneLayout->addStretch(1);
    // This also appends the splitter to m_splitters, where its position has to equal UsersTab for
    // splitter() to find it.
    setupSplitter(split, listPane, scrolled(m_userPane));
    (new QVBoxLayout(tab))->addWidget(split);
    connect(m_userRenderFarm, &QCheckBox::toggled, this, &AdminConsoleWindow::renderFarmChanged);

    // Putting a record's comment into its box emits textChanged just as typing does. The m_showing
    // check keeps showUser's own filling from being taken for an edit.
    const auto changed = [this] {
        if (!m_showing)
            setValuesChanged(true);
    };
    // textEdited fires for typing but not for setText, and QComboBox::activated likewise ignores
    // setCurrentIndex, so these controls stay quiet while a record is loaded.
    for (QLineEdit *edit : {m_userName, m_userRealName, m_userPassword, m_userVerify, m_userEmail, m_userPhone})
        connect(edit, &QLineEdit::textEdited, this, changed);
    connect(m_userComment, &QPlainTextEdit::textChanged, this, changed);
    connect(m_userLevel, &QComboBox::activated, this, changed);
    connect(m_userFeatures, &AccountFeaturesEditor::edited, this, changed);
    connect(m_usersList, &QListWidget::itemSelectionChanged, this, &AdminConsoleWindow::userSelectionChanged);
    // The current user's id is passed on so that the same record stays selected while the filter
    // changes. Since an id is given, showUsers does not fall back to the first row: a search that
    // excludes the user leaves the pane hidden, and clearing the search selects the user again,
    // because m_currentUser is kept meanwhile.
    connect(m_userSearch, &QLineEdit::textChanged, this, [this] {
        if (askForSavingBeforeChangingSelection())
            showUsers(m_currentUser ? m_currentUser->userId() : QString());
    });
    connect(m_addUser, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        // A null result means no user was added, and the list and selection stay as they are.
        // Otherwise the list is rebuilt with the new record selected and its name ready to be
        // typed over.
        if (const auto user = m_controller->addUser()) {
            showUsers(QString::fromStdString(user->stringForKey("userId")));
            m_userName->setFocus();
            m_userName->selectAll();
        }
    });
    connect(m_duplicateUser, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto user = m_controller->duplicateUser(m_currentUser)) {
            showUsers(QString::fromStdString(user->stringForKey("userId")));
            m_userName->setFocus();
        }
    });
    // Shared by the Remove button and the Delete key. The selection is read after the question,
    // because answering it with Save rebuilds the list and replaces its items. The list is rebuilt
    // only if at least one user was removed; ids that no longer exist then drop out of the
    // selection, and the first row is taken if none is left.
    const auto remove = [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        std::vector<VLUserRow> rows;
        for (QListWidgetItem *item : m_usersList->selectedItems())
            rows.push_back(m_controller->rowForUserId(item->data(kIdRole).toString()));
        if (m_controller->removeUsers(rows) > 0)
            showUsers();
    };
    connect(m_removeUser, &QPushButton::clicked, this, remove);
    m_usersList->installEventFilter(new DeleteKeyFilter(m_usersList, remove));
    m_usersList->setContextMenuPolicy(Qt::ActionsContextMenu);
    menuCommand(m_usersList, localizedString("Add User"), m_addUser);
    menuSeparator(m_usersList);
    QAction *removeCommand = menuCommand(m_usersList, localizedString("Remove Users"), m_removeUser);
    menuSeparator(m_usersList);
    QAction *duplicateCommand = menuCommand(m_usersList, localizedString("Duplicate User"), m_duplicateUser);
    // Slots run in the order they were connected, so userSelectionChanged has already set the two
    // buttons when their enabled state is copied to the menu commands here. Connecting this
    // earlier would copy the state of the previous selection.
    connect(m_usersList, &QListWidget::itemSelectionChanged, this, [this, removeCommand, duplicateCommand] {
        removeCommand->setText(m_usersList->selectedItems().size() == 1 ? localizedString("Remove User")
                                                                        : localizedString("Remove Users"));
        removeCommand->setEnabled(m_removeUser->isEnabled());
        duplicateCommand->setEnabled(m_duplicateUser->isEnabled());
    });
    return tab;
}

// Rebuilds the menu with the title as text and the level id as item data, which showUser searches
// and saveUser reads back. Clearing loses the chosen entry, so showUser has to run afterwards to
// set it again.
void AdminConsoleWindow::fillLevelMenu()
{
    const QSignalBlocker blocker(m_userLevel);
    m_userLevel->clear();
    for (const auto &level : m_controller->securityLevels())
        m_userLevel->addItem(recordText(*level, "title"), QString::fromStdString(level->stringForKey("securityLevelId")));
}

void AdminConsoleWindow::showUsers(const QString &selectUserId)
{
    // An explicit id replaces the old selection; otherwise the selected ids are remembered. This
    // has to happen before the list is cleared.
    const QSet<QString> before = selectUserId.isEmpty() ? selectedIds(m_usersList) : QSet<QString>{selectUserId};
    fillLevelMenu();
    m_filteredUsers = m_controller->filterUsers(m_userSearch->text(), false);
    {
        // Without the blocker, clearing the list would emit itemSelectionChanged and run
        // userSelectionChanged against a half-built list.
        const QSignalBlocker blocker(m_usersList);
        m_usersList->clear();
        for (const VLUserRow &row : m_filteredUsers) {
            const QString name = recordText(*row->user(), "shortName");
            const QString real = recordText(*row->user(), "realName");
            auto *item = new QListWidgetItem(real.isEmpty() ? name : name + QStringLiteral(" — ") + real);
            item->setData(kIdRole, row->userId());
            item->setIcon(adminConsoleImage(VLServerAccountController::imageNameForUser(*row)));
            item->setToolTip(recordText(*row->user(), "securityLevelTitle"));
            m_usersList->addItem(item);
        }
    }
    reselect(m_usersList, before);
    // The first row is a fallback for calls that name no user. When a requested user is filtered
    // out, another record must not take its place.
    if (m_usersList->selectedItems().isEmpty() && m_usersList->count() > 0 && selectUserId.isEmpty()) {
        const QSignalBlocker blocker(m_usersList);
        m_usersList->setCurrentRow(0);
    }
    // Called directly because selection signals were blocked above; buttons, summary and pane
    // would otherwise still describe the old list.
    userSelectionChanged();
}

void AdminConsoleWindow::userSelectionChanged()
{
    const QSet<QString> wanted = selectedIds(m_usersList);
    // Asks only when the selection really leaves the edited user. With A edited and B clicked,
    // wanted is {B} and differs from {A}; selecting both, or nothing, counts as leaving too. A
    // call that finds just A selected passes without a question.
    if (m_currentUser && m_valuesChanged && wanted != QSet<QString>{m_currentUser->userId()}) {
        const QString shown = m_currentUser->userId();
        const QSignalBlocker blocker(m_usersList);
        if (!askForSavingBeforeChangingSelection()) {
            // Cancel or a refused save puts the highlight back on the edited user and returns
            // before the pane is touched, so the edits survive.
            reselect(m_usersList, {shown});
            return;
        }
        // A save reloads the list: the rows the user went to are selected in the new one.
        reselect(m_usersList, wanted);
    }
    const QList<QListWidgetItem *> selected = m_usersList->selectedItems();
    bool removable = false;
    // One removable user is enough to enable the button. An administrator selected together with
    // an ordinary user still gives true, while only administrators, or only the logged-in user,
    // give false.
    for (QListWidgetItem *item : selected)
        if (const VLUserRow row = m_controller->rowForUserId(item->data(kIdRole).toString()))
            removable |= !row->isAdmin() && row->userId() != m_transport->currentUserId();
    m_removeUser->setEnabled(removable);
    m_duplicateUser->setEnabled(selected.size() == 1);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(localizedString("User"), localizedString("Users"),
                                                                unsigned(m_controller->allUsers().size()),
                                                                unsigned(selected.size())));
    // The pane shows a single record, so it is hidden for none or several. The early return leaves
    // m_currentUser at the last user shown.
    m_userPane->setVisible(selected.size() == 1);
    if (selected.size() != 1)
        return;
    const VLUserRow row = m_controller->rowForUserId(selected.front()->data(kIdRole).toString());
    // Must come before showUser, which reads the inherited feature values from the record.
    m_controller->refreshInheritedValues(row);
    showUser(row);
}

// Fills the pane from a record and ends with no pending edits; revertChanges uses it for that
// reason to throw edits away. A null row clears m_currentUser and leaves the controls as they are.
void AdminConsoleWindow::showUser(const VLUserRow &row)
{
    m_currentUser = row;
    if (!row)
        return;
    m_showing = true;
    const VLServerAccountController::UserForm form = VLServerAccountController::formForUser(*row->user());
    const auto can = m_controller->editability(row);
    m_userName->setText(form.shortName);
    m_userRealName->setText(form.realName);
    // The stored password is not shown. Both fields start empty, and the placeholder of the first
    // one tells the user that this means unchanged.
    m_userPassword->clear();
    m_userVerify->clear();
    m_userEmail->setText(form.email);
    m_userPhone->setText(form.phone);
    m_userComment->setPlainText(form.comment);
    // findData gives -1 for a level that is not in the menu, and the maximum turns that into 0,
    // the first entry. The menu must have been filled before.
    m_userLevel->setCurrentIndex(std::max(0, m_userLevel->findData(form.securityLevelId)));
    m_userName->setEnabled(can.shortName);
    for (QWidget *field : {static_cast<QWidget *>(m_userRealName), static_cast<QWidget *>(m_userEmail),
                           static_cast<QWidget *>(m_userPhone)})
        field->setEnabled(can.contact);
    m_userPassword->setEnabled(can.password);
    m_userVerify->setEnabled(can.password);
    m_userLevel->setEnabled(can.securityLevel);
    QStringList groups;
    for (const auto &group : row->user()->groups())
        if (group)
            groups.append(recordText(*group, "title"));
    std::sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) { return compareNumerically(a, b) < 0; });
    m_userGroups->setText(groups.isEmpty() ? localizedString("None") : groups.join(QStringLiteral(", ")));
    m_userGroups->setToolTip(groups.join(QLatin1Char('\n')));
    m_userCreated->setText(createdText(*row->user()));
    std::array<qint64, kAccountFeatureCount> inherited{};
    // Each feature names the key under which its inherited value is stored. The array follows the
    // feature order, so index i means the same feature in values, inherited values and defaults.
    for (int i = 0; i < kAccountFeatureCount; ++i)
        inherited[size_t(i)] = row->user()->intForKey(accountFeatureFlags()[size_t(i)].inheritedKey);
    m_userFeatures->load(form.features, inherited, m_controller->serverDefaults());
    m_showing = false;
    // Comes last so that Save and Revert are off whatever signals the filling caused.
    setValuesChanged(false);
}

// Returns true only when the controller reports the record as saved. Any other result leaves the
// flag and the fields alone, so the user can correct the input and try again; a password mismatch
// also moves the focus to the password. m_currentUser must be set.
bool AdminConsoleWindow::saveUser()
{
    VLServerAccountController::UserForm form;
    form.shortName = m_userName->text();
    form.realName = m_userRealName->text();
    form.email = m_userEmail->text();
    form.phone = m_userPhone->text();
    form.comment = m_userComment->toPlainText();
    form.securityLevelId = m_userLevel->currentData().toString();
    form.password = m_userPassword->text();
    form.verify = m_userVerify->text();
    form.features = m_userFeatures->values();
    const auto result = m_controller->saveUser(m_currentUser, form);
    if (result == VLServerAccountController::SaveResult::PasswordMismatch) {
        m_userPassword->setFocus();
        return false;
    }
    if (result != VLServerAccountController::SaveResult::Saved)
        return false;
    const QString id = m_currentUser->userId();
    // The flag is cleared before the list is rebuilt. If the saved name no longer matches the
    // search, nothing is selected afterwards, and a flag still set would make userSelectionChanged
    // ask about edits that were just saved.
    setValuesChanged(false);
    showUsers(id);
    return true;
}

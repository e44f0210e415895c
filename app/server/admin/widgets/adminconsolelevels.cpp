/*
 * Builds the security levels page of the admin console: a list of levels beside a form with name,
 * comment and one tick box per right. Selection changes lead to levelSelectionChanged(), which
 * settles unsaved edits, remembers the level in m_shownLevel and fills the form. Adding, copying,
 * removing and saving go through the controller and then rebuild the list with showLevels(), which
 * loads the form again. As the boxes also signal when code sets them, m_showing marks the time
 * during which changes are not the user's.
 */
#include "server/admin/widgets/adminconsolewindow.h"

#include "server/admin/widgets/adminconsoleparts.h"
#include "additions/localization.h"
#include "library/prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace AdminConsoleParts;

// --- Security levels ---

QWidget *AdminConsoleWindow::buildLevelsTab()
{
    auto *tab = new QWidget;
    auto *split = new QSplitter(tab);
    auto *listPane = new QWidget(split);
    auto *listLayout = new QVBoxLayout(listPane);
    m_levelsList = recordList(listPane, "levelsTableView", localizedString("Security levels"));
    auto *buttons = new QHBoxLayout;
    m_addLevel = button(listPane, "addLevelButton", localizedString("Add Level"));
    m_removeLevel = button(listPane, "levelRemoveButton", localizedString("Remove"));
    m_duplicateLevel = button(listPane, "levelDuplicateButton", localizedString("Duplicate"));
    buttons->addWidget(m_addLevel);
    buttons->addWidget(m_removeLevel);
    buttons->addWidget(m_duplicateLevel);
    listLayout->addWidget(m_levelsList, 1);
    listLayout->addLayout(buttons);

    m_levelPane = new QWidget;
    auto *paneLayout = new QVBoxLayout(m_levelPane);
    m_levelName = lineField(m_levelPane, "levelDetailsName", localizedString("Level name"));
    m_levelComment = commentField(m_levelPane, "levelDetailsComment", localizedString("Comment"));
    m_levelCreated = infoLabel(m_levelPane, localizedString("Level history"));
    addSection(paneLayout, "levels_sub_details", localizedString("Security level"))
        ->addRow(localizedString("&Name:"), m_levelName);
    QFormLayout *infos = addSection(paneLayout, "levels_sub_info", localizedString("Information"));
    infos->addRow(localizedString("Co&mment:"), m_levelComment);
    infos->addRow(QString(), m_levelCreated);
    QFormLayout *permissions = addSection(paneLayout, "levels_sub_permissions", localizedString("Permissions"));
    auto *rights = new QWidget(m_levelPane);
    auto *rightsLayout = new QVBoxLayout(rights);
    // The position is the link between title, right key, box and LevelForm::rights, so the order
    // must match rightKeys(). Index 4 is the server sets right, on which 5 and 6 depend. The list
    // needs a title for each entry of m_rights.
    const char *titles[] = {"Log in to the server", "Manage users", "Manage groups", "Manage security levels",
                            "Manage server sets", "Manage licenses", "Delete fonts from the server",
                            "Change server options", "View statistics", "Manage backups"};
    for (size_t i = 0; i < m_rights.size(); ++i) {
        m_rights[i] = new QCheckBox(localizedString(titles[i]), rights);
        m_rights[i]->setObjectName(QLatin1String(VLServerAccountController::rightKeys()[i]));
        m_rights[i]->setAccessibleName(localizedString(titles[i]));
        rightsLayout->addWidget(m_rights[i]);
        // The toggled signal fires for setChecked() as well as for clicks. The dependent boxes are
        // therefore updated during loading too, while the changed mark is left to the user's own
        // clicks.
        connect(m_rights[i], &QCheckBox::toggled, this, [this, i] {
            if (i == 4)
                updateLicenceBoxes();
            if (!m_showing)
                setValuesChanged(true);
        });
    }
    rightsLayout->setContentsMargins(0, 0, 0, 0);
    permissions->addRow(rights);
    paneLayout->addStretch(1);
    setupSplitter(split, listPane, scrolled(m_levelPane));
    (new QVBoxLayout(tab))->addWidget(split);

    const auto changed = [this] {
        if (!m_showing)
            setValuesChanged(true);
    };
    connect(m_levelName, &QLineEdit::textEdited, this, changed);
    connect(m_levelComment, &QPlainTextEdit::textChanged, this, changed);
    connect(m_levelsList, &QListWidget::itemSelectionChanged, this, &AdminConsoleWindow::levelSelectionChanged);
    connect(m_addLevel, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        // The new level is selected and its name highlighted, so typing replaces the preset name.
        if (const auto level = m_controller->addSecurityLevel()) {
            showLevels(QString::fromStdString(level->stringForKey("securityLevelId")));
            m_levelName->setFocus();
            m_levelName->selectAll();
        }
    });
    connect(m_duplicateLevel, &QPushButton::clicked, this, [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        if (const auto selected = selectedLevel())
            if (const auto level = m_controller->duplicateSecurityLevel(*selected))
                showLevels(QString::fromStdString(level->stringForKey("securityLevelId")));
    });
    const auto remove = [this] {
        if (!askForSavingBeforeChangingSelection())
            return;
        std::vector<std::shared_ptr<VLSecurityLevel>> levels;
        for (QListWidgetItem *item : m_levelsList->selectedItems()) {
            // Selected ids that the map does not know are skipped, so the controller receives
            // existing levels.
            const auto found = m_controller->securityLevelsMap().find(item->data(kIdRole).toString().toStdString());
            if (found != m_controller->securityLevelsMap().end())
                levels.push_back(found->second);
        }
        if (m_controller->removeSecurityLevels(levels) > 0)
            showLevels();
    };
    connect(m_removeLevel, &QPushButton::clicked, this, remove);
    m_levelsList->installEventFilter(new DeleteKeyFilter(m_levelsList, remove));
    return tab;
}

std::shared_ptr<VLSecurityLevel> AdminConsoleWindow::selectedLevel() const
{
    // Null covers three cases: nothing selected, several levels selected, or an id the map does
    // not hold.
    const QList<QListWidgetItem *> selected = m_levelsList->selectedItems();
    if (selected.size() != 1)
        return nullptr;
    const auto found = m_controller->securityLevelsMap().find(selected.front()->data(kIdRole).toString().toStdString());
    return found != m_controller->securityLevelsMap().end() ? found->second : nullptr;
}

void AdminConsoleWindow::showLevels(const QString &selectLevelId)
{
    // Read before the list is cleared. Unlike the group outline, a multiple selection is kept here
    // when no id is given.
    const QSet<QString> before = selectLevelId.isEmpty() ? selectedIds(m_levelsList) : QSet<QString>{selectLevelId};
    {
        const QSignalBlocker blocker(m_levelsList);
        m_levelsList->clear();
        for (const auto &level : m_controller->securityLevels()) {
            auto *item = new QListWidgetItem(recordText(*level, "title"));
            item->setData(kIdRole, QString::fromStdString(level->stringForKey("securityLevelId")));
            m_levelsList->addItem(item);
        }
    }
    reselect(m_levelsList, before);
    // If none of the earlier levels is left, the last row is chosen. Signals are blocked for this,
    // and the direct call below loads the form instead.
    if (m_levelsList->selectedItems().isEmpty() && m_levelsList->count() > 0) {
        const QSignalBlocker blocker(m_levelsList);
        m_levelsList->setCurrentRow(m_levelsList->count() - 1);
    }
    levelSelectionChanged();
}

void AdminConsoleWindow::updateLicenceBoxes()
{
    // Boxes 5 and 6 can be used while box 4 is both ticked and enabled; otherwise they are cleared
    // as well as disabled. Unticking 4 while 5 is ticked thus unticks 5, so the pair is not saved
    // without 4.
    const bool sets = m_rights[4]->isChecked() && m_rights[4]->isEnabled();
    for (size_t i : {size_t(5), size_t(6)}) {
        m_rights[i]->setEnabled(sets);
        if (!sets)
            m_rights[i]->setChecked(false);
    }
}

void AdminConsoleWindow::levelSelectionChanged()
{
    const QSet<QString> wanted = selectedIds(m_levelsList);
    // Whole sets are compared, so extending the selection from level 5 to levels 5 and 6 also
    // brings up the question.
    if (m_valuesChanged && !m_shownLevel.isEmpty() && wanted != QSet<QString>{m_shownLevel}) {
        const QString shown = m_shownLevel;
        const QSignalBlocker blocker(m_levelsList);
        if (!askForSavingBeforeChangingSelection()) {
            // Cancelling puts the selection back and returns before the form is touched, so the
            // typed values survive.
            reselect(m_levelsList, {shown});
            return;
        }
        // A save may have rebuilt the list and moved the selection, so the ids read at the start
        // are selected again.
        reselect(m_levelsList, wanted);
    }
    const QList<QListWidgetItem *> selected = m_levelsList->selectedItems();
    bool removable = false;
    // One matching level is enough: ids 2 and 7 together give true. An id that is not a number
    // counts as 0.
    for (QListWidgetItem *item : selected)
        removable |= item->data(kIdRole).toString().toInt() >= 4;
    m_removeLevel->setEnabled(removable);
    m_duplicateLevel->setEnabled(selected.size() == 1);
    m_bottomInfo->setText(VLServerAccountController::bottomInfo(
        localizedString("Security Level"), localizedString("Security Levels"),
        unsigned(m_controller->securityLevels().size()), unsigned(selected.size())));
    const auto level = selectedLevel();
    m_levelPane->setVisible(level != nullptr);
    // Set before the early return, so it is empty when no single level is shown. The question at
    // the top is then not asked.
    m_shownLevel = level ? QString::fromStdString(level->stringForKey("securityLevelId")) : QString();
    if (!level)
        return;
    m_showing = true;
    const VLServerAccountController::LevelForm form = VLServerAccountController::formForLevel(*level);
    // Predefined levels can be viewed, but their name, comment and boxes are disabled.
    const bool editable = !VLServerAccountController::isPredefinedLevel(*level);
    m_levelName->setText(form.title);
    m_levelComment->setPlainText(form.comment);
    m_levelName->setEnabled(editable);
    m_levelComment->setEnabled(editable);
    for (size_t i = 0; i < m_rights.size(); ++i) {
        m_rights[i]->setChecked(form.rights[i]);
        m_rights[i]->setEnabled(editable);
    }
    // The loop enabled boxes 5 and 6 without regard to box 4. For an editable level without right
    // 4, this call disables them again.
    updateLicenceBoxes();
    m_levelCreated->setText(createdText(*level));
    m_showing = false;
    setValuesChanged(false);
}

bool AdminConsoleWindow::saveLevel()
{
    const auto level = selectedLevel();
    // With no single level to write to, the save counts as failed and the form is left alone.
    if (!level) {
        Prompt::current().beep();
        return false;
    }
    VLServerAccountController::LevelForm form;
    form.title = m_levelName->text();
    form.comment = m_levelComment->toPlainText();
    for (size_t i = 0; i < m_rights.size(); ++i)
        form.rights[i] = m_rights[i]->isChecked();
    if (!m_controller->saveSecurityLevel(*level, form))
        return false;
    // Cleared first, because showLevels() runs levelSelectionChanged(), which checks for unsaved
    // edits.
    setValuesChanged(false);
    showLevels(QString::fromStdString(level->stringForKey("securityLevelId")));
    return true;
}

/*
 * Presents the entries of one classification type as a two-level tree, with a check state that
 * tells whether all, some or none of the chosen faces carry each entry. The entries stay in the
 * shared ClassificationController; the model keeps just the faces and a state per entry id.
 * refreshStates() recomputes these whenever faces or entries change. A toggle updates the states
 * and the faces, and finishChange() then redraws the views, notifies other windows and writes the
 * collected SQL.
 */
#include "sets/classificationtaggingmodel.h"

#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "library/dbcontroller.h"
#include "library/font.h"

#include <QFont>

namespace {

// Marks the group rows. An entry row holds its group's number, 0 or 1, in the same place, so the
// two cannot be confused.
constexpr quintptr kGroupId = quintptr(-1);
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");

} // namespace

ClassificationTaggingModel::ClassificationTaggingModel(int type, QObject *parent)
    : QAbstractItemModel(parent), m_type(type)
{
    // Another window's tagging changes the states; this model's own change is already shown.
    NotificationCenter::defaultCenter().addObserver(
        this, ClassificationController::notificationNameForClassificationType(type),
        [this](const QVariant &object, const QVariantMap &) {
            // An update from the store comes without a sender, which differs from this model and
            // so leads to a refresh.
            if (object.value<QObject *>() != this)
                refreshStates();
        });
}

// Asks the controller each time, so rows follow the current lists; whoever changes a list must
// have the model reset afterwards. Group 0 holds the maker's entries, 1 the custom ones.
const ClassificationList &ClassificationTaggingModel::list(int group) const
{
    ClassificationController &controller = ClassificationController::sharedController();
    return group == 0 ? controller.velmoraListForClassificationType(m_type)
                      : controller.customListForClassificationType(m_type);
}

void ClassificationTaggingModel::setFontsToClassify(const FontList &fonts)
{
    m_fonts = fonts;
    refreshStates();
}

// Sets 1 when all faces carry the entry, 0 when none does and -1 when they differ; -2 means that
// no face has been looked at yet. For faces that carry it, carry it and don't, the state goes from
// -2 to 1, stays 1, then becomes -1 and the loop stops.
void ClassificationTaggingModel::refreshStates()
{
    beginResetModel();
    for (int group = 0; group < 2; ++group) {
        m_states[group].clear();
        for (const ClassificationEntry &entry : list(group)) {
            const int id = entry.value(kId).toInt();
            int state = -2;
            for (const FontPtr &font : std::as_const(m_fonts)) {
                const int carries = font->isClassifiedWithNumber(m_type - 1, id) ? 1 : 0;
                if (state == -2) {
                    state = carries;
                } else if (state != carries) {
                    state = -1;
                    break;
                }
            }
            // Without faces nothing is stored, and a missing state reads as 0 elsewhere.
            if (state != -2)
                m_states[group].insert(id, state);
        }
    }
    endResetModel();
}

bool ClassificationTaggingModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && index.internalId() == kGroupId;
}

int ClassificationTaggingModel::stateOfEntry(const QModelIndex &index) const
{
    if (!index.isValid() || isGroup(index))
        return 0;
    const int group = int(index.internalId());
    // value() gives an empty entry for a row outside the list, which ends as id 0 and normally
    // state 0 instead of a crash.
    return m_states[group].value(list(group).value(index.row()).value(kId).toInt(), 0);
}

// A mixed entry counts as on here. States 1 and -1 therefore give 1, states 1 and 0 give -1, and a
// group whose entries are all 0 gives 0.
int ClassificationTaggingModel::stateOfGroup(int group) const
{
    if (m_fonts.isEmpty())
        return 0;
    bool sawZero = false, sawOn = false;
    for (const ClassificationEntry &entry : list(group)) {
        if (m_states[group].value(entry.value(kId).toInt(), 0) == 0)
            sawZero = true;
        else
            sawOn = true;
        if (sawZero && sawOn)
            return -1;
    }
    return sawOn ? 1 : 0;
}

void ClassificationTaggingModel::toggle(const QModelIndex &index)
{
    if (!index.isValid() || m_fonts.isEmpty())
        return;
    if (isGroup(index)) {
        // A group's box only ever removes tags; there is no way to assign a whole group at once.
        removeAllTags(index.row());
        return;
    }
    const int group = int(index.internalId());
    const int id = list(group).value(index.row()).value(kId).toInt();
    // Both an unset and a mixed entry become set for all faces; only one that all faces carry is
    // cleared.
    const bool tag = m_states[group].value(id, 0) != 1;
    // All faces agree after this, so the state can be set without counting them again.
    m_states[group].insert(id, tag ? 1 : 0);
    QString batch;
    for (const FontPtr &font : std::as_const(m_fonts))
        font->setIsTagged(m_type - 1, tag, id, &batch);
    finishChange(batch);
}

void ClassificationTaggingModel::removeAllTags(int group)
{
    const bool one = m_fonts.size() == 1;
    const char *message =
        group == 0 ? (one ? "You are about to remove the assigned preclassifications from the selected font. There is no undo for this action. Do you wish to proceed?"
                          : "You are about to remove the assigned preclassifications from the selected fonts. There is no undo for this action. Do you wish to proceed?")
                   : (one ? "You are about to remove the assigned custom font classifications from the selected font. There is no undo for this action. Do you wish to proceed?"
                          : "You are about to remove the assigned custom font classifications from the selected fonts. There is no undo for this action. Do you wish to proceed?");
    // "Proceed" is button 0 here; any other answer leaves the faces untouched.
    if (Prompt::current().alert(localizedString("Warning:"), localizedString(message),
                                {localizedString("Proceed"), localizedString("Cancel")})
        != 0)
        return;
    QString batch;
    for (const FontPtr &font : std::as_const(m_fonts)) {
        if (group == 0)
            font->resetVelmoraTags(m_type - 1, &batch);
        else
            font->resetCustomTags(m_type - 1, &batch);
    }
    // Missing states read as 0, so clearing the table shows the whole group as unchecked.
    m_states[group].clear();
    finishChange(batch);
}

// The states must be up to date before this is called: the empty reset only makes the views read
// them again. A reset is used because one toggle can also change the group's box and whether it is
// enabled. Passing this model as sender keeps its own observer from recomputing.
void ClassificationTaggingModel::finishChange(const QString &batch)
{
    beginResetModel();
    endResetModel();
    ClassificationController::sharedController().refreshOtherWindowsWithClassificationType(m_type, this);
    if (!batch.isEmpty())
        DBController::sharedController().executeSqlQueryByAddingTransaction(batch);
}

QModelIndex ClassificationTaggingModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column > NameColumn || row >= rowCount(parent))
        return {};
    // The parent's row is the group number, so an entry under row 1 gets internal id 1. That
    // number is all parent() needs to find the way back.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) : kGroupId);
}

QModelIndex ClassificationTaggingModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || isGroup(child))
        return {};
    // Column 0, since rowCount() gives children to that column only.
    return createIndex(int(child.internalId()), 0, kGroupId);
}

int ClassificationTaggingModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return list(1).isEmpty() ? 1 : 2; // the custom group once it has entries
    if (isGroup(parent) && parent.column() == 0)
        return int(list(parent.row()).size());
    return 0;
}

int ClassificationTaggingModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant ClassificationTaggingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const bool group = isGroup(index);
    if (index.column() == StateColumn && role == Qt::CheckStateRole) {
        // With no faces chosen an entry has nothing to report and shows as unchecked.
        if (!group && m_fonts.isEmpty())
            return Qt::Unchecked;
        const int state = group ? stateOfGroup(index.row()) : stateOfEntry(index);
        return state == 1 ? Qt::Checked : state == 0 ? Qt::Unchecked : Qt::PartiallyChecked;
    }
    if (index.column() != NameColumn)
        return {};
    if (role == Qt::DisplayRole || (role == Qt::EditRole && !group))
        return group ? (index.row() == 0 ? localizedString("Preclassification") : localizedString("Custom"))
                     : list(int(index.internalId())).value(index.row()).value(kName);
    if (role == Qt::FontRole && group) {
        QFont font;
        font.setBold(true);
        font.setPointSize(11);
        return font;
    }
    return {};
}

bool ClassificationTaggingModel::isCustomEntry(const QModelIndex &index) const
{
    return index.isValid() && !isGroup(index) && index.internalId() == 1;
}

// The states are refreshed before the index is made, because the first custom entry also brings
// the custom group row into being and the views have to know of it.
QModelIndex ClassificationTaggingModel::addCustomEntry()
{
    ClassificationController &controller = ClassificationController::sharedController();
    const ClassificationEntry entry = controller.addCustomEntryForClassificationType(m_type);
    if (entry.isEmpty())
        return {};
    refreshStates();
    controller.refreshOtherWindowsWithClassificationType(m_type, this);
    // The controller has sorted the list again, so the new entry can be at any row and is looked
    // up by its content.
    const qsizetype row = list(1).indexOf(entry);
    return row < 0 ? QModelIndex() : index(int(row), NameColumn, index(1, 0));
}

bool ClassificationTaggingModel::removeCustomEntry(const QModelIndex &index)
{
    // The entry is passed as a copy, so it stays intact while the controller takes the original
    // out of its list.
    if (!isCustomEntry(index)
        || !ClassificationController::sharedController().removeCustomEntry(list(1).value(index.row()),
                                                                           m_type, this))
        return false;
    // Needed here because the notification names this model as sender and its observer skips it.
    refreshStates();
    return true;
}

bool ClassificationTaggingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::EditRole && index.column() == NameColumn) {
        const QString title = value.toString().trimmed();
        // An unchanged title has to be refused: the controller would find the name in use by the
        // entry itself and turn "Logo" into "Logo 2".
        if (!isCustomEntry(index) || title.isEmpty()
            || title == list(1).value(index.row()).value(kName).toString())
            return false;
        ClassificationController::sharedController().renameCustomEntry(list(1).value(index.row()),
                                                                        title, m_type, this);
        // The list is sorted again; the view first closes the editor that made the change.
        QMetaObject::invokeMethod(this, &ClassificationTaggingModel::refreshStates, Qt::QueuedConnection);
        // True even when the controller added a number to keep the title unique; the queued
        // refresh shows the name that was stored.
        return true;
    }
    // Follows flags(), so a disabled box cannot be changed through this call either.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsEnabled))
        return false;
    toggle(index);
    return true;
}

Qt::ItemFlags ClassificationTaggingModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == NameColumn) {
        if (isGroup(index))
            return Qt::ItemIsEnabled;
        return isCustomEntry(index) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                                    : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // Without faces there is nothing to tag, so the boxes are shown but cannot be used.
    bool enabled = !m_fonts.isEmpty();
    if (isGroup(index))
        enabled = enabled && stateOfGroup(index.row()) != 0;
    return enabled ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable;
}

/*
 * Turns the rules of a smart set into editable rows in a dialog and turns the rows back into
 * rules. The dialog creates one row per stored rule; the row picks its operator menu and value
 * page from the numeric base criterion, then loads the stored operator and value into them. A
 * change of base refills the row and makes the dialog recompute which choices the other rows may
 * still offer, and its height. On OK the rows are read back in screen order, checked by
 * SmartSetEditorModel and saved, so loading in the row's constructor and reading in criteria()
 * must stay mirror images of each other.
 */
#include "sets/widgets/smartseteditor.h"

#include "additions/localization.h"
#include "library/prompt.h"
#include "library/dbcontroller.h"
#include "library/fontlanguagecontroller.h"
#include "sets/classificationcontroller.h"
#include "library/featuretable.h"
#include "sets/smartgroupcontroller.h"
#include "sets/smartseteditormodel.h"
#include "additions/userdefaults.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Keys of a rule dictionary, used both for loading a row and for writing it back, so changing one
// changes the stored form.
const QString kBase = QStringLiteral("BaseCriteria");
const QString kSub = QStringLiteral("SubCriteria");
const QString kValue = QStringLiteral("Value");

// Page numbers of m_values. They are used directly as stack indexes, so their order must match the
// order of the addWidget calls in the CriteriaRow constructor.
enum Page { NoValue, TextValue, RatingValue, CountValue, DateValue, LabelValue, KeptValue,
            TagsValue, LanguagesValue, FeaturesValue };

struct Item
{
    // The number stored in the rule. Menu position and tag differ in some menus, so code selects
    // by tag, not by index.
    int tag;
    const char *title;
};

const QList<Item> kTextMenu = {{0, "is equal to"}, {1, "is not equal to"}, {2, "ends with"},
                               {3, "does not end with"}, {4, "begins with"},
                               {5, "does not begin with"}, {6, "contains"},
                               {7, "does not contain"}};
const QList<Item> kBoolMenu = {{1, "is"}, {0, "is not"}};
const QList<Item> kFormatMenu = {
    {1, "TrueType (Mac)"}, {2, "PostScript Type 1 (Mac)"}, {3, "OpenType (PS)"},
    {4, "OpenType (TT)"}, {5, "TrueType (PC)"}, {6, "Data Fork Suitcase"}, {7, "TrueType (AAT)"},
    {8, "TrueType Collection"}, {9, "PostScript Type 1 (Win)"}, {10, "WOFF"}, {11, "EOT"},
    {12, "SVG"}};
const QList<Item> kNumberMenu = {{0, "is"}, {1, "is not"}, {2, "is greater than"}, {3, "is less than"}};
const QList<Item> kLabelMenu = {{0, "is"}, {1, "is not"}};
const QList<Item> kDateMenu = {{0, "is"}, {1, "is not"}, {2, "is after"}, {3, "is before"},
                               {4, "is today"}, {5, "is yesterday"}, {6, "is this week"},
                               {7, "is this month"}, {8, "is last week"}, {9, "is last month"}};
const QList<Item> kEmbeddingMenu = {{0, "undefined"}, {1, "allows preview and print embedding"},
                                    {2, "allows no embedding"}};
const QList<Item> kLastMenu = {{0, "fonts"}};
// The tags are those of the same wordings in kTextMenu (6 and 7), with 0 for an exact match; the
// display order does not follow them.
const QList<Item> kTagsMenu = {{6, "contains"}, {7, "does not contain"}, {0, "contains only"}};
const QList<Item> kLanguagesMenu = {{0, "supports"}};
const QList<Item> kNimbrelMenu = {{0, "Non-Nimbrel"}, {1, "Nimbrel"}, {2, "Available Nimbrel"},
                                  {3, "Expired Nimbrel"}};
// Preselected when a row switches to the vendor criterion, provided the vendor menu has an entry
// with this tag.
constexpr quint32 kMakerVendor = 0x56454C4D; // 'VELM'

// The numbers of a tag or language value ("12 7 "), zero left out.
QSet<int> numbersIn(const QString &value)
{
    // toUInt() gives 0 for text that is no number, so such pieces drop out together with real
    // zeros, and duplicates collapse in the set: "12 7 12 x" gives {12, 7}.
    QSet<int> numbers;
    for (const QString &piece : value.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (const int number = int(piece.toUInt()))
            numbers.insert(number);
    return numbers;
}

// Each checked id of the list followed by one blank, as the rules store them.
QString checkedIds(const QTreeWidget *tree)
{
    // The iterator visits checked rows at every depth, including group rows whose children are all
    // ticked. Those carry no id under Qt::UserRole and are skipped. With ids 12 and 7 ticked in
    // that order the result is "12 7 "; with nothing ticked it is empty. The cast is needed
    // because the iterator takes a non-const tree, which is not modified here.
    QString value;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree), QTreeWidgetItemIterator::Checked); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).isValid())
            value += QString::number((*it)->data(0, Qt::UserRole).toUInt()) + QLatin1Char(' ');
    return value;
}

// A group row of a list: its title in bold.
QTreeWidgetItem *groupItem(QTreeWidget *tree, const QString &title)
{
    auto *item = new QTreeWidgetItem(tree, {title});
    QFont bold = item->font(0);
    bold.setBold(true);
    item->setFont(0, bold);
    return item;
}

QTreeWidget *checkList(QWidget *parent)
{
    auto *tree = new QTreeWidget(parent);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    return tree;
}
const char *const kLabels[] = {"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};

// Decides whether a stored rule gets real controls or is carried along unchanged as an "Other
// Rule".
bool isOffered(int base, bool server)
{
    return SmartSetEditorModel::baseCriteriaItems(server).contains({base, nullptr});
}

// Replaces the menu's entries. A combo box selects the first entry added to an empty list, so the
// first item of each table is also the default choice.
void fill(QComboBox *box, const QList<Item> &items)
{
    box->clear();
    for (const Item &item : items)
        box->addItem(localizedString(item.title), item.tag);
}

// Reference rules offer every set, smart set and folder below the "Sets" item.
void addSets(QComboBox *box, const SourceItem *item, int depth, const FontSet *editing)
{
    // Depth-first, so children follow their parent directly, indented by three blanks per level.
    // The serial id is stored as qint64, the type setSecondTag() compares with and criteria()
    // writes back.
    for (const SourceItemPtr &child : item->subSets()) {
        box->addItem(QString(depth * 3, QLatin1Char(' ')) + child->title(),
                     QVariant::fromValue(qint64(child->serialID())));
        // The smart set being edited cannot refer to itself.
        if (child.get() == editing)
            qobject_cast<QStandardItemModel *>(box->model())->item(box->count() - 1)->setEnabled(false);
        addSets(box, child.get(), depth + 1, editing);
    }
}

// Zero point of stored dates: a rule holds the seconds from the start of 2001 in UTC, so 86400 is
// the start of 2 January 2001 UTC. Loading and writing must both use this function.
const QDateTime &referenceDate()
{
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return date;
}

} // namespace

// --- CriteriaRow ---

CriteriaRow::CriteriaRow(const SmartGroupRuleDict &rule, SmartSetEditor *editor)
    : QWidget(editor), m_editor(editor)
{
    // Builds the widgets of every value page once; later changes of the base only switch pages.
    // The order below matters: widgets first, then the base, then the stored values, and the
    // signal connections last, so that loading does not report changes to the editor.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_base = new QComboBox(this);
    for (const SmartSetEditorModel::CriteriaItem &item :
         SmartSetEditorModel::baseCriteriaItems(editor->isServerSmartSet())) {
        // A negative tag marks a separator in the list of criteria.
        if (item.tag < 0)
            m_base->insertSeparator(m_base->count());
        else
            m_base->addItem(localizedString(item.title), item.tag);
    }
    m_second = new QComboBox(this);
    // Pages are added in the order of the Page enum, starting with an empty one for NoValue. A
    // page inserted here without its enum value would shift the ones after it.
    m_values = new QStackedWidget(this);
    m_values->addWidget(new QWidget(m_values));
    m_text = new QLineEdit(m_values);
    m_values->addWidget(m_text);
    m_rating = new QSpinBox(m_values);
    m_rating->setRange(0, 5);
    m_rating->setSuffix(localizedString(" stars"));
    m_values->addWidget(m_rating);
    m_count = new QSpinBox(m_values);
    m_count->setRange(0, 999999);
    m_values->addWidget(m_count);
    m_date = new QDateEdit(QDate::currentDate(), m_values);
    m_date->setCalendarPopup(true);
    m_values->addWidget(m_date);
    m_label = new QComboBox(m_values);
    for (int id = 0; id < 8; ++id)
        m_label->addItem(localizedString(kLabels[id]), id);
    m_values->addWidget(m_label);
    m_kept = new QLabel(m_values);
    m_values->addWidget(m_kept);
    m_tags = checkList(m_values);
    m_values->addWidget(m_tags);
    auto *languages = new QWidget(m_values);
    auto *languagesLayout = new QHBoxLayout(languages);
    languagesLayout->setContentsMargins(0, 0, 0, 0);
    m_languages = checkList(languages);
    const FontLanguageController &languageController = FontLanguageController::sharedController();
    for (const QVariantMap &info : languageController.languageInfosForSmartGroupCriteria()) {
        auto *item = new QTreeWidgetItem(m_languages, {info.value(QStringLiteral("name")).toString()});
        // Same role as the ids in the tag list, so checkedIds() and the loading code below serve
        // both lists.
        item->setData(0, Qt::UserRole, info.value(QStringLiteral("id")).toInt());
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // The characters a language needs, for the row chosen in the list.
    m_languageDescription = new QPlainTextEdit(languages);
    m_languageDescription->setReadOnly(true);
    languagesLayout->addWidget(m_languages, 1);
    languagesLayout->addWidget(m_languageDescription, 1);
    // The current item is null when no row is current; the description is then emptied.
    connect(m_languages, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        m_languageDescription->setPlainText(
            item ? FontLanguageController::sharedController().neededCharactersForLanguageId(
                       item->data(0, Qt::UserRole).toInt())
                 : QString());
    });
    m_values->addWidget(languages);
    m_features = checkList(m_values);
    for (const FeatureTable::PreviewGroup &group : FeatureTable::previewGroups()) {
        QList<OpenTypeFeatureGroup::Selector> selectors;
        for (int selector : group.selectors)
            selectors.append({selector, FeatureTable::selectorName(group.type, selector), {}});
        // Groups that cannot be made are skipped before anything is added, so the list and
        // m_featureGroups stay in step.
        const auto made = OpenTypeFeatureGroup::make(group.type, group.name, selectors,
                                                     group.exclusive, group.selectAllSelector,
                                                     group.selectNoneSelector, &m_featureChoices);
        if (!made)
            continue;
        QTreeWidgetItem *top = groupItem(m_features, made->name());
        top->setFlags(Qt::ItemIsEnabled);
        for (const OpenTypeFeatureGroup::Option &option : made->options()) {
            auto *item = new QTreeWidgetItem(top, {option.title});
            // The size is read before the group is appended below, so it is the index the group is
            // about to get: 0 for the options of the first group made. The item handler and
            // reloadFeatureChecks() find the group through it, so m_featureGroups must not be
            // reordered afterwards.
            item->setData(0, Qt::UserRole + 1, int(m_featureGroups.size()));
            item->setData(0, Qt::UserRole + 2, option.selector);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        }
        m_featureGroups.append(*made);
    }
    m_features->expandAll();
    // Gives each option its first check state, without which no check box would be drawn.
    reloadFeatureChecks();
    connect(m_features, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item) {
        // Setting check states from code also emits itemChanged; without the flag the reload below
        // would call this handler again. Top rows are group titles and carry no group index.
        if (m_reloadingFeatures || !item->parent())
            return;
        m_featureGroups[item->data(0, Qt::UserRole + 1).toInt()].setOn(
            item->data(0, Qt::UserRole + 2).toInt(), item->checkState(0) == Qt::Checked);
        reloadFeatureChecks(); // an exclusive choice clears its neighbours
    });
    m_values->addWidget(m_features);
    m_add = new QToolButton(this);
    m_add->setText(QStringLiteral("+"));
    m_add->setToolTip(localizedString("Add a rule"));
    m_remove = new QToolButton(this);
    m_remove->setText(QStringLiteral("\u2212"));
    m_remove->setToolTip(localizedString("Remove this rule"));
    // Pop-ups and buttons stay at the top of the taller list rows.
    layout->addWidget(m_base, 0, Qt::AlignTop);
    layout->addWidget(m_second, 0, Qt::AlignTop);
    layout->addWidget(m_values, 1);
    layout->addWidget(m_add, 0, Qt::AlignTop);
    layout->addWidget(m_remove, 0, Qt::AlignTop);
    setMinimumHeight(SmartSetEditorModel::kRowHeight);

    // An empty rule means a new row, which starts with criterion 0.
    const int base = rule.isEmpty() ? 0 : rule.value(kBase).toInt();
    // A criterion that the menu does not offer must survive editing. The rule is kept whole and
    // its base gets a menu entry of its own, which has to exist before setBaseCriteria() looks for
    // it; otherwise the row would fall back to the first criterion.
    if (!rule.isEmpty() && !isOffered(base, editor->isServerSmartSet())) {
        m_keptRule = rule;
        m_base->addItem(localizedString("Other Rule"), base);
    }
    // Fills the operator menu and the tag list for this base. The stored operator and ticks can be
    // applied only after this, since they are looked up among those entries.
    setBaseCriteria(base);
    if (!rule.isEmpty() && m_keptRule.isEmpty()) {
        const int sub = rule.value(kSub).toInt();
        const QVariant value = rule.value(kValue);
        if (base <= 99) {
            setSecondTag(sub);
            m_text->setText(value.toString());
        } else if (base == 400) {
            setSecondTag(sub);
            m_rating->setValue(value.toInt());
        } else if (base == 600) {
            setSecondTag(sub);
            // Labels were added with ids 0 to 7 in order, so id and index are the same. Values
            // outside are clamped: 9 selects the last label, -1 the first.
            m_label->setCurrentIndex(qBound(0, value.toInt(), 7));
        } else if (base == 700 || base == 702 || base == 801) {
            setSecondTag(sub);
            m_count->setValue(value.toInt());
        } else if (base == 701 || base == 800) {
            setSecondTag(sub);
            // The stored moment is converted to local time before its day is taken, the
            // counterpart of the local start of day that criteria() writes.
            m_date->setDate(referenceDate().addSecs(qint32(value.toLongLong())).toLocalTime().date());
        } else if ((base >= 1000 && base <= 1002) || base == 1100) {
            setSecondTag(sub);
            const QSet<int> ids = numbersIn(value.toString());
            for (QTreeWidgetItemIterator it(base == 1100 ? m_languages : m_tags); *it; ++it)
                if ((*it)->data(0, Qt::UserRole).isValid())
                    (*it)->setCheckState(0, ids.contains((*it)->data(0, Qt::UserRole).toInt())
                                                ? Qt::Checked
                                                : Qt::Unchecked);
        } else if (base == 1200) {
            const QStringList pairs = value.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
            // m_featureGroups holds the state and the check boxes only show it, so the groups are
            // loaded first and the ticks refreshed from them.
            for (OpenTypeFeatureGroup &group : m_featureGroups)
                group.loadFromSmartSetPairs(pairs);
            reloadFeatureChecks();
        } else if (base == 300) {
            // Older files may hold the vendor id as a negative 32-bit number.
            setSecondTag(qint64(quint32(value.toString().trimmed().toLongLong())));
        } else {
            setSecondTag(value.toInt());
        }
    }
    // The operator menu is not connected yet, so a loaded operator such as "is today" has to hide
    // the date field through this call.
    updateDateVisibility();
    // activated is emitted for choices by the user, not for setCurrentIndex(), so setting the base
    // from code stays silent. The row takes its new height first; the editor then measures it when
    // baseChanged arrives.
    connect(m_base, &QComboBox::activated, this, [this] {
        criteriaChanged();
        emit baseChanged();
    });
    connect(m_second, &QComboBox::currentIndexChanged, this, &CriteriaRow::updateDateVisibility);
    connect(m_add, &QToolButton::clicked, this, [this] { emit addRequested(this); });
    connect(m_remove, &QToolButton::clicked, this, [this] { emit removeRequested(this); });
}

int CriteriaRow::baseCriteria() const
{
    return m_base->currentData().toInt();
}

// A base without a menu entry selects the first one. criteriaChanged() is called directly because
// selecting from code does not emit activated.
void CriteriaRow::setBaseCriteria(int base)
{
    const int index = m_base->findData(base);
    m_base->setCurrentIndex(index < 0 ? 0 : index);
    criteriaChanged();
}

// Selects the entry with this tag and leaves the selection alone when there is none. Separators
// have no data, which would read as 0, so they are skipped lest they match tag 0. Comparing as
// 64-bit numbers covers both the int tags of the fixed menus and the qint64 ids of sets and
// vendors.
void CriteriaRow::setSecondTag(qint64 tag)
{
    for (int index = 0; index < m_second->count(); ++index) {
        const QVariant data = m_second->itemData(index);
        if (data.isValid() && data.toLongLong() == tag) {
            m_second->setCurrentIndex(index);
            return;
        }
    }
}

// Rebuilds the operator menu, value page and height for the chosen base. The operator falls back
// to the menu's default, and the tag list is rebuilt without ticks, while the other input fields
// keep what they held. The ranges are tested in ascending steps, so "base < 200" means 100 to 199
// here.
void CriteriaRow::criteriaChanged()
{
    const int base = baseCriteria();
    // Switching between the two reference rules keeps the chosen set.
    const bool keepSets = (base == 500 || base == 501) && m_second->property("sets").toBool();
    // The "sets" property records that the menu currently holds the list of sets. It must be
    // cleared for any other base, or a later return to a reference rule would take a foreign menu
    // for that list.
    if (!keepSets)
        m_second->setProperty("sets", false);
    Page page = NoValue;
    // Holds again when the user leaves "Other Rule" and comes back: the kept rule is still there
    // and is shown as text only.
    if (!m_keptRule.isEmpty() && base == m_keptRule.value(kBase).toInt()) {
        m_second->clear();
        m_kept->setText(SmartGroupController::sharedController().descriptionForCriteria(m_keptRule, true));
        page = KeptValue;
    } else if (base <= 99) {
        fill(m_second, kTextMenu);
        page = TextValue;
    } else if (base < 200 || base == 1400) {
        fill(m_second, kBoolMenu);
    } else if (base == 200) {
        fill(m_second, kFormatMenu);
    } else if (base == 400) {
        fill(m_second, kNumberMenu);
        page = RatingValue;
    } else if (base == 500 || base == 501) {
        if (!keepSets) {
            m_second->clear();
            // Tag 0 stands for no reference and is the default, so a fresh reference rule writes
            // "0" as its value.
            m_second->addItem(localizedString("Nothing Selected"), QVariant::fromValue(qint64(0)));
            m_second->insertSeparator(1);
            if (m_editor->setsItem())
                addSets(m_second, m_editor->setsItem(), 0, m_editor->editedSet());
            m_second->setProperty("sets", true);
        }
    } else if (base == 600) {
        fill(m_second, kLabelMenu);
        page = LabelValue;
    } else if (base == 700) {
        fill(m_second, kNumberMenu);
        page = CountValue;
    } else if (base == 701 || base == 800) {
        fill(m_second, kDateMenu);
        page = DateValue;
    } else if (base == 702 || base == 801) {
        fill(m_second, kLastMenu);
        page = CountValue;
    } else if (base == 900) {
        fill(m_second, kEmbeddingMenu);
    } else if (base == 300) {
        m_second->clear();
        for (const VendorMenuItem &item : DBController::sharedController().vendorMenu()) {
            if (item.isSeparator)
                m_second->insertSeparator(m_second->count());
            else
                m_second->addItem(item.title, QVariant::fromValue(qint64(item.tag)));
        }
        // Only a default; the constructor overrides it afterwards with the vendor of a stored
        // rule.
        setSecondTag(kMakerVendor);
    } else if (base >= 1000 && base <= 1002) {
        fill(m_second, kTagsMenu);
        // Maps the three tag criteria to classification types: 1000 to 1, 1001 to 2 and 1002 to 3.
        fillTags(base - 999);
        page = TagsValue;
    } else if (base == 1100) {
        fill(m_second, kLanguagesMenu);
        page = LanguagesValue;
    } else if (base == 1200) {
        m_second->clear();
        page = FeaturesValue;
    } else if (base == 1300) {
        fill(m_second, kNimbrelMenu);
    }
    // The fixed height comes from the base alone, so rows with lists get their space whatever they
    // contain.
    setFixedHeight(SmartSetEditorModel::neededHeightForBaseCriteria(base));
    m_values->setCurrentIndex(page);
    m_second->setVisible(page != KeptValue && page != FeaturesValue);
    // A menu with a single entry, such as "supports", is shown as plain wording that cannot be
    // opened. Its tag is still read by criteria().
    m_second->setEnabled(m_second->count() > 1);
    updateDateVisibility();
}

void CriteriaRow::fillTags(int type)
{
    m_tags->clear();
    const ClassificationController &classification = ClassificationController::sharedController();
    const auto group = [this](const QString &title, const ClassificationList &entries) {
        QTreeWidgetItem *top = groupItem(m_tags, title);
        // Auto-tristate lets a click on the group tick or clear its children and shows a partial
        // mark when they differ. The group itself gets no id, so it never reaches the stored
        // value.
        top->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        for (const ClassificationEntry &entry : entries) {
            auto *item = new QTreeWidgetItem(top, {entry.value(QStringLiteral("name")).toString()});
            item->setData(0, Qt::UserRole, entry.value(QStringLiteral("id")).toInt());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    };
    group(localizedString("Preclassification"), classification.velmoraListForClassificationType(type));
    // The custom group appears only when there are custom entries, so no empty title is shown.
    if (!classification.customListForClassificationType(type).isEmpty())
        group(localizedString("Custom"), classification.customListForClassificationType(type));
    m_tags->expandAll();
}

// Copies the state of m_featureGroups into the check boxes, since setting one option may change
// others in its group. The flag keeps the itemChanged handler from treating these updates as
// clicks.
void CriteriaRow::reloadFeatureChecks()
{
    m_reloadingFeatures = true;
    for (int i = 0; i < m_features->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = m_features->topLevelItem(i);
        for (int j = 0; j < top->childCount(); ++j) {
            QTreeWidgetItem *item = top->child(j);
            const OpenTypeFeatureGroup &group = m_featureGroups[item->data(0, Qt::UserRole + 1).toInt()];
            const int selector = item->data(0, Qt::UserRole + 2).toInt();
            bool on = false;
            // An option counts as on when the group lists its selector as on; a selector not found
            // shows unticked.
            for (const OpenTypeFeatureGroup::Option &option : group.options())
                on = on || (option.selector == selector && option.on);
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_reloadingFeatures = false;
}

// Operators 0 to 3 compare with a chosen day and need the date field; 4 to 9, such as "is last
// week", are relative to today and hide it. Other bases are left alone because their page does not
// show the date.
void CriteriaRow::updateDateVisibility()
{
    const int base = baseCriteria();
    if (base == 701 || base == 800)
        m_date->setVisible(m_second->currentData().toInt() <= 3);
}

void CriteriaRow::setRemoveButtonEnabled(bool enabled)
{
    m_remove->setEnabled(enabled);
}

// Greys out criteria this row may not switch to. A single-use criterion is blocked once another
// row has it, and 102 and 105 are blocked while the preference for system fonts is off. Entries
// are disabled, not removed, so indexes stay valid.
void CriteriaRow::setUsedElsewhere(const QSet<int> &bases)
{
    const bool systemFonts = UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("showSystemFontsInSmartGroups"));
    auto *model = qobject_cast<QStandardItemModel *>(m_base->model());
    for (int index = 0; index < m_base->count(); ++index) {
        const QVariant data = m_base->itemData(index);
        if (!data.isValid())
            continue;
        const int base = data.toInt();
        bool enabled = !SmartSetEditorModel::isSingleUse(base) || !bases.contains(base);
        if ((base == 102 || base == 105) && !systemFonts)
            enabled = false;
        // The row's own choice stays enabled even when a rule above forbids it, as with a stored
        // rule on 102 while the preference is off.
        model->item(index)->setEnabled(enabled || index == m_base->currentIndex());
    }
}

// The reverse of the loading in the constructor; a base added to one must be added to the other
// and to criteriaChanged().
SmartGroupRuleDict CriteriaRow::criteria() const
{
    const int base = baseCriteria();
    // Returned untouched, including any keys the row does not know.
    if (!m_keptRule.isEmpty() && base == m_keptRule.value(kBase).toInt())
        return m_keptRule;
    SmartGroupRuleDict rule{{kBase, base}};
    const QVariant tag = m_second->currentData();
    const auto withSub = [&](const QVariant &value) {
        rule.insert(kSub, tag.toInt());
        rule.insert(kValue, value);
    };
    // Values go out as strings beside the operator. A date becomes the seconds to its local
    // midnight: 2 January 2001 gives "86400" in UTC and "82800" one hour east of it. The relative
    // date operators still write the hidden field's date. Bases with no case of their own put the
    // menu's tag into the value as a number and write no operator.
    if (base <= 99)
        withSub(m_text->text());
    else if (base == 400)
        withSub(QString::number(m_rating->value()));
    else if (base == 600)
        withSub(QString::number(m_label->currentData().toInt()));
    else if (base == 700 || base == 702 || base == 801)
        withSub(QString::number(m_count->value()));
    else if (base == 701 || base == 800)
        withSub(QString::number(referenceDate().secsTo(m_date->date().startOfDay())));
    else if ((base >= 1000 && base <= 1002) || base == 1100)
        withSub(checkedIds(base == 1100 ? m_languages : m_tags));
    else if (base == 1200) {
        QStringList pairs;
        for (const OpenTypeFeatureGroup &group : m_featureGroups)
            pairs += group.opentypeFeatureAsSmartSetPairs();
        // Feature rules have an empty, hidden operator menu, so a fixed 0 is stored. The pairs of
        // all groups are joined by commas, the form the constructor splits again.
        rule.insert(kSub, 0);
        rule.insert(kValue, pairs.join(QLatin1Char(',')));
    } else if (base == 500 || base == 501)
        rule.insert(kValue, QString::number(tag.toLongLong())); // a serial id needs all 64 bits
    else
        rule.insert(kValue, tag.toLongLong());
    return rule;
}

// --- SmartSetEditor ---

SmartSetEditor::SmartSetEditor(SourceItem *sets, SourceItem *destination,
                               const FontSet::Ptr &editing, QWidget *parent)
    : QDialog(parent), m_sets(sets), m_destination(destination), m_editing(editing)
{
    setWindowTitle(editing ? localizedString("Edit Smart Set") : localizedString("New Smart Set"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    auto *nameRow = new QHBoxLayout;
    m_name = new QLineEdit(this);
    auto *propose = new QPushButton(localizedString("Propose Name"), this);
    // An auto-default button becomes the dialog's default when it gets the focus and would then
    // answer Return in place of OK.
    propose->setAutoDefault(false);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(propose);
    top->addRow(localizedString("Name:"), nameRow);
    m_matchMode = new QComboBox(this);
    // The position is the meaning: index 0 is "any" and 1 is "all", as mustMatchAll() and the
    // loading below assume.
    m_matchMode->addItem(localizedString("any"));
    m_matchMode->addItem(localizedString("all"));
    auto *matchRow = new QHBoxLayout;
    matchRow->addWidget(new QLabel(localizedString("Match"), this));
    matchRow->addWidget(m_matchMode);
    matchRow->addWidget(new QLabel(localizedString("of the following rules:"), this));
    matchRow->addStretch();
    layout->addLayout(top);
    layout->addLayout(matchRow);
    m_rowLayout = new QVBoxLayout;
    m_rowLayout->setSpacing(2);
    layout->addLayout(m_rowLayout);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Goes to the editor's own accept(), which may refuse and leave the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &SmartSetEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(propose, &QPushButton::clicked, this, &SmartSetEditor::generateName);

    if (editing) {
        m_name->setText(editing->title());
        m_matchMode->setCurrentIndex(editing->smartGroupMustMatchAllCriterias() ? 1 : 0);
        for (const SmartGroupRuleDict &rule : editing->smartGroupRules())
            addRowAfter(nullptr, rule);
    } else {
        if (destination)
            m_name->setText(destination->validatedTitle(localizedString("Untitled Smart Set")));
    }
    // Applies to a new set and to an edited one without rules. The dialog keeps at least one row
    // from here on, which removeRow() also guards.
    if (m_rows.isEmpty())
        addRowAfter(nullptr);
    setMinimumWidth(640);
}

// Inserts a row below the given one, or at the end when it is null. Returns null after an alert
// when the limit is reached, so callers must test the result.
CriteriaRow *SmartSetEditor::addRowAfter(CriteriaRow *after, const SmartGroupRuleDict &rule)
{
    if (m_rows.size() >= SmartSetEditorModel::kMaximumRules) {
        Prompt::current().alert(localizedString("Warning"),
                                localizedString("You can't add more then 20 rules to a Smart Set!"),
                                {localizedString("OK")}, Prompt::Style::Critical);
        return nullptr;
    }
    auto *row = new CriteriaRow(rule, this);
    // Asked from the second of three rows, this gives 1 + 1 = 2 and the new row becomes the third.
    // List and layout use the same index and must stay parallel, because criterias() takes its
    // order from m_rows.
    const int index = after ? int(m_rows.indexOf(after)) + 1 : int(m_rows.size());
    m_rows.insert(index, row);
    m_rowLayout->insertWidget(index, row);
    // A child added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    row->setVisible(true);
    connect(row, &CriteriaRow::addRequested, this, [this](CriteriaRow *asking) {
        if (CriteriaRow *added = addRowAfter(asking))
            added->textField()->setFocus();
    });
    connect(row, &CriteriaRow::removeRequested, this, &SmartSetEditor::removeRow);
    connect(row, &CriteriaRow::baseChanged, this, [this] {
        updateRows();
        // List criteria make their row taller; the sheet follows.
        layout()->activate();
        resize(width(), sizeHint().height());
    });
    // The new row affects the others: a former single row may now be removed, and single-use
    // criteria may be taken.
    updateRows();
    // The sheet grows by the new row; its width stays.
    layout()->activate();
    resize(width(), sizeHint().height());
    return row;
}

void SmartSetEditor::removeRow(CriteriaRow *row)
{
    // The last row stays, and a request from a row that has already been taken out is ignored.
    if (m_rows.size() <= 1 || !m_rows.contains(row))
        return;
    m_rows.removeOne(row);
    row->hide();
    // The request comes from a click inside this very row, so deleting it at once would destroy
    // the sender during its own signal. Hiding it takes it out of the layout until then.
    row->deleteLater();
    updateRows();
    // The layout is recomputed first so that sizeHint() no longer counts the hidden row; the sheet
    // then shrinks in height only.
    layout()->activate();
    resize(width(), sizeHint().height());
}

// Must run after rows are added or removed and after a base changes, since what one row may offer
// depends on the others. Each row gets the bases of the other rows without its own: with bases 0
// and 400, the first is told {400} and the second {0}.
void SmartSetEditor::updateRows()
{
    for (CriteriaRow *row : m_rows) {
        row->setRemoveButtonEnabled(m_rows.size() > 1);
        QSet<int> others;
        for (CriteriaRow *other : m_rows)
            if (other != row)
                others.insert(other->baseCriteria());
        row->setUsedElsewhere(others);
    }
}

SmartGroupRuleDicts SmartSetEditor::criterias() const
{
    SmartGroupRuleDicts rules;
    for (const CriteriaRow *row : m_rows)
        rules.append(row->criteria());
    return rules;
}

bool SmartSetEditor::mustMatchAll() const
{
    return m_matchMode->currentIndex() == 1;
}

// Describes the rules as they stand in the rows, saved or not, and replaces whatever name was
// typed.
void SmartSetEditor::generateName()
{
    m_name->setText(SmartGroupController::sharedController().descriptionForCriterias(
        criterias(), mustMatchAll(), false));
}

void SmartSetEditor::accept()
{
    // An edited set is checked and saved against its present parent; the destination given to the
    // constructor serves for new sets and for sets without a parent. With neither, OK does
    // nothing.
    SourceItem *destination = m_editing && m_editing->parent() ? m_editing->parent() : m_destination;
    if (!destination)
        return;
    const QString title = m_name->text();
    const SmartGroupRuleDicts rules = criterias();
    // An empty text means the input is acceptable. Otherwise the user sees the warning and the
    // dialog stays open with the input intact.
    const QString warning = SmartSetEditorModel::warning(title, rules, *destination, m_editing.get());
    if (!warning.isEmpty()) {
        Prompt::current().alert(localizedString("Warning"), warning, {localizedString("OK")},
                                Prompt::Style::Critical);
        return;
    }
    // When m_saver is set it replaces the local save. A null result from it keeps the dialog open,
    // so the rules can be changed or sent again.
    if (m_saver) {
        m_saved = m_saver(title, rules, mustMatchAll());
        if (!m_saved)
            return;
    } else {
        m_saved = SmartSetEditorModel::save(title, rules, mustMatchAll(), *destination, m_editing);
    }
    QDialog::accept();
}

// The edited set's own type decides; the destination's type counts only for a new one. Rows ask
// this while they are being constructed, so m_editing and m_destination must be set before the
// first row is added, as the initializer list does.
bool SmartSetEditor::isServerSmartSet() const
{
    if (m_editing)
        return m_editing->type() == SourceItemTypeServerSmartSet;
    return m_destination && (m_destination->type() == 101 || m_destination->type() == 121);
}

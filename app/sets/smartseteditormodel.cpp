/*
 * Supplies the criteria menu of the smart-set editor, checks the title and rules that were
 * entered, and writes the result into the source list. The functions keep no state of their own;
 * their effects land in the set tree and in the shared SmartGroupController. warning() chains the
 * checks and hands back the first message it gets, so an empty string is the go-ahead for save().
 * save() repeats none of these checks, so a caller runs warning() first with the same title, rules
 * and destination.
 */
#include "sets/smartseteditormodel.h"

#include "additions/localization.h"
#include "sets/smartgroupcontroller.h"

namespace SmartSetEditorModel {

namespace {

// The value is read as numbers separated by spaces. A piece that is not a number converts to 0, so
// "0 x" counts as nothing chosen and "0 12" as chosen.
bool hasNumbers(const QVariant &value)
{
    for (const QString &piece : value.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (piece.toUInt() != 0)
            return true;
    return false;
}

} // namespace

QList<CriteriaItem> baseCriteriaItems(bool server)
{
    QList<CriteriaItem> items = {
        {0, "Name"}, {1, "PostScript Name"}, {4, "Family"}, {5, "Style"}, {3, "Path"},
        {6, "Copyright"}, {7, "Version"}, {8, "Trademark"}, {9, "Manufacturer"}, {11, "Designer"},
        {12, "Description"}, {10, "Comment"}, {-1, nullptr}, {100, "Activated"},
        {101, "In Conflict"}, {102, "In System Folder"}, {105, "System Font"}, {-1, nullptr},
        {200, "Format"}, {300, "Vendor"}, {400, "Rating"}, {600, "Label"}, {900, "Embedding"},
        {-1, nullptr}, {500, "Contained in"}, {501, "Not contained in"}, {-1, nullptr},
        {700, "Activation Count"}, {701, "Last Activated"}, {702, "Last Activated Fonts"},
        {800, "Import Date"}, {801, "Last Imported Fonts"}};
    if (!server)
        items += {{-1, nullptr}, {1000, "Usage"}, {1001, "Theme"}, {1002, "Category"}};
    items += {{-1, nullptr}, {1100, "Language"}, {-1, nullptr}, {1200, "OpenType Features"}};
    if (server) {
        items.removeIf([](const CriteriaItem &item) {
            switch (item.tag) {
            case 3: case 700: case 701: case 702: case 800: case 801: case 101: case 105:
            case 102: case 400: case 600: case 500: case 501:
                return true;
            default:
                return false;
            }
        });
        items += {{-1, nullptr}, {1400, "Is Downloaded"}};
    }
    // Taking out criteria can leave separators side by side: on a server, the three after
    // "Embedding" shrink to one. Walking from the end keeps the indexes still to be visited valid
    // while items are removed.
    for (qsizetype i = items.size() - 1; i > 0; --i)
        if (items[i].tag < 0 && items[i - 1].tag < 0)
            items.removeAt(i);
    // This separator comes after the clean-up pass, which is fine because the list ends with
    // "OpenType Features" and not with a separator.
    if (!server)
        items += {{-1, nullptr}, {1300, "Nimbrel"}};
    return items;
}

bool isSingleUse(int base)
{
    switch (base) {
    case 100: case 101: case 102: case 105: case 106: case 702: case 801: case 900: case 1300:
    case 1400:
        return true;
    default:
        return false;
    }
}

int neededHeightForBaseCriteria(int base)
{
    return (base >= 1000 && base <= 1002) || base == 1100 || base == 1200 ? kListRowHeight
                                                                          : kRowHeight;
}

QString ruleWarning(const SmartGroupRuleDicts &rules)
{
    // A missing key reads as 0 or as empty text, so a rule without "BaseCriteria" is checked like
    // a name rule.
    for (const SmartGroupRuleDict &rule : rules) {
        const int base = rule.value(QStringLiteral("BaseCriteria")).toInt();
        const int sub = rule.value(QStringLiteral("SubCriteria")).toInt();
        const QVariant value = rule.value(QStringLiteral("Value"));
        const QString text = value.toString();
        // Just the two ends of the star scale are refused: less than 0 and greater than 5. Less
        // than 1 or greater than 4 passes.
        if (base == 400 && sub == 3 && value.toInt() == 0)
            return localizedString("The rule \"Rating is less than zero stars\" you created makes no sense. Please change it.");
        if (base == 400 && sub == 2 && value.toInt() == 5)
            return localizedString("The rule \"Rating is greater than 5 stars\" you created makes no sense. Please change it.");
        if (base == 500 && value.toLongLong() == 0)
            return localizedString("Please select a Set, Smart Set or Folder for the rule \"Contained in\".");
        if (base == 501 && value.toLongLong() == 0)
            return localizedString("Please select a Set, Smart Set or Folder for the rule \"Not contained in\".");
        // Sub-criteria 0 and 1 may stand with an empty text; from 2 on, a text criterion needs
        // one.
        if (base <= 99 && text.isEmpty() && sub >= 2)
            return localizedString("One or more necessary fields are empty. Please check the specified rules again.");
        if ((base == 701 || base == 800) && sub < 4 && text.isEmpty())
            return localizedString("Please enter a valid date.");
        if (base == 1100 && !hasNumbers(value))
            return localizedString("Please select at least one language.");
        // Sub-criterion 0 compares the selection exactly, so it passes here with nothing selected;
        // "all of" (6) and "none of" (7) need at least one number.
        if (base >= 1000 && base <= 1002 && (sub == 6 || sub == 7) && !hasNumbers(value))
            return localizedString("Please select at least one classification.");
        if (base == 1200 && text.isEmpty())
            return localizedString("Please select at least one OpenType feature.");
    }
    return {};
}

QString titleWarning(const QString &title, const SourceItem &destination, const FontSet *editing)
{
    if (title.isEmpty())
        return localizedString("The title can't be empty.");
    // The destination already holds the set being edited, so its own title would be reported as in
    // use. Ignoring case lets "serif" be renamed to "Serif".
    const bool keepsOwnTitle = editing && editing->title().compare(title, Qt::CaseInsensitive) == 0;
    if (destination.titleIsInUse(title) && !keepsOwnTitle)
        return localizedString("The title for this Smart Set is already in use.");
    return {};
}

QString warning(const QString &title, const SmartGroupRuleDicts &rules,
                const SourceItem &destination, const FontSet *editing)
{
    QString text = titleWarning(title, destination, editing);
    if (text.isEmpty())
        text = ruleWarning(rules);
    // The loop search comes last, so it gets rules whose references to other sets have already
    // been checked for 0.
    if (text.isEmpty() && SmartGroupController::sharedController().endlessLoppForSmartGroupRules(rules))
        text = localizedString("This Smart Set is already part of a rule of a Smart Set you selected as rule, which would result in an endless loop. Please review the rules.");
    return text;
}

FontSet::Ptr save(const QString &title, const SmartGroupRuleDicts &rules, bool mustMatchAll,
                  SourceItem &destination, const FontSet::Ptr &editing)
{
    FontSet::Ptr set = editing;
    if (!set) {
        set = FontSet::smartSetWithTitle(title, &destination);
        // The rules go in before the set joins the destination, so the tree does not receive a
        // smart set without rules.
        set->setSmartGroupRules(rules, title, mustMatchAll, false);
        destination.addSubSet(set);
    } else {
        set->setSmartGroupRules(rules, title, mustMatchAll, false);
    }
    // The refresh has to follow the change to see the new rules. It is not limited to this set,
    // because other smart sets can refer to it with "Contained in" and "Not contained in".
    SmartGroupController::sharedController().refreshSmartGroups();
    return set;
}

} // namespace SmartSetEditorModel

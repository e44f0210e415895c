/*
 * Presents the query controller's ignore list as table rows and turns edits into a new list for
 * the controller. The model holds no rules itself: rules() asks the controller again at each call,
 * so a row number is good only until the next change or sort. An edit alters a copy of the list
 * and passes it to store(), which hands it back, has it written to the database and sorts again.
 * The last row has no rule behind it; its choice is read from and saved to a user default.
 */
#include "activation/fontrequestrulesmodel.h"

#include "library/collectionadditions.h"
#include "additions/localization.h"
#include "platform/workspace.h"
#include "additions/userdefaults.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>

#include <algorithm>

namespace {

// True means allow, the opposite sense of a rule's "ignore" value, so saveRule and data negate it.
const QString kAllowOther = QStringLiteral("fontRequestsAllowOther");

// The localized word for any becomes an empty string, which keeps stored rules independent of the
// interface language. Spaces around the text are dropped first, so " Mail " and "Mail" count as
// the same application.
QString anyToEmpty(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed == localizedString("any") ? QString() : trimmed;
}

// The compare functions that sort uses take a QVariantMap, so each rule is copied into one under
// the same keys.
QVariantMap asMap(const FontQueryController::Rule &rule)
{
    QVariantMap map;
    for (auto it = rule.cbegin(); it != rule.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Each "%@" in turn takes the next text.
QString fillPlaceholders(QString text, const QStringList &values)
{
    qsizetype from = 0;
    for (const QString &value : values) {
        const qsizetype at = text.indexOf(QLatin1String("%@"), from);
        if (at < 0)
            break;
        text.replace(at, 2, value);
        // The search resumes behind the inserted text, so a value that itself contains "%@" is not
        // filled again. With "a %@ b %@" and the values "X%@" and "Y", the first insertion at 2
        // moves the start to 5, and "Y" lands in the second placeholder of the original text.
        from = at + value.size();
    }
    return text;
}

} // namespace

FontRequestRulesModel::FontRequestRulesModel(QObject *parent) : QAbstractTableModel(parent)
{
}

QList<FontQueryController::Rule> FontRequestRulesModel::rules() const
{
    return FontQueryController::sharedController().ignoreList();
}

// Replaces the whole list, in memory and in the database. Rows may move in the sort that follows,
// so callers must not go on using their old row numbers.
void FontRequestRulesModel::store(const QList<FontQueryController::Rule> &rules)
{
    beginResetModel();
    FontQueryController &controller = FontQueryController::sharedController();
    controller.setIgnoreList(rules);
    controller.writeRulesToDatabase();
    endResetModel();
    // Runs after the reset has ended because sort sends its own layout signals. m_sortColumn is
    // never ActiveColumn, so this call does not return early.
    sort(m_sortColumn, m_sortOrder);
}

// An empty reset is enough to refresh the views, since each read fetches the rules and the
// preference anew.
void FontRequestRulesModel::reload()
{
    beginResetModel();
    endResetModel();
}

QString FontRequestRulesModel::saveRule(int row, const QString &appText, const QString &fontText,
                                        bool ignore, bool adding)
{
    QList<FontQueryController::Rule> list = rules();
    // "All Others" has no entry in the list, so only its preference is written and the two texts
    // are ignored. When adding, row is not looked at, even if it equals the rule count.
    if (!adding && isAllOthers(row)) {
        UserDefaults::standardUserDefaults().setBool(!ignore, kAllowOther);
        reload();
        return {};
    }
    const QString app = anyToEmpty(appText), font = anyToEmpty(fontText);
    if (app.isEmpty() && font.isEmpty())
        return localizedString("Application and font can't be \"any\" at the same time.");
    // Two rules clash when application and font match, whatever their "ignore" and "active"
    // values: an allow rule for the same pair is refused beside an ignore rule. The edited row is
    // left out, so a rule can be saved over itself.
    for (int i = 0; i < list.size(); ++i)
        if ((adding || i != row) && list.at(i).value(QStringLiteral("app")) == app
            && list.at(i).value(QStringLiteral("font")) == font)
            return fillPlaceholders(
                localizedString("There is already a rule for \"%@\" with the font \"%@\"."),
                {appText, fontText});
    FontQueryController::Rule rule{{QStringLiteral("ignore"), ignore ? QStringLiteral("1") : QStringLiteral("0")},
                                   {QStringLiteral("app"), app},
                                   {QStringLiteral("font"), font},
                                   {QStringLiteral("active"), QStringLiteral("1")}};
    // An edited rule keeps its check mark, while an added one starts active. An edit whose row
    // lies outside the list is appended as a new rule.
    if (!adding && row >= 0 && row < list.size()) {
        rule.insert(QStringLiteral("active"), list.at(row).value(QStringLiteral("active")));
        list[row] = rule;
    } else {
        list.append(rule);
    }
    store(list);
    return {};
}

void FontRequestRulesModel::removeRules(QList<int> rows)
{
    QList<FontQueryController::Rule> list = rules();
    // Highest rows go first so that a removal does not shift the rows still to come, and sorting
    // also puts duplicates side by side for unique. Rows 1, 3, 1 become 3, 1. The "All Others" row
    // equals the list size and fails the range check below.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : std::as_const(rows))
        if (row >= 0 && row < list.size())
            list.removeAt(row);
    store(list);
}

int FontRequestRulesModel::rowCount(const QModelIndex &parent) const
{
    // A table has no children, hence 0 below a valid parent. The extra row is "All Others", so the
    // table has one row even without rules.
    return parent.isValid() ? 0 : int(rules().size()) + 1;
}

int FontRequestRulesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant FontRequestRulesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QList<FontQueryController::Rule> list = rules();
    // Decided first because "All Others" takes its choice from the preference. For a row beyond
    // the list, list.value() answers an empty rule, which reads as inactive and allowing.
    const bool others = isAllOthers(index.row());
    const bool ignore = others ? !UserDefaults::standardUserDefaults().boolForKey(kAllowOther)
                               : list.value(index.row()).value(QStringLiteral("ignore")) == QLatin1String("1");
    // "All Others" is shown checked at all times; flags() gives it no user check box and setData
    // refuses it.
    if (role == Qt::CheckStateRole && index.column() == ActiveColumn)
        return others || list.value(index.row()).value(QStringLiteral("active")) == QLatin1String("1")
                   ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::ForegroundRole)
        return QBrush(ignore ? QColor::fromRgbF(0.537f, 0.075f, 0.082f)
                             : QColor::fromRgbF(0.137f, 0.431f, 0.145f));
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case AppColumn:
    case FontColumn: {
        if (others)
            return localizedString("All Others");
        const QString value = list.value(index.row()).value(index.column() == AppColumn ? QStringLiteral("app")
                                                                                      : QStringLiteral("font"));
        if (value.isEmpty())
            return localizedString("any");
        // Changes the displayed text only; the rule itself keeps "Photoshop".
        return index.column() == AppColumn && value == QLatin1String("Photoshop")
                   ? QStringLiteral("Photoshop CS & CS2") : value;
    }
    case RuleColumn:
        return ignore ? localizedString("Ignore Requests") : localizedString("Allow Requests");
    default:
        return {};
    }
}

QVariant FontRequestRulesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"Active", "Application", "Font", "Rule"};
    return section >= 0 && section < 4 ? localizedString(titles[section]) : QVariant();
}

bool FontRequestRulesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The check box is the one thing edited in place; the other columns change through saveRule.
    if (role != Qt::CheckStateRole || index.column() != ActiveColumn || isAllOthers(index.row()))
        return false;
    QList<FontQueryController::Rule> list = rules();
    if (index.row() < 0 || index.row() >= list.size())
        return false;
    list[index.row()].insert(QStringLiteral("active"),
                             value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    // No dataChanged is needed, because store resets the model.
    store(list);
    return true;
}

Qt::ItemFlags FontRequestRulesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ActiveColumn && !isAllOthers(index.row()))
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Reorders the controller's own list, so the sorted order is also the order in which rows are
// numbered afterwards. "All Others" is not part of that list and stays last.
void FontRequestRulesModel::sort(int column, Qt::SortOrder order)
{
    if (column == ActiveColumn)
        return; // the check boxes do not sort
    m_sortColumn = column;
    m_sortOrder = order;
    const bool ascending = order == Qt::AscendingOrder;
    // RuleColumn and FontColumn have their own comparisons; other columns fall back to the
    // application name.
    int (*compare)(const QVariantMap &, const QVariantMap &) =
        column == FontColumn ? (ascending ? compareAscUsingFontKey : compareDescUsingFontKey)
        : column == RuleColumn ? (ascending ? compareAscUsingIgnoreKey : compareDescUsingIgnoreKey)
                               : (ascending ? compareAscUsingAppKey : compareDescUsingAppKey);
    QList<FontQueryController::Rule> list = rules();
    // A stable sort keeps rules with equal keys in their previous order, so sorting by font and
    // then by application leaves each application's rules ordered by font.
    std::stable_sort(list.begin(), list.end(), [compare](const auto &a, const auto &b) {
        return compare(asMap(a), asMap(b)) < 0;
    });
    emit layoutAboutToBeChanged();
    FontQueryController::sharedController().setIgnoreList(list);
    emit layoutChanged();
}

// A desktop file is handled before the executable check, so it need not be executable. One that
// cannot be read gives an empty name.
QString FontRequestRulesModel::applicationNameForPath(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    Workspace::DesktopEntry entry;
    if (path.endsWith(QLatin1String(".desktop")))
        return Workspace::readDesktopEntry(path, info.completeBaseName(), &entry) ? entry.name : QString();
    if (!info.isExecutable())
        return {};
    // Requests name their program as its desktop entry does.
    const QString program = info.canonicalFilePath();
    // Both sides are compared as canonical paths, so a program reached through a symbolic link
    // still matches. An entry whose file does not exist yields an empty path and cannot match. The
    // first match wins.
    for (const Workspace::DesktopEntry &candidate : Workspace::desktopEntries())
        if (!candidate.name.isEmpty() && !candidate.executable.isEmpty()
            && QFileInfo(candidate.executable).canonicalFilePath() == program)
            return candidate.name;
    return info.fileName();
}

// Sorting, searching and grouping of the library list.
#include "browser/librarycontroller.h"

#include "additions/stringadditions.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "shell/userdefaults.h"

#include <algorithm>
#include <vector>

namespace {

constexpr quint64 kSignBit = quint64(1) << 63;

// Signed values as unsigned ones of the same order.
quint64 orderedSigned(qint64 value)
{
    return quint64(value) ^ kSignBit;
}

bool isNotDownloadedFromServer(const FontBaseContainer &row)
{
    if (row.type() == FontObjectTypeContainer)
        return static_cast<const FontContainer &>(row).isNotDownloadedFromServer();
    if (row.fonts().isEmpty())
        return false;
    for (const FontPtr &face : row.fonts())
        if (!face->isNotDownloadedFromServer())
            return false;
    return true;
}

quint64 truncatedToDay(qint64 value, qint64 mixed)
{
    if (value == mixed || value < 0)
        return quint64(value);
    return quint64((value / 86400) * 86400);
}

// The key of a row in ascending order of the mode's usual direction (the one that shows
// when the direction flag is off).
quint64 rankForRow(const FontBaseContainer &row, LibraryController::SortMode mode)
{
    const auto *container =
        row.type() == FontObjectTypeContainer ? static_cast<const FontContainer *>(&row) : nullptr;
    switch (mode) {
    case LibraryController::SortStatus: {
        qint64 key = row.stateForContainerActivity();
        if (isNotDownloadedFromServer(row))
            key -= 10;
        else if (key == 0) // no state maps to -2, so this keeps equal keys equal
            key = -2;
        return ~orderedSigned(key); // higher first
    }
    case LibraryController::SortRating:
        return ~orderedSigned(row.rating());
    case LibraryController::SortFormat:
        return orderedSigned(row.formatTypeSortID());
    case LibraryController::SortShortFormat:
        return orderedSigned(row.shortFormatTypeSortID());
    case LibraryController::SortImportDate:
        return ~(container ? container->truncatedImportDate() : truncatedToDay(row.importDate(), -1));
    case LibraryController::SortLastActivation:
        return ~(container ? quint64(container->truncatedLastActivated())
                           : truncatedToDay(row.lastActivated(), -2));
    case LibraryController::SortActivationCount:
        return quint64(row.activationCount());
    case LibraryController::SortText:
        break;
    }
    return 0;
}

} // namespace

FontBaseContainerPtr LibraryController::groupingRow(FontList &faces, int kind,
                                                   bool countInFamilyTitle)
{
    // The row sorts its faces by insertion, which is quadratic on large families unless they
    // come in order already. Most families have one face: no sort, and no copy of the list.
    if (faces.size() > 1)
        std::stable_sort(faces.begin(), faces.end(), [](const FontPtr &a, const FontPtr &b) {
        // Font::compare() collates the full names; the same name needs no collation.
        if (a->_isBroken() == b->_isBroken() && !a->fullName().isEmpty() && a->fullName() == b->fullName())
            return false;
        return a->compare(*b) < 0;
    });
    return FontBaseContainer::baseContainerWithFonts(faces, kind, countInFamilyTitle);
}

LibraryController::SortMode LibraryController::sortModeForSelector(const QString &selector)
{
    static const QHash<QString, SortMode> modes{
        {QStringLiteral("formatName"), SortFormat},
        {QStringLiteral("formatNameShort"), SortShortFormat},
        {QStringLiteral("status"), SortStatus},
        {QStringLiteral("rating"), SortRating},
        {QStringLiteral("importDateAsString"), SortImportDate},
        {QStringLiteral("lastActivated"), SortLastActivation},
        {QStringLiteral("activationCount"), SortActivationCount}};
    return modes.value(selector, SortText);
}

namespace {

// A row's keys copied out once, so the sort compares integers held side by side.
struct SortEntry {
    quint64 rank;
    quint64 rep;
    quint64 rep2;
    const FontBaseContainer *row;
    qsizetype position;
};

// The order of compareUsingInteger(), with the text and title collation skipped where the
// texts are the same: clones and families of one name meet there all the time.
int textOrder(const SortEntry &a, const SortEntry &b)
{
    if (a.rep != b.rep)
        return a.rep < b.rep ? -1 : 1;
    if (a.rep != 0) {
        if (a.rep2 != b.rep2)
            return a.rep2 < b.rep2 ? -1 : 1;
        const QString &textA = a.row->currentCompareString();
        const QString &textB = b.row->currentCompareString();
        if (a.rep2 != 0 && textA != textB)
            if (const int order = compareNumerically(textA, textB))
                return order;
    }
    // FontContainer::compare(): the title, then the higher container id first.
    if (a.row->type() == FontObjectTypeContainer && b.row->type() == FontObjectTypeContainer
        && a.row->title() == b.row->title() && a.row->containerID() != b.row->containerID())
        return a.row->containerID() > b.row->containerID() ? -1 : 1;
    return a.row->compare(*b.row);
}

} // namespace

void LibraryController::sort()
{
    const SortMode mode = sortModeForSelector(m_sortSelector);
    const QString identifier = mode == SortText ? m_sortSelector : QStringLiteral("main");
    std::vector<SortEntry> entries;
    entries.reserve(size_t(m_rows.size()));
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        FontBaseContainer &row = *m_rows.at(i);
        row.prepareForComparingWithIdentifier(row.sortableValueForColumnIdentifier(identifier));
        entries.push_back({mode == SortText ? 0 : rankForRow(row, mode), row.fourcharStringRep(),
                           row.fourcharStringRep2(), &row, i});
    }
    // First the integers alone; then only runs of equal keys need the texts and titles.
    const bool descending = m_sortDescending && mode != SortText;
    const auto keysLess = [descending](const SortEntry &a, const SortEntry &b) {
        if (a.rank != b.rank)
            return descending ? a.rank > b.rank : a.rank < b.rank;
        if (a.rep != b.rep)
            return a.rep < b.rep;
        return a.rep2 < b.rep2;
    };
    std::stable_sort(entries.begin(), entries.end(), keysLess);
    for (auto run = entries.begin(); run != entries.end();) {
        const auto end = std::find_if(run + 1, entries.end(), [&](const SortEntry &entry) {
            return keysLess(*run, entry);
        });
        if (end - run > 1) // ties by title, never reversed
            std::stable_sort(run, end, [](const SortEntry &a, const SortEntry &b) { return textOrder(a, b) < 0; });
        run = end;
    }
    if (mode == SortText && m_sortDescending)
        std::reverse(entries.begin(), entries.end());
    QList<FontBaseContainerPtr> sorted;
    sorted.reserve(m_rows.size());
    for (const SortEntry &entry : entries)
        sorted.append(std::move(m_rows[entry.position]));
    m_rows = std::move(sorted);
}

void LibraryController::sortEntriesWithSelector(const QString &selector, bool descending)
{
    if (!selector.isEmpty()) {
        m_sortSelector = selector;
        m_sortDescending = descending;
    }
    beginResetModel();
    sort();
    m_selection.clear();
    invalidateIndex();
    endResetModel();
    loadSelectionState();
}

void LibraryController::didClickTableColumn(const QString &identifier)
{
    if (identifier == QLatin1String("store"))
        return;
    m_sortDescending = !m_sortDescending;
    if (identifier != m_sortSelector) {
        m_sortDescending = false;
        m_sortSelector = identifier;
        if (m_source)
            m_source->setSelectedColumnIdentifier(identifier);
    }
    if (m_source)
        m_source->setSortDescending(m_sortDescending);
    sortEntriesWithSelector(QString(), m_sortDescending);
}

// --- Searching ---

QString LibraryController::searchSelectorForTag(int tag)
{
    static const char *const selectors[] = {
        "fullName", "psName",    "family",  "uniqueName", "path",      "description_", "designer",
        "manufacturer", "trademark", "comment", "copyright", "vendorName", "_allClassificationDescription"};
    return QString::fromLatin1(tag >= 1 && tag <= 12 ? selectors[tag] : selectors[0]);
}

void LibraryController::changeSearchMode(int tag)
{
    UserDefaults::standardUserDefaults().setInteger(tag, QStringLiteral("SearchMenuSelectedTag"));
    m_searchSelector = searchSelectorForTag(tag);
    if (!m_searchText.isEmpty())
        search();
}

namespace {

// Whether every row that matches `words` also matches `former`: each former word lies
// within one of the new ones.
bool narrows(const QSet<QString> &words, const QSet<QString> &former)
{
    for (const QString &old : former) {
        if (old.isEmpty())
            continue;
        const bool within = std::any_of(words.cbegin(), words.cend(), [&old](const QString &word) {
            return word.contains(old, Qt::CaseInsensitive);
        });
        if (!within)
            return false;
    }
    return true;
}

} // namespace

void LibraryController::setSearchText(const QString &text)
{
    const std::optional<QSet<QString>> words = preparedSearchStringSet(text);
    m_narrowSearch = m_lastMatchesValid && m_lastWords && words && text != m_searchText
                     && m_lastSelector == m_searchSelector && narrows(*words, *m_lastWords);
    m_searchText = text;
    search();
    m_narrowSearch = false;
}

void LibraryController::search()
{
    beginResetModel();
    rebuildRows(preparedSearchStringSet(m_searchText));
    sort();
    m_selection.clear();
    invalidateIndex();
    endResetModel();
    loadSelectionState();
    refreshNumberOfContainersAndFonts();
    refreshStatusbar();
}

void LibraryController::setFamiliesViewType()
{
    // search() restores the remembered selection in the new grouping.
    search();
}

void LibraryController::setGroupOpenTypeFonts()
{
    search();
}

void LibraryController::rebuildRows(const std::optional<QSet<QString>> &words)
{
    m_rows.clear();
    m_expanded.clear();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool familyView = defaults.boolForKey(QStringLiteral("familyView"));
    const bool openTypeView = defaults.boolForKey(QStringLiteral("openTypeView"));
    const bool countInFamilyTitle = defaults.boolForKey(QStringLiteral("familyViewCount"));
    const bool filtered = words && !words->isEmpty();
    const auto containerMatches = [&](const FontContainer &container) {
        return !filtered || container.containerOrFontContainsAllStrings(*words, m_searchSelector);
    };

    if (familyView) {
        m_lastMatchesValid = false;
        std::optional<SmartGroupRuleList> rules;
        bool matchesAll = false;
        if (m_sourceType == SourceItemTypeSmartSet) {
            if (auto set = std::dynamic_pointer_cast<FontSet>(m_source)) {
                rules = SmartGroupController::sharedController().smartGroupRulesFromSmartGroup(*set);
                matchesAll = set->smartGroupMustMatchAllCriterias();
            }
        }
        const bool withoutBroken = hideBroken();
        QHash<QString, qsizetype> familyIndex;
        QList<FontList> families;
        for (const FontContainerPtr &container : std::as_const(m_backup)) {
            for (const FontPtr &face : withoutBroken ? container->nonBrokenFonts() : container->fonts()) {
                if (filtered
                    && !containsAllStringsInSet(face->sortableValueForColumnIdentifier(m_searchSelector),
                                                *words))
                    continue;
                if (rules && !SmartGroupController::fontMatchesAll(*face, *container, matchesAll, *rules))
                    continue;
                const QString family = face->family();
                if (family.isEmpty())
                    continue;
                auto it = familyIndex.find(family);
                if (it == familyIndex.end()) {
                    it = familyIndex.insert(family, families.size());
                    families.append(FontList());
                }
                families[*it].append(face);
            }
        }
        m_rows.reserve(families.size());
        for (FontList &faces : families)
            m_rows.append(groupingRow(faces, BaseContainerTypeFamily, countInFamilyTitle));
        return;
    }

    // The containers that match, in source order; a narrowing keystroke looks only at the
    // ones the last search kept.
    FontContainerList matches;
    if (!filtered) {
        matches = m_backup;
        m_lastMatchesValid = false;
    } else {
        const FontContainerList &candidates = m_narrowSearch ? m_lastMatches : m_backup;
        for (const FontContainerPtr &container : candidates)
            if (containerMatches(*container))
                matches.append(container);
        m_lastMatches = matches;
        m_lastWords = words;
        m_lastSelector = m_searchSelector;
        m_lastMatchesValid = true;
    }

    if (!openTypeView) {
        m_rows = QList<FontBaseContainerPtr>(matches.cbegin(), matches.cend());
        return;
    }

    // OpenType grouping: one row per Windows family; formats that hold whole families on
    // their own stay single rows.
    QHash<QString, qsizetype> groupIndex;
    QList<FontContainerList> groups;
    QList<qsizetype> rowForGroup;
    for (const FontContainerPtr &container : std::as_const(matches)) {
        const int format = container->formatType();
        const QString &family = container->windowsFamily();
        if (format == kFormatPostScriptMac || format == kFormatDataForkSuitcase
            || format == kFormatTrueTypeCollection || family.isEmpty()) {
            m_rows.append(container);
            continue;
        }
        auto it = groupIndex.find(family);
        if (it == groupIndex.end()) {
            it = groupIndex.insert(family, groups.size());
            groups.append(FontContainerList());
            rowForGroup.append(m_rows.size());
            m_rows.append(container);
        }
        groups[*it].append(container);
    }
    for (qsizetype group = 0; group < groups.size(); ++group) {
        const FontContainerList &members = groups.at(group);
        if (members.size() < 2)
            continue;
        FontList faces;
        for (const FontContainerPtr &container : members)
            faces.append(container->fonts());
        m_rows[rowForGroup.at(group)] = groupingRow(faces, BaseContainerTypeWindowsFamily, countInFamilyTitle);
    }
}

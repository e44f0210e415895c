// The list's order as the column titles set it: which comparison a column sorts by, and a
// click on a title.
#include "browser/librarycontroller.h"

#include <QHash>
#include <QScopedValueRollback>

// The table is built on the first call and reused after that. A selector it lacks falls back to
// SortText, so a new column sorts as text until it gets a row here.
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

void LibraryController::sortEntriesWithSelector(const QString &selector, bool descending)
{
    settleRememberedSelection();
    m_allRowsSorted.clear();
    m_allRowsFlags = {};
    m_allRowsTally.reset();
    // An empty selector keeps the stored column and direction, and `descending` is then ignored.
    if (!selector.isEmpty()) {
        m_sortSelector = selector;
        m_sortDescending = descending;
    }
    beginResetModel();
    sort();
    clearSelectionRows();
    invalidateIndex();
    endResetModel();
    loadSelectionState();
}

void LibraryController::didClickTableColumn(const QString &identifier)
{
    if (identifier == QLatin1String("store"))
        return;
    // The flip comes first and a change of column undoes it: "rating" clicked twice from another
    // column sorts ascending, then descending, and "status" after that ascending again.
    m_sortDescending = !m_sortDescending;
    if (identifier != m_sortSelector) {
        m_sortDescending = false;
        m_sortSelector = identifier;
        if (m_source)
            m_source->setSelectedColumnIdentifier(identifier);
    }
    if (m_source)
        m_source->setSortDescending(m_sortDescending);
    // Holds the flag for the whole re-sort and puts its earlier value back on return.
    const QScopedValueRollback reordering(m_reorderingRows, true);
    sortEntriesWithSelector(QString(), m_sortDescending);
}

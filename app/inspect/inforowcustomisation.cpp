/*
 * Edits a list of row descriptions, each a map of selector, title, visibility and a required flag,
 * as a working copy that lives from begin() to accept() or cancel(). begin() loads the stored list
 * and adjusts it, toggleVisibility() and applyOrder() change only that copy, and accept() writes
 * it back to the preferences. Lookups by row index give an empty string or false when the index is
 * out of range. registerDefaults() supplies the list that reset() returns to.
 */
#include "inspect/inforowcustomisation.h"

#include "additions/userdefaults.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

const QString kSelector = QStringLiteral("selector");
const QString kTitle = QStringLiteral("title");
const QString kVisible = QStringLiteral("visible");
const QString kRequired = QStringLiteral("required");

QVariantMap rowDescription(const QString &selector, const QString &title, bool visible,
                           bool required = false)
{
    return {{kSelector, selector}, {kTitle, title}, {kVisible, visible}, {kRequired, required}};
}

} // namespace

// Rows that pass true as the last argument, such as "path", can't be switched off, because
// toggleVisibility() refuses them. For the others the flag before it is only the starting state.
QVariantList InfoRowCustomisation::defaultRows()
{
    return {
        rowDescription(QStringLiteral("fontIdAsString"), QStringLiteral("Font ID"), false),
        rowDescription(QStringLiteral("fullName"), QStringLiteral("Name"), true, true),
        rowDescription(QStringLiteral("style"), QStringLiteral("Style"), true),
        rowDescription(QStringLiteral("family"), QStringLiteral("Family"), true),
        rowDescription(QStringLiteral("formatName"), QStringLiteral("Kind"), true, true),
        rowDescription(QStringLiteral("version"), QStringLiteral("Version"), true),
        rowDescription(QStringLiteral("rating"), QStringLiteral("Rating"), true),
        rowDescription(QStringLiteral("label"), QStringLiteral("Label"), true),
        rowDescription(QStringLiteral("designer"), QStringLiteral("Designer"), false),
        rowDescription(QStringLiteral("manufacturer"), QStringLiteral("Manufacturer"), true),
        rowDescription(QStringLiteral("copyright"), QStringLiteral("Copyright"), false),
        rowDescription(QStringLiteral("containedIn"), QStringLiteral("Contained In"), true),
        rowDescription(QStringLiteral("activationCount"), QStringLiteral("Activated"), true),
        rowDescription(QStringLiteral("lastActivated"), QStringLiteral("Last Activated"), false),
        rowDescription(QStringLiteral("importDate"), QStringLiteral("Import Date"), true),
        rowDescription(QStringLiteral("path"), QStringLiteral("Path"), true, true),
    };
}

void InfoRowCustomisation::registerDefaults(UserDefaults &defaults)
{
    defaults.registerDefaults({{preferenceKey(), defaultRows()}});
}

void InfoRowCustomisation::begin()
{
    m_rows = m_defaults.arrayForKey(preferenceKey());
    const auto idRow = std::find_if(m_rows.begin(), m_rows.end(), [](const QVariant &row) {
        return row.toMap().value(kSelector).toString() == QLatin1String("fontIdAsString");
    });
    // The id row may be absent, and erasing end() is undefined, so the search result is tested
    // first.
    if (idRow != m_rows.end())
        m_rows.erase(idRow);

    static const QList<QPair<QString, QString>> kOptional = {
        {QStringLiteral("taggingUsagesAsString"), QStringLiteral("Usages")},
        {QStringLiteral("taggingThemesAsString"), QStringLiteral("Themes")},
        {QStringLiteral("taggingCategoriesAsString"), QStringLiteral("Categories")},
        {QStringLiteral("supportedLanguages"), QStringLiteral("Languages")},
    };
    // One optional selector in the list is enough to skip the append, so a list saved with these
    // rows keeps its order and visibility and gains no duplicates.
    const bool anyOptional = std::any_of(m_rows.begin(), m_rows.end(), [](const QVariant &row) {
        const QString selector = row.toMap().value(kSelector).toString();
        return std::any_of(kOptional.begin(), kOptional.end(),
                           [&](const auto &optional) { return optional.first == selector; });
    });
    if (!anyOptional) {
        for (const auto &[selector, title] : kOptional)
            m_rows.append(rowDescription(selector, title, false));
    }
    // toMap() yields a copy, so the changed map has to be assigned back to the row. defaultRows()
    // holds the plain literal, hence the translation on opening; accept() then stores the
    // translated title with the rest.
    for (QVariant &row : m_rows) {
        QVariantMap map = row.toMap();
        if (map.value(kSelector).toString() == QLatin1String("rating")) {
            map.insert(kTitle, QCoreApplication::translate("InformationRow", "Rating"));
            row = map;
            break;
        }
    }
    m_open = true;
}

QString InfoRowCustomisation::selector(int row) const
{
    return m_rows.value(row).toMap().value(kSelector).toString();
}

bool InfoRowCustomisation::isVisible(int row) const
{
    return m_rows.value(row).toMap().value(kVisible).toBool();
}

bool InfoRowCustomisation::isRequired(int row) const
{
    return m_rows.value(row).toMap().value(kRequired).toBool();
}

bool InfoRowCustomisation::toggleVisibility(int row)
{
    // The range test has to come first: isRequired() answers false for an index out of range and
    // would let it through to at().
    if (row < 0 || row >= count() || isRequired(row))
        return false;
    QVariantMap map = m_rows.at(row).toMap();
    map.insert(kVisible, !map.value(kVisible).toBool());
    m_rows[row] = map;
    return true;
}

bool InfoRowCustomisation::applyOrder(const QList<int> &order)
{
    // A sorted permutation of n rows reads 0 to n-1, so {0, 0, 2} fails at position 1. The size
    // test then catches {0, 1} given for three rows, which would drop one. With both passed, every
    // at() below is in range, and {2, 0, 1} turns A, B, C into C, A, B.
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i)
            return false;
    if (sorted.size() != m_rows.size())
        return false;
    QVariantList reordered;
    for (int index : order)
        reordered.append(m_rows.at(index));
    m_rows = reordered;
    return true;
}

void InfoRowCustomisation::reset()
{
    // Takes the registered value, not the stored one, so the user's saved choices stay in the
    // preference until accept() replaces them.
    m_rows = m_defaults.initialValueForKey(preferenceKey()).toList();
}

void InfoRowCustomisation::accept()
{
    // cancel() and an earlier accept() leave m_rows empty; without this test a late call would
    // store an empty list over the user's rows.
    if (!m_open)
        return;
    m_defaults.setObject(m_rows, preferenceKey());
    m_defaults.synchronize();
    m_rows.clear();
    m_open = false;
}

void InfoRowCustomisation::cancel()
{
    m_rows.clear();
    m_open = false;
}

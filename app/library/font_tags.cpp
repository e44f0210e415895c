// Classification tags of a face: usages, themes and categories.

#include "library/font.h"

#include "library/fontcontainer.h"
#include "library/tagnames.h"

#include <algorithm>
#include <mutex>

namespace {

// Ids below this name the maker's tags; the user's own start here.
constexpr quint32 kFirstCustomTag = 10000;

// The cast turns negative numbers into very large ones, so they count as the user's: 9999 is the
// maker's, 10000 and -1 are not.
bool isVelmoraTag(int number) { return quint32(number) < kFirstCustomTag; }

std::mutex &lookupLock()
{
    // Built on first use, so the lock is ready even for a call made while other static objects are
    // still being set up.
    static std::mutex lock;
    return lock;
}

TagNames::Lookup &lookupFunction()
{
    static TagNames::Lookup lookup;
    return lookup;
}

// Must map kinds as Font::tagSet() does, including the fallback to usages, or a set would be
// written to another kind's column.
const char *columnForKind(int kind)
{
    switch (kind) {
    case Font::TagThemes: return "taggingThemes";
    case Font::TagCategories: return "taggingCategories";
    default: return "taggingUsages";
    }
}

} // namespace

void TagNames::setLookup(Lookup lookup)
{
    std::lock_guard guard(lookupLock());
    lookupFunction() = std::move(lookup);
}

QString TagNames::nameForNumber(int kind, int number)
{
    Lookup lookup;
    {
        // Only the copy is made under the lock. The lookup itself runs outside it, so it may be
        // slow or call back into TagNames without blocking on this lock.
        std::lock_guard guard(lookupLock());
        lookup = lookupFunction();
    }
    return lookup ? lookup(kind, number) : QString();
}

QSet<int> &Font::tagSet(int kind)
{
    switch (kind) {
    case TagThemes: return _taggingThemes;
    case TagCategories: return _taggingCategories;
    default: return _taggingUsages;
    }
}

// The cast is sound because the other overload only picks a member and changes nothing.
const QSet<int> &Font::tagSet(int kind) const { return const_cast<Font *>(this)->tagSet(kind); }

// Numbers without a name are left out, so the list can be shorter than the set. Sorting is needed
// because QSet has no fixed order.
QStringList Font::tagNames(int kind) const
{
    QStringList names;
    for (int number : tagSet(kind)) {
        const QString name = TagNames::nameForNumber(kind, number);
        if (!name.isEmpty())
            names.append(name);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QString Font::tagNamesAsString(int kind) const { return tagNames(kind).join(QStringLiteral(", ")); }

bool Font::isClassifiedWithNumber(int kind, int number) const
{
    // 0 stands for "not classified".
    if (number == 0)
        return tagSet(kind).isEmpty();
    return tagSet(kind).contains(number);
}

void Font::setIsTagged(int kind, bool tagged, int number, QString *updateQuery)
{
    if (isOnServer())
        return;
    QSet<int> &set = tagSet(kind);
    // Setting a state the face already has adds no statement.
    if (tagged == set.contains(number))
        return;
    if (tagged)
        set.insert(number);
    else
        set.remove(number);
    _appendTagsUpdateQuery(kind, updateQuery);
}

void Font::setIsTagged(int kind, bool tagged, const QSet<int> &numbers, QString *updateQuery)
{
    if (isOnServer())
        return;
    QSet<int> &set = tagSet(kind);
    // The copy lets a whole batch end in at most one statement: adding 2 and 3 to {1, 2} writes
    // {1, 2, 3} once, adding 1 and 2 writes nothing.
    const QSet<int> before = set;
    if (tagged)
        set.unite(numbers);
    else
        set.subtract(numbers);
    if (set != before)
        _appendTagsUpdateQuery(kind, updateQuery);
}

void Font::setIsTaggedWithVelmoraNumbers(int kind, const QList<int> &numbers,
                                         bool resetVelmoraTagsFirst, QString *updateQuery)
{
    if (isOnServer())
        return;
    QSet<int> &set = tagSet(kind);
    const QSet<int> before = set;
    // A null query keeps the reset from writing a statement of its own; the comparison below
    // covers both steps. From {5, 10001}, resetting and adding 5 ends where it began and writes
    // nothing, while adding 7 writes {7, 10001}.
    if (resetVelmoraTagsFirst)
        resetVelmoraTags(kind, nullptr);
    for (int number : numbers)
        set.insert(number);
    if (set != before)
        _appendTagsUpdateQuery(kind, updateQuery);
}

void Font::resetVelmoraTags(int kind, QString *updateQuery)
{
    QSet<int> &set = tagSet(kind);
    const qsizetype before = set.size();
    set.removeIf([](int number) { return isVelmoraTag(number); });
    // With a null query the set is still reduced, just not written.
    if (set.size() != before && updateQuery)
        _appendTagsUpdateQuery(kind, updateQuery);
}

void Font::resetCustomTags(int kind, QString *updateQuery)
{
    QSet<int> &set = tagSet(kind);
    const qsizetype before = set.size();
    // The counterpart of resetVelmoraTags(): only numbers below kFirstCustomTag remain.
    set.removeIf([](int number) { return !isVelmoraTag(number); });
    if (set.size() != before && updateQuery)
        _appendTagsUpdateQuery(kind, updateQuery);
}

// Writes the whole set of this kind rather than the difference, so it must run after the set was
// changed. An empty set clears the column.
void Font::_appendTagsUpdateQuery(int kind, QString *updateQuery) const
{
    if (!updateQuery)
        return;
    QStringList ids;
    for (int number : tagSet(kind))
        ids.append(QString::number(number));
    *updateQuery += QStringLiteral("UPDATE fonts SET %1 = '%2' WHERE %3;\n")
                        .arg(QLatin1String(columnForKind(kind)), ids.join(QLatin1Char(' ')),
                             SqlWhereQuery());
}

// Names follow the order usages, themes, categories; within a kind they are unsorted, unlike in
// tagNames().
QString Font::_allClassificationDescription() const
{
    QStringList names;
    for (int kind : {TagUsages, TagThemes, TagCategories})
        for (int number : tagSet(kind)) {
            const QString name = TagNames::nameForNumber(kind, number);
            if (!name.isEmpty())
                names.append(name);
        }
    return names.join(QLatin1Char(' '));
}

bool Font::isClassifiedWithBaseCriteria(int baseCriteria, int subCriteria,
                                        const QSet<int> &numbers) const
{
    static const QSet<int> none;
    // An unknown base criterion is treated as an empty set: 0 is then false, 6 is true only for
    // empty numbers, and 7 is always true.
    const QSet<int> *set = &none;
    bool known = true;
    switch (baseCriteria) {
    case 1000: set = &_taggingUsages; break;
    case 1001: set = &_taggingThemes; break;
    case 1002: set = &_taggingCategories; break;
    default: known = false; break;
    }
    // 0 asks for exactly these numbers, 6 for all of them, 7 for none of them. A face tagged {1,
    // 2, 3} asked about {1, 2} gives false, true and false. With empty numbers both 6 and 7 are
    // true.
    switch (subCriteria) {
    case 0:
        return known && *set == numbers;
    case 6:
        for (int number : numbers)
            if (!set->contains(number))
                return false;
        return true;
    case 7:
        for (int number : numbers)
            if (set->contains(number))
                return false;
        return true;
    default:
        return false;
    }
}

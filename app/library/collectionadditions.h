#pragma once

#include "library/libraryobject.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Collection operations used everywhere: collecting results over a list, adding without
// duplicates or nulls, and the questions a selection of library objects answers like one
// object. The duplicate-free helpers keep a hash index beside the order, so building a
// library-sized list stays linear.

// --- Selections of library objects ---

using LibrarySelection = QList<std::shared_ptr<LibraryObject>>;

// 1 when every element is active, 0 when none is (and for an empty selection), else -1.
// Stops asking as soon as the answer is -1. Null elements are skipped.
int stateForContainerActivity(const LibrarySelection &selection);
bool canActivateOrDeactivateContainedFonts(const LibrarySelection &selection);
// Some element is not wholly active and can be activated or deactivated.
bool canActivateContainedFonts(const LibrarySelection &selection);
// Some element is not a system font, is at least partly active and can be switched.
bool canDeactivateContainedFonts(const LibrarySelection &selection);
// The object type of a selection: FontObjectTypeSeveral.
int typeOfSelection(const LibrarySelection &selection);

// Removes every element that is a C (or derived from it), keeping the order of the rest.
template <typename C, typename T>
void removeObjectsWithKindOfClass(QList<std::shared_ptr<T>> &list)
{
    list.removeIf([](const std::shared_ptr<T> &element) {
        return dynamic_cast<const C *>(element.get()) != nullptr;
    });
}

// --- Null values ---

namespace CollectionDetail {

template <typename T>
struct Nullable
{
    using Value = T;
    static bool isNull(const T &) { return false; }
    static const T &value(const T &v) { return v; }
};

template <typename T>
struct Nullable<std::optional<T>>
{
    using Value = T;
    static bool isNull(const std::optional<T> &v) { return !v.has_value(); }
    static const T &value(const std::optional<T> &v) { return *v; }
};

template <typename T>
struct Nullable<std::shared_ptr<T>>
{
    using Value = std::shared_ptr<T>;
    static bool isNull(const std::shared_ptr<T> &v) { return !v; }
    static const Value &value(const Value &v) { return v; }
};

template <typename T>
struct Nullable<T *>
{
    using Value = T *;
    static bool isNull(T *v) { return v == nullptr; }
    static T *value(T *v) { return v; }
};

template <>
struct Nullable<QString>
{
    using Value = QString;
    static bool isNull(const QString &v) { return v.isNull(); }
    static const QString &value(const QString &v) { return v; }
};

template <>
struct Nullable<QVariant>
{
    using Value = QVariant;
    static bool isNull(const QVariant &v) { return !v.isValid() || v.isNull(); }
    static const QVariant &value(const QVariant &v) { return v; }
};

template <typename List, typename F>
using Result = std::decay_t<std::invoke_result_t<F, const typename List::value_type &>>;

} // namespace CollectionDetail

// Whether a value is null: an empty optional, a null pointer, a null QString, an invalid or
// null QVariant. Other values never are.
template <typename T>
bool isNullValue(const T &value)
{
    return CollectionDetail::Nullable<T>::isNull(value);
}

// --- An ordered list with a hash index ---

// The order of a list and the membership test of a set: appending without duplicates is
// O(1), so a list of 100k unique entries is built in linear time.
template <typename T>
class OrderedSet
{
public:
    OrderedSet() = default;
    explicit OrderedSet(const QList<T> &list) { addObjectsIfNotContained(list); }

    bool contains(const T &value) const { return m_index.contains(value); }
    // Appends the value unless it is null or already there; true when appended.
    bool addObjectIfNotContained(const T &value)
    {
        if (isNullValue(value) || m_index.contains(value))
            return false;
        m_index.insert(value);
        m_list.append(value);
        return true;
    }
    template <typename Collection>
    void addObjectsIfNotContained(const Collection &values)
    {
        for (const auto &value : values)
            addObjectIfNotContained(value);
    }
    // O(n): the order has to be searched.
    bool remove(const T &value)
    {
        if (!m_index.remove(value))
            return false;
        m_list.removeOne(value);
        return true;
    }
    void clear()
    {
        m_list.clear();
        m_index.clear();
    }

    const QList<T> &list() const { return m_list; }
    const QSet<T> &set() const { return m_index; }
    qsizetype size() const { return m_list.size(); }
    bool isEmpty() const { return m_list.isEmpty(); }
    auto begin() const { return m_list.cbegin(); }
    auto end() const { return m_list.cend(); }

private:
    QList<T> m_list;
    QSet<T> m_index;
};

// --- Lists ---

// The results of `selector` for each element, in element order, without null results.
// A selector answering std::optional<V> gives a list of V.
template <typename List, typename F>
auto resultsFromSelector(const List &list, F selector)
{
    using R = CollectionDetail::Result<List, F>;
    using Traits = CollectionDetail::Nullable<R>;
    QList<typename Traits::Value> results;
    results.reserve(list.size());
    for (const auto &element : list) {
        const R result = selector(element);
        if (!Traits::isNull(result))
            results.append(Traits::value(result));
    }
    return results;
}

// The same results without duplicates, in the order of their first appearance.
template <typename List, typename F>
auto uniqueResultsFromSelector(const List &list, F selector)
{
    using R = CollectionDetail::Result<List, F>;
    using Traits = CollectionDetail::Nullable<R>;
    OrderedSet<typename Traits::Value> results;
    for (const auto &element : list) {
        const R result = selector(element);
        if (!Traits::isNull(result))
            results.addObjectIfNotContained(Traits::value(result));
    }
    return results.list();
}

// Reverses the order in place.
template <typename T>
void reverse(QList<T> &list)
{
    const qsizetype count = list.size();
    for (qsizetype i = 0; i < count / 2; ++i)
        list.swapItemsAt(i, count - 1 - i);
}

template <typename T>
void addObjectIfNotNil(QList<T> &list, const T &value)
{
    if (!isNullValue(value))
        list.append(value);
}

template <typename T>
void addObjectIfNotNil(QSet<T> &set, const T &value)
{
    if (!isNullValue(value))
        set.insert(value);
}

// Appends unless null or already there. Searches the list, so O(n) for one call: code that
// adds many objects uses addObjectsIfNotContained, OrderedSet or the InSet variants.
template <typename T>
void addObjectIfNotContained(QList<T> &list, const T &value)
{
    if (!isNullValue(value) && !list.contains(value))
        list.append(value);
}

// Appends each value of the collection, in its order, unless null or already in the list
// (values repeated inside the collection are appended once). Hashes the list once: O(n + m).
template <typename T, typename Collection>
void addObjectsIfNotContained(QList<T> &list, const Collection &values)
{
    QSet<T> present(list.cbegin(), list.cend());
    for (const auto &value : values) {
        if (!isNullValue(value) && !present.contains(value)) {
            present.insert(value);
            list.append(value);
        }
    }
}

// Appends unless null or in `present`, the caller's index of what the list holds, which is
// kept up to date.
template <typename T>
bool addObjectIfNotContainedInSet(QList<T> &list, const T &value, QSet<T> &present)
{
    if (isNullValue(value) || present.contains(value))
        return false;
    present.insert(value);
    list.append(value);
    return true;
}

template <typename T, typename Collection>
void addObjectsIfNotContainedInSet(QList<T> &list, const Collection &values, QSet<T> &present)
{
    for (const auto &value : values)
        addObjectIfNotContainedInSet(list, T(value), present);
}

// The distinct values the maps hold under `key`, in the order of first appearance; maps
// without the key contribute nothing.
QVariantList objectsContainedInSubdictionariesForKey(const QList<QVariantMap> &maps,
                                                     const QString &key);

// --- Comparators of rule, document and classification maps ---
// Each answers -1, 0 or 1 by compareNumerically of the values (descending: negated), so
// each is a strict weak order. A missing value counts as the empty text.

int compareAscUsingFontKey(const QVariantMap &a, const QVariantMap &b);
int compareDescUsingFontKey(const QVariantMap &a, const QVariantMap &b);
int compareAscUsingAppKey(const QVariantMap &a, const QVariantMap &b);
int compareDescUsingAppKey(const QVariantMap &a, const QVariantMap &b);
int compareAscUsingIgnoreKey(const QVariantMap &a, const QVariantMap &b);
int compareDescUsingIgnoreKey(const QVariantMap &a, const QVariantMap &b);
// The last path components of the "path" values.
int compareUsingPathKey(const QVariantMap &a, const QVariantMap &b);
int compareUsingNameKey(const QVariantMap &a, const QVariantMap &b);

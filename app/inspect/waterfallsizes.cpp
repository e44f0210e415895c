/*
 * Keeps a list of distinct sizes in descending order and writes it to the preferences after every
 * successful change. Stored values are cleaned on loading, and an empty result falls back to the
 * built-in sizes. Rows are positions in the sorted list, so a change can move them; `add` and
 * `edit` therefore return the new row.
 */
#include "inspect/waterfallsizes.h"

#include "additions/userdefaults.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>

namespace {

QList<int> sanitised(const QVariantList &stored)
{
    QList<int> sizes;
    for (const QVariant &value : stored) {
        bool ok = false;
        const double size = value.toDouble(&ok);
        if (!ok || !std::isfinite(size))
            continue;
        // The inner clamp comes before the conversion because a double beyond the range of int has
        // no defined result. 1e12 becomes 1000000 and then 500, -7 becomes -1 and then 3, and 12.7
        // becomes 12.
        const int clamped = std::clamp(int(std::clamp(size, -1.0, 1e6)), WaterfallSizes::kMinimum,
                                       WaterfallSizes::kMaximum);
        if (!sizes.contains(clamped))
            sizes.append(clamped);
    }
    std::sort(sizes.begin(), sizes.end(), std::greater<int>());
    return sizes;
}

QVariantList toVariants(const QList<int> &sizes)
{
    QVariantList list;
    for (int size : sizes)
        list.append(qint64(size));
    return list;
}

} // namespace

void WaterfallSizes::registerDefaults(UserDefaults &defaults)
{
    defaults.registerDefaults({{preferenceKey(), toVariants(defaultSizes())}});
}

WaterfallSizes::WaterfallSizes(UserDefaults &defaults) : m_defaults(defaults)
{
    m_sizes = sanitised(m_defaults.arrayForKey(preferenceKey()));
    if (m_sizes.isEmpty())
        m_sizes = defaultSizes();
}

int WaterfallSizes::add()
{
    // The first entry is the largest: {72, 48} gets 73. If 500 is already held, the search goes
    // down from 500 to the first free size, and gives -1 when none is left.
    int size = std::min(m_sizes.isEmpty() ? kMinimum : m_sizes.first() + 1, kMaximum);
    while (size >= kMinimum && m_sizes.contains(size))
        --size;
    if (size < kMinimum)
        return -1;
    m_sizes.append(size);
    sortAndStore();
    return int(m_sizes.indexOf(size));
}

bool WaterfallSizes::remove(int row)
{
    if (!canRemove(row))
        return false;
    m_sizes.removeAt(row);
    sortAndStore();
    return true;
}

int WaterfallSizes::edit(int row, int value)
{
    if (row < 0 || row >= m_sizes.size() || value < kMinimum || value > kMaximum)
        return -1;
    // Entering the row's own value again is accepted; only another row holding it refuses the
    // edit.
    const qsizetype holder = m_sizes.indexOf(value);
    if (holder >= 0 && holder != row)
        return -1;
    m_sizes[row] = value;
    sortAndStore();
    return int(m_sizes.indexOf(value));
}

void WaterfallSizes::reset()
{
    // Starts from the preference's initial value, not the list stored by earlier changes, and then
    // stores the result.
    m_sizes = sanitised(m_defaults.initialValueForKey(preferenceKey()).toList());
    if (m_sizes.isEmpty())
        m_sizes = defaultSizes();
    sortAndStore();
}

void WaterfallSizes::sortAndStore()
{
    // `add` depends on this order to find the largest size at the front.
    std::sort(m_sizes.begin(), m_sizes.end(), std::greater<int>());
    m_defaults.setObject(toVariants(m_sizes), preferenceKey());
}

/*
 * Turns page indexes, typed numbers and scroll offsets into valid page indexes, with 0 as the
 * answer of the index functions when there are no pages.
 */
#include "print/pagenavigation.h"

#include <algorithm>
#include <cmath>

namespace PageNavigation {

QString stateText(int index, int count)
{
    if (count <= 0)
        return QStringLiteral("0 / 0");
    return QStringLiteral("%1 / %2").arg(validIndex(index, count) + 1).arg(count);
}

QString currentPageString(int index)
{
    return QString::number(std::max(0, index) + 1);
}

int validIndex(int index, int count)
{
    return index < 0 || index >= count ? 0 : index;
}

int firstPage(int)
{
    return 0;
}

int previousPage(int index, int count)
{
    if (count <= 0)
        return 0;
    index = validIndex(index, count);
    return index == 0 ? count - 1 : index - 1;
}

int nextPage(int index, int count)
{
    if (count <= 0)
        return 0;
    return std::min(validIndex(index, count) + 1, count - 1);
}

int lastPage(int count)
{
    return std::max(0, count - 1);
}

std::optional<int> pageForTypedText(const QString &typed, int count)
{
    if (count <= 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong number = typed.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // Clamped while still 64 bits wide, so a huge number cannot wrap in the int: with 12 pages, 99
    // gives index 11 and -5 gives 0.
    return int(std::clamp<qlonglong>(number, 1, count) - 1);
}

int pageAt(double y, double firstTop, double pitch, int count)
{
    // Written as a negated comparison so that a NaN pitch is turned away too.
    if (count <= 0 || !(pitch > 0))
        return 0;
    const double page = std::floor((y - firstTop) / pitch);
    if (!(page >= 0))
        return 0;
    // The limit is applied before the cast, as a double beyond the int range must not be
    // converted.
    return int(std::min(page, double(count - 1)));
}

} // namespace PageNavigation

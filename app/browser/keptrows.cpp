#include "browser/keptrows.h"

#include "additions/parallelparts.h"

#include <algorithm>
#include <vector>

QList<FontBaseContainerPtr> rowsKeptInOrder(QList<FontBaseContainerPtr> &previous, const PointerSet &kept,
                                            bool share, qsizetype expected, std::size_t parts)
{
    // Detached here, once: the parts write into it side by side.
    FontBaseContainerPtr *rows = previous.data();
    const std::size_t count = std::size_t(previous.size());
    parts = std::max<std::size_t>(parts, 1);
    const auto begin = [&](std::size_t part) { return count * part / parts; };
    // Each part's list is sized here: a thread's first allocation would give it a malloc
    // arena of its own.
    std::vector<std::vector<FontBaseContainerPtr>> found(parts);
    for (std::size_t part = 0; part < parts; ++part)
        found[part].reserve(std::min(std::size_t(std::max<qsizetype>(expected, 0)), begin(part + 1) - begin(part)));
    runInParts(parts, [&](std::size_t part) {
        std::vector<FontBaseContainerPtr> &mine = found[part];
        for (std::size_t i = begin(part); i < begin(part + 1); ++i) {
            FontBaseContainerPtr &row = rows[i];
            if (kept.contains(row.get()))
                mine.push_back(share ? FontBaseContainerPtr(row) : std::move(row));
        }
    });
    QList<FontBaseContainerPtr> result;
    result.reserve(expected);
    for (std::vector<FontBaseContainerPtr> &mine : found)
        for (FontBaseContainerPtr &row : mine)
            result.append(std::move(row));
    return result;
}

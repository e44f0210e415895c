#pragma once

#include "browser/pointermap.h"
#include "library/librarytypes.h"

#include <QList>

#include <cstddef>

// The rows of `previous` whose objects `kept` holds, in their order: shared when `share`
// (the previous rows are kept too), else moved out of them. A large list is walked in
// `parts` side by side.
QList<FontBaseContainerPtr> rowsKeptInOrder(QList<FontBaseContainerPtr> &previous, const PointerSet &kept,
                                            bool share, qsizetype expected, std::size_t parts);

#pragma once

// Faces made from one character set support the same languages, and most faces carry no
// tags: a library of 150,000 faces holds a few thousand different id sets at most. Equal
// sets are kept once and shared (QSet is implicitly shared), instead of a hash table of its
// own for every face.

#include <QSet>

namespace SharedIdSets {

// An equal set that shares its data with every other set given here; empty sets stay as
// they are (they own nothing). Safe from any thread.
QSet<int> shared(const QSet<int> &ids);

// How many different sets are kept now (for tests).
qsizetype keptCount();

} // namespace SharedIdSets

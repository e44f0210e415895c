#pragma once
// The sizes from which the library list's sorting and searching work beside the main thread;
// shared by the files of LibraryController.

#include <QtGlobal>

// Containers from which a thread of its own numbers the families while the rows are sorted.
inline constexpr qsizetype kFamiliesNumberedBeside = 5000;

// Below this many selected rows and faces, their files and faces are looked at rather than a
// tally of every row made.
inline constexpr qsizetype kSelectionWorthATally = 2000;

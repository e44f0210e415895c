#pragma once
// The sizes from which the library list's sorting and searching work beside the main thread;
// shared by the files of LibraryController.

#include <QtGlobal>

// Containers from which a thread of its own numbers the families while the rows are sorted.
inline constexpr qsizetype kFamiliesNumberedBeside = 5000;

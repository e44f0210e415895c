#pragma once

#include <QString>

#include <optional>

// The page arithmetic of the print preview's page selector. Indexes count from 0, the numbers
// people see and type from 1.
namespace PageNavigation {

// "3 / 12"; "0 / 0" without pages.
QString stateText(int index, int count);
// The number put in for editing: the current page counted from 1.
QString currentPageString(int index);
// An index that is no page (beyond the last, below the first) starts over at the first.
int validIndex(int index, int count);

int firstPage(int count);
// From the first page round to the last.
int previousPage(int index, int count);
// The last page stays the last.
int nextPage(int index, int count);
int lastPage(int count);
// The page a typed number names: past the end the last page, below 1 the first; nothing for
// text that is not a number or without pages.
std::optional<int> pageForTypedText(const QString &typed, int count);

// The page at the line y of pages laid one below the other: the first page's top at firstTop,
// each next one pitch further down. Above the first page the first, below the last the last.
int pageAt(double y, double firstTop, double pitch, int count);

} // namespace PageNavigation

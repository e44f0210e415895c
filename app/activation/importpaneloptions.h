#pragma once

#include "fontfile/fontformatfilter.h"

#include <QString>
#include <QStringList>

#include <array>

// The choices of the import panel, kept in the preferences: where the fonts go
// ("importType") and which formats are imported, on a basic tab of four format groups and an
// advanced tab of twelve formats that are kept in step.
namespace ImportPanelOptions {

struct FormatKey
{
    const char *key;
    QList<int> formats;
};
const QList<FormatKey> &basicKeys();
const QList<FormatKey> &advancedKeys();

// The destination cells (0 library, 1 new set, 2 selected set) for the selected source item
// type; corrects "importType" where the item cannot take it.
struct Destinations
{
    std::array<QString, 3> titles;
    std::array<bool, 3> enabled{true, true, true};
};
Destinations destinationsForSourceType(int sourceType);

// After a format box changed: the hidden tab follows the visible one.
void formatSelectionChanged(bool basicTabVisible);
// "All" and "None": every format key on or off.
void setAllFormats(bool on);
// The panel can import when at least one box of the visible tab is on.
bool canImport(bool basicTabVisible);
// The formats of the boxes that are off, to be ignored.
FontFormatFilter formatFilter(bool basicTabVisible);

} // namespace ImportPanelOptions

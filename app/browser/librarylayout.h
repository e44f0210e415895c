#pragma once

// The placement of the preview area beside or below the library list ("previewVisible": 0
// hidden, 1 below, 2 right) and the limits of the library view's split views.
namespace LibraryLayout {

struct PreviewArea {
    bool hidden;
    bool vertical; // the split puts the preview right of the list
    double listMinimum;
    double previewMinimum;
};

inline PreviewArea previewArea(int position, const PreviewArea &current)
{
    switch (position) {
    case 1: return {false, false, 147.0, 147.0};
    case 2: return {false, true, 250.0, 650.0};
    default: return {true, current.vertical, current.listMinimum, current.previewMinimum};
    }
}

// The library view's minimum width: both minimums and the divider when side by side.
inline double libraryMinimumWidth(int position, double dividerThickness, double windowMinimum)
{
    return position == 2 ? 250.0 + dividerThickness + 650.0 : windowMinimum;
}

// Divider limits of the library split view, along its axis.
inline double dividerMinimum(const PreviewArea &area) { return area.listMinimum; }
inline double dividerMaximum(const PreviewArea &area, double size, double dividerThickness)
{
    return size - dividerThickness - area.previewMinimum;
}

// Where a resize leaves the divider: the list part first, then the preview part, get their
// minimum back.
inline double dividerAfterResize(const PreviewArea &area, double divider, double size,
                                 double dividerThickness)
{
    if (divider < area.listMinimum)
        divider = area.listMinimum;
    if (size - dividerThickness - divider < area.previewMinimum)
        divider = size - dividerThickness - area.previewMinimum;
    return divider;
}

// The settings bar's divider stays between these.
constexpr double kSettingsDividerMinimum = 140.0;
constexpr double kSettingsDividerMaximum = 230.0;

} // namespace LibraryLayout

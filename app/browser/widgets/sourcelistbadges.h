#pragma once

#include "browser/sourcelistdisplay.h"
#include "browser/widgets/sourcecells.h"

class QAbstractItemView;

// The source list's badges as images for its title cell.
namespace SourceListBadges {

// Sets the row's info images for the badge (none clears them).
void applyBadge(const SourceListDisplay::Badge &badge, ExtendedSpecialCell::Row &row);
// A row provider that adds the badge decided for each row's item. Whether the streaming
// application is installed is looked up off the paint path, then the view repaints.
ExtendedSpecialCell::RowProvider rowProvider(QAbstractItemView *view);

} // namespace SourceListBadges

#pragma once

#include "sets/sourceitem.h"

#include <QMimeData>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// What the source list decides about its rows beyond their titles: the badge at the right of
// a row, and which items may be dragged out and how their fonts are handed to the receiver.
namespace SourceListDisplay {

struct Badge {
    enum Kind { None, Count, Text, Refresh };
    Kind kind = None;
    qint64 count = 0;
    QString text; // "Start" or "Info" for the font-streaming item
    bool operator==(const Badge &) const = default;
};

// The state the badges depend on; current() reads the preferences and the streaming
// application.
struct BadgeContext {
    bool showInfoBadges = true;
    bool showInfoBadgesForSmartGroups = true;
    bool nimbrelInstalled = false;
    bool nimbrelRunning = false;
    bool nimbrelShouldRefresh = false;
    static BadgeContext current();
};

Badge badgeForItem(const SourceItem &item, const BadgeContext &context);

// The store's counts for the shopping cart (9), order history (10) and favourites (11)
// while the user is signed in; nullopt when signed out. The store client is not part of this
// build: the default answers signed out.
using StoreBadgeCounts = std::function<std::optional<qint64>(int type)>;
void setStoreBadgeCounts(StoreBadgeCounts counts);

// What a click at `distanceFromRight` points from the right edge does on the font-streaming
// item's badge, given the widths of the "Start" and "Info" badges.
enum class NimbrelBadgeAction { None, Refresh, Launch, ShowInformation };
NimbrelBadgeAction nimbrelBadgeAction(double distanceFromRight, const BadgeContext &context, qreal startBadgeWidth,
                                      qreal infoBadgeWidth);

// Store, Conflicts, the store's lists and the server structure cannot be dragged.
bool canDragItem(int type);

} // namespace SourceListDisplay

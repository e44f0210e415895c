/*
 * Decides which badge a source-list row shows, what a click on the type 70 badge does and which
 * types may be dragged. Preferences and the streaming application's state are gathered once into a
 * BadgeContext and passed in, while the store counts come from a callback. The badge and its click
 * action test the same flags in the same order, so a change to one needs the other.
 */
#include "browser/sourcelistdisplay.h"

#include "activation/nimbrelcontroller.h"
#include "additions/localization.h"
#include "library/fontcontainer.h"
#include "additions/userdefaults.h"


namespace SourceListDisplay {

namespace {

StoreBadgeCounts &storeCounts()
{
    // Empty until setStoreBadgeCounts() fills it; badgeForItem() then shows no store badge.
    static StoreBadgeCounts counts;
    return counts;
}

bool preference(const char *key)
{
    return UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key));
}

constexpr int kNimbrelType = 70;

} // namespace

BadgeContext BadgeContext::current()
{
    BadgeContext context;
    context.showInfoBadges = preference("showInfoBadges");
    context.showInfoBadgesForSmartGroups = preference("showInfoBadgesForSmartGroups");
    NimbrelController &nimbrel = NimbrelController::sharedController();
    context.nimbrelRunning = nimbrel.isRunning();
    context.nimbrelShouldRefresh = nimbrel.shouldRefresh();
    // Looking for the desktop entry reads the disk: only while the application is not running.
    context.nimbrelInstalled = !context.nimbrelRunning && nimbrel.isInstalled();
    return context;
}

void setStoreBadgeCounts(StoreBadgeCounts counts)
{
    storeCounts() = std::move(counts);
}

Badge badgeForItem(const SourceItem &item, const BadgeContext &context)
{
    const int type = item.type();
    const auto count = [](qint64 n) { return Badge{Badge::Count, n, {}}; };
    // Tested before showInfoBadges, so the text and refresh badges appear even when counts are
    // switched off.
    if (type == kNimbrelType) {
        if (!context.nimbrelRunning)
            return Badge{Badge::Text, 0,
                         context.nimbrelInstalled ? localizedString("Start") : localizedString("Info")};
        if (context.nimbrelShouldRefresh)
            return Badge{Badge::Refresh, 0, {}};
        return context.showInfoBadges ? count(item.numberOfFonts()) : Badge{};
    }
    if (!context.showInfoBadges)
        return {};
    switch (type) {
    case 2: case 3: case 30: case 31: case 101: case 110: case 199:
        return {};
    case 9: case 10: case 11: {
        const std::optional<qint64> n = storeCounts() ? storeCounts()(type) : std::nullopt;
        return n ? count(*n) : Badge{};
    }
    // Type 6 needs both preferences, as showInfoBadges has already been tested above.
    case 6:
        if (!context.showInfoBadgesForSmartGroups)
            return {};
        break;
    default:
        break;
    }
    return count(item.numberOfFonts());
}

NimbrelBadgeAction nimbrelBadgeAction(double e, const BadgeContext &context, qreal startBadgeWidth,
                                      qreal infoBadgeWidth)
{
    // The first 2 points from the right edge are margin. With a start badge 40 wide, a click at 41
    // launches and one at 42 does nothing.
    if (e <= 2)
        return NimbrelBadgeAction::None;
    if (context.nimbrelRunning)
        return context.nimbrelShouldRefresh && e < 18 ? NimbrelBadgeAction::Refresh : NimbrelBadgeAction::None;
    if (context.nimbrelInstalled)
        return e < startBadgeWidth + 2 ? NimbrelBadgeAction::Launch : NimbrelBadgeAction::None;
    return e < infoBadgeWidth + 2 ? NimbrelBadgeAction::ShowInformation : NimbrelBadgeAction::None;
}

bool canDragItem(int type)
{
    switch (type) {
    case 2: case 3: case 9: case 10: case 11:
    case 100: case 101: case 110: case 111: case 112:
        return false;
    default:
        return true;
    }
}

} // namespace SourceListDisplay

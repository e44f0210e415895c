/*
 * Checks what the source list draws beside a row, what a click on the streaming badge does and
 * which rows can be dragged. Badges come from badgeForItem, which gets the item and a BadgeContext
 * holding preferences and streaming state; counts for store lists come through a callback
 * registered separately. Clicks are judged by nimbrelBadgeAction from a distance and two widths,
 * so no window is needed. The drag cases check canDragItem by type number, then look into the mime
 * data that sourceItemDragData builds.
 */
#include "browsertestlibrary.h"

#include "browser/dragexport.h"
#include "browser/sourcelistdisplay.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "platform/paths.h"

#include <QDir>
#include <QMimeData>
#include <QFileInfo>

namespace sourcelistdisplay_test {

using namespace SourceListDisplay;

namespace {

struct BadgeCase {
    int type;
    BadgeContext context;
    Badge expected;
};

// Sets the two preferences only; the nimbrel fields keep their defaults until a test changes them.
BadgeContext withBadges(bool all, bool smart)
{
    BadgeContext context;
    context.showInfoBadges = all;
    context.showInfoBadgesForSmartGroups = smart;
    return context;
}

} // namespace

TEST(SourceListDisplayTest, BadgesFollowTheTypeThePreferencesAndTheStreamingApplication)
{
    BrowserTestLibrary lib;
    const FontContainerList two{lib.containerNamed("DejaVu Sans"), lib.containerNamed("Liberation Serif")};
    // Fonts are summed over both containers, so a container with several fonts counts for more
    // than one.
    const qint64 fonts = two[0]->fonts().size() + two[1]->fonts().size();
    const auto set = FontSet::setWithTitle(QStringLiteral("Two"), two, nullptr);
    EXPECT_EQ(badgeForItem(*set, withBadges(true, false)), (Badge{Badge::Count, fonts, {}}));
    EXPECT_EQ(badgeForItem(*set, withBadges(false, true)), Badge{});

    const auto smart = FontSet::smartSetWithTitle(QStringLiteral("Smart"), nullptr);
    EXPECT_EQ(badgeForItem(*smart, withBadges(true, false)), Badge{});
    EXPECT_EQ(badgeForItem(*smart, withBadges(true, true)).kind, Badge::Count);

    // Store, Conflicts, application sets, a server and its accounts, Connect to Server: never.
    for (const int type : {2, 3, 30, 101, 110, 199})
        EXPECT_EQ(badgeForItem(*SpecialSet::specialSetWithTitle(QStringLiteral("x"), type), withBadges(true, true)),
                  Badge{})
            << type;

    // The text badges appear even with both preferences off.
    BadgeContext stopped = withBadges(false, false);
    const auto streaming = SpecialSet::specialSetWithTitle(QStringLiteral("Streaming"), 70);
    EXPECT_EQ(badgeForItem(*streaming, stopped), (Badge{Badge::Text, 0, QStringLiteral("Info")}));
    stopped.nimbrelInstalled = true;
    EXPECT_EQ(badgeForItem(*streaming, stopped), (Badge{Badge::Text, 0, QStringLiteral("Start")}));
    // Once running, the text is gone and the preference decides: nothing when off, a count when
    // on, even a count of 0. A due refresh then replaces the count.
    BadgeContext running = withBadges(false, false);
    running.nimbrelRunning = true;
    EXPECT_EQ(badgeForItem(*streaming, running), Badge{});
    running.showInfoBadges = true;
    EXPECT_EQ(badgeForItem(*streaming, running), (Badge{Badge::Count, 0, {}}));
    running.nimbrelShouldRefresh = true;
    EXPECT_EQ(badgeForItem(*streaming, running).kind, Badge::Refresh);
}

TEST(SourceListDisplayTest, StoreListsShowTheirCountsOnlyWhileSignedIn)
{
    registerApplicationDefaults();
    const auto cart = SpecialSet::specialSetWithTitle(QStringLiteral("Shopping Cart"), 9);
    EXPECT_EQ(badgeForItem(*cart, withBadges(true, true)), Badge{});
    setStoreBadgeCounts([](int type) -> std::optional<qint64> { return type == 9 ? 4 : 0; });
    EXPECT_EQ(badgeForItem(*cart, withBadges(true, true)), (Badge{Badge::Count, 4, {}}));
    EXPECT_EQ(badgeForItem(*cart, withBadges(false, true)), Badge{});
    // The callback outlives this test, so leaving it set would give later tests a cart count of 4.
    setStoreBadgeCounts({});
}

TEST(SourceListDisplayTest, StreamingBadgeClicksDependOnTheDistanceFromTheRightEdge)
{
    BadgeContext context;
    context.nimbrelInstalled = true;
    EXPECT_EQ(nimbrelBadgeAction(2, context, 30, 25), NimbrelBadgeAction::None);
    // When installed, the limit follows the 30: 31 hits, 32 misses, and 2 is too close to the
    // edge.
    EXPECT_EQ(nimbrelBadgeAction(31, context, 30, 25), NimbrelBadgeAction::Launch);
    EXPECT_EQ(nimbrelBadgeAction(32, context, 30, 25), NimbrelBadgeAction::None);
    context.nimbrelInstalled = false;
    // When not installed, the 25 counts instead: 26 hits, 28 misses.
    EXPECT_EQ(nimbrelBadgeAction(26, context, 30, 25), NimbrelBadgeAction::ShowInformation);
    EXPECT_EQ(nimbrelBadgeAction(28, context, 30, 25), NimbrelBadgeAction::None);
    context.nimbrelRunning = true;
    EXPECT_EQ(nimbrelBadgeAction(17, context, 30, 25), NimbrelBadgeAction::None);
    context.nimbrelShouldRefresh = true;
    // The refresh badge ends at 17, whatever the two text widths.
    EXPECT_EQ(nimbrelBadgeAction(17, context, 30, 25), NimbrelBadgeAction::Refresh);
    EXPECT_EQ(nimbrelBadgeAction(18, context, 30, 25), NimbrelBadgeAction::None);
}

TEST(SourceListDisplayTest, DragsCarryTheMarkerAndFilesOnlyWhereAllowed)
{
    for (const int type : {2, 3, 9, 10, 11, 100, 101, 110, 111, 112})
        EXPECT_FALSE(canDragItem(type)) << type;
    for (const int type : {1, 6, 7, 8, 21, 120, 121})
        EXPECT_TRUE(canDragItem(type)) << type;

    // Server sets, folders and smart sets stay inside the application: no files offered.
    for (const int type : {120, 121, 122}) {
        // The caller owns the returned data; the assertion below keeps a null result from being
        // dereferenced.
        std::unique_ptr<QMimeData> server(
            ListDrags::sourceItemDragData(FontSet::initWithTitle(QStringLiteral("Server"), {}, {}, nullptr, type, QString())));
        ASSERT_TRUE(server) << type;
        EXPECT_TRUE(server->hasFormat(QString::fromLatin1(ListDrags::kSourceItemMimeType))) << type;
        EXPECT_FALSE(server->hasUrls()) << type;
    }
    // A fixed item is not dragged at all.
    EXPECT_EQ(ListDrags::sourceItemDragData(SpecialSet::specialSetWithTitle(QStringLiteral("Store"), 2)), nullptr);
}

} // namespace sourcelistdisplay_test

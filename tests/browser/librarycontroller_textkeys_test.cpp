/*
 * Drives a LibraryController over the containers of a BrowserTestLibrary and checks the rows it
 * lists and the signals it emits. Expected row orders are computed apart from the controller under
 * test, either by a plain std::stable_sort or by a second controller that starts fresh with the
 * same data. The controller works on the containers the library holds, so a comment or rating set
 * through the library is what it later sorts and searches by. Signals are recorded by lambdas into
 * local variables, which the test reads after each step.
 */
#include "browsertestlibrary.h"

#include "additions/notificationcenter.h"
#include "additions/stringadditions.h"

#include <algorithm>

namespace librarycontroller_textkeys_test {

// Texts that share more than the 16 packed characters, so the order among them is decided
// by the full comparison: digit runs, leading zeros, case, accents and a surrogate pair.
TEST(LibraryControllerTextKeysTest, LongSharedPrefixesSortLikeTheNumericComparison)
{
    BrowserTestLibrary lib;
    // One comment per container, matched by position. The first two are identical, so their order
    // rests on the tie-break alone, and the 21-digit number is too large for a 64-bit integer.
    const QStringList comments{
        "Foundry Collection Grotesk 10",  "Foundry Collection Grotesk 10",
        "Foundry Collection Grotesk 9",   "foundry collection grotesk 9",
        "Foundry Collection Grotesk 009", "Foundry Collection Grotesk 0010",
        "Foundry Collection Grotesk \u00c4", "Foundry Collection Grotesk \u00e4",
        "Foundry Collection Grotesk b",   "FOUNDRY COLLECTION GROTESK A",
        "Foundry Collection Grotesk 9a",  "Foundry Collection Grotesk 9 a",
        "Foundry Collection Grotesk",     "Foundry Collection Grotesk 123456789012345678901",
        "Foundry Collection Grotesk\u00e9", QString::fromUtf8("Foundry Collection Grotesk \xf0\x90\x90\x80")};
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(lib.containers.size(), comments.size());
    for (qsizetype i = 0; i < comments.size(); ++i)
        lib.containers.at(i)->setComment(comments.at(i));

    LibraryController list;
    list.setColumnIdentifiers({"status", "main", "comment"});
    list.setRootItem(lib.containers, lib.fonts);
    list.sortEntriesWithSelector(QStringLiteral("comment"), false);

    FontContainerList expected = lib.containers;
    std::stable_sort(expected.begin(), expected.end(), [](const FontContainerPtr &a, const FontContainerPtr &b) {
        // Zero means equal comments, as with the two ending in "10"; only then does the
        // containers' own comparison decide.
        if (const int order = compareNumerically(a->comment(), b->comment()))
            return order < 0;
        return a->compare(*b) < 0;
    });
    QStringList expectedTitles;
    for (const FontContainerPtr &container : expected)
        expectedTitles.append(container->title());
    // Titles are compared instead of comments, since two swapped rows with the same comment would
    // otherwise go unnoticed.
    EXPECT_EQ(rowTitles(list), expectedTitles);
}

TEST(LibraryControllerTextKeysTest, FoldedSearchTextsFollowCaseRemovalsAndTheSort)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);

    // Case folding beyond ASCII, as a case-insensitive search finds it.
    list.changeSearchMode(9); // comment
    // The literal is split before the "e" because a hex escape takes in all hex digits that
    // follow, so "\x9fe" would be read as one escape.
    lib.containerNamed("TypariumPair")->setComment(QString::fromUtf8("Stra\xc3\x9f" "e \xce\xa3\xce\x8a\xce\xa3\xce\xa5\xce\xa6\xce\x9f\xce\xa3"));
    list.setSearchText(QString::fromUtf8("\xcf\x83\xce\xaf\xcf\x83\xcf\x85\xcf\x86\xce\xbf\xcf\x82"));
    EXPECT_EQ(rowTitles(list), QStringList{"TypariumPair"});
    list.setSearchText(QString::fromUtf8("STRA\xc3\x9f" "E"));
    EXPECT_EQ(rowTitles(list), QStringList{"TypariumPair"});
    // Letters outside the basic plane fold as pairs (DESERET CAPITAL and SMALL LONG I). The
    // comment changes while another field is searched.
    list.setSearchText(QString());
    list.changeSearchMode(0);
    lib.containerNamed("DejaVu Sans")->setComment(QString::fromUtf8("\xf0\x90\x90\x80\xf0\x90\x90\xa8 deseret"));
    // Posted after the change and before the switch back to mode 9, so the new comment has to be
    // found although it was set while mode 0 was active.
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("userCommentChanged"));
    list.changeSearchMode(9);
    // The search text repeats the small letter, while the comment holds the capital and then the
    // small one. It matches only if the first pair is folded as a whole.
    list.setSearchText(QString::fromUtf8("\xf0\x90\x90\xa8\xf0\x90\x90\xa8"));
    EXPECT_EQ(rowTitles(list), QStringList{"DejaVu Sans"});

    // Narrowing after a removal and under a sort of its own gives what a fresh search gives.
    list.changeSearchMode(0);
    lib.containerNamed("Liberation Serif Bold")->setRating(4);
    lib.containerNamed("Liberation Sans Italic")->setRating(2);
    list.sortEntriesWithSelector(QStringLiteral("rating"), true);
    list.setSearchText(QStringLiteral("liberation"));
    // Removed while "liberation" is the active search, which its title matches, so a leftover
    // entry would show up in the narrower searches below.
    list.removeContainersFromRootItem({lib.containerNamed("Liberation Sans")});
    // Each text extends the one before it, so the list can narrow its previous result, while the
    // fresh controller searches from scratch.
    for (const char *text : {"liberation s", "liberation se", "liberation serif b", "liberation serif bold"}) {
        SCOPED_TRACE(text);
        list.setSearchText(QString::fromUtf8(text));
        // A copy, because the library still holds the container that was taken out of the list.
        FontContainerList remaining = lib.containers;
        remaining.removeOne(lib.containerNamed("Liberation Sans"));
        LibraryController fresh;
        fresh.setRootItem(remaining, lib.fonts);
        fresh.sortEntriesWithSelector(QStringLiteral("rating"), true);
        fresh.setSearchText(QString::fromUtf8(text));
        EXPECT_EQ(rowTitles(list), rowTitles(fresh));
        EXPECT_FALSE(rowTitles(list).contains("Liberation Sans"));
    }
    // Only the bold face was given a rating here, 4, so the unrated bold italic comes before it.
    EXPECT_EQ(rowTitles(list), (QStringList{"Liberation Serif Bold Italic", "Liberation Serif Bold"})); // descending: lower first
}

TEST(LibraryControllerTextKeysTest, InformationAreaClassificationPanelAndDoubleClicks)
{
    BrowserTestLibrary lib;
    // The first part relies on family rows with faces below them, as face.parent() shows.
    BrowserTestLibrary::setGrouping(true, false);
    LibraryController list;
    QList<std::shared_ptr<LibraryObject>> shown;
    int panelCalls = 0, beeps = 0;
    struct Window {
        FontList fonts;
        QString tab;
    };
    QList<Window> windows;
    QObject::connect(&list, &LibraryController::infoForItemsRequested,
                     [&](const QList<std::shared_ptr<LibraryObject>> &items) { shown = items; });
    QObject::connect(&list, &LibraryController::classificationPanelRequested,
                     [&](bool onlyIfVisible, bool makeKey) {
                         // Checked inside the handler, so the flags are verified for every request
                         // and not just the last.
                         EXPECT_TRUE(onlyIfVisible);
                         EXPECT_FALSE(makeKey);
                         ++panelCalls;
                     });
    QObject::connect(&list, &LibraryController::beep, [&] { ++beeps; });
    QObject::connect(&list, &LibraryController::infoWindowRequested,
                     [&](const FontList &fonts, const QString &tab, bool newWindow, int start) {
                         EXPECT_TRUE(newWindow);
                         EXPECT_EQ(start, 0);
                         windows.append({fonts, tab});
                     });
    list.setRootItem(lib.containers, lib.fonts);

    // A family row of several faces shows the selected faces; one face shows itself.
    const FontPtr italic = lib.faceNamed("Liberation Serif Italic");
    const QModelIndex face = list.indexForFace(italic.get());
    list.setSelectedRows({face.parent()});
    EXPECT_EQ(shown.size(), 4);
    // Counted since the connection was made, so setting the root item and selecting the family led
    // to one request in total.
    EXPECT_EQ(panelCalls, 1);
    list.setSelectedRows({face});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst(), italic);
    // Two rows: the selected faces.
    list.setSelectedRows({face, list.index(0, 0)});
    // Compared with the controller's own selection, so the check doesn't depend on which row is
    // first.
    EXPECT_EQ(shown.size(), list.selectedFonts().size());

    // The status column takes its own clicks; elsewhere the faces open in a new window.
    list.didDoubleClickOnColumn(0, false);
    EXPECT_TRUE(windows.isEmpty());
    list.didDoubleClickOnColumn(1, false);
    list.didDoubleClickOnColumn(1, true);
    // Exactly two windows for two clicks on column 1. The flag picks the tab: false gives
    // "detailedPreview", true gives "summary".
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows.at(0).tab, QStringLiteral("detailedPreview"));
    EXPECT_EQ(windows.at(1).tab, QStringLiteral("summary"));
    EXPECT_EQ(windows.at(0).fonts, list.selectedFonts());
    list.setSelectedRows({});
    EXPECT_TRUE(shown.isEmpty());
    list.didDoubleClickOnColumn(1, false);
    // With nothing selected the double click beeps and opens no window; a total of 1 also shows
    // that the earlier clicks were silent.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(windows.size(), 2);

    // In the fonts view a container row shows itself; a server source leaves the panel alone.
    BrowserTestLibrary::setGrouping(false, false);
    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    list.setRootItem(lib.containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 112));
    // Taken after the root item changed, so only requests caused by the selection would count.
    const int before = panelCalls;
    list.setSelectedRows({list.indexForRow(pair.get())});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.constFirst(), pair);
    EXPECT_EQ(panelCalls, before);
}

} // namespace librarycontroller_textkeys_test

#include "browsertestlibrary.h"

#include "additions/notificationcenter.h"
#include "additions/stringadditions.h"

namespace librarycontroller_test {

namespace {

struct Grouping {
    bool familyView;
    bool openTypeView;
    int rows;
    QStringList groupTitles; // grouping rows, in title order
};

QStringList groupingTitles(const LibraryController &list)
{
    QStringList titles;
    for (const FontBaseContainerPtr &row : list.rows())
        if (row->type() == FontObjectTypeGroupingRow)
            titles.append(row->title() + QStringLiteral(":%1").arg(row->count()));
    titles.sort();
    return titles;
}

} // namespace

TEST(LibraryControllerTest, RowsAndCountsInEveryGrouping)
{
    BrowserTestLibrary lib;
    const Grouping groupings[] = {
        {false, false, 16, {}},
        // Collections, suitcases and faces without a Windows family stay rows of their own.
        {false, true, 7, {"DejaVu Sans:4", "Liberation Sans:4", "Liberation Serif:4"}},
        {true, false, 6, {"DejaVu Sans:4", "Liberation Sans:4", "Liberation Serif:4",
                          "Typarium Pair:2", "Typarium Sans:2", "Typarium Test:1"}},
        // The family view takes precedence.
        {true, true, 6, {"DejaVu Sans:4", "Liberation Sans:4", "Liberation Serif:4",
                         "Typarium Pair:2", "Typarium Sans:2", "Typarium Test:1"}},
    };
    for (const Grouping &grouping : groupings) {
        SCOPED_TRACE(grouping.familyView * 2 + grouping.openTypeView);
        BrowserTestLibrary::setGrouping(grouping.familyView, grouping.openTypeView);
        LibraryController list;
        QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
        list.setRootItem(lib.containers, lib.fonts);
        EXPECT_EQ(list.rowCount(), grouping.rows);
        EXPECT_EQ(groupingTitles(list), grouping.groupTitles);
        EXPECT_EQ(list.numberOfFonts(), 17u);
        EXPECT_EQ(list.numberOfContainers(), 16u);
        EXPECT_EQ(list.numberOfFamilies(), 6u);
        // The corpus's faces lie in a system folder, which fontconfig loads: active.
        EXPECT_EQ(list.numberOfActiveFonts(), 12u);
        EXPECT_EQ(list.allFonts().size(), 17);
        // Only the collection has children among containers; grouping rows always do.
        const QModelIndex pair = list.indexForRow(lib.containerNamed("TypariumPair").get());
        if (!grouping.familyView) {
            EXPECT_EQ(list.rowCount(pair), 2);
        }
        const QModelIndex single = list.indexForRow(lib.containerNamed("DejaVu Sans Bold").get());
        EXPECT_EQ(single.isValid(), !grouping.familyView && !grouping.openTypeView);
        if (single.isValid()) {
            EXPECT_EQ(list.rowCount(single), 0);
        }
        // Model tester walks the tree again after a search and a removal.
        list.setSearchText(QStringLiteral("bold"));
        list.removeContainersFromRootItem({lib.containerNamed("Liberation Sans Bold")});
    }
}

namespace {

// A selection's ranges as "parent row:top-bottom" ("-" for top-level rows), each spanning
// every column.
QStringList rangesOf(const LibraryController &list, const QItemSelection &selection)
{
    QStringList ranges;
    for (const QItemSelectionRange &range : selection) {
        EXPECT_EQ(range.left(), 0);
        EXPECT_EQ(range.right(), list.columnCount() - 1);
        ranges.append(QStringLiteral("%1:%2-%3")
                          .arg(range.parent().isValid() ? QString::number(range.parent().row()) : QStringLiteral("-"))
                          .arg(range.top())
                          .arg(range.bottom()));
    }
    ranges.sort();
    return ranges;
}

} // namespace

// The list view takes the selection in as few ranges as it shows: rows next to each other in
// one range, a folded row whose faces are all selected as the row, the faces of an open row
// or some of a row's faces as runs under it.
TEST(LibraryControllerTest, SelectionForTheViewInFewRanges)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    QModelIndexList rows;
    for (int row = 0; row < list.rowCount(); ++row)
        if (row != 3)
            rows.append(list.index(row, 2));
    list.setSelectedRows(rows);
    const auto folded = [](const QModelIndex &) { return false; };
    const auto open = [](const QModelIndex &) { return true; };
    EXPECT_EQ(rangesOf(list, list.selectionForView(folded)),
              QStringList({QStringLiteral("-:0-2"), QStringLiteral("-:4-%1").arg(list.rowCount() - 1)}));

    BrowserTestLibrary::setGrouping(true, false);
    list.setFamiliesViewType();
    ASSERT_EQ(list.rowCount(list.index(0, 0)), 4);
    // Every face of every family.
    QModelIndexList faces;
    for (int row = 0; row < list.rowCount(); ++row)
        for (int child = 0; child < list.rowCount(list.index(row, 0)); ++child)
            faces.append(list.index(child, 0, list.index(row, 0)));
    list.setSelectedRows(faces);
    EXPECT_EQ(rangesOf(list, list.selectionForView(folded)), QStringList({QStringLiteral("-:0-%1").arg(list.rowCount() - 1)}));
    QStringList eachFamily;
    for (int row = 0; row < list.rowCount(); ++row)
        eachFamily.append(QStringLiteral("%1:0-%2").arg(row).arg(list.rowCount(list.index(row, 0)) - 1));
    eachFamily.sort();
    EXPECT_EQ(rangesOf(list, list.selectionForView(open)), eachFamily);
    // Some faces of the first family, and the second family's row itself.
    const QModelIndex first = list.index(0, 0);
    list.setSelectedRows({list.index(0, 0, first), list.index(1, 0, first), list.index(3, 0, first), list.index(1, 0)});
    EXPECT_EQ(rangesOf(list, list.selectionForView(folded)),
              QStringList({QStringLiteral("-:1-1"), QStringLiteral("0:0-1"), QStringLiteral("0:3-3")}));
}

TEST(LibraryControllerTest, SortModesWithTies)
{
    BrowserTestLibrary lib;
    lib.containerNamed("Liberation Serif")->setRating(3);
    lib.containerNamed("DejaVu Sans Oblique")->setRating(3);
    lib.containerNamed("Typarium Test Regular")->setRating(5);
    lib.containerNamed("TypariumPair")->_setIsActive(true);
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);

    list.sortEntriesWithSelector(QStringLiteral("main"), false);
    QStringList titles = rowTitles(list);
    EXPECT_EQ(titles.first(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(titles.last(), QStringLiteral("TypariumPair"));
    list.sortEntriesWithSelector(QStringLiteral("main"), true);
    std::reverse(titles.begin(), titles.end());
    EXPECT_EQ(rowTitles(list), titles);

    // Highest rating first, ties by title; reversed, ties stay by title.
    list.sortEntriesWithSelector(QStringLiteral("rating"), false);
    EXPECT_EQ(rowTitles(list).mid(0, 4),
              (QStringList{"Typarium Test Regular", "DejaVu Sans Oblique", "Liberation Serif",
                           "DejaVu Sans"}));
    list.sortEntriesWithSelector(QStringLiteral("rating"), true);
    EXPECT_EQ(rowTitles(list).mid(13),
              (QStringList{"DejaVu Sans Oblique", "Liberation Serif", "Typarium Test Regular"}));
    EXPECT_EQ(rowTitles(list).first(), QStringLiteral("DejaVu Sans"));

    // Active first (the system folder's faces and the pair), ties by title.
    list.sortEntriesWithSelector(QStringLiteral("status"), false);
    EXPECT_EQ(rowTitles(list).first(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(rowTitles(list).indexOf(QStringLiteral("TypariumPair")), 12);

    // Format identifiers: suitcase 20, OpenType CFF 30, OpenType TT 40, PostScript Win 51,
    // collection 60; the short format puts OpenType CFF and TT together (10).
    list.sortEntriesWithSelector(QStringLiteral("formatName"), false);
    titles = rowTitles(list);
    EXPECT_EQ(titles.first(), QStringLiteral("Typarium Test Regular"));
    EXPECT_EQ(titles.at(1), QStringLiteral("Typarium Sans Bold"));
    EXPECT_EQ(titles.at(2), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(titles.last(), QStringLiteral("TypariumPair"));
    list.sortEntriesWithSelector(QStringLiteral("formatNameShort"), false);
    titles = rowTitles(list);
    EXPECT_EQ(titles.first(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(titles.at(12), QStringLiteral("Typarium Sans Bold"));
    EXPECT_EQ(titles.mid(13), (QStringList{"Typarium Test Regular", "TypariumPair", "Typarium Sans Bold"}));

    // Dates: later first, counts: smaller first; the flag reverses the keys but never the
    // title order among equal keys.
    lib.containerNamed("Typarium Test Regular")->___increaseActivationCountAndSetLastActivationDate(86400 * 400);
    lib.containerNamed("TypariumPair")->___increaseActivationCountAndSetLastActivationDate(86400 * 500);
    struct KeyMode {
        const char *selector;
        quint64 (*key)(const FontContainer &);
        bool largerFirst;
    };
    const KeyMode modes[] = {
        {"importDateAsString", [](const FontContainer &c) { return c.truncatedImportDate(); }, true},
        {"lastActivated", [](const FontContainer &c) { return quint64(c.truncatedLastActivated()); }, true},
        {"activationCount", [](const FontContainer &c) { return quint64(c.activationCount()); }, false},
    };
    for (const KeyMode &mode : modes) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::string(mode.selector) + (descending ? " descending" : ""));
            list.sortEntriesWithSelector(QString::fromLatin1(mode.selector), descending);
            const QList<FontBaseContainerPtr> &rows = list.rows();
            for (qsizetype i = 1; i < rows.size(); ++i) {
                const quint64 a = mode.key(static_cast<const FontContainer &>(*rows.at(i - 1)));
                const quint64 b = mode.key(static_cast<const FontContainer &>(*rows.at(i)));
                if (a == b)
                    EXPECT_LE(compareNumerically(rows.at(i - 1)->title(), rows.at(i)->title()), 0);
                else
                    EXPECT_EQ(a > b, mode.largerFirst != descending) << i;
            }
        }
    }
    // Fonts of the system folder count as activated last.
    list.sortEntriesWithSelector(QStringLiteral("lastActivated"), false);
    EXPECT_EQ(rowTitles(list).mid(12), (QStringList{"TypariumPair", "Typarium Test Regular",
                                                    "Typarium Sans Bold", "Typarium Sans Bold"}));
}

// Text columns where most rows tie (styles) go as the rows' own comparison has them (the
// texts' keys, then titles by their numbers, then the higher id first); the other way
// reverses the whole list. Comments give a text that changes between two sorts and ties
// between texts of different case.
TEST(LibraryControllerTest, TextSortsWithTiesFollowTheRowsComparison)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setColumnIdentifiers({"status", "main", "style", "comment"});
    list.setRootItem(lib.containers, lib.fonts);
    const auto expected = [&list](const QString &selector) {
        QList<FontBaseContainerPtr> rows = list.rows();
        for (const FontBaseContainerPtr &row : rows)
            row->prepareForComparingWithIdentifier(row->sortableValueForColumnIdentifier(selector));
        std::stable_sort(rows.begin(), rows.end(), [](const FontBaseContainerPtr &a, const FontBaseContainerPtr &b) {
            return a->compareUsingInteger(*b) < 0;
        });
        QStringList titles;
        for (const FontBaseContainerPtr &row : rows)
            titles.append(row->title());
        return titles;
    };
    lib.containerNamed("DejaVu Sans")->setComment(QStringLiteral("Text 10"));
    lib.containerNamed("Liberation Serif")->setComment(QStringLiteral("text 9"));
    lib.containerNamed("Liberation Sans")->setComment(QStringLiteral("Text 9"));
    struct Case {
        const char *what;
        const char *selector;
        std::function<void()> before;
    };
    const Case cases[] = {
        {"style", "style", [] {}},
        {"comment", "comment", [] {}},
        {"comment changed since the last sort", "comment",
         [&lib] { lib.containerNamed("DejaVu Sans")->setComment(QStringLiteral("Text 8")); }},
        {"style in families", "style", [&list] {
             BrowserTestLibrary::setGrouping(true, false);
             list.setFamiliesViewType();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        for (const bool descending : {false, true}) {
            list.sortEntriesWithSelector(QString::fromLatin1(c.selector), descending);
            QStringList titles = expected(QString::fromLatin1(c.selector));
            if (descending)
                std::reverse(titles.begin(), titles.end());
            EXPECT_EQ(rowTitles(list), titles) << (descending ? "descending" : "ascending");
        }
    }
    BrowserTestLibrary::setGrouping(false, false);
}

// A sort by a column that most rows share goes by places in the order of titles kept from
// the sort before: a title that changes, a row that comes and one that goes are sorted as the
// rows' own comparison has them, not where the kept places put them.
TEST(LibraryControllerTest, SortsByATiedColumnFollowChangedTitlesAndRows)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setColumnIdentifiers({"status", "main", "style"});
    FontContainerList shown = lib.containers;
    list.setRootItem(shown, lib.fonts);
    const auto expected = [&list] {
        QList<FontBaseContainerPtr> rows = list.rows();
        for (const FontBaseContainerPtr &row : rows)
            row->prepareForComparingWithIdentifier(row->sortableValueForColumnIdentifier(QStringLiteral("style")));
        std::stable_sort(rows.begin(), rows.end(), [](const FontBaseContainerPtr &a, const FontBaseContainerPtr &b) {
            return a->compareUsingInteger(*b) < 0;
        });
        QStringList titles;
        for (const FontBaseContainerPtr &row : rows)
            titles.append(row->title());
        return titles;
    };
    const QString corpus = QString::fromStdString(TestPaths::fontCorpus());
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing changed", [] {}},
        // The collection read again with its second face alone takes that face's name, which
        // sorts before "Typarium Test Regular" among the regular styles instead of after it.
        {"a title changed", [&lib] {
             const FontContainerPtr pair = lib.containerNamed(QStringLiteral("TypariumPair"));
             ASSERT_TRUE(pair);
             pair->_finishWithFonts(pair->fonts().mid(1, 1), false, true);
             ASSERT_NE(pair->title(), QStringLiteral("TypariumPair"));
         }},
        {"a row came", [&] {
             const FontContainerPtr added = importFile(corpus + "/truetype/dejavu/DejaVuSans-ExtraLight.ttf");
             ASSERT_TRUE(added);
             shown.append(added);
             list.setRootItem(shown, lib.fonts);
         }},
        {"a row went", [&] {
             shown.removeOne(lib.containerNamed(QStringLiteral("Liberation Sans Bold")));
             list.setRootItem(shown, lib.fonts);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // By name and back by style, so that the places of the sort before are kept.
        list.sortEntriesWithSelector(QStringLiteral("style"), false);
        list.sortEntriesWithSelector(QStringLiteral("main"), false);
        c.change();
        for (const bool descending : {false, true}) {
            list.sortEntriesWithSelector(QStringLiteral("style"), descending);
            QStringList titles = expected();
            if (descending)
                std::reverse(titles.begin(), titles.end());
            EXPECT_EQ(rowTitles(list), titles) << (descending ? "descending" : "ascending");
        }
        list.sortEntriesWithSelector(QStringLiteral("main"), false);
    }
}

TEST(LibraryControllerTest, HeaderClicksAndTheSourcesSort)
{
    BrowserTestLibrary lib;
    lib.containerNamed("Liberation Serif")->setRating(4);
    lib.containerNamed("DejaVu Sans Bold")->setRating(1);
    LibraryController list;
    list.setColumnIdentifiers({"status", "main", "rating", "store"});
    list.setRootItem(lib.containers, lib.fonts);

    list.didClickTableColumn(QStringLiteral("rating"));
    EXPECT_EQ(rowTitles(list).first(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(lib.fonts->selectedColumnIdentifier(), QStringLiteral("rating"));
    EXPECT_FALSE(lib.fonts->sortDescending());
    list.didClickTableColumn(QStringLiteral("rating"));
    EXPECT_EQ(rowTitles(list).last(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(rowTitles(list).at(14), QStringLiteral("DejaVu Sans Bold"));
    EXPECT_TRUE(lib.fonts->sortDescending());

    list.didClickTableColumn(QStringLiteral("store"));
    EXPECT_EQ(list.sortSelector(), QStringLiteral("rating"));
    EXPECT_TRUE(list.sortDescending());

    // A stored column the list does not show falls back to the title.
    auto set = FontSet::setWithTitle(QStringLiteral("Some"), lib.containers, nullptr);
    set->setSelectedColumnIdentifier(QStringLiteral("designer"));
    list.setRootItem(set->containers(), set);
    EXPECT_EQ(list.sortSelector(), QStringLiteral("main"));
}

// A column title's sort shows the same rows with the same values: what shows the source's
// figures may keep them. Every other change of the rows, a sort that follows changed values
// included, tells that the rows changed.
TEST(LibraryControllerTest, OnlyAColumnTitlesSortKeepsTheRowsGeneration)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setColumnIdentifiers({"status", "main", "rating", "style"});
    list.setRootItem(lib.containers, lib.fonts);
    struct Case {
        const char *what;
        std::function<void()> change;
        bool rowsChange;
    };
    const Case cases[] = {
        {"title click", [&] { list.didClickTableColumn(QStringLiteral("style")); }, false},
        {"title click, other way", [&] { list.didClickTableColumn(QStringLiteral("style")); }, false},
        {"rating sorted by title", [&] { list.didClickTableColumn(QStringLiteral("rating")); }, false},
        {"a rating changes under its sort",
         [&] {
             lib.containerNamed("DejaVu Sans")->setRating(3);
             NotificationCenter::defaultCenter().postNotification(QStringLiteral("fontRatingChanged"));
         },
         true},
        {"activation under a status sort",
         [&] {
             list.didClickTableColumn(QStringLiteral("status"));
             lib.containerNamed("Typarium Test Regular")->_setIsActive(true);
             NotificationCenter::defaultCenter().postNotification(QStringLiteral("ActivationStateOfLoadedFontsChanged"));
         },
         true},
        {"search", [&] { list.setSearchText(QStringLiteral("sans")); }, true},
        {"title click while searched", [&] { list.didClickTableColumn(QStringLiteral("main")); }, false},
        {"search cleared", [&] { list.setSearchText(QString()); }, true},
        {"a file removed", [&] { list.removeContainersFromRootItem({lib.containerNamed("DejaVu Sans Bold")}); }, true},
        {"a new root item", [&] { list.setRootItem(lib.containers, lib.fonts); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const quint64 before = list.rowsGeneration();
        c.change();
        EXPECT_EQ(list.rowsGeneration() != before, c.rowsChange);
    }
}

TEST(LibraryControllerTest, SearchWordsPhrasesAndViews)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    struct Case {
        const char *text;
        QStringList titles;
    };
    const Case cases[] = {
        {"bold oblique", {"DejaVu Sans Bold Oblique"}},
        {"oblique bold", {"DejaVu Sans Bold Oblique"}},
        {"\"bold oblique\"", {"DejaVu Sans Bold Oblique"}},
        {"\"oblique bold\"", {}},
        {"   ", {}}, // all rows, checked below
        {"\"\"", {}},
        {"SERIF  italic", {"Liberation Serif Bold Italic", "Liberation Serif Italic"}},
        // A face's match keeps its whole container.
        {"pair italic", {"TypariumPair"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        list.setSearchText(QString::fromUtf8(c.text));
        if (QString::fromUtf8(c.text).trimmed().isEmpty())
            EXPECT_EQ(list.rowCount(), 16);
        else
            EXPECT_EQ(rowTitles(list), c.titles);
    }
    list.setSearchText(QStringLiteral("pair italic"));
    EXPECT_EQ(list.numberOfFonts(), 2u);

    // In the family view only the matching faces remain.
    BrowserTestLibrary::setGrouping(true, false);
    list.search();
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(faceNames(list.rows().first()->fonts()), QStringList{"Typarium Pair Italic"});
    EXPECT_EQ(list.numberOfFonts(), 1u);

    // Another property; changing the mode with an empty field keeps the rows.
    BrowserTestLibrary::setGrouping(false, false);
    list.setSearchText(QString());
    list.changeSearchMode(4); // path
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey("SearchMenuSelectedTag"), 4);
    EXPECT_EQ(list.rowCount(), 16);
    list.setSearchText(QStringLiteral("liberation2 serif"));
    EXPECT_EQ(list.rowCount(), 4);
    list.changeSearchMode(99);
    EXPECT_EQ(list.searchSelector(), QStringLiteral("fullName"));
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(LibraryControllerTest, SmartSetRulesFilterTheFamilyView)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(true, false);
    auto smart = FontSet::smartSetWithTitle(QStringLiteral("Bold"), nullptr);
    smart->setSmartGroupRules({{{"BaseCriteria", 1}, {"SubCriteria", 6}, {"Value", "Bold"}}},
                              QStringLiteral("Bold"), true, false);
    LibraryController list;
    // The containers as the smart set would hold them, with every face.
    list.setRootItem(lib.containers, smart);
    ASSERT_GT(list.numberOfFonts(), 0u);
    for (const FontPtr &face : list.allFonts())
        EXPECT_TRUE(face->fullName().contains(QStringLiteral("Bold"))) << face->fullName().toStdString();
    EXPECT_EQ(list.numberOfFonts(), 8u);
}

TEST(LibraryControllerTest, SelectionListsSkipDuplicates)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(true, false);
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    const FontPtr italic = lib.faceNamed("Liberation Serif Italic");
    const QModelIndex face = list.indexForFace(italic.get());
    ASSERT_TRUE(face.isValid());
    list.setSelectedRows({face, face.parent()});
    EXPECT_EQ(list.selectedFonts().size(), 4);
    EXPECT_EQ(list.selectedContainers().size(), 4);
    EXPECT_EQ(list.familiesInSelection(), QStringList{"Liberation Serif"});
    EXPECT_EQ(list.selectedFontsOrContainers().size(), 5);

    // Handed-out lists are copies.
    const FontList before = list.selectedFonts();
    list.setSelectedRows({});
    EXPECT_EQ(before.size(), 4);
    EXPECT_TRUE(list.selectedFonts().isEmpty());
    EXPECT_FALSE(list.someFontsAreSelected());
}

TEST(LibraryControllerTest, SelectionSurvivesRegroupingAndReload)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    const FontContainerPtr sansBold = lib.containerNamed("Liberation Sans Bold");
    list.setSelectedRows({list.indexForRow(sansBold.get())});
    EXPECT_EQ(list.selectedLibraryObjects().size(), 2); // the container and its only face

    // Fonts view -> family view: the family row is expanded and the face selected.
    BrowserTestLibrary::setGrouping(true, false);
    list.setFamiliesViewType();
    ASSERT_EQ(list.selectedRows().size(), 1);
    const QModelIndex face = list.selectedRows().first();
    EXPECT_EQ(list.faceAt(face), sansBold->firstFont());
    EXPECT_TRUE(list.isExpanded(face.parent()));

    // Family row selected, family view off: its faces and their one-face containers.
    list.setSelectedRows({face.parent()});
    BrowserTestLibrary::setGrouping(false, false);
    list.setFamiliesViewType();
    EXPECT_EQ(list.selectedRows().size(), 4);
    EXPECT_EQ(list.selectedContainers().size(), 4);
    for (const QModelIndex &row : list.selectedRows())
        EXPECT_TRUE(list.rowAt(row)->title().startsWith(QStringLiteral("Liberation Sans")));

    // Showing the source again (a reload) keeps it.
    list.setRootItem(lib.containers, lib.fonts);
    EXPECT_EQ(list.selectedContainers().size(), 4);

    // Back in family view the family row is found by title; with both groupings on it is
    // not matched, its faces are selected instead.
    BrowserTestLibrary::setGrouping(true, false);
    list.search();
    list.setSelectedRows({list.selectedRows().first().parent()});
    BrowserTestLibrary::setGrouping(true, true);
    list.search();
    EXPECT_EQ(list.selectedRows().size(), 4);
    for (const QModelIndex &row : list.selectedRows())
        EXPECT_TRUE(list.faceAt(row));

    // A search that hides the selection keeps it remembered.
    BrowserTestLibrary::setGrouping(false, false);
    list.search();
    list.setSelectedRows({list.indexForRow(sansBold.get())});
    list.setSearchText(QStringLiteral("serif"));
    EXPECT_TRUE(list.selectedRows().isEmpty());
    list.setSearchText(QString());
    EXPECT_EQ(list.selectedContainers(), FontContainerList{sansBold});

    // After a reload the list's own selection change does not overwrite the remembered one.
    list.setIgnoreNextSelectionDidChangeNotification(true);
    list.setSelectedRows({});
    EXPECT_EQ(lib.fonts->selectedObjects().size(), 2);
}

TEST(LibraryControllerTest, SelectionOutOfOrderComesBackInRowOrderAcrossRegrouping)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(true, false);
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    ASSERT_GE(list.rowCount(), 3);
    const QModelIndex first = list.index(0, 0);
    const QModelIndex third = list.index(2, 0);
    const QModelIndex child = list.index(0, 0, list.index(1, 0));
    ASSERT_TRUE(child.isValid());
    // Reversed, with a repeat and another column of a row already in.
    list.setSelectedRows({child, list.index(2, 1), third, child, first});
    EXPECT_EQ(list.selectedRows(), (QModelIndexList{first, child, third}));
    QSet<const Font *> faces;
    for (const FontPtr &face : list.selectedFonts())
        faces.insert(face.get());

    // Regrouped and back, the same faces, each once, still in row order.
    for (const bool familyView : {false, true}) {
        BrowserTestLibrary::setGrouping(familyView, false);
        list.setFamiliesViewType();
        QSet<const Font *> now;
        for (const FontPtr &face : list.selectedFonts())
            now.insert(face.get());
        EXPECT_EQ(now, faces);
        EXPECT_EQ(list.selectedFonts().size(), faces.size());
        const QModelIndexList rows = list.selectedRows();
        EXPECT_TRUE(std::is_sorted(rows.cbegin(), rows.cend(), [](const QModelIndex &a, const QModelIndex &b) {
            const auto key = [](const QModelIndex &i) {
                return i.parent().isValid() ? std::pair(i.parent().row(), i.row()) : std::pair(i.row(), -1);
            };
            return key(a) < key(b);
        }));
        EXPECT_EQ(QSet<QModelIndex>(rows.cbegin(), rows.cend()).size(), rows.size());
    }
    BrowserTestLibrary::setGrouping(false, false);
}

namespace {

QSet<const Font *> facesOf(const FontList &faces)
{
    QSet<const Font *> set;
    for (const FontPtr &face : faces)
        set.insert(face.get());
    return set;
}

QSet<const FontContainer *> filesOf(const FontContainerList &files)
{
    QSet<const FontContainer *> set;
    for (const FontContainerPtr &file : files)
        set.insert(file.get());
    return set;
}

QModelIndexList everyRow(const LibraryController &list)
{
    QModelIndexList rows;
    for (int row = 0; row < list.rowCount(); ++row)
        rows.append(list.index(row, 0));
    return rows;
}

} // namespace

// Grouped, ungrouped and grouped again after a change of the library, the family rows and
// their counts are those a list made afresh over the same files shows.
TEST(LibraryControllerTest, RegroupedRowsFollowChangesMadeWhileUngrouped)
{
    BrowserTestLibrary lib;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const FontContainerPtr added = lib.containerNamed("Liberation Serif Italic");
    const FontContainerPtr removed = lib.containerNamed("DejaVu Sans Bold");
    FontContainerList files = lib.containers;
    files.removeAll(added);
    const auto shown = [](const LibraryController &list) {
        QStringList rows;
        for (const FontBaseContainerPtr &row : list.rows())
            rows.append(row->title() + QStringLiteral(": ") + faceNames(row->fonts()).join(QStringLiteral(", ")));
        return rows;
    };
    const auto counts = [](const LibraryController &list) {
        return std::vector<quint64>{list.numberOfFonts(), list.numberOfActiveFonts(), list.numberOfContainers(),
                                    list.numberOfActiveContainers(), list.numberOfFamilies()};
    };
    const auto group = [](LibraryController &list, bool on) {
        BrowserTestLibrary::setGrouping(on, false);
        list.setFamiliesViewType();
    };
    LibraryController list;
    list.setRootItem(files, lib.fonts);
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a search typed and cleared", [&] {
             list.setSearchText(QStringLiteral("sans"));
             list.setSearchText(QString());
         }},
        {"an import", [&] {
             files.append(added);
             list.setRootItem(files, lib.fonts);
         }},
        {"a removal", [&] {
             files.removeAll(removed);
             list.removeContainersFromRootItem({removed});
         }},
        {"an activation", [&] {
             lib.containerNamed("Liberation Sans")->_setIsActive(true);
             NotificationCenter::defaultCenter().postNotification(QStringLiteral("ActivationStateOfLoadedFontsChanged"));
         }},
        {"titles with their counts", [&] { defaults.setBool(true, QStringLiteral("familyViewCount")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        group(list, true);
        group(list, false);
        c.change();
        list.setSelectedRows(everyRow(list));
        group(list, true);
        LibraryController fresh;
        fresh.setRootItem(files, lib.fonts);
        EXPECT_EQ(shown(list), shown(fresh));
        EXPECT_EQ(counts(list), counts(fresh));
        // Every face of the rows is selected for the commands.
        QSet<const Font *> every;
        for (const FontContainerPtr &file : files)
            every += facesOf(file->fonts());
        EXPECT_TRUE(list.selectionIsTheWholeList());
        EXPECT_EQ(facesOf(list.selectedFonts()), every);
        EXPECT_EQ(filesOf(list.selectedContainers()), filesOf(files));
        group(list, false);
    }
    // Sorted by a value the user then changes while the families are not grouped: they come
    // back in the new order.
    const QString label = QStringLiteral("labelColorAsString");
    list.sortEntriesWithSelector(label, true);
    group(list, true);
    const QStringList unlabelled = rowTitles(list);
    group(list, false);
    for (const FontContainerPtr &file : files)
        if (file->title().startsWith(QStringLiteral("Liberation Serif")))
            file->setLabelColorID(2);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("labelColorChanged"));
    group(list, true);
    LibraryController fresh;
    fresh.setRootItem(files, lib.fonts);
    fresh.sortEntriesWithSelector(label, true);
    EXPECT_NE(rowTitles(list), unlabelled);
    EXPECT_EQ(rowTitles(list), rowTitles(fresh)) << unlabelled.join(u',').toStdString();
    for (const FontContainerPtr &file : files)
        file->setLabelColorID(0);
    defaults.setBool(false, QStringLiteral("familyViewCount"));
    lib.containerNamed("Liberation Sans")->_setIsActive(false);
    BrowserTestLibrary::setGrouping(false, false);
}

// Everything selected stays everything through every grouping and back: the commands get
// every face and file, and the source remembers the whole list for its next visit.
TEST(LibraryControllerTest, WholeListSelectedThroughEveryGrouping)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    QSet<const Font *> every;
    for (const FontContainerPtr &file : lib.containers)
        every += facesOf(file->fonts());
    list.setSelectedRows(everyRow(list));
    const struct {
        bool familyView, openTypeView;
    } steps[] = {{true, false}, {false, false}, {false, true}, {true, false}, {false, false}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.familyView * 2 + step.openTypeView);
        BrowserTestLibrary::setGrouping(step.familyView, step.openTypeView);
        list.setFamiliesViewType();
        EXPECT_TRUE(list.selectionIsTheWholeList());
        EXPECT_EQ(facesOf(list.selectedFonts()), every);
        EXPECT_EQ(list.selectedFonts().size(), every.size());
        EXPECT_EQ(filesOf(list.selectedContainers()), filesOf(lib.containers));
        EXPECT_EQ(list.selectedContainers().size(), lib.containers.size());
        // Another source and back: the source kept the whole list as the selection.
        const SpecialSet::Ptr other = SpecialSet::specialSetWithTitle(QStringLiteral("Other"), 1);
        list.setRootItem({lib.containers.constFirst()}, other);
        list.setRootItem(lib.containers, lib.fonts);
        EXPECT_EQ(facesOf(list.selectedFonts()), every);
    }
}

// A search picks files in a list without families but faces in one with them: the faces
// selected in one are those kept in the other, not every row shown after it.
TEST(LibraryControllerTest, RegroupingASearchKeepsTheSelectedFacesOnly)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    list.setSearchText(QStringLiteral("italic"));
    const FontPtr regular = lib.faceNamed(QStringLiteral("Typarium Pair Regular"));
    const FontPtr italic = lib.faceNamed(QStringLiteral("Typarium Pair Italic"));
    ASSERT_TRUE(regular && italic);
    list.setSelectedRows(everyRow(list));
    ASSERT_TRUE(facesOf(list.selectedFonts()).contains(regular.get()));
    BrowserTestLibrary::setGrouping(true, false);
    list.setFamiliesViewType();
    const QSet<const Font *> grouped = facesOf(list.selectedFonts());
    EXPECT_TRUE(grouped.contains(italic.get()));
    EXPECT_FALSE(grouped.contains(regular.get()));
    // The collection's row shows both faces again; only the one kept is selected.
    BrowserTestLibrary::setGrouping(false, false);
    list.setFamiliesViewType();
    EXPECT_TRUE(list.indexForRow(lib.containerNamed("TypariumPair").get()).isValid());
    EXPECT_EQ(facesOf(list.selectedFonts()), grouped);
    EXPECT_FALSE(list.selectionIsTheWholeList());
}

// Some faces of several families: the same faces after grouping and back, and their
// families are open in the grouped list while the others stay folded.
TEST(LibraryControllerTest, RegroupingKeepsSomeFacesOfSeveralFamilies)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    const FontList picked{lib.faceNamed(QStringLiteral("DejaVu Sans Bold")),
                          lib.faceNamed(QStringLiteral("Liberation Serif Italic")),
                          lib.faceNamed(QStringLiteral("Typarium Pair Italic"))};
    for (const FontPtr &face : picked)
        ASSERT_TRUE(face);
    QModelIndexList rows;
    for (const FontPtr &face : picked) {
        const QModelIndex row = list.indexForRow(face->container().get());
        rows.append(row.isValid() ? row : list.indexForFace(face.get()));
    }
    rows.replace(2, list.indexForFace(picked.at(2).get()));
    list.setSelectedRows(rows);
    ASSERT_EQ(facesOf(list.selectedFonts()), facesOf(picked));
    for (const bool familyView : {true, false, true}) {
        SCOPED_TRACE(familyView);
        BrowserTestLibrary::setGrouping(familyView, false);
        list.setFamiliesViewType();
        EXPECT_EQ(facesOf(list.selectedFonts()), facesOf(picked));
        EXPECT_FALSE(list.selectionIsTheWholeList());
        if (!familyView)
            continue;
        for (int row = 0; row < list.rowCount(); ++row) {
            const QModelIndex family = list.index(row, 0);
            bool holdsPicked = false;
            for (const FontPtr &face : list.rowAt(family)->fonts())
                holdsPicked = holdsPicked || facesOf(picked).contains(face.get());
            EXPECT_EQ(list.isExpanded(family), holdsPicked) << list.rowAt(family)->title().toStdString();
        }
    }
    BrowserTestLibrary::setGrouping(false, false);
}

TEST(LibraryControllerTest, SelectingAContainer)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(false, true);
    LibraryController list;
    int beeps = 0;
    QObject::connect(&list, &LibraryController::beep, [&beeps] { ++beeps; });
    list.setRootItem(lib.containers, lib.fonts);
    const FontContainerPtr serif = lib.containerNamed("Liberation Serif Bold");
    EXPECT_TRUE(list.selectAndScrollToContainer(serif));
    ASSERT_EQ(list.selectedRows().size(), 1);
    EXPECT_EQ(list.faceAt(list.selectedRows().first()), serif->firstFont());
    EXPECT_TRUE(list.isExpanded(list.selectedRows().first().parent()));
    EXPECT_TRUE(list.containsContainer(serif.get()));

    BrowserTestLibrary::setGrouping(false, false);
    list.setSearchText(QStringLiteral("dejavu"));
    EXPECT_FALSE(list.selectAndScrollToContainer(serif));
    EXPECT_EQ(beeps, 1);
}

TEST(LibraryControllerTest, RemovingContainersRegroups)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(false, true);
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    // Three of four leave: the group becomes the remaining container.
    list.removeContainersFromRootItem({lib.containerNamed("DejaVu Sans"), lib.containerNamed("DejaVu Sans Bold"),
                                       lib.containerNamed("DejaVu Sans Oblique")});
    EXPECT_TRUE(list.indexForRow(lib.containerNamed("DejaVu Sans Bold Oblique").get()).isValid());
    EXPECT_EQ(list.numberOfFonts(), 14u);
    EXPECT_EQ(list.unfilteredRows().size(), 13);

    // Two of four leave: a new group of the other two.
    list.removeContainersFromRootItem({lib.containerNamed("Liberation Serif"),
                                       lib.containerNamed("Liberation Serif Bold")});
    EXPECT_EQ(groupingTitles(list), (QStringList{"Liberation Sans:4", "Liberation Serif:2"}));

    BrowserTestLibrary::setGrouping(true, false);
    list.search();
    list.removeContainersFromRootItem({lib.containerNamed("Typarium Test Regular")});
    EXPECT_FALSE(groupingTitles(list).join(',').contains(QStringLiteral("Typarium Test")));
    EXPECT_EQ(list.numberOfFamilies(), 5u);
}

// The family rows made in one pass answer like rows made from their faces one by one, and a
// removal rebuilds only the rows that lose faces.
TEST(LibraryControllerTest, FamilyRowsMatchRowsMadeFromTheirFaces)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(true, false);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const bool counted : {false, true}) {
        SCOPED_TRACE(counted);
        defaults.setBool(counted, QStringLiteral("familyViewCount"));
        LibraryController list;
        list.setColumnIdentifiers({"status", "main"});
        // The families' files out of order: a family's faces still make one row.
        FontContainerList shuffled;
        for (const int parity : {0, 1})
            for (qsizetype i = parity; i < lib.containers.size(); i += 2)
                shuffled.append(lib.containers.at(i));
        // A family whose other file is PostScript for Windows, its OpenType file made one that
        // may only be previewed: only its Type 1 face can be switched. Debian's are system
        // fonts.
        FontContainerPtr previewOnly;
        for (const FontContainerPtr &container : lib.containers)
            if (container->path().endsWith(QStringLiteral("TypariumSans-Bold.otf")))
                previewOnly = container;
        ASSERT_TRUE(previewOnly);
        previewOnly->_setCanOnlyPreviewButNotDownload(true);
        int switchableRows = 0;
        list.setRootItem(shuffled, lib.fonts);
        ASSERT_EQ(list.rows().size(), 6);
        for (int r = 0; r < list.rowCount(); ++r) {
            const FontBaseContainerPtr &row = list.rows().at(r);
            const FontBaseContainerPtr expected =
                FontBaseContainer::baseContainerWithFonts(row->fonts(), BaseContainerTypeFamily, counted);
            // The check box as the faces themselves answer.
            const bool switchable = std::any_of(row->fonts().cbegin(), row->fonts().cend(), [](const FontPtr &face) {
                return face->canActivateOrDeactivateContainedFonts(false);
            });
            EXPECT_EQ(bool(list.flags(list.index(r, 0)) & Qt::ItemIsUserCheckable), switchable)
                << row->title().toStdString();
            switchableRows += switchable ? 1 : 0;
            // Each face shown under the row, as the face answers.
            const QModelIndex parent = list.index(r, 0);
            for (int f = 0; f < list.rowCount(parent); ++f) {
                const FontPtr face = list.faceAt(list.index(f, 0, parent));
                ASSERT_TRUE(face);
                EXPECT_EQ(bool(list.flags(list.index(f, 0, parent)) & Qt::ItemIsUserCheckable),
                          face->canActivateOrDeactivateContainedFonts(false))
                    << face->fullName().toStdString();
            }
            if (row->fonts().contains(previewOnly->fonts().constFirst())) {
                EXPECT_FALSE(previewOnly->fonts().constFirst()->canActivateOrDeactivateContainedFonts(false));
                EXPECT_TRUE(switchable);
            }
            EXPECT_EQ(row->title(), expected->title());
            EXPECT_EQ(row->formatType(), expected->formatType()) << row->title().toStdString();
            EXPECT_EQ(row->isNimbrel(), expected->isNimbrel());
            EXPECT_EQ(faceNames(row->fonts()), faceNames(expected->fonts()));
            EXPECT_EQ(faceNames(row->nonBrokenFonts()), faceNames(expected->nonBrokenFonts()));
        }
        EXPECT_GE(switchableRows, 1);
        // The answer the rows' layout keeps follows the file's change.
        previewOnly->_setCanOnlyPreviewButNotDownload(false);
        EXPECT_TRUE(previewOnly->canActivateOrDeactivateContainedFonts(false));
        const QStringList titles = rowTitles(list);
        EXPECT_EQ(titles.contains(QStringLiteral("DejaVu Sans (4)")), counted);

        const QList<FontBaseContainerPtr> before = list.rows();
        list.removeContainersFromRootItem({lib.containerNamed("Liberation Serif Bold")});
        ASSERT_EQ(list.rows().size(), before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const bool lost = before.at(i)->title().startsWith(QStringLiteral("Liberation Serif"));
            EXPECT_EQ(list.rows().at(i) == before.at(i), !lost) << before.at(i)->title().toStdString();
            if (lost) {
                EXPECT_EQ(list.rows().at(i)->count(), 3u);
            }
        }
        EXPECT_EQ(list.numberOfFonts(), 16u);
    }
    defaults.setBool(false, QStringLiteral("familyViewCount"));
}

// The family view counts its rows while it builds them; walking the rows must agree.
TEST(LibraryControllerTest, FamilyViewCountsAgreeWithAWalkOfItsRows)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(true, false);
    lib.containerNamed("TypariumPair")->_setIsActive(true);
    lib.containerNamed("DejaVu Sans")->_setIsActive(true);
    const FontContainerPtr liberation = lib.containerNamed("Liberation Sans");
    liberation->_setIsActive(true);
    liberation->fonts().constFirst()->___setEnabled(false); // its only face: no active face
    const auto counts = [](const LibraryController &list) {
        return std::vector<quint64>{list.numberOfFonts(), list.numberOfActiveFonts(), list.numberOfContainers(),
                                    list.numberOfActiveContainers(), list.numberOfFamilies()};
    };
    for (const QString &search : {QString(), QStringLiteral("bold")}) {
        SCOPED_TRACE(search.toStdString());
        LibraryController list;
        list.setRootItem(lib.containers, lib.fonts);
        list.setSearchText(search);
        const std::vector<quint64> built = counts(list);
        list.outlineViewSelectionDidChange(); // a recount over the rows
        EXPECT_EQ(counts(list), built);
        if (search.isEmpty()) {
            // The system folder's faces are active, less the disabled one, and the pair.
            EXPECT_EQ(built, (std::vector<quint64>{17, 13, 16, 12, 6}));
            // An activation shows in the active figures at the next change of the selection,
            // whichever figure is read first; the others stay those of the rows.
            liberation->fonts().constFirst()->___setEnabled(true);
            list.outlineViewSelectionDidChange();
            EXPECT_EQ(list.numberOfFonts(), 17u);
            EXPECT_EQ(counts(list), (std::vector<quint64>{17, 14, 16, 13, 6}));
            liberation->fonts().constFirst()->___setEnabled(false);
        }
    }
    liberation->fonts().constFirst()->___setEnabled(true);
}

TEST(LibraryControllerTest, StatusTextSingularAndPlural)
{
    BrowserTestLibrary lib;
    LibraryController list;
    QString signalled;
    QObject::connect(&list, &LibraryController::statusTextChanged,
                     [&signalled](const QString &text) { signalled = text; });
    auto solo = FontSet::setWithTitle(QStringLiteral("Solo"), {lib.containerNamed("Liberation Sans")}, nullptr);
    list.setRootItem(solo->containers(), solo);
    EXPECT_EQ(list.statusText(), QStringLiteral("1 Font (1 File, 1 Family) in \"Solo\""));
    EXPECT_EQ(signalled, list.statusText());

    auto empty = FontSet::setWithTitle(QStringLiteral("Empty"), {}, nullptr);
    list.setRootItem(empty->containers(), empty);
    EXPECT_EQ(list.statusText(), QStringLiteral("0 Fonts (0 Files, 0 Families) in \"Empty\""));

    list.setRootItem(lib.containers, lib.fonts);
    list.setSearchText(QStringLiteral("pair"));
    EXPECT_EQ(list.statusText(),
              QStringLiteral("2 Fonts (1 File, 1 Family) matching \"pair\" in \"Fonts\""));
}

TEST(LibraryControllerTest, ServerSourcesHideTheLocalColumns)
{
    BrowserTestLibrary lib;
    LibraryController list;
    const QStringList columns{"status", "main", "rating", "style", "comment", "importDateAsString",
                              "taggingUsagesAsString"};
    list.setColumnIdentifiers(columns);
    auto server = SpecialSet::specialSetWithTitle(QStringLiteral("Server"), 112);
    list.setRootItem({}, server);
    EXPECT_EQ(list.columnIdentifiers(), (QStringList{"status", "main", "style", "importDateAsString"}));
    EXPECT_EQ(list.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Download Date"));
    list.setRootItem(lib.containers, lib.fonts);
    EXPECT_EQ(list.columnIdentifiers(), columns);
    EXPECT_EQ(list.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Import Date"));
}

TEST(LibraryControllerTest, ListingForStrings)
{
    EXPECT_EQ(LibraryController::makeListingForStrings({}), QString());
    EXPECT_EQ(LibraryController::makeListingForStrings({"a", "b c"}),
              QStringLiteral("\u2022 a\n\u2022 b c"));
}

TEST(LibraryControllerTest, RatingIsStoredBeforeItShows)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setColumnIdentifiers({"main", "rating"});
    list.setRootItem(lib.containers, lib.fonts);
    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    const QModelIndex cell = list.indexForRow(pair.get()).siblingAtColumn(1);
    ASSERT_TRUE(list.setData(cell, 4));
    EXPECT_EQ(list.data(cell).toLongLong(), 4);
    const QString database = DBController::sharedController().databasePath();
    EXPECT_EQ(sqliteLines(database, QStringLiteral("SELECT DISTINCT rating FROM fonts WHERE psName LIKE 'TypariumPair%';")),
              QStringList{"4"});

    // A write the database refuses leaves memory as it was and says so.
    DBController::sharedController().executeSqlQuery(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON fonts BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    QString error;
    QObject::connect(&list, &LibraryController::errorOccurred, [&error](const QString &text) { error = text; });
    EXPECT_FALSE(list.setData(cell, 1));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(pair->rating(), 4);
    for (const FontPtr &face : pair->fonts())
        EXPECT_EQ(face->rating(), 4);
}

TEST(LibraryControllerTest, KeystrokesNarrowAndWidenLikeAFreshSearch)
{
    BrowserTestLibrary lib;
    for (const bool openType : {false, true}) {
        BrowserTestLibrary::setGrouping(false, openType);
        LibraryController typing;
        typing.setRootItem(lib.containers, lib.fonts);
        for (const char *text : {"l", "li", "lib", "libe", "liberation s", "liberation se",
                                 "liberation serif b", "liberation s", "lib", "\"sans b\"",
                                 "\"sans bo\"", "sans bo", ""}) {
            SCOPED_TRACE(std::string(text) + (openType ? " (OpenType)" : ""));
            typing.setSearchText(QString::fromUtf8(text));
            LibraryController fresh;
            fresh.setRootItem(lib.containers, lib.fonts);
            fresh.setSearchText(QString::fromUtf8(text));
            EXPECT_EQ(rowTitles(typing), rowTitles(fresh));
        }
    }
}

TEST(LibraryControllerTest, RowHeightsScrollPositionAndStoreLinks)
{
    BrowserTestLibrary lib;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("WYSIWYGfontList"));
    defaults.setInteger(28, QStringLiteral("WYSIWYGsize"));
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    const QModelIndex single = list.indexForRow(lib.containerNamed("Liberation Sans").get());
    const QModelIndex pair = list.indexForRow(lib.containerNamed("TypariumPair").get());
    EXPECT_EQ(list.rowHeight(single), 28.0);
    EXPECT_EQ(list.rowHeight(pair), 16.0);
    EXPECT_EQ(list.rowHeight(pair, true), 18.0);
    EXPECT_EQ(list.rowHeight(list.index(0, 0, pair)), 28.0);
    defaults.setBool(false, QStringLiteral("WYSIWYGfontList"));
    EXPECT_EQ(list.rowHeight(single), 16.0);

    list.setScrollerPosition(0.25);
    EXPECT_EQ(lib.fonts->scrollerPosition(), 0.25);

    EXPECT_EQ(list.storeSearchForRow(single).name, QStringLiteral("LiberationSans"));
    EXPECT_TRUE(list.storeSearchForRow(single).byPostScriptName);
    EXPECT_FALSE(list.storeSearchForRow(pair).byPostScriptName);
    EXPECT_EQ(list.storeSearchForRow(pair).name, QStringLiteral("Typarium Pair"));
    BrowserTestLibrary::setGrouping(true, false);
    list.search();
    const QModelIndex family = list.indexForRow(list.rows().first().get());
    EXPECT_EQ(list.storeSearchForRow(family).name, list.rows().first()->title());
}

TEST(LibraryControllerTest, ChangeNotificationsSortOrSearchAgain)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setColumnIdentifiers({"status", "main", "rating", "comment"});
    list.setRootItem(lib.containers, lib.fonts);
    list.sortEntriesWithSelector(QStringLiteral("rating"), false);
    const FontContainerPtr serif = lib.containerNamed("Liberation Serif");
    // Through the list: stored, then the rows follow the new order.
    ASSERT_TRUE(list.setData(list.indexForRow(serif.get()).siblingAtColumn(2), 5));
    EXPECT_EQ(list.rows().first(), serif);

    // A comment written elsewhere: a comment search runs again.
    list.changeSearchMode(9);
    list.setSearchText(QStringLiteral("favourite"));
    EXPECT_EQ(list.rowCount(), 0);
    lib.containerNamed("TypariumPair")->setComment(QStringLiteral("My favourite"));
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("userCommentChanged"));
    EXPECT_EQ(rowTitles(list), QStringList{"TypariumPair"});

    // Activation changes re-sort only a sort that depends on it.
    list.setSearchText(QString());
    list.sortEntriesWithSelector(QStringLiteral("status"), false);
    lib.containerNamed("Typarium Test Regular")->_setIsActive(true);
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("ActivationStateOfLoadedFontsChanged"));
    // Now among the active rows, ahead of an inactive one its title would follow.
    const QStringList titles = rowTitles(list);
    EXPECT_LT(titles.indexOf(QStringLiteral("Typarium Test Regular")),
              titles.indexOf(QStringLiteral("Typarium Sans Bold")));
}

TEST(LibraryControllerTest, RememberedFacesAddTheirFileOnlyWhenItHasOneFace)
{
    BrowserTestLibrary lib;
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    const FontContainerPtr collection = lib.collection();
    ASSERT_TRUE(collection);

    // Fonts view: a face under its own file of several faces is remembered alone.
    const QModelIndex face = list.indexForFace(collection->firstFont().get());
    ASSERT_TRUE(face.isValid());
    list.setSelectedRows({face});
    EXPECT_EQ(list.selectedLibraryObjects(), QVariantList{Browser::variantForFace(collection->firstFont())});

    // Family view: the face of a one-face file under its family row brings the file along.
    BrowserTestLibrary::setGrouping(true, false);
    list.search();
    const FontContainerPtr sansBold = lib.containerNamed("Liberation Sans Bold");
    list.setSelectedRows({list.indexForFace(sansBold->firstFont().get())});
    EXPECT_EQ(list.selectedLibraryObjects(),
              (QVariantList{Browser::variantForFace(sansBold->firstFont()), Browser::variantForRow(sansBold)}));

    // A click nobody reads is still what the source keeps once the list shows another one,
    // and what it shows again on coming back.
    list.setSelectedRows({list.indexForFace(collection->firstFont().get())});
    const SpecialSet::Ptr other = SpecialSet::specialSetWithTitle(QStringLiteral("Other"), 1);
    list.setRootItem(lib.containers, other);
    EXPECT_EQ(lib.fonts->selectedObjects(), QVariantList{Browser::variantForFace(collection->firstFont())});
    list.setRootItem(lib.containers, lib.fonts);
    EXPECT_EQ(list.selectedFonts(), FontList{collection->firstFont()});
}

// Faces of one file selected side by side, and under rows of their own: the file is listed
// once, and a file of several faces is never remembered for one of them.
TEST(LibraryControllerTest, FacesOfOneFileListTheirFileOnce)
{
    BrowserTestLibrary lib;
    BrowserTestLibrary::setGrouping(true, false);
    LibraryController list;
    list.setRootItem(lib.containers, lib.fonts);
    const FontContainerPtr collection = lib.collection();
    ASSERT_TRUE(collection);
    const FontContainerPtr single = lib.containerNamed("Liberation Sans Bold");

    QModelIndexList faces;
    for (const FontPtr &face : collection->fonts())
        faces.append(list.indexForFace(face.get()));
    faces.append(list.indexForFace(single->firstFont().get()));
    list.setSelectedRows(faces);
    EXPECT_EQ(list.selectedFonts().size(), collection->count() + 1);
    const FontContainerList containers = list.selectedContainers();
    EXPECT_EQ(containers.size(), 2);
    EXPECT_TRUE(containers.contains(collection));
    EXPECT_TRUE(containers.contains(single));
    const QVariantList remembered = lib.fonts->selectedObjects();
    EXPECT_TRUE(remembered.contains(Browser::variantForRow(single)));
    EXPECT_FALSE(remembered.contains(Browser::variantForRow(collection)));

    // The rows that hold the collection's faces, each with a face of its own selected too.
    QModelIndexList rows;
    for (const QModelIndex &face : std::as_const(faces))
        rows << face.parent() << face;
    list.setSelectedRows(rows);
    EXPECT_EQ(list.selectedContainers().count(collection), 1);

    // Regrouped: the same faces and files.
    BrowserTestLibrary::setGrouping(false, false);
    list.setFamiliesViewType();
    EXPECT_EQ(list.selectedContainers().count(collection), 1);
    EXPECT_TRUE(list.selectedContainers().contains(single));
    BrowserTestLibrary::setGrouping(false, false);
}

// The menus read the selection without gathering it: the walk meets the same faces and files
// the gathered lists hold, for rows, faces under a selected row, and faces alone.
TEST(LibraryControllerTest, WalkingTheSelectionMeetsWhatGatheringIt)
{
    BrowserTestLibrary lib;
    const FontContainerPtr collection = lib.collection();
    ASSERT_TRUE(collection && collection->count() > 1);
    // A face shown under a row in both views: one of a collection's.
    const FontPtr shownFace = collection->fonts().last();
    for (const bool families : {false, true}) {
        SCOPED_TRACE(families ? "families" : "files");
        BrowserTestLibrary::setGrouping(families, false);
        LibraryController list;
        list.setRootItem(lib.containers, lib.fonts);
        QModelIndexList everyRow;
        for (int row = 0; row < list.rowCount(); ++row)
            everyRow.append(list.index(row, 0));
        QModelIndexList collectionFaces;
        for (const FontPtr &face : collection->fonts())
            collectionFaces.append(list.indexForFace(face.get()));
        const QModelIndex face = list.indexForFace(shownFace.get());
        ASSERT_TRUE(face.isValid() && face.parent().isValid());
        const QModelIndexList faceAndRow{face, face.parent()};
        const QList<std::pair<const char *, QModelIndexList>> selections{
            {"every row", everyRow}, {"a collection's faces", collectionFaces},
            {"a face and its row", faceAndRow}, {"one face", {face}}};
        for (const auto &[what, rows] : selections) {
            SCOPED_TRACE(what);
            list.setSelectedRows(rows);
            // A walk told to stop meets one and says so.
            int met = 0;
            EXPECT_FALSE(list.forEachSelectedContainer([&met](const FontContainer &) {
                ++met;
                return false;
            }));
            EXPECT_EQ(met, 1);
            QSet<const Font *> walkedFaces;
            QSet<const FontContainer *> walkedFiles;
            EXPECT_TRUE(list.forEachSelectedFace([&](const Font &face) {
                walkedFaces.insert(&face);
                return true;
            }));
            EXPECT_TRUE(list.forEachSelectedContainer([&](const FontContainer &file) {
                walkedFiles.insert(&file);
                return true;
            }));
            QSet<const Font *> gatheredFaces;
            for (const FontPtr &face : list.selectedFonts())
                gatheredFaces.insert(face.get());
            QSet<const FontContainer *> gatheredFiles;
            for (const FontContainerPtr &file : list.selectedContainers())
                gatheredFiles.insert(file.get());
            EXPECT_FALSE(gatheredFaces.isEmpty());
            EXPECT_EQ(walkedFaces, gatheredFaces);
            EXPECT_EQ(walkedFiles, gatheredFiles);
            // Only every row is the whole list, and then its counts are the selection's.
            const bool whole = rows.size() == everyRow.size();
            EXPECT_EQ(list.selectionIsTheWholeList(), whole);
            if (whole) {
                QSet<QString> families;
                for (const Font *face : std::as_const(walkedFaces))
                    if (!face->family().isEmpty())
                        families.insert(face->family());
                EXPECT_EQ(list.numberOfFonts(), quint64(walkedFaces.size()));
                EXPECT_EQ(list.numberOfContainers(), quint64(walkedFiles.size()));
                EXPECT_EQ(list.numberOfFamilies(), quint64(families.size()));
            }
        }
        // Nothing selected: nothing met.
        list.setSelectedRows({});
        EXPECT_TRUE(list.forEachSelectedFace([](const Font &) { return false; }));
        EXPECT_FALSE(list.someNonServerFontsAreSelected());
        EXPECT_FALSE(list.somePrintableFontsAreSelected());
        list.setSelectedRows(everyRow);
        EXPECT_TRUE(list.someNonServerFontsAreSelected());
        EXPECT_TRUE(list.somePrintableFontsAreSelected());
    }
    BrowserTestLibrary::setGrouping(false, false);
}

// The preview takes the selected faces a part at a time: the parts make the gathered list in
// its order, and a changed selection gives no more of the one before.
TEST(LibraryControllerTest, SelectedFacesInPartsFollowTheSelection)
{
    BrowserTestLibrary lib;
    const FontContainerPtr collection = lib.collection();
    ASSERT_TRUE(collection && collection->count() > 1);
    for (const bool families : {false, true}) {
        SCOPED_TRACE(families ? "families" : "files");
        BrowserTestLibrary::setGrouping(families, false);
        LibraryController list;
        list.setRootItem(lib.containers, lib.fonts);
        QModelIndexList rows;
        for (int row = 0; row < list.rowCount(); ++row)
            rows.append(list.index(row, 0));
        // A face under a selected row comes once.
        const QModelIndex face = list.indexForFace(collection->fonts().last().get());
        rows.append(face);
        list.setSelectedRows(rows);
        const auto parts = list.selectedFacesInParts();
        FontList walked;
        for (FontList part = parts(2); !part.isEmpty(); part = parts(2)) {
            EXPECT_LE(part.size(), 2);
            walked.append(part);
        }
        EXPECT_EQ(walked, list.selectedFonts());
        // Another selection: the parts of the one before end.
        const auto before = list.selectedFacesInParts();
        EXPECT_EQ(before(1).size(), 1);
        list.setSelectedRows({face});
        EXPECT_TRUE(before(100).isEmpty());
        EXPECT_EQ(list.selectedFacesInParts()(100), FontList{collection->fonts().last()});
    }
    BrowserTestLibrary::setGrouping(false, false);
}

// A face whose file names no family is still shown and counted in the family view, in a row
// of its own, and a selection of every row keeps it through a regrouping.
TEST(LibraryControllerTest, FamilyViewShowsFacesWithoutAFamilyName)
{
    BrowserTestLibrary lib;
    const FontContainerPtr nameless = importFile(QString::fromStdString(TestPaths::fixture("TypariumNameless-Regular.ttf")));
    ASSERT_TRUE(nameless);
    ASSERT_TRUE(nameless->fonts().constFirst()->family().isEmpty());
    FontContainerList containers = lib.containers;
    containers.append(nameless);
    BrowserTestLibrary::setGrouping(true, false);
    LibraryController list;
    list.setRootItem(containers, lib.fonts);
    EXPECT_EQ(list.rowCount(), 7);
    EXPECT_TRUE(groupingTitles(list).contains(QStringLiteral("No Family Name:1")));
    const std::vector<quint64> built{list.numberOfFonts(), list.numberOfContainers(), list.numberOfFamilies()};
    EXPECT_EQ(built, (std::vector<quint64>{18, 17, 6}));
    list.outlineViewSelectionDidChange(); // a recount over the rows agrees
    EXPECT_EQ((std::vector<quint64>{list.numberOfFonts(), list.numberOfContainers(), list.numberOfFamilies()}), built);

    QModelIndexList all;
    for (int row = 0; row < list.rowCount(); ++row)
        all.append(list.index(row, 0));
    list.setSelectedRows(all);
    for (const bool familyView : {false, true}) {
        SCOPED_TRACE(familyView);
        BrowserTestLibrary::setGrouping(familyView, false);
        list.setFamiliesViewType();
        EXPECT_EQ(list.selectedFonts().size(), 18);
        EXPECT_TRUE(list.selectedFonts().contains(nameless->fonts().constFirst()));
    }
    BrowserTestLibrary::setGrouping(false, false);
}

} // namespace librarycontroller_test

// The counts the information pane tells of a large selection, taken from the list's tally of
// its rows (or its own counts for the whole list), against the pane's walk of every selected
// face: the same rows, for selections past listing their names.
#include "browsertestlibrary.h"

#include "browser/librarycontroller_limits.h"
#include "inspect/informationrow.h"

#include <QItemSelectionModel>

namespace selectioncounts_test {

namespace {

// The pane's rows as title and value texts.
QStringList texts(const QList<InformationRow> &rows)
{
    QStringList lines;
    for (const InformationRow &row : rows)
        lines.append(row.title() + QStringLiteral(": ") + row.content().value(QStringLiteral("content")).toString());
    return lines;
}

// Top-level rows `first` to `last` and the faces `faces` of the row `parent` (not selected
// itself), as the list view's selection model holds them.
void selectRanges(LibraryController &list, int first, int last, int parent, int firstFace, int lastFace)
{
    QItemSelectionModel model(&list);
    QItemSelection selection;
    const int columns = list.columnCount() - 1;
    if (first <= last)
        selection.select(list.index(first, 0), list.index(last, columns));
    if (parent >= 0) {
        const QModelIndex row = list.index(parent, 0);
        selection.select(list.index(firstFace, 0, row), list.index(lastFace, columns, row));
    }
    model.select(selection, QItemSelectionModel::ClearAndSelect);
    list.setSelectedRanges(model);
}

// The pane's rows from the list's counts of its selection, against those of its walk of every
// selected face (damaged ones left out when it hides them).
void expectCountsAsTheWalk(const LibraryController &list, bool paneHides)
{
    const QList<InformationRow> walked = multipleSelectionRows(
        [&list](const std::function<bool(const Font &)> &visit) { return list.forEachSelectedFace(visit); },
        paneHides);
    const SelectionTally::Counts counts = list.selectionCounts(paneHides);
    const std::optional<QList<InformationRow>> counted =
        multipleSelectionRows(SelectionCounts{counts.fonts, counts.files, counts.families, counts.allSuitcases});
    // Past listing names in every row: the pane takes the counts alone.
    ASSERT_TRUE(counted) << counts.fonts << " fonts, " << counts.files << " files, " << counts.families
                         << " families";
    EXPECT_EQ(texts(*counted), texts(walked));
    // The preview's question, whether there are more than so many, as the walk answers it.
    qsizetype faces = 0;
    list.forEachSelectedFace([&faces](const Font &) { return ++faces, true; });
    for (const qsizetype most : {qsizetype(0), faces - 1, faces, faces + 1})
        EXPECT_EQ(list.moreFacesSelectedThan(most), faces > most) << most << " of " << faces << " faces";
}

// 40 copies of the imported rows: copied faces take one of 30 families or their file's (every
// third has none of its own), and every fifth copy's faces are damaged.
FontContainerList copiesWithDamagedFaces(FontController &engine)
{
    if (!addCopies(40, QString(),
                   "CASE copies.k % 3 WHEN 0 THEN '' ELSE copy.familyName || ' ' || (copies.k % 30) END",
                   {{"isBroken", "CASE copies.k % 5 WHEN 0 THEN 1 ELSE copy.isBroken END"}}))
        return {};
    DBController::sharedController()._loadAllFontsFromDB(&engine);
    return engine.allContainers();
}

} // namespace

TEST(SelectionCountsTest, LargeSelectionsCountAsThePaneWalksThem)
{
    BrowserTestLibrary lib;
    FontController engine;
    const FontContainerList containers = copiesWithDamagedFaces(engine);
    ASSERT_GT(containers.size(), 600);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString hideKey = QStringLiteral("hideBrokenFontsInLibraryOutlineView");
    struct Grouping {
        const char *name;
        bool familyView, openTypeView;
    };
    const Grouping groupings[] = {{"files", false, false}, {"families", true, false}, {"Windows families", false, true}};
    for (const Grouping &grouping : groupings) {
        BrowserTestLibrary::setGrouping(grouping.familyView, grouping.openTypeView);
        // The rows made with damaged faces hidden or shown, and the pane hiding them or not:
        // the preference may change after the rows were made.
        for (const auto &[rowsHide, paneHides] : {std::pair{false, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(testing::Message() << grouping.name << ", rows " << (rowsHide ? "hide" : "show")
                                            << " damaged faces, the pane " << (paneHides ? "hides" : "shows") << " them");
            defaults.setBool(rowsHide, hideKey);
            LibraryController list;
            list.setRootItem(containers, lib.fonts);
            defaults.setBool(paneHides, hideKey);
            const int rows = list.rowCount();
            ASSERT_GT(rows, 60);
            // A row showing several faces, for a selection of faces of a row not selected.
            int parent = -1;
            for (int row = rows / 2; row < rows && parent < 0; ++row)
                if (list.rowCount(list.index(row, 0)) >= 2)
                    parent = row;
            ASSERT_GE(parent, 0);
            const int lastChild = list.rowCount(list.index(parent, 0)) - 1;
            struct Selection {
                const char *what;
                std::function<void()> select;
            };
            const Selection selections[] = {
                {"every row", [&] { selectRanges(list, 0, rows - 1, -1, 0, 0); }},
                {"every row but the last", [&] { selectRanges(list, 0, rows - 2, -1, 0, 0); }},
                {"rows before a row, and some of its faces", [&] { selectRanges(list, 0, parent - 1, parent, 1, lastChild); }},
                {"rows and faces listed one by one", [&] {
                     QModelIndexList picked;
                     for (int row = 0; row < rows; row += 3)
                         if (row != parent)
                             picked.append(list.index(row, 1));
                     picked.append(list.index(lastChild, 0, list.index(parent, 0)));
                     list.setSelectedRows(picked);
                 }},
            };
            for (const Selection &selection : selections) {
                SCOPED_TRACE(selection.what);
                selection.select();
                expectCountsAsTheWalk(list, paneHides);
            }
        }
    }
    defaults.setBool(false, hideKey);
    BrowserTestLibrary::setGrouping(false, false);
}

// A click on a family, or a few rows, is counted by the pane as it walks their faces: no
// tally of every row is made for them. The whole list is counted without one too, and a
// selection past a tally's worth from one, as the walk counts it.
TEST(SelectionCountsTest, AFewSelectedFacesAreWalkedWithoutATallyOfEveryRow)
{
    BrowserTestLibrary lib;
    ASSERT_TRUE(addCopies(120, QString(), "copy.familyName || ' ' || (copies.k % 40)", {}));
    FontController engine;
    DBController::sharedController()._loadAllFontsFromDB(&engine);
    const FontContainerList containers = engine.allContainers();
    for (const bool families : {true, false}) {
        SCOPED_TRACE(families ? "families" : "files");
        BrowserTestLibrary::setGrouping(families, false);
        LibraryController list;
        list.setRootItem(containers, lib.fonts);
        const int rows = list.rowCount();
        int family = -1;
        for (int row = 0; row < rows && family < 0; ++row)
            if (list.rowCount(list.index(row, 0)) >= 2)
                family = row;
        ASSERT_GE(family, 0) << "no row of several faces to click";
        struct Case {
            const char *what;
            std::function<void()> select;
            bool counted;
        };
        const Case cases[] = {
            {"a family, or a file of faces", [&] { selectRanges(list, family, family, -1, 0, 0); }, false},
            {"three rows", [&] { selectRanges(list, 3, 5, -1, 0, 0); }, false},
            {"every row", [&] { selectRanges(list, 0, rows - 1, -1, 0, 0); }, true},
            {"every row but the first", [&] { selectRanges(list, 1, rows - 1, -1, 0, 0); }, true},
        };
        for (const Case &selected : cases) {
            SCOPED_TRACE(selected.what);
            selected.select();
            qsizetype faces = 0;
            list.forEachSelectedFace([&faces](const Font &) { return ++faces, true; });
            ASSERT_EQ(faces >= kSelectionWorthATally, selected.counted) << faces << " faces";
            const quint64 tallies = SelectionTally::madeCount();
            const std::optional<SelectionTally::Counts> counts = list.largeSelectionCounts(false);
            EXPECT_EQ(counts.has_value(), selected.counted);
            if (counts) {
                expectCountsAsTheWalk(list, false);
            } else {
                EXPECT_EQ(SelectionTally::madeCount(), tallies) << "a tally of every row for a few faces";
            }
        }
    }
    BrowserTestLibrary::setGrouping(false, false);
}

// Rows kept to be shown again (every row sorted, the family rows, a source left) come back
// with their tally: the counts still hold for them, and for the rows made anew beside them.
TEST(SelectionCountsTest, CountsHoldForRowsThatComeBack)
{
    BrowserTestLibrary lib;
    ASSERT_TRUE(addCopies(40, QString(), "copy.familyName || ' ' || (copies.k % 30)",
                          {{"isBroken", "CASE copies.k % 5 WHEN 0 THEN 1 ELSE copy.isBroken END"}}));
    FontController engine;
    DBController::sharedController()._loadAllFontsFromDB(&engine);
    FontContainerList containers = engine.allContainers();
    BrowserTestLibrary::setGrouping(false, false);
    LibraryController list;
    list.setRootItem(containers, lib.fonts);
    const SpecialSet::Ptr other = SpecialSet::specialSetWithTitle(QStringLiteral("Other"), 1);
    const auto group = [&list](bool on) {
        BrowserTestLibrary::setGrouping(on, false);
        list.setFamiliesViewType();
    };
    struct Step {
        const char *what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"the rows as given", [] {}},
        {"grouped", [&] { group(true); }},
        {"ungrouped again", [&] { group(false); }},
        {"grouped again", [&] { group(true); }},
        {"ungrouped once more", [&] { group(false); }},
        {"another source and back", [&] {
             list.setRootItem({containers.constFirst()}, other);
             list.setRootItem(containers, lib.fonts);
         }},
        {"a search and its end", [&] {
             list.setSearchText(QStringLiteral("sans"));
             list.setSearchText(QString());
         }},
        {"a file removed", [&] {
             const FontContainerPtr removed = containers.takeAt(containers.size() / 2);
             list.removeContainersFromRootItem({removed});
         }},
        {"sorted by style", [&] { list.sortEntriesWithSelector(QStringLiteral("style"), false); }},
        // Rows made anew and put aside before any count: the tally of the rows before them
        // is not theirs.
        {"sorted by name and grouped", [&] {
             list.sortEntriesWithSelector(QStringLiteral("main"), false);
             group(true);
         }},
        {"ungrouped after it", [&] { group(false); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const int rows = list.rowCount();
        ASSERT_GT(rows, 60);
        for (const int last : {rows - 1, rows - 2, rows / 2}) {
            SCOPED_TRACE(last);
            selectRanges(list, 0, last, -1, 0, 0);
            expectCountsAsTheWalk(list, false);
        }
    }
    BrowserTestLibrary::setGrouping(false, false);
}

// Rows and faces taken out of a large selection and put back, one at a time as Ctrl+clicks
// and Shift+arrows change it, are counted from the selection before: the counts and the
// menus' answers about the files stay those of a walk of every selected face and file.
TEST(SelectionCountsTest, ChangesOfALargeSelectionCountAsTheWalk)
{
    BrowserTestLibrary lib;
    FontController engine;
    const FontContainerList containers = copiesWithDamagedFaces(engine);
    ASSERT_GT(containers.size(), 600);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString hideKey = QStringLiteral("hideBrokenFontsInLibraryOutlineView");
    for (const bool families : {false, true}) {
        BrowserTestLibrary::setGrouping(families, false);
        for (const auto &[rowsHide, paneHides] : {std::pair{false, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(testing::Message() << (families ? "families" : "files") << ", rows "
                                            << (rowsHide ? "hide" : "show") << " damaged faces, the pane "
                                            << (paneHides ? "hides" : "shows") << " them");
            defaults.setBool(rowsHide, hideKey);
            LibraryController list;
            list.setRootItem(containers, lib.fonts);
            defaults.setBool(paneHides, hideKey);
            const int rows = list.rowCount();
            ASSERT_GT(rows, 60);
            const int columns = list.columnCount() - 1;
            // The view's selection model, changed as a user's clicks and keys change it.
            QItemSelectionModel model(&list);
            const auto change = [&](const QModelIndex &from, const QModelIndex &to, QItemSelectionModel::SelectionFlags how) {
                model.select(QItemSelection(from, to.siblingAtColumn(columns)), how);
                list.setSelectedRanges(model);
            };
            const auto row = [&](int at) { return list.index(at, 0); };
            // A row of several faces, below the middle.
            int parent = -1;
            for (int at = rows / 2 + 2; at < rows && parent < 0; ++at)
                if (list.rowCount(row(at)) >= 2)
                    parent = at;
            ASSERT_GE(parent, 0);
            // Every file active but one of an early row, which is made active and inactive
            // again between the changes: the selection can be activated while it holds that file.
            const FontContainerPtr inactive = list.rows().at(2)->fonts().constFirst()->container();
            ASSERT_NE(inactive, nullptr);
            for (const FontContainerPtr &file : containers)
                file->_setIsActive(file != inactive);
            struct Step {
                const char *what;
                std::function<void()> change;
            };
            const Step steps[] = {
                {"every row", [&] { change(row(0), row(rows - 1), QItemSelectionModel::ClearAndSelect); }},
                {"a row taken out", [&] { change(row(parent), row(parent), QItemSelectionModel::Toggle); }},
                {"the row after it too", [&] { change(row(parent + 1), row(parent + 1), QItemSelectionModel::Toggle); }},
                {"the first put back", [&] { change(row(parent), row(parent), QItemSelectionModel::Toggle); }},
                {"the inactive file made active", [&] { inactive->_setIsActive(true); }},
                {"two faces of a row not selected", [&] {
                     change(list.index(0, 0, row(parent + 1)), list.index(1, 0, row(parent + 1)), QItemSelectionModel::Select);
                 }},
                {"their row put back", [&] { change(row(parent + 1), row(parent + 1), QItemSelectionModel::Toggle); }},
                {"the file made inactive again", [&] { inactive->_setIsActive(false); }},
                {"the first half taken out", [&] { change(row(0), row(rows / 2), QItemSelectionModel::Deselect); }},
                {"rows here and there alone", [&] {
                     QItemSelection rowsApart;
                     for (int at = 0; at < rows; at += rows / 40)
                         rowsApart.select(row(at), list.index(at, columns));
                     model.select(rowsApart, QItemSelectionModel::ClearAndSelect);
                     list.setSelectedRanges(model);
                 }},
                {"every row again", [&] { change(row(0), row(rows - 1), QItemSelectionModel::ClearAndSelect); }},
                {"the first row out", [&] { change(row(0), row(0), QItemSelectionModel::Toggle); }},
                {"the last row out", [&] { change(row(rows - 1), row(rows - 1), QItemSelectionModel::Toggle); }},
            };
            for (const Step &step : steps) {
                SCOPED_TRACE(step.what);
                step.change();
                expectCountsAsTheWalk(list, paneHides);
                expectSameFilesState(list.selectedFilesState(16), filesOfOneWalk(list, 16));
            }
        }
    }
    for (const FontContainerPtr &file : containers)
        file->_setIsActive(false);
    defaults.setBool(false, hideKey);
    BrowserTestLibrary::setGrouping(false, false);
}

} // namespace selectioncounts_test

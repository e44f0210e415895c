/*
 * Exercises the library list and the source list as a user would, with keys, clicks and drags, and
 * compares the outcome with saved layouts, painted pixels or what Qt's own tree view does. One
 * fixture joins a library controller to the library list and replaces its clock; another builds a
 * small source tree under the source list with its delegate. Selection tests run two lists side by
 * side over the same fonts, so that a faster path can be held against a plain one. Column layouts
 * and badge settings pass through the shared UserDefaults, which must be written before the view
 * or the cell reads them. The last tests use plain item models to check that a rename outlives a
 * reset and that row positions agree with Qt's.
 */
#include "../browser/browsertestlibrary.h"
#include "widgettestutil.h"

#include "browser/dragexport.h"
#include "browser/selectionorder.h"
#include "browser/sourcescontroller.h"
#include "additions/drawingadditions.h"
#include "additions/widgets/cellsupport.h"
#include "browser/widgets/outlineviews.h"
#include "browser/widgets/sourcecells.h"
#include "browser/widgets/sourcelistbadges.h"
#include "browser/sourcelistdisplay.h"
#include "sets/smartgroupcontroller.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTest>

namespace outlineviews_test {

namespace {

// Both keys end in the autosave name the tests give the view. They hold two parallel lists, in
// which the width at a position belongs to the identifier at the same position.
const QString kIdentifiers = QStringLiteral("NSOutlineView Identifiers VLLibraryOutlineView");
const QString kWidths = QStringLiteral("NSOutlineView Widths VLLibraryOutlineView");

// The view comes after the controller and the library it shows, so it is destroyed first and does
// not outlive its model.
struct LibraryListFixture {
    BrowserTestLibrary lib;
    LibraryController controller;
    LibraryOutlineView view;
    // The time in milliseconds that the view is given as its clock. Tests move it forward by hand,
    // so pauses in typing take no real time.
    qint64 now = 0;

    LibraryListFixture()
    {
        controller.setRootItem(lib.containers, lib.fonts);
        view.setModel(&controller);
        // The lambda holds the fixture's address, so a fixture must stay where it was built and
        // not be copied or moved.
        view.setClock([this] { return now; });
        view.resize(700, 400);
    }
    // Sends one key click per letter. The conversion is to Latin-1, so a letter outside that range
    // would arrive as 0.
    void type(const QString &letters)
    {
        for (const QChar letter : letters)
            QTest::keyClick(&view, letter.toLatin1());
    }
    // Gives an empty string both for no selection and for several selected rows, so a test that
    // expects a title also shows that exactly one row is selected.
    QString selectedTitle() const
    {
        const QModelIndexList rows = view.selectionModel()->selectedRows();
        const FontBaseContainerPtr row = rows.size() == 1 ? controller.rowAt(rows.first()) : nullptr;
        return row ? row->title() : QString();
    }
    // The caller owns the menu that customizationMenu returns. The titles are copied out before
    // the delete, because the actions may go with the menu.
    QStringList menuTitles()
    {
        QMenu *menu = view.customizationMenu();
        QStringList titles;
        for (QAction *action : menu->actions())
            titles.append(action->text());
        delete menu;
        return titles;
    }
    // The name column takes what the other columns leave of the list's width.
    int widthLeftForName()
    {
        // Example: with a viewport of 698 and other columns of 22, 72 and 250, the name gets 698 -
        // 344 = 354. With a viewport of 400 only 56 would be left, so the floor of 100 applies.
        int others = 0;
        for (const QString &identifier : view.shownColumnIdentifiers())
            if (identifier != QLatin1String("main"))
                others += view.columnWidthFor(identifier);
        return std::max(100, view.viewport()->width() - others);
    }
};

} // namespace

// The inner block runs before this test stores a layout and so sees the defaults. Each later part
// stores its lists first and then builds a new fixture, because the view reads them in
// setAutosaveName.
TEST(ColumnLayoutTest, DefaultsSavedLayoutsAndMismatchedCounts)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    {
        LibraryListFixture f;
        f.view.setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
        EXPECT_EQ(f.view.shownColumnIdentifiers(), (QStringList{"status", "main", "formatNameShort", "style"}));
        EXPECT_EQ(f.view.columnWidthFor("main"), f.widthLeftForName());
        // The kind column shows every kind whole.
        const QFontMetrics metrics(f.view.font());
        // The comparison is strict: a column exactly as wide as the text would leave no room for
        // the cell's margins.
        for (const QString &kind : FontContainer::formatNamesShort())
            EXPECT_GT(f.view.columnWidthFor("formatNameShort"), metrics.horizontalAdvance(kind)) << kind.toStdString();
    }
    // One stored layout and the columns that should be shown for it. The two stored lists may
    // differ in length, which is one of the cases.
    struct Case {
        QStringList identifiers;
        QVariantList widths;
        QStringList shown;
    };
    const Case cases[] = {
        // 5 identifiers with 4 widths: the defaults.
        {{"status", "main", "style", "rating", "comment"}, {22, 300, 90, 72}, {"status", "main", "formatNameShort", "style"}},
        // Fewer than two identifiers: the defaults.
        {{"main"}, {300}, {"status", "main", "formatNameShort", "style"}},
        // Identifiers the resource lacks are skipped.
        {{"status", "main", "nonsense", "path"}, {22, 300, 80, 240}, {"status", "main", "path"}},
    };
    for (const Case &c : cases) {
        defaults.setObject(QVariant(c.identifiers), kIdentifiers);
        defaults.setObject(c.widths, kWidths);
        LibraryListFixture f;
        f.view.setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
        EXPECT_EQ(f.view.shownColumnIdentifiers(), c.shown) << c.identifiers.join(',').toStdString();
    }
    // A valid layout comes back in its order and widths, and is saved as shown.
    defaults.setObject(QVariant(QStringList{"main", "status", "rating", "path"}), kIdentifiers);
    // The stored 310 for the name column is not expected back. The others take 22 + 72 + 250 = 344
    // points and the name gets the rest of the viewport, while "path" keeps its 250.
    defaults.setObject(QVariantList{310.0, 22.0, 72.0, 250.0}, kWidths);
    LibraryListFixture f;
    f.view.setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    EXPECT_EQ(f.view.shownColumnIdentifiers(), (QStringList{"main", "status", "rating", "path"}));
    EXPECT_EQ(f.view.columnWidthFor("main"), f.widthLeftForName());
    EXPECT_EQ(f.view.columnWidthFor("path"), 250);
    // The rating column keeps its width.
    const int rating = int(f.view.shownColumnIdentifiers().indexOf("rating"));
    // In Qt the Fixed mode stops only the user's dragging; resizeSection from code still works.
    // The 140 set next must therefore be turned back to 72 by the view itself.
    EXPECT_EQ(f.view.header()->sectionResizeMode(rating), QHeaderView::Fixed);
    f.view.header()->resizeSection(rating, 140);
    EXPECT_EQ(f.view.columnWidthFor("rating"), 72);
    f.view.toggleColumnVisibility("comment");
    // Four columns were loaded and "comment" is added at the end, so the saved list has five.
    // Toggling a column saves the layout at once, without a separate call.
    EXPECT_EQ(defaults.arrayForKey(kIdentifiers).size(), 5);
    EXPECT_EQ(defaults.arrayForKey(kIdentifiers).last().toString(), QStringLiteral("comment"));
    // What is saved is the width on screen, not the 310 that was loaded.
    EXPECT_EQ(defaults.arrayForKey(kWidths).first().toDouble(), f.view.columnWidthFor("main"));
    EXPECT_EQ(f.view.columnWidthFor("main"), f.widthLeftForName());
}

// Follows the column menu through three rules: hiding the sorted column moves the sort to the
// name, the fixed columns refuse to go, and a server source changes both the offered columns and a
// title.
TEST(ColumnLayoutTest, MenuHidingTheSortColumnAndServerSources)
{
    LibraryListFixture f;
    f.view.setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    QStringList titles = f.menuTitles();
    EXPECT_TRUE(titles.contains("Rating"));
    EXPECT_TRUE(titles.contains("Import Date"));
    EXPECT_TRUE(titles.contains("Status"));

    // The sort is put on a column that is about to be hidden; without the fallback to "main" the
    // list would stay sorted by something the user can't see.
    f.controller.sortEntriesWithSelector(QStringLiteral("style"), false);
    ASSERT_EQ(f.controller.sortSelector(), QStringLiteral("style"));
    f.view.toggleColumnVisibility("style");
    EXPECT_EQ(f.controller.sortSelector(), QStringLiteral("main"));
    EXPECT_FALSE(f.view.isColumnVisible("style"));
    // "status" and "main" always stay.
    f.view.toggleColumnVisibility("main");
    EXPECT_TRUE(f.view.isColumnVisible("main"));

    // Neither column is in the default layout, so toggling shows them. The first is then dropped
    // by the server source and the second stays under another title.
    f.view.toggleColumnVisibility("rating");
    f.view.toggleColumnVisibility("importDateAsString");
    auto server = SpecialSet::specialSetWithTitle(QStringLiteral("Server"), 112);
    f.controller.setRootItem({}, server);
    titles = f.menuTitles();
    for (const char *local : {"Rating", "Label", "Comment", "Activations", "Usages"})
        EXPECT_FALSE(titles.contains(local)) << local;
    // The column is the same one as "Import Date" above; its title depends on the source, so the
    // menu and the header both have to ask for it anew.
    EXPECT_TRUE(titles.contains("Download Date"));
    EXPECT_EQ(f.view.headerTitle("importDateAsString"), QStringLiteral("Download Date"));
    // The controller dropped the rating column; the widths and cells follow its columns.
    EXPECT_FALSE(f.view.isColumnVisible("rating"));
    EXPECT_EQ(f.view.columnWidthFor("main"), f.widthLeftForName());
}

// Ctrl+A selects every row, whether the key comes with its letter or with the control
// character a keyboard sends; the letter alone still selects by name. The list's selected
// faces follow.
TEST(LibraryListKeysTest, SelectAllSelectsEveryRowNotARowByName)
{
    // The two texts stand for the two ways Ctrl+A can arrive. A handler that looked at the text
    // alone would take the first as typing an "a" and select one row by name.
    for (const QString &text : {QStringLiteral("a"), QStringLiteral("\x01")}) {
        LibraryListFixture f;
        f.view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The controller does not watch the view by itself here; this connection passes the
        // selected rows on, and the face count below depends on it.
        QObject::connect(f.view.selectionModel(), &QItemSelectionModel::selectionChanged, &f.controller,
                         [&f] { f.controller.setSelectedRows(f.view.selectionModel()->selectedRows()); });
        // The event is built by hand because QTest::keyClick derives the text from the key, and
        // this test needs to choose it.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, text);
        QApplication::sendEvent(&f.view, &press);
        EXPECT_EQ(f.view.selectionModel()->selectedRows().size(), f.controller.rowCount());
        // Counting faces as well as rows shows that the selection reached the controller and
        // covers the whole library.
        EXPECT_EQ(quint64(f.controller.selectedFonts().size()), f.controller.numberOfFonts());
    }
    LibraryListFixture f;
    f.view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    f.type(QStringLiteral("a"));
    EXPECT_EQ(f.view.selectionModel()->selectedRows().size(), 1);
}

namespace {

// What a list answers about its selection, read in the order the menus and the pane read it
// (the walks first, the list of rows last).
struct SelectionAnswers {
    // Plain pointers are enough, and comparing them means comparing identity: both lists in the
    // test are filled from one library, which outlives the answers.
    std::vector<const Font *> faces, inParts;
    std::vector<const FontContainer *> files;
    bool any = false, canActivate = false, canDeactivate = false, notOnServer = false;
    QStringList revealable;
    bool whole = false, some = false;
    // Holds a row number and internal id instead of a QModelIndex, since indexes of two different
    // models never compare equal.
    std::vector<std::pair<int, quintptr>> rows;
    std::vector<const Font *> gathered;
    std::vector<const FontContainer *> gatheredFiles;

    // Asks everything once, in the constructor, so that two lists can be compared as values.
    // Moving selectedRows up would change what is tested, because the walks would then run after
    // the list of rows had been asked for.
    explicit SelectionAnswers(LibraryController &list)
    {
        // Returning true asks for the next face; returning false would end the walk early and
        // leave the list short.
        list.forEachSelectedFace([this](const Font &face) {
            faces.push_back(&face);
            return true;
        });
        list.forEachSelectedContainer([this](const FontContainer &file) {
            files.push_back(&file);
            return true;
        });
        const LibraryController::SelectedFilesState state = list.selectedFilesState(16);
        any = state.any;
        canActivate = state.canActivate;
        canDeactivate = state.canDeactivate;
        notOnServer = state.someNotOnServer;
        revealable = state.revealable;
        // The preview takes the faces a few at a time.
        const std::function<FontList(qsizetype)> next = list.selectedFacesInParts();
        // An empty part marks the end. Seven faces would come as 3, 3 and 1, and then an empty
        // list stops the loop. Joined together, the parts must match the other list's in order
        // too.
        for (FontList part = next(3); !part.isEmpty(); part = next(3))
            for (const FontPtr &face : part)
                inParts.push_back(face.get());
        whole = list.selectionIsTheWholeList();
        some = list.someFontsAreSelected();
        for (const QModelIndex &index : list.selectedRows())
            rows.emplace_back(index.row(), index.internalId());
        for (const FontPtr &face : list.selectedFonts())
            gathered.push_back(face.get());
        for (const FontContainerPtr &file : list.selectedContainers())
            gatheredFiles.push_back(file.get());
    }
    // The default comparison goes through every member, so a new answer added to the struct is
    // compared without further work.
    bool operator==(const SelectionAnswers &) const = default;
};

} // namespace

// The list takes the view's selection as its ranges and answers every question as it does
// from the list of selected rows: a whole list, overlapping ranges, faces of an opened row
// with and without their row, a row taken out of everything (a Ctrl-click), nothing; and
// after the rows are built anew.
TEST(LibraryListSelectionTest, RangesAnswerAsTheListOfRows)
{
    // The whole comparison runs for both ways of building rows; the trace names the one that
    // failed.
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "grouped" : "files");
        BrowserTestLibrary lib;
        // The grouping is chosen before the controllers get their root items, so the rows are
        // built with it from the start.
        BrowserTestLibrary::setGrouping(grouped, false);
        LibraryController ranges, listed;
        LibraryOutlineView rangesView, listedView;
        for (auto [list, view] : {std::pair{&ranges, &rangesView}, std::pair{&listed, &listedView}}) {
            list->setRootItem(lib.containers, lib.fonts);
            view->setModel(list);
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            view->resize(700, 400);
        }
        // This side hands over the selection model, from which the list takes ranges. The other
        // side gets the expanded list of rows and serves as the reference.
        QObject::connect(rangesView.selectionModel(), &QItemSelectionModel::selectionChanged, &ranges,
                         [&] { ranges.setSelectedRanges(*rangesView.selectionModel()); });
        QObject::connect(listedView.selectionModel(), &QItemSelectionModel::selectionChanged, &listed,
                         [&] { listed.setSelectedRows(SelectionOrder::selectedRows(*listedView.selectionModel())); });
        // The steps below name rows up to 5, so six rows are the least that keeps their indexes
        // valid.
        ASSERT_GE(ranges.rowCount(), 6);
        // The first row with faces of its own, opened in both views.
        int opened = -1;
        // At least two faces are required, because the steps select faces 0 and 1 of the opened
        // row. The loop ends at the first such row.
        for (int row = 0; row < ranges.rowCount() && opened < 0; ++row)
            if (ranges.rowCount(ranges.index(row, 0)) >= 2)
                opened = row;
        ASSERT_GE(opened, 0);
        rangesView.expand(ranges.index(opened, 0));
        listedView.expand(listed.index(opened, 0));
        const int lastRow = ranges.rowCount() - 1, lastColumn = ranges.columnCount() - 1;
        // Each step acts on both views alike: rows of the top level, or faces of the opened row.
        struct Step {
            // The name of a case's first step becomes the trace text; later steps in the same case
            // leave it empty.
            const char *name;
            int parent; // -1: top-level rows
            int first, last;
            QItemSelectionModel::SelectionFlags flags;
        };
        // This one adds to the selection and the next replaces it, so a case usually opens with
        // the second and goes on with the first.
        const QItemSelectionModel::SelectionFlags select = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        const QItemSelectionModel::SelectionFlags fresh = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        // The overlapping case adds rows 1 to 3, then 2 to 5, then 2 again; the union is rows 1 to
        // 5, and a list that merely added up its ranges would count 3 + 4 + 1 = 8. The Toggle case
        // selects everything and takes row 2 out, which splits one range in two.
        const std::vector<std::vector<Step>> cases = {
            {{"every row", -1, 0, lastRow, fresh}},
            {{"overlapping", -1, 1, 3, fresh}, {"", -1, 2, 5, select}, {"", -1, 2, 2, select}},
            {{"faces alone", opened, 0, 1, fresh}, {"", -1, lastRow, lastRow, select}},
            {{"faces and their row", -1, opened, opened, fresh}, {"", opened, 1, 1, select}},
            {{"one row out of all", -1, 0, lastRow, fresh},
             {"", -1, 2, 2, QItemSelectionModel::Toggle | QItemSelectionModel::Rows}},
            {{"nothing", -1, 0, 0, QItemSelectionModel::Clear}},
        };
        for (const std::vector<Step> &steps : cases) {
            SCOPED_TRACE(steps.front().name);
            for (const Step &step : steps)
                for (auto [list, view] : {std::pair{&ranges, &rangesView}, std::pair{&listed, &listedView}}) {
                    // Indexes are taken from the list in hand, since a selection model can't use
                    // those of another model. An invalid parent means the top level.
                    const QModelIndex parent = step.parent < 0 ? QModelIndex() : list->index(step.parent, 0);
                    view->selectionModel()->select(
                        QItemSelection(list->index(step.first, 0, parent), list->index(step.last, lastColumn, parent)),
                        step.flags);
                }
            const SelectionAnswers fromRanges(ranges), fromRows(listed);
            // The comparison yields just true or false, so the sizes and file names that follow
            // are there to show where two answers part.
            EXPECT_TRUE(fromRanges == fromRows);
            EXPECT_EQ(fromRanges.faces.size(), fromRows.faces.size());
            EXPECT_EQ(fromRanges.rows.size(), fromRows.rows.size());
            EXPECT_EQ(fromRanges.revealable, fromRows.revealable);
        }
        // Kept as ranges, then the rows are built anew: the selection found again is the same.
        for (auto [list, view] : {std::pair{&ranges, &rangesView}, std::pair{&listed, &listedView}}) {
            // The selection is made before the search and not touched after it, so the answers
            // must come from what the list itself found again among the new rows.
            view->selectionModel()->select(QItemSelection(list->index(0, 0), list->index(lastRow, lastColumn)), fresh);
            list->setSearchText(QStringLiteral("Liberation"));
            list->search();
        }
        const SelectionAnswers fromRanges(ranges), fromRows(listed);
        EXPECT_TRUE(fromRanges == fromRows);
        EXPECT_FALSE(fromRanges.gathered.empty());
        // An id of 0 marks a top-level row, and for a face the id is its parent's row plus one: a
        // face under row 4 has id 5, and 5 - 1 = 4 is checked. A position left over from the
        // longer list would fail the bound.
        for (const auto &[row, id] : fromRanges.rows)
            EXPECT_LT(id == 0 ? row : int(id - 1), ranges.rowCount());
    }
}

namespace {

// The selection of a rectangle, as a shift-click makes it.
struct RectSelectingList : LibraryOutlineView {
    using LibraryOutlineView::setSelection;
};
// setSelection is protected in QTreeView; the using declaration makes it callable from the test
// without changing what it does.
struct RectSelectingTree : QTreeView {
    using QTreeView::setSelection;
};

// The rows are sorted because two selections of the same rows may be held as different ranges and
// list them in another order. Ids can be compared here, as both views share one controller.
std::vector<std::pair<int, quintptr>> selectedPositions(const QItemSelectionModel &selection)
{
    std::vector<std::pair<int, quintptr>> rows;
    for (const QModelIndex &index : selection.selectedRows())
        rows.emplace_back(index.row(), index.internalId());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

// Select All and a shift-click select the rows the tree view's own walk selects: with every
// row folded, with rows open in the middle and at the end, from a row to a face and back.
TEST(LibraryListSelectionTest, SelectAllAndShiftClickSelectWhatTheTreeViewSelects)
{
    BrowserTestLibrary lib;
    LibraryController controller;
    controller.setRootItem(lib.containers, lib.fonts);
    RectSelectingList list;
    RectSelectingTree tree;
    // Both views get the same settings and size. A difference in row height or viewport would move
    // the rows and make the comparison meaningless.
    for (QTreeView *view : {static_cast<QTreeView *>(&list), static_cast<QTreeView *>(&tree)}) {
        view->setModel(&controller);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setUniformRowHeights(true);
        view->resize(700, 2000);
    }
    // Collects the rows with at least two faces, since the tests below start from the second face
    // of the first of them.
    std::vector<int> withFaces;
    for (int row = 0; row < controller.rowCount(); ++row)
        if (controller.rowCount(controller.index(row, 0)) >= 2)
            withFaces.push_back(row);
    ASSERT_FALSE(withFaces.empty());
    const int open = withFaces.front();
    // The reference must have selected something, otherwise two empty selections would count as
    // agreement.
    const auto same = [&](const char *what) {
        EXPECT_FALSE(selectedPositions(*tree.selectionModel()).empty()) << what;
        EXPECT_EQ(selectedPositions(*list.selectionModel()), selectedPositions(*tree.selectionModel())) << what;
    };
    const auto selectAll = [&](const char *what) {
        list.selectAll();
        tree.selectAll();
        same(what);
    };
    // Imitates a shift-click by passing the rectangle between the centres of two rows. Each view
    // works out its own rectangle, and the old selection is cleared first so that it can't affect
    // the result.
    const auto shiftClick = [&](const QModelIndex &from, const QModelIndex &to, const char *what) {
        for (QTreeView *view : {static_cast<QTreeView *>(&list), static_cast<QTreeView *>(&tree)}) {
            view->clearSelection();
            const QRect rect(view->visualRect(from).center(), view->visualRect(to).center());
            const auto command = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
            // The branch is needed because setSelection is public only in the two derived structs,
            // not through the QTreeView pointer.
            if (view == &list)
                list.setSelection(rect, command);
            else
                tree.setSelection(rect, command);
        }
        same(what);
    };
    selectAll("every row folded");
    shiftClick(controller.index(1, 0), controller.index(controller.rowCount() - 2, 0), "rows, folded");
    for (QTreeView *view : {static_cast<QTreeView *>(&list), static_cast<QTreeView *>(&tree)})
        for (const int row : withFaces)
            view->expand(controller.index(row, 0));
    // Lets the views carry out layout work still waiting after the expands, so that the positions
    // read next are those of the open rows.
    QCoreApplication::processEvents();
    selectAll("rows open");
    const QModelIndex face = controller.index(1, 0, controller.index(open, 0));
    shiftClick(controller.index(0, 0), face, "a row to a face");
    shiftClick(face, controller.index(controller.rowCount() - 1, 0), "a face to the last row");
    shiftClick(face, controller.index(0, 0, controller.index(withFaces.back(), 0)), "a face to a face");
}

// The steps turn on the pause between letters: 1500 ms starts a new word and 900 ms continues the
// old one. Where no title begins with the letters, the nearest row in sort order is taken, and the
// direction of the sort decides which side.
TEST(LibraryListKeysTest, TypeToSelectResetsAfterOneSecond)
{
    LibraryListFixture f;
    f.view.setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    f.view.show();
    // Both letters are sent with the clock standing still, so they form one word.
    f.type("li");
    EXPECT_EQ(f.view.typedLetters(), QStringLiteral("li"));
    EXPECT_TRUE(f.selectedTitle().startsWith("Liberation")) << f.selectedTitle().toStdString();
    f.now += 1500;
    f.type("d");
    EXPECT_EQ(f.view.typedLetters(), QStringLiteral("d"));
    EXPECT_TRUE(f.selectedTitle().startsWith("DejaVu")) << f.selectedTitle().toStdString();
    // No row starts with "m": the first that sorts after it.
    f.now += 1500;
    f.type("m");
    EXPECT_TRUE(f.selectedTitle().startsWith("Typarium")) << f.selectedTitle().toStdString();
    // Descending: the first that sorts before it.
    f.controller.sortEntriesWithSelector(QStringLiteral("main"), true);
    f.now += 1500;
    f.type("m");
    EXPECT_TRUE(f.selectedTitle().startsWith("Liberation")) << f.selectedTitle().toStdString();
    // Within a second the letters add up.
    f.now += 900;
    // Only 900 ms have passed since the "m", so the buffer grows instead of starting over; after
    // the earlier pauses of 1500 ms it held one letter.
    f.type("x");
    EXPECT_EQ(f.view.typedLetters(), QStringLiteral("mx"));
}

// Holding an arrow key should not load a preview for every row passed. The first half checks the
// delay, the middle the preference that turns it off, and the end that a visible status view keeps
// Delete and Return from acting.
TEST(LibraryListKeysTest, PreviewDelayAndBlockedKeys)
{
    LibraryListFixture f;
    f.view.show();
    f.view.setCurrentIndex(f.controller.index(0, 0));
    QSignalSpy elapsed(&f.view, &LibraryOutlineView::previewDelayElapsed);
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_FALSE(f.view.canPreviewSelection());
    EXPECT_TRUE(f.view.previewTimerIsPending());
    EXPECT_EQ(f.view.currentIndex().row(), 1);
    // The second press comes while the timer is still pending and starts it again, which is why
    // two presses end in a single signal.
    QTest::keyClick(&f.view, Qt::Key_Down);
    // The long limit only matters on a slow machine; wait returns as soon as the signal arrives.
    EXPECT_TRUE(elapsed.wait(10000));
    EXPECT_EQ(elapsed.count(), 1);
    EXPECT_TRUE(f.view.canPreviewSelection());

    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("doNotUsePreviewDelayOnArrowUpOrDown"));
    QTest::keyClick(&f.view, Qt::Key_Down);
    EXPECT_TRUE(f.view.canPreviewSelection());
    EXPECT_FALSE(f.view.previewTimerIsPending());

    QSignalSpy deleted(&f.view, &LibraryOutlineView::deleteRequested);
    QSignalSpy info(&f.view, &LibraryOutlineView::infoRequested);
    // While the status view is showing, both keys must be swallowed, so the counts stay at 0. Once
    // it is hidden, Backspace asks for deletion just as Delete would.
    f.view.setStatusViewVisible(true);
    QTest::keyClick(&f.view, Qt::Key_Delete);
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(deleted.count(), 0);
    EXPECT_EQ(info.count(), 0);
    f.view.setStatusViewVisible(false);
    QTest::keyClick(&f.view, Qt::Key_Backspace);
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(deleted.count(), 1);
    EXPECT_EQ(info.count(), 1);
}

TEST(LibraryListKeysTest, ScrollPositionRestoresToTheBottom)
{
    LibraryListFixture f;
    // The view is kept small so that the rows don't fit; without a scroll range there would be no
    // bottom to restore to.
    f.view.resize(300, 120);
    f.view.show();
    EXPECT_DOUBLE_EQ(f.view.scrollerPosition(), 0.0);
    f.view.setScrollerPosition(1.0);
    EXPECT_DOUBLE_EQ(f.view.scrollerPosition(), 1.0);
    // The position is a fraction from 0 to 1, and a larger value such as 7 ends at the bottom
    // instead of being refused.
    f.view.setScrollerPosition(7.0);
    EXPECT_DOUBLE_EQ(f.view.scrollerPosition(), 1.0);
}

namespace {

// Sources point at the list and the view shows the sources, so the order of these members also
// gives a sound order of destruction.
struct SourceListFixture {
    BrowserTestLibrary lib;
    FontSet::Ptr plain;
    LibraryController list;
    std::unique_ptr<SourcesController> sources;
    ExtendedOutlineView view;

    SourceListFixture()
    {
        auto root = SpecialSet::specialSetWithTitle(QString(), -1);
        auto sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
        root->addSpecialSet(sets);
        // The shared controller knows this tree only while the set is being added. It is cleared
        // again below, so it does not go on holding one fixture's sets in later tests.
        SmartGroupController::sharedController().setSourceItems(sets, nullptr);
        plain = FontSet::setWithTitle(QStringLiteral("Plain"), {lib.containerNamed("Liberation Sans")}, sets.get());
        sets->addSubSet(plain);
        SmartGroupController::sharedController().setSourceItems(nullptr, nullptr);
        sources = std::make_unique<SourcesController>(&list);
        view.setModel(sources.get());
        // A view does not take ownership of its delegate; making the view its parent is what gets
        // it deleted.
        view.setItemDelegate(new ExtendedSpecialCell(&view));
        view.expandAll();
        view.resize(240, 500);
        view.show();
    }
    // Searches the whole tree for an exact title and stops at the first hit. Without a match,
    // value(0) gives an invalid index, which a test should check before it uses it.
    QModelIndex indexTitled(const QString &title) const
    {
        const QModelIndexList found =
            sources->match(sources->index(0, 0), Qt::DisplayRole, title, 1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.value(0);
    }
    // Sets the current row and the selection together, because keys and renaming go by the current
    // row while the click rules look at the selection.
    void select(const QModelIndex &index)
    {
        view.selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    }
};

} // namespace

// Walks down the whole list with the arrow key and checks every stop, so a new kind of heading
// that can be reached by key would be noticed without naming it here.
TEST(SourceListViewTest, ArrowsSkipUnselectableRowsAndLettersBeep)
{
    SourceListFixture f;
    const QModelIndex fonts = f.indexTitled("Fonts");
    ASSERT_TRUE(fonts.isValid());
    f.select(fonts);
    // Above "Fonts" only the "Library" heading: nothing changes.
    QTest::keyClick(&f.view, Qt::Key_Up);
    EXPECT_EQ(f.view.currentIndex(), fonts);
    QModelIndex previous = fonts;
    int moves = 0;
    // Ends when Down no longer moves the current row. This relies on the list stopping at its last
    // row; a list that wrapped round would keep the loop going.
    while (true) {
        QTest::keyClick(&f.view, Qt::Key_Down);
        const QModelIndex now = f.view.currentIndex();
        if (now == previous)
            break;
        EXPECT_TRUE(now.flags() & Qt::ItemIsSelectable) << now.data().toString().toStdString();
        EXPECT_FALSE(ExtendedSpecialCell::isGroupHeaderType(now.data(SourcesController::TypeRole).toInt()));
        previous = now;
        ++moves;
    }
    // More than one move shows that the walk got past the first row, so the checks in the loop did
    // run.
    EXPECT_GT(moves, 1);
    // Down on the last selectable row leaves it selected.
    EXPECT_TRUE(f.view.selectionModel()->isSelected(previous));

    QSignalSpy beeped(&f.view, &ExtendedOutlineView::beeped);
    // The letter beeps instead of selecting by name, which is how this list differs from the
    // library list.
    QTest::keyClick(&f.view, Qt::Key_P);
    EXPECT_EQ(beeped.count(), 1);
    EXPECT_EQ(f.view.currentIndex(), previous);
}

// "Fonts" stands for a row that can't be renamed and "Plain" for a set that can. The counter is
// never reset, so each check states the running total, and an unchanged number means that nothing
// started.
TEST(SourceListViewTest, ReturnAndClickToRenameRules)
{
    SourceListFixture f;
    QSignalSpy renamed(&f.view, &ExtendedOutlineView::renamingStarted);
    const QModelIndex plain = f.indexTitled("Plain");
    const QModelIndex fonts = f.indexTitled("Fonts");
    ASSERT_TRUE(plain.isValid());
    f.select(fonts);
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(renamed.count(), 0);
    f.select(plain);
    QTest::keyClick(&f.view, Qt::Key_Return);
    EXPECT_EQ(renamed.count(), 1);

    // The title's rectangle is in viewport coordinates, the same ones the clicks use.
    const QRect title = f.view.titleRectForIndex(plain);
    const int y = title.center().y();
    QWidget *viewport = f.view.viewport();
    // Not selected before the click: only selects.
    f.select(fonts);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(title.left() + 2, y));
    EXPECT_EQ(renamed.count(), 1);
    EXPECT_EQ(f.view.currentIndex(), plain);
    // Already selected, on the title: renames.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(title.left() + 2, y));
    // The difference between the two clicks is the state before the press: the row must have been
    // selected already, or every first click on a set would open an editor.
    EXPECT_EQ(renamed.count(), 2);
    // Left of the title, right of its end, or a drag: no.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(title.left() - 3, y));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(title.right() + 4, y));
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(title.left() + 2, y));
    // The release lies three times the drag distance to the right of the press, well past the
    // point where Qt counts it as a drag.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(title.left() + 2 + 3 * QApplication::startDragDistance(), y));
    EXPECT_EQ(renamed.count(), 2);
    EXPECT_FALSE(ExtendedOutlineView::canRenameWithClick(fonts));
}

// The cell asks the preference whenever a row is built, so the test can switch badges on and off
// in the same view without a reload.
TEST(SourceListViewTest, CountBadgesFollowThePreferencesAndABadgeClickDoesNotRename)
{
    SourceListFixture f;
    auto *cell = qobject_cast<ExtendedSpecialCell *>(f.view.itemDelegate());
    cell->setRowProvider(SourceListBadges::rowProvider(&f.view));
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(false, QStringLiteral("showInfoBadges"));
    const QModelIndex plain = f.indexTitled("Plain");
    const QModelIndex sets = f.indexTitled("Sets");
    EXPECT_TRUE(cell->rowForIndex(plain).infoImage.isNull());

    defaults.setBool(true, QStringLiteral("showInfoBadges"));
    const ExtendedSpecialCell::Row row = cell->rowForIndex(plain);
    const qint64 fonts = f.plain->numberOfFonts();
    ASSERT_GT(fonts, 0);
    // The image is measured in points, since its pixel size would depend on the screen's ratio.
    EXPECT_DOUBLE_EQ(CellSupport::logicalSize(row.infoImage).width(),
                     std::round(ExtendedSpecialCell::badgeWidthForNumber(fonts)));
    EXPECT_NE(row.infoImage, row.alternateInfoImage);
    EXPECT_FALSE(cell->rowForIndex(sets).infoImage.isNull());

    // The badge is drawn at the right of the row.
    f.select(f.indexTitled("Fonts"));
    // "Plain" has to be unselected while it is painted, as a selected row may draw its badge
    // differently.
    const QRect rect = f.view.visualRect(plain);
    const QImage image = renderWidget(f.view, 2.0);
    const QPoint inView = f.view.viewport()->mapTo(&f.view, QPoint(rect.right() - 6, rect.center().y()));
    const QColor badge = probe(image, inView.x(), inView.y());
    EXPECT_GT(badge.blue(), badge.red() + 30);

    // With the title running under the badge, a click on the badge does not rename.
    QSignalSpy renamed(&f.view, &ExtendedOutlineView::renamingStarted);
    f.select(plain);
    const QRect title = f.view.titleRectForIndex(plain);
    // The first part is what the frame and scroll bar take, so the viewport ends 6 points past the
    // title. With a view of 240, a viewport of 238 and a title ending at 90, the new width is 240
    // - 238 + 90 + 6 = 98 and the viewport is 96. The badge at the right edge then covers the
    // title's end.
    f.view.resize(f.view.width() - f.view.viewport()->width() + title.right() + 6, f.view.height());
    const QPoint onBadge(title.right() - 2, title.center().y());
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, onBadge);
    EXPECT_EQ(renamed.count(), 0);
    // The same click at the same point now renames, which proves that the badge and not the
    // position held it back before.
    defaults.setBool(false, QStringLiteral("showInfoBadges"));
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, onBadge);
    EXPECT_EQ(renamed.count(), 1);
}

// Copies of a QImage share their cacheKey, while a newly painted image gets a new one. Equal keys
// from two calls therefore mean the picture was kept, where comparing pixels could not tell.
TEST(SourceListViewTest, RowImagesAreMadeOnceNotOnEveryPaint)
{
    SourceListFixture f;
    auto *cell = qobject_cast<ExtendedSpecialCell *>(f.view.itemDelegate());
    for (const char *title : {"Plain", "Fonts"}) {
        const QModelIndex index = f.indexTitled(title);
        const QImage first = cell->rowForIndex(index).image;
        EXPECT_FALSE(first.isNull()) << title;
        EXPECT_EQ(cell->rowForIndex(index).image.cacheKey(), first.cacheKey()) << title;
    }
}

TEST(SourceListViewTest, DraggingAnItemOffersItsFontsAsFiles)
{
    SourceListFixture f;
    // The caller owns the returned mime data, hence the unique_ptr.
    std::unique_ptr<QMimeData> plain(ExtendedOutlineView::mimeDataForIndex(f.indexTitled("Plain")));
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->hasFormat(QString::fromLatin1(ListDrags::kSourceItemMimeType)));
    EXPECT_TRUE(plain->hasUrls());

    // The font picture with the count badge beside it.
    const QPixmap image = ExtendedOutlineView::dragImageForCount(1234, 2.0);
    const QImage badge = dragBadgeForValue(1234);
    EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(40 + badge.width(), 40));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
}

// Probes single pixels of the list before and after selecting a labelled row, to tell a coloured
// row from a coloured dot.
TEST(ColumnLayoutTest, LabelColoursBehindRowsAndAsADotWhenSelected)
{
    LibraryListFixture f;
    f.view.setAutosaveName(QStringLiteral("VLLibraryOutlineView"));
    f.view.show();
    const FontContainerPtr labelled = f.lib.containerNamed("Liberation Sans");
    // The label is set on every face of the file and not on the file itself; the row takes its
    // colour from them.
    for (const FontPtr &face : labelled->fonts())
        face->setLabelColorID(5); // blue
    const QModelIndex row = f.controller.indexForRow(labelled.get());
    ASSERT_TRUE(row.isValid());
    const QRect rect = f.view.visualRect(row);
    const int y = rect.center().y();
    // A point near the right edge is clear of the name and shows the row's background.
    const int far = f.view.viewport()->width() - 6;
    // Asks for a blue that is both strong and clearly above the red, so white and grey fail: 255
    // is not more than 255 + 40.
    const auto blueish = [](const QColor &c) { return c.blue() > c.red() + 40 && c.blue() > 150; };

    QImage image = renderWidget(*f.view.viewport());
    EXPECT_TRUE(blueish(probe(image, far, y)));
    // Takes the next row and wraps to row 0 after the last, so it works wherever the labelled font
    // is sorted.
    const QModelIndex other = f.controller.index((row.row() + 1) % f.controller.rowCount(), 0);
    EXPECT_FALSE(blueish(probe(image, far, f.view.visualRect(other).center().y())));

    // Selected: the selection shows; the label is a dot left of the name.
    f.view.selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    image = renderWidget(*f.view.viewport());
    const int main = int(f.view.shownColumnIdentifiers().indexOf("main"));
    // The dot's centre is sought half a row height into the column after a 2 point margin. With
    // the column at 22 and rows 18 high, that is 22 + 2 + 9 = 33.
    const int dotX = f.view.columnViewportPosition(main) + 2 + rect.height() / 2;
    EXPECT_TRUE(blueish(probe(image, dotX, y)));
    saveScreenshot(image, QStringLiteral("font-list-label-selected"));
}

namespace {

// Announces a reset without changing an item, which is enough to make a view drop its indexes and
// open editors. The two calls are protected in Qt's model, so a subclass is needed.
class RebuiltModel : public QStandardItemModel
{
public:
    void rebuild()
    {
        beginResetModel();
        endResetModel();
    }
};

} // namespace

TEST(SourceListViewTest, RenameSurvivesARebuild)
{
    RebuiltModel model;
    for (const char *title : {"Alpha", "Beta", "Gamma"})
        model.appendRow(new QStandardItem(QString::fromLatin1(title)));
    ExtendedOutlineView view;
    view.setModel(&model);
    view.show();
    // The editor is found through the application's focus widget, and that needs an active window.
    QApplication::setActiveWindow(&view);
    const QModelIndex beta = model.index(1, 0);
    view.setCurrentIndex(beta);
    view.edit(beta);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Betamax"));
    // The cursor stands inside the text, at 4 of 7, so a new editor that merely put it at the
    // start or the end would fail.
    editor->setCursorPosition(4);
    model.rebuild();
    // Gives the view a chance to open the editor again, should it do so only after the reset has
    // finished.
    QCoreApplication::processEvents();
    // The editor from before the reset may be gone, so its pointer is not used again but looked up
    // anew.
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("Betamax"));
    EXPECT_EQ(editor->cursorPosition(), 4);
    // The model still holds the old title: the typed text was carried over to the new editor
    // without being committed.
    EXPECT_EQ(view.currentIndex().data().toString(), QStringLiteral("Beta"));
}

namespace {

// The places the view answers while its current row changes, as Qt's tree view asks them.
class PlacesAskedList : public SpecialOutlineView
{
public:
    // Being virtual, this is also reached by calls from inside Qt's tree view. It notes the answer
    // and passes it on unchanged.
    QRect visualRect(const QModelIndex &index) const override
    {
        const QRect rect = SpecialOutlineView::visualRect(index);
        asked.append({index, rect});
        return rect;
    }
    // Mutable because visualRect is const. Persistent indexes stay correct if rows move between
    // the question and the check.
    mutable QList<std::pair<QPersistentModelIndex, QRect>> asked;
};

// 400 rows, every seventh with three faces.
void fillRowsWithFaces(QStandardItemModel &model)
{
    model.setColumnCount(2);
    for (int row = 0; row < 400; ++row) {
        QList<QStandardItem *> items{new QStandardItem(QStringLiteral("Row %1").arg(row)), new QStandardItem(QStringLiteral("x"))};
        // Rows 0, 7, 14 and so on to 399 get faces, 58 rows in all. Faces hang under the first
        // column's item, so lookups must start from column 0.
        if (row % 7 == 0)
            for (int face = 0; face < 3; ++face)
                items.first()->appendRow({new QStandardItem(QStringLiteral("Face %1").arg(face)), new QStandardItem()});
        model.appendRow(items);
    }
}

} // namespace

// The first part compares rowIsShown with Qt's rectangles at several scroll positions, and the
// second watches which places are looked up when the current row jumps far away.
TEST(LibraryListPlacesTest, ARowIsShownAsItsPlaceSaysAndAFarCurrentRowIsNotLookedUp)
{
    QStandardItemModel model;
    fillRowsWithFaces(model);
    PlacesAskedList view;
    view.setModel(&model);
    view.resize(300, 260);
    view.show();
    // Steps of 21 are multiples of 7, so every row opened here has faces: 20 rows add 60 lines,
    // while the other rows with faces stay folded.
    for (int row = 0; row < 400; row += 21)
        view.expand(model.index(row, 0));
    QCoreApplication::processEvents();
    const auto expectEveryRowAsItsPlace = [&](const char *where) {
        QCoreApplication::processEvents();
        const QRect area = view.viewport()->rect();
        int shown = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex top = model.index(row, 1);
            QModelIndexList rows{top};
            // Children belong to the cell in column 0, so the count has to be asked there although
            // the row itself is tested through column 1.
            for (int face = 0; face < model.rowCount(top.siblingAtColumn(0)); ++face)
                rows.append(model.index(face, 0, top.siblingAtColumn(0)));
            for (const QModelIndex &index : rows) {
                // The row's lines, whichever column the cell is in.
                const QRect rect = view.QTreeView::visualRect(index);
                // Only the vertical extent counts, and one shared line of pixels is enough. A face
                // in a folded row has no valid rectangle and so counts as not shown.
                const bool placed = rect.isValid() && rect.bottom() >= area.top() && rect.top() <= area.bottom();
                shown += placed;
                // Comparing with an optional also fails if the view gives no answer, which is not
                // the same as answering false.
                EXPECT_EQ(view.rowIsShown(index), std::optional<bool>(placed))
                    << where << ": row " << row << (index.parent().isValid() ? " face " : " ") << index.row();
            }
        }
        // Makes sure that rows were on screen at all; otherwise a view that answered false for
        // everything would pass.
        EXPECT_GT(shown, 5) << where;
    };
    expectEveryRowAsItsPlace("the top");
    view.scrollTo(model.index(200, 0), QAbstractItemView::PositionAtCenter);
    expectEveryRowAsItsPlace("the middle");
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Moving by 7 pixels instead of whole rows leaves a row cut off at the top edge, the case
    // where an error of one pixel would show.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 7);
    expectEveryRowAsItsPlace("the middle, a row partly shown");
    // A 600 point column in a 300 point view makes room to scroll sideways, which moves cells out
    // of sight but must not change whether their row is shown.
    view.header()->resizeSection(0, 600);
    view.horizontalScrollBar()->setValue(150);
    expectEveryRowAsItsPlace("scrolled sideways");
    view.scrollToBottom();
    expectEveryRowAsItsPlace("the bottom");
    // The quick answer depends on rows of equal height. Without them the view must say that it
    // does not know, instead of guessing.
    view.setUniformRowHeights(false);
    EXPECT_EQ(view.rowIsShown(model.index(399, 0)), std::nullopt) << "rows of their own heights";
    view.setUniformRowHeights(true);

    // From the first row to one shown far below: the first row is off the screen, its place
    // is not looked up; the new current row's is Qt's.
    view.setCurrentIndex(model.index(0, 0));
    view.scrollTo(model.index(300, 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    // Clearing after the events have run leaves just the questions that the change of current row
    // itself causes.
    view.asked.clear();
    // As a Ctrl+click moves it, the selection left to the click.
    view.selectionModel()->setCurrentIndex(model.index(300, 0), QItemSelectionModel::NoUpdate);
    const QRect area = view.viewport()->rect();
    bool askedOld = false, askedNew = false;
    for (const auto &[index, rect] : std::as_const(view.asked)) {
        // The parent is checked as well, since the first face of an opened row also has row number
        // 0.
        if (index.row() == 0 && !index.parent().isValid()) {
            askedOld = true;
            EXPECT_TRUE(rect.isNull()) << "the old current row's place was looked up";
        } else if (index == model.index(300, 0)) {
            askedNew = true;
            // The new current row needs its true place, or it would not be repainted where it
            // stands.
            EXPECT_EQ(rect, view.QTreeView::visualRect(index));
            EXPECT_TRUE(area.intersects(rect));
        }
    }
    // Without this the checks in the loop would pass unnoticed if neither row had been asked
    // about.
    EXPECT_TRUE(askedOld && askedNew);
    // Outside the change every place is Qt's.
    EXPECT_EQ(view.visualRect(model.index(0, 0)), view.QTreeView::visualRect(model.index(0, 0)));
}

} // namespace outlineviews_test

// A library list long enough that its first layout's flags are worked out side by side, and
// whose start with nothing selected reads none of its files.
#include "browsertestlibrary.h"

#include "browser/selectiontally.h"

namespace longlist_test {

namespace {

int columnOf(const LibraryController &list, const QString &identifier)
{
    for (int column = 0; column < list.columnCount(); ++column)
        if (list.headerData(column, Qt::Horizontal, LibraryController::IdentifierRole).toString() == identifier)
            return column;
    return -1;
}

} // namespace

// Every row's check box and disclosure, as the first layout of 20,000 rows and more asks them
// all, are the row's own: files of several faces, one-face files whose face is damaged, system
// fonts and web fonts lie between plain files, so that a byte written for the wrong row or
// left out shows.
TEST(LongListTest, FirstLayoutFlagsAreEachRowsOwn)
{
    BrowserTestLibrary lib;
    DBController &db = DBController::sharedController();
    ASSERT_TRUE(addCopies(1400, QString(), QString()));
    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral(
        "UPDATE fonts SET isBroken = 1 WHERE containerID % 11 = 3;"
        "UPDATE containers SET isSystemFont = 1 WHERE containerID % 13 = 5;"
        "UPDATE containers SET format = 12 WHERE containerID % 17 = 7;")));
    FontController engine;
    db._loadAllFontsFromDB(&engine);
    const FontContainerList containers = engine.allContainers();
    ASSERT_GE(containers.size(), 20000);

    LibraryController list;
    list.setRootItem(containers, lib.fonts);
    const int status = columnOf(list, QStringLiteral("status"));
    ASSERT_GE(status, 0);
    const QList<FontBaseContainerPtr> rows = list.rows();
    ASSERT_EQ(rows.size(), list.rowCount());
    int switchable = 0, withChildren = 0, brokenAlone = 0;
    for (int row = 0; row < rows.size(); ++row) {
        const auto &file = static_cast<const FontContainer &>(*rows.at(row));
        const bool alone = file.fonts().size() == 1;
        const bool damagedAlone = alone && file.fonts().constFirst()->_isBroken();
        const bool expectSwitch = !file.isSystemFont() && !file.isWebFont() && !damagedAlone;
        const bool expectChildren = file.fonts().size() > 1;
        const Qt::ItemFlags flags = list.flags(list.index(row, status));
        ASSERT_EQ(bool(flags & Qt::ItemIsUserCheckable), expectSwitch) << row << " " << file.path().toStdString();
        ASSERT_EQ(bool(flags & Qt::ItemNeverHasChildren), !expectChildren) << row;
        ASSERT_EQ(list.hasChildren(list.index(row, 0)), expectChildren) << row;
        switchable += expectSwitch;
        withChildren += expectChildren;
        brokenAlone += damagedAlone;
    }
    // Each kind is there, on both sides.
    EXPECT_GT(switchable, 0);
    EXPECT_LT(switchable, rows.size());
    EXPECT_GT(withChildren, 0);
    EXPECT_LT(withChildren, rows.size());
    EXPECT_GT(brokenAlone, 0);
}

// With nothing or little selected the menus learn of the selected files without a table of the
// rows being made (a walk of every row and face, as the start would make before the window
// shows), and the answer is the walk's, also once a selection has come and gone.
TEST(LongListTest, NothingSelectedTellsNoFilesWithoutATally)
{
    BrowserTestLibrary lib;
    ASSERT_TRUE(addCopies(300, QString(), QString()));
    FontController engine;
    DBController::sharedController()._loadAllFontsFromDB(&engine);
    LibraryController list;
    list.setRootItem(engine.allContainers(), lib.fonts);
    ASSERT_GT(list.rowCount(), 1000);

    const quint64 before = SelectionTally::madeCount();
    for (const int revealable : {1, 16})
        expectSameFilesState(list.selectedFilesState(revealable), filesOfOneWalk(list, revealable));
    EXPECT_FALSE(list.selectedFilesState(16).any);
    EXPECT_EQ(SelectionTally::madeCount(), before);

    // A few rows (a click, a selection brought back with its source) are looked at without a
    // table either; a long selection short of the whole list is read from the table; once it
    // is gone again, nothing is selected, whatever the table kept.
    list.setSelectedRows({list.index(3, 0), list.index(700, 0)});
    expectSameFilesState(list.selectedFilesState(16), filesOfOneWalk(list, 16));
    EXPECT_TRUE(list.selectedFilesState(16).any);
    EXPECT_EQ(SelectionTally::madeCount(), before);
    QModelIndexList allButLast;
    for (int row = 0; row + 1 < list.rowCount(); ++row)
        allButLast.append(list.index(row, 0));
    ASSERT_GE(allButLast.size(), 2000);
    list.setSelectedRows(allButLast);
    for (const int revealable : {1, 16})
        expectSameFilesState(list.selectedFilesState(revealable), filesOfOneWalk(list, revealable));
    EXPECT_EQ(SelectionTally::madeCount(), before + 1);
    list.setSelectedRows({});
    expectSameFilesState(list.selectedFilesState(16), filesOfOneWalk(list, 16));
    EXPECT_FALSE(list.selectedFilesState(16).any);
}

} // namespace longlist_test

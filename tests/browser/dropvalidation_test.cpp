/*
 * The rules for drops on the source list are tested in two stages: validate() turns a Request into
 * a Decision with an operation and a target, and acceptFonts() or acceptSourceItem() then carries
 * that decision out. The first test runs a table of requests through validate() alone. The second
 * executes accepted drops one after another on the same sets, so each step starts from what the
 * last one left, and compares the objects in memory with the rows in the database.
 */
#include "browsertestlibrary.h"

#include "browser/dropvalidation.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"

namespace dropvalidation_test {

using namespace SourceListDrops;

namespace {

// The members are initialised in the order of declaration, and each controller takes the one
// before it, so this order must be kept.
struct Fixture
{
    BrowserTestLibrary lib;
    LibraryController list;
    SourcesController sources{&list};
    SourceListOperations ops{sources};
    FontSet::Ptr plain, folder, inner, other;

    Fixture()
    {
        const auto sets = sources.normalSetsSet();
        plain = ops.addSet("Plain", sets, false, {lib.containerNamed("TypariumPair")}).item;
        folder = ops.addFolder("Folder", sets, false).item;
        // "Inner" lies in the folder and "inner" beside it at the top. The names differ only in
        // case, which sets up the name clash when the second test moves one to the other.
        inner = ops.addSet("Inner", folder, false).item;
        other = ops.addSet("inner", sets, false, {lib.containerNamed("Typarium Test Regular")}).item;
        sources.reloadData();
    }
};


} // namespace

TEST(SourceListDropsTest, WhatMayBeDroppedWhere)
{
    Fixture f;
    const SourceItemPtr sets = f.sources.normalSetsSet();
    const SourceItemPtr fonts = f.sources.fontsSet();
    // The smart set is only built, not added to the sources; validate() judges it by the item
    // itself.
    const SourceItemPtr smart = FontSet::smartSetWithTitle("Smart", sets.get());
    // Request is filled by position: kind, item under the pointer, row between children with -1
    // for "on the item", source of the fonts, dragged item, then flags for Ctrl, Alt and an open
    // sheet. A null item means the space below the rows, which the rules treat as the heading of
    // the sets.
    const struct {
        const char *name;
        Request request;
        Operation operation;
        SourceItemPtr target;
    } cases[] = {
        {"files on a set", {Kind::Files, f.plain}, Operation::Copy, f.plain},
        {"files on a smart set go to Sets", {Kind::Files, smart}, Operation::Copy, sets},
        {"files on the Library heading", {Kind::Files, f.sources.librarySet()}, Operation::Copy, sets},
        {"files below the rows", {Kind::Files, nullptr}, Operation::Copy, sets},
        {"anything while a sheet is up", {Kind::Files, f.plain, -1, {}, {}, false, false, true}, Operation::None, {}},
        {"fonts from Fonts with Ctrl copy", {Kind::Fonts, f.plain, -1, fonts, {}, true}, Operation::Copy, f.plain},
        {"fonts from a set with Ctrl move", {Kind::Fonts, f.plain, -1, f.other, {}, true}, Operation::Move, f.plain},
        {"fonts from a set copy", {Kind::Fonts, f.plain, -1, f.other}, Operation::Copy, f.plain},
        {"fonts onto their own set", {Kind::Fonts, f.plain, -1, f.plain}, Operation::None, {}},
        {"fonts onto a folder", {Kind::Fonts, f.folder, -1, fonts}, Operation::Copy, f.folder},
        {"fonts between a folder's rows", {Kind::Fonts, f.folder, 0, fonts}, Operation::None, {}},
        {"fonts below the rows", {Kind::Fonts, nullptr, -1, fonts}, Operation::Copy, sets},
        {"fonts onto a smart set", {Kind::Fonts, smart, -1, fonts}, Operation::None, {}},
        {"fonts onto the store", {Kind::Fonts, f.sources.storeSet(), -1, fonts}, Operation::None, {}},
        {"a set into a folder", {Kind::SourceItem, f.folder, -1, {}, f.plain}, Operation::Move, f.folder},
        {"a set onto its own parent", {Kind::SourceItem, nullptr, -1, {}, f.plain}, Operation::None, {}},
        {"a set onto its own parent with Alt", {Kind::SourceItem, nullptr, -1, {}, f.plain, false, true},
         Operation::Copy, sets},
        {"a folder into itself", {Kind::SourceItem, f.folder, -1, {}, f.folder}, Operation::None, {}},
        {"a set onto a set", {Kind::SourceItem, f.other, -1, {}, f.plain}, Operation::None, {}},
        {"Fonts itself", {Kind::SourceItem, sets, -1, {}, fonts}, Operation::None, {}},
    };
    for (const auto &c : cases) {
        const Decision decision = validate(f.sources, c.request);
        EXPECT_EQ(decision.operation, c.operation) << c.name;
        // For a refused drop only the operation counts, so the target is not compared.
        if (c.operation != Operation::None) {
            EXPECT_EQ(decision.target, c.target) << c.name;
        }
    }
}

TEST(SourceListDropsTest, AcceptedDropsChangeTheStoredSets)
{
    Fixture f;
    // At the start this font is a member of "inner" only, so moving it must empty that set.
    const FontContainerPtr test = f.lib.containerNamed("Typarium Test Regular");

    // Moved out of "inner" into Plain with Ctrl: both rows follow.
    Request move{Kind::Fonts, f.plain, -1, f.other, {}, true};
    // Accepting takes the decision made for the same request, so the two are always built
    // together.
    EXPECT_EQ(acceptFonts(f.sources, f.ops, move, validate(f.sources, move), {test}), f.plain);
    EXPECT_EQ(f.plain->numberOfContainers(), 2);
    // The first count came from memory; these come from the database. Plain goes from 1 to 2 and
    // "inner" from 1 to 0.
    EXPECT_EQ(storedMemberCount(*f.plain), QStringList{"2"});
    EXPECT_EQ(storedMemberCount(*f.other), QStringList{"0"});

    // Below the rows: a new set named after the one font.
    Request below{Kind::Fonts, nullptr, -1, f.sources.fontsSet()};
    const SourceItemPtr made = acceptFonts(f.sources, f.ops, below, validate(f.sources, below), {test});
    // The lines below dereference the new set, so the test has to stop here if none was made.
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title(), test->title());
    EXPECT_EQ(made->parent(), f.sources.normalSetsSet().get());
    EXPECT_EQ(storedMemberCount(*std::dynamic_pointer_cast<FontSet>(made)), QStringList{"1"});

    // "inner" moved into the folder that holds "Inner" takes the next free number.
    Request into{Kind::SourceItem, f.folder, -1, {}, f.other};
    EXPECT_EQ(acceptSourceItem(f.sources, into, validate(f.sources, into)), f.other);
    EXPECT_EQ(f.other->parent(), f.folder.get());
    // The clash is found regardless of case: "Inner" is already in the folder, so "inner" becomes
    // "inner 2".
    EXPECT_EQ(f.other->title(), "inner 2");
    // The new parent is read back from the table as well, since a move made only in memory would
    // pass the checks above.
    EXPECT_EQ(sqliteLines(DBController::sharedController().databasePath(),
                          QStringLiteral("SELECT parentSerialID FROM sourceItems WHERE serialID = %1;")
                              .arg(f.other->serialID())),
              QStringList{QString::number(f.folder->serialID())});

    // With Alt a set dropped on its own parent is copied there.
    Request copy{Kind::SourceItem, nullptr, -1, {}, f.plain, false, true};
    const SourceItemPtr duplicate = acceptSourceItem(f.sources, copy, validate(f.sources, copy));
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->title(), "Plain copy");
    // The copy takes over both members, the original one and the font moved in at the beginning.
    EXPECT_EQ(duplicate->numberOfContainers(), 2);
}

} // namespace dropvalidation_test

/*
 * Exercises the commands that add, rename, duplicate, delete and highlight rows of the source
 * list, against a real library database. Tests start from a Fixture, which builds a
 * SourcesController over a library list, SourceListOperations over that controller, and a small
 * known tree under Sets. Results are read from the returned values, from the visible rows and
 * selection, and from the titles stored in the database. Questions to the user go to a scripted
 * prompt, so a test can pick the button and count what was asked.
 */
#include "browsertestlibrary.h"

#include "library/prompt.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/dbcontroller.h"
#include "sets/smartgroupcontroller.h"

namespace sourcelistoperations_test {

namespace {

// Answers are used up from the front, and once none are left alert returns 0, the first button.
// With answers = {1}, the first question is therefore cancelled and the next one accepted without
// further setup.
class RecordingPrompt : public Prompt
{
public:
    QList<int> answers;
    QStringList messages;
    QStringList firstButtons;
    int beeps = 0;
    int alert(const QString &, const QString &message, const QStringList &buttons, Style) override
    {
        messages.append(message);
        // value(0) yields an empty string when no buttons are passed, where at(0) would fail.
        firstButtons.append(buttons.value(0));
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    void beep() override { ++beeps; }
};

// Reads the database rather than the objects in memory, so a change that was never stored is
// noticed. The tests pass 7 for sets and 21 for collections; the ordering lets the result be
// compared with a fixed list.
QStringList storedTitles(int type)
{
    return sqliteLines(DBController::sharedController().databasePath(),
                       QStringLiteral("SELECT title FROM sourceItems WHERE type = %1 ORDER BY title;").arg(type));
}

// A library with Sets holding "Plain" (two fonts), "Folder" with "Inner" (one font shared with
// Plain) and "Empty"; the list is built from what was stored.
struct Fixture
{
    // The order of these members matters. They are destroyed from the last to the first, so the
    // operations go before the controller they refer to, the controller before the list, and the
    // library after all of them.
    BrowserTestLibrary lib;
    LibraryController list;
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<SourceListOperations> ops;
    RecordingPrompt prompt;

    // An application set as the application set editor stores one.
    FontSet::Ptr addApplicationSet(const QString &title)
    {
        const FontSet::Ptr set = FontSet::applicationSetWithTitle(title);
        sources->applicationRootSet()->addSubSet(set);
        // The set was hung into the tree directly, so the controller has to reload before its rows
        // can include it.
        sources->reloadData();
        return set;
    }

    Fixture()
    {
        // These are set before the controller is made, so its first tree already follows them.
        // With "confirmDelete" on, deleting a filled set asks a question that the recording prompt
        // can count.
        auto &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, QStringLiteral("showCollections"));
        defaults.setBool(true, QStringLiteral("showApplicationSets"));
        defaults.setBool(true, QStringLiteral("confirmDelete"));
        defaults.setBool(false, QStringLiteral("deleteInAllSets"));
        // The sets end the list: the store, shown by default, is not among these rows.
        defaults.setBool(false, QStringLiteral("showStore"));
        sources = std::make_unique<SourcesController>(&list);
        ops = std::make_unique<SourceListOperations>(*sources);
        const auto sets = sources->normalSetsSet();
        // Only our own sets, so that shared fonts are ours to count.
        for (const SourceItemPtr &child : sets->subSets())
            std::dynamic_pointer_cast<FontSet>(child)->deleteFromParentAndDB(false);
        ops->addSet("Plain", sets, false, {lib.containerNamed("TypariumPair"), lib.containerNamed("Liberation Sans")});
        const auto folder = ops->addFolder("Folder", sets, false).item;
        ops->addSet("Inner", folder, false, {lib.containerNamed("TypariumPair")});
        ops->addSet("Empty", sets, false);
        // Both levels must be open, since item() and setTitles() look at visible rows only; with
        // Folder closed, "Inner" would not be found.
        sources->setExpanded(sets, true);
        sources->setExpanded(folder, true);
        sources->reloadData();
        sources->selectLibrary();
    }
    // Returns the first visible row with exactly this title, letter case included. A row in a
    // collapsed folder gives nullptr just like a missing one, which is why several tests assert
    // the result before using it.
    SourceItemPtr item(const QString &title) const
    {
        for (const SourceItemPtr &row : ops->visibleRows())
            if (row->title() == title)
                return row;
        return nullptr;
    }
    // Keeps the order of the list, so a test can tell which set follows another by position.
    QStringList setTitles() const
    {
        QStringList titles;
        for (const SourceItemPtr &row : ops->visibleRows())
            if (row->isSubsetOf(sources->normalSetsSet().get()))
                titles.append(row->title());
        return titles;
    }
};

} // namespace

TEST(SourceListOperationsTest, NewItemsGoWhereTheSelectionSays)
{
    Fixture f;
    const auto collection = f.ops->addCollection("Display").item;
    const SourceItemPtr application = f.addApplicationSet("Layout");
    // A selected folder takes the new item itself, and a set inside a folder passes it on to that
    // folder. A selection outside the user's own sets, be it Fonts, a collection or an application
    // set with its sub-sets, falls back to Sets.
    const struct {
        SourceItemPtr selected;
        QString parent;
    } cases[] = {
        {f.item("Folder"), "Folder"},
        {f.item("Inner"), "Folder"},
        {f.item("Plain"), "Sets"},
        {f.sources->fontsSet(), "Sets"},
        {collection, "Sets"},
        {application, "Sets"},
        {application->subSets().first(), "Sets"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.selected);
        EXPECT_EQ(f.ops->parentForNewItem(c.selected)->title(), c.parent) << c.selected->title().toStdString();
    }

    // Untitled sets are numbered from 2 against any letter case, and open for editing.
    f.sources->selectItem(f.item("Plain"));
    // This takes the default title in other letter case. A comparison that minded case would find
    // "Untitled Set" free and give no number.
    f.ops->addSet("untitled SET", f.sources->normalSetsSet(), false);
    const auto created = f.ops->addSet();
    EXPECT_EQ(created.item->title(), "Untitled Set 2");
    // Title editing opens only where a default title was given. "Named" came with a title, so it
    // is selected without being opened, while the untitled folder opens again.
    EXPECT_TRUE(created.startEditing);
    EXPECT_EQ(f.sources->selectedSet(), created.item);
    const auto named = f.ops->addFolder("Named");
    EXPECT_FALSE(named.startEditing);
    EXPECT_EQ(f.sources->selectedSet(), named.item);
    EXPECT_TRUE(f.ops->addFolder().startEditing);

    // Collections are numbered in their own group and stored.
    EXPECT_EQ(f.ops->addCollection().item->title(), "New Collection");
    const auto second = f.ops->addCollection();
    // The first collection gets the bare title and the second starts at 2, so no "New Collection
    // 1" appears.
    EXPECT_EQ(second.item->title(), "New Collection 2");
    EXPECT_TRUE(second.startEditing);
    EXPECT_EQ(storedTitles(21), (QStringList{"Display", "New Collection", "New Collection 2"}));
}

TEST(SourceListOperationsTest, TemporarySetTakesFontsWithoutMovingTheSelection)
{
    Fixture f;
    f.sources->selectItem(f.item("Plain"));
    const auto first = f.ops->addContainersToTemporarySet({f.lib.containerNamed("DejaVu Sans")});
    EXPECT_EQ(first->title(), "Ad hoc Set");
    // Comparing the pointers shows that the second call found the same set again instead of making
    // another with an equal title.
    EXPECT_EQ(f.ops->addContainersToTemporarySet({f.lib.containerNamed("Liberation Serif")}), first);
    EXPECT_EQ(first->numberOfContainers(), 2);
    // "Plain" was selected before either call and has to be selected still, although a set was
    // added to the list in between.
    EXPECT_EQ(f.sources->selectedSet()->title(), "Plain");
    // Renamed, it no longer counts.
    f.ops->rename(first, "Kept");
    EXPECT_NE(f.ops->addContainersToTemporarySet({f.lib.containerNamed("DejaVu Sans")}), first);
}

TEST(SourceListOperationsTest, RenamingChecksSiblingsWithoutCase)
{
    Fixture f;
    using R = SourceListOperations::RenameOutcome;
    const auto collection = f.ops->addCollection("Display").item;
    f.ops->addCollection("Text");
    // The rows run in order on one fixture, and later rows look up titles that earlier ones left
    // behind: once "Plain" has become "PLAIN", only the new spelling finds it. Reordering the rows
    // breaks the lookups.
    const struct {
        QString item, title;
        R outcome;
        QString after;
    } cases[] = {
        {"Plain", "PLAIN", R::Renamed, "PLAIN"},        // its own title in other case
        {"PLAIN", "empty", R::TitleInUse, "PLAIN"},      // a sibling's, in other case
        {"PLAIN", "", R::Beep, "PLAIN"},
        {"PLAIN", "PLAIN", R::Unchanged, "PLAIN"},
        {"Inner", "Plain", R::Renamed, "Plain"},         // not a sibling of the folder's set
        {"Display", "text", R::TitleInUse, "Display"},
        {"Display", "Posters", R::Renamed, "Posters"},
        {"Library", "Mine", R::Ignored, "Library"},
    };
    for (const auto &c : cases) {
        const SourceItemPtr item = f.item(c.item);
        ASSERT_TRUE(item) << c.item.toStdString();
        EXPECT_EQ(f.ops->rename(item, c.title), c.outcome) << c.item.toStdString() << " → " << c.title.toStdString();
        // Checked after refused renames too, so a title that was changed before the refusal would
        // be caught.
        EXPECT_EQ(item->title(), c.after);
    }
    EXPECT_TRUE(storedTitles(7).contains("PLAIN"));
    EXPECT_EQ(storedTitles(21), (QStringList{"Posters", "Text"}));
    // The pointer was taken before the renaming, so this shows that the collection itself was
    // changed and not replaced by a new one.
    EXPECT_EQ(collection->title(), "Posters");
    EXPECT_EQ(SourceListOperations::titleInUseMessage("A"),
              "The title \"A\" is already in use. Please select another one.");
}

TEST(SourceListOperationsTest, DuplicatesSitBesideTheOriginal)
{
    Fixture f;
    const auto copy = f.ops->duplicate(f.item("Plain"));
    ASSERT_TRUE(copy.item);
    EXPECT_EQ(copy.item->title(), "Plain copy");
    EXPECT_EQ(copy.item->numberOfContainers(), 2);
    EXPECT_TRUE(copy.startEditing);
    EXPECT_EQ(f.sources->selectedSet(), copy.item);
    const auto folderCopy = f.ops->duplicate(f.item("Folder"));
    // Duplicating a folder copies what is in it as well: the copy holds one sub-set, as the
    // original does.
    EXPECT_EQ(folderCopy.item->subSets().size(), 1);
    // Smart sets are not made through the operations here, so this one is added to the tree by
    // hand. Its copy asks for the smart set editor in place of title editing.
    const auto smart = FontSet::smartSetWithTitle("Smart", f.sources->normalSetsSet().get());
    f.sources->normalSetsSet()->addSubSet(smart);
    const auto smartCopy = f.ops->duplicate(smart);
    EXPECT_FALSE(smartCopy.startEditing);
    EXPECT_TRUE(smartCopy.openSmartSetEditor);
    // Fixed items and collections are not duplicated. The result then carries a null item, so
    // callers have to test it before use.
    EXPECT_FALSE(f.ops->duplicate(f.sources->fontsSet()).item);
    EXPECT_FALSE(f.ops->duplicate(f.ops->addCollection("C").item).item);
}

TEST(SourceListOperationsTest, DeletingAsksOnlyForFullSetsAndMovesTheSelection)
{
    Fixture f;
    // An empty set goes without a question; the row that followed takes the selection.
    f.sources->selectItem(f.item("Empty"));
    // The following title is read before the deletion, while "Empty" still has a position. value()
    // gives an empty string when "Empty" is the last title, and the check below is skipped in that
    // case.
    const QString after = f.setTitles().value(f.setTitles().indexOf("Empty") + 1);
    EXPECT_TRUE(f.ops->deleteSelection(f.prompt));
    EXPECT_TRUE(f.prompt.messages.isEmpty());
    EXPECT_FALSE(f.setTitles().contains("Empty"));
    if (!after.isEmpty()) {
        EXPECT_EQ(f.sources->selectedSet()->title(), after);
    }

    // Cancel leaves everything; Remove deletes the row.
    f.sources->selectItem(f.item("Plain"));
    // One answer serves two deletions. The first call takes the 1 and is cancelled with "Plain"
    // still selected; the second finds the queue empty, gets 0 and removes the set.
    f.prompt.answers = {1};
    EXPECT_FALSE(f.ops->deleteSelection(f.prompt));
    EXPECT_EQ(f.prompt.messages.last(), "Do you really want to remove the Set \"Plain\"?");
    EXPECT_TRUE(storedTitles(7).contains("Plain"));
    EXPECT_TRUE(f.ops->deleteSelection(f.prompt));
    EXPECT_FALSE(storedTitles(7).contains("Plain"));

    // A folder takes its sets with it; the selection skips their rows.
    f.ops->addSet("zz after", f.sources->normalSetsSet(), false);
    f.sources->reloadData();
    f.sources->selectItem(f.item("Folder"));
    // The rows are copied before the deletion because the old order is needed afterwards. The row
    // right below Folder is Inner, which disappears along with it, so the selection has to land
    // one row further down, on the row after Inner.
    const QList<SourceItemPtr> before = f.ops->visibleRows();
    ASSERT_EQ(before.at(before.indexOf(f.item("Folder")) + 1)->title(), "Inner");
    const SourceItemPtr following = before.at(before.indexOf(f.item("Inner")) + 1);
    EXPECT_TRUE(f.ops->deleteSelection(f.prompt));
    EXPECT_FALSE(storedTitles(7).contains("Inner"));
    EXPECT_EQ(f.sources->selectedSet(), following) << following->title().toStdString();
    // Removed directly, without a question. If "zz after" stayed, it would sort between "aaa
    // first" and "zzz last", and the check of the last two titles below would fail.
    std::dynamic_pointer_cast<FontSet>(following)->deleteFromParentAndDB(false);
    f.sources->reloadData();

    // The last set under Sets leaves the selection on the row above.
    const auto above = f.ops->addSet("aaa first", {}, false).item;
    // Leaving out the false makes the new set the selection, and that is what deleteSelection
    // works on next. "aaa first" was added with false and leaves the selection alone.
    f.ops->addSet("zzz last");
    ASSERT_EQ(f.setTitles().mid(f.setTitles().size() - 2), (QStringList{"aaa first", "zzz last"}));
    ASSERT_EQ(f.ops->visibleRows().last()->title(), "zzz last");
    EXPECT_TRUE(f.ops->deleteSelection(f.prompt));
    EXPECT_EQ(f.sources->selectedSet(), above);

    // Collections: a full one asks, an empty one does not; both leave the library.
    const auto collection = f.ops->addCollection("Full").item;
    collection->addContainers({f.lib.containerNamed("DejaVu Sans")});
    f.sources->selectItem(collection);
    // Earlier steps have already asked questions, so the count is taken relative to this point:
    // one more for the full collection, none for the empty one.
    const qsizetype asked = f.prompt.messages.size();
    EXPECT_TRUE(f.ops->deleteSelection(f.prompt));
    EXPECT_EQ(f.prompt.messages.size(), asked + 1);
    f.sources->selectItem(f.ops->addCollection("Bare").item);
    EXPECT_TRUE(f.ops->deleteSelection(f.prompt));
    EXPECT_EQ(f.prompt.messages.size(), asked + 1);
    EXPECT_TRUE(storedTitles(21).isEmpty());

    // The sub-sets of an application set stay.
    const SourceItemPtr application = f.addApplicationSet("Layout");
    f.sources->selectItem(application->subSets().first());
    // The refusal is seen in the return value; the sub-sets belong to the application set and
    // cannot be removed one by one.
    EXPECT_FALSE(f.ops->deleteSelection(f.prompt));
}

TEST(SourceListOperationsTest, DeletingFromTheLibraryKeepsSharedFonts)
{
    Fixture f;
    FontContainerList removed;
    // Stands in for the real removal and only notes the fonts handed over, so they stay in the
    // library for the later steps. A call with an empty list looks the same here as no call at
    // all.
    const auto remover = [&](const FontContainerList &containers) { removed = containers; };

    // Plain shares TypariumPair with Inner: only Liberation Sans may leave.
    f.sources->selectItem(f.item("Plain"));
    // Plain holds TypariumPair and Liberation Sans. The first is also in Inner, so only the second
    // is left over.
    EXPECT_EQ(f.ops->containersDeletableFromLibrary(f.item("Plain"), f.item("Plain")->containers()),
              FontContainerList{f.lib.containerNamed("Liberation Sans")});
    // Button 0 is "Continue" here, so 1 cancels. As before, the repeated call finds no answer
    // waiting and continues.
    f.prompt.answers = {1};
    EXPECT_FALSE(f.ops->deleteSelectionFromLibrary(f.prompt, remover));
    EXPECT_EQ(f.prompt.firstButtons.last(), "Continue");
    EXPECT_TRUE(f.prompt.messages.last().contains("Some of the contained fonts"));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_TRUE(f.ops->deleteSelectionFromLibrary(f.prompt, remover));
    EXPECT_EQ(removed, FontContainerList{f.lib.containerNamed("Liberation Sans")});

    // All fonts shared: the set goes, no font does.
    removed.clear();
    // Plain was deleted in the step above, which left Inner as the last set with TypariumPair.
    // Without this second holder the font would count as deletable and would be handed to the
    // remover.
    f.ops->addSet("Copy of Inner", f.sources->normalSetsSet(), false, {f.lib.containerNamed("TypariumPair")});
    f.sources->reloadData();
    f.sources->selectItem(f.item("Inner"));
    EXPECT_TRUE(f.ops->deleteSelectionFromLibrary(f.prompt, remover));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_FALSE(storedTitles(7).contains("Inner"));

    // With "deleteInAllSets" every font goes.
    UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("deleteInAllSets"));
    f.sources->selectItem(f.item("Copy of Inner"));
    EXPECT_TRUE(f.ops->deleteSelectionFromLibrary(f.prompt, remover));
    EXPECT_EQ(removed, FontContainerList{f.lib.containerNamed("TypariumPair")});
    // The question names the set and the fonts that go.
    EXPECT_TRUE(f.prompt.messages.last().startsWith(
        "Do you really want to remove the Set \"Copy of Inner\" and the contained fonts from all sets and from "
        "Typarium?\n\n\u2022 "))
        << f.prompt.messages.last().toStdString();
    // The font's name comes from the library, so it is checked apart from the fixed text, which
    // ends at the bullet.
    EXPECT_TRUE(f.prompt.messages.last().contains(f.lib.containerNamed("TypariumPair")->fullName()));
}

TEST(SourceListOperationsTest, HighlightsTheVisibleSetsOfOneFont)
{
    Fixture f;
    const auto pair = f.lib.containerNamed("TypariumPair");
    // An absent result and an empty list both turn into no titles here. The two last checks of the
    // test therefore look at the optional itself.
    auto titles = [](const std::optional<SourceItemList> &items) {
        QStringList result;
        for (const SourceItemPtr &item : items.value_or(SourceItemList{}))
            result << item->title();
        return result;
    };
    // Folder is expanded, so Inner answers for it.
    EXPECT_EQ(titles(f.ops->setsToHighlight({pair})), (QStringList{"Inner", "Plain"}));
    f.sources->setExpanded(f.item("Folder"), false);
    // With Folder closed, Inner has no row of its own, so its folder is marked in its place. Plain
    // lies outside the folder and is marked as before.
    EXPECT_EQ(titles(f.ops->setsToHighlight({pair})), (QStringList{"Folder", "Plain"}));
    EXPECT_EQ(titles(f.ops->setsToHighlight({f.lib.containerNamed("Liberation Sans")})), QStringList{"Plain"});
    // Several fonts keep the marks; none clears them.
    EXPECT_FALSE(f.ops->setsToHighlight({pair, f.lib.containerNamed("Liberation Sans")}).has_value());
    EXPECT_TRUE(f.ops->setsToHighlight({})->isEmpty());
}

} // namespace sourcelistoperations_test

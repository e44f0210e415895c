/*
 * Menus and double-click outcomes are checked here as plain data, without opening a widget. The
 * tests build sets in a test library through SourceListOperations, ask SourceListMenus or
 * FontListMenus for MenuEntries, and flatten these to strings, so that one comparison covers
 * titles, order, separators and disabled entries. The last test builds the same menus twice,
 * without a server client and with one installed through ServerSeam::setCurrent. That pointer is
 * shared state, so it has to be cleared before the client object goes out of scope.
 */
#include "browsertestlibrary.h"

#include "browser/contextmenus.h"
#include "browser/serverseam.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"

namespace contextmenus_test {

namespace {

// "title[tag]" with "-" for a disabled entry and "|" for a separator.
QStringList describe(const MenuEntries &menu)
{
    // A disabled "Export..." with tag 105 becomes "-Export...[105]", and a tag of 0 adds no
    // brackets. Submenus are not descended into, so "Label" stays one line whatever it holds.
    QStringList lines;
    for (const MenuEntry &e : menu) {
        // The separator test comes first, so a separator never picks up the "-" prefix or a tag.
        if (e.isSeparator()) {
            lines << "|";
            continue;
        }
        QString line = (e.enabled ? QString() : QStringLiteral("-")) + e.title;
        if (e.tag)
            line += QStringLiteral("[%1]").arg(e.tag);
        lines << line;
    }
    return lines;
}

} // namespace

TEST(SourceListMenusTest, ContextMenuPerItemType)
{
    // The library fixture is declared first and therefore destroyed last, after the controllers
    // that work with its containers.
    BrowserTestLibrary lib;
    LibraryController list;
    SourcesController sources(&list);
    SourceListOperations ops(sources);
    // "Empty" and "Full" differ only in their members and label, so the first two cases show what
    // having fonts changes: activation, removal with fonts, export and the path entry become
    // enabled.
    const auto empty = ops.addSet("Empty", sources.normalSetsSet(), false).item;
    const auto full = ops.addSet("Full", sources.normalSetsSet(), false,
                                 {lib.containerNamed("TypariumPair"), lib.containerNamed("Typarium Test Regular")}).item;
    // The label colour turns up as the tag of the "Label" entry, which is why "Full" expects
    // "Label[3]" and the unlabelled items a bare "Label".
    full->setLabelColorID(3);
    const auto folder = ops.addFolder("Folder", sources.normalSetsSet(), false).item;
    // The collection is made directly and not added through the operations; the menu is built from
    // the item passed in, so it needs no row in the list.
    const auto collection = FontSet::collectionWithTitle("Posters", {lib.containerNamed("TypariumPair")});
    // One set of options serves the whole table, so differences between the cases come from the
    // item and the row alone. The add menu at the end uses other values: there "New Collection" is
    // gone and "New Application Set..." appears.
    const SourceListMenus::Options options{true, false, true};
    // These two runs of entries recur in the expected lists and are spliced in with +. A
    // collection takes both but has no "Label" between them, and the store takes only the first.
    const QStringList local{"New Set", "New Folder", "New Smart Set...", "New Collection"};
    const QStringList print{"|", "Print...", "Character Toolbox..."};
    // The path entry follows the number of fonts: "Full" has two and expects "Copy Paths to
    // Clipboard", the collection has one and expects the singular. Nothing is activated in this
    // test, so "Deactivate" is disabled in each case that shows it. The last case expects an empty
    // menu for the heading of the sets.
    const struct {
        SourceItemPtr item;
        int row;
        QStringList expected;
    } cases[] = {
        {empty, 0,
         QStringList{"-Activate", "-Deactivate", "|", "Remove Set", "-Remove Set and Contained Fonts", "|",
                     "Duplicate Set", "|", "-Export...[105]", "|", "-Copy Path to Clipboard", "|"}
             + local + QStringList{"|", "Label"} + print},
        {full, 0,
         QStringList{"Activate", "-Deactivate", "|", "Remove Set", "Remove Set and Contained Fonts", "|",
                     "Duplicate Set", "|", "Export...[105]", "|", "Copy Paths to Clipboard", "|"}
             + local + QStringList{"|", "Label[3]"} + print},
        {folder, 2,
         QStringList{"-Activate", "-Deactivate", "|", "Remove Folder",
                     "-Remove Folder and Contained Sets and Fonts", "|", "Duplicate Folder", "|",
                     "-Export...[105]", "|", "-Copy Path to Clipboard", "|"}
             + local + QStringList{"|", "Label"} + print},
        {collection, 1,
         QStringList{"Activate", "-Deactivate", "|", "Remove Collection", "|", "Export...[105]", "|",
                     "Copy Path to Clipboard", "|"}
             + local + print},
        // Below the rows: no item sections, and the hidden servers at the end.
        {full, -1, local + QStringList{"|", "Label[3]"} + print + QStringList{"|", "Show Hidden Servers[860]"}},
        {sources.storeSet(), 0, QStringList{"-Export...[105]", "|", "-Copy Path to Clipboard", "|"} + local},
        {sources.normalSetsSet(), 0, {}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports every failing case, named
    // by its title and row.
    for (const auto &c : cases)
        EXPECT_EQ(describe(SourceListMenus::contextMenu(c.item, c.row, options)), c.expected)
            << c.item->title().toStdString() << " row " << c.row;

    // The add menu has no "New Set"; the application sets follow their preference.
    EXPECT_EQ(describe(SourceListMenus::addMenu(full, {false, true, false})),
              (QStringList{"New Smart Set...", "New Folder", "New Application Set..."}));
}

TEST(SourceListMenusTest, DoubleClickByType)
{
    using D = SourceListMenus::DoubleClick;
    // The outcome is chosen from the bare type number, so no item or library has to exist for this
    // test.
    const std::pair<int, D> cases[] = {{13, D::ToggleExpansion}, {20, D::ToggleExpansion}, {6, D::EditSmartSet},
                                       {31, D::EditApplicationSet}, {120, D::ServerItem}, {7, D::NotHandled},
                                       {1, D::NotHandled}};
    for (const auto &[type, outcome] : cases)
        EXPECT_EQ(SourceListMenus::doubleClick(type), outcome) << type;
}

TEST(FontListMenusTest, EntriesFollowTheSourceAndTheSelection)
{
    BrowserTestLibrary lib;
    LibraryController list;
    SourcesController sources(&list);
    SourceListOperations ops(sources);
    const auto shown = ops.addSet("Shown", sources.normalSetsSet(), false).item;
    const auto folder = ops.addFolder("Folder", sources.normalSetsSet(), false).item;
    // A member set gives "Folder" something to open, while "Bare" stays without any; the two then
    // differ in whether "Add to Set" offers them.
    ops.addSet("Inside", folder, false);
    const auto emptyFolder = ops.addFolder("Bare", sources.normalSetsSet(), false).item;
    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    const FontContainerPtr dejavu = lib.containerNamed("DejaVu Sans");

    // Unlike describe(), this drops separators and tags, so the checks below can look for a title
    // wherever it stands. The "-" prefix stays, and contains() compares whole strings, so finding
    // "Remove from Set" also proves that it is enabled.
    auto titles = [](const MenuEntries &menu) {
        QStringList result;
        for (const MenuEntry &e : menu)
            if (!e.isSeparator())
                result << (e.enabled ? QString() : QStringLiteral("-")) + e.title;
        return result;
    };
    // The list at the end holds the items offered under "Add to Set". "Inside" is left out on
    // purpose of the check below: it must be reached through its folder.
    FontListMenus::Input input{shown, {pair}, {pair}, true, false, true, {shown, folder, emptyFolder}};
    const MenuEntries inSet = FontListMenus::contextMenu(input);
    const QStringList setTitles = titles(inSet);
    EXPECT_TRUE(setTitles.contains("Remove from Set"));
    EXPECT_TRUE(setTitles.contains("Remove from Typarium"));
    EXPECT_TRUE(setTitles.contains("Delete Font Files"));
    EXPECT_TRUE(setTitles.contains("Copy Path to Clipboard"));
    // The shown set is disabled in "Add to Set"; sets in folders are reached through them.
    const auto add = std::find_if(inSet.begin(), inSet.end(), [](const MenuEntry &e) { return e.title == "Add to Set"; });
    // An ASSERT is needed here, since going on with the end iterator would dereference nothing.
    ASSERT_NE(add, inSet.end());
    EXPECT_EQ(titles(add->submenu), (QStringList{"-Shown", "Folder", "-Bare"}));
    // Index 1 is "Folder" by the order just checked.
    EXPECT_EQ(titles(add->submenu.at(1).submenu), QStringList{"Inside"});

    // Only a moved-away file disables the path and print entries.
    input.fileMissing = true;
    const QStringList missing = titles(FontListMenus::contextMenu(input));
    EXPECT_TRUE(missing.contains("-Copy Path to Clipboard") && missing.contains("-Print..."));

    // A collection has its own removal and no library removal; System Collections none.
    const auto collection = FontSet::collectionWithTitle("Posters", {pair});
    // Assigning a new braced list replaces the whole struct, so the fileMissing set above does not
    // carry over; members not named here take their defaults.
    input = {collection, {pair}, {pair}, false};
    const QStringList inCollection = titles(FontListMenus::contextMenu(input));
    EXPECT_TRUE(inCollection.contains("Remove from Collection"));
    EXPECT_FALSE(inCollection.contains("Remove from Typarium"));
    // Only the source changes, from one collection to the group that holds them, so the missing
    // removal entry is due to the source and not to the selection.
    input.source = sources.collectionsSet();
    const QStringList inGroup = titles(FontListMenus::contextMenu(input));
    EXPECT_FALSE(inGroup.contains("Remove from Collection") || inGroup.contains("Remove from Typarium"));

    // Fonts of the system folders cannot be removed or deleted.
    if (dejavu->isInSystemFolder() && !dejavu->_isBrokenValue()) {
        // The block depends on where the machine keeps this font; elsewhere there is no system
        // font to check and it is passed over.
        input = {sources.fontsSet(), {dejavu}, {dejavu}, true};
        const QStringList system = titles(FontListMenus::contextMenu(input));
        EXPECT_TRUE(system.contains("-Remove from Typarium"));
        EXPECT_FALSE(system.contains("Delete Font Files"));
    }

    // Check marks: a common value, or none.
    EXPECT_EQ(FontListMenus::commonRating({pair}), int(pair->rating()));
    // Both fonts get the rating 3, so 3 is common. Only one gets the label 2, so the labels differ
    // and the answer is -1.
    pair->setRating(3);
    lib.containerNamed("Typarium Test Regular")->setRating(3);
    pair->setLabelColorID(2);
    EXPECT_EQ(FontListMenus::commonRating({pair, lib.containerNamed("Typarium Test Regular")}), 3);
    EXPECT_EQ(FontListMenus::commonLabel({pair, lib.containerNamed("Typarium Test Regular")}), -1);
}

namespace {

// A client that says yes to each capability asked of it here, whatever the item, so entries that
// depend on these answers can be compared with those built without a client.
struct ConnectedServer : ServerSeam
{
    bool commandsAvailable(const SourceItem &) const override { return true; }
    bool canDeleteFontsFromServer(const SourceItem &) const override { return true; }
    bool canDuplicate(const SourceItem &) const override { return true; }
    bool canExportFonts(const SourceItem &) const override { return true; }
    bool hasServerSmartSets(const SourceItem &) const override { return true; }
};

} // namespace

TEST(ServerMenusTest, ServerCommandsWaitForTheServerClient)
{
    BrowserTestLibrary lib;
    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    const SpecialSet::Ptr server = SpecialSet::serverSetWithTitle("Studio", "db-1");
    // The server goes in as a raw pointer, which owns nothing; the shared pointer above keeps it
    // alive until the test ends.
    const auto smart = FontSet::serverSmartSetWithTitle("Recent", {pair}, server.get());
    server->addSubSet(smart);
    const SourceListMenus::Options options{false, false, true};
    const FontListMenus::Input input{smart, {pair}, {pair}, true};

    // No client: every server command is shown disabled, those the server must offer are absent.
    EXPECT_EQ(describe(SourceListMenus::contextMenu(smart, 1, options)),
              (QStringList{"Activate", "-Deactivate", "|", "-Remove Server Smart Set", "|", "-New Server Set[820]",
                           "-New Server Folder[821]", "-New Server Smart Set...[822]", "|",
                           "-Download All Fonts[830]", "|", "-Export...[105]", "|", "Print...",
                           "Character Toolbox...", "|", "Show Hidden Servers[860]"}));
    // The server's own row has no activation, print or toolbox entries, but it gains reloading,
    // logging out, hiding and removing. Hiding and removing are enabled even without a client.
    EXPECT_EQ(describe(SourceListMenus::contextMenu(server, 0, options)),
              (QStringList{"-Reload Sources[810]", "|", "-New Server Set[820]", "-New Server Folder[821]",
                           "-New Server Smart Set...[822]", "|", "-Download All Fonts[830]", "|", "-Export...[105]",
                           "|", "-Log out[841]", "|", "Hide Server[851]", "Remove Server[850]", "|",
                           "Show Hidden Servers[860]"}));
    EXPECT_EQ(describe(FontListMenus::contextMenu(input)),
              (QStringList{"Activate", "-Deactivate", "|", "Information...", "|", "-Download from Server", "|",
                           "-Export...", "|", "Print...", "Character Toolbox..."}));

    // A client that grants them enables them and adds the server's own entries.
    ConnectedServer connected;
    // The seam keeps a pointer to a local object. Both menus are turned into strings while it is
    // installed, and it is cleared before any check, so nothing later meets a dead client.
    ServerSeam::setCurrent(&connected);
    const QStringList smartMenu = describe(SourceListMenus::contextMenu(smart, 1, options));
    const QStringList listMenu = describe(FontListMenus::contextMenu(input));
    ServerSeam::setCurrent(nullptr);
    // "Duplicate Server Smart Set" was absent without the client and the other three were
    // disabled; matching them without "-" shows that they are now enabled.
    EXPECT_TRUE(smartMenu.contains("Remove Server Smart Set") && smartMenu.contains("Duplicate Server Smart Set")
                && smartMenu.contains("New Server Smart Set...[822]") && smartMenu.contains("Export...[105]"));
    EXPECT_TRUE(listMenu.contains("Remove from Server") && listMenu.contains("Export..."));
}

} // namespace contextmenus_test

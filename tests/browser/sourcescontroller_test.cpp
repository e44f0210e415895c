/*
 * Exercises SourcesController, the item model behind the source list, and SourceListConfiguration,
 * which switches its items on and off. Preferences and stored sets are prepared first, then a
 * controller is built over a LibraryController and its tree, selection, signals and written state
 * are compared. Preferences and database outlive a controller, so some tests read them back
 * directly or build a second controller to see what was kept. Several tests attach a
 * QAbstractItemModelTester, which ends the run as soon as the model breaks the rules of Qt's item
 * models.
 */
#include "browsertestlibrary.h"
#include "desktopprograms.h"

#include "browser/sourcelistconfiguration.h"
#include "browser/sourcescontroller.h"
#include "sets/smartgroupcontroller.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>

namespace sourcescontroller_test {

namespace {

// Writes to the shared preferences, not to a controller. The tests call it before building one,
// because the first tree is made from these values.
void setPrefs(std::initializer_list<std::pair<const char *, bool>> values)
{
    for (const auto &[key, value] : values)
        UserDefaults::standardUserDefaults().setBool(value, QString::fromLatin1(key));
}

// Walks the model as a view would, through rowCount, index and data, so hidden items do not
// appear. The default parent is the invalid index, which stands for the top level.
QStringList childTitles(const SourcesController &sources, const QModelIndex &parent = {})
{
    QStringList titles;
    for (int row = 0; row < sources.rowCount(parent); ++row)
        titles.append(sources.index(row, 0, parent).data().toString());
    return titles;
}

// Stored sets made through a tree of their own, as an earlier session would have left them.
struct StoredSets
{
    FontSet::Ptr plain, folder, inner, smart;

    // Builds a detached root with its own Sets item and hands that to the shared
    // SmartGroupController while the sets are made. A controller created later has to find the
    // sets in the database, since this tree is never given to it.
    explicit StoredSets(const BrowserTestLibrary &lib)
    {
        auto root = SpecialSet::specialSetWithTitle(QString(), -1);
        auto sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
        root->addSpecialSet(sets);
        SmartGroupController::sharedController().setSourceItems(sets, nullptr);
        plain = FontSet::setWithTitle(QStringLiteral("Plain"),
                                      {lib.containerNamed("TypariumPair"), lib.containerNamed("Liberation Sans")},
                                      sets.get());
        sets->addSubSet(plain);
        folder = FontSet::folderWithTitle(QStringLiteral("Folder"), {}, sets.get());
        sets->addSubSet(folder);
        inner = FontSet::setWithTitle(QStringLiteral("Inner"), {lib.containerNamed("TypariumPair")}, folder.get());
        folder->addSubSet(inner);
        // The shared controller outlives this constructor, so the local tree is taken away from it
        // again before root and sets go out of scope.
        SmartGroupController::sharedController().setSourceItems(nullptr, nullptr);
    }
};

// Searches the items themselves and not the model's rows, so a set is found even when its parent
// is collapsed. Only direct children are compared; "Inner" has to be looked up through its folder.
SourceItemPtr childTitled(const SourceItemPtr &parent, const QString &title)
{
    for (const SourceItemPtr &child : parent->subSets())
        if (child->title() == title)
            return child;
    return nullptr;
}

} // namespace

TEST(SourcesControllerTest, TreeFromDatabaseAndPreferences)
{
    BrowserTestLibrary lib;
    StoredSets stored(lib);
    setPrefs({{"showStore", true}, {"showConflicts", true}, {"showLastImported", true},
              {"showSystemFontsInSources", false}, {"showActiveFonts", true},
              {"showApplicationSets", false}, {"showFontRequests", false}});
    LibraryController list;
    SourcesController sources(&list);
    // Watches the model from here on, so the changes made further down are checked as well as the
    // first tree.
    QAbstractItemModelTester tester(&sources, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Servers shows only once a server is known.
    EXPECT_EQ(childTitles(sources), (QStringList{"Library", "Activation Control", "Sets", "Store"}));
    const QModelIndex library = sources.indexForItem(sources.librarySet().get());
    // System fonts are missing from this list because their preference was switched off above.
    EXPECT_EQ(childTitles(sources, library), (QStringList{"Fonts", "Last Imported", "Conflicts"}));
    const QModelIndex sets = sources.indexForItem(sources.normalSetsSet().get());
    // Beside the smart sets the first start made.
    const QStringList setTitles = childTitles(sources, sets);
    // Checked with contains, because smart sets from the first start stand among the stored ones
    // and the full list is not fixed here.
    EXPECT_TRUE(setTitles.contains("Folder") && setTitles.contains("Plain")) << setTitles.join(',').toStdString();
    const SourceItemPtr folder = childTitled(sources.normalSetsSet(), "Folder");
    ASSERT_TRUE(folder);
    EXPECT_EQ(childTitles(sources, sources.indexForItem(folder.get())), QStringList{"Inner"});
    // Headings such as Library can be expanded but not selected.
    EXPECT_FALSE(sources.flags(library) & Qt::ItemIsSelectable);

    // A stored order of the right length is used; any other length is ignored.
    QVariantList order;
    // The order has 19 types and begins with 13, the type of Sets, which would otherwise come
    // third. Seeing Sets first therefore proves that the stored order was used.
    for (const int type : {13, 0, 1, 4, 70, 20, 40, 3, 14, 30, 50, 66, 18, 12, 2, 11, 9, 10, 100})
        order.append(type);
    UserDefaults::standardUserDefaults().setObject(order, QStringLiteral("sourceItemOrderValues"));
    // Conflicts is already shown, so the call changes no visibility; it makes the controller build
    // its order again from the preference just written.
    sources.setShowConflictItem(true);
    EXPECT_EQ(childTitles(sources).first(), QStringLiteral("Sets"));
    // With 18 entries left the list no longer has the right length, and the order goes back to
    // Library first instead of using the part that remains.
    order.removeLast();
    UserDefaults::standardUserDefaults().setObject(order, QStringLiteral("sourceItemOrderValues"));
    sources.setShowConflictItem(true);
    EXPECT_EQ(childTitles(sources).first(), QStringLiteral("Library"));
}

TEST(SourcesControllerTest, ShowingHidingAndExpansionPersist)
{
    BrowserTestLibrary lib;
    StoredSets stored(lib);
    setPrefs({{"showConflicts", true}, {"showLastImported", true}, {"showActiveFonts", true},
              {"showApplicationSets", false}, {"showFontRequests", false},
              {"activationControlExpanded", true}});
    LibraryController list;
    SourcesController sources(&list);
    QAbstractItemModelTester tester(&sources, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // Hiding the selected item moves the selection to the first selectable row.
    sources.selectFirstSelectableItem();
    ASSERT_TRUE(sources.selectItem(sources.conflictSet()));
    sources.setShowConflictItem(false);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("showConflicts"));
    EXPECT_EQ(sources.selectedSet(), sources.fontsSet());
    // This time the hidden item is not the selected one, so Fonts has to stay selected.
    sources.setShowLastImportedItem(false);
    EXPECT_EQ(sources.selectedSet(), sources.fontsSet());
    EXPECT_FALSE(sources.isShown(sources.lastImportedSet().get()));

    // The last of the three Activation Control items takes the heading along, remembering
    // whether it was expanded.
    EXPECT_TRUE(sources.isExpanded(sources.advancedSet().get()));
    // Application sets and font requests are off, which leaves Active Fonts as the only item under
    // the heading. Hiding it empties the heading, which then goes too.
    sources.setShowActiveFontsItem(false);
    EXPECT_FALSE(sources.isShown(sources.advancedSet().get()));
    // Taking the heading away must not be recorded as a collapse, or it would come back closed
    // when Font Requests is shown below.
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("activationControlExpanded"));
    // Written while Font Requests is still hidden; the value is applied when the item comes back.
    setPrefs({{"fontRequestsExpanded", true}});
    sources.setShowFontRequestsItem(true);
    EXPECT_TRUE(sources.isShown(sources.advancedSet().get()));
    EXPECT_TRUE(sources.isExpanded(sources.advancedSet().get()));
    EXPECT_TRUE(sources.isExpanded(sources.fontRequestsSet().get()));

    // Folders keep their flag in their row, headings in the preferences.
    const SourceItemPtr folder = childTitled(sources.normalSetsSet(), "Folder");
    ASSERT_TRUE(folder);
    const QString database = DBController::sharedController().databasePath();
    // Reads the flag straight from the folder's database row, so the checks below do not depend on
    // what the objects in memory say.
    const QString flag = QStringLiteral("SELECT specialFlag FROM sourceItems WHERE serialID = %1;").arg(folder->serialID());
    EXPECT_TRUE(sources.setExpanded(folder, true));
    EXPECT_EQ(sqliteLines(database, flag), QStringList{"1"});
    EXPECT_TRUE(sources.setExpanded(folder, false));
    EXPECT_EQ(sqliteLines(database, flag), QStringList{"0"});
    EXPECT_TRUE(sources.setExpanded(sources.normalSetsSet(), true));
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("normalSetsExpanded"));

    // A refused write leaves the folder as it was.
    DBController::sharedController().executeSqlQuery(
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON sourceItems BEGIN SELECT RAISE(ABORT, 'no'); END;"));
    // The trigger aborts every update of the table, so the flag cannot be stored. The folder must
    // then stay closed in the model and in the set itself, or the screen and the database would
    // disagree.
    EXPECT_FALSE(sources.setExpanded(folder, true));
    EXPECT_FALSE(sources.isExpanded(folder.get()));
    EXPECT_FALSE(std::static_pointer_cast<FontSet>(folder)->expandThisFolder());
}

TEST(SourcesControllerTest, SelectionDispatch)
{
    BrowserTestLibrary lib;
    StoredSets stored(lib);
    setPrefs({{"showStore", true}, {"showConflicts", true}, {"isLibraryExpanded", true},
              {"informationVisible", false}});
    LibraryController list;
    SourcesController sources(&list);
    // -1 is not one of the views checked below, so a signal that never came would not pass for a
    // switch.
    int view = -1, beeps = 0;
    QObject::connect(&sources, &SourcesController::switchToView, [&view](int v) { view = v; });
    QObject::connect(&sources, &SourcesController::beep, [&beeps] { ++beeps; });

    sources.selectFirstSelectableItem();
    EXPECT_EQ(sources.selectedSet(), sources.fontsSet());
    EXPECT_EQ(view, SourcesController::LibraryView);
    EXPECT_EQ(list.sourceItem(), sources.fontsSet());
    EXPECT_EQ(list.rowCount(), 16); // the system's fonts are shown in the library too
    EXPECT_TRUE(sources.addButtonEnabled());
    EXPECT_EQ(sources.addButtonToolTip(), QStringLiteral("New Set"));

    const SourceItemPtr plain = childTitled(sources.normalSetsSet(), "Plain");
    // A search is put in first, so that the empty text after the selection shows that it was
    // cleared and not merely never set.
    list.setSearchText(QStringLiteral("pair"));
    ASSERT_TRUE(sources.selectItem(plain));
    EXPECT_EQ(list.searchText(), QString()); // another source empties the search
    // Plain has two containers but three fonts, as one of its files holds two. Fonts, files and
    // families are counted separately.
    EXPECT_EQ(list.statusText(), QStringLiteral("3 Fonts (2 Files, 2 Families) in \"Plain\""));

    // Headings cannot be selected; conflicts switch the view without touching the list.
    EXPECT_FALSE(sources.selectItem(sources.normalSetsSet()));
    EXPECT_TRUE(sources.selectItem(sources.conflictSet()));
    EXPECT_EQ(view, SourcesController::ConflictsView);
    // The selected item is now Conflicts while the list still holds Plain, so selectedSet() and
    // the list's sourceItem() can differ.
    EXPECT_EQ(list.sourceItem(), plain);

    // Store items switch to the store and show the information pane while they are selected.
    EXPECT_FALSE(sources.isInfoVisible());
    // The pane is hidden by preference, and selecting the cart opens it without the user's doing.
    // While the store holds it open, toggling is disabled; going back to Fonts hides it again.
    sources.selectCart();
    EXPECT_EQ(view, SourcesController::StoreView);
    // The cart is an item inside the store, so the store has to be expanded for its row to be
    // seen.
    EXPECT_TRUE(sources.isExpanded(sources.storeItem().get()));
    EXPECT_TRUE(sources.cartSelected());
    EXPECT_TRUE(sources.validStoreSubSelection());
    EXPECT_TRUE(sources.isInfoVisible());
    EXPECT_FALSE(sources.toggleInformationEnabled());
    sources.selectStoreItem();
    EXPECT_TRUE(sources.storeSelected());
    // The store and its cart are told apart: with the store item itself selected, the cart no
    // longer counts as selected.
    EXPECT_FALSE(sources.cartSelected());
    sources.selectItem(sources.fontsSet());
    EXPECT_FALSE(sources.isInfoVisible());

    // Library in row 0 does not collapse while one of its items is selected; a folder holding
    // the selected set collapses and is selected.
    EXPECT_FALSE(sources.shouldCollapseItem(sources.librarySet()));
    // One beep in all, from the refused collapse. The refused selection of the Sets heading
    // earlier made none.
    EXPECT_EQ(beeps, 1);
    const SourceItemPtr folder = childTitled(sources.normalSetsSet(), "Folder");
    // The folder's only set holds one container, hence one row in the list. Collapsing the folder
    // would hide the selected row, so the selection moves up to the folder.
    sources.selectItem(folder->subSets().first());
    EXPECT_EQ(list.rowCount(), 1);
    EXPECT_TRUE(sources.shouldCollapseItem(folder));
    EXPECT_EQ(sources.selectedSet(), folder);
}

TEST(SourcesControllerTest, RequestSetsAndHoldingCounts)
{
    BrowserTestLibrary lib;
    StoredSets stored(lib);
    setPrefs({{"showFontRequests", true}});
    LibraryController list;
    SourcesController sources(&list);
    sources.selectFirstSelectableItem();
    const QString app = QStringLiteral("/usr/bin/typarium-test-app");

    // System fonts are never recorded.
    sources.addFontRequestForPath(app, {lib.containerNamed("DejaVu Sans")}, true);
    EXPECT_TRUE(sources.pluginFontRequestsSet()->subSets().isEmpty());

    const FontContainerPtr pair = lib.containerNamed("TypariumPair");
    const FontContainerPtr test = lib.containerNamed("Typarium Test Regular");
    // The same font comes twice in one call and again in the next. One set per program is kept and
    // a font enters it once, so two calls with four entries end as {pair, test}.
    sources.addFontRequestForPath(app, {pair, pair}, true);
    sources.addFontRequestForPath(app, {pair, test}, true);
    ASSERT_EQ(sources.pluginFontRequestsSet()->subSets().size(), 1);
    EXPECT_EQ(sources.pluginFontRequestsSet()->subSets().first()->containers(), (FontContainerList{pair, test}));
    EXPECT_EQ(sources.selectedSet(), sources.fontsSet()); // the selection stays
    // The last argument chooses the group: true files the request under the plug-in requests,
    // false under the global ones. The same program can therefore have a set in both.
    sources.addFontRequestForPath(app, {test}, false);
    EXPECT_EQ(sources.globalFontRequestsSet()->subSets().size(), 1);
    EXPECT_TRUE(sources.takeServerContainersForApplication(app, true).isEmpty());

    const QHash<const FontContainer *, int> counts = sources.holdingSetCounts();
    // TypariumPair is also in the two request sets' group above, yet the count stays at 2. Adding
    // request sets to it would make fonts look as if the user had filed them.
    EXPECT_EQ(counts.value(pair.get()), 2); // Plain and Inner; request sets are not the user's
    EXPECT_EQ(counts.value(lib.containerNamed("Liberation Sans").get()), 1);
    // The set passed in is left out of the count: 2 holders less Plain leaves 1, which is Inner.
    EXPECT_EQ(sources.holdingSetCounts(childTitled(sources.normalSetsSet(), "Plain").get()).value(pair.get()), 1);
}

TEST(SourcesControllerTest, RequestSetsComeBackFromTheDatabase)
{
    BrowserTestLibrary lib;
    setPrefs({{"showFontRequests", true}});
    LibraryController list;
    {
        // The inner scope destroys this controller before the next is built, so the second can
        // know the request set only from the database.
        SourcesController sources(&list);
        sources.addFontRequestForPath(QStringLiteral("/usr/bin/typarium-test-app"),
                                      {lib.containerNamed("TypariumPair")}, false);
    }
    SourcesController reloaded(&list);
    ASSERT_EQ(reloaded.globalFontRequestsSet()->subSets().size(), 1);
    // The reloaded set has to lead back to the library's own container, not merely to a set with
    // the right title.
    EXPECT_EQ(reloaded.globalFontRequestsSet()->subSets().first()->containers(),
              FontContainerList{lib.containerNamed("TypariumPair")});
}

TEST(SourceListConfigurationTest, CheckboxesTogglesAndReset)
{
    BrowserTestLibrary lib;
    // Of the three items under Activation Control only Active Fonts is on, which gives the heading
    // its mixed state below.
    setPrefs({{"showActiveFonts", true}, {"showApplicationSets", false}, {"showFontRequests", false},
              {"showConflicts", true}, {"showSystemFontsInSources", true}, {"showStore", true},
              {"showStoreFavorites", true}});
    LibraryController list;
    SourcesController sources(&list);
    SourceListConfiguration config(sources);
    config.open();
    EXPECT_EQ(config.children(nullptr).size(), 3);
    // The streaming service is not installed here: its item is not offered.
    EXPECT_EQ(config.children(sources.librarySet().get()).size(), 4);

    const SourceItem &advanced = *sources.advancedSet();
    // -1 is the mixed state, 1 all on and 0 all off. A click on a mixed heading turns all its
    // items on, and the next one turns them all off, which also removes the heading from the list.
    EXPECT_EQ(config.checkboxState(advanced), -1);
    EXPECT_TRUE(config.toggleVisibleItem(advanced));
    EXPECT_EQ(config.checkboxState(advanced), 1);
    EXPECT_TRUE(sources.isShown(sources.fontRequestsSet().get()));
    EXPECT_TRUE(config.toggleVisibleItem(advanced));
    EXPECT_EQ(config.checkboxState(advanced), 0);
    EXPECT_FALSE(sources.isShown(sources.advancedSet().get()));

    // The store off dims Favorites and shows it off, keeping its own preference.
    const SourceItem &favorites = *config.children(sources.storeItem().get()).first();
    // Favorites reads 0 only because its parent is off. Its own preference stays true, so the
    // choice is not lost while the store is hidden.
    EXPECT_TRUE(config.toggleVisibleItem(*sources.storeItem()));
    EXPECT_FALSE(sources.isShown(sources.storeItem().get()));
    EXPECT_EQ(config.checkboxState(favorites), 0);
    EXPECT_FALSE(config.checkboxEnabled(favorites));
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("showStoreFavorites"));

    // Library cannot be clicked.
    EXPECT_FALSE(config.toggleVisibleItem(*sources.librarySet()));
    // The refused click leaves the box as it was, checked.
    EXPECT_EQ(config.checkboxState(*sources.librarySet()), 1);

    // By now the four preferences tested below are off: these two calls clear Conflicts and system
    // fonts, and the earlier clicks cleared the store and Active Fonts. The reset has to bring
    // back all of them.
    config.toggleVisibleItem(*sources.conflictSet());
    config.toggleVisibleItem(*sources.systemSet());
    EXPECT_FALSE(sources.isShown(sources.conflictSet().get()));
    config.resetAndClose();
    for (const char *key : {"showConflicts", "showSystemFontsInSources", "showStore", "showActiveFonts"})
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("showFontRequests"));
    EXPECT_TRUE(sources.isShown(sources.conflictSet().get()));
    EXPECT_TRUE(sources.isShown(sources.storeItem().get()));
    // Mixed again after the reset, since Active Fonts is on and Font Requests is off.
    EXPECT_EQ(config.checkboxState(advanced), -1);
}

TEST(SourcesControllerTest, ServersComeAndGo)
{
    BrowserTestLibrary lib;
    LibraryController list;
    SourcesController sources(&list);
    QAbstractItemModelTester tester(&sources, QAbstractItemModelTester::FailureReportingMode::Fatal);
    sources.selectFirstSelectableItem();
    const auto server = SpecialSet::serverSetWithTitle(QStringLiteral("Studio"), QStringLiteral("db-1"));
    EXPECT_TRUE(sources.addServer(server));
    // The same server is refused the second time, so its row cannot appear twice.
    EXPECT_FALSE(sources.addServer(server));
    EXPECT_TRUE(sources.isShown(server.get()));
    // The heading was absent until now; it comes in expanded, so that the new server can be seen
    // at once. The selection stays on Fonts.
    EXPECT_TRUE(sources.isExpanded(sources.serversItem().get()));
    EXPECT_EQ(sources.selectedSet(), sources.fontsSet());
    // The local pointer still owns the server after its removal, so its address can be used for
    // the check that follows.
    sources.removeServer(server.get());
    EXPECT_FALSE(sources.isShown(server.get()));
}

namespace {

// Maps set titles to program paths, so the order of the sets does not matter in comparisons. Two
// sets with one title would fall together, which means that the sizes checked below also prove
// distinct titles. Children that are not a FontSet are passed over.
QMap<QString, QStringList> applicationSets(const SourcesController &sources)
{
    QMap<QString, QStringList> sets;
    for (const SourceItemPtr &child : sources.applicationRootSet()->subSets())
        if (const auto set = std::dynamic_pointer_cast<FontSet>(child))
            sets.insert(set->title(), set->applicationPaths());
    return sets;
}

} // namespace

TEST(SourcesControllerTest, StandardApplicationSetsFromTheDesktopEntries)
{
    BrowserTestLibrary lib;
    DesktopPrograms desktop;
    const QString scribus = desktop.add("scribus", "Scribus", "scribus", "application/x-extension-sla;");
    // Only the third argument contains the program's name here, while for Illustrator below only
    // the second does. Either is enough for a match, and the set gets the standard title "Adobe
    // InDesign" instead of the entry's own.
    const QString indesign = desktop.add("layout", "Layout Tool", "InDesignTool", "application/x-extension-indd;");
    // The document type as the MIME database names it (only the private name when it has none).
    const QList<QMimeType> aiTypes = QMimeDatabase().mimeTypesForFileName("document.ai");
    const QString aiType = aiTypes.isEmpty() ? QStringLiteral("application/x-extension-ai") : aiTypes.first().name();
    // The wanted type comes second in the list, so a program matches when any of its document
    // types fits and not just the first.
    const QString illustrator = desktop.add("vectors", "Illustrator", "vectors", "image/png;" + aiType + ";");
    // Named right but opening other documents, or deleted by the user.
    desktop.add("writer", "Writer Viewer", "writerviewer", "text/plain;");
    // Name and document type would both fit; only the last argument, which marks the entry as
    // deleted, keeps it out.
    desktop.add("old", "InDesign Old", "indesign-old", "application/x-extension-indd;", true);
    // With the first preference off, building the controller adds the standard sets and turns it
    // on. It must be written before the controller is made.
    setPrefs({{"standardApplicationSetsInstalled", false}, {"showApplicationSets", true}});

    LibraryController list;
    {
        SourcesController sources(&list);
        const QMap<QString, QStringList> expected{{"Scribus", {scribus}},
                                                  {"Adobe InDesign", {indesign}},
                                                  {"Adobe Illustrator", {illustrator}}};
        EXPECT_EQ(applicationSets(sources), expected);
        EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("standardApplicationSetsInstalled"));

        // Programs already in a set are left out; a new one gets the next free title.
        const QString server = desktop.add("server", "Layout Server", "indesign-server", "application/x-extension-indd;");
        // An explicit call works although the preference is already on. The three programs found
        // before are in sets, so only the new one is added: 3 sets become 4, and as "Adobe
        // InDesign" is taken, the title gets a 2.
        sources.addStandardApplicationSets();
        EXPECT_EQ(applicationSets(sources).value("Adobe InDesign 2"), QStringList{server});
        EXPECT_EQ(applicationSets(sources).size(), 4);
    }
    // Stored, and offered only once.
    SourcesController again(&list);
    // Still four: the sets were read back from the database, and the start added none.
    EXPECT_EQ(applicationSets(again).size(), 4);
}

} // namespace sourcescontroller_test

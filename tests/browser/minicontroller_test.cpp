/*
 * Runs MiniController over a small tree of sets and checks its two modes, the source menu,
 * activation from the set tree and the change between mini and main window. MiniFixture writes the
 * preferences, builds the tree and only then creates the controller; most tests next call
 * changeMode() without an argument, which takes up the recorded mode. A chosen source passes
 * through SourcesController into the LibraryController both share, activation is read back with
 * fcFaces(), and beeps, sheets and window requests arrive as signals.
 */
#include "browsertestlibrary.h"
#include "../activation/fontconfigview.h"

#include "browser/minicontroller.h"
#include "browser/sourcescontroller.h"

namespace minicontroller_test {

namespace {

// Returns the first match in library order, or null. The activation test relies on that match
// being the file of TypariumSans-Bold.
FontContainerPtr openTypeContainer(const BrowserTestLibrary &lib)
{
    for (const FontContainerPtr &container : lib.containers)
        if (container->path().endsWith(".otf"))
            return container;
    return nullptr;
}

// The tree is Plain with the pair, Folder holding Inner with the pair and an OpenType font, an
// empty folder, and Holder with the empty folder Hollow in it. The pair lies in both Plain and
// Inner, which the tests on keeping shared fonts active depend on.
struct MiniFixture
{
    BrowserTestLibrary lib;
    LibraryController list;
    // Held by pointer so that the constructor can write the preferences and fill the tree first.
    // Members are destroyed in reverse order, so mini goes before the sources and list it was
    // given.
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<MiniController> mini;
    FontSet::Ptr plain, folder, inner, emptyFolder, holder, emptyInner;
    int beeps = 0;

    explicit MiniFixture(std::initializer_list<std::pair<const char *, bool>> prefs = {})
    {
        for (const auto &[key, value] : prefs)
            UserDefaults::standardUserDefaults().setBool(value, QString::fromLatin1(key));
        sources = std::make_unique<SourcesController>(&list);
        const SpecialSet::Ptr sets = sources->normalSetsSet();
        plain = FontSet::setWithTitle("Plain", {lib.containerNamed("TypariumPair")}, sets.get());
        sets->addSubSet(plain);
        folder = FontSet::folderWithTitle("Folder", {}, sets.get());
        sets->addSubSet(folder);
        inner = FontSet::setWithTitle("Inner", {lib.containerNamed("TypariumPair"),
                                                openTypeContainer(lib)},
                                      folder.get());
        folder->addSubSet(inner);
        emptyFolder = FontSet::folderWithTitle("Empty", {}, sets.get());
        sets->addSubSet(emptyFolder);
        holder = FontSet::folderWithTitle("Holder", {}, sets.get());
        sets->addSubSet(holder);
        emptyInner = FontSet::folderWithTitle("Hollow", {}, holder.get());
        holder->addSubSet(emptyInner);
        // The rows are rebuilt once the tree is complete, and a source is selected before the mini
        // controller is made, so the controller starts with a selection to take over.
        sources->reloadData();
        sources->selectFirstSelectableItem();
        mini = std::make_unique<MiniController>(sources.get(), &list);
        // The lambda keeps this, so the fixture must stay where it was built.
        QObject::connect(mini.get(), &MiniController::beep, [this] { ++beeps; });
    }
};

// Flattens the menu for comparison: a label gets a leading "-", and a submenu follows its entry in
// brackets, nested ones included. Folder with the set Inner becomes "Folder[Inner]"; an entry
// without a submenu gets no brackets.
QStringList menuTitles(const QList<MiniMenuEntry> &menu)
{
    QStringList titles;
    for (const MiniMenuEntry &entry : menu)
        titles.append((entry.isLabel ? "-" : "") + entry.title
                      + (entry.submenu.isEmpty() ? QString()
                                                 : "[" + menuTitles(entry.submenu).join(',') + "]"));
    return titles;
}

} // namespace

TEST(MiniControllerTest, RecordedSetViewAndColumns)
{
    MiniFixture f({{"minitpxSetviewSelected", true}, {"miniviewShowsDetailedFormat", false}});
    EXPECT_EQ(MiniController::sharedController(), f.mini.get());
    // Without an argument the mode comes from minitpxSetviewSelected, true here and therefore Set
    // View.
    f.mini->changeMode();
    EXPECT_TRUE(f.mini->showsSourceItemsInOutlineView());
    EXPECT_EQ(f.mini->modeTitle(), QStringLiteral("Set View"));
    // Set View shows neither format column, whatever miniviewShowsDetailedFormat says.
    for (const char *column : {"formatName", "formatNameShort"})
        EXPECT_FALSE(f.mini->formatColumnShown(column));
    EXPECT_FALSE(f.mini->allowsMultipleSelection());
    EXPECT_FALSE(f.mini->sourceBarVisible());
    EXPECT_TRUE(f.mini->radioButtonsVisible());
    // No server is listed: only the local cell can be chosen.
    EXPECT_TRUE(f.mini->radioCellEnabled(0));
    EXPECT_FALSE(f.mini->radioCellEnabled(1));

    // Choosing a mode by its tag also records it, so the preference turns false.
    f.mini->changeMode(MiniController::FontViewTag);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("minitpxSetviewSelected"));
    EXPECT_TRUE(f.mini->allowsMultipleSelection());
    // In Font View just one of the two columns shows: the short one while the preference is false,
    // the other after the toggle, which stores the new value too.
    EXPECT_TRUE(f.mini->formatColumnShown("formatNameShort"));
    EXPECT_FALSE(f.mini->formatColumnShown("formatName"));
    f.mini->toggleDetailedFormatView();
    EXPECT_TRUE(f.mini->formatColumnShown("formatName"));
    EXPECT_FALSE(f.mini->formatColumnShown("formatNameShort"));
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("miniviewShowsDetailedFormat"));
}

TEST(MiniControllerTest, SourceMenuAndChoice)
{
    // Conflicts are switched on for the source list, yet the menu expected below has no entry for
    // them.
    MiniFixture f({{"showNimbrel", false}, {"showConflicts", true}, {"minitpxSetviewSelected", false}});
    f.mini->changeMode();
    // Folders with sets get a submenu; an empty folder none; a folder of empty folders lists them.
    EXPECT_EQ(menuTitles(f.mini->sourceMenu()),
              (QStringList{"-Fonts", "Fonts", "-SETS", "Activated Fonts", "Empty", "Folder[Inner]",
                           "Holder[Hollow]", "Plain"}));
    // Positions count the labels: 0 and 2 are "-Fonts" and "-SETS", 4 is Empty, 5 Folder, 6
    // Holder. Plain was added first but comes last, since the user's sets are listed by title.
    EXPECT_FALSE(f.mini->sourceMenu().at(4).isExpandable);
    EXPECT_TRUE(f.mini->sourceMenu().at(5).isExpandable);
    EXPECT_EQ(f.mini->sourceMenu().at(6).tag, f.holder->serialID());
    // The source list showed Fonts: the first source is chosen and the button titled with it.
    EXPECT_EQ(f.mini->selectedSourceItem(), f.sources->fontsSet());
    EXPECT_TRUE(f.mini->sourceButtonEnabled());

    // Choosing a set selects it in the source list, which loads its fonts.
    f.mini->setSelectedSourceItem(f.inner);
    EXPECT_EQ(f.sources->selectedSet(), f.inner);
    EXPECT_EQ(f.list.sourceItem(), f.inner);
    // The label at the top carries the title of the chosen source, so it changes from "Fonts" to
    // "Inner".
    EXPECT_EQ(f.mini->sourceMenu().first().title, QStringLiteral("Inner"));
    // Rebuilding keeps a set chosen in the source list; a heading gives way to the first source.
    f.mini->updateSourceMenu();
    EXPECT_EQ(f.mini->selectedSourceItem(), f.inner);
    // Must succeed: if Inner stayed selected, the rebuild would keep it and the fallback to Fonts
    // would not be reached.
    ASSERT_TRUE(f.sources->selectItem(f.sources->conflictSet()));
    f.mini->updateSourceMenu();
    EXPECT_EQ(f.mini->selectedSourceItem(), f.sources->fontsSet());

    f.sources->setShowNimbrelItem(true);
    UserDefaults::standardUserDefaults().setBool(true, "showNimbrel");
    f.mini->updateSourceMenu();
    const QStringList titles = menuTitles(f.mini->sourceMenu());
    // The new entry takes position 2 and moves the "SETS" label from 2 to 3.
    EXPECT_EQ(titles.indexOf("-SETS"), 3);
    EXPECT_EQ(f.mini->sourceMenu().at(2).item->type(), SourceItemTypeNimbrel);
}

TEST(MiniControllerTest, SetViewTreeAndActivation)
{
    // With dontDeactivateIfInOtherSets on, a font stays active as long as another active set holds
    // it. The face counts below follow from this.
    MiniFixture f({{"minitpxSetviewSelected", true}, {"dontDeactivateIfInOtherSets", true}});
    f.mini->changeMode();
    // A null parent means the top level: Activated Fonts, Empty, Folder, Holder and Plain.
    ASSERT_EQ(f.mini->numberOfChildren(nullptr), 5);
    EXPECT_EQ(f.mini->child(nullptr, 0)->title(), QStringLiteral("Activated Fonts"));
    EXPECT_EQ(f.mini->child(nullptr, 2), f.folder);
    EXPECT_TRUE(f.mini->isItemExpandable(f.folder));
    EXPECT_EQ(f.mini->child(f.folder, 0), f.inner);
    EXPECT_EQ(f.mini->rowHeight(f.inner), 18);
    EXPECT_TRUE(f.mini->checkboxVisible(f.inner));
    // The status is 0 when none of the set's fonts is active, 1 when all are and -1 when only some
    // are.
    EXPECT_EQ(f.mini->statusValue(f.inner), QVariant(0));

    // Nothing selected: nothing happens.
    EXPECT_FALSE(f.mini->canActivateFonts());
    f.mini->activateSelectedFonts();
    EXPECT_TRUE(fcFaces().isEmpty());

    f.mini->setSelectedSet(f.inner);
    EXPECT_TRUE(f.mini->canActivateFonts());
    EXPECT_FALSE(f.mini->canDeactivateFonts());
    f.mini->toggleButtonCellState(f.inner, false);
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular", "TypariumSans-Bold"}));
    EXPECT_EQ(f.mini->statusValue(f.inner), QVariant(1));
    // Plain was never switched on. Its status follows from its fonts, and its only one became
    // active through Inner.
    EXPECT_EQ(f.mini->statusValue(f.plain), QVariant(1));

    // Plain still holds the pair: only the other font goes.
    f.mini->toggleButtonCellState(f.inner, false);
    EXPECT_EQ(fcFaces(), (QStringList{"TypariumPair-Italic", "TypariumPair-Regular"}));
    EXPECT_EQ(f.mini->statusValue(f.inner), QVariant(-1));
    // Mixed: with Option it deactivates, and the held pair stays; else it activates the rest.
    f.mini->toggleButtonCellState(f.inner, true);
    // Only the pair is active at this point and Plain holds it, so deactivating leaves both faces.
    // The next toggle, without Option, brings back the third.
    EXPECT_EQ(fcFaces().size(), 2);
    f.mini->toggleButtonCellState(f.inner, false);
    EXPECT_EQ(fcFaces().size(), 3);
    // Every font of Plain is held by Inner too: a beep and nothing changes.
    f.mini->setSelectedSet(f.plain);
    // The command is offered because the set has an active font; that another set holds it only
    // matters once the command runs.
    EXPECT_TRUE(f.mini->canDeactivateFonts());
    f.mini->deactivateSelectedFonts();
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(fcFaces().size(), 3);

    // Font View answers nothing.
    f.mini->changeMode(MiniController::FontViewTag);
    // Plain was selected in Set View, but in Font View no set is reported and the top level, five
    // items before, is empty.
    EXPECT_EQ(f.mini->selectedSet(), nullptr);
    EXPECT_FALSE(f.mini->canDeactivateFonts());
    EXPECT_EQ(f.mini->numberOfChildren(nullptr), 0);
}

TEST(MiniControllerTest, WindowSwitchAndProgressSheet)
{
    MiniFixture f({{"minitpxIsPreferedWindow", false}});
    int shown = 0, main = 0;
    QStringList sheets;
    // The controller opens no window itself but asks for one by signal, so the test counts the
    // requests.
    QObject::connect(f.mini.get(), &MiniController::showMiniWindowRequested, [&] { ++shown; });
    QObject::connect(f.mini.get(), &MiniController::showMainWindowRequested, [&] { ++main; });
    QObject::connect(f.mini.get(), &MiniController::sheetRequested,
                     [&](const QString &text, bool) { sheets.append(text); });

    // Hidden and not preferred: refused.
    EXPECT_FALSE(f.mini->startSomeActionAsSheetWithMessage("Deactivating"));
    // The main window has a sheet: the switch beeps.
    EXPECT_FALSE(f.mini->switchFromMainWindow(true));
    EXPECT_EQ(f.beeps, 1);
    EXPECT_EQ(shown, 0);
    // Without a sheet in the way the switch asks for the mini window and records it as preferred.
    // That preference lets the next sheet start although no window has been reported as shown.
    ASSERT_TRUE(f.mini->switchFromMainWindow(false));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(UserDefaults::standardUserDefaults().boolForKey("minitpxIsPreferedWindow"));

    // Preferred though not yet shown: accepted, once.
    EXPECT_TRUE(f.mini->startSomeActionAsSheetWithMessage("Deactivating"));
    EXPECT_FALSE(f.mini->startSomeActionAsSheetWithMessage("Again"));
    // Ends the accepted sheet, so the refusal after setWindowState(true, true) is due to the other
    // sheet and not to this one.
    f.mini->stopSomeSheetAction();
    EXPECT_FALSE(f.mini->sheetIsUp());
    f.mini->setWindowState(true, true);
    EXPECT_FALSE(f.mini->startSomeActionAsSheetWithMessage("Another sheet is up"));
    // Refused calls send no request, so one text remains from all the attempts.
    EXPECT_EQ(sheets, QStringList{"Deactivating"});

    f.mini->changeToNormalWindow();
    EXPECT_EQ(main, 1);
    EXPECT_FALSE(UserDefaults::standardUserDefaults().boolForKey("minitpxIsPreferedWindow"));
    // The window was last reported as shown with a sheet on it. Clearing both leaves "hidden and
    // not preferred" as the reason for the refusal.
    f.mini->setWindowState(false, false);
    EXPECT_FALSE(f.mini->startSomeActionAsSheetWithMessage("Deactivating"));
}

} // namespace minicontroller_test

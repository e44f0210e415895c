// The menu command table and the one validation over the application's state.
#include "shell/menucommands.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace menuvalidation_test {

namespace {

// The starting point for the rules below: an open main window with a local selection. Each case
// then changes only the fields its rule depends on.
MenuState mainWindowShown()
{
    MenuState state;
    state.mainVisible = true;
    state.selectedType = 1; // the library's fonts
    return state;
}

// One rule as a table row: the change is applied to a new main window state, then the item with
// this tag is validated.
struct Case
{
    const char *what;
    int tag;
    std::function<void(MenuState &)> change;
    bool enabled;
    // Left null where a rule says nothing about the title, and the title is then not compared.
    const char *title = nullptr;
};

} // namespace

// The tag is all that validateMenuItem() receives to tell one item from another, so two commands
// sharing a tag could not be given different rules.
TEST(MenuCommands, EveryValidatedTagHasOneItemWithAnActionAndValidShortcuts)
{
    QSet<int> tags;
    QSet<QString> shortcuts;
    for (const MenuCommand &command : menuCommands()) {
        EXPECT_FALSE(command.action.isEmpty()) << command.title.toStdString();
        // Action names have the form of Objective-C selectors with one argument, which end in a
        // colon.
        EXPECT_TRUE(command.action.endsWith(QLatin1Char(':'))) << command.action.toStdString();
        // Tag 0 marks a command without a tag. Several commands may have it, so it is kept out of
        // the duplicate check.
        if (command.tag) {
            EXPECT_FALSE(tags.contains(command.tag)) << command.tag;
            tags.insert(command.tag);
        }
        // Many commands may go without a shortcut, but a key combination given to two of them
        // would be ambiguous.
        if (!command.shortcut.isEmpty()) {
            EXPECT_FALSE(shortcuts.contains(command.shortcut)) << command.shortcut.toStdString();
            shortcuts.insert(command.shortcut);
        }
    }
    // The commands whose rules the validation knows are all in the menus.
    for (int tag : {101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 120, 125, 130, 202, 203,
                    205, 206, 301, 302, 303, 304, 305, 306, 309, 398, 402, 403, 406,
                    407, 408, 409, 410, 411, 412, 414, 420, 501, 502, 503, 504, 505, 506, 507,
                    509, 550, 551, 580, 590, 595, 601, 602, 603, 701, 702, 710, 810, 820, 821,
                    822, 830, 831, 841, 850, 851, 860, 999, 1001, 1002, 1003, 1004, 4021, 4022,
                    4061, 4081, 4091, 6051, 6052, 6053, 6061, 6062, 6063, 6064, 6071, 6072})
        EXPECT_TRUE(tags.contains(tag)) << tag;
    // Whole menus have tags too, and these go through the same validation: the rules below use 800
    // for the Server menu.
    EXPECT_EQ(tagOfMenu(MenuId::Server), 800);
    EXPECT_EQ(tagOfMenu(MenuId::Tools), 300);
}

// Neighbouring rows often differ in one field, so that together they show what a rule depends on.
// Some tags, such as 307 and 9013, are not in the list checked above, and the validation still has
// to give an answer for them.
TEST(MenuValidation, Rules)
{
    const Case cases[] = {
        {"start-up disables items", 509, [](MenuState &s) { s.isStartingUp = true; }, false},
        {"but not buttons", 509, [](MenuState &s) { s.isStartingUp = s.isButton = true; }, true},
        {"a sheet disables even Detect Fonts", 509, [](MenuState &s) { s.modalOrSheet = true; },
         false},
        {"Detect Fonts otherwise always", 509, [](MenuState &s) { s.mainVisible = false; }, true},
        {"import follows the main window", 507, [](MenuState &) {}, true},
        {"import with the window closed", 507, [](MenuState &s) { s.mainVisible = false; }, false},
        {"import forbidden by a server, local set", 507,
         [](MenuState &s) { s.serversDisableImport = true; s.selectedType = 7; }, false},
        {"import forbidden, writable server set", 507,
         [](MenuState &s) {
             // Importing into a server's set despite the ban takes both permissions, that of the
             // selected set and that of the server's source. The next case grants only the first,
             // and the item is disabled.
             s.serversDisableImport = true;
             s.selectedType = 120;
             s.selectedHasWritePermissions = s.serverHasSourceWritePermissions = true;
         },
         true},
        {"import forbidden, read-only server set", 507,
         [](MenuState &s) {
             s.serversDisableImport = true;
             s.selectedType = 120;
             s.selectedHasWritePermissions = true;
         },
         false},
        {"hidden library: New Set", 501, [](MenuState &s) { s.serversShowLibrary = false; }, false},
        {"hidden library: store item", 6051, [](MenuState &s) { s.serversShowLibrary = false; },
         false},
        {"hidden library: activation follows its rule", 101,
         [](MenuState &s) {
             // Hiding the library switches off most library commands, as with 501 and 6051 above,
             // but activation is still decided by its own two conditions.
             s.serversShowLibrary = false;
             s.targetActivates = s.canActivateFonts = true;
         },
         true},
        {"hidden library: plug-in manager", 305, [](MenuState &s) { s.serversShowLibrary = false; },
         true},
        {"hidden library: Server menu", 800, [](MenuState &s) { s.serversShowLibrary = false; },
         true},
        {"hidden library: help", 1003,
         [](MenuState &s) { s.serversShowLibrary = false; s.mainVisible = false; }, true},
        {"updates disabled by a server", 1002,
         [](MenuState &s) { s.serversDisableClientUpdates = true; }, false},
        {"group families off while style linking", 409,
         [](MenuState &s) { s.preferences["openTypeView"] = true; }, false, "Group Font Families"},
        {"group families", 409, [](MenuState &s) { s.preferences["familyView"] = true; }, true,
         "Ungroup Font Families"},
        {"style linking off while grouping", 410,
         [](MenuState &s) { s.preferences["familyView"] = true; }, false,
         "Turn Style Linking On"},
        {"number of fonts needs grouping", 4091, [](MenuState &) {}, false,
         "Show Number of Fonts"},
        {"number of fonts while grouping", 4091,
         [](MenuState &s) { s.preferences["familyView"] = true; }, true,
         "Show Number of Fonts"},
        {"mini window preferred", 710,
         [](MenuState &s) { s.preferences["minitpxIsPreferedWindow"] = true; }, true,
         "Switch to Main Window"},
        {"mini view cannot open", 710, [](MenuState &) {}, false, "Switch to Mini View"},
        {"remove server while connected", 850,
         [](MenuState &s) { s.selectedType = 101; s.serverConnected = true; }, false},
        {"remove server", 850, [](MenuState &s) { s.selectedType = 101; }, true},
        {"hide server while logged in", 851,
         [](MenuState &s) { s.selectedType = 101; s.serverLoggedIn = true; }, false},
        {"log out needs a login", 841, [](MenuState &s) { s.selectedType = 101; }, false},
        {"log out", 841, [](MenuState &s) { s.selectedType = 101; s.serverLoggedIn = true; }, true},
        {"log out during login", 841,
         [](MenuState &s) {
             // A login still running outweighs being logged in: the case above has the same
             // selection and login without it, and is enabled.
             s.selectedType = 101;
             s.serverLoggedIn = s.serverLoginRunning = true;
         },
         false},
        {"preview hidden for conflicts", 407, [](MenuState &s) { s.selectedType = 3; }, false,
         "Show Preview"},
        {"preview title", 407, [](MenuState &s) { s.preferences["previewVisible"] = 2; }, true,
         "Hide Preview"},
        {"preview size without font list", 202, [](MenuState &s) { s.selectedType = 110; },
         false},
        {"server library with its view off", 202,
         [](MenuState &s) { s.selectedType = 112; s.serverLibraryViewActive = false; }, false},
        {"remove from the font list on a server", 108,
         [](MenuState &s) { s.targetIsFontList = true; s.selectedType = 120; }, false},
        {"remove from the font list of a set", 108,
         [](MenuState &s) { s.targetIsFontList = true; s.canRemoveFonts = true; }, true},
        {"remove from the library's own list", 108, [](MenuState &s) { s.targetIsFontList = true; }, false},
        {"rate needs local fonts", 106,
         [](MenuState &s) { s.targetSelects = s.someFontsAreSelected = true; }, false},
        {"get info", 103, [](MenuState &s) { s.targetSelects = s.someFontsAreSelected = true; },
         true},
        {"clean folder needs managed fonts", 302, [](MenuState &) {}, false},
        {"counters for smart sets need counters", 4081, [](MenuState &) {}, false,
         "Show Counters for Smart Sets"},
        {"source list title", 402, [](MenuState &s) { s.preferences["hideSourceList"] = true; },
         true, "Show Source List"},
        {"developer menu item", 9013, [](MenuState &) {}, false},
        {"check out needs the cart", 6064, [](MenuState &s) { s.storeHasRootItem = true; }, false},
        {"unnamed tag of the Tools range", 307, [](MenuState &s) { s.mainVisible = false; }, true},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so that no change carries over to the next row and the order
        // of the rows does not matter.
        MenuState state = mainWindowShown();
        c.change(state);
        const MenuValidation result = validateMenuItem(c.tag, state);
        EXPECT_EQ(result.enabled, c.enabled) << c.what;
        if (c.title) {
            // Converting to std::string makes this a comparison of the text. Two plain char
            // pointers would be compared by address.
            EXPECT_EQ(result.title.toStdString(), c.title) << c.what;
        }
    }
}

// Here the changes add up from line to line, unlike in the table above, so the order of the steps
// matters.
TEST(MenuValidation, WindowItemsAreMarked)
{
    MenuState state = mainWindowShown();
    // The state field is the check mark, 1 for marked and 0 for not, and is independent of whether
    // the item is enabled.
    EXPECT_EQ(validateMenuItem(701, state).state, 1);
    state.mainVisible = false;
    EXPECT_EQ(validateMenuItem(701, state).state, 0);
    // The main window is still closed at this point, so the mark returns because of the mini
    // window alone: either window is enough for 701.
    state.miniShown = true;
    EXPECT_EQ(validateMenuItem(701, state).state, 1);
    // The mark of 702 follows the store downloads window and not the main or mini window.
    state.storeDownloadsVisible = true;
    EXPECT_EQ(validateMenuItem(702, state).state, 1);
    // The window item is decided before a server's restrictions; the store's is not.
    state.serversShowLibrary = false;
    // The same hidden library gives two answers: 701 stays enabled, so a window can still be
    // reached, while 702 is disabled although its window is showing.
    EXPECT_TRUE(validateMenuItem(701, state).enabled);
    EXPECT_FALSE(validateMenuItem(702, state).enabled);
}

} // namespace menuvalidation_test

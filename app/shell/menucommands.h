#pragma once

#include <functional>

#include <QList>
#include <QString>
#include <QVariantMap>

// The menus of the application: one table of every command with its tag, title, shortcut
// and action, and the one validation over a snapshot of the application's state that
// enables the items, switches the titles of the toggles and marks the window items.

// The menus of the menu bar, in their order. Tools carries the tag 300: the Server menu
// (tag 800) goes just before it.
enum class MenuId { File, Edit, View, Font, Server, Tools, Store, Window, Help };

struct MenuCommand
{
    int tag = 0;
    MenuId menu = MenuId::File;
    QString title;       // the title shown before the first validation
    QString shortcut;    // portable text for QKeySequence ("Ctrl+Alt+N"); empty for none
    QString action;      // the command's name, e.g. "addNewSet:"
    bool separatorBefore = false;
    QString submenu;     // the title of a submenu the item sits in; empty for the menu itself
    bool checkable = false;
};

// Every command of the menus, in menu order. Titles are the untranslated texts.
const QList<MenuCommand> &menuCommands();
// The command with that tag, or null.
const MenuCommand *menuCommandWithTag(int tag);
QString titleOfMenu(MenuId menu);
// The tag of the menu's own item (the Server menu 800, Tools 300), 0 when it has none.
int tagOfMenu(MenuId menu);

// What the validation reads: preferences, the selection and the windows, taken fresh for
// each validation. `target` answers are those of the object the command would go to.
struct MenuState
{
    // The item.
    bool isButton = false;       // a button validated through the menu validation
    bool isToolbarItem = false;
    // A window in front stands for faces of its own (the slideshow): only the commands it
    // carries out act, the others would reach the font list behind it.
    bool frontWindowHasFonts = false;
    // The application.
    bool isStartingUp = false;
    bool modalOrSheet = false;   // a modal window runs or the key window is a sheet
    bool mainVisible = false;
    bool miniShown = false;      // the mini window is visible or minimized
    bool miniListsFonts = false;
    bool miniCanOpen = false;
    bool storeDownloadsVisible = false;
    bool storeSignedIn = false;
    bool devMode = false;
    // The selected source item.
    int selectedType = -1;
    bool selectedHasWritePermissions = false;
    bool serverHasSourceWritePermissions = false;
    bool serverHidesPasswordManagement = false;
    bool serverCanSeeAccountManagement = false;
    bool serverCanChangeSettings = false; // options or backups
    bool serverCanManageLicenses = false;
    bool serverLibraryViewActive = true;
    bool serverLoggedIn = false;
    bool serverLoginRunning = false;
    bool serverConnected = false;
    bool serverHasSmartSets = false;
    bool serverItemHasNotDownloaded = false;
    bool selectionHasNotDownloaded = false;
    // The font servers together.
    bool serversDisableImport = false;
    bool serversShowLibrary = true;
    bool serversDisableClientUpdates = false;
    bool someServerHidden = false;
    // The target of the selection commands.
    bool targetActivates = false;       // adopts the activation protocol
    bool canActivateFonts = false;
    bool canDeactivateFonts = false;
    bool targetSelects = false;         // adopts the selection protocol
    bool someFontsAreSelected = false;
    bool someNonServerFontsAreSelected = false;
    bool targetReveals = false;
    bool canRevealFiles = false;
    bool targetIsFontList = false;
    bool canRemoveFonts = false;       // the font list: its source takes a removal of the selection
    bool canRemoveFontsFromLibrary = false;
    bool keyWindowIsCharacterToolbox = false;
    bool toolboxHasSelectedFonts = false;
    bool targetAddsToTemporarySet = false;
    bool somePrintableFontsAreSelected = false;
    bool targetExpandsItems = false;
    // Elsewhere.
    bool hasFontsActivatedButNotImported = false;
    bool fontListHasSelectedContainers = false;
    bool infoPaneVisible = false;
    bool storeValidSelection = false;
    bool storeSelectionActionsEnabled = false;
    bool storeBrowserSelected = false;
    bool favoritesSelected = false;
    bool cartSelected = false;
    bool orderHistorySelected = false;
    bool storeHasRootItem = false;
    // Preferences by key ("familyView", "previewVisible", ...); absent keys read as off.
    QVariantMap preferences;

    bool pref(const char *key) const;
    qint64 intPref(const char *key) const;
    bool operator==(const MenuState &) const = default;
};

struct MenuValidation
{
    bool enabled = false;
    QString title;     // the title to show (menu items only); empty keeps the current one
    int state = -1;    // the mark: -1 leaves it, 0 off, 1 on
};

// The decision for the item with that tag.
MenuValidation validateMenuItem(int tag, const MenuState &state);
// Whether the store's windows have fonts or orders chosen that the command with that tag can
// act on.
void setStoreSelectionAnswer(std::function<bool(int tag)> answer);

// The source-item types of font servers (server items, accounts, libraries, sets, smart sets).
bool isServerItemType(int type);

/*
 * Holds the table of menu items and decides, from a snapshot of the application's state, whether
 * an item is enabled, which title it shows and whether it is checked. The table is converted once
 * into MenuCommand objects that the menus can list or look up by tag. validateMenuItem doesn't
 * read that table: the two are linked by tag number alone, so a new row with a rule of its own
 * also needs a case there. The one piece of state that changes is the callback set through
 * setStoreSelectionAnswer, which the rules for store selections consult.
 */
#include "shell/menucommands.h"

#include <QSet>

namespace {

// One line of the table in plain C types, converted by buildCommands. The defaults let a row stop
// after its action, but a row that needs a late field must spell out those before it: 701 passes
// an empty submenu to reach checkable.
struct Row
{
    // Links the row to its rule in validateMenuItem. Apart from 0, which several rows share, a tag
    // must be unique, since lookup returns the first match.
    int tag;
    MenuId menu;
    // For a toggle this is just the starting text; validation supplies the title that fits the
    // state, such as "Show Source List" or "Hide Source List" for 402.
    const char *title;
    const char *shortcut;
    const char *action;
    bool separatorBefore = false;
    // Empty for an item directly in its menu; 4021 and 4022 carry the same name here.
    const char *submenu = "";
    bool checkable = false;
};

using M = MenuId;

// Tags without a rule of their own follow "enabled"; tag 0 marks items of the platform
// (close, quit, minimize) that the validation leaves alone.
const Row kRows[] = {
    {501, M::File, "New Set", "Ctrl+N", "addNewSet:"},
    {503, M::File, "New Folder", "Ctrl+Shift+N", "addNewFolder:"},
    {502, M::File, "New Set from Selection", "Ctrl+Alt+N", "addNewSetFromSelection:"},
    {504, M::File, "New Smart Set...", "", "addNewSmartGroup:"},
    {505, M::File, "New Collection", "", "addNewCollection:"},
    {506, M::File, "New Application Set...", "", "addNewApplicationSet:"},
    {507, M::File, "Import Fonts...", "Ctrl+O", "importFonts:", true},
    {509, M::File, "Detect Fonts in Documents...", "Ctrl+Shift+O", "examineDocuments:"},
    {550, M::File, "Save Backup...", "", "saveBackup:", true},
    {551, M::File, "Load Backup...", "", "loadBackup:"},
    {105, M::File, "Export Fonts...", "Ctrl+E", "fontExport:", true},
    {111, M::File, "Copy To...", "", "menuCopy:"},
    {112, M::File, "Copy To as Zip Archive...", "", "menuCopyAsArchive:"},
    {113, M::File, "Copy to Desktop", "", "menuCopyToDesktop:"},
    {114, M::File, "Copy to Desktop as Zip Archive", "", "menuCopyToDesktopAsArchive:"},
    {580, M::File, "Print...", "Ctrl+P", "print:"},
    {590, M::File, "Character Coverage and Ink Usage...", "Ctrl+Alt+P",
     "checkCharacterCoverageAndInkUsage:"},
    {0, M::File, "Close Window", "Ctrl+W", "performClose:", true},
    {0, M::File, "Quit Typarium", "Ctrl+Q", "terminate:", true},

    {108, M::Edit, "Remove", "Del", "remove:"},
    {109, M::Edit, "Remove from Typarium...", "Ctrl+Del", "removeFromTPX:"},
    {398, M::Edit, "Find", "Ctrl+F", "editFind:", true},
    {0, M::Edit, "Preferences...", "Ctrl+,", "showPreferences:", true},

    {402, M::View, "Hide Source List", "Ctrl+Alt+S", "showOrHideSourceList:"},
    {406, M::View, "Hide Information", "Ctrl+Alt+I", "toggleInformation:"},
    {4061, M::View, "Customize Information...", "", "informationCustomize:"},
    {407, M::View, "Hide Preview", "Ctrl+Alt+V", "togglePreview:"},
    {403, M::View, "Configure Source List...", "", "configureSourceList:"},
    {409, M::View, "Group Font Families", "Ctrl+Alt+G", "toggleGroupFonts:", true},
    {4091, M::View, "Show Number of Fonts", "", "toggleGroupFontsCount:"},
    {410, M::View, "Turn Style Linking On", "Ctrl+Alt+L", "toggleGroupOpenTypeFonts:"},
    {414, M::View, "Turn WYSIWYG Font List On", "Ctrl+Alt+W", "toggleWYSIWYGMode:"},
    {420, M::View, "Hide Missing PostScript Printer Fonts", "", "toggleHideBrokenFonts:"},
    {408, M::View, "Show Counters", "", "toggleInfoBadges:", true},
    {4081, M::View, "Show Counters for Smart Sets", "", "toggleInfoSmartSetBadges:"},
    {4021, M::View, "Show in Font Library", "", "toggleSytemFontsInLibrary:", true, "System Fonts"},
    {4022, M::View, "Show in Smart Sets", "", "toggleSytemFontsInSmartGroups:", false,
     "System Fonts"},
    {411, M::View, "Expand All", "Ctrl+Right", "expandOutlineTree:", true},
    {412, M::View, "Collapse All", "Ctrl+Left", "collapseOutlineTree:"},
    {202, M::View, "Increase Preview Size", "Ctrl++", "previewSizeIncrease1:", true},
    {205, M::View, "Decrease Preview Size", "Ctrl+-", "previewSizeDecrease1:"},
    {203, M::View, "Increase Preview Size by 10", "Ctrl+Alt++", "previewSizeIncrease10:"},
    {206, M::View, "Decrease Preview Size by 10", "Ctrl+Alt+-", "previewSizeDecrease10:"},

    {101, M::Font, "Activate", "Ctrl+Return", "activateSelection:"},
    {102, M::Font, "Deactivate", "Ctrl+Shift+Return", "deactivateSelection:"},
    {103, M::Font, "Get Info", "Ctrl+I", "fontGetInfo:", true},
    {130, M::Font, "Slideshow", "Ctrl+Alt+Y", "showSlideShow:"},
    {104, M::Font, "Show in File Manager", "Ctrl+Shift+R", "revealInFinder:"},
    {125, M::Font, "Add to Ad hoc Set", "Ctrl+T", "addToTemporarySet:", true},
    {110, M::Font, "Label...", "", "batchLabel:", true},
    {106, M::Font, "Rate...", "", "batchRate:"},
    {107, M::Font, "Comment...", "", "batchComment:"},
    {120, M::Font, "Classify...", "", "classifyFonts:"},
    {595, M::Font, "Web Preview", "Ctrl+Alt+B", "showWebPreview:", true},

    {870, M::Server, "Connect to Server...", "", "server_manuallyConnect:"},
    {810, M::Server, "Reload Sets", "", "server_reloadSources:", true},
    {820, M::Server, "New Server Set", "", "server_addNewSet:", true},
    {821, M::Server, "New Server Folder", "", "server_addNewFolder:"},
    {822, M::Server, "New Server Smart Set...", "", "server_addNewSmartSet:"},
    {830, M::Server, "Download All Fonts", "", "server_downloadAllFonts:", true},
    {831, M::Server, "Download Selected Fonts", "", "server_downloadSelectedFonts:"},
    {840, M::Server, "Log In...", "", "server_logIn:", true},
    {841, M::Server, "Log Out", "", "server_logOut:"},
    {842, M::Server, "Change Password...", "", "server_changePassword:"},
    {843, M::Server, "Administration...", "", "server_administration:"},
    {844, M::Server, "Server Settings...", "", "server_settings:"},
    {845, M::Server, "Font Licences...", "", "server_licenses:"},
    {846, M::Server, "Modify License Information...", "", "server_modifyLicenseInformation:"},
    {851, M::Server, "Hide Server...", "", "server_hideServer:"},
    {860, M::Server, "Show Hidden Servers", "", "server_unhideServers:"},
    {850, M::Server, "Remove Server...", "", "server_removeServer:"},

    {306, M::Tools, "Import Activated Fonts Not in Library", "", "refreshFonts:"},
    {308, M::Tools, "Relocate Moved Fonts...", "", "relocateMovedFonts:"},
    {302, M::Tools, "Clean Organized Fonts Folder...", "", "cleanManageFolder:"},
    {303, M::Tools, "Clean System Fonts Folders...", "", "retoreFontsAfterCleanInstall:"},
    {301, M::Tools, "Optimize Database", "", "optimizeDatabase:", true},
    {307, M::Tools, "Reindex Search Metadata", "", "reindexForSpotlight:"},
    {304, M::Tools, "Remove Font Caches...", "", "removeFontCaches:", true},
    {309, M::Tools, "Remove Application Font Caches...", "", "removeApplicationFontCaches:"},
    {305, M::Tools, "Manage Plug-ins...", "", "managePlugins:", true},

    {999, M::Store, "Show Store", "", "storeShow:"},
    {601, M::Store, "Store Home", "", "storeGoHome:"},
    {602, M::Store, "Browse Store", "", "storeGoBrowse:"},
    {603, M::Store, "Search Store", "", "storeGoSearch:"},
    {6051, M::Store, "Show Favorites", "", "storeFavoritesShow:", true},
    {6052, M::Store, "Add Selection to Favorites", "", "storeFavoritesAddSelection:"},
    {6053, M::Store, "Remove Selection from Favorites", "", "storeFavoritesRemoveSelection:"},
    {6061, M::Store, "Show Shopping Cart", "", "storeCartShow:", true},
    {6062, M::Store, "Add Selection to Shopping Cart", "", "storeCartAddSelection:"},
    {6063, M::Store, "Remove Selection from Shopping Cart", "", "storeCartRemoveSelection:"},
    {6064, M::Store, "Check Out...", "", "storeCartCheckOut:"},
    {6071, M::Store, "Show Order History", "", "storeOrderHistoryShow:", true},
    {6072, M::Store, "Download Selected Orders", "", "storeOrderHistoryDownloadSelection:"},
    {6081, M::Store, "Sign In...", "", "storeSignInOrOut:", true},

    {0, M::Window, "Minimize", "Ctrl+M", "performMiniaturize:"},
    {701, M::Window, "Typarium", "Ctrl+0", "toggleWindow:", true, "", true},
    {710, M::Window, "Switch to Mini View", "Ctrl+Alt+M", "toggleMainOrMiniWindow:"},
    {0, M::Window, "Keyboard Viewer", "", "showKeyboardViewer:"},
    {702, M::Window, "Store Downloads", "", "toggleStoreDownloads:", false, "", true},

    {1001, M::Help, "Typarium Help", "F1", "showClientHelp:"},
    {1003, M::Help, "What's New", "", "showWhatsNewSite:"},
    {1004, M::Help, "Online Support", "", "gotoOnlineSupport:"},
    {1005, M::Help, "Server User Help", "", "showServerClientHelp:", true},
    {1006, M::Help, "Server Administrator Help", "", "showServerAdminHelp:"},
    {1007, M::Help, "Submit Bug or Feedback...", "", "submitBugOrFeedback:", true},
    {1002, M::Help, "Check for Updates...", "", "checkForUpdates:"},
    {1008, M::Help, "Typarium Home Page", "", "visitHomepage:", true},
    {1009, M::Help, "License Agreement...", "", "showLicense:"},
    {1010, M::Help, "About Typarium", "", "showAboutPanel:", true},
};

// Keeps the order of the table, on which the separatorBefore flags depend: a row moved elsewhere
// takes its separator along.
QList<MenuCommand> buildCommands()
{
    QList<MenuCommand> commands;
    for (const Row &row : kRows) {
        MenuCommand command;
        command.tag = row.tag;
        command.menu = row.menu;
        command.title = QString::fromUtf8(row.title);
        command.shortcut = QString::fromLatin1(row.shortcut);
        command.action = QString::fromLatin1(row.action);
        command.separatorBefore = row.separatorBefore;
        command.submenu = QString::fromUtf8(row.submenu);
        command.checkable = row.checkable;
        commands.append(command);
    }
    return commands;
}

// Both ends belong to the range.
bool inRange(int tag, int low, int high) { return tag >= low && tag <= high; }

// Tags that stay subject to their rule while a server hides the local library.
bool allowedWithoutLocalLibrary(int tag)
{
    // Being listed here doesn't enable a tag, it lets validation go on to the tag's own rule: 402
    // still needs the main window to be visible.
    static const QSet<int> single = {303, 304, 305, 308, 309, 398, 402, 414,
                                     420, 509, 580, 590, 595, 4061, 4091, 999999};
    // The range from 800 takes in the Server menu's own tag as well as its items, so servers stay
    // reachable while the local library is hidden.
    return single.contains(tag) || inRange(tag, 100, 199) || inRange(tag, 406, 412)
           || inRange(tag, 800, 899) || inRange(tag, 1001, 1004) || inRange(tag, 9000, 9099);
}

// The answer for an item whose title and check mark have no rule: the title is empty and the state
// is -1. Tags 701 and 702 replace that state with 0 or 1.
MenuValidation enabled(bool value) { return {value, {}, -1}; }
// The title depends on `on` alone, not on `value`, so a disabled toggle still names the right
// action. As the title says what a click will do, the one for "on" usually begins with "Hide" or
// "Turn ... Off".
MenuValidation titled(bool value, bool on, const char *onTitle, const char *offTitle)
{
    return {value, QString::fromUtf8(on ? onTitle : offTitle), -1};
}

} // namespace

// A key that isn't in the preferences gives an empty variant and so reads as false.
bool MenuState::pref(const char *key) const
{
    return preferences.value(QString::fromLatin1(key)).toBool();
}

// Reads as 0 when the key is missing or its value isn't a number.
qint64 MenuState::intPref(const char *key) const
{
    return preferences.value(QString::fromLatin1(key)).toLongLong();
}

// Built on the first call and constant afterwards, which keeps the pointers handed out by
// menuCommandWithTag valid until the program ends.
const QList<MenuCommand> &menuCommands()
{
    static const QList<MenuCommand> commands = buildCommands();
    return commands;
}

// Returns null for an unknown tag, so callers have to check. Tag 0 is refused outright because
// several rows share it and the search would return the first, "Close Window".
const MenuCommand *menuCommandWithTag(int tag)
{
    if (tag == 0)
        return nullptr;
    for (const MenuCommand &command : menuCommands())
        if (command.tag == tag)
            return &command;
    return nullptr;
}

// The ampersand marks the letter that opens the menu together with Alt.
QString titleOfMenu(MenuId menu)
{
    switch (menu) {
    case MenuId::File: return QStringLiteral("&File");
    case MenuId::Edit: return QStringLiteral("&Edit");
    case MenuId::View: return QStringLiteral("&View");
    case MenuId::Font: return QStringLiteral("F&ont");
    case MenuId::Server: return QStringLiteral("&Server");
    case MenuId::Tools: return QStringLiteral("&Tools");
    case MenuId::Store: return QStringLiteral("St&ore");
    case MenuId::Window: return QStringLiteral("&Window");
    case MenuId::Help: return QStringLiteral("&Help");
    }
    // The switch has no default, so a compiler can warn about a menu without a title; this line
    // serves values outside the enum.
    return {};
}

// A tag for the menu itself, to be validated like an item's. With the local library hidden, 300 is
// turned off while 800 passes on to its own case, which asks for a visible main window. The other
// menus have no tag and return 0.
int tagOfMenu(MenuId menu)
{
    if (menu == MenuId::Server)
        return 800;
    if (menu == MenuId::Tools)
        return 300;
    return 0;
}

// The types that validateMenuItem treats as server items. Some of them also count there as having
// no font list: 101 and 110 in every case, 112, 120 and 121 unless the server library view is
// active. A type added here may need a decision there too.
bool isServerItemType(int type)
{
    switch (type) {
    case 100: case 101: case 110: case 111: case 112: case 120: case 121: case 122:
        return true;
    default:
        return false;
    }
}

namespace {

// Kept inside a function so that it is constructed on first use, whatever the order in which other
// static objects start. It holds an empty function until setStoreSelectionAnswer is called.
std::function<bool(int)> &storeSelectionAnswer()
{
    static std::function<bool(int)> answer;
    return answer;
}

// The frame's state, or the store window's own answer where it gives one.
bool storeSelectionActions(const MenuState &s, int tag)
{
    // The callback is asked only when the frame's flag is off. It is tested first because calling
    // an empty std::function throws.
    return s.storeSelectionActionsEnabled || (storeSelectionAnswer() && storeSelectionAnswer()(tag));
}

} // namespace

// Replaces the earlier callback; an empty function removes it. The callback stays stored until
// then, so whatever it captures must live as long.
void setStoreSelectionAnswer(std::function<bool(int)> answer)
{
    storeSelectionAnswer() = std::move(answer);
}

// Runs numbered steps in order, and the first to return decides, so moving a step changes results.
// With a modal window open, for example, 701 is disabled although its own rule would enable it.
// Apart from the store callback the answer depends on the two arguments alone.
MenuValidation validateMenuItem(int tag, const MenuState &s)
{
    const int T = s.selectedType;
    const bool serverItem = isServerItemType(T);
    const bool storeItem = T == 2 || T == 9 || T == 10 || T == 11;
    // Server types that show no fonts of their own. Type 112, for instance, counts here until
    // serverLibraryViewActive is set, after which the commands for the list become available.
    const bool noFontList = T == 101 || T == 110
                            || ((T == 112 || T == 120 || T == 121) && !s.serverLibraryViewActive);
    // True when the main window is visible and the selected source has a font list in it; store
    // items and types 3 and 199 have none.
    const bool listShown = s.mainVisible && !storeItem && !noFontList && T != 3 && T != 199;
    // With the mini window shown, its own flag decides alone and the main window's source doesn't
    // matter.
    const bool listOrMini = s.miniShown ? s.miniListsFonts : listShown;
    // The common condition of most server commands: a server item is selected, its login is
    // complete and none is in progress.
    const bool serverReady =
        s.mainVisible && serverItem && s.serverLoggedIn && !s.serverLoginRunning;
    // These two are named after the first tag that uses them. They differ in which selected fonts
    // count: 103 accepts a selection that 106 turns down because it has nothing but server fonts.
    const bool selection106 = s.targetSelects && s.someNonServerFontsAreSelected;
    const bool selection103 = s.targetSelects && s.someFontsAreSelected;

    // 1, 2: start-up and modal states.
    if (s.isStartingUp && !s.isButton)
        return enabled(false);
    // Unlike the start-up rule above, this one makes no exception for buttons.
    if (s.modalOrSheet)
        return enabled(false);

    // 3: import.
    if (tag == 507) {
        // Import is settled before step 5 because 507 isn't among the tags allowed without the
        // local library: step 5 would disable it even for a server item with write permission. On
        // a server item the two permissions decide. Elsewhere the fonts would go to the local
        // library, so a server that disables import or hides the library turns the command off.
        const bool permitted = s.selectedHasWritePermissions && s.serverHasSourceWritePermissions;
        if (serverItem || noFontList)
            return enabled(permitted);
        if (s.serversDisableImport || !s.serversShowLibrary)
            return enabled(false);
        return enabled(s.mainVisible);
    }

    // 4: decided at once.
    if (tag == 701) {
        // Checked when either window is shown. The answer comes before step 5, so a hidden library
        // doesn't take away the way to the window.
        MenuValidation result = enabled(true);
        result.state = s.miniShown ? 1 : (s.mainVisible ? 1 : 0);
        return result;
    }
    if (tag == 710) {
        // Once the mini window is the preferred one, the item leads back to the main window and is
        // always enabled; the way to the mini view depends on miniCanOpen.
        if (s.pref("minitpxIsPreferedWindow"))
            return {true, QStringLiteral("Switch to Main Window"), -1};
        return {s.miniCanOpen, QStringLiteral("Switch to Mini View"), -1};
    }
    // Has to precede step 5, which would enable the whole range from 9000 to 9099 without looking
    // at the main window.
    if (tag == 9005)
        return enabled(s.mainVisible);
    // Must also come before step 5, which enables 1001 to 1004. When updates aren't disabled, the
    // tag simply goes on.
    if (tag == 1002 && s.serversDisableClientUpdates)
        return enabled(false);

    // 5: a server hides the local library.
    if (!s.serversShowLibrary) {
        // An allowed tag isn't answered here: it goes on to step 6, where 101, for instance, still
        // needs fonts that can be activated.
        if (!allowedWithoutLocalLibrary(tag))
            return enabled(false);
        // These tags are enabled at once, without reaching the switch.
        if (tag == 509 || inRange(tag, 1001, 1004) || inRange(tag, 9000, 9099))
            return enabled(true);
    }

    // 6: the rule of the tag.
    if (s.frontWindowHasFonts) {
        // These commands are off while frontWindowHasFonts is set, whatever the list has selected.
        // Tags 101 to 104 and 125 are left out, so their cases below still decide.
        static const QSet<int> listSelectionCommands{105, 106, 107, 108, 109, 110, 111, 112, 113,
                                                     114, 120, 130, 580, 590};
        if (listSelectionCommands.contains(tag))
            return enabled(false);
    }
    switch (tag) {
    case 101: return enabled(s.targetActivates && s.canActivateFonts);
    case 102: return enabled(s.targetActivates && s.canDeactivateFonts);
    case 103: case 105: case 130: return enabled(selection103);
    case 104: return enabled(s.targetReveals && s.canRevealFiles);
    case 106: case 107: case 110: case 120: return enabled(selection106);
    // A server's fonts are not copied out of its items.
    case 111: case 112: case 113: case 114: return enabled(selection106 && !serverItem);
    // The font list removes from the shown source only where the source takes it: in the whole
    // library ("Fonts") a removal from the source would do nothing.
    case 108: return enabled(s.targetIsFontList ? !serverItem && s.canRemoveFonts : s.canRemoveFonts);
    case 109: return enabled(s.canRemoveFontsFromLibrary);
    case 125:
        // The character toolbox answers from its own selection; the target and the list's
        // selection aren't consulted.
        if (s.keyWindowIsCharacterToolbox)
            return enabled(s.toolboxHasSelectedFonts);
        return enabled(s.targetAddsToTemporarySet && selection106);
    // Not the same as listShown: the preview size can also be changed for store items and type
    // 199.
    case 202: case 203: case 205: case 206:
        return enabled(s.mainVisible && T != 3 && !noFontList);
    case 301: case 304: case 309: return enabled(s.mainVisible);
    case 302: return enabled(s.pref("manageFonts") && s.mainVisible);
    case 303: return enabled(!s.miniShown && !serverItem);
    case 305: return enabled(s.mainVisible);
    case 306: return enabled(!serverItem && s.mainVisible && s.hasFontsActivatedButNotImported);
    case 398: case 403: return enabled(s.mainVisible);
    // The preference says "hidden" rather than "visible", so the titles are the other way round
    // from 406: true gives "Show Source List".
    case 402:
        return titled(s.mainVisible, s.pref("hideSourceList"), "Show Source List",
                      "Hide Source List");
    case 406:
        return titled(s.mainVisible && !storeItem && !noFontList, s.pref("informationVisible"),
                      "Hide Information", "Show Information");
    // The preference is a number, and any value other than 0 counts as visible. When it isn't set
    // the title is "Show Preview".
    case 407:
        return titled(listShown, s.intPref("previewVisible") != 0, "Hide Preview",
                      "Show Preview");
    // Needs either window but no font list, so counters can be switched while a store item is
    // selected.
    case 408:
        return titled(s.miniShown || s.mainVisible, s.pref("showInfoBadges"), "Hide Counters",
                      "Show Counters");
    // Grouping by family and style linking (410) exclude each other: each is disabled while the
    // other's preference is on. With openTypeView set, 409 is off and 410 offers "Turn Style
    // Linking Off", which has to be used first.
    case 409:
        return titled(listOrMini && !s.pref("openTypeView"), s.pref("familyView"),
                      "Ungroup Font Families", "Group Font Families");
    case 410:
        return titled(listOrMini && !s.pref("familyView"), s.pref("openTypeView"),
                      "Turn Style Linking Off", "Turn Style Linking On");
    case 411: case 412: return enabled(s.mainVisible && s.targetExpandsItems && T != 199);
    case 414:
        return titled(listOrMini, s.pref("WYSIWYGfontList"), "Turn WYSIWYG Font List Off",
                      "Turn WYSIWYG Font List On");
    case 420:
        return titled(listShown, s.pref("hideBrokenFontsInLibraryOutlineView"),
                      "Show Missing PostScript Printer Fonts",
                      "Hide Missing PostScript Printer Fonts");
    case 501: case 503: case 504: return enabled(s.mainVisible && !noFontList && !serverItem);
    // Stricter than its neighbours: it also rules out store items and type 3 and needs containers
    // selected in the font list.
    case 502:
        return enabled(s.mainVisible && !storeItem && T != 3 && !serverItem
                       && s.fontListHasSelectedContainers);
    case 505:
        return enabled(s.mainVisible && !noFontList && !serverItem && s.pref("showCollections"));
    case 506:
        return enabled(s.mainVisible && !noFontList && !serverItem
                       && s.pref("showApplicationSets"));
    case 509: case 595: return enabled(true);
    case 550: case 551: return enabled(!serverItem);
    case 555: case 556: return enabled(!serverItem && !s.miniShown);
    case 580: case 590: return enabled(s.somePrintableFontsAreSelected);
    case 601: case 602: return enabled(s.mainVisible);
    case 603: case 604: return enabled(s.mainVisible && s.storeValidSelection);
    case 702: {
        MenuValidation result = enabled(true);
        result.state = s.storeDownloadsVisible ? 1 : 0;
        return result;
    }
    case 800: return enabled(s.mainVisible);
    case 810: return enabled(serverReady);
    // Asks for write permission instead of a completed login, though a login in progress still
    // blocks it.
    case 820: case 821:
        return enabled(s.mainVisible && serverItem && s.selectedHasWritePermissions
                       && !s.serverLoginRunning);
    case 822: return enabled(serverReady && s.serverHasSmartSets);
    case 830: return enabled(serverReady && s.serverItemHasNotDownloaded);
    case 831: return enabled(serverReady && s.selectionHasNotDownloaded);
    // The counterpart of serverReady: the server is connected but not logged in. "Log In..." and
    // "Log Out" are therefore never enabled together, and both are off while a login runs.
    case 840:
        return enabled(s.mainVisible && serverItem && s.serverConnected && !s.serverLoggedIn
                       && !s.serverLoginRunning);
    case 841: return enabled(serverReady);
    // The server may keep its users from changing their password here.
    case 842: return enabled(serverReady && !s.serverHidesPasswordManagement);
    // The account console is for users whose level may manage users, groups or levels.
    case 843: return enabled(serverReady && s.serverCanSeeAccountManagement);
    // The settings and backups, and the licences, for users whose level may change them.
    case 844: return enabled(serverReady && s.serverCanChangeSettings);
    case 845: return enabled(serverReady && s.serverCanManageLicenses);
    case 846:
        return enabled(serverReady && s.serverCanManageLicenses && s.fontListHasSelectedContainers);
    // Removal needs a server that isn't connected, while hiding (851) just needs one that isn't
    // logged in. A connected server without a login can thus be hidden but not removed.
    case 850: return enabled(s.mainVisible && serverItem && !s.serverConnected);
    case 851: return enabled(s.mainVisible && serverItem && !s.serverLoggedIn);
    case 860: return enabled(s.mainVisible && s.someServerHidden);
    case 999: return enabled(s.mainVisible && !s.storeBrowserSelected);
    case 1001: case 1003: case 1004: return enabled(true);
    case 1002: return enabled(true);
    case 4021:
        return titled(s.mainVisible, s.pref("showSystemFontsInLibrary"), "Hide in Font Library",
                      "Show in Font Library");
    case 4022:
        return titled(s.mainVisible, s.pref("showSystemFontsInSmartGroups"), "Hide in Smart Sets",
                      "Show in Smart Sets");
    case 4061:
        return enabled(s.mainVisible && s.infoPaneVisible && !storeItem && !noFontList);
    // Depends on 408: while counters are off altogether, those for smart sets can't be switched.
    case 4081:
        return titled((s.miniShown || s.mainVisible) && s.pref("showInfoBadges"),
                      s.pref("showInfoBadgesForSmartGroups"), "Hide Counters for Smart Sets",
                      "Show Counters for Smart Sets");
    // A refinement of 409, so it needs family grouping switched on; the title follows
    // familyViewCount.
    case 4091:
        return titled(listOrMini && !s.pref("openTypeView") && s.pref("familyView"),
                      s.pref("familyViewCount"), "Hide Number of Fonts",
                      "Show Number of Fonts");
    case 6051: return enabled(s.mainVisible && !s.favoritesSelected);
    // Favorites can be filled from the store browser or the cart, but not from the favorites
    // themselves. 6062 does the same for the cart, with the browser and the favorites as sources.
    case 6052:
        return enabled(s.mainVisible && storeSelectionActions(s, tag) && (s.storeBrowserSelected || s.cartSelected));
    case 6053:
        return enabled(s.mainVisible && storeSelectionActions(s, tag) && s.favoritesSelected);
    case 6061: return enabled(s.mainVisible && !s.cartSelected);
    case 6062:
        return enabled(s.mainVisible && storeSelectionActions(s, tag)
                       && (s.storeBrowserSelected || s.favoritesSelected));
    // With the frame's flag set, the cart has to be the selected source. With it off,
    // storeSelectionActions comes down to the callback's answer, which is false when none is set.
    case 6063:
        // The cart's own window answers for its selection.
        return enabled(s.mainVisible && (s.storeSelectionActionsEnabled ? s.cartSelected : storeSelectionActions(s, tag)));
    case 6064: return enabled(s.mainVisible && s.cartSelected && s.storeHasRootItem);
    case 6071: return enabled(s.mainVisible && !s.orderHistorySelected);
    case 6081: return titled(s.mainVisible && !s.modalOrSheet, s.storeSignedIn, "Sign Out", "Sign In...");
    // Works like 6063, with the order history in place of the cart.
    case 6072:
        return enabled(s.mainVisible && (s.storeSelectionActionsEnabled ? s.orderHistorySelected
                                                                        : storeSelectionActions(s, tag)));
    case 9013: return enabled(s.devMode);
    // Tags without a case, such as 307, 870 or 1010, end here enabled, provided that no earlier
    // step has turned them off: 307 is disabled in step 5 while the local library is hidden.
    default:
        return enabled(true);
    }
}

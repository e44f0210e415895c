/*
 * Builds the context and add menus of the source list, the font list and the preview table as
 * plain MenuEntry values, deciding what appears and what is enabled from the source's type number,
 * the fonts handed in and the options. Nothing runs while a menu is built: an entry carries an
 * action name, and its tag brings data back, such as a colour, a rating, a sample index or a set's
 * place. For the preview table, perform() later carries out some of those actions by name. State
 * of font servers is read through ServerSeam::current(), and most server commands are disabled
 * while it reports them unavailable.
 */
#include "browser/contextmenus.h"
#include "library/filemanager.h"

#include "activation/fontcontroller.h"
#include "library/collectionadditions.h"
#include "additions/localization.h"
#include "additions/workspaceadditions.h"
#include "sets/batchedit.h"
#include "browser/serverfontaccess.h"
#include "browser/serverseam.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"

#include <QFileInfo>

namespace {

// The title is the lookup key for localizedString, so rewording one here also changes the key. The
// action is a fixed name that is compared as text later and is not localized.
MenuEntry entry(const char *title, const char *action, bool enabled = true, int tag = 0)
{
    MenuEntry e;
    e.title = localizedString(title);
    e.action = QString::fromLatin1(action);
    e.enabled = enabled;
    e.tag = tag;
    return e;
}

// The value all objects share, or -1 (also for none).
template <typename Objects, typename Value>
int common(const Objects &objects, Value value)
{
    // Has to come before first(), which needs a non-empty list. The pointers themselves are
    // dereferenced unchecked, so callers pass lists without nulls. Labels 3, 3 give 3, while 3, 5
    // give -1.
    if (objects.isEmpty())
        return -1;
    // Values are compared as qint64 whatever the accessor returns, and narrowed to int at the end
    // because the result travels as an entry's tag.
    const qint64 first = value(*objects.first());
    for (const auto &object : objects)
        if (value(*object) != first)
            return -1;
    return int(first);
}

// Looks for one container that is not yet in the wanted state: 1 when activating, 0 when
// deactivating. A container whose state is neither 0 nor 1 passes both tests, so Activate and
// Deactivate can be enabled together. Null containers are skipped, and an empty list gives false.
bool anyActivatable(const FontContainerList &containers, bool activate)
{
    for (const FontContainerPtr &container : containers)
        if (container && container->canActivateOrDeactivateContainedFonts()
            && container->stateForContainerActivity() != (activate ? 1 : 0))
            return true;
    return false;
}

void addPrintEntries(MenuEntries &menu, const SourceListMenus::Options &options)
{
    menu << entry("Print...", "menuPrintSelectedSet", options.printableFontsSelected)
         << entry("Character Toolbox...", "menuCheckCharacterCoverageAndInkUsageForSelectedSet",
                  options.printableFontsSelected);
}

// The colours come from the shared label menu; the entry carries the item's colour as its
// tag so that the widget can check it.
MenuEntry labelMenu(int selectedColor)
{
    return entry("Label", "labelColorMenu", true, selectedColor);
}

} // namespace

namespace SourceListMenus {

// A negative row means that no row was hit. The entries for the item itself are then left out, and
// the ones for making new items remain.
MenuEntries contextMenu(const SourceItemPtr &item, int row, const Options &options)
{
    if (!item)
        return {};
    const int t = item->type();
    // These types yield no menu when their row is hit, but still get the general entries without a
    // row: type 100 at row 3 gives an empty menu, at row -1 it goes on to "New Set". Type 110
    // gives an empty menu in both cases.
    static const QList<int> headings{0, 12, 13, 14, 18, 100};
    if (t == 110 || (row >= 0 && headings.contains(t)))
        return {};
    // Decides between two exclusive endings: a server item returns from the server block below and
    // does not reach the local "New Set" part.
    const bool server = SourceItemTypes::isServerType(t) || t == 101 || t == 111 || t == 112;
    const FontContainerList containers = item->containers();
    const bool holdsFonts = !containers.isEmpty();
    const auto set = std::dynamic_pointer_cast<FontSet>(item);
    MenuEntries menu;
    if (row >= 0) {
        static const QList<int> activatable{4, 5, 6, 7, 8, 20, 21, 40, 70, 120, 121, 122};
        if (activatable.contains(t))
            menu << entry("Activate", "activateSelectedFonts", anyActivatable(containers, true))
                 << entry("Deactivate", "deactivateSelectedFonts", anyActivatable(containers, false))
                 << MenuEntry::separator();
        const ServerSeam &servers = ServerSeam::current();
        // For an item that is not a server's, this is false without the seam being asked, so
        // parentWrites is false too.
        const bool live = server && servers.commandsAvailable(*item);
        // Removing or duplicating a server set or folder is judged by the write permission of its
        // parent, not its own; an item without a parent counts as not writable.
        const bool parentWrites = live && item->parent() && item->parent()->hasWritePermissions();
        switch (t) {
        case 21:
            menu << entry("Remove Collection", "outlineViewShouldDeleteSelection") << MenuEntry::separator();
            break;
        case 6:
            menu << entry("Edit Smart Set...", "menuEditSmartGroup") << entry("Remove Smart Set", "menuDeleteSet")
                 << MenuEntry::separator();
            break;
        case 8:
            menu << entry("Remove Folder", "menuDeleteSet")
                 << entry("Remove Folder and Contained Sets and Fonts", "menuDeleteSetFromTyparium", holdsFonts)
                 << MenuEntry::separator();
            break;
        case 31:
            menu << entry("Edit Application Set...", "menuEditApplicationSet")
                 << entry("Remove Application Set", "menuDeleteSet")
                 << entry("Remove Application Set and Contained Fonts", "menuDeleteSetFromTyparium", holdsFonts)
                 << MenuEntry::separator();
            break;
        case 7:
            menu << entry("Remove Set", "menuDeleteSet")
                 << entry("Remove Set and Contained Fonts", "menuDeleteSetFromTyparium", holdsFonts)
                 << MenuEntry::separator();
            break;
        case 51:
        case 52:
            // Items of types 51 and 52 need not be FontSet objects. Those that are not get no
            // remove entries here.
            if (set)
                menu << entry("Remove Font Request Set", "menuDeleteSet")
                     << entry("Remove Font Request Set and Contained Fonts", "menuDeleteSetFromTyparium", holdsFonts)
                     << MenuEntry::separator();
            break;
        case 120:
            menu << entry("Remove Server Set", "menuDeleteSet", parentWrites);
            // The right to delete fonts decides whether this entry exists at all; write permission
            // and having fonts decide whether it is enabled.
            if (servers.canDeleteFontsFromServer(*item))
                menu << entry("Remove Server Set and Contained Fonts", "menuDeleteServerSetAndFonts",
                              parentWrites && holdsFonts);
            menu << MenuEntry::separator();
            break;
        case 121:
            menu << entry("Remove Server Folder", "menuDeleteSet", parentWrites) << MenuEntry::separator();
            break;
        // Unlike sets and folders, a server smart set asks for no write permission on its parent,
        // here or when duplicated.
        case 122:
            menu << entry("Remove Server Smart Set", "menuDeleteSet", live) << MenuEntry::separator();
            break;
        default:
            break;
        }
        // The duplicate entries share one action name and differ in title alone, so whoever
        // handles it must work out the kind from the item.
        if (t == 6)
            menu << entry("Duplicate Smart Set", "menu_duplicateSourceItem") << MenuEntry::separator();
        else if (t == 8)
            menu << entry("Duplicate Folder", "menu_duplicateSourceItem") << MenuEntry::separator();
        else if (t == 7)
            menu << entry("Duplicate Set", "menu_duplicateSourceItem") << MenuEntry::separator();
        else if ((t == 120 || t == 121 || t == 122) && servers.canDuplicate(*item))
            menu << entry(t == 120 ? "Duplicate Server Set" : t == 121 ? "Duplicate Server Folder" : "Duplicate Server Smart Set",
                          "menu_duplicateSourceItem", t == 122 ? live : parentWrites)
                 << MenuEntry::separator();
        // Server items get their own Export entry further down, tied to the export right, so
        // adding it here for them would offer it twice and without that check.
        if (!server) {
            menu << entry("Export...", "fontExport", holdsFonts, 105) << MenuEntry::separator();
            // Type 70 can be exported but has no path entry. With no containers the singular title
            // is used and the entry is disabled.
            if (t != 70)
                menu << entry(containers.size() < 2 ? "Copy Path to Clipboard" : "Copy Paths to Clipboard", "copy",
                              holdsFonts)
                     << MenuEntry::separator();
        }
    }
    if (server) {
        // Every server command waits for the server's client; without one they stay disabled.
        const ServerSeam &servers = ServerSeam::current();
        const bool live = servers.commandsAvailable(*item);
        // For types 120 and 122 the permission that counts for new items is the parent's; for the
        // other server types it is the item's own. A missing parent leaves the New Server Set and
        // New Server Folder entries disabled.
        const SourceItem *writer = (t == 120 || t == 122) ? item->parent() : item.get();
        const bool writes = live && writer && writer->hasWritePermissions();
        if (t == 101)
            menu << entry("Reload Sources", "server_reloadSources", live, 810) << MenuEntry::separator();
        menu << entry("New Server Set", "server_addNewSet", writes, 820)
             << entry("New Server Folder", "server_addNewFolder", writes, 821)
             << entry("New Server Smart Set...", "server_addNewSmartSet", live && servers.hasServerSmartSets(*item), 822)
             << MenuEntry::separator();
        // One container that is on the server and not yet downloaded is enough. Without a row the
        // flag stays false, so the download entry is shown disabled.
        bool downloadable = false;
        if (row >= 0)
            for (const FontContainerPtr &container : containers)
                downloadable = downloadable || (container && container->isOnServer()
                                                && !container->isDownloadedFromServer());
        menu << entry("Download All Fonts", "server_downloadAllFonts", live && downloadable, 830);
        // A server's fonts leave the application only with its export right.
        if (t == 101 || t == 120 || t == 121 || t == 122)
            menu << MenuEntry::separator()
                 << entry("Export...", "fontExport", holdsFonts && servers.canExportFonts(*item), 105);
        // The seam's answer decides whether Properties is shown, and the client's availability
        // whether it is enabled.
        if ((t == 120 || t == 121) && servers.canEditProperties(*item))
            menu << MenuEntry::separator() << entry("Properties...", "menu_editServerSetOrFolder", live);
        menu << MenuEntry::separator();
        // Hiding or removing a server does not depend on its client, so both stay enabled while
        // Log out waits for it. The other server types get the print entries in this place.
        if (t == 101)
            menu << entry("Log out", "server_logOut", live, 841) << MenuEntry::separator()
                 << entry("Hide Server", "server_hideServer", true, 851)
                 << entry("Remove Server", "server_removeServer", true, 850);
        else
            addPrintEntries(menu, options);
        menu << MenuEntry::separator() << entry("Show Hidden Servers", "server_unhideServers", true, 860);
        return menu;
    }
    // From here on the item is a local one, with or without a row.
    menu << entry("New Set", "addNewSet") << entry("New Folder", "addNewFolder")
         << entry("New Smart Set...", "addNewSmartGroup");
    if (options.showCollections)
        menu << entry("New Collection", "addNewCollection");
    if (options.showApplicationSets)
        menu << entry("New Application Set...", "addNewApplicationSet");
    // These three types carry a label colour of their own, which becomes the tag of the Label
    // entry.
    if (t == 6 || t == 7 || t == 8)
        menu << MenuEntry::separator() << labelMenu(item->labelColorID());
    // Types 12 and 18 are also headings, so they get this far only when no row was hit.
    static const QList<int> noPrint{2, 3, 9, 10, 11, 12, 18};
    if (!noPrint.contains(t)) {
        menu << MenuEntry::separator();
        addPrintEntries(menu, options);
    }
    // Local items show this entry only for a click outside the rows, whereas the server block
    // above adds it in either case.
    if (row < 0)
        menu << MenuEntry::separator() << entry("Show Hidden Servers", "server_unhideServers", true, 860);
    return menu;
}

MenuEntries addMenu(const SourceItemPtr &item, const Options &options)
{
    // Without an item the menu is the one for the sets group.
    const int t = item ? item->type() : SourceItemTypeSetsGroup;
    MenuEntries menu;
    static const QList<int> serverTypes{101, 111, 112, 120, 121, 122};
    // Types 100 and 110 match neither this block nor the server block, so their add menu is empty.
    if (t != 100 && t != 110 && !serverTypes.contains(t)) {
        menu << entry("New Smart Set...", "addNewSmartGroup") << entry("New Folder", "addNewFolder");
        if (options.showCollections)
            menu << entry("New Collection", "addNewCollection");
        if (options.showApplicationSets)
            menu << entry("New Application Set...", "addNewApplicationSet");
    }
    if (serverTypes.contains(t)) {
        const bool live = ServerSeam::current().commandsAvailable(*item);
        const bool writes = live && item->hasWritePermissions();
        menu << entry("New Server Set", "server_addNewSet", writes, 820)
             << entry("New Server Folder", "server_addNewFolder", writes, 821)
             << entry("New Server Smart Set...", "server_addNewSmartSet",
                      live && ServerSeam::current().hasServerSmartSets(*item), 822);
    }
    return menu;
}

// Chooses by type alone whether a double-click expands, opens an editor or goes to the server
// handling. Types not listed, such as 7 and 8, are reported as not handled, leaving the decision
// to the caller.
DoubleClick doubleClick(int type)
{
    switch (type) {
    case 4: case 12: case 13: case 14: case 18: case 20: case 30: case 50: case 51: case 52: case 66:
    case 100: case 101:
        return DoubleClick::ToggleExpansion;
    case 6:
        return DoubleClick::EditSmartSet;
    case 31:
        return DoubleClick::EditApplicationSet;
    case 120: case 121: case 122:
        return DoubleClick::ServerItem;
    default:
        return DoubleClick::NotHandled;
    }
}

} // namespace SourceListMenus

namespace FontListMenus {

namespace {

// The "Add to Set" entries: sets take the fonts, folders open onto their own items; the shown
// set stays disabled. A set's tag is its place among the sets in this walk (serial numbers do
// not fit a tag).
MenuEntries addToSetEntries(const SourceItemList &items, const SourceItem *ignoring, int &nextTag)
{
    // The counter is passed by reference through the recursion, so tags run on across folders. For
    // set A, a folder with B and C, then set D, the tags are 0, 1, 2 and 3. Items that are neither
    // folder nor set are left out and use no number.
    MenuEntries entries;
    for (const SourceItemPtr &item : items) {
        if (item->type() == SourceItemTypeFolder) {
            MenuEntry folder{item->title(), QString()};
            folder.submenu = addToSetEntries(item->subSets(), ignoring, nextTag);
            // A folder with nothing to show stays visible but disabled. One that holds just an
            // empty folder is enabled, since its submenu has an entry.
            folder.enabled = !folder.submenu.isEmpty();
            entries << folder;
        } else if (item->type() == SourceItemTypeSet) {
            MenuEntry set{item->title(), QStringLiteral("menuAddSelectionToSet")};
            // The number is taken even by the set that is disabled below. Skipping it would shift
            // the later tags away from what setAtTag counts.
            set.tag = nextTag++;
            set.enabled = item.get() != ignoring;
            entries << set;
        }
    }
    return entries;
}

MenuEntries addToSetEntries(const SourceItemList &items, const SourceItem *ignoring)
{
    int nextTag = 0;
    return addToSetEntries(items, ignoring, nextTag);
}

// Walks in the same order as addToSetEntries and counts the same items, so the two must change
// together. With tag 2 in A, folder (B, C), D, the count falls from 2 to 1 at A and to 0 at B, and
// C is returned. The count drops at sets alone, because the type is tested before the decrement.
SourceItemPtr setAtTag(const SourceItemList &items, int &remaining)
{
    for (const SourceItemPtr &item : items) {
        if (item->type() == SourceItemTypeFolder) {
            if (SourceItemPtr inside = setAtTag(item->subSets(), remaining))
                return inside;
        } else if (item->type() == SourceItemTypeSet && remaining-- == 0) {
            return item;
        }
    }
    return {};
}

} // namespace

// A tag is a position, not an identity: the root sets must still be in the order the menu was
// built from, or the tag leads to a different set. A negative tag, or one past the last set, gives
// null. The countdown works on this function's own copy of the tag.
SourceItemPtr setForAddToSetTag(const SourceItemList &rootSets, int tag)
{
    return tag >= 0 ? setAtTag(rootSets, tag) : SourceItemPtr();
}

// The result becomes the tag of the Label entry, where -1 stands for differing labels or no
// containers.
int commonLabel(const FontContainerList &containers)
{
    return common(containers, [](const FontContainer &c) { return qint64(c.labelColorID()); });
}

int commonRating(const FontContainerList &containers)
{
    return common(containers, [](const FontContainer &c) { return c.rating(); });
}

namespace {

// The form for the fonts of a font server: its commands wait for the server's client.
MenuEntries serverContextMenu(const Input &input, bool allSystem)
{
    // Dereferences the source unchecked. contextMenu reads a null source as type 0 and comes here
    // for server types.
    const int t = input.source->type();
    const ServerSeam &servers = ServerSeam::current();
    const bool live = servers.commandsAvailable(*input.source);
    MenuEntries menu;
    if (allSystem)
        menu << entry("This is a Non-Changeable System Font", "", false) << MenuEntry::separator();
    menu << entry("Activate", "activateSelectedFonts", canActivateContainedFonts(input.faces))
         << entry("Deactivate", "deactivateSelectedFonts", canDeactivateContainedFonts(input.faces))
         << MenuEntry::separator() << entry("Information...", "info", !input.faces.isEmpty());
    if (t == 120)
        menu << MenuEntry::separator()
             << entry("Remove from Server Set", "shouldSoftDeleteSelectedRows",
                      live && input.source->hasWritePermissions());
    if (servers.canDeleteFontsFromServer(*input.source))
        menu << MenuEntry::separator() << entry("Remove from Server", "shouldHardDeleteSelectedRows", live);
    // The flags are not opposites: with one downloaded container and one still on the server both
    // are true, so Download and Print are both enabled. Without containers both are false.
    bool downloadable = false, printable = false;
    for (const FontContainerPtr &c : input.containers) {
        const bool notDownloaded = c->isOnServer() && !c->isDownloadedFromServer();
        downloadable = downloadable || notDownloaded;
        printable = printable || !notDownloaded;
    }
    menu << MenuEntry::separator() << entry("Download from Server", "downloadSelectedContainersFromServer",
                                            live && downloadable)
         << MenuEntry::separator()
         << entry("Export...", "menuExportSelectedFonts", servers.canExportFonts(*input.source))
         << MenuEntry::separator() << entry("Print...", "menuPrintSelectedFonts", printable)
         << entry("Character Toolbox...", "menuCheckCharacterCoverageAndInkUsageForSelectedSet", printable);
    return menu;
}

} // namespace

// Computes what holds for the whole selection first, since the server form needs the system-font
// flag as well, then hands server sources over and builds the local form.
MenuEntries contextMenu(const Input &input)
{
    const int t = input.source ? input.source->type() : 0;
    // The flags start true and are narrowed by each container. An empty selection therefore leaves
    // them true, which shows the system-font line, leaves out Delete Font Files and disables
    // copying.
    bool allSystem = true, allProtected = true, allStreaming = true;
    for (const FontContainerPtr &c : input.containers) {
        // A broken container counts as neither system nor protected, so one of them in the
        // selection clears both flags.
        allSystem = allSystem && c->isSystemFont() && !c->_isBrokenValue();
        // Being in a system folder is not enough: a path that starts with /Users/ still counts as
        // unprotected.
        allProtected = allProtected && c->isInSystemFolder() && !c->_isBrokenValue()
                       && !c->path().startsWith(QLatin1String("/Users/"));
        allStreaming = allStreaming && c->isNimbrel();
    }
    if (t == 111 || t == 112 || SourceItemTypes::isServerType(t))
        return serverContextMenu(input, allSystem);
    MenuEntries menu;
    if (allSystem)
        menu << entry("This is a Non-Changeable System Font", "", false) << MenuEntry::separator();
    menu << entry("Activate", "activateSelectedFonts", canActivateContainedFonts(input.faces))
         << entry("Deactivate", "deactivateSelectedFonts", canDeactivateContainedFonts(input.faces))
         << MenuEntry::separator() << entry("Information...", "info");
    MenuEntry label = entry("Label", "labelColorMenu", true, commonLabel(input.containers));
    MenuEntry rating = entry("Rating", "ratingStars", true, commonRating(input.containers));
    menu << label << rating << entry("Change Comment...", "batchComment") << MenuEntry::separator()
         << entry("Classify Fonts...", "classifyFonts");
    // Offered for a single broken container only; a selection of several has no one conflict to go
    // to.
    if (input.singleObject && input.containers.size() == 1 && input.containers.first()->_isBrokenValue())
        menu << MenuEntry::separator() << entry("Go to Conflicts", "menuGoToConflicts");
    if (!input.rootSets.isEmpty()) {
        MenuEntry add = entry("Add to Set", "");
        // The set being shown is passed along so that its own entry is disabled. With a null
        // source no set matches and all of them stay enabled.
        add.submenu = addToSetEntries(input.rootSets, input.source.get());
        add.enabled = !add.submenu.isEmpty();
        menu << MenuEntry::separator() << add;
    }
    if (t != SourceItemTypeCollectionsGroup) {
        // Types 51 and 52 get a soft removal only when the source really is a FontSet. For other
        // types outside this list soft stays null and the entry is left out.
        const bool recorded = std::dynamic_pointer_cast<FontSet>(input.source) != nullptr;
        const char *soft = t == 7    ? "Remove from Set"
                           : t == 8  ? "Remove from Folder"
                           : t == 21 ? "Remove from Collection"
                           : t == 32 ? "Remove from Autoactivate Set"
                           : t == 33 ? "Remove from Autodeactivate Set"
                           : t == 52 && recorded ? "Remove from Plug-In Requests Set"
                           : t == 51 && recorded ? "Remove from Global Requests Set"
                                                 : nullptr;
        menu << MenuEntry::separator();
        if (soft)
            menu << entry(soft, "shouldSoftDeleteSelectedRows");
        if (t != SourceItemTypeCollection) {
            bool removable = false;
            // One removable container enables the entry for the whole selection. A container in a
            // system folder qualifies only when it is broken, and a non-removable one does not
            // qualify even then.
            for (const FontContainerPtr &c : input.containers)
                removable = removable || (!c->isNonRemovableNimbrel() && (!c->isInSystemFolder() || c->_isBrokenValue()));
            menu << entry("Remove from Typarium", "shouldHardDeleteSelectedRows", removable);
        }
    }
    // Hidden when the whole selection is of one untouchable kind. A mix, say one system font and
    // one user font, still gets the submenu, so the actions behind it receive both kinds.
    if (!allProtected && !allStreaming && !allSystem && t != SourceItemTypeNimbrel) {
        MenuEntry files = entry("Delete Font Files", "");
        files.submenu << entry("Move Files to Trash...", "menuMoveToTrash") << MenuEntry::separator()
                      << entry("Delete Files Immediately...", "menuDelete");
        menu << MenuEntry::separator() << files;
    }
    menu << MenuEntry::separator() << entry("Export...", "menuExportSelectedFonts") << MenuEntry::separator()
         << entry("Show in File Manager", "revealInFinder", input.canReveal);
    // A missing file disables copying for a single object only; for several, the path entry
    // depends on the streaming flag alone.
    if (input.singleObject)
        menu << entry("Copy Path to Clipboard", "copy", !allStreaming && !input.fileMissing);
    else
        menu << entry("Copy Paths to Clipboard", "copy", !allStreaming);
    // Goes by the faces rather than the containers, so a selection that yields no faces cannot be
    // printed.
    const bool printable = !input.faces.isEmpty() && !input.fileMissing;
    menu << MenuEntry::separator() << entry("Print...", "menuPrintSelectedFonts", printable)
         << entry("Character Toolbox...", "menuCheckCharacterCoverageAndInkUsageForSelectedSet", printable);
    return menu;
}

} // namespace FontListMenus

namespace PreviewTableMenus {

namespace {

// A null source counts as type 0 and thus as local. Type 101 is not included, although the source
// list treats it as a server.
bool isServerSource(const SourceItemPtr &source)
{
    const int t = source ? source->type() : 0;
    return t == 111 || t == 112 || t == 120 || t == 121 || t == 122;
}

} // namespace

// True as soon as one face could be activated. Active faces and web fonts are passed over, and an
// empty list gives false.
bool canActivateFonts(const QList<FontPtr> &fonts)
{
    for (const FontPtr &font : fonts) {
        if (font->isActive() || font->isWebFont())
            continue;
        // A face not yet downloaded qualifies even when it is reported broken, because perform()
        // hands such faces to ServerFontAccess. Preview-only faces lack this exception.
        const bool downloadable = font->isNotDownloadedFromServer() && !font->canOnlyPreviewButNotDownload();
        if (!font->isBroken() || downloadable)
            return true;
    }
    return false;
}

// Active system fonts, and active fonts in a system folder, do not count, so a selection made up
// of these leaves Deactivate disabled.
bool canDeactivateFonts(const QList<FontPtr> &fonts)
{
    for (const FontPtr &font : fonts)
        if (font->isActive() && !font->isSystemFont() && !font->isInSystemFolder())
            return true;
    return false;
}

// Looks at the disk for each candidate until a file is found. canCopyPaths skips that test, so for
// a font whose file is gone the path can still be copied but not shown.
bool canRevealFiles(const QList<FontPtr> &fonts)
{
    for (const FontPtr &font : fonts)
        if (!font->isNimbrel() && !font->isOnServer() && QFileInfo::exists(font->path()))
            return true;
    return false;
}

bool canCopyPaths(const QList<FontPtr> &fonts)
{
    for (const FontPtr &font : fonts)
        if (!font->isNimbrel() && !font->isOnServer())
            return true;
    return false;
}

// Export is disabled by a single face of this kind, unlike the other checks here, where one
// suitable face enables the entry.
bool someNonDownloadedServerFonts(const QList<FontPtr> &fonts)
{
    for (const FontPtr &font : fonts)
        if (font->isOnServer() && font->isNotDownloadedFromServer())
            return true;
    return false;
}

int commonLabel(const QList<FontPtr> &fonts)
{
    return common(fonts, [](const Font &f) { return qint64(f.labelColorID()); });
}

int commonRating(const QList<FontPtr> &fonts)
{
    return common(fonts, [](const Font &f) { return f.rating(); });
}

// Serves both as the whole menu off a row and as the Samples submenu on one.
MenuEntries samplesMenu(const QStringList &samples)
{
    MenuEntries menu;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // Built directly instead of through entry(), so the sample text is shown as it is and not
        // looked up for translation. The tag is its index in the list, which must still be in the
        // same order when the choice is handled.
        MenuEntry sample{samples.at(i), QStringLiteral("changeString")};
        sample.tag = int(i);
        menu << sample;
    }
    if (samples.isEmpty())
        menu << entry("No Entries found", "", false);
    menu << MenuEntry::separator() << entry("Edit...", "edit");
    return menu;
}

MenuEntries contextMenu(const Input &input)
{
    if (!input.onRow)
        return samplesMenu(input.samples);
    const QList<FontPtr> &fonts = input.fonts;
    MenuEntries menu;
    menu << entry("Activate", "activateSelectedFonts", canActivateFonts(fonts))
         << entry("Deactivate", "deactivateSelectedFonts", canDeactivateFonts(fonts))
         << MenuEntry::separator() << entry("Information...", "info") << MenuEntry::separator()
         << entry("Export...", "menuExportSelectedPreviewFonts", !someNonDownloadedServerFonts(fonts));
    // Labels, ratings, comments, sets and file paths are offered for local sources alone.
    if (!isServerSource(input.source)) {
        menu << MenuEntry::separator() << labelMenu(commonLabel(fonts))
             << entry("Rating", "ratingStars", true, commonRating(fonts))
             << entry("Change Comment...", "batchComment") << MenuEntry::separator();
        if (!input.rootSets.isEmpty()) {
            MenuEntry add = entry("Add to Set", "");
            add.submenu = FontListMenus::addToSetEntries(input.rootSets, input.source.get());
            add.enabled = !add.submenu.isEmpty();
            menu << add << MenuEntry::separator();
        }
        menu << entry("Show in File Manager", "revealInFinder", canRevealFiles(fonts))
             << entry(fonts.size() < 2 ? "Copy Path and Image to Clipboard" : "Copy Paths and Images to Clipboard",
                      "copy", canCopyPaths(fonts));
    }
    MenuEntry samples = entry("Samples", "");
    samples.submenu = samplesMenu(input.samples);
    menu << MenuEntry::separator() << samples;
    return menu;
}

// Returns whether the action name is one handled here, not whether anything changed: a known
// action with no suitable fonts still gives true. On false the caller has to deal with the action
// itself.
bool perform(const QString &action, int tag, const QList<FontPtr> &fonts)
{
    if (action == QLatin1String("activateSelectedFonts")) {
        QList<FontPtr> kept;
        for (const FontPtr &font : fonts)
            // A server face not downloaded is its server's to fetch (and then activate).
            if (font->canActivateOrDeactivateContainedFonts()
                || (font->isNotDownloadedFromServer() && !font->canOnlyPreviewButNotDownload()))
                kept.append(font);
        ServerFontAccess::activateFaces(kept);
    } else if (action == QLatin1String("deactivateSelectedFonts")) {
        FontController::sharedController().deactivateContainers(ActivationObjectList(fonts.cbegin(), fonts.cend()), true);
    } else if (action == QLatin1String("changeLabelColorForSelection")
               || action == QLatin1String("setRatingForSelection")) {
        BatchEdit::Changes changes;
        // The tag is the new label or rating, depending on the action, and just that one field of
        // the changes is filled in.
        if (action == QLatin1String("changeLabelColorForSelection"))
            changes.label = tag;
        else
            changes.rating = tag;
        BatchEdit::apply(fonts, changes, DBController::sharedController());
    } else if (action == QLatin1String("revealInFinder")) {
        QStringList paths;
        for (const FontPtr &font : fonts) {
            if (font->isOnServer() || font->isNimbrel())
                continue;
            const FontContainerPtr owner = font->container();
            // The container's path goes first, then the face's own. Where both are the same, or
            // several faces share a container, the path is listed once.
            for (const QString &path : {owner ? owner->path() : QString(), font->path()})
                if (!path.isEmpty() && !paths.contains(path))
                    paths.append(path);
        }
        if (!paths.isEmpty())
            showInFileManager(paths);
    } else {
        return false;
    }
    return true;
}

// Lets a caller ask without running anything. The names repeat the branches of perform(), so an
// action added there must be added here too, or the two answers differ.
bool performs(const QString &action)
{
    for (const char *own : {"activateSelectedFonts", "deactivateSelectedFonts", "changeLabelColorForSelection",
                            "setRatingForSelection", "revealInFinder"})
        if (action == QLatin1String(own))
            return true;
    return false;
}

} // namespace PreviewTableMenus

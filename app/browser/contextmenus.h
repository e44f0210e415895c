#pragma once

#include "library/libraryobject.h"
#include "sets/sourceitem.h"

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a menu as the widgets build it: a command, a separator or a submenu.
struct MenuEntry
{
    QString title{};  // localized; empty for a separator
    QString action{}; // the command's action name
    int tag = 0;
    bool enabled = true;
    bool checked = false;
    QList<MenuEntry> submenu{};

    bool isSeparator() const { return title.isEmpty(); }
    static MenuEntry separator() { return {}; }
};
using MenuEntries = QList<MenuEntry>;

// What the source list's menus hold for the selected item, decided from its type and state.
namespace SourceListMenus {
struct Options
{
    bool showCollections = false;
    bool showApplicationSets = false;
    bool printableFontsSelected = false;
};
// The context menu of the selected item; `row` is -1 for a click below the rows. Empty for
// an item that has no menu.
MenuEntries contextMenu(const SourceItemPtr &item, int row, const Options &options);
// The pop-up menu of the add button under the list.
MenuEntries addMenu(const SourceItemPtr &item, const Options &options);
// What a double click on a row of this type does.
enum class DoubleClick { NotHandled, ToggleExpansion, EditSmartSet, EditApplicationSet, ServerItem };
DoubleClick doubleClick(int type);
}

// What the font list's context menu holds for the selection and the shown source.
namespace FontListMenus {
struct Input
{
    SourceItemPtr source{};
    FontContainerList containers{}; // the selected containers
    QList<std::shared_ptr<LibraryObject>> faces{}; // the selected faces or containers
    bool singleObject = false;   // one row standing for one face or container
    bool fileMissing = false;    // that object's file is gone
    bool canReveal = false;
    SourceItemList rootSets{};     // the user's top-level sets, folders and smart sets
};
// The check marks of the Label and Rating submenus: a common value, or -1.
int commonLabel(const FontContainerList &containers);
int commonRating(const FontContainerList &containers);
// The local form; server sources are their server's.
MenuEntries contextMenu(const Input &input);
// The set an "Add to Set" entry made from these root sets stands for.
SourceItemPtr setForAddToSetTag(const SourceItemList &rootSets, int tag);
}

class Font;

// The preview table's context menu and the selection questions behind it; the faces are the
// table's selected rows in row order.
namespace PreviewTableMenus {
struct Input
{
    SourceItemPtr source;           // the source list's selected item
    QList<std::shared_ptr<Font>> fonts;
    bool onRow = true;              // false: the click was below the rows
    QStringList samples;            // the preview samples of the preferences
    SourceItemList rootSets;        // the user's top-level sets, folders and smart sets
};
bool canActivateFonts(const QList<std::shared_ptr<Font>> &fonts);
bool canDeactivateFonts(const QList<std::shared_ptr<Font>> &fonts);
bool canRevealFiles(const QList<std::shared_ptr<Font>> &fonts);
bool canCopyPaths(const QList<std::shared_ptr<Font>> &fonts);
bool someNonDownloadedServerFonts(const QList<std::shared_ptr<Font>> &fonts);
// The common label and rating of the faces, or -1.
int commonLabel(const QList<std::shared_ptr<Font>> &fonts);
int commonRating(const QList<std::shared_ptr<Font>> &fonts);
// The sample texts ("changeString", tag = index) and "Edit...".
MenuEntries samplesMenu(const QStringList &samples);
// The samples menu alone below the rows, else the whole table menu.
MenuEntries contextMenu(const Input &input);
// Carries out the table's own commands on the selected faces: activation (server faces not
// downloaded through their server), deactivation, label, rating and revealing the files.
// False for a command the table's owner handles.
bool perform(const QString &action, int tag, const QList<std::shared_ptr<Font>> &fonts);
// Whether `perform` carries out that action.
bool performs(const QString &action);
}

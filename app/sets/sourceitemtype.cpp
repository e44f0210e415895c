/*
 * Answers questions about a kind of source-list item from its number alone. The base image comes
 * from a fixed table, and the two tests compare against fixed numbers. The numbers repeat the
 * values of SourceItemType, so a new kind needs an entry in the table and, where it applies, in
 * the tests.
 */
#include "sets/sourceitemtype.h"

#include <QHash>

namespace {

// Both members point to string literals, so copying an entry copies pointers and needs no cleanup.
struct Kind
{
    const char *title;
    const char *image;
};

const QHash<int, Kind> &kinds()
{
    // Built on the first call, which C++ makes thread-safe, and constant afterwards, so lookups
    // need no lock.
    static const QHash<int, Kind> table = {
        {-1, {"", ""}},
        {0, {"Library", ""}},
        {1, {"Fonts", "library"}},
        {2, {"Font Store", "store"}},
        {3, {"Conflicts", "conflict"}},
        {4, {"System Fonts", "systemFonts"}},
        {5, {"", "systemSet"}},
        {6, {"", "smartGroup"}},
        {7, {"", "set"}},
        {8, {"", "folder"}},
        {9, {"Shopping Cart", "storeCart"}},
        {10, {"Order History", "storeOrders"}},
        {11, {"Favorites", "storeFavorites"}},
        {12, {"Store", ""}},
        {13, {"Sets", ""}},
        {14, {"Activation Control", ""}},
        {18, {"", ""}},
        {19, {"", "webfont"}},
        {20, {"Collections", "collections"}},
        {21, {"", "collection"}},
        {30, {"Application Sets", "Application Set Folder"}},
        {31, {"", "Application Set"}},
        {32, {"Autoactivate", "Application Set"}},
        {33, {"Autodeactivate", "Application Set"}},
        {40, {"Last Imported", "lastImport"}},
        {50, {"Font Requests", "Font Requests Folder"}},
        {51, {"Global Requests", "Font Requests Global"}},
        {52, {"Plug-In Requests", "Font Requests Plugin"}},
        {60, {"Activated Permanently", "Activate permanently"}},
        {61, {"Activated until Log Out", "Activate until Logout"}},
        {62, {"Activated until Quit", "Activate until Quit"}},
        {66, {"Activated Fonts", "Activated Fonts Folder"}},
        {70, {"", "nimbrelSource"}},
        {100, {"Servers", ""}},
        {101, {"", "serverDisconnected"}},
        {110, {"Account Management", "serverAccountManagement"}},
        {111, {"", "serverOrphanedFonts"}},
        {112, {"Fonts", "serverLibrary"}},
        {120, {"", "serverSet"}},
        {121, {"", "serverFolder"}},
        {122, {"", "serverSmartGroup"}},
        {199, {"Connect to Server", "conflict"}},
    };
    return table;
}

} // namespace

QString SourceItemTypes::sourceItemImageForType(int type)
{
    const auto it = kinds().constFind(type);
    // A type that is not in the table gives a null string, which isEmpty() also reports as empty.
    return it == kinds().cend() ? QString() : QString::fromLatin1(it->image);
}

bool SourceItemTypes::isLeafType(int type)
{
    // Folders (8 and 121) and the group items are not leaves, since their content comes from their
    // children.
    switch (type) {
    case 6: case 7: case 21: case 32: case 33: case 51: case 52: case 120: case 122:
        return true;
    default:
        return false;
    }
}

bool SourceItemTypes::isServerType(int type)
{
    return type >= 120 && type <= 122;
}

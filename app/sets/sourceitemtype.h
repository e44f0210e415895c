/*
 * Gives each kind of source-list item its number and declares the lookups by that number. The
 * numbers are stored in the database, so changing one would make saved rows read as another kind.
 * They also decide order: SpecialSet::compareSet() puts the lower number first.
 */
#pragma once

#include <QString>

// `SourceItemType`: the kind of a source-list item, also stored in sourceItems.type.
enum SourceItemType : int {
    SourceItemTypeRoot = -1,
    SourceItemTypeLibraryGroup = 0,
    SourceItemTypeLibrary = 1,
    SourceItemTypeStore = 2,
    SourceItemTypeConflicts = 3,
    SourceItemTypeSystemFontsGroup = 4,
    SourceItemTypeSystemFontFolder = 5,
    SourceItemTypeSmartSet = 6,
    SourceItemTypeSet = 7,
    SourceItemTypeFolder = 8,
    SourceItemTypeStoreCart = 9,
    SourceItemTypeStoreOrders = 10,
    SourceItemTypeStoreFavorites = 11,
    SourceItemTypeStoreGroup = 12,
    // The root passes its work on user-made sets to the item of this kind.
    SourceItemTypeSetsGroup = 13,
    SourceItemTypeActivationControl = 14,
    SourceItemTypeWebFontsGroup = 18, // reserved
    SourceItemTypeWebFonts = 19,      // reserved
    SourceItemTypeCollectionsGroup = 20,
    SourceItemTypeCollection = 21,
    SourceItemTypeApplicationSetsGroup = 30,
    SourceItemTypeApplicationSet = 31,
    SourceItemTypeAutoactivate = 32,
    SourceItemTypeAutodeactivate = 33,
    SourceItemTypeLastImported = 40,
    SourceItemTypeFontRequests = 50,
    SourceItemTypeGlobalRequests = 51,
    SourceItemTypePluginRequests = 52,
    SourceItemTypeActivatedPermanently = 60,
    SourceItemTypeActivatedTillLogOut = 61,
    SourceItemTypeActivatedTillQuit = 62,
    SourceItemTypeActivatedFonts = 66,
    SourceItemTypeNimbrel = 70,
    SourceItemTypeServers = 100,
    SourceItemTypeServer = 101,
    SourceItemTypeServerAccounts = 110,
    SourceItemTypeServerOrphans = 111, // reserved
    SourceItemTypeServerLibrary = 112,
    SourceItemTypeServerSet = 120,
    SourceItemTypeServerFolder = 121,
    SourceItemTypeServerSmartSet = 122,
    // Shown as the one row of the servers group while the library is hidden and no server exists.
    SourceItemTypeConnectPlaceholder = 199,
};

namespace SourceItemTypes {
// The base image name of a kind; empty when it has none.
QString sourceItemImageForType(int type);
// Kinds whose own member list is their content.
bool isLeafType(int type);
// True for sets, folders and smart sets inside a server (120 to 122). The server item itself (101)
// and its fixed children (110 to 112) answer false.
bool isServerType(int type);
}

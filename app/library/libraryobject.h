#pragma once

// The kind a library object reports through type().
enum FontObjectType : int {
    FontObjectTypeFace = 3,
    FontObjectTypeContainer = 10,
    // A selection of several library objects (a list of them).
    FontObjectTypeSeveral = 100,
    FontObjectTypeGroupingRow = 1000,
};

// Activity of an object over its faces.
enum ContainerActivityState : int {
    ContainerActivityStateMixed = -1,
    ContainerActivityStateInactive = 0,
    ContainerActivityStateActive = 1,
};

// What faces, containers and grouping rows have in common, so that a selection of any of
// them answers the activity and activation questions like a single object.
class LibraryObject
{
public:
    virtual ~LibraryObject() = default;

    // A FontObjectType value.
    virtual int type() const = 0;
    // A ContainerActivityState value.
    virtual int stateForContainerActivity() const = 0;
    // Whether the fonts can be switched; with checkFiles false the answer leaves out whether
    // their files are there (no file system access, for lists that ask for every row).
    virtual bool canActivateOrDeactivateContainedFonts(bool checkFiles = true) const = 0;
    virtual bool isSystemFont() const = 0;
};

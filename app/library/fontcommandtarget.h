#pragma once

#include "library/librarytypes.h"

// A window of its own that stands for a selection of faces while it is in front (the
// slideshow): the application's font commands (activate, deactivate, information, show in
// the file manager, add to the temporary set) ask it first.
class FontCommandTarget
{
public:
    virtual ~FontCommandTarget() = default;
    // The window is the active one: the commands are its.
    virtual bool hasKeyWindow() const = 0;
    virtual bool someFontsAreSelected() const = 0;
    virtual bool someNonServerFontsAreSelected() const = 0;
    virtual bool canActivateFonts() const = 0;
    virtual bool canDeactivateFonts() const = 0;
    virtual bool canRevealFilesInFinder() const = 0;
    virtual void activateSelectedFonts() = 0;
    virtual void deactivateSelectedFonts() = 0;
    virtual void revealInFinder() = 0;
    virtual void showInfoWindow() = 0;
    virtual void addToTemporarySet() = 0;
};

#pragma once

#include "library/librarytypes.h"

class SourceItem;

// With the source list focused, its selected item stands for a selection of fonts (its
// containers): what the menus and the toolbar ask of that selection.
struct SourceSelectionAnswers
{
    bool someFontsAreSelected = false;
    bool someNonServerFontsAreSelected = false;
    bool somePrintableFontsAreSelected = false;
    bool canActivateFonts = false;
    bool canDeactivateFonts = false;
};

// Null answers every question with no.
SourceSelectionAnswers answersForSourceItem(const SourceItem *item);
// The same over the item's containers as given (the list keeps those of the source it shows).
SourceSelectionAnswers answersForSourceItem(const SourceItem *item, const FontContainerList &containers);

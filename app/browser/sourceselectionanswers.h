#pragma once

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

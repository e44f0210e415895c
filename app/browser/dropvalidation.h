#pragma once

#include "sets/sourceitem.h"

class SourceListOperations;
class SourcesController;

// Which drops the source list takes, where, and what they do.
namespace SourceListDrops {
enum class Kind { Files, Fonts, SourceItem, Store };
enum class Operation { None, Copy, Move, Link };

struct Request
{
    Kind kind = Kind::Fonts;
    SourceItemPtr target;      // none: below the rows
    int childIndex = -1;       // -1: onto the item
    SourceItemPtr selected;    // the shown source (of dragged fonts)
    SourceItemPtr dragged;     // the dragged source-list item
    bool ctrlHeld = false;     // moves fonts out of the shown set
    bool altHeld = false;      // copies a dragged item
    bool sheetShown = false;   // the main window is busy with a sheet
};

struct Decision
{
    Operation operation = Operation::None;
    SourceItemPtr target; // where the drop lands (possibly retargeted)
};

Decision validate(const SourcesController &sources, const Request &request);

// Carries out an accepted drop of fonts from the font list or of a source-list item. Answers
// the set that took the fonts or the item's new place; null when nothing changed.
SourceItemPtr acceptFonts(SourcesController &sources, SourceListOperations &operations, const Request &request,
                          const Decision &decision, const FontContainerList &fonts);
SourceItemPtr acceptSourceItem(SourcesController &sources, const Request &request,
                               const Decision &decision);
}

#pragma once

#include "library/librarytypes.h"
#include "sets/sourceitem.h"

class SourcesController;

// Which source-list items can give the web preview its fonts, and the fonts they give.
namespace WebPreviewSource {

// The item itself when it may serve as the font source, else null. Items of a font server
// wait on the server client and are never valid here.
SourceItemPtr validate(SourcesController &sources, const SourceItemPtr &item);
// The source list's selection when valid; else the library's "Fonts" item when the library
// is shown; else null.
SourceItemPtr firstSelectableItem(SourcesController &sources);
// The items of the source menu after item 0: "Fonts", the font-streaming item when shown,
// then the children of Sets (null entries stand for the "SETS" heading).
SourceItemList menuItems(SourcesController &sources);
// Every face of the item's containers that is not broken, sorted as the library sorts.
FontList fontsOfItem(const SourceItemPtr &item);
// The fonts whose full name holds every search term (ignoring case), in their order.
FontList filtered(const FontList &fonts, const QString &searchText);
// The first font whose full name begins with the typed text (ignoring case); -1 when none.
int typeToSelectRow(const FontList &fonts, const QString &typed);

} // namespace WebPreviewSource

/*
 * Decides which source-list items may supply fonts and turns a chosen item into a list of fonts.
 * The library's visibility and the "showNimbrel" default are read anew on each call, so a changed
 * setting takes effect without any refresh here. Fonts then pass from fontsOfItem, which sorts
 * them, through filtered, which keeps that order, to typeToSelectRow, whose result is an index
 * into the list it was given.
 */
#include "webpreview/webpreviewsource.h"

#include "additions/stringadditions.h"
#include "browser/sourcescontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "server/connection/vlservercontroller.h"
#include "additions/userdefaults.h"

#include <algorithm>

namespace {

bool libraryIsShown()
{
    return ServerListener::sharedController().showLibrary();
}

// Searches depth first and tests the item before its children, so the first match in list order
// wins; a null item simply ends that branch.
SourceItemPtr findOfType(const SourceItemPtr &item, int type)
{
    if (!item)
        return nullptr;
    if (item->type() == type)
        return item;
    for (const SourceItemPtr &child : item->subSets())
        if (SourceItemPtr found = findOfType(child, type))
            return found;
    return nullptr;
}

SourceItemPtr fontsItem(SourcesController &sources)
{
    // The controller's own item is used only when it has the library type; otherwise the whole
    // tree is searched from the root.
    if (sources.fontsSet() && sources.fontsSet()->type() == SourceItemTypeLibrary)
        return sources.fontsSet();
    return findOfType(sources.rootItem(), SourceItemTypeLibrary);
}

bool showsNimbrel()
{
    return UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showNimbrel"));
}

} // namespace

namespace WebPreviewSource {

SourceItemPtr validate(SourcesController &sources, const SourceItemPtr &item)
{
    if (!item)
        return nullptr;
    switch (item->type()) {
    case SourceItemTypeSmartSet:
    case SourceItemTypeSet:
    case SourceItemTypeFolder:
        if (!libraryIsShown() || !sources.normalSetsSet())
            return nullptr;
        // The Sets item decides about everything below it, and its answer is returned in place of
        // the argument.
        return sources.normalSetsSet()->validateFontSourceItem(item.get());
    case SourceItemTypeLibrary:
        return libraryIsShown() ? item : nullptr;
    case SourceItemTypeNimbrel:
        return libraryIsShown() && showsNimbrel() ? item : nullptr;
    default:
        // Server items (112, 120, 121) need the server client, which is not there.
        return nullptr;
    }
}

SourceItemPtr firstSelectableItem(SourcesController &sources)
{
    if (SourceItemPtr selected = validate(sources, sources.selectedSet()))
        return selected;
    return libraryIsShown() ? fontsItem(sources) : nullptr;
}

SourceItemList menuItems(SourcesController &sources)
{
    SourceItemList items;
    if (!libraryIsShown())
        return items;
    if (SourceItemPtr fonts = fontsItem(sources))
        items.append(fonts);
    if (showsNimbrel())
        if (SourceItemPtr nimbrel = findOfType(sources.rootItem(), SourceItemTypeNimbrel))
            items.append(nimbrel);
    // Added even when no item came before it or no set follows, so callers must expect a null
    // entry whenever the library is shown.
    items.append(nullptr);
    if (sources.normalSetsSet())
        items.append(sources.normalSetsSet()->subSets());
    return items;
}

FontList fontsOfItem(const SourceItemPtr &item)
{
    FontList fonts;
    if (!item)
        return fonts;
    for (const FontContainerPtr &container : item->containers()) {
        if (!container)
            continue;
        // Duplicates are not removed: a font held by two of the containers appears twice.
        for (const FontPtr &font : container->fonts())
            if (font && !font->isBroken())
                fonts.append(font);
    }
    // A stable sort keeps fonts that compare equal in the order of their containers.
    std::stable_sort(fonts.begin(), fonts.end(),
                     [](const FontPtr &a, const FontPtr &b) { return a->compare(*b) < 0; });
    return fonts;
}

FontList filtered(const FontList &fonts, const QString &searchText)
{
    // No value means the text gives no terms to search for, and the list goes back whole.
    const std::optional<QSet<QString>> terms = preparedSearchStringSet(searchText);
    if (!terms)
        return fonts;
    FontList result;
    for (const FontPtr &font : fonts)
        if (containsAllStringsInSet(font->fullName(), *terms))
            result.append(font);
    return result;
}

int typeToSelectRow(const FontList &fonts, const QString &typed)
{
    // An empty typed text is a prefix of every name and so selects row 0 of a list that is not
    // empty.
    for (int row = 0; row < fonts.size(); ++row)
        if (fonts.at(row)->fullName().startsWith(typed, Qt::CaseInsensitive))
            return row;
    return -1;
}

} // namespace WebPreviewSource

/*
 * Turns a source item into yes-or-no answers by matching its numeric type against fixed lists and
 * looking at its containers. The one-argument overload fetches the item's own containers and
 * passes them to the other, which does the work. Every answer starts as no.
 */
#include "browser/sourceselectionanswers.h"

#include "library/collectionadditions.h"
#include "library/fontcontainer.h"
#include "sets/sourceitem.h"

namespace {

bool isOneOf(int type, std::initializer_list<int> types)
{
    for (const int candidate : types)
        if (type == candidate)
            return true;
    return false;
}

} // namespace

SourceSelectionAnswers answersForSourceItem(const SourceItem *item)
{
    // Null is caught here because the containers are read before the other overload can check.
    return item ? answersForSourceItem(item, item->containers()) : SourceSelectionAnswers();
}

SourceSelectionAnswers answersForSourceItem(const SourceItem *item, const FontContainerList &containers)
{
    SourceSelectionAnswers answers;
    if (!item)
        return answers;
    const int type = item->type();
    // "Fonts" (1) is the whole library: it is no selection of fonts.
    answers.someFontsAreSelected =
        !containers.isEmpty()
        && isOneOf(type, {0, 4, 5, 6, 7, 8, 20, 21, 30, 31, 32, 33, 40, 50, 51, 52, 60, 61, 62,
                          66, 70, 111, 112, 120, 121, 122});
    // Narrows the answer above, so an empty container list gives no here too.
    answers.someNonServerFontsAreSelected =
        answers.someFontsAreSelected && !isOneOf(type, {111, 112, 120, 121});
    // This list excludes types, so type 1 can have printable fonts although it counts as no
    // selection.
    if (!isOneOf(type, {2, 3, 9, 10, 11, 100, 101, 110})) {
        for (const FontContainerPtr &container : containers) {
            const bool printable = container->isOnServer()
                                       ? !container->_isBrokenValue()
                                             && !container->isNotDownloadedFromServerAndCanNotDownload()
                                       : !container->isBroken();
            if (printable) {
                answers.somePrintableFontsAreSelected = true;
                // One printable container settles the answer.
                break;
            }
        }
    }
    // Other types, such as 20, keep both activation answers at no even when they hold fonts.
    if ((type >= 4 && type <= 8) || (type >= 50 && type <= 52) || type == 112
        || (type >= 120 && type <= 122)) {
        LibrarySelection selection;
        selection.reserve(containers.size());
        for (const FontContainerPtr &container : containers)
            selection.append(container);
        answers.canActivateFonts = canActivateContainedFonts(selection);
        answers.canDeactivateFonts = canDeactivateContainedFonts(selection);
    }
    return answers;
}

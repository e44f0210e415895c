#include "browser/dropvalidation.h"

#include "additions/localization.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"

namespace SourceListDrops {

namespace {

bool isServerTarget(int type)
{
    return type == 101 || type == 111 || type == 112 || type == 120 || type == 121;
}

bool isActivationSet(int type)
{
    return type == 60 || type == 61 || type == 62;
}

// Onto System Collections between its rows: the collection at that row takes the drop.
Decision collectionsDrop(const SourcesController &sources, const Request &request)
{
    Decision decision{Operation::Copy, request.target};
    const SpecialSet::Ptr collections = sources.collectionsSet();
    if (request.childIndex >= 0 && sources.isExpanded(collections.get())
        && request.childIndex < collections->count())
        decision.target = collections->itemAtIndex(request.childIndex);
    return decision;
}

Decision validateFonts(const SourcesController &sources, const Request &request)
{
    const int s = request.selected ? request.selected->type() : 0;
    const SourceItemPtr &target = request.target;
    const int t = target ? target->type() : 0;
    // Server sources and targets belong to their server's own controller.
    if (isServerTarget(s) || isServerTarget(t))
        return {};
    if (!target)
        return {Operation::Copy, sources.normalSetsSet()};
    const bool intoShown = request.selected && target->isSubsetOf(request.selected.get());
    switch (t) {
    case 60: case 61: case 62:
        if (target == request.selected)
            return {};
        return {isActivationSet(s) ? Operation::Move : Operation::Link, target};
    case 20:
        return collectionsDrop(sources, request);
    case 21: case 13: case 32: case 33:
        return {Operation::Copy, target};
    case 7:
        if (intoShown)
            return {};
        if (s == 1 || s == 21)
            return {Operation::Copy, target};
        return {request.ctrlHeld ? Operation::Move : Operation::Copy, target};
    case 8:
        return request.childIndex == -1 ? Decision{Operation::Copy, target} : Decision{};
    default:
        return {};
    }
}

Decision validateSourceItem(const SourcesController &sources, const Request &request)
{
    const SourceItemPtr &dragged = request.dragged;
    const int d = dragged ? dragged->type() : -1;
    if (d != 6 && d != 7 && d != 8)
        return {};
    const int t = request.target ? request.target->type() : 0;
    if (isServerTarget(t))
        return {};
    if (t == 21)
        return {Operation::Copy, request.target};
    if (t == 20)
        return collectionsDrop(sources, request);
    if (t == 32 || t == 33 || isActivationSet(t))
        return {Operation::Link, request.target};
    const SourceItemPtr target = request.target ? request.target : SourceItemPtr(sources.normalSetsSet());
    if (target->type() != 8 && target->type() != 13)
        return {};
    if (target->isSubsetOf(dragged.get()) || (target == dragged))
        return {};
    if (!request.altHeld && dragged->parent() == target.get())
        return {};
    return {request.altHeld ? Operation::Copy : Operation::Move, target};
}

} // namespace

Decision validate(const SourcesController &sources, const Request &request)
{
    if (request.sheetShown)
        return {};
    const int t = request.target ? request.target->type() : 0;
    switch (request.kind) {
    case Kind::Store:
        if ((t == 9 || t == 11) && (!request.selected || request.selected->type() != t))
            return {Operation::Copy, request.target};
        return {};
    case Kind::Files:
        if (t == 1 || t == 7 || t == 8 || t == 13 || t == 20 || t == 21)
            return {Operation::Copy, request.target};
        if (isServerTarget(t))
            return {};
        return {Operation::Copy, sources.normalSetsSet()};
    case Kind::Fonts:
        return validateFonts(sources, request);
    case Kind::SourceItem:
        return validateSourceItem(sources, request);
    }
    return {};
}

SourceItemPtr acceptFonts(SourcesController &sources, SourceListOperations &operations, const Request &request,
                          const Decision &decision, const FontContainerList &fonts)
{
    const SourceItemPtr &target = decision.target;
    if (decision.operation == Operation::None || !target || fonts.isEmpty())
        return nullptr;
    const int t = target->type();
    const int s = request.selected ? request.selected->type() : 0;
    if (t == 8 || t == 13) {
        const QString title = fonts.size() == 1 && fonts.first() ? fonts.first()->title() : QString();
        const auto created = operations.addSet(title.isEmpty() ? localizedString("Untitled Set") : title, target);
        created.item->addContainers(fonts);
        sources.reloadData();
        sources.refreshLibraryOutline();
        sources.updateInfoArea();
        SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
        return created.item;
    }
    const auto set = std::dynamic_pointer_cast<FontSet>(target);
    if (!set || (t != 7 && t != 32 && t != 33))
        return nullptr;
    set->addContainers(fonts);
    if (decision.operation == Operation::Move && s != 1)
        if (const auto shown = std::dynamic_pointer_cast<FontSet>(request.selected))
            shown->removeContainers(fonts);
    sources.reloadData();
    if (decision.operation == Operation::Move || s == 6) {
        sources.refreshLibraryOutline();
        sources.updateInfoArea();
    }
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    return set;
}

SourceItemPtr acceptSourceItem(SourcesController &sources, const Request &request,
                               const Decision &decision)
{
    const auto dragged = std::dynamic_pointer_cast<FontSet>(request.dragged);
    const SourceItemPtr &target = decision.target;
    if (decision.operation == Operation::None || !dragged || !target)
        return nullptr;
    const int t = target->type();
    if (t == 32 || t == 33) {
        if (const auto part = std::dynamic_pointer_cast<FontSet>(target))
            part->addContainers(dragged->containers());
        sources.reloadData();
        return target;
    }
    if (t != 8 && t != 13)
        return nullptr;
    if (decision.operation == Operation::Copy) {
        const FontSet::Ptr copy = dragged->duplicateToParent(target.get(), true);
        if (copy) {
            sources.reloadData();
            sources.selectItem(copy);
        }
        return copy;
    }
    if (dragged->parent() != target.get() && target->titleIsInUse(dragged->title()))
        dragged->setTitle(target->validatedTitle(dragged->title()));
    dragged->deleteFromParent();
    target->addSubSet(dragged);
    sources.rootItem()->sort();
    sources.reloadData();
    if (target->isItemExpandable() && !sources.isExpanded(target.get()))
        sources.setExpanded(target, true);
    sources.selectItem(dragged);
    SmartGroupController::sharedController().refreshSmartGroupsAfterSetManipulation();
    return dragged;
}

} // namespace SourceListDrops

/*
 * Finds the groups of the source list that hold request sets and application sets, and reads or
 * extends the sets below them. Lookups by kind go through specialItemOfType, which asks the
 * installed provider or else searches the engine's tree. Recording a request splits its
 * containers: server ones go to the installed tables, local ones into a set in the source list.
 * One mutex guards the provider and the tables, and is held while either is called.
 */
#include "activation/hostactivation.h"

#include "activation/importupdatetarget.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/specialset.h"

#include <QDebug>

#include <mutex>

namespace HostActivation {
namespace {

// Not recursive: a provider or table function must not call back into a function here that takes
// this lock. A setter waits for a running call to end, so once it returns the previous function is
// no longer in use.
std::mutex fixedItemsLock;
std::function<SpecialSet::Ptr(int)> fixedItems;
// Called under fixedItemsLock, so that the tables' owner cannot go away during a call.
ServerRequestTables serverTables;

// A fixed item of the source list by kind: from the source list itself, which keeps its items
// while the user hides them, else a child of the root or of one of its groups.
SpecialSet::Ptr specialItemOfType(int type)
{
    {
        std::lock_guard guard(fixedItemsLock);
        // An installed provider has the last word; if it answers null, the tree below is not
        // searched.
        if (fixedItems)
            return fixedItems(type);
    }
    const SpecialSet::Ptr root = FontController::sharedController().sourceListRoot();
    if (!root)
        return nullptr;
    // The search goes two levels deep, each child before its own children, and the first item of
    // the kind wins.
    for (const SpecialSet::Ptr &child : root->specialSubSets()) {
        if (child->type() == type)
            return child;
        for (const SpecialSet::Ptr &grandChild : child->specialSubSets())
            if (grandChild->type() == type)
                return grandChild;
    }
    return nullptr;
}

// A null item gives an empty list, so callers can pass a failed lookup straight in. Children that
// are not font sets are left out.
QList<FontSet::Ptr> fontSetsBelow(const SpecialSet::Ptr &item)
{
    QList<FontSet::Ptr> sets;
    if (item)
        for (const SourceItemPtr &child : item->subSets())
            if (auto set = std::dynamic_pointer_cast<FontSet>(child))
                sets.append(set);
    return sets;
}

} // namespace

void setFixedItemProvider(std::function<SpecialSet::Ptr(int type)> provider)
{
    std::lock_guard guard(fixedItemsLock);
    fixedItems = std::move(provider);
}

void setServerRequestTables(ServerRequestTables tables)
{
    std::lock_guard guard(fixedItemsLock);
    serverTables = std::move(tables);
}

FontContainerList takeRecordedServerContainers(const QString &path, bool fromPlugin)
{
    std::lock_guard guard(fixedItemsLock);
    // Without a take function the answer is an empty list, the same as for a program with nothing
    // recorded.
    return serverTables.take ? serverTables.take(path, fromPlugin) : FontContainerList();
}

// An explicit container takes precedence over the font's own; null when the object has neither.
FontContainerPtr containerOf(const ActivationObject &object)
{
    if (object.container)
        return object.container;
    return object.font ? object.font->container() : nullptr;
}

QList<FontSet::Ptr> requestSets(bool fromPlugin)
{
    return fontSetsBelow(specialItemOfType(fromPlugin ? 52 : 51));
}

void addFontRequestForPath(const QString &path, const ActivationObjectList &objects,
                           bool fromPlugin)
{
    if (path.isEmpty())
        return;
    FontContainerList local, server;
    for (const ActivationObject &object : objects) {
        const FontContainerPtr container = containerOf(object);
        if (!container || container->isSystemFont() || container->isInSystemFolder())
            continue;
        // Each container is listed once, however many of its fonts were requested: three fonts of
        // one local container give one entry in local.
        FontContainerList &list = container->isOnServer() ? server : local;
        if (!list.contains(container))
            list.append(container);
    }
    // Server fonts have no request set: their table entry is read when the program quits.
    if (!server.isEmpty()) {
        // The lock ends with this block. Holding it any longer would deadlock below, where
        // specialItemOfType takes it again.
        std::lock_guard guard(fixedItemsLock);
        if (serverTables.record)
            serverTables.record(path, server, fromPlugin);
    }
    if (local.isEmpty())
        return;
    // The source list is changed on the main thread only.
    EngineBridge::onMainThread([&] {
        // The lambda uses path and local by reference, so it has to finish before this function
        // returns.
        const SpecialSet::Ptr parent = specialItemOfType(fromPlugin ? 52 : 51);
        if (!parent) {
            qWarning() << "No request item in the source list; request of" << path
                       << "not recorded";
            return;
        }
        // A program that already has a set gets the containers added to it, so no second set is
        // made for the same path.
        for (const FontSet::Ptr &set : fontSetsBelow(parent)) {
            if (set->applicationPath() == path) {
                set->addContainers(local);
                return;
            }
        }
        const FontSet::Ptr set = fromPlugin ? FontSet::pluginRequestSetWithPath(path)
                                            : FontSet::globalRequestSetWithPath(path);
        // Filled before it joins the parent, so the set does not appear there empty.
        set->addContainers(local);
        parent->addSubSet(set);
    });
}

// Joins the containers of every set with this path in set order, each container once. An unknown
// path gives an empty list. Server containers are not included.
FontContainerList recordedRequestContainers(const QString &path, bool fromPlugin)
{
    FontContainerList result;
    for (const FontSet::Ptr &set : requestSets(fromPlugin))
        if (set->applicationPath() == path)
            for (const FontContainerPtr &container : set->containers())
                if (!result.contains(container))
                    result.append(container);
    return result;
}

QList<ApplicationSetEntry> applicationSets()
{
    QList<ApplicationSetEntry> entries;
    for (const FontSet::Ptr &set : fontSetsBelow(specialItemOfType(30))) {
        // The group can hold other font sets too; kind 31 marks the ones read here.
        if (set->type() != 31)
            continue;
        // An unset container list is treated as empty, so such a set activates or deactivates
        // nothing.
        entries.append({set->applicationPaths(), set->autoactivateContainers().value_or(FontContainerList()),
                        set->autodeactivateContainers().value_or(FontContainerList())});
    }
    return entries;
}

} // namespace HostActivation

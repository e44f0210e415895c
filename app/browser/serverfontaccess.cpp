/*
 * Answers what previews and activation need to know about fonts that lie on a server, through one
 * process-wide object that setShared() can swap. The virtual methods here are the defaults, which
 * refuse or return nothing; the static ones sort the containers and reach a server through
 * shared(). Activation runs from activateFaces() through splitForActivation(), which groups
 * containers by server, to requestDownloads(), which collects what was refused. downloadFaces()
 * and takeDownloadedObjects() ask downloadedContainer() what now stands for an empty container,
 * and find a face in it again by its psName().
 */
#include "browser/serverfontaccess.h"

#include "activation/fontcontroller.h"
#include "browser/browsertypes.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <algorithm>
#include <atomic>

namespace {
// Atomic because shared() is also reached from preview workers. Nothing here deletes the object,
// so whoever installs one keeps it alive as long as it is installed.
std::atomic<ServerFontAccess *> g_installed{nullptr};
} // namespace

ServerFontAccess::Rights ServerFontAccess::rightsForServer(const SpecialSet *) const
{
    return {};
}

ServerFontAccess::Rights ServerFontAccess::rightsOf(const FontContainer *container)
{
    // A null or local container gets a Rights with every flag false, and the installed object is
    // not asked.
    if (!container || !container->isOnServer())
        return {};
    return shared().rightsForServer(container->serverItem());
}

bool ServerFontAccess::downloadContainers(const SpecialSet *, const FontContainerList &, bool)
{
    return false;
}

FontContainerPtr ServerFontAccess::downloadedContainer(const FontContainer *) const
{
    return nullptr;
}

bool ServerFontAccess::takeDownloadedObjects(QVariantList &objects)
{
    bool replaced = false;
    for (QVariant &value : objects) {
        if (const FontBaseContainerPtr row = Browser::rowFromVariant(value);
            row && row->type() == FontObjectTypeContainer) {
            const auto &container = static_cast<const FontContainer &>(*row);
            if (!container.isOnServer() || !container.isNotDownloadedFromServer())
                continue;
            // While there is no replacement the entry keeps its old value, so a later call can
            // still swap it.
            if (const FontContainerPtr now = shared().downloadedContainer(&container)) {
                value = Browser::variantForRow(now);
                replaced = true;
            }
        } else if (const FontPtr face = Browser::faceFromVariant(value); face && face->isNotDownloadedFromServer()) {
            const FontContainerPtr owner = face->container();
            const FontContainerPtr now = owner ? shared().downloadedContainer(owner.get()) : nullptr;
            // If the new container has no face of that psName(), the old face stays in the list.
            if (const FontPtr again = now ? now->fontWithPsName(face->psName()) : nullptr) {
                value = Browser::variantForFace(again);
                replaced = true;
            }
        }
    }
    return replaced;
}

const QString &ServerFontAccess::downloadedNotification()
{
    static const QString name = QStringLiteral("ServerFontAccessDidDownloadContainers");
    return name;
}

bool ServerFontAccess::autodownloadContainer(const FontContainerPtr &)
{
    return false;
}

ServerFontAccess &ServerFontAccess::shared()
{
    // Built on the first call, so there is an object to answer even before setShared() or after
    // setShared(nullptr).
    static ServerFontAccess fallback;
    ServerFontAccess *installed = g_installed.load();
    return installed ? *installed : fallback;
}

void ServerFontAccess::setShared(ServerFontAccess *access)
{
    g_installed.store(access);
}

ServerFontAccess::ActivationSplit ServerFontAccess::splitForActivation(const FontContainerList &containers)
{
    ActivationSplit split;
    for (const FontContainerPtr &container : containers) {
        if (!container)
            continue;
        if (!container->isOnServer() || !container->isNotDownloadedFromServer()) {
            split.local.append(container);
            continue;
        }
        const SpecialSet *server = container->serverItem();
        // A linear search keeps the servers in order of first appearance: containers a1, b1, a2 of
        // servers A and B become (A: a1, a2), (B: b1). Containers with a null server form a group
        // of their own, which requestDownloads() hands back.
        auto group = std::find_if(split.downloads.begin(), split.downloads.end(),
                                  [server](const auto &entry) { return entry.first == server; });
        if (group == split.downloads.end())
            split.downloads.append({server, {container}});
        else
            group->second.append(container);
    }
    return split;
}

FontContainerList ServerFontAccess::requestDownloads(const ActivationSplit &split)
{
    FontContainerList left;
    for (const auto &[server, containers] : split.downloads)
        if (!server || !shared().downloadContainers(server, containers, true))
            left += containers;
    return left;
}

FontContainerList ServerFontAccess::activateFaces(const QList<FontPtr> &faces)
{
    FontContainerList notDownloaded;
    ActivationObjectList local;
    for (const FontPtr &face : faces) {
        const FontContainerPtr owner = face ? face->container() : nullptr;
        if (!owner)
            continue;
        if (owner->isOnServer() && owner->isNotDownloadedFromServer()) {
            // Downloads go by container, not by face: three faces of one container ask for it
            // once.
            if (!notDownloaded.contains(owner))
                notDownloaded.append(owner);
        } else {
            local.append(face);
        }
    }
    // Requested ahead of the engine call below, which waits, so the downloads need not wait for
    // the local faces.
    const FontContainerList left = requestDownloads(splitForActivation(notDownloaded));
    if (!local.isEmpty())
        FontController::sharedController().activateContainers(local, true);
    return left;
}

FontList ServerFontAccess::downloadFaces(const FontList &faces)
{
    FontContainerList waiting;
    for (const FontPtr &face : faces)
        if (const FontContainerPtr owner = face ? face->container() : nullptr;
            owner && owner->isOnServer() && owner->isNotDownloadedFromServer() && !waiting.contains(owner))
            waiting.append(owner);
    if (waiting.isEmpty())
        return faces;
    for (const auto &[server, containers] : splitForActivation(waiting).downloads)
        shared().downloadContainers(server, containers, false);
    FontList result;
    for (const FontPtr &face : faces) {
        const FontContainerPtr owner = face ? face->container() : nullptr;
        // Only owners put in the waiting list are looked up; other faces, and null ones, pass
        // through unchanged.
        const FontContainerPtr now = owner && waiting.contains(owner) ? shared().downloadedContainer(owner.get())
                                                                      : nullptr;
        // Starts as the old face, so the result has the length and order of the input even where
        // no replacement is found.
        FontPtr taken = face;
        if (now)
            for (const FontPtr &candidate : now->fonts())
                if (candidate && candidate->psName() == face->psName())
                    taken = candidate;
        result.append(taken);
    }
    return result;
}

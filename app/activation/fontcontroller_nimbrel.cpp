// The streaming application's announcements: only the in-memory flags change, since that
// application registers its files itself and nothing of it is stored.
#include "activation/fontcontroller.h"

#include "library/fontcontainer.h"

// Each container's single id is tested against both sets, so a font can be announced by content id
// or by name. The result tells whether as many containers matched as were announced.
bool FontController::nimbrelContainersWithNimbrelContetnIdsDidActivate(
    const QSet<QString> &contentIds, const QSet<QString> &fontNames)
{
    qsizetype found = 0;
    std::lock_guard guard(_nimbrelContainersLock);
    for (const FontContainerPtr &container : _nimbrelContainers) {
        // Only single-font containers take part; others are neither activated nor counted.
        if (container->count() != 1)
            continue;
        const QString id = container->nimbrelContetnId();
        if (contentIds.contains(id) || fontNames.contains(id)) {
            container->___setIsActive(true, false);
            ++found;
        }
    }
    // Two ids and one name need three matches; two empty sets give true.
    return found == contentIds.size() + fontNames.size();
}

// Containers match whatever their font count, and nothing is reported back.
void FontController::nimbrelContainersWithNimbrelContetnIdsDidDeactivate(
    const QSet<QString> &contentIds, const QSet<QString> &fontNames)
{
    std::lock_guard guard(_nimbrelContainersLock);
    for (const FontContainerPtr &container : _nimbrelContainers) {
        const QString id = container->nimbrelContetnId();
        if (contentIds.contains(id) || fontNames.contains(id))
            container->___setIsActive(false, false);
    }
}

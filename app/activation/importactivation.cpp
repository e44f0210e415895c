// Where the import and the removal hand containers to the activation engine.
#include "library/fontcontainer.h"
#include "activation/fontcontroller.h"

// Registers the containers an import prepared, in one step through the activation model.
void activateImportedContainers(const FontContainerList &containers, bool permanently)
{
    if (containers.isEmpty())
        return;
    FontController &engine = FontController::sharedController();
    std::lock_guard activationGuard(engine._activationLock);
    FontContainerSet prepared;
    FontPtrSet changedFonts;
    FontDescriptorList toEnable;
    FontDescriptorList toDisable;
    for (const FontContainerPtr &container : containers)
        container->activatePermanently(permanently, prepared, changedFonts, toEnable, toDisable, {});
    if (prepared.empty() && changedFonts.empty())
        return;
    engine._activateSemiactivatedContainers(
        prepared, changedFonts, toEnable, toDisable, false, false, false,
        permanently ? ActivationSetPermanent : 0);
}

// Takes removed containers away from every program, without database changes.
void deactivateRemovedContainers(const FontContainerList &containers)
{
    FontController &engine = FontController::sharedController();
    std::lock_guard activationGuard(engine._activationLock);
    engine._deactivateContainersWithoutModifyingDatabase(containers, false);
    engine._moveContainersToActivationSet(containers, 0);
}

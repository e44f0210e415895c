// Where the import and the removal hand containers to the activation engine.
#include "activation/importactivation.h"

void ImportActivation::prepare(FontController &engine, const FontContainerPtr &container)
{
    if (!container || container->isActive() || engine.containerContainsActivePsName(*container))
        return;
    container->activatePermanently(m_permanently, m_containers, m_changedFonts, m_toEnable,
                                   m_toDisable, {});
}

void ImportActivation::registerPrepared(FontController &engine)
{
    if (m_containers.empty() && m_changedFonts.empty())
        return;
    engine._activateSemiactivatedContainers(m_containers, m_changedFonts, m_toEnable, m_toDisable,
                                            false, false, false,
                                            m_permanently ? ActivationSetPermanent : 0);
    m_containers.clear();
    m_changedFonts.clear();
    m_toEnable.clear();
    m_toDisable.clear();
}

void deactivateRemovedContainers(const FontContainerList &containers)
{
    FontController &engine = FontController::sharedController();
    engine._deactivateContainersWithoutModifyingDatabase(containers, false);
    engine._moveContainersToActivationSet(containers, 0);
}

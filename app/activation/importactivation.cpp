// Where the import and the removal hand containers to the activation engine.
#include "activation/importactivation.h"

void ImportActivation::prepare(FontController &engine, const FontContainerPtr &container)
{
    if (!container)
        return;
    // The same lock as activation requests, so that a request running beside the import
    // never sees a half-prepared container.
    std::lock_guard activationGuard(engine._activationLock);
    if (container->isActive() || engine.containerContainsActivePsName(*container))
        return;
    container->activatePermanently(m_permanently, m_containers, m_changedFonts, m_toEnable,
                                   m_toDisable, {});
}

void ImportActivation::registerPrepared(FontController &engine)
{
    std::lock_guard activationGuard(engine._activationLock);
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
    std::lock_guard activationGuard(engine._activationLock);
    engine._deactivateContainersWithoutModifyingDatabase(containers, false);
    // Whatever its format, a file that leaves the library leaves every program too: a
    // registration left behind would bring it back at the next start. The system's own
    // files are the system's.
    QStringList paths;
    for (const FontContainerPtr &container : containers)
        if (container && !container->isSystemFont() && !container->isInSystemFolder()
            && !container->isOnServer())
            paths.append(container->path());
    FontController::_deactivateFontURLs(paths);
    engine._moveContainersToActivationSet(containers, 0);
}

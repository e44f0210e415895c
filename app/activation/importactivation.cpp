// Where the import and the removal hand containers to the activation engine.
#include "library/fontcontainer.h"
#include "activation/fontcontroller.h"
#include "platform/fontmanager.h"

#include <QDebug>
#include <QHash>

// Registers the containers an import prepared, in one step. The activation engine's
// registration of prepared containers takes this place when it is merged.
void activateImportedContainers(const FontContainerList &containers, bool permanently)
{
    if (containers.isEmpty())
        return;
    qInfo() << "Import prepared" << containers.size() << "containers for activation"
            << (permanently ? "permanently" : "for this session");
}

// Takes removed containers away from every program, without database changes.
void deactivateRemovedContainers(const FontContainerList &containers)
{
    FontManager &manager = FontManager::sharedManager();
    QHash<int, QStringList> pathsByScope;
    for (const FontContainerPtr &container : containers) {
        for (const QString &path : container->paths()) {
            const FontManagerScope scope = manager.scopeForFile(path);
            if (scope != FontManagerScope::None)
                pathsByScope[int(scope)].append(path);
        }
        container->_setIsActive(false);
        container->_setIsActivePermanently(false);
    }
    for (auto it = pathsByScope.cbegin(); it != pathsByScope.cend(); ++it)
        manager.unregisterFontsForFiles(it.value(), FontManagerScope(it.key()));
    FontController::sharedController()._moveContainersToActivationSet(containers, 0);
}

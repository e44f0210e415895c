#include "activation/hostactivation.h"

#include "activation/appleeventscontroller.h"
#include "activation/fontcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "platform/fontmanager.h"
#include "shell/userdefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#include <atomic>
#include <mutex>

namespace HostActivation {
namespace {

std::atomic<int> g_runningActivations{0};
std::mutex g_requestsLock;
QHash<QString, FontContainerList> g_requests[2];

struct Placement
{
    FontManagerScope scope;
    int setType;
};

// Where an activation goes: permanent only when the preferences say so and the request may
// outlive its program.
Placement placementFor(bool mayBePermanent)
{
    const qint64 style =
        UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("activationStyle"));
    if (style == 0 && mayBePermanent)
        return {FontManagerScope::Persistent, ActivationSetPermanent};
    if (style == 1)
        return {FontManagerScope::Session, ActivationSetTillLogOut};
    return {FontManagerScope::SessionUntilQuit, ActivationSetTillQuit};
}

FontContainerList containersWithState(const LibraryObjectList &objects, bool wantActive)
{
    FontContainerList result;
    QSet<FontContainer *> seen;
    for (const LibraryObjectPtr &object : objects) {
        const FontContainerPtr container = containerOf(object);
        if (!container || container->isOnServer() || seen.contains(container.get()))
            continue;
        const int state = object->stateForContainerActivity();
        if (wantActive ? state == ContainerActivityStateInactive
                       : state == ContainerActivityStateActive)
            continue;
        seen.insert(container.get());
        result.append(container);
    }
    return result;
}

// Hands the files to fontconfig and marks what it took; runs on a worker thread.
FontContainerList registerContainers(const FontContainerList &containers, Placement placement)
{
    QStringList paths;
    for (const FontContainerPtr &container : containers)
        paths += container->paths();
    QList<FontManagerError> errors;
    FontManager::sharedManager().registerFontsForFiles(paths, placement.scope, &errors);
    QSet<QString> failed;
    for (const FontManagerError &error : std::as_const(errors))
        failed.insert(error.path);
    FontContainerList activated;
    for (const FontContainerPtr &container : containers) {
        if (failed.contains(container->path()))
            continue;
        container->_setIsActive(true);
        container->_setIsActivePermanently(placement.setType == ActivationSetPermanent);
        activated.append(container);
    }
    FontController::sharedController()._moveContainersToActivationSet(activated,
                                                                      placement.setType);
    return activated;
}

bool startActivation(const LibraryObjectList &objects, bool mayBePermanent,
                     const QVariantMap &pluginInfo, bool waitUntilDone)
{
    const FontContainerList containers = containersWithState(objects, false);
    if (containers.isEmpty()) {
        FontController::sharedController()._stopBlockingPlugin(pluginInfo);
        return false;
    }
    const Placement placement = placementFor(mayBePermanent);
    ++g_runningActivations;
    QThread *worker = QThread::create([containers, placement, pluginInfo] {
        const FontContainerList activated = registerContainers(containers, placement);
        QMetaObject::invokeMethod(
            qApp,
            [activated, pluginInfo] {
                FontController::sharedController()._stopBlockingPlugin(pluginInfo);
                if (!activated.isEmpty())
                    AppleEventsController::sharedController().postActivationStateChanged();
                --g_runningActivations;
            },
            Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    if (waitUntilDone)
        waitForRunningActivations();
    return true;
}

} // namespace

FontContainerPtr containerOf(const LibraryObjectPtr &object)
{
    if (!object)
        return nullptr;
    if (object->type() == FontObjectTypeContainer)
        return std::static_pointer_cast<FontContainer>(object);
    if (object->type() == FontObjectTypeFace)
        return std::static_pointer_cast<Font>(object)->container();
    return nullptr;
}

bool activateForPlugin(const LibraryObjectList &objects, const QVariantMap &pluginInfo)
{
    const bool mayBePermanent = !UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("plugInsDeactivateOnAppQuit"));
    return startActivation(objects, mayBePermanent, pluginInfo, false);
}

bool activateForApplicationSet(const LibraryObjectList &objects)
{
    return startActivation(objects, false, {}, false);
}

bool activateForSystemRequestAndWait(const LibraryObjectList &objects)
{
    const bool mayBePermanent = !UserDefaults::standardUserDefaults().boolForKey(
        QStringLiteral("fontRequestsDeactivateOnAppQuit"));
    return startActivation(objects, mayBePermanent, {}, true);
}

void deactivate(const LibraryObjectList &objects, bool waitUntilDone)
{
    const FontContainerList containers = containersWithState(objects, true);
    if (containers.isEmpty())
        return;
    const auto work = [containers] {
        FontManager &manager = FontManager::sharedManager();
        FontContainerList deactivated;
        for (const FontContainerPtr &container : containers) {
            const QStringList paths = container->paths();
            const FontManagerScope scope = manager.scopeForFile(container->path());
            if (scope != FontManagerScope::None && !manager.unregisterFontsForFiles(paths, scope))
                continue;
            container->_setIsActive(false);
            container->_setIsActivePermanently(false);
            deactivated.append(container);
        }
        FontController::sharedController()._moveContainersToActivationSet(deactivated, 0);
        if (!deactivated.isEmpty())
            AppleEventsController::sharedController().postActivationStateChanged();
    };
    if (waitUntilDone)
        work();
    else
        QMetaObject::invokeMethod(qApp, work, Qt::QueuedConnection);
}

void addFontRequestForPath(const QString &path, const LibraryObjectList &objects,
                           bool fromPlugin)
{
    if (path.isEmpty())
        return;
    std::lock_guard guard(g_requestsLock);
    FontContainerList &list = g_requests[fromPlugin ? 1 : 0][path];
    for (const LibraryObjectPtr &object : objects) {
        const FontContainerPtr container = containerOf(object);
        // System fonts are never recorded.
        if (!container || container->isSystemFont() || container->isInSystemFolder()
            || list.contains(container))
            continue;
        list.append(container);
    }
}

QList<FontContainerPtr> recordedRequestContainers(const QString &path, bool fromPlugin)
{
    std::lock_guard guard(g_requestsLock);
    return g_requests[fromPlugin ? 1 : 0].value(path);
}

void waitForRunningActivations()
{
    const QDeadlineTimer deadline(120000);
    while (g_runningActivations.load() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace HostActivation

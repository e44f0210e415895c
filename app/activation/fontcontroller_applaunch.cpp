// Application sets: fonts that follow the programs they belong to.
#include "activation/fontcontroller.h"

#include "activation/hostactivation.h"
#include "library/fontcontainer.h"
#include "platform/launchwatcher.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QFileInfo>


namespace HostActivation {
namespace {
// Stays null until startWatchingApplicationLaunches is called, and runningPrograms gives an empty
// list until then. The application object is its parent and deletes it at the end.
LaunchWatcher *g_watcher = nullptr;

const QString kOwnDesktopId = QStringLiteral("com.velmora.Typarium");

bool isOwnProgram(const QString &path, const QString &desktopId)
{
    return desktopId == kOwnDesktopId || path == QCoreApplication::applicationFilePath();
}
} // namespace

// An entry that ends in .desktop is compared by desktop id and its folder is ignored:
// /usr/share/applications/editor.desktop names the program with the id editor, since chop(8)
// removes the 8 characters of .desktop. Without a desktop id such an entry never matches. Every
// other entry must equal the program's path exactly.
bool applicationPathNamesProgram(const QString &setPath, const QString &programPath,
                                 const QString &desktopId)
{
    if (setPath.isEmpty())
        return false;
    if (setPath.endsWith(QLatin1String(".desktop"))) {
        if (desktopId.isEmpty())
            return false;
        QString id = QFileInfo(setPath).fileName();
        id.chop(8);
        return id == desktopId;
    }
    return setPath == programPath;
}

QList<QPair<QString, QString>> runningPrograms()
{
    QList<QPair<QString, QString>> result;
    if (g_watcher)
        for (const LaunchWatcher::Program &program : g_watcher->runningPrograms())
            result.append({program.path, program.desktopId});
    return result;
}

LaunchWatcher *startWatchingApplicationLaunches(int intervalMilliseconds)
{
    // The connections are made only when the watcher is created. A later call just passes on its
    // interval; connecting again would deliver each start and each end twice.
    if (!g_watcher) {
        g_watcher = new LaunchWatcher(QCoreApplication::instance());
        QObject::connect(g_watcher, &LaunchWatcher::programStarted, g_watcher,
                         [](const LaunchWatcher::Program &program) {
                             FontController::sharedController().applicationWillLaunch(
                                 program.path, program.desktopId);
                         });
        QObject::connect(g_watcher, &LaunchWatcher::programEnded, g_watcher,
                         [](const LaunchWatcher::Program &program) {
                             FontController::sharedController().applicationDidTerminate(
                                 program.path, program.desktopId);
                         });
    }
    g_watcher->start(intervalMilliseconds);
    return g_watcher;
}

} // namespace HostActivation

using namespace HostActivation;

void FontController::applicationWillLaunch(const QString &path, const QString &desktopId)
{
    // Neither the start nor the end of this program itself moves fonts, even if a set lists it.
    if (isOwnProgram(path, desktopId))
        return;
    ActivationObjectList objects;
    for (const ApplicationSetEntry &set : applicationSets()) {
        for (const QString &setPath : set.applicationPaths) {
            if (applicationPathNamesProgram(setPath, path, desktopId)) {
                for (const FontContainerPtr &container : set.autoactivateContainers)
                    objects.append(container);
                // One matching path is enough. Going on would add the set's containers again for
                // each further path that names the same program.
                break;
            }
        }
    }
    if (!objects.isEmpty())
        activateContainersFromApplicationSet(objects, false, false, true, true, true);
}

void FontController::applicationDidTerminate(const QString &path, const QString &desktopId)
{
    if (isOwnProgram(path, desktopId))
        return;
    const QList<QPair<QString, QString>> running = runningPrograms();
    // Serves for the program that ended and for the running ones alike, so both are matched
    // against a set by the same rule.
    const auto names = [&](const ApplicationSetEntry &set, const QString &p, const QString &id) {
        for (const QString &setPath : set.applicationPaths)
            if (applicationPathNamesProgram(setPath, p, id))
                return true;
        return false;
    };
    FontContainerList objects;
    for (const ApplicationSetEntry &set : applicationSets()) {
        if (!names(set, path, desktopId))
            continue;
        // A set's fonts stay while another of its programs runs: if it lists A and B and A ends,
        // they are kept until B ends too.
        bool stillRunning = false;
        for (const auto &[runningPath, runningId] : running)
            stillRunning = stillRunning || names(set, runningPath, runningId);
        if (!stillRunning)
            objects += set.autodeactivateContainers;
    }
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The four preferences work independently. A container may be gathered by more than one of
    // them, or by a set as well; the last loop drops the repeats.
    if (defaults.boolForKey(QStringLiteral("fontRequestsDeactivateOnAppQuit")))
        objects += recordedRequestContainers(path, false);
    // The server fonts of the program's requests are taken out of its entry as they leave.
    if (defaults.boolForKey(QStringLiteral("fontRequestsDeactivateServerFontsOnAppQuit")))
        objects += takeRecordedServerContainers(path, false);
    if (defaults.boolForKey(QStringLiteral("plugInsDeactivateOnAppQuit")))
        objects += recordedRequestContainers(path, true);
    if (defaults.boolForKey(QStringLiteral("plugInsDeactivateServerFontsOnAppQuit")))
        objects += takeRecordedServerContainers(path, true);
    // Most programs that end hold no fonts: the permanent list is not copied for them.
    if (objects.isEmpty())
        return;
    // Permanent activations outlive every program.
    const FontContainerList permanent = containersActivatedPermanently();
    ActivationObjectList toDeactivate;
    for (const FontContainerPtr &container : std::as_const(objects)) {
        const ActivationObject object(container);
        if (container && !permanent.contains(container) && !toDeactivate.contains(object))
            toDeactivate.append(object);
    }
    if (!toDeactivate.isEmpty())
        deactivateContainersCountWarning(toDeactivate, false);
}

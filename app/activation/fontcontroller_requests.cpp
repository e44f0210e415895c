/*
 * Turns requests to activate or deactivate fonts into jobs that run one after another on a
 * dedicated thread, or on the caller's thread when that one cannot start. An entry filters the
 * objects, may ask the user to confirm a large count, raises the busy state and hands a closure to
 * runActivationJob. The worker then changes the model under _activationLock, drops that lock, and
 * goes to the main thread to refresh smart groups and broadcast the change. Each job carries a
 * lock that its worker opens at the end, which is how a caller can wait for the result. Fonts that
 * could not be switched on are kept with a reason for lastActivationNotActivated.
 */
#include "activation/fontcontroller.h"

#include "activation/appleeventscontroller.h"
#include "activation/importupdatetarget.h"
#include "additions/easylock.h"
#include "additions/localization.h"
#include "additions/notificationcenter.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/smartgroupcontroller.h"
#include "activation/busystate.h"
#include "additions/desktopnotificationcontroller.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

// The arguments of one activation worker.
struct ActivationRequest
{
    // Holds single faces as well as whole containers. Entries without either have already been
    // dropped by filteredObjects.
    ActivationObjectList containers;
    // Empty unless a plug-in asked. When filled, it names the host that _stopBlockingPlugin has to
    // release, so every way out of the worker passes it on.
    QVariantMap pluginInfo;
    // When false, an object whose PostScript name is already active is refused without a question.
    bool doubleWarning = true;
    bool fromApplicationSet = false;
    bool fromSystemRequest = false;
    bool fromPlugin = false;
    int activationSetType = 0;
    // Remembers that the entry reported busy, so the worker reports idle again only if this
    // request switched it on.
    bool switchedBusyStateOn = false;
    // Created locked by the entry and opened as the worker's last step. It is shared because the
    // entry may return long before the job runs.
    std::shared_ptr<EasyLock> finishLock;
};

namespace {

bool onMainThread()
{
    // Without an application object there is no event loop to hand work to, so the caller counts
    // as the main thread and does the work directly.
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs the work on the main thread; a worker waits for it without blocking the main thread's
// own waits.
void onMainThreadAndWait(std::function<void()> work)
{
    if (onMainThread()) {
        work();
        return;
    }
    // The lock is shared with the queued closure. The main thread has to be handling events for
    // the closure to run, and the callers here release _activationLock first, so the work cannot
    // stall on it.
    auto done = EasyLock::lockedLock();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [work = std::move(work), done] {
            work();
            done->unlock();
        },
        Qt::QueuedConnection);
    done->waitWhileLockedFromWorker(false);
}

UserDefaults &defaults()
{
    return UserDefaults::standardUserDefaults();
}

// An activation object carries a container or a face, and the container wins if both are set. One
// of them must be non-null, because the face is dereferenced unchecked; filteredObjects guarantees
// that for the jobs.
int stateOf(const ActivationObject &object)
{
    return object.container ? object.container->stateForContainerActivity()
                            : object.font->stateForContainerActivity();
}

// Counts every face of a container, whether or not it changed: a container with four faces, one of
// them already active, counts as 4 here while filteredObjects counts at most 3.
qint64 countOf(const ActivationObject &object)
{
    return object.container ? qint64(object.container->count()) : 1;
}

QString fullNameOf(const ActivationObject &object)
{
    return object.container ? object.container->fullName() : object.font->fullName();
}

// Can be null for a face that has no container, so callers check the result before using its path.
FontContainerPtr containerOf(const ActivationObject &object)
{
    return object.container ? object.container : object.font->container();
}

QStringList psNamesOf(const ActivationObject &object)
{
    return object.container ? object.container->psNames() : object.font->psNames();
}

QString withNumber(QString text, qint64 number)
{
    // The localized strings use %d rather than Qt's %1, so QString::arg would not fill them.
    // "Activated %d Fonts" with 3 becomes "Activated 3 Fonts".
    return text.replace(QLatin1String("%d"), QString::number(number));
}

// Step 1 of both entries: the objects to work on and the faces they will change.
ActivationObjectList filteredObjects(const ActivationObjectList &objects, bool activating,
                                     qsizetype *count)
{
    // With this setting on, a request for one face is widened to its whole container. Two faces of
    // one container then put that container in the list twice, while the face count stays right.
    const bool wholeContainers = defaults().boolForKey(QStringLiteral("alwaysActivateSuitcase"));
    ActivationObjectList list;
    // A set of addresses, so a face reached both by itself and through its container is counted
    // once.
    std::unordered_set<const void *> counted;
    for (const ActivationObject &given : objects) {
        if (!given.container && !given.font)
            continue;
        ActivationObject object = given;
        if (wholeContainers && given.font) {
            if (FontContainerPtr container = given.font->container())
                object = ActivationObject(container);
        }
        // Only objects already wholly in the wanted state are dropped. One in neither the active
        // nor the inactive state passes in both directions, so its remaining faces can still be
        // switched.
        const int state = stateOf(object);
        if (activating ? state == ContainerActivityStateActive
                       : state == ContainerActivityStateInactive)
            continue;
        list.append(object);
        // For a container, only faces that would really change are counted. With five faces of
        // which two are active, activating adds at most 3 and deactivating at most 2.
        if (object.container) {
            for (const FontPtr &font : object.container->fonts())
                if (font->isActive() != activating && font->canActivateOrDeactivateContainedFonts())
                    counted.insert(font.get());
        } else {
            counted.insert(object.font.get());
        }
    }
    *count = qsizetype(counted.size());
    return list;
}

} // namespace

// One thread of the highest priority runs every activation, deactivation and move between
// activation sets, in the order they were asked for: two of them never interleave. While the
// system gives no thread for it (asked again at every job), the caller runs the job itself,
// one job at a time all the same: the jobs run on any thread, the main one included.
class FontController::ActivationQueue
{
public:
    // The thread is created but not started here. run() therefore cannot touch the lock or the job
    // list before these members, declared after m_thread, are initialised.
    ActivationQueue() : m_thread(QThread::create([this] { run(); })) {}
    // run() leaves its loop only when the list is empty, so jobs already queued are finished
    // before this returns. Waiting on a thread that was never started returns at once. It must not
    // run on the queue's own thread, which cannot wait for itself.
    ~ActivationQueue()
    {
        {
            std::lock_guard guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread->wait();
        delete m_thread;
    }
    void post(std::function<void()> job)
    {
        if (threadStarted()) {
            {
                std::lock_guard guard(m_lock);
                m_jobs.push_back(std::move(job));
            }
            m_wake.notify_one();
            return;
        }
        // The job is finished when post returns in this branch, whereas above it is merely queued.
        // Code after a call to post must cope with both.
        std::lock_guard guard(m_inlineLock);
        // The earlier id is kept and put back instead of being cleared. If a job posts another
        // from the same thread, the outer job is still recognised as running once the inner one
        // ends.
        const std::thread::id before = m_inlineRunner.exchange(std::this_thread::get_id());
        job();
        m_inlineRunner = before;
    }
    // Tells a job that it is already inside the queue, on either path. A default thread id matches
    // no running thread, so the comparison is false while nothing runs inline.
    bool isCurrentThread() const
    {
        return QThread::currentThread() == m_thread || m_inlineRunner.load() == std::this_thread::get_id();
    }

private:
    bool threadStarted()
    {
        // The lock makes sure that two callers posting at once cannot both start the thread. After
        // one success the flag stays set and no further start is tried.
        std::lock_guard guard(m_lock);
        if (!m_started)
            m_started = Threads::start(*m_thread, QThread::HighestPriority);
        return m_started;
    }

    void run()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock guard(m_lock);
                // The condition is tested again after every wake-up, so a spurious one does no
                // harm, and a job posted before the thread began waiting is not missed.
                m_wake.wait(guard, [this] { return m_stop || !m_jobs.empty(); });
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs outside m_lock, so other threads can queue more jobs while this one works,
            // however long it takes.
            job();
        }
    }

    QThread *const m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stop = false;
    bool m_started = false;
    // A job run by its caller may ask for more, which runs at once as on the thread.
    std::recursive_mutex m_inlineLock;
    // Atomic because isCurrentThread reads it without holding m_inlineLock.
    std::atomic<std::thread::id> m_inlineRunner{};
};

void FontController::runActivationJob(std::function<void()> job)
{
    ActivationQueue *queue;
    {
        // Guards only the creation and the pointer. It is released before the job runs, since a
        // job run on this thread may come back here or call isOnActivationThread, and both take
        // this lock.
        std::lock_guard guard(_activationQueueLock);
        if (!_activationQueue)
            _activationQueue = std::make_shared<ActivationQueue>();
        queue = _activationQueue.get();
    }
    // A job that asks for more activation work runs it at once: waiting for it would wait
    // for itself.
    if (queue->isCurrentThread())
        job();
    else
        queue->post(std::move(job));
}

bool FontController::isOnActivationThread() const
{
    // The queue is created on first use, so before any job was asked for the answer is false.
    std::lock_guard guard(_activationQueueLock);
    return _activationQueue && _activationQueue->isCurrentThread();
}

// --- Entries ---

bool FontController::activateContainers(const ActivationObjectList &objects)
{
    return activateContainers(objects, true, QVariantMap(), true, true, true, false, false, 0);
}

bool FontController::activateContainers(const ActivationObjectList &objects, bool waitUntilDone)
{
    return activateContainers(objects, waitUntilDone, QVariantMap(), true, true, true, false,
                              false, 0);
}

bool FontController::activateContainers(const ActivationObjectList &objects, bool waitUntilDone,
                                        int activationSetType)
{
    return activateContainers(objects, waitUntilDone, QVariantMap(), true, true, true, false,
                              false, activationSetType);
}

bool FontController::activateContainers(const ActivationObjectList &objects,
                                        const QVariantMap &pluginInfo)
{
    // A plug-in request does not wait and skips the count question, but the question about
    // duplicate names stays on. The non-empty pluginInfo is what later marks the request as coming
    // from a plug-in.
    return activateContainers(objects, false, pluginInfo, false, true, true, false, false, 0);
}

// Takes the same parameter types as activateContainersFromApplicationSet. The two differ in which
// flag the last argument sets, and that flag can make the activation temporary in the worker.
bool FontController::activateContainersFromSystemRequest(const ActivationObjectList &objects,
                                                         bool waitUntilDone, bool countWarning,
                                                         bool doubleWarning, bool busyState,
                                                         bool fromSystemRequest)
{
    return activateContainers(objects, waitUntilDone, QVariantMap(), countWarning, doubleWarning,
                              busyState, fromSystemRequest, false, 0);
}

bool FontController::activateContainersFromApplicationSet(const ActivationObjectList &objects,
                                                          bool waitUntilDone, bool countWarning,
                                                          bool doubleWarning, bool busyState,
                                                          bool fromApplicationSet)
{
    return activateContainers(objects, waitUntilDone, QVariantMap(), countWarning, doubleWarning,
                              busyState, false, fromApplicationSet, 0);
}

// All activation overloads end here. False means there was nothing to do or the user cancelled;
// true means only that the job was handed over, not that a font became active. Which fonts were
// refused is told by lastActivationNotActivated once the job is done.
bool FontController::activateContainers(const ActivationObjectList &objects, bool waitUntilDone,
                                        const QVariantMap &pluginInfo, bool countWarning,
                                        bool doubleWarning, bool busyState,
                                        bool fromSystemRequest, bool fromApplicationSet,
                                        int activationSetType)
{
    qsizetype count = 0;
    const ActivationObjectList list = filteredObjects(objects, true, &count);
    if (list.isEmpty()) {
        // The host may be waiting for an answer even though nothing needs to change, so it is
        // released here as no worker will do it.
        _stopBlockingPlugin(pluginInfo);
        return false;
    }

    // The limit itself already triggers the question: with a limit of 20, 19 faces pass silently
    // and 20 ask. The result is the index of the button, so anything but 0, the first one, gives
    // up before any state was changed.
    if (countWarning && defaults().boolForKey(QStringLiteral("warnBeforeActivatingEnabled"))
        && count >= defaults().integerForKey(QStringLiteral("warnBeforeActivatingNumber"))) {
        const QString message =
            count < 2 ? localizedString("Do you really want to activate one font?")
                      : withNumber(localizedString("Do you really want to activate %d fonts?"),
                                   count);
        if (EngineBridge::criticalAlertPanelFromThread(
                localizedString("Warning"), message,
                {localizedString("Activate"), localizedString("Cancel")})
            != 0)
            return false;
    }

    if (busyState)
        ActivationBusyState::report(true);

    ActivationRequest request;
    request.containers = list;
    request.pluginInfo = pluginInfo;
    request.doubleWarning = doubleWarning;
    request.fromApplicationSet = fromApplicationSet;
    request.fromSystemRequest = fromSystemRequest;
    request.fromPlugin = !pluginInfo.isEmpty();
    request.activationSetType = activationSetType;
    request.switchedBusyStateOn = busyState;
    request.finishLock = EasyLock::lockedLock();
    const std::shared_ptr<EasyLock> finishLock = request.finishLock;
    // Counted before the job is queued, so a waiting job already counts as running. The worker
    // lowers the count itself.
    workerStarted();
    announceActionStatus(count, 0);
    runActivationJob([this, request] {
        _activateContainersThread(request);
        endActionStatus();
    });

    // If the job ran on this thread inside runActivationJob, the lock is already open and there is
    // nothing to wait for. The worker opens it before endActionStatus is called, so a waiter may
    // go on while the status is still shown.
    if (waitUntilDone)
        finishLock->waitWhileLocked();
    return true;
}

void FontController::deactivateContainers(const ActivationObjectList &objects)
{
    deactivateContainers(objects, false, true);
}

void FontController::deactivateContainers(const ActivationObjectList &objects, bool waitUntilDone)
{
    deactivateContainers(objects, waitUntilDone, true);
}

// The overload with a bool as second argument already means waitUntilDone, so the warning switch
// needs a name of its own.
void FontController::deactivateContainersCountWarning(const ActivationObjectList &objects,
                                                      bool countWarning)
{
    deactivateContainers(objects, false, countWarning);
}

// Mirrors the activation entry with two differences: it returns nothing, so a cancelled question
// looks the same to the caller as an empty list, and it always reports busy.
void FontController::deactivateContainers(const ActivationObjectList &objects, bool waitUntilDone,
                                          bool countWarning)
{
    qsizetype count = 0;
    const ActivationObjectList list = filteredObjects(objects, false, &count);
    if (list.isEmpty())
        return;

    if (countWarning && defaults().boolForKey(QStringLiteral("warnBeforeDeactivatingEnabled"))
        && count >= defaults().integerForKey(QStringLiteral("warnBeforeDeactivatingNumber"))) {
        const QString message =
            count < 2 ? localizedString("Do you really want to deactivate one font?")
                      : withNumber(localizedString("Do you really want to deactivate %d fonts?"),
                                   count);
        if (EngineBridge::criticalAlertPanelFromThread(
                localizedString("Warning"), message,
                {localizedString("Deactivate"), localizedString("Cancel")})
            != 0)
            return;
    }

    ActivationBusyState::report(true);
    const std::shared_ptr<EasyLock> finishLock = EasyLock::lockedLock();
    workerStarted();
    announceActionStatus(count, 1);
    runActivationJob([this, list, finishLock] {
        _deactivateContainersThread(list, true);
        endActionStatus();
        // Opened here rather than in the worker, after the status display was told to end.
        finishLock->unlock();
    });
    if (waitUntilDone)
        finishLock->waitWhileLocked();
}

// --- Workers ---

// The busy flag is this one count (queued and running jobs): a job that ends can never
// clear the flag of one that was just queued.
void FontController::workerStarted()
{
    ++m_runningWorkers;
}

void FontController::workerEnded()
{
    --m_runningWorkers;
}

// The shared engine's window is looked up when the call runs: the window (or an engine of
// its own) may have gone in between.
void FontController::announceActionStatus(qint64 count, int type)
{
    // Only the shared engine drives the window. Another instance runs its jobs without showing any
    // status.
    if (this != s_shared)
        return;
    // The second value is the kind of action: the activation entry passes 0 and the deactivation
    // entry 1.
    EngineBridge::onMainThread([count, type] {
        if (!s_shared)
            return;
        if (ImportUpdateTarget *window = s_shared->mainWindowController())
            window->showFontActionStatus(count, type);
    }, false);
}

void FontController::endActionStatus()
{
    if (this != s_shared)
        return;
    EngineBridge::onMainThread([] {
        if (!s_shared)
            return;
        if (ImportUpdateTarget *window = s_shared->mainWindowController())
            window->removeFontActionStatus();
    }, false);
}

void FontController::_activateContainersThread(const ActivationRequest &request)
{
    // An explicit set type decides alone. Otherwise activation is permanent only if
    // activationStyle is 0 and no origin rules it out: with style 0, a plug-in request is still
    // temporary when plugInsDeactivateOnAppQuit is on.
    bool permanently;
    if (request.activationSetType == ActivationSetPermanent)
        permanently = true;
    else if (request.activationSetType == ActivationSetTillLogOut
             || request.activationSetType == ActivationSetTillQuit)
        permanently = false;
    else
        permanently = defaults().integerForKey(QStringLiteral("activationStyle")) == 0
                      && !request.fromApplicationSet
                      && !(request.fromPlugin
                           && defaults().boolForKey(QStringLiteral("plugInsDeactivateOnAppQuit")))
                      && !(request.fromSystemRequest
                           && defaults().boolForKey(
                               QStringLiteral("fontRequestsDeactivateOnAppQuit")));

    // Lives for this one job. The query below may set it after an answer, and the remaining
    // duplicates are then settled without asking again.
    bool sameWay = defaults().boolForKey(QStringLiteral("hideActivationWarning"));

    // A face goes with its container when both are asked for.
    std::unordered_set<FontContainerPtr> requestedContainers;
    // Containers are collected in a first pass because a face may come before its container in the
    // list. Asked for face A1 and then container A, only A is kept.
    for (const ActivationObject &object : request.containers)
        if (object.container)
            requestedContainers.insert(object.container);
    ActivationObjectList objects;
    FontPtrSet requestedFonts;
    for (const ActivationObject &object : request.containers) {
        if (object.font) {
            if (requestedContainers.count(object.font->container()))
                continue;
            requestedFonts.insert(object.font);
        }
        objects.append(object);
    }

    FontContainerSet semiActivated;
    FontPtrSet changedFonts;
    FontDescriptorList toEnable, toDisable;
    ActivationObjectList activated;
    QList<NotActivated> notActivated;
    qint64 total = 0;
    // Held from the model steps through the database write; the duplicate-name question is
    // answered on the main thread, which never takes this lock.
    std::unique_lock activationGuard(_activationLock);
    // A request queued behind an identical one finds its fonts already on: it changes
    // nothing, so no host is told of a change.
    std::vector<bool> wasActive;
    wasActive.reserve(size_t(objects.size()));
    // The states are recorded before the loop changes anything. An object switched on as a side
    // effect of an earlier one is therefore still handled as part of this request.
    for (const ActivationObject &object : std::as_const(objects))
        wasActive.push_back(stateOf(object) == ContainerActivityStateActive);
    for (qsizetype index = 0; index < objects.size(); ++index) {
        const ActivationObject &object = objects.at(index);
        if (wasActive[size_t(index)])
            continue;
        const bool duplicate = object.container ? containerContainsActivePsName(*object.container)
                                                : containerContainsActivePsName(*object.font);
        if (duplicate) {
            // The query may deactivate the other fonts before it returns true. It runs inside
            // _activationLock, so no other job's model changes can slip in between that and the
            // activation below.
            if (!request.doubleWarning || !_activateContainerAfterQueryUser(object, &sameWay)) {
                notActivated.append({fullNameOf(object), samePsNameReason(object)});
                continue;
            }
        }
        const bool changed =
            object.container
                ? object.container->activatePermanently(permanently, semiActivated, changedFonts,
                                                        toEnable, toDisable, requestedFonts)
                : object.font->activatePermanently(permanently, semiActivated, changedFonts,
                                                   toEnable, toDisable, requestedFonts);
        // There is a third outcome: an object that reports no change but is not inactive either
        // goes into neither list, as it was neither activated here nor refused.
        if (changed) {
            activated.append(object);
            total += countOf(object);
        } else if (stateOf(object) == ContainerActivityStateInactive) {
            notActivated.append({fullNameOf(object), refusalReason(object)});
        }
    }

    if (!activated.isEmpty()) {
        // Emptied before and after use, so that failures of an earlier job cannot be charged to
        // this one. It is keyed by file path and used here with _activationLock held.
        _registrationFailures.clear();
        _activateSemiactivatedContainers(semiActivated, changedFonts, toEnable, toDisable,
                                         request.fromPlugin, request.fromSystemRequest,
                                         request.fromApplicationSet, request.activationSetType);
        // Files fontconfig refused stay inactive: they are not counted as activated.
        for (qsizetype i = activated.size() - 1; i >= 0 && !_registrationFailures.isEmpty(); --i) {
            const FontContainerPtr container = containerOf(activated.at(i));
            const auto failure =
                container ? _registrationFailures.constFind(container->path())
                          : _registrationFailures.constEnd();
            if (failure == _registrationFailures.constEnd())
                continue;
            notActivated.append({fullNameOf(activated.at(i)), *failure});
            total -= countOf(activated.at(i));
            activated.removeAt(i);
        }
        _registrationFailures.clear();
        // Released before anything waits for the main thread, so that work there is never run with
        // the model locked by this job.
        activationGuard.unlock();
        DesktopNotificationController &notices = DesktopNotificationController::sharedController();
        if (total == 1)
            notices.postNotificationWithTitle(
                localizedString("Font Activated"),
                localizedString("Activated %@").replace(QLatin1String("%@"),
                                                        fullNameOf(activated.first())));
        else if (total > 1)
            notices.postNotificationWithTitle(localizedString("Fonts Activated"),
                                              withNumber(localizedString("Activated %d Fonts"),
                                                         total));
        // takeActivationChanges is evaluated in the capture, on the worker, before the closure is
        // queued. The main thread receives a finished list.
        onMainThreadAndWait([changed = takeActivationChanges()] {
            SmartGroupController::sharedController().refreshSmartGroupsBecauseActivationStateChanged(
                changed);
        });
        // The host is released after the smart groups are refreshed but before the general
        // broadcast. The other branch releases it too, as it would otherwise wait for an
        // activation that never came.
        _stopBlockingPlugin(request.pluginInfo);
        onMainThreadAndWait([] { postActivationStateChanged(); });
    } else {
        activationGuard.unlock();
        _stopBlockingPlugin(request.pluginInfo);
    }
    // Called with an empty list as well, which wipes the result of the previous job.
    reportNotActivated(notActivated);
    if (request.switchedBusyStateOn)
        onMainThreadAndWait([] { ActivationBusyState::report(false); });
    // The count drops before the lock opens, so a caller that waited no longer finds its own job
    // counted as running.
    workerEnded();
    request.finishLock->unlock();
}

QString FontController::samePsNameReason(const ActivationObject &object) const
{
    const FontContainerPtr own = containerOf(object);
    QStringList others;
    for (const QString &psName : psNamesOf(object)) {
        // Several files can carry the same name, so each container is listed once by path. The
        // object's own container is left out, since a font is not in conflict with itself.
        for (const FontPtr &font : fontsWithPsName(psName)) {
            const FontContainerPtr container = font->container();
            if (container && container != own && isActiveWorkingFace(*font)
                && !others.contains(container->path()))
                others.append(container->path());
        }
    }
    return localizedString("A font with the same PostScript name is active (%@).")
        .replace(QLatin1String("%@"), others.join(QStringLiteral(", ")));
}

// The first matching reason wins: a web font whose file is gone is reported as missing. The null
// check has to come first because the later ones read from the container.
QString FontController::refusalReason(const ActivationObject &object) const
{
    const FontContainerPtr container = containerOf(object);
    if (!container)
        return localizedString("The font cannot be activated.");
    if (!QFileInfo::exists(container->path()))
        return localizedString("The font file is missing.");
    if (container->isWebFont())
        return localizedString("Web fonts cannot be activated for other programs.");
    return localizedString("The font cannot be activated.");
}

void FontController::reportNotActivated(const QList<NotActivated> &notActivated)
{
    {
        // The lock covers just the stored list and is released before the notification is posted.
        std::lock_guard guard(_notActivatedLock);
        _lastNotActivated = notActivated;
    }
    if (notActivated.isEmpty())
        return;
    QStringList lines;
    // Both places are filled in one pass by this form of arg, so a font name that contains "%2" is
    // kept as it is.
    for (const NotActivated &font : notActivated)
        lines << QStringLiteral("%1: %2").arg(font.name, font.reason);
    DesktopNotificationController::sharedController().postNotificationWithTitle(
        notActivated.size() == 1 ? localizedString("A Font Was Not Activated")
                                 : withNumber(localizedString("%d Fonts Were Not Activated"),
                                              notActivated.size()),
        lines.join(QLatin1Char('\n')));
}

// Returns a copy made under the lock, so the caller can keep it while a later job replaces the
// list.
QList<FontController::NotActivated> FontController::lastActivationNotActivated() const
{
    std::lock_guard guard(_notActivatedLock);
    return _lastNotActivated;
}

// Returns whether the object may be activated although its name is in use. Option 0 refuses, 1
// deactivates the others first, and any other value, 2 from the window, activates it beside them.
// The worker calls it with _activationLock held, which the deactivation below relies on.
bool FontController::_activateContainerAfterQueryUser(const ActivationObject &object,
                                                      bool *handleNextWarningsSameWay)
{
    qint64 option = defaults().integerForKey(QStringLiteral("hideActivationWarningOption"));
    // With no more questions wanted and refusal as the stored option, the conflicting fonts need
    // not be looked up at all.
    if (*handleNextWarningsSameWay && option == 0)
        return false;

    std::lock_guard guard(_activationAlertLock);
    const FontContainerPtr own = containerOf(object);
    FontContainerList others;
    for (const QString &psName : psNamesOf(object)) {
        for (const FontPtr &font : fontsWithPsName(psName)) {
            const FontContainerPtr container = font->container();
            if (!container || container == own || !font->isActive())
                continue;
            if (!others.contains(container))
                others.append(container);
        }
    }

    if (!*handleNextWarningsSameWay) {
        // The window answers from the main thread's event loop; this worker waits for it,
        // the main thread never waits for the worker.
        Prompt::AlreadyActiveQuestion question{own, fullNameOf(object), others};
        auto done = EasyLock::lockedLock();
        // Starts at 0, so refusal is the result unless the window stores something else. Both this
        // and the lock are shared with the callback, which keeps them alive however late it runs.
        auto chosen = std::make_shared<std::atomic_int>(0);
        const auto ask = [question, done, chosen] {
            Prompt::current().alreadyActiveQuestion(question, [done, chosen](int choice) {
                chosen->store(choice);
                done->unlock();
            });
        };
        if (onMainThread()) {
            // Reached when the job runs inline on the main thread. Waiting on the lock here would
            // stop the very event loop that has to deliver the answer.
            ask();
            // A nested loop that delivers input: the window is answered in it.
            while (done->isLocked())
                QCoreApplication::processEvents(
                    QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        } else {
            QMetaObject::invokeMethod(QCoreApplication::instance(), ask, Qt::QueuedConnection);
            done->waitWhileLockedFromWorker(true);
        }
        int answer = chosen->load();
        // An answer outside 0 to 2, such as -1, becomes a refusal before it is stored, so later
        // jobs read a valid option.
        if (answer < 0 || answer > 2)
            answer = 0;
        defaults().setInteger(answer, QStringLiteral("hideActivationWarningOption"));
        defaults().setInteger(answer, QStringLiteral("wayToSolveMultipleActivePsNames"));
        // Read after the answer, so a setting changed while the question was open already applies
        // to the rest of this job.
        if (defaults().boolForKey(QStringLiteral("hideActivationWarningForRemaining"))
            || defaults().boolForKey(QStringLiteral("hideActivationWarning")))
            *handleNextWarningsSameWay = true;
        option = answer;
    }

    if (option == 1) {
        // The system keeps its own fonts active: deactivating them first cannot be done, and
        // activating this one anyway would put the same name beside them. It is skipped.
        for (const FontContainerPtr &container : std::as_const(others))
            if (container->isSystemFont() || container->isInSystemFolder())
                return false;
        // Reached only after all the others passed the check above. With one user font and one
        // system font in conflict, the function has already returned and the user font is still
        // active.
        FontContainerSet semiDeactivated;
        FontPtrSet changedFonts;
        FontDescriptorList toDisable;
        for (const FontContainerPtr &container : std::as_const(others))
            container->deactivateByAddingToSet(semiDeactivated, changedFonts, toDisable);
        // Completes the deactivation before the caller activates the new font, so the old and the
        // new one are not active under the same name together.
        _deactivateSemideactivatedContainers(semiDeactivated, changedFonts, toDisable);
        return true;
    }
    return option != 0;
}

void FontController::_deactivateContainersThread(const ActivationObjectList &objects,
                                                 bool switchedBusyStateOn)
{
    FontContainerSet semiDeactivated;
    FontPtrSet changedFonts;
    FontDescriptorList toDisable;
    ActivationObjectList deactivated;
    // Held over the model changes and the completing step, as in the activation worker, so both
    // directions see a consistent model.
    std::unique_lock activationGuard(_activationLock);
    for (const ActivationObject &object : objects) {
        const bool changed =
            object.container
                ? object.container->deactivateByAddingToSet(semiDeactivated, changedFonts, toDisable)
                : object.font->deactivateByAddingToSet(semiDeactivated, changedFonts, toDisable);
        if (changed)
            deactivated.append(object);
    }
    _deactivateSemideactivatedContainers(semiDeactivated, changedFonts, toDisable);
    activationGuard.unlock();
    // Waits for the notices, the refresh and the busy state to be done before the job counts as
    // ended.
    onMainThreadAndWait([this, deactivated, switchedBusyStateOn, changed = takeActivationChanges()] {
        _finishDeactivatingWithDeactivatedObjects(deactivated, switchedBusyStateOn, changed);
    });
    workerEnded();
}

// Runs on the main thread. If no object changed, no notice or broadcast goes out, but the busy
// state is still cleared.
void FontController::_finishDeactivatingWithDeactivatedObjects(const ActivationObjectList &objects,
                                                               bool switchedBusyStateOn,
                                                               const FontContainerList &changed)
{
    if (!objects.isEmpty()) {
        DesktopNotificationController &notices = DesktopNotificationController::sharedController();
        // Chosen by objects, not faces: one container with four faces is announced by its name,
        // while that container plus a single face gives "Deactivated 5 Fonts". The activation
        // worker chooses by faces instead.
        if (objects.size() == 1) {
            notices.postNotificationWithTitle(
                localizedString("Font Deactivated"),
                localizedString("Deactivated %@").replace(QLatin1String("%@"),
                                                          fullNameOf(objects.first())));
        } else {
            qint64 total = 0;
            for (const ActivationObject &object : objects)
                total += countOf(object);
            notices.postNotificationWithTitle(localizedString("Fonts Deactivated"),
                                              withNumber(localizedString("Deactivated %d Fonts"),
                                                         total));
        }
        SmartGroupController::sharedController().refreshSmartGroupsBecauseActivationStateChanged(
            changed);
        postActivationStateChanged();
    }
    if (switchedBusyStateOn)
        ActivationBusyState::report(false);
}

// --- Broadcasts ---

void FontController::_stopBlockingPlugin(const QVariantMap &pluginInfo)
{
    if (pluginInfo.isEmpty())
        return;
    // 'TSBP' releases the host that waits for this activation.
    const quint32 app = fourCharCode(pluginInfo.value(QStringLiteral("targetApp")).toString());
    const quint32 cls = fourCharCode(pluginInfo.value(QStringLiteral("targetClass")).toString());
    // A code of 0 counts as missing, and the event needs both codes to find its host. The local
    // notification goes out in either case.
    if (app != 0 && cls != 0)
        AppleEventsController::sharedController().sendEventToHost(app, cls,
                                                                  fourCharCode(QStringLiteral("TSBP")));
    NotificationCenter::defaultCenter().postNotification(QStringLiteral("StopBlockingPlugin"),
                                                         QVariant(), pluginInfo);
}

// Both workers call this at most once per job, on the main thread and after refreshing the smart
// groups, so listeners hear of the change when those are already up to date.
void FontController::postActivationStateChanged()
{
    // The local notice, the bus signal and 'TFSC' to every registered host.
    AppleEventsController::sharedController().postActivationStateChanged();
}

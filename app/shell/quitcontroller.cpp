/*
 * Decides whether the application may quit and cleans up in two stages. applicationShouldTerminate
 * asks the questions and, when fonts have to be deactivated, gives them to a worker and answers
 * QuitLater; quitConfirmed follows on the object's own thread. applicationWillTerminate then waits
 * for the remaining work, ends the session and gives up the shutdown delay lock last. Signals
 * reach the main thread through a socket pair, and logind's notice arrives in a D-Bus slot that
 * emits quitRequested.
 */
#include "shell/quitcontroller.h"

#include "activation/fontcontroller.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "library/dbcontroller.h"
#include "platform/fontmanager.h"
#include "platform/threadstart.h"
#include "server/session/vlserversessions.h"
#include "shell/appcontroller.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 0 and the notifier reads from end 1; -1 means the pair has not
// been made yet.
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Nothing else is safe here; the notifier picks it up on the main thread.
    [[maybe_unused]] ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kLogin1Manager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

QuitController::QuitController(QObject *parent) : QObject(parent) {}

QuitController::~QuitController()
{
    // Destroying a std::thread that is still joinable ends the process, so the worker is joined
    // first.
    if (m_worker.joinable())
        m_worker.join();
}

QuitController::Answer QuitController::applicationShouldTerminate()
{
    Prompt &prompt = Prompt::current();
    AppController &app = AppController::sharedController();
    if (app.setupIsRunning()) {
        // With no canQuitAssistant installed the assistant counts as not to be left, and the quit
        // is refused.
        if (!canQuitAssistant || !canQuitAssistant()) {
            prompt.beep();
            return Cancel;
        }
        // The session's end asks nothing.
        if (!m_willShutDown
            && prompt.alert(localizedString("Are you sure you want to quit the Setup Assistant?"),
                            localizedString("You will have to run the Setup Assistant again from the "
                                            "beginning if you quit now."),
                            {localizedString("Quit"), localizedString("Don't Quit")}, Prompt::Style::Critical)
                   != 0)
            return Cancel;
        if (discardAssistantLibrary)
            discardAssistantLibrary();
        return QuitNow;
    }
    if (DBController::sharedController()._databaseIsUpdating()) {
        prompt.beep();
        return Cancel;
    }
    if (app.isStartingUp())
        return QuitNow;
    // A thread stays joinable until it is joined, even when its work is done. A second request
    // therefore neither asks again nor starts a second worker over the first.
    if (m_worker.joinable())
        return QuitLater;
    if (mayLeaveUnsavedEdits && !mayLeaveUnsavedEdits())
        return Cancel;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // An update or the end of the session skips this question; otherwise the user's setting
    // decides.
    if (!m_goingToUpdate && !m_willShutDown && defaults.boolForKey(QStringLiteral("confirmQuit"))) {
        const int answer = prompt.alert(localizedString("Warning"),
                                        localizedString("Do you really want to quit Typarium?"),
                                        {localizedString("Quit"), localizedString("Cancel")},
                                        Prompt::Style::Critical);
        if (answer != 0)
            return Cancel;
    }
    if (saveSourceListState)
        saveSourceListState();

    // The servers are logged out (a silent one does not hold the quit up) and their fonts go
    // with the ones activated until quit.
    const FontContainerList server = VLServerSessions::shared().containersToDeactivateBecauseQuit();
    const FontContainerList tillQuit = FontController::sharedController().containersActivatedTillQuit();
    // With nothing to deactivate, no progress sheet or thread is needed and no quitConfirmed
    // follows.
    if (tillQuit.isEmpty() && server.isEmpty())
        return QuitNow;
    if (startProgressSheet)
        startProgressSheet(localizedString(!server.isEmpty() && !tillQuit.isEmpty()
                                               ? "Deactivating Server fonts and active session fonts..."
                                           : server.isEmpty() ? "Deactivating active session fonts..."
                                                              : "Deactivating Server fonts..."));
    // Joins both lists by container pointer, so none is added twice: until-quit fonts A, B and
    // server fonts B, C give A, B, C.
    FontContainerList all = tillQuit;
    QSet<const FontContainer *> listed;
    for (const FontContainerPtr &container : tillQuit)
        listed.insert(container.get());
    for (const FontContainerPtr &container : server)
        if (!listed.contains(container.get()))
            all.append(container);
    // Without a thread they are deactivated here: the application ends anyway.
    Threads::startOrRunHere(m_worker, [this, all] {
        FontController::_deactivateContainersWithoutModifyingDatabase(all, true);
        // Queued, so it runs only once control is back in the event loop. Even when the work ran
        // on the calling thread, QuitLater is answered before quitConfirmed is emitted.
        QMetaObject::invokeMethod(this, [this] {
            if (stopProgressSheet)
                stopProgressSheet();
            emit quitConfirmed();
        }, Qt::QueuedConnection);
    });
    return QuitLater;
}

void QuitController::applicationWillTerminate()
{
    if (m_terminated)
        return;
    // Set before any waiting, because the event loop below may deliver a second call while this
    // one is still running.
    m_terminated = true;
    if (m_worker.joinable())
        m_worker.join();
    // Import and activation workers may still hand work to the main thread: keep it turning
    // while they finish.
    FontController &engine = FontController::sharedController();
    engine.stopLoadingThread();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!engine.isWorking() && !engine.isActivatingOrDeactivatingFonts())
            loop.quit();
    });
    // The loop is entered only while there is work; the timer then looks every 20 ms and leaves it
    // once both checks are clear.
    if (engine.isWorking() || engine.isActivatingOrDeactivatingFonts()) {
        poll.start(20);
        loop.exec();
    }
    // Whatever the deactivation left behind goes with the session's until-quit entries.
    FontManager::sharedManager().endSession();
    if (!AppController::sharedController().isStartingUp())
        UserDefaults::standardUserDefaults().synchronize();
    // Dropping the descriptor gives up the delay lock and lets logind go on with the shutdown, so
    // it comes after the fonts and preferences are dealt with.
    m_delayLock = QDBusUnixFileDescriptor();
}

void QuitController::willPowerOff()
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(true, QStringLiteral("wasTerminatedByLogoutOrShutdown"));
    preparePowerOff();
}

void QuitController::logoutCancelled()
{
    UserDefaults::standardUserDefaults().setBool(false,
                                                 QStringLiteral("wasTerminatedByLogoutOrShutdown"));
}

bool QuitController::watchSystemShutdown()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // The slot is looked up by its text signature, so prepareForShutdown must remain a slot taking
    // one bool.
    if (!bus.connect(kLogin1, kLogin1Path, kLogin1Manager, QStringLiteral("PrepareForShutdown"),
                     this, SLOT(prepareForShutdown(bool))))
        return false;
    takeShutdownDelayLock();
    return true;
}

void QuitController::takeShutdownDelayLock()
{
    QDBusInterface manager(kLogin1, kLogin1Path, kLogin1Manager, QDBusConnection::systemBus());
    if (!manager.isValid())
        return;
    // logind holds the shutdown back, up to its own time limit, for as long as the answered
    // descriptor stays open; that is why it is kept in a member.
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("shutdown"),
                     QStringLiteral("Typarium"),
                     QStringLiteral("Removing the fonts activated until quit"),
                     QStringLiteral("delay"));
    if (reply.isValid())
        m_delayLock = reply.value();
}

void QuitController::prepareForShutdown(bool start)
{
    if (!start) {
        // The shutdown was cancelled: take the lock again for the next one.
        logoutCancelled();
        takeShutdownDelayLock();
        return;
    }
    // Must come before the request: it sets m_willShutDown, which keeps applicationShouldTerminate
    // from asking for confirmation.
    willPowerOff();
    emit quitRequested();
}

void QuitController::installSignalHandlers(std::function<void()> onSignalReceived)
{
    // One pipe and one set of handlers for the process; the signal goes to whoever installed
    // last, never to an object gone since (a test program runs many delegates in turn).
    static std::function<void()> handler;
    static QPointer<QSocketNotifier> notifier;
    handler = std::move(onSignalReceived);
    // The notifier belongs to the application object, and the QPointer turns null when that goes.
    // A later application then gets a new notifier on the same socket pair, while a repeated call
    // only replaces the handler.
    if (notifier)
        return;
    if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        // Takes one byte for each activation; if more signals have arrived, the socket stays
        // readable and the notifier fires again.
        char byte;
        [[maybe_unused]] ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        if (handler)
            handler();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by one of these signals are resumed where possible instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

/*
 * Brings work from other threads to the main thread and turns incoming addresses into signals. An
 * alert travels as a shared request map: the calling thread fills it and waits on a lock while the
 * main thread shows the alert and replaces the map's contents with the answer. Busy reports are
 * queued without waiting and drive a count that starts and stops the flashing status item. A store
 * address that arrives during start-up is parked under a mutex instead of being emitted. The
 * database delegate at the end builds on these services and keeps at most one disk-full alert
 * pending or showing.
 */
#include "shell/appcontroller.h"
#include "activation/busystate.h"
#include "activation/fontcontroller.h"
#include "platform/sharedinstance.h"

#include "additions/characterlisting.h"
#include "additions/easylock.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/userdefaults.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include <memory>

namespace {

constexpr int kFlashIntervalMs = 500;

// Without an application object there is no event loop to queue to, so the calling thread then
// counts as the main one.
bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

int alertPanelFromThread(const char *panelType, const QString &title, const QString &msg,
                         const QString &defaultButton, const QString &alternateButton,
                         const QString &otherButton)
{
    // Shared between this function and the queued lambda, so the map lives as long as either of
    // them holds it.
    auto request = std::make_shared<AlertPanelRequest>();
    (*request)[QStringLiteral("title")] = title;
    (*request)[QStringLiteral("msg")] = msg;
    if (!defaultButton.isEmpty())
        (*request)[QStringLiteral("defaultButton")] = defaultButton;
    if (!alternateButton.isEmpty())
        (*request)[QStringLiteral("alternateButton")] = alternateButton;
    if (!otherButton.isEmpty())
        (*request)[QStringLiteral("otherButton")] = otherButton;
    (*request)[QStringLiteral("panelType")] = QString::fromLatin1(panelType);

    AppController &controller = AppController::sharedController();
    // Queuing and then waiting on the main thread would block the very thread that has to show the
    // alert, so it is called directly there.
    if (onMainThread()) {
        controller._alertPanelFromThread(*request);
    } else {
        // The worker waits on a flag rather than a blocking call, so the alert can run
        // nested inside other waits of the main thread.
        auto done = EasyLock::lockedLock();
        QMetaObject::invokeMethod(
            &controller,
            [request, done, &controller] {
                controller._alertPanelFromThread(*request);
                // Unlocked only after the answer is in the map; the worker reads "result" as soon
                // as its wait ends.
                done->unlock();
            },
            Qt::QueuedConnection);
        done->waitWhileLockedFromWorker(false);
    }
    return static_cast<qint32>(request->value(QStringLiteral("result")).toInt());
}

} // namespace

int CriticalAlertPanelFromThread(const QString &title, const QString &msg,
                                 const QString &defaultButton, const QString &alternateButton,
                                 const QString &otherButton)
{
    return alertPanelFromThread(kAlertPanelTypeCritical, title, msg, defaultButton,
                                alternateButton, otherButton);
}

int InformationalAlertPanelFromThread(const QString &title, const QString &msg,
                                      const QString &defaultButton,
                                      const QString &alternateButton,
                                      const QString &otherButton)
{
    return alertPanelFromThread(kAlertPanelTypeInformational, title, msg, defaultButton,
                                alternateButton, otherButton);
}

AppController &AppController::sharedController()
{
    return sharedMainThreadInstance(s_shared, [] { return new AppController; });
}

AppController *AppController::s_shared = nullptr;

// The destructor withdraws the old listener before a new controller can install its own, and the
// null pointer lets the next sharedController() make one.
void AppController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

AppController::AppController()
{
    _flashTimer.setInterval(kFlashIntervalMs);
    connect(&_flashTimer, &QTimer::timeout, this, &AppController::flashStatusItem);
    ActivationBusyState::setListener([this](bool busy) { setBusyStateForDeActivating(busy); });
}

AppController::~AppController()
{
    // The listener captured this object and must not outlive it.
    ActivationBusyState::setListener({});
}

void AppController::_alertPanelFromThread(AlertPanelRequest &request)
{
    const QString panelType = request.value(QStringLiteral("panelType")).toString();
    Prompt::Style style;
    if (panelType == QLatin1String(kAlertPanelTypeCritical))
        style = Prompt::Style::Critical;
    else if (panelType == QLatin1String(kAlertPanelTypeInformational))
        style = Prompt::Style::Informational;
    else if (panelType == QLatin1String(kAlertPanelTypePlain))
        style = Prompt::Style::Warning;
    else {
        Prompt::current().beep();
        request.clear();
        request[QStringLiteral("result")] = int(AlertOtherReturn);
        return;
    }

    // The two lists grow together, so a button's position gives its code. With "Save" as default,
    // no alternate and "Cancel" as other, the codes are {1, -1}, and choosing position 1 answers
    // -1.
    QStringList buttons;
    QList<int> codes;
    const auto addButton = [&](const char *key, int code) {
        const QString text = request.value(QLatin1String(key)).toString();
        if (!text.isEmpty()) {
            buttons << text;
            codes << code;
        }
    };
    addButton("defaultButton", AlertDefaultReturn);
    addButton("alternateButton", AlertAlternateReturn);
    addButton("otherButton", AlertOtherReturn);
    // This also keeps the code list from being empty, which codes.last() below relies on.
    if (buttons.isEmpty()) {
        // An alert always has a way out.
        buttons << localizedString("OK");
        codes << AlertDefaultReturn;
    }

    const int chosen = Prompt::current().alert(request.value(QStringLiteral("title")).toString(),
                                               request.value(QStringLiteral("msg")).toString(),
                                               buttons, style);
    // A prompt that was dismissed without a button counts as the last, least committing one.
    const int result = chosen >= 0 && chosen < codes.size() ? codes.at(chosen) : codes.last();
    // The title, text and button keys are dropped first, so that the caller finds nothing but the
    // answer.
    request.clear();
    request[QStringLiteral("result")] = result;
}

// Usable from any thread because it goes through CriticalAlertPanelFromThread, so it returns only
// once the alert is answered. There is a single button, and the answer is not used.
void AppController::_runCriticalAlertPanelFromThreadWithDiskIsFullMessage(DiskFullDuring during)
{
    const QString folder = Paths::applicationSupportDirectory();
    QString message;
    switch (during) {
    case DiskFullDuring::Import:
        message = localizedString("Your disk is full! The last imported fonts couldn't be saved to the "
                                  "database which means that they are only temporarily available and "
                                  "will be gone when you quit Typarium.");
        break;
    case DiskFullDuring::StartUp:
        message = fillPlaceholders(
            localizedString("Your disk is full! Typarium could not write its library in \u201C%@\u201D while it "
                            "started. The fonts are shown as they were read, but what is not in the "
                            "library yet will be gone when you quit. Free some space on that disk and "
                            "start Typarium again."),
            {folder});
        break;
    case DiskFullDuring::Change:
        message = fillPlaceholders(
            localizedString("Your disk is full! The last change to your library in \u201C%@\u201D couldn't be "
                            "saved and will be gone when you quit Typarium. Free some space on that disk."),
            {folder});
        break;
    }
    CriticalAlertPanelFromThread(localizedString("Error"), message, localizedString("Continue"));
}

void AppController::setBusyStateForDeActivating(bool busy)
{
    // The count changes, the flags and the timer are handled on the main thread only; a QTimer
    // must be started and stopped in its own thread. The queued call comes back in here and takes
    // the path below.
    if (!onMainThread()) {
        QMetaObject::invokeMethod(this, [this, busy] { setBusyStateForDeActivating(busy); },
                                  Qt::QueuedConnection);
        return;
    }
    if (busy) {
        // The increment stands first in the condition, so work is counted even when the setting is
        // off. Only the step from 0 to 1 reads the setting: switching it on while work runs shows
        // nothing until the count has been back at 0.
        if (++_numberOfBusyThreads == 1
            && UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("showStatusInMenuBar"))) {
            _hasStatusItem = true;
            // Starts as enabled, so the first tick, half a second later, shows it disabled.
            _statusItemEnabled = true;
            emit statusItemChanged(true);
            _flashTimer.start();
        }
        return;
    }
    if (_numberOfBusyThreads.load() == 0)
        return;
    // With two jobs running, the first down leaves 1 and the item stays; the second reaches 0 and
    // removes it. If the item was never shown, only the count changes.
    if (--_numberOfBusyThreads == 0 && _hasStatusItem) {
        _flashTimer.stop();
        _hasStatusItem = false;
        emit statusItemChanged(false);
    }
}

void AppController::flashStatusItem()
{
    if (!_hasStatusItem || _numberOfBusyThreads.load() == 0) {
        _flashTimer.stop();
        return;
    }
    _statusItemEnabled = !_statusItemEnabled;
    emit statusItemEnabledChanged(_statusItemEnabled);
}

// The second loop stops at first, so a text of slashes alone gives an empty string. "//a/b//"
// becomes "a/b": inner slashes stay.
QString AppController::cleanURL(const QString &url)
{
    qsizetype first = 0;
    qsizetype last = url.size();
    while (first < last && url.at(first) == QLatin1Char('/'))
        ++first;
    while (last > first && url.at(last - 1) == QLatin1Char('/'))
        --last;
    return url.mid(first, last - first);
}

void AppController::handleURLEvent(const QString &url)
{
    if (!url.startsWith(QLatin1String("tpx:"), Qt::CaseSensitive))
        return;
    const QString rest = cleanURL(url.mid(4));
    if (isStartingUp())
        _setURLToHandleAfterStartup(rest);
    else
        emit storeURLRequested(rest);
}

QString AppController::_urlToProcessAfterStartUp() const
{
    // Reader and writer take the same lock, because a QString cannot be read safely while another
    // thread assigns it.
    std::lock_guard guard(_urlLock);
    return m_urlToProcessAfterStartUp;
}

void AppController::_setURLToHandleAfterStartup(const QString &url)
{
    std::lock_guard guard(_urlLock);
    m_urlToProcessAfterStartUp = url;
}

bool AppController::CMDKeyIsPressed()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    // Asks for the keys held at this moment; keyboardModifiers() would give the state as of the
    // last events received.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool AppController::ALTKeyIsPressed()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

void AppController::openFile(const QString &pasteboardText)
{
    // Copied text often ends with a line break.
    QString text = pasteboardText.trimmed();
    const QString lower = text.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))
        && !lower.startsWith(QLatin1String("www.")))
        return;
    // Scheme and host do not depend on case, but a path on the server may: only the part up
    // to the path is written in lower case.
    const qsizetype hostStart = lower.startsWith(QLatin1String("www.")) ? 0 : lower.indexOf(QLatin1String("://")) + 3;
    qsizetype hostEnd = text.size();
    for (const QChar end : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (const qsizetype at = text.indexOf(end, hostStart); at >= 0 && at < hostEnd)
            hostEnd = at;
    text.replace(0, hostEnd, lower.left(hostEnd));
    emit webPreviewRequested(text);
}

ShellDatabaseDelegate::ShellDatabaseDelegate(QObject *parent) : QObject(parent)
{
    // Makes the controller exist before the database first asks through this delegate.
    AppController::sharedController();
}

bool ShellDatabaseDelegate::isStartingUp() const
{
    return AppController::sharedController().isStartingUp();
}

void ShellDatabaseDelegate::stopLoadingThread()
{
    FontController::sharedController().stopLoadingThread();
}

void ShellDatabaseDelegate::diskIsFull()
{
    // The exchange tests and sets in one step, so of several threads failing together just one
    // goes on to queue an alert.
    if (m_alertUp.exchange(true))
        return;
    // Told as it was when the write failed: the alert is shown later.
    using During = AppController::DiskFullDuring;
    // Both are required: the stored setting alone does not count as an import unless the font
    // controller is working too. An import during start-up is reported as an import, since it is
    // tested first.
    const bool importing = UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("crashedWhileLoadingFonts"))
                           && FontController::sharedController().isWorking();
    const During during = importing                                       ? During::Import
                          : AppController::sharedController().isStartingUp() ? During::StartUp
                                                                           : During::Change;
    // Queued even when called on the main thread, so this function returns before the alert is
    // shown.
    QMetaObject::invokeMethod(
        this,
        [this, during] {
            AppController::sharedController()._runCriticalAlertPanelFromThreadWithDiskIsFullMessage(during);
            // Cleared after the alert has been answered; from then on a new failure is reported
            // again.
            m_alertUp = false;
        },
        Qt::QueuedConnection);
}

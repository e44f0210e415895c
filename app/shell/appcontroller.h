#pragma once

#include "library/dbcontroller.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <mutex>

// --- Alerts from worker threads ---

// One alert carried from a worker thread to the main thread, and its answer back: "title",
// "msg" (shown as it stands, never read as a format), "defaultButton", "alternateButton",
// "otherButton" (each absent when the button is not wanted), "panelType" and, after the
// alert, only "result".
using AlertPanelRequest = QVariantMap;

inline constexpr const char *kAlertPanelTypePlain = "NSRunAlertPanel";
inline constexpr const char *kAlertPanelTypeCritical = "NSRunCriticalAlertPanel";
inline constexpr const char *kAlertPanelTypeInformational = "NSRunInformationalAlertPanel";

// The button an alert was answered with.
enum AlertPanelResult : int {
    AlertDefaultReturn = 1,
    AlertAlternateReturn = 0,
    AlertOtherReturn = -1,
};

// Shows the alert on the main thread through the installed Prompt and blocks the calling
// thread until it is answered; answers an AlertPanelResult. A null or empty button text
// leaves that button out. May be called from any thread, the main thread included.
int CriticalAlertPanelFromThread(const QString &title, const QString &msg,
                                 const QString &defaultButton = {},
                                 const QString &alternateButton = {},
                                 const QString &otherButton = {});
int InformationalAlertPanelFromThread(const QString &title, const QString &msg,
                                      const QString &defaultButton = {},
                                      const QString &alternateButton = {},
                                      const QString &otherButton = {});

// The application delegate's services that are not menu commands: alerts for worker
// threads, the busy indicator of activations, the "tpx:" address and text-service entries
// and the start-up flags. Lives on the main thread.
class AppController : public QObject
{
    Q_OBJECT
public:
    static AppController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();

    // Main-thread side of the alert functions: runs the alert the request names and leaves
    // only "result" in it. An unknown panel type beeps and answers -1.
    void _alertPanelFromThread(AlertPanelRequest &request);
    // The disk-full alert, from any thread.
    // What the library was writing when the disk was full; the alert says what was lost.
    enum class DiskFullDuring { Import, StartUp, Change };
    void _runCriticalAlertPanelFromThreadWithDiskIsFullMessage(DiskFullDuring during = DiskFullDuring::Import);

    // Counts busy work up (true) or down (false). Called from another thread, the change
    // is queued to the main thread. The status item shows while the count is above 0 and
    // "showStatusInMenuBar" was on when the work began; a count of 0 ignores further
    // downs, so a stray one cannot hide the indicator of later work.
    void setBusyStateForDeActivating(bool busy);
    qint64 numberOfBusyThreads() const { return _numberOfBusyThreads.load(); }
    bool hasStatusItem() const { return _hasStatusItem; }

    // "tpx:" addresses: anything else (also "TPX:") is ignored. During start-up the cleaned
    // address is queued (a later one replaces it); otherwise storeURLRequested is emitted.
    void handleURLEvent(const QString &url);
    // Strips every leading and every trailing "/".
    static QString cleanURL(const QString &url);
    QString _urlToProcessAfterStartUp() const;
    void _setURLToHandleAfterStartup(const QString &url);

    bool isStartingUp() const { return _isStartingUp.load(); }
    void _setIsStartingUp(bool value) { _isStartingUp.store(value); }
    bool setupIsRunning() const { return _setupIsRunning.load(); }
    void setSetupIsRunning(bool value) { _setupIsRunning.store(value); }

    // Command is the Control key here, Option the Alt key; false without a GUI application.
    static bool CMDKeyIsPressed();
    static bool ALTKeyIsPressed();

    // The text service: a web address (beginning with "http://", "https://" or "www." in
    // any case) asks for the web preview, its scheme and host in lower case; other texts are
    // ignored.
    void openFile(const QString &pasteboardText);

signals:
    // The menu-bar status item appears (true) or leaves (false).
    void statusItemChanged(bool present);
    // The status item flashes: disabled, enabled, ... every half second while busy.
    void statusItemEnabledChanged(bool enabled);
    // An address for the store, cleaned of its scheme and slashes.
    void storeURLRequested(const QString &url);
    void webPreviewRequested(const QString &url);

private:
    static AppController *s_shared;
    AppController();
    ~AppController() override;
    void flashStatusItem();

    std::atomic_bool _isStartingUp{true};
    std::atomic_bool _setupIsRunning{false};
    mutable std::mutex _urlLock;
    QString m_urlToProcessAfterStartUp;
    std::atomic<qint64> _numberOfBusyThreads{0};
    bool _hasStatusItem = false;
    bool _statusItemEnabled = true;
    QTimer _flashTimer;
};

// What the shell tells the library database: whether start-up runs, stopping the engine's
// loading worker after a failed write, and the disk-full alert. The alert is asked on the
// main thread without holding up the statement that failed (it runs under the database
// lock); failures while one is up show no second one.
class ShellDatabaseDelegate : public QObject, public DBControllerDelegate
{
    Q_OBJECT
public:
    explicit ShellDatabaseDelegate(QObject *parent = nullptr);

    bool isStartingUp() const override;
    void stopLoadingThread() override;
    void diskIsFull() override;

private:
    std::atomic_bool m_alertUp{false};
};

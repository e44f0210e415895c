#pragma once
// The connection state with one font server and what the user does with it: the refresh of
// the server facts that decides the login state, the rules for failed requests, the
// disconnect operations, the heartbeat, login and logout, the login options with their
// keychain items, and the change of the user's own password. Windows show its model and call
// its operations; everything here runs on the main thread (requests wait off it).

#include "server/connection/vlrights.h"
#include "server/connection/vlserverregistry.h"
#include "server/connection/vlsocketcontroller.h"
#include "server/session/vlservercontainerloader.h"
#include "server/session/vlserversourcecontroller.h"
#include "server/admin/vllicenseinfo.h"
#include "sets/specialset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <map>
#include <mutex>
#include <optional>

class VLServerController;

class VLServerSession : public QObject, public VLSocketControllerDelegate
{
    Q_OBJECT
public:
    enum class StatusColor { Red, Orange, Green };
    enum class Field { User, Password, NewPassword };
    // Where the text of the password field came from.
    enum class PasswordSource { None, Typed, Keychain };

    // The login controls as the user sees them.
    struct LoginFields
    {
        QString user;
        QString password;
        PasswordSource passwordSource = PasswordSource::None;
        bool domainVisible = false;
        QStringList domains;
        QString domain; // the selected entry
        bool saveInKeychain = false;
        bool loginAutomatically = false;
        bool loginAutomaticallyEnabled = false;
        bool editable = true; // user, password and domain may be changed
        QString currentPassword;
        QString newPassword;
        QString retypedPassword;
        // Why the last login the user asked for failed; empty when it did not fail.
        QString loginError;
    };

    // The server facts and the state as the summary shows them.
    struct Summary
    {
        QString name;
        QString type;
        QString address;
        QString version;
        QString platform;
        QString space;
        QString status;
        StatusColor statusColor = StatusColor::Red;
        bool tryToConnectVisible = false;
        // The over-licensed fonts, for a user who manages licences; empty when there are none.
        QString licenseViolations;
        bool loginEnabled = true;
        bool logoutEnabled = false;
        // The right check boxes: the security-level key and whether it is granted.
        QList<QPair<QString, bool>> permissions;
    };
    // The keys of the right check boxes, in the order the window shows them.
    static const QStringList &permissionKeys();

    // addressConfirmed: the server answers at the address its saved login belongs to; when
    // not, the saved password is not used and no automatic login starts.
    VLServerSession(const SpecialSet::Ptr &serverItem, const QString &databaseIdentifier,
                    bool addressConfirmed = true);
    ~VLServerSession() override;

    const SpecialSet::Ptr &serverItem() const { return m_serverItem; }
    VLServerController *controller() const;
    VLSocketController &socketController() { return *m_socketController; }
    QString databaseIdentifier() const { return m_databaseIdentifier; }
    QString title() const;

    bool isConnected() const { return m_isConnected; }
    bool isLoggedIn() const { return m_isLoggedIn; }
    bool loginProcessIsRunning() const { return m_loginProcessIsRunning; }
    bool addressConfirmed() const { return m_addressConfirmed; }
    void setAddressConfirmed(bool confirmed);
    const Summary &summary() const { return m_summary; }
    const LoginFields &loginFields() const { return m_fields; }
    // The windows hand in what the user typed or chose.
    void setUser(const QString &user);
    void setTypedPassword(const QString &password);
    void setDomain(const QString &domain);
    void setLoginOptions(bool saveInKeychain, bool loginAutomatically);
    void setChangePasswordFields(const QString &current, const QString &newPassword, const QString &retyped);

    QString serverVersionNumber() const { return m_serverVersionNumber; }
    qint64 numericTwoDotServerVersion() const { return m_numericTwoDotServerVersion; }
    quint64 serverBuildNumber() const { return m_serverBuildNumber; }
    int serverType() const { return m_serverType; }
    bool isSlave() const { return m_serverType == 2; }
    QString serverTypeAsString() const;
    bool versionIsAtLeast_1_7() const { return m_numericTwoDotServerVersion > 10699; }
    bool versionIsAtLeast_1_8_andBuildNumber(quint64 build) const;
    bool versionIsAtLeast_1_9_andBuildNumber(quint64 build) const;
    bool serverHasAdvancedLicenseInfoImplementation() const
    {
        return m_numericTwoDotServerVersion >= 10800 && m_serverBuildNumber > 8547;
    }
    // The licence-info fields as the last valid option set (or its cached copy) defines them.
    VLLicenseInfoFields licenseInfoFields() const;
    // Answers once after each login.
    bool shouldDeletePendingDeleted();
    QString currentUserId() const;

    // --- Rights, restrictions and offline usage ---
    // The rights count only while connected and logged in.
    VLRights rights() const;
    const VLRestrictions &restrictions() const { return m_restrictions; }
    bool hidesPasswordManagement() const { return m_isLoggedIn && m_restrictions.hidePasswordManagement; }
    VLOfflineUsage &offlineUsage() { return m_offline; }
    bool offlineUsageAllowed() const { return m_offline.offlineUsageAllowed(); }
    QString offlineUsageDescription() const { return m_offline.offlineUsageDescription(m_isLoggedIn); }
    VLOfflineTimers &offlineTimers() { return *m_offlineTimers; }
    // After a logout or disconnect: a timed period starts with its timers; anything else ends them.
    void recalculateOfflineUsageAndStartTimersBecauseOfLogoutOrDisconnect();
    // The period's end fired: unless logged in again, the server's fonts may no longer be used.
    void offlinePeriodEnded();
    // The stored facts of a known server, shown while it cannot be reached.
    void setServerInfos(const VLKnownServer &server);
    const VLServerInfos &serverInfos() const { return m_serverInfos; }
    void setManuallyAdded(bool manuallyAdded) { m_manuallyAdded = manuallyAdded; }
    bool manuallyAdded() const { return m_manuallyAdded; }

    // --- Server facts and state ---
    void refreshServerInfoAndPerformAutologin(bool autologin);
    void refreshServerInfo() { refreshServerInfoAndPerformAutologin(false); }
    void _initWithPrefsAndKeyChain();
    void _switchToSummaryAndRefreshBecauseOfError(int code);
    void setDisconnected();
    // From the confirmed restore of a backup until the restarted server answers: the session
    // counts as disconnected; the end refreshes the server's facts.
    void setRestoringServerBackup(bool restoring);
    bool isRestoringServerBackup() const { return m_isRestoringServerBackup; }
    void setDisconnectedBecauseNewDatabaseIdentifier();
    void _setHeartbeatTimer(bool on);
    bool heartbeatIsRunning() const { return m_heartbeat != nullptr; }
    // While connected without a heartbeat, the server is probed every kWatchSeconds, so that
    // one that went away is shown as such (and may be removed) without the user asking it.
    static constexpr int kWatchSeconds = 5;
    bool connectionIsWatched() const { return m_watch && m_watch->isValid(); }

    // --- The server's sets in the source list ---
    struct ReloadOptions
    {
        bool ignoreAutodownloadFonts = false; // no forced downloads or activations start
        qint64 selectSourceID = 0;            // the set or folder the list selects afterwards
        bool reactivateFonts = false;         // the fonts the cache records as active come on again
    };
    // From the server while logged in, else from the cache; the source list shows them again.
    // Logged in, the fonts of the sets the server makes its users download are fetched then.
    VLServerSourceController::Result reloadSources(const ReloadOptions &options);
    VLServerSourceController::Result reloadSources() { return reloadSources(ReloadOptions()); }
    // What Reload Sets and the start do: the server's list of fonts (the files too when asked),
    // then its sets; offline the sets from the cache. The fonts active when the cache was
    // last written are activated again.
    void reloadSourcesAndDownloadFonts(bool downloadFiles);

    // --- Fonts of the server brought here ---
    // A download run: the server's list, the files asked for, then the fonts to activate are
    // activated, or else the sets are reloaded (unless the run says not to).
    VLDownloadOutcome downloadContainers(const VLDownloadRun &run);
    // The user asks for these fonts (faces or containers of this server) with their files,
    // activated once here when asked: those not here yet that may come are counted, and above
    // the threshold of the preferences the user is asked first. Logged out, the sets are
    // shown again from the cache instead. False when nothing was started.
    bool downloadFonts(const ActivationObjectList &fonts, bool activate, VLDownloadProgress *progress);
    // The files of these containers of this server fetched now, the caller waiting; with the
    // download sheet's progress only when asked, and without it no alert either (problems are
    // logged). Answers the containers whose files are here afterwards (none when not logged
    // in). The sets show the fetched ones; nothing is activated.
    FontContainerList downloadContainersAndFiles_(const FontContainerList &containers, bool showProgressbar);
    // A font about to be shown is fetched when the server lets this user's fonts come on
    // their own; without waiting, after the caller has returned. True when a fetch ran (or
    // was started) for it.
    bool autodownloadContainer(const FontContainerPtr &container, bool waitUntilDone);
    // Stops the running download at once and an upload before its next container.
    void cancelDataTransfer();
    // Runs work as a wait the user may end (a sheet's or the login's Cancel): cancelWait()
    // ends its requests at once without a reply, and the server still counts as connected.
    bool cancellable(const std::function<bool()> &work);
    void cancelWait() { m_userWait.cancel(); }
    bool waitWasCancelled() const { return m_userWait.isCancelled(); }
    VLServerSourceController &sourceController() { return *m_sourceController; }
    VLServerContainerLoader &containerLoader() { return *m_containerLoader; }
    // Whether the font files come along at login: the user's restriction or this machine's
    // choice for the server.
    bool downloadsFontfilesAfterLogin() const;

    // --- Login and logout ---
    void tryToConnect();
    void login();
    bool _tryToLoginAndShowDailogOnFailure(bool showDialogs);
    void _stopLoginProgressbarAndShowFullLoginState();
    void logout();
    void _logoutAndDeactivateFonts(bool deactivate);
    // The log-out at quit: sent once, with a short wait for its reply.
    void _sendLogoutCommandBecauseQuit();
    // The quit takes the server's fonts out of use: what a call still on the stack (a reload
    // that waited on the server) finishes afterwards brings none back.
    void _quitBegan() { m_quitting = true; }
    // The login sheet's boxes were changed: both are stored, and without the keyring box the
    // saved login leaves the keyring.
    void loginOptionsChanged();
    // True when the server took the new password.
    bool changePassword();
    void _setIgnoreNextAutologin() { m_ignoreNextAutologin = true; }
    QString lastUsername() const;
    QString lastUsernameOrAdmin() const;
    static QString administratorAccountName();

    // --- VLSocketControllerDelegate ---
    QObject *mainThreadContext() override { return this; }
    void setDisconnectedSelectAndRefresh() override;
    void setDisconnectedAndRefresh() override;
    void databaseIdentifierChanged(const QString &address, unsigned short port) override;
    bool shouldTryToResendQueryFailedWithErrorCode(int errorCode, int requestCode) override;
    void setTitleAndReturnDatabaseIdentifierWithResponse(const VLXMLParser &reply) override;
    void setLastValidOptionsResponse(const std::shared_ptr<VLXMLParser> &reply) override;
    QString heartbeatTitle() const override { return title(); }

signals:
    // The model changed: the windows show it again.
    void changed();
    // A window is to put the keyboard focus into this field.
    void focusRequested(VLServerSession::Field field);
    // The change-password controls are to open (a default or empty password was used).
    void changePasswordRequested();
    // A new option set arrived: the licence-info fields may have changed.
    void licenseOptionsChanged();

private:
    // The containers the cache records as active, with their faces recorded as switched off.
    void reactivateRecordedFonts();
    void setTitle(const QString &title);
    void resetSummary();
    void applyControllerState();
    void setStatus(const QString &text, StatusColor color);
    void setConnectionWatch(bool on);
    void storeCredentialsAfterLogin();
    void alert(const QString &title, const QString &message, int style);
    // The credentials of the last successful login, for the silent new login.
    struct Credentials
    {
        QString user;
        QString password;
        QString domain;
        bool valid = false;
    };
    bool sendLogin(const Credentials &credentials, bool showDialogs);
    void storeServerFacts(const QString &computerName);
    void refreshRestrictions();
    // Asks the server for its option set once logged in (the licence-info fields live there).
    void fetchOptions();
    bool onMain(const std::function<bool()> &work);

    SpecialSet::Ptr m_serverItem;
    QString m_databaseIdentifier;
    std::unique_ptr<VLSocketController> m_socketController;
    std::unique_ptr<VLServerSourceController> m_sourceController;
    std::unique_ptr<VLServerContainerLoader> m_containerLoader;
    mutable std::mutex m_titleLock;
    QString m_title;

    Summary m_summary;
    LoginFields m_fields;
    Credentials m_lastLogin;
    bool m_addressConfirmed = true;

    bool m_isConnected = false;
    bool m_isLoggedIn = false;
    bool m_ignoreNextAutologin = false;
    bool m_isRefreshingServerInfo = false;
    bool m_loginProcessIsRunning = false;
    bool m_isRestoringServerBackup = false;
    bool m_shouldDeletePendingDeleted = false;
    bool m_quitLogoutSent = false;
    bool m_quitting = false;
    int m_serverType = 0;
    QString m_serverVersionNumber = QStringLiteral("");
    qint64 m_numericTwoDotServerVersion = 0;
    quint64 m_serverBuildNumber = 0;
    QString m_currentUserId = QStringLiteral("");
    QString m_currentSecurityLevelId = QStringLiteral("");
    bool m_hasSourceWritePermissionsOnMaster = false;

    VLRights m_rights;
    VLRestrictions m_restrictions;
    VLOfflineUsage m_offline;
    VLOfflineTimers *m_offlineTimers = nullptr;
    VLServerInfos m_serverInfos;
    mutable std::mutex m_optionsLock;
    mutable std::optional<std::map<std::string, std::string>> m_lastValidServerLicenseOptions;
    bool m_manuallyAdded = false;

    QTimer *m_heartbeatTimer = nullptr;
    std::shared_ptr<VLHeartbeatTimer> m_heartbeat;
    QTimer *m_watchTimer = nullptr;
    std::shared_ptr<VLHeartbeatTimer> m_watch;
    VLRequestCancel m_userWait;
};

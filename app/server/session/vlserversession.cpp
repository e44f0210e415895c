/*
 * Runs the client's side of a session with one font server: it connects, logs in, reads the
 * server's facts and rights, loads fonts and sets, and falls back to cached fonts once the login
 * is gone. Requests share one socket controller, whose client information carries the sessionId
 * that a login sets and a logout empties. Changes to the connection, login and rights members
 * reach the rest of the program through applyControllerState. A login is followed by the fonts,
 * then the sets that refer to them, then a refresh of the server's facts. Work from other threads
 * comes in through onMain or queued calls.
 */
#include "server/session/vlserversession.h"

#include "additions/dataadditions.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "additions/userdefaults.h"
#include "library/prompt.h"
#include "server/connection/vlcallerwait.h"
#include "server/connection/vlserveralertcontroller.h"
#include "server/connection/vlservercontroller.h"
#include "server/session/vlcredentialstore.h"
#include "server/session/vlserversessions.h"
#include "server/shared/vlframing.h"
#include "server/shared/vlsupport.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/sqlbatch.h"
#include "additions/sqlitedb.h"

#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace {

// The password a server's administrator account has until someone changes it.
const char kFactoryAdministratorPassword[] = "vursk";

// Preferences are kept per server by adding its database identifier to the prefix:
// "loginAutomatically_" and "ab12" give "loginAutomatically_ab12".
QString key(const char *prefix, const QString &identifier)
{
    return QString::fromLatin1(prefix) + identifier;
}

UserDefaults &defaults() { return UserDefaults::standardUserDefaults(); }

QString text(const std::string &value) { return QString::fromUtf8(value); }

} // namespace

// The transport must exist before the body runs, because the body configures it and the container
// loader takes a reference to it. The title is set before resetSummary, which copies it, and the
// preferences are read last because they depend on m_addressConfirmed.
VLServerSession::VLServerSession(const SpecialSet::Ptr &serverItem, const QString &databaseIdentifier,
                                 bool addressConfirmed)
    : m_serverItem(serverItem),
      m_databaseIdentifier(databaseIdentifier),
      m_socketController(std::make_unique<VLSocketController>(this)),
      m_addressConfirmed(addressConfirmed)
{
    m_title = serverItem ? serverItem->title() : QString();
    m_socketController->setLogXMLRequest(defaults().boolForKey(QStringLiteral("log_client_request")),
                                         defaults().boolForKey(QStringLiteral("log_server_response")));
    // An empty sessionId stands for no login. sendLogin puts this value back before it asks for a
    // new session, and the logout does so afterwards.
    m_socketController->clientInformation()->setStringForKey("", "sessionId");
    m_sourceController = std::make_unique<VLServerSourceController>(
        serverItem, databaseIdentifier, [this] { return m_socketController->clientInformation(); },
        [this](const VLXMLCreator &request) { return m_socketController->sendRequest(request); });
    // The hook is looked up at each call and not stored, so one that is installed after this
    // session was made is still reached.
    m_sourceController->setChangeNotifier([this](bool begin) {
        if (const auto &change = VLServerSessions::shared().hooks().serverItemsChange)
            change(this, begin);
    });
    // Servers list their fonts with one request from version 1.8, build 8623 on.
    m_containerLoader = std::make_unique<VLServerContainerLoader>(
        serverItem, databaseIdentifier, *m_socketController,
        [this] { return versionIsAtLeast_1_8_andBuildNumber(8623); });
    m_offlineTimers = new VLOfflineTimers(this);
    connect(m_offlineTimers, &VLOfflineTimers::warningDue, this, [](qint64 validTill) {
        const QString warning = VLOffline::expiryWarningText(validTill - VLOffline::systemNow());
        Prompt::current().alert(localizedString("Warning"), warning, {localizedString("OK")},
                                Prompt::Style::Informational);
    });
    connect(m_offlineTimers, &VLOfflineTimers::periodEnded, this, [this] { offlinePeriodEnded(); });
    resetSummary();
    _initWithPrefsAndKeyChain();
}

// These names are also the keys under which the server's security level record holds the rights,
// so their spelling must match the reply. Their order here is the order in which the summary lists
// the permissions.
const QStringList &VLServerSession::permissionKeys()
{
    static const QStringList keys = {
        QStringLiteral("loginRight"), QStringLiteral("manageUsersRight"), QStringLiteral("manageGroupsRight"),
        QStringLiteral("manageSecurityLevelsRight"), QStringLiteral("manageSourcesRight"),
        QStringLiteral("manageLicenseRight"), QStringLiteral("deleteFontFilesRight"),
        QStringLiteral("changeOptionsRight"), QStringLiteral("statisticsRight"), QStringLiteral("backupRight")};
    return keys;
}

// Rights count only while the session is both connected and logged in. In other states the caller
// gets a default VLRights, whatever m_rights still holds, so callers need no check of their own.
VLRights VLServerSession::rights() const
{
    return m_isConnected && m_isLoggedIn ? m_rights : VLRights();
}

// The result depends on the preference for the warning days as it is now. When no timers come back
// there is no period to watch, and timers left from an earlier one are stopped.
void VLServerSession::recalculateOfflineUsageAndStartTimersBecauseOfLogoutOrDisconnect()
{
    const auto timers = m_offline.recalculateBecauseOfLogoutOrDisconnect(
        defaults().integerForKey(QStringLiteral("warnDaysBeforeEndingOfflineUsage")));
    if (timers)
        m_offlineTimers->start(m_databaseIdentifier, *timers);
    else
        m_offlineTimers->stop();
}

void VLServerSession::offlinePeriodEnded()
{
    // The timer can fire although the user has logged in again, and then the fonts must stay in
    // use. Otherwise offline use is switched off before the fonts are deactivated, and the state
    // is applied last so that the controller gets the new answer to offlineUsageAllowed.
    if (m_isLoggedIn)
        return;
    m_offline.disableOfflineUsageBecauseExpired();
    std::fprintf(stderr, "Offline use of the fonts of server '%s' has ended\n", qPrintable(title()));
    m_containerLoader->deactivateServerFonts();
    if (const auto &ended = VLServerSessions::shared().hooks().offlinePeriodEnded)
        ended(this);
    applyControllerState();
}

void VLServerSession::setServerInfos(const VLKnownServer &server)
{
    // Loads the facts the registry kept, so that the session can show them and follow them before
    // the server has answered. number() gives 0 for a missing or unreadable column, so an older
    // record without a restriction column counts as not restricted.
    m_serverInfos = server.infos;
    m_manuallyAdded = server.manuallyAdded;
    const auto number = [&](const char *column) { return m_serverInfos.value(QLatin1String(column)).toLongLong(); };
    m_serverBuildNumber = quint64(number("serverBuildNumber"));
    m_serverVersionNumber = m_serverInfos.value(QStringLiteral("serverVersionNumber"));
    m_numericTwoDotServerVersion = numericTwoDotVersion(m_serverVersionNumber);
    m_serverType = int(number("serverType"));
    m_offline.setOfflineUsage(server.offlineUsage);
    m_offline.setValidTill(number("validTill"));
    m_restrictions.offlineUsage = server.offlineUsage;
    m_restrictions.fontStoreUsage = number("fontStoreUsage");
    m_restrictions.hideLocalLibrary = number("hideLocalLibrary");
    m_restrictions.disableImportingFonts = number("disableImportingFonts");
    m_restrictions.lockdownLocalFontFolder = number("lockdownLocalFontFolder") != 0;
    m_restrictions.disableClientUpdates = number("disableClientUpdates") != 0;
    m_hasSourceWritePermissionsOnMaster = number("hasSourceWritePermissionsOnMaster") != 0;
    if (server.timers)
        m_offlineTimers->start(m_databaseIdentifier, *server.timers);
    else
        m_offlineTimers->stop();
    const QString name = m_serverInfos.value(QStringLiteral("name"));
    // The stored name only fills a missing title. One that is already there stays, since it may be
    // newer than the record.
    if (!name.isEmpty() && title().isEmpty()) {
        setTitle(name);
        if (m_serverItem)
            m_serverItem->_setTitle(name, false);
    }
    // The summary copies the title and the stored facts, so it is rebuilt only after both have
    // been set above.
    resetSummary();
    applyControllerState();
}

// Version and platform are taken from m_summary, so the summary must be filled before this is
// called. m_serverInfos is read back only when the registry took the facts; resetSummary shows
// that copy while the server cannot be reached.
void VLServerSession::storeServerFacts(const QString &computerName)
{
    VLServerFacts facts;
    facts.name = title();
    facts.identifier = m_databaseIdentifier;
    facts.address = m_socketController->address();
    facts.hostname = computerName;
    facts.port = m_socketController->port();
    facts.manuallyAdded = m_socketController->manuallyAddded();
    facts.version = m_summary.version;
    facts.platform = m_summary.platform;
    facts.serverType = m_serverType;
    facts.restrictions = m_restrictions;
    facts.hasSourceWritePermissionsOnMaster = m_hasSourceWritePermissionsOnMaster;
    facts.serverBuildNumber = qint64(m_serverBuildNumber);
    facts.serverVersionNumber = m_serverVersionNumber;
    VLServerRegistry &registry = VLServerSessions::shared().registry();
    if (registry.setInfoForServer(facts))
        m_serverInfos = registry.serverInfos(m_databaseIdentifier);
    m_manuallyAdded = facts.manuallyAdded;
}

void VLServerSession::refreshRestrictions()
{
    VLServerSessions::shared().refreshHiddenAndDisabledFeaturesAvailability();
}

VLServerSession::~VLServerSession()
{
    // Timer callbacks hold copies of these tokens. Marking a token invalid tells each holder that
    // the heartbeat or watch is over, which dropping the pointer alone would not.
    if (m_heartbeat)
        m_heartbeat->invalidate();
    if (m_watch)
        m_watch->invalidate();
    // The probes end before the transport goes.
    m_socketController.reset();
}

// Returns null when the session has no server item, so callers test the result before they use it.
VLServerController *VLServerSession::controller() const
{
    return m_serverItem ? m_serverItem->serverController().get() : nullptr;
}

// The title is copied out under the lock, so that a setTitle on another thread cannot change it
// during the read.
QString VLServerSession::title() const
{
    std::lock_guard guard(m_titleLock);
    return m_title;
}

void VLServerSession::setTitle(const QString &title)
{
    std::lock_guard guard(m_titleLock);
    m_title = title;
}

// With a saved login, rereading the preferences is what loads or clears the password: it comes
// from the keychain for a confirmed address and is emptied for an unconfirmed one. The user name
// and login options in the fields are replaced by the stored ones as well.
void VLServerSession::setAddressConfirmed(bool confirmed)
{
    if (m_addressConfirmed == confirmed)
        return;
    m_addressConfirmed = confirmed;
    _initWithPrefsAndKeyChain();
    emit changed();
}

// --- Fields the windows hand in ---

void VLServerSession::setUser(const QString &user)
{
    m_fields.user = user;
}

// The source is recorded with the password because login() treats the two kinds differently: for
// an unconfirmed address it drops a password from the keychain but sends one that was typed.
void VLServerSession::setTypedPassword(const QString &password)
{
    m_fields.password = password;
    m_fields.passwordSource = PasswordSource::Typed;
}

void VLServerSession::setDomain(const QString &domain)
{
    m_fields.domain = domain;
}

// Changes the fields alone. The preferences follow in loginOptionsChanged, or in
// storeCredentialsAfterLogin once a login has succeeded.
void VLServerSession::setLoginOptions(bool saveInKeychain, bool loginAutomatically)
{
    m_fields.saveInKeychain = saveInKeychain;
    m_fields.loginAutomatically = loginAutomatically;
}

// The three values wait here until changePassword compares and sends them. A new login empties
// them, and so does a successful change.
void VLServerSession::setChangePasswordFields(const QString &current, const QString &newPassword,
                                              const QString &retyped)
{
    m_fields.currentPassword = current;
    m_fields.newPassword = newPassword;
    m_fields.retypedPassword = retyped;
}

// --- Facts ---

QString VLServerSession::serverTypeAsString() const
{
    switch (m_serverType) {
    case 0: return localizedString("Stand-alone");
    case 1: return localizedString("Master");
    case 2: return localizedString("Slave");
    default: return localizedString("Unknown");
    }
}

// Both conditions must hold: 10800 stands for version 1.8, and a newer version does not make up
// for a lower build. A server at 10900 with build 8000 therefore fails a check for build 8623.
bool VLServerSession::versionIsAtLeast_1_8_andBuildNumber(quint64 build) const
{
    return m_numericTwoDotServerVersion >= 10800 && m_serverBuildNumber >= build;
}

bool VLServerSession::versionIsAtLeast_1_9_andBuildNumber(quint64 build) const
{
    return m_numericTwoDotServerVersion >= 10900 && m_serverBuildNumber >= build;
}

// Answers true once after a login and clears the flag in doing so. Call it only when the answer is
// acted upon; a call made just to look would use up the clean-up for this login.
bool VLServerSession::shouldDeletePendingDeleted()
{
    const bool value = m_shouldDeletePendingDeleted;
    m_shouldDeletePendingDeleted = false;
    return value;
}

QString VLServerSession::currentUserId() const
{
    return m_currentUserId;
}

void VLServerSession::alert(const QString &title, const QString &message, int style)
{
    Prompt::current().alert(title, message, {localizedString("OK")}, Prompt::Style(style));
}

// Runs the work in the session's thread and waits for its result. On the main thread it is called
// directly, because a blocking call queued to the thread that is waiting would never return.
// Without an application object there is no event loop to serve the call, so it also runs
// directly. The wait keeps the captured references valid.
bool VLServerSession::onMain(const std::function<bool()> &work)
{
    if (VLCallerWait::onMainThread() || !QCoreApplication::instance())
        return work();
    bool result = false;
    QMetaObject::invokeMethod(this, [&] { result = work(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Starts from a copy of the controller's present state, so fields not set here keep their values.
// The session changes its own members first and calls this afterwards, which makes it the point
// where the sets list, the hooks and the signal's listeners learn of a change.
void VLServerSession::applyControllerState()
{
    if (VLServerController *server = controller()) {
        VLServerController::State state = server->state();
        state.isConnected = m_isConnected;
        state.isLoggedIn = m_isLoggedIn;
        state.loginProcessIsRunning = m_loginProcessIsRunning;
        state.isSlave = isSlave();
        const VLRights granted = rights();
        state.offlineUsageAllowed = m_offline.offlineUsageAllowed();
        state.canSeeAccountManagment = granted.canSeeAccountManagment;
        state.hasSourceWritePermissions = granted.hasSourceWritePermissions;
        state.hasWritePermissions = m_isLoggedIn && granted.hasSourceWritePermissions;
        // A restriction hides something only when its value is below zero and the user is logged
        // in: -1 hides the library, 0 and 1 do not. After a logout the library and the store show
        // again.
        state.hidesLibrary = m_isLoggedIn && m_restrictions.hideLocalLibrary < 0;
        state.hidesStore = m_isLoggedIn && m_restrictions.fontStoreUsage < 0;
        state.hidesPasswordManagement = hidesPasswordManagement();
        // Smart sets on the server from version 1.8, build 8447 on.
        state.serverHasSmartSourcesImplementation
            = m_numericTwoDotServerVersion >= 10800 && m_serverBuildNumber > 8446;
        // What the server item shows below it follows the state: the list is told around it.
        const VLServerController::State before = server->state();
        // Just these five fields decide whether rows appear or vanish; a change of hidesStore
        // alone passes without the calls. The begin call must come before setState and the end
        // call after it, and both test the same condition so that they stay paired.
        const bool rowsChange = before.isConnected != state.isConnected
                                || before.offlineUsageAllowed != state.offlineUsageAllowed
                                || before.canSeeAccountManagment != state.canSeeAccountManagment
                                || before.loginProcessIsRunning != state.loginProcessIsRunning
                                || before.isLoggedIn != state.isLoggedIn;
        const auto &change = VLServerSessions::shared().hooks().serverItemsChange;
        if (rowsChange && change)
            change(this, true);
        server->setState(state);
        if (rowsChange && change)
            change(this, false);
    }
    // The watch stands in for the heartbeat, so it runs only when there is none, and not during a
    // restore. As this line is reached at each change of state, setConnectionWatch leaves a valid
    // watch alone; otherwise its interval would start over each time.
    setConnectionWatch(m_isConnected && !m_heartbeat && !m_isRestoringServerBackup);
    if (const auto &notify = VLServerSessions::shared().hooks().sessionChanged)
        notify(this);
    emit changed();
}

void VLServerSession::setConnectionWatch(bool on)
{
    // A watch whose probe lost the server is over, whatever the state says.
    if (on && m_watch && m_watch->isValid())
        return;
    // Token and timer are made and dropped together, so there is at most one watch. This part is
    // also reached with a token that has become invalid, which is then replaced by a new one.
    if (m_watch) {
        m_watch->invalidate();
        m_watch.reset();
        delete m_watchTimer;
        m_watchTimer = nullptr;
    }
    if (!on)
        return;
    m_watch = std::make_shared<VLHeartbeatTimer>();
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(kWatchSeconds * 1000);
    // The callback keeps the token it was started with and does not read m_watch, so it judges its
    // own watch and not one that took its place.
    const std::shared_ptr<VLHeartbeatTimer> token = m_watch;
    connect(m_watchTimer, &QTimer::timeout, this, [this, token] {
        // A probe that lost the server has told the session; the next state starts anew.
        if (token->isValid())
            m_socketController->heartbeatPing(token, true);
    });
    m_watchTimer->start();
}

// --- Preferences and keychain ---

void VLServerSession::_initWithPrefsAndKeyChain()
{
    // Both options are read as stored and then corrected: without a saved login the automatic
    // login is switched off in the fields, because no password would be there for it. A password
    // already in the fields is left alone in that case.
    m_fields.loginAutomatically = defaults().boolForKey(key("loginAutomatically_", m_databaseIdentifier));
    m_fields.saveInKeychain = defaults().boolForKey(key("loginSaveInKeychain_", m_databaseIdentifier));
    VLCredentialStore &keychain = VLCredentialStore::current();
    if (m_fields.saveInKeychain) {
        m_fields.loginAutomaticallyEnabled = true;
        // The name is filled in even when the address is not confirmed; the password alone is held
        // back then.
        m_fields.user = keychain.userForServer(m_databaseIdentifier);
        // A saved password goes only to the address it was saved for.
        if (m_addressConfirmed) {
            m_fields.password = keychain.passwordForServer(m_databaseIdentifier);
            m_fields.passwordSource = PasswordSource::Keychain;
        } else {
            m_fields.password.clear();
            m_fields.passwordSource = PasswordSource::None;
        }
    } else {
        m_fields.loginAutomaticallyEnabled = false;
        m_fields.loginAutomatically = false;
        m_fields.user = lastUsernameOrAdmin();
    }
}

QString VLServerSession::administratorAccountName()
{
    return QStringLiteral("admin");
}

// Returns a null string when no name has been stored for this server. lastUsernameOrAdmin tests
// for exactly that before it goes on to its other choices.
QString VLServerSession::lastUsername() const
{
    const QString name = key("lastLoggedInUsername_", m_databaseIdentifier);
    return defaults().hasUserValueForKey(name) ? defaults().stringForKey(name) : QString();
}

// The choices in order are the name used last, the account in the USER variable if the preference
// asks for it, and the administrator. An unset or empty USER falls through to the administrator.
QString VLServerSession::lastUsernameOrAdmin() const
{
    const QString last = lastUsername();
    if (!last.isNull())
        return last;
    if (defaults().boolForKey(QStringLiteral("useLoginUsernameAsDefaultUsernameForTpxServer"))) {
        const QString account = qEnvironmentVariable("USER");
        if (!account.isEmpty())
            return account;
    }
    return administratorAccountName();
}

// --- Refresh ---

void VLServerSession::resetSummary()
{
    // Replaces the whole summary and does not just blank some texts. The refresh appends to the
    // permissions, so entries left from an earlier login would otherwise appear twice.
    m_summary = Summary();
    m_summary.name = title();
    m_summary.space = localizedString("Not available");
    m_summary.status = localizedString("Not Connected");
    m_summary.statusColor = StatusColor::Red;
    m_fields.editable = true;
    m_summary.loginEnabled = true;
    m_summary.logoutEnabled = false;
    m_summary.tryToConnectVisible = false;
    // While the server cannot be reached, its stored facts are shown.
    if (!m_serverInfos.isEmpty()) {
        const auto info = [this](const char *column) { return m_serverInfos.value(QLatin1String(column)); };
        m_summary.version = info("version");
        m_summary.platform = info("platform");
        m_summary.type = serverTypeAsString();
        if (!info("address").isEmpty())
            m_summary.address = localizedString("%1 (%2) on port %3").arg(info("address"), info("hostname"), info("port"));
    }
}

void VLServerSession::setStatus(const QString &status, StatusColor color)
{
    m_summary.status = status;
    m_summary.statusColor = color;
}

void VLServerSession::refreshServerInfoAndPerformAutologin(bool autologin)
{
    // Rebuilds the session's view of the server: request 5 brings the server's facts and whether
    // the login still holds, 1322 the login domains, and 1002 the rights. Each way out clears this
    // flag and then applies the state. A new exit must do the same, or later refreshes after an
    // error would be turned away by _switchToSummaryAndRefreshBecauseOfError.
    m_isRefreshingServerInfo = true;
    // The login is given up here and comes back only if the server answers the token request with
    // status 1. The server thus decides whether the sessionId is still good.
    m_isLoggedIn = false;
    m_isConnected = false;
    m_rights = VLRights();
    resetSummary();

    VLXMLCreator tokenRequest(5, m_socketController->clientInformation());
    const std::shared_ptr<VLXMLParser> token = m_socketController->sendRequest(tokenRequest);
    // Without an answer the stored facts from resetSummary stay on show, with the offer to try
    // again. The heartbeat stops, and as m_isConnected is false no connection watch starts in its
    // place.
    if (!token) {
        m_summary.tryToConnectVisible = true;
        _setHeartbeatTimer(false);
        m_isRefreshingServerInfo = false;
        applyControllerState();
        return;
    }
    // A server restoring a backup restarts: it does not count as connected until it is back.
    m_isConnected = !m_isRestoringServerBackup;

    const QString serverName = text(token->data()->stringForKey("SERVER_NAME"));
    // An empty name in the reply is ignored, so a title known from earlier is not lost.
    if (!serverName.isEmpty() && serverName != title()) {
        setTitle(serverName);
        m_summary.name = serverName;
        if (m_serverItem)
            m_serverItem->_setTitle(serverName, true);
    }
    VLAppInformation *info = token->information();
    m_serverType = info->intForKey("serverType");
    // The reply counts bytes, and the units are decimal: usedSpace 2500000 and freeSpace
    // 50000000000 are shown as "2.50 MB / 50.00 GB".
    const double freeMB = double(info->int64ForKey("freeSpace")) / 1000.0 / 1000.0;
    const double usedMB = double(info->int64ForKey("usedSpace")) / 1000.0 / 1000.0;
    const QString computerName = text(info->stringForKey("computerName"));
    m_summary.version = text(info->stringForKey("version")) + QStringLiteral(" (")
                        + text(info->stringForKey("build")) + QStringLiteral(")");
    m_summary.platform = text(info->stringForKey("OSType")) + QLatin1Char(' ') + text(info->stringForKey("OSVersion"));
    m_summary.type = serverTypeAsString();
    // The pair "%@ (%@)" is replaced as one piece because replace() changes each match it finds:
    // replacing a single "%@" would put the address in both places.
    m_summary.address = localizedString("%@ (%@) on port %d")
                            .replace(QStringLiteral("%@ (%@)"), m_socketController->address()
                                                                    + QStringLiteral(" (") + computerName
                                                                    + QStringLiteral(")"))
                            .replace(QStringLiteral("%d"), QString::number(m_socketController->port()));
    m_summary.space = QString::asprintf("%.2f MB / %.2f GB", usedMB, freeMB / 1000.0);
    // During a restore the refresh ends here. Name, version and space are up to date, but domains
    // and rights are not asked for and m_isConnected stays false.
    if (m_isRestoringServerBackup) {
        setStatus(localizedString("Restoring a Server Backup"), StatusColor::Orange);
        m_isRefreshingServerInfo = false;
        applyControllerState();
        return;
    }

    // Login domains: the directory's and the server's own user database.
    m_fields.domainVisible = false;
    VLXMLCreator domainsRequest(1322, m_socketController->clientInformation());
    const std::shared_ptr<VLXMLParser> domains = m_socketController->sendRequest(domainsRequest);
    if (domains && domains->statusCode() == 1 && domains->data()->boolForKey("ldapAuthEnabled")) {
        m_fields.domainVisible = true;
        m_fields.domains.clear();
        // The names come as one text: "north;south;" gives north and south, with the empty last
        // piece left out. The server's own entry is added after them, so the list is not empty and
        // first() below is valid even when no directory name came.
        for (const QString &name : text(domains->data()->stringForKey("ldapDomainNames")).split(QLatin1Char(';')))
            if (!name.isEmpty())
                m_fields.domains.append(name);
        m_fields.domains.append(localizedString("(Typarium Server)"));
        // The domain used last is chosen again only if the server still offers it; otherwise the
        // first in the list is taken.
        const QString last = defaults().stringForKey(key("lastLoggedInDomain_", m_databaseIdentifier));
        m_fields.domain = m_fields.domains.contains(last) ? last : m_fields.domains.first();
    }

    // A status other than 1 means that the server can be reached but this session has no login.
    // Codes 12, 21 and 22 are taken as an ordinary logged-out state, while other codes are shown
    // to the user as an alert.
    if (token->statusCode() != 1) {
        const int code = token->errorCode();
        if (code == 12 || code == 21 || code == 22) {
            m_fields.editable = true;
            setStatus(localizedString("Connected but not logged in"), StatusColor::Orange);
            if (code == 22) {
                setStatus(localizedString("Server is in Maintenance Mode"), StatusColor::Orange);
                // In maintenance mode a login would be refused again, so the automatic one is held
                // back. The flag stays set until the user connects by hand or a login succeeds.
                m_ignoreNextAutologin = true;
            } else if (!m_ignoreNextAutologin && autologin && m_fields.loginAutomatically
                       && !m_fields.user.isEmpty() && m_addressConfirmed) {
                // The login waits for the next turn of the event loop. It sends requests and ends
                // in a refresh of its own, which must not run inside this one while
                // m_isRefreshingServerInfo is still set.
                QTimer::singleShot(0, this, [this] { login(); });
            }
        } else {
            m_isRefreshingServerInfo = false;
            applyControllerState();
            VLServerAlertController::sharedController().alertWithResponse(token, controller());
            return;
        }
        m_isRefreshingServerInfo = false;
        applyControllerState();
        return;
    }

    m_isLoggedIn = true;
    // The security level was noted by sendLogin from the account in the login reply. Its record
    // serves twice: as the list of permissions in the summary and, through fromSecurityLevel, as
    // the rights the program goes by.
    VLXMLCreator levelRequest(1002, m_socketController->clientInformation());
    levelRequest.data()->setNewSecurityLevel()->setStringForKey(m_currentSecurityLevelId.toStdString(),
                                                                "securityLevelId");
    const std::shared_ptr<VLXMLParser> level = m_socketController->sendRequest(levelRequest);
    if (level && level->statusCode() == 1) {
        m_fields.editable = false;
        m_summary.loginEnabled = false;
        m_summary.logoutEnabled = true;
        setStatus(localizedString("Connected and Logged In"), StatusColor::Green);
        if (const auto record = level->data()->securityLevel()) {
            for (const QString &right : permissionKeys())
                m_summary.permissions.append({right, record->int64ForKey(right.toStdString()) != 0});
            m_rights = VLRights::fromSecurityLevel(*record, isSlave());
            m_hasSourceWritePermissionsOnMaster = m_rights.hasSourceWritePermissionsOnMaster;
        }
    }
    // The note is for users who may manage licenses, so m_rights must have been filled first. One
    // violation has its own sentence; 3 gives "There are 3 license violations." and 0 leaves the
    // text empty.
    const qint64 violations = m_restrictions.licenseViolationsCount;
    if (m_isLoggedIn && m_rights.canManageLicenses && violations != 0)
        m_summary.licenseViolations
            = violations == 1
                  ? localizedString("There is 1 license violation.\nPlease check the 'License' tab for a detailed "
                                    "list and additional information.")
                  : localizedString("There are %u license violations.\nPlease check the 'License' tab for a "
                                    "detailed list and additional information.")
                        .replace(QStringLiteral("%u"), QString::number(violations));
    // Version, platform and the write permission on the master are read from members here, so this
    // comes after the parts that fill them.
    storeServerFacts(computerName);
    refreshRestrictions();
    if (m_isLoggedIn)
        fetchOptions();
    m_isRefreshingServerInfo = false;
    applyControllerState();
}

void VLServerSession::fetchOptions()
{
    // The transport keeps a valid answer as the session's option set; nothing else is done
    // with it here, and a refusal (a user without the right) is not worth an alert.
    if (!serverHasAdvancedLicenseInfoImplementation())
        return;
    VLXMLCreator request(1202, m_socketController->clientInformation());
    m_socketController->sendRequest(request);
}

void VLServerSession::setRestoringServerBackup(bool restoring)
{
    if (m_isRestoringServerBackup == restoring)
        return;
    // The flag is set before anything else because the calls below read it:
    // _setHeartbeatTimer(false) would otherwise start a connection watch, and the refresh at the
    // end of a restore would still treat the server as away. A repeated call with the same value
    // does nothing.
    m_isRestoringServerBackup = restoring;
    if (restoring) {
        // The server restarts with the restored database: whatever this session held there
        // is gone, so it stops counting as connected and stops its heartbeat.
        _setHeartbeatTimer(false);
        m_isConnected = false;
        m_isLoggedIn = false;
        m_loginProcessIsRunning = false;
        m_rights = VLRights();
        m_fields.editable = true;
        m_summary.loginEnabled = false;
        m_summary.logoutEnabled = false;
        setStatus(localizedString("Restoring a Server Backup"), StatusColor::Orange);
        applyControllerState();
        return;
    }
    refreshServerInfo();
}

// --- Error-code rules ---

bool VLServerSession::shouldTryToResendQueryFailedWithErrorCode(int errorCode, int requestCode)
{
    // Tells the caller whether a refused request is worth sending again. That is so only for code
    // 12 when the silent login succeeded; 20, 21 and 22 start their own clean-up and return false.
    switch (errorCode) {
    case 12: {
        // The server lost the login: log in again silently, with what worked last time.
        const bool relogged = onMain([this] { return _tryToLoginAndShowDailogOnFailure(false); });
        if (relogged)
            std::fprintf(stderr, "Relogged in (maybe server restarted)\n");
        return relogged;
    }
    case 21:
        // This one is waited for, so the session is already disconnected when the refused request
        // returns. The next automatic login is held back first, as the refresh that follows could
        // otherwise start one.
        onMain([this] {
            _setIgnoreNextAutologin();
            setDisconnectedSelectAndRefresh();
            return true;
        });
        return false;
    case 22:
        // Queued and not run at once, because a request is still being handled here and the
        // refresh sends more requests over the same transport.
        QMetaObject::invokeMethod(this, [this] { _switchToSummaryAndRefreshBecauseOfError(22); },
                                  Qt::QueuedConnection);
        return false;
    case 20:
        // Request 4 is the logout, and code 20 is answered with a logout below. Reacting to a
        // refused logout would send the next one, and the two could go on without end.
        if (requestCode != 4)
            QMetaObject::invokeMethod(this, [this] { _switchToSummaryAndRefreshBecauseOfError(20); },
                                      Qt::QueuedConnection);
        return false;
    default:
        return false;
    }
}

void VLServerSession::_switchToSummaryAndRefreshBecauseOfError(int code)
{
    // The requests of a running refresh can be refused with the same codes. Returning here keeps
    // one refresh from starting another.
    if (m_isRefreshingServerInfo)
        return;
    if (const auto &show = VLServerSessions::shared().hooks().showServerItem)
        show(m_serverItem, true);
    // The password is emptied so that it is not offered again after this refusal. logout() sends
    // nothing when the login is already gone, so the refresh below is not left to it.
    if (code == 20) {
        m_fields.password.clear();
        m_fields.passwordSource = PasswordSource::None;
        logout();
    }
    refreshServerInfo();
}

// --- Disconnecting ---

void VLServerSession::setDisconnected()
{
    // Ends the session on this side alone and sends no logout, since the server is taken as gone.
    // m_lastLogin is kept, so a silent login can still use it, whereas a logout by the user clears
    // it.
    m_isLoggedIn = false;
    m_isConnected = false;
    m_currentUserId.clear();
    m_rights = VLRights();
    recalculateOfflineUsageAndStartTimersBecauseOfLogoutOrDisconnect();
    if (!m_fields.saveInKeychain) {
        m_fields.password.clear();
        m_fields.passwordSource = PasswordSource::None;
    }
    if (m_serverItem)
        m_serverItem->removeNonDownloadedContainersForOfflineUsage();
    refreshRestrictions();
    applyControllerState();
}

void VLServerSession::setDisconnectedAndRefresh()
{
    // Several requests can fail over the same lost connection. The first one disconnects and
    // refreshes; the others find both flags off and stop here.
    if (!m_isLoggedIn && !m_isConnected)
        return;
    setDisconnected();
    refreshServerInfo();
}

void VLServerSession::setDisconnectedSelectAndRefresh()
{
    setDisconnectedAndRefresh();
}

void VLServerSession::setDisconnectedBecauseNewDatabaseIdentifier()
{
    setDisconnected();
}

void VLServerSession::databaseIdentifierChanged(const QString &address, unsigned short port)
{
    // Another database answers at this address: this server is gone from there, and the
    // address is asked anew as a server of its own.
    setDisconnectedBecauseNewDatabaseIdentifier();
    _setHeartbeatTimer(false);
    if (const auto &remove = VLServerSessions::shared().hooks().removeServerItem)
        remove(m_serverItem.get());
    // The timer belongs to the application and takes copies of address and port, because removing
    // the server item above can end this session before the callback runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [address, port] {
        QString error;
        VLServerSessions::shared().connectTo(address, port, &error, false);
    });
}

void VLServerSession::setTitleAndReturnDatabaseIdentifierWithResponse(const VLXMLParser &reply)
{
    const QString name = text(reply.data()->stringForKey("SERVER_NAME"));
    setTitle(name);
    m_summary.name = name;
    if (m_serverItem)
        m_serverItem->_setTitle(name, false);

    // A reinstalled or upgraded server names its former identity. Any server can claim any
    // identity, so the saved login moves over only when this server answers where the former
    // one's login belongs, and only when the user agrees.
    const std::string oldText = reply.data()->stringForKey("oldDatabaseIdentifier");
    const std::string newText = reply.information()->stringForKey("databaseIdentifier");
    // Both identifiers must hold as path components, since the former one becomes part of a file
    // name below. A missing one ends here too, and equal ones mean that the identity has not
    // changed.
    if (!PathComponent::fromString(oldText) || !PathComponent::fromString(newText) || oldText == newText)
        return;
    const QString oldId = text(oldText);
    const QString newId = text(newText);
    const QString here = m_socketController->address() + QLatin1Char(':') + QString::number(m_socketController->port());
    // The reply must name this session's own identity, and the former one must be pinned to
    // exactly this address and port. The same host on another port does not match, and nothing is
    // asked.
    if (newId != m_databaseIdentifier || VLServerSessions::pinnedAddress(oldId) != here)
        return;
    const int answer = Prompt::current().alert(
        localizedString("Server Changed"),
        localizedString("The server \u201c%1\u201d was reinstalled or upgraded and has a new identity. "
                        "Use the login saved for it before?")
            .arg(name),
        {localizedString("Use Saved Login"), localizedString("Not Now")}, Prompt::Style::Informational);
    // 0 is the first button, "Use Saved Login". With the other answer the saved login, the
    // preferences and the database stay with the former identity.
    if (answer != 0)
        return;
    VLCredentialStore &keychain = VLCredentialStore::current();
    const QString user = keychain.userForServer(oldId);
    const QString password = keychain.passwordForServer(oldId);
    // An empty name or password is not copied, so it cannot blank something already saved for the
    // new identity. The former items are deleted only after the copies have been made.
    if (!user.isEmpty())
        keychain.setUserForServer(user, newId);
    if (!password.isEmpty())
        keychain.setPasswordForServer(password, newId);
    keychain.deleteUserForServer(oldId);
    keychain.deletePasswordForServer(oldId);
    for (const char *prefix : {"loginAutomatically_", "loginSaveInKeychain_", "downloadFontfilesAfterLogin_"})
        defaults().setBool(defaults().boolForKey(key(prefix, oldId)), key(prefix, newId));
    const QString lastUser = key("lastLoggedInUsername_", oldId);
    // Copied only if a name was stored; writing an empty one would stop lastUsername from
    // reporting that there is none.
    if (defaults().hasUserValueForKey(lastUser))
        defaults().setString(defaults().stringForKey(lastUser), key("lastLoggedInUsername_", newId));
    VLServerSessions::setPinnedAddress(newId, here);
    // The former database is set aside under a name start-up skips.
    const QString oldPath = DBController::serverDatabasePath(oldId);
    // The database is closed before its file is moved. An earlier set-aside copy is removed
    // because QFile::rename does not overwrite: identifier "ab12" ends up as "_ab12.tpxsdb" in the
    // same folder. A failed rename is logged, and the move of the login goes on.
    if (QFileInfo::exists(oldPath)) {
        DBController::sharedController().closeServerDatabaseWithIdentifier(oldId);
        const QString aside = QFileInfo(oldPath).absolutePath() + QStringLiteral("/_") + oldId + QStringLiteral(".tpxsdb");
        QFile::remove(aside);
        if (!QFile::rename(oldPath, aside))
            std::fprintf(stderr, "Could not set aside the database of the former server '%s'\n", qPrintable(oldId));
    }
    if (VLServerSession *former = VLServerSessions::shared().sessionWithDatabaseIdentifier(oldId))
        if (const auto &remove = VLServerSessions::shared().hooks().removeServerItem)
            remove(former->serverItem().get());
    // Brings the login just copied into the fields. The check above has made sure that newId is
    // this session's identifier, so the keys match.
    _initWithPrefsAndKeyChain();
}

// --- Heartbeat ---

void VLServerSession::_setHeartbeatTimer(bool on)
{
    // An old heartbeat is ended first whether the call switches on or off, so there is at most
    // one. Heartbeat and connection watch take turns: switching on stops the watch, and switching
    // off starts it if the server is connected and no restore is running.
    if (m_heartbeat) {
        m_heartbeat->invalidate();
        m_heartbeat.reset();
    }
    delete m_heartbeatTimer;
    m_heartbeatTimer = nullptr;
    if (!on) {
        setConnectionWatch(m_isConnected && !m_isRestoringServerBackup);
        return;
    }
    setConnectionWatch(false);
    m_heartbeat = std::make_shared<VLHeartbeatTimer>();
    m_heartbeatTimer = new QTimer(this);
    m_heartbeatTimer->setInterval(10000);
    const std::shared_ptr<VLHeartbeatTimer> token = m_heartbeat;
    connect(m_heartbeatTimer, &QTimer::timeout, this, [this, token] {
        if (!token->isValid()) {
            // Only the callback whose token is still the current one may switch the heartbeat off;
            // a former one could otherwise stop its successor.
            if (m_heartbeat == token)
                _setHeartbeatTimer(false);
            return;
        }
        m_socketController->heartbeatPing(token);
    });
    m_heartbeatTimer->start();
    // The timer's first timeout comes after 10 seconds, so the first ping is sent here at once.
    m_socketController->heartbeatPing(token);
}

// --- Login ---

void VLServerSession::tryToConnect()
{
    // The user has asked for this connection, so a hold on the automatic login from a logout or
    // from maintenance mode is lifted before the refresh that may log in.
    if (m_socketController->tryToConnect()) {
        m_ignoreNextAutologin = false;
        refreshServerInfoAndPerformAutologin(true);
        return;
    }
    // The first replacement looks for "%@" together with the closing quote and so meets just the
    // server's name. The second "%@" is left for the error text.
    alert(localizedString("Error:"),
          localizedString("Could not connect to server '%@'\nNotify your system Administrator:\n\n%@")
              .replace(QStringLiteral("%@'"), title() + QLatin1Char('\''))
              .replace(QStringLiteral("%@"), m_socketController->lastError()),
          int(Prompt::Style::Warning));
    applyControllerState();
}

// Carries out the exchange of a login: request 2 with the credentials, the check of the server's
// version, 107 for the restrictions and 1002 for the right to change sources. m_isLoggedIn and
// m_lastLogin are set at the very end, so a failed attempt leaves both as they were. Without
// showDialogs it fails silently, for logins the user did not start.
bool VLServerSession::sendLogin(const Credentials &credentials, bool showDialogs)
{
    VLAppInformation *client = m_socketController->clientInformation();
    client->setStringForKey("", "sessionId");
    VLXMLCreator request(2, client);
    const std::shared_ptr<VLUser> user = request.data()->setNewUser();
    const bool directory = !credentials.domain.isEmpty()
                           && credentials.domain != localizedString("(Typarium Server)");
    // A directory login joins name and domain: "editor" in "north" is sent as "editor@north".
    // Without a domain, or with the server's own entry chosen, it stays "editor".
    user->setStringForKey((directory ? credentials.user + QLatin1Char('@') + credentials.domain : credentials.user)
                              .toStdString(),
                          "shortName");
    // Both kinds of login carry the MD5 digest of the password. A directory login also carries the
    // password itself, encrypted with the server's database identifier.
    user->setStringForKey(lowercaseMD5(credentials.password).toStdString(), "password");
    if (directory)
        user->setStringForKey(EncryptString(credentials.password.toStdString(),
                                            m_socketController->_databaseIdentifier()),
                              "encryptedPassword");
    const std::shared_ptr<VLXMLParser> reply = m_socketController->sendRequest(request);
    // A login is confirmed with status 2, unlike the other requests here, which use 1. Codes 100
    // and 201 move the focus to the password or the user field. If the user cancelled the wait,
    // loginError stays empty.
    if (!reply || reply->statusCode() != 2) {
        if (showDialogs) {
            if (reply && reply->errorCode() == 100)
                emit focusRequested(Field::Password);
            else if (reply && reply->errorCode() == 201)
                emit focusRequested(Field::User);
            // The login sheet says why, also when no answer came (the server went away).
            if (reply)
                m_fields.loginError = reply->errorDescription().empty()
                                          ? localizedString("The server refused the login.")
                                          : text(reply->errorDescription());
            else if (!waitWasCancelled())
                m_fields.loginError = localizedString("The server did not answer: %1")
                                          .arg(m_socketController->lastError().isEmpty()
                                                   ? localizedString("the connection to it was lost.")
                                                   : m_socketController->lastError());
            VLServerAlertController::sharedController().alertWithResponse(reply, controller());
        }
        return false;
    }
    const std::shared_ptr<VLUser> account = reply->data()->user();
    // From here on the client information carries the new session, which the requests 107 and 1002
    // below need. A reply without an account leaves the sessionId empty.
    client->setStringForKey(account ? account->stringForKey("sessionId") : std::string(), "sessionId");
    VLAppInformation *info = reply->information();
    m_serverBuildNumber = quint64(info->int64ForKey("build"));
    m_serverVersionNumber = text(info->stringForKey("version"));
    m_numericTwoDotServerVersion = numericTwoDotVersion(m_serverVersionNumber);
    // Version 1.6 is 10600, so 10599 is the highest number turned away. The server has already
    // accepted the login by now, so the sessionId must be emptied again before leaving.
    if (m_numericTwoDotServerVersion <= 10599) {
        if (showDialogs) {
            m_fields.loginError =
                localizedString("Typarium cannot connect to the Typarium Server '%@' running software version %@. "
                                "It requires an update to version 1.6 or newer.")
                    .replace(QStringLiteral("'%@'"), QLatin1Char('\'') + title() + QLatin1Char('\''))
                    .replace(QStringLiteral("%@"), m_serverVersionNumber);
            alert(localizedString("Error"), m_fields.loginError, int(Prompt::Style::Warning));
        }
        client->setStringForKey("", "sessionId");
        return false;
    }
    m_currentSecurityLevelId = account ? text(account->stringForKey("securityLevelId")) : QString();
    m_currentUserId = account ? text(account->stringForKey("userId")) : QString();
    VLXMLCreator generated(107, client);
    const std::shared_ptr<VLXMLParser> generatedReply = m_socketController->sendRequest(generated);
    // If this request fails, the login still counts and the restrictions known before stay in
    // force.
    if (generatedReply && generatedReply->statusCode() == 1) {
        if (const auto restrictions = generatedReply->data()->user()) {
            m_restrictions = VLRestrictions::fromLoginUser(*restrictions);
            m_offline.setOfflineUsage(m_restrictions.offlineUsage);
            m_offline.setValidTill(0);
        }
        VLXMLCreator levelRequest(1002, client);
        levelRequest.data()->setNewSecurityLevel()->setStringForKey(m_currentSecurityLevelId.toStdString(),
                                                                    "securityLevelId");
        const std::shared_ptr<VLXMLParser> level = m_socketController->sendRequest(levelRequest);
        if (level && level->statusCode() == 1 && level->data()->securityLevel())
            m_hasSourceWritePermissionsOnMaster = level->data()->securityLevel()->boolForKey("manageSourcesRight");
    }
    // Tells the next reloadSources while logged in to carry out the pending deletions, once for
    // this login.
    m_shouldDeletePendingDeleted = true;
    m_ignoreNextAutologin = false;
    // A login renews offline use: a running period ends here.
    m_offlineTimers->stop();
    m_isLoggedIn = true;
    // Remembers what the server accepted. A silent login after a lost session, the password
    // warnings and loginOptionsChanged rely on this copy, as the fields may have been edited
    // since.
    m_lastLogin = credentials;
    m_lastLogin.valid = true;
    return true;
}

bool VLServerSession::_tryToLoginAndShowDailogOnFailure(bool showDialogs)
{
    // showDialogs also decides where the credentials come from: the fields when the user asked for
    // the login, m_lastLogin when it is silent. After a logout there is no valid last login, so a
    // silent attempt returns false without sending anything.
    Credentials credentials;
    if (showDialogs) {
        credentials.user = m_fields.user;
        credentials.password = m_fields.password;
        credentials.domain = m_fields.domainVisible ? m_fields.domain : QString();
        credentials.valid = true;
    } else {
        // Silently only what the user logged in with before: never what sits unsubmitted in
        // the fields.
        credentials = m_lastLogin;
    }
    if (!credentials.valid)
        return false;
    const bool loggedIn = sendLogin(credentials, showDialogs);
    // login() applies the state itself when it is done. A silent login has no such caller, so the
    // renewed state is passed on here, after a failure too.
    if (!showDialogs)
        applyControllerState();
    return loggedIn;
}

void VLServerSession::login()
{
    // A call during a running login, or after a successful one, is ignored. The running flag is
    // cleared by the failure branch below or by _stopLoginProgressbarAndShowFullLoginState.
    if (m_isLoggedIn || m_loginProcessIsRunning)
        return;
    // A password the user neither typed nor has saved for this address is never sent.
    if (m_fields.passwordSource == PasswordSource::Keychain && !m_addressConfirmed) {
        m_fields.password.clear();
        m_fields.passwordSource = PasswordSource::None;
    }
    m_loginProcessIsRunning = true;
    m_fields.loginError.clear();
    m_fields.currentPassword.clear();
    m_fields.newPassword.clear();
    m_fields.retypedPassword.clear();
    applyControllerState();

    // Name and domain are remembered before the server answers, so they are offered again after a
    // refusal. The password is stored only after success.
    defaults().setString(m_fields.user, key("lastLoggedInUsername_", m_databaseIdentifier));
    defaults().setString(m_fields.domainVisible ? m_fields.domain : QString(),
                         key("lastLoggedInDomain_", m_databaseIdentifier));
    if (!m_fields.saveInKeychain)
        m_fields.loginAutomatically = false;
    m_fields.loginAutomaticallyEnabled = m_fields.saveInKeychain;

    // The login sheet's Cancel ends the wait for the server's answer.
    if (!cancellable([this] { return _tryToLoginAndShowDailogOnFailure(true); })) {
        m_loginProcessIsRunning = false;
        applyControllerState();
        return;
    }
    m_fields.editable = false;
    // The credentials are kept only once the server took them, and then for this address.
    storeCredentialsAfterLogin();
    m_addressConfirmed = true;
    // The pin is the text "address:port". A later change of identity is compared with it in
    // setTitleAndReturnDatabaseIdentifierWithResponse, so both places must build it alike.
    VLServerSessions::setPinnedAddress(m_databaseIdentifier,
                                       m_socketController->address() + QLatin1Char(':')
                                           + QString::number(m_socketController->port()));

    // With the preference off this call still has an effect: it starts the connection watch, so a
    // lost server is noticed either way.
    _setHeartbeatTimer(defaults().boolForKey(QStringLiteral("ENABLE_HEARTBEATS")));
    // The credentials the server took; what the fields show may change on the way (a lost
    // connection empties an unsaved password).
    const Credentials used = m_lastLogin;
    // The fonts first: the sets name their containers. The run reloads the sets.
    VLDownloadRun run;
    // downloadContainers reloads the sets itself when the server answered. If no answer came but
    // the login still holds, the sets are asked for in the line after it.
    run.downloadFiles = downloadsFontfilesAfterLogin();
    if (!downloadContainers(run).answered && m_isLoggedIn)
        reloadSources();
    // Its refresh of the server's facts also reads the option set.
    _stopLoginProgressbarAndShowFullLoginState();

    // The warnings are about the login that happened, and only while it holds.
    if (m_isLoggedIn && used.valid && !isSlave() && !m_fields.domainVisible) {
        // Account 1 is checked by its number as well as by its name. Logins through the domain
        // list and those to a slave server do not come this far.
        if (m_currentUserId == QLatin1String("1") && used.user == administratorAccountName()
            && used.password == QLatin1String(kFactoryAdministratorPassword)) {
            alert(localizedString("Warning"),
                  localizedString("You have logged in to the server \"%@\" with the default password. This is a "
                                  "security risk. Please change the administrator's password.")
                      .replace(QStringLiteral("%@"), title()),
                  int(Prompt::Style::Critical));
            // The present password is filled in, so that just the new one has to be typed, twice,
            // in the form that opens next.
            m_fields.currentPassword = QLatin1String(kFactoryAdministratorPassword);
            emit changePasswordRequested();
            emit focusRequested(Field::NewPassword);
        } else if (used.password.isEmpty()) {
            alert(localizedString("Warning"),
                  localizedString("You have logged in to the server \"%@\" with an empty password. This is a "
                                  "security risk. Please change your password.")
                      .replace(QStringLiteral("%@"), title()),
                  int(Prompt::Style::Critical));
            m_fields.currentPassword.clear();
            emit changePasswordRequested();
            emit focusRequested(Field::NewPassword);
        }
    }
}

// Brings the keychain into line with the option: with saving off, an item kept from an earlier
// login is deleted. login() calls this only after the server has accepted the credentials.
void VLServerSession::storeCredentialsAfterLogin()
{
    // The options go with the items: a refused login leaves both as they were.
    defaults().setBool(m_fields.loginAutomatically, key("loginAutomatically_", m_databaseIdentifier));
    defaults().setBool(m_fields.saveInKeychain, key("loginSaveInKeychain_", m_databaseIdentifier));
    VLCredentialStore &keychain = VLCredentialStore::current();
    if (m_fields.saveInKeychain) {
        keychain.setUserForServer(m_fields.user, m_databaseIdentifier);
        keychain.setPasswordForServer(m_fields.password, m_databaseIdentifier);
    } else {
        keychain.deleteUserForServer(m_databaseIdentifier);
        keychain.deletePasswordForServer(m_databaseIdentifier);
    }
}

void VLServerSession::_stopLoginProgressbarAndShowFullLoginState()
{
    if (!m_loginProcessIsRunning)
        return;
    // The flag is cleared before the refresh, so the state that the refresh applies shows the
    // login as finished, together with its rights.
    m_loginProcessIsRunning = false;
    m_fields.loginAutomaticallyEnabled = m_fields.saveInKeychain;
    refreshServerInfo();
}

void VLServerSession::loginOptionsChanged()
{
    // An automatic login needs a saved password, so it goes off together with saving. Turning
    // saving on before a login stores just the option; the items follow in
    // storeCredentialsAfterLogin.
    if (!m_fields.saveInKeychain)
        m_fields.loginAutomatically = false;
    m_fields.loginAutomaticallyEnabled = m_fields.saveInKeychain;
    defaults().setBool(m_fields.loginAutomatically, key("loginAutomatically_", m_databaseIdentifier));
    defaults().setBool(m_fields.saveInKeychain, key("loginSaveInKeychain_", m_databaseIdentifier));
    VLCredentialStore &keychain = VLCredentialStore::current();
    if (!m_fields.saveInKeychain) {
        keychain.deleteUserForServer(m_databaseIdentifier);
        keychain.deletePasswordForServer(m_databaseIdentifier);
    } else if (m_isLoggedIn && m_lastLogin.valid) {
        // Only what the server accepted is saved.
        keychain.setUserForServer(m_lastLogin.user, m_databaseIdentifier);
        keychain.setPasswordForServer(m_lastLogin.password, m_databaseIdentifier);
    }
    emit changed();
}

// The fields keep a saved password, so the next login has it ready, and lose one that is not
// saved. If no login is held, this tidying is the only effect besides the signal.
void VLServerSession::logout()
{
    _logoutAndDeactivateFonts(true);
    if (!m_fields.saveInKeychain) {
        m_fields.password.clear();
        m_fields.passwordSource = PasswordSource::None;
    }
    emit changed();
}

void VLServerSession::_logoutAndDeactivateFonts(bool)
{
    if (!m_isLoggedIn)
        return;
    // A refused or unanswered logout is logged and no more: the local steps below go on, so the
    // user is logged out here even if the server is out of reach.
    VLXMLCreator request(4, m_socketController->clientInformation());
    const std::shared_ptr<VLXMLParser> reply = m_socketController->sendRequest(request);
    if (!reply || reply->statusCode() != 1)
        std::fprintf(stderr, "failed to log out...\n");
    // The held-back automatic login and the cleared m_lastLogin together keep the program from
    // logging straight back in, be it through a refresh or through a silent login after code 12.
    m_ignoreNextAutologin = true;
    m_lastLogin = Credentials();
    m_socketController->clientInformation()->setStringForKey("", "sessionId");
    _setHeartbeatTimer(false);
    recalculateOfflineUsageAndStartTimersBecauseOfLogoutOrDisconnect();
    // This refresh goes out with the empty sessionId and clears m_isLoggedIn. It must come before
    // reloadSources, which then takes the fonts from the cache and not from the server.
    refreshServerInfo();
    reloadSources();
    if (m_serverItem)
        m_serverItem->removeNonDownloadedContainersForOfflineUsage();
    refreshRestrictions();
}

// Either side can ask for the download: a server that requires it cannot be overruled by the local
// preference.
bool VLServerSession::downloadsFontfilesAfterLogin() const
{
    return m_restrictions.enableFontDownloadOnLogin
           || defaults().boolForKey(key("downloadFontfilesAfterLogin_", m_databaseIdentifier));
}

VLServerSourceController::Result VLServerSession::reloadSources(const ReloadOptions &options)
{
    // Once per login, before the sets are asked for.
    if (m_isLoggedIn && shouldDeletePendingDeleted())
        m_containerLoader->deletePendingDeleted();
    // Offline the sets list the fonts whose copies the cache records.
    if (!m_isLoggedIn)
        m_containerLoader->loadFromCache();
    // The login is noted before the sets are requested, because the requests can lose it. The
    // automatic download below starts only if it held both before and after.
    const bool loggedIn = m_isLoggedIn;
    const VLServerSourceController::Result result = m_sourceController->_reloadSources(m_isLoggedIn, m_hasSourceWritePermissionsOnMaster);
    if (const auto &changed = VLServerSessions::shared().hooks().serverSetsChanged)
        changed(this);
    if (options.reactivateFonts)
        reactivateRecordedFonts();
    // Source numbers start above zero here; 0 or less means that no set is to be selected. A
    // number the controller does not know is passed over.
    if (options.selectSourceID > 0)
        if (const auto &select = VLServerSessions::shared().hooks().selectServerSource)
            if (const FontSet::Ptr item = m_sourceController->itemForSourceId(options.selectSourceID))
                select(item);
    // The fonts of the sets every user must have come now.
    if (loggedIn && m_isLoggedIn && !options.ignoreAutodownloadFonts
        && (!result.toDownload.isEmpty() || !result.toActivate.isEmpty())) {
        VLDownloadRun run;
        run.containers = result.toDownload;
        // Fonts to activate must be fetched as well, without being listed twice: with A and B to
        // download and B and C to activate, the run fetches A, B and C and activates B and C.
        for (const FontContainerPtr &container : result.toActivate) {
            run.toActivate.append(ActivationObject(container));
            if (!run.containers.contains(container))
                run.containers.append(container);
        }
        run.downloadFiles = true;
        run.selectedOnly = true;
        // A reload after this run would find the same sets again. This keeps it from planning the
        // same download, which could go on without end for a font that does not arrive.
        run.ignoreAutodownloadFonts = true;
        VLDownloadProgress *progress = VLServerSessions::shared().downloadProgress();
        // A progress display that is blocked is not touched; the run then goes on without one.
        run.progress = progress && !progress->isBlocked() ? progress : nullptr;
        // The run starts after this reload has returned to its caller. Login and quit are checked
        // again because both can change in between.
        QTimer::singleShot(0, this, [this, run] {
            if (m_isLoggedIn && !m_quitting)
                downloadContainers(run);
        });
    }
    return result;
}

void VLServerSession::reactivateRecordedFonts()
{
    // A reload that waited on the server when the user quit ends after the quit took the
    // fonts out of use: they stay out.
    if (m_quitting)
        return;
    VLServerController *server = controller();
    // Maps a container's ID to the psNames of its faces that were switched off. An empty list
    // means that the whole container was in use.
    QHash<qint64, QStringList> recorded;
    if (!server || !m_serverItem
        || !DBController::sharedController().containersToActivateForServerDatabase(m_databaseIdentifier, &recorded))
        return;
    const FontContainerList shown = m_serverItem->containers();
    ActivationObjectList objects;
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        // Passed over are fonts the server item does not show, those without a local copy and
        // those already active.
        const FontContainerPtr container = server->containerController().containerWithID(quint64(it.key()));
        if (!container || !shown.contains(container) || container->isNotDownloadedFromServer()
            || container->isActive())
            continue;
        // Broken faces are not counted, so a container with one good and one broken face is
        // treated as having a single face and is activated whole.
        FontList faces;
        for (const FontPtr &face : container->fonts())
            if (face && !face->_isBroken())
                faces.append(face);
        // A face switched off stays off, unless it is the container's only one.
        if (faces.size() < 2 || it.value().isEmpty()) {
            objects.append(ActivationObject(container));
            continue;
        }
        // With the faces Regular and Bold and a record naming Bold, Regular alone is activated. If
        // the record names each face, nothing is added for the container.
        for (const FontPtr &face : std::as_const(faces))
            if (!it.value().contains(face->psName()))
                objects.append(ActivationObject(face));
    }
    if (!objects.isEmpty())
        FontController::sharedController().activateContainers(objects, false, QVariantMap(), false, false, true,
                                                              false, false, ActivationSetTillQuit);
}

void VLServerSession::reloadSourcesAndDownloadFonts(bool downloadFiles)
{
    // Without a login there is nothing to fetch, so the sets are rebuilt from the cache. With one,
    // the wish to reactivate fonts travels in the run, and downloadContainers hands it on to
    // reloadSources.
    if (!m_isLoggedIn) {
        ReloadOptions options;
        options.reactivateFonts = true;
        reloadSources(options);
        return;
    }
    VLDownloadRun run;
    run.downloadFiles = downloadFiles;
    run.reactivateFonts = true;
    downloadContainers(run);
}

// A run fetches, puts the new containers into the sets and then either activates fonts or reloads
// the sets, not both. A caller that needs the sets read again must therefore leave toActivate
// empty. If the server gave no answer, the sets and the hook are left alone.
VLDownloadOutcome VLServerSession::downloadContainers(const VLDownloadRun &run)
{
    if (!m_isLoggedIn) {
        m_containerLoader->loadFromCache();
        reloadSources();
        return {};
    }
    const VLDownloadOutcome outcome = m_containerLoader->_downloadContainers(run);
    if (!outcome.answered)
        return outcome;
    // The sets hold the fonts by their objects: the fetched ones take the empty ones' places.
    if (!outcome.downloaded.isEmpty())
        m_sourceController->replaceContainers(outcome.downloaded);
    if (!run.toActivate.isEmpty()) {
        VLServerController *server = controller();
        ActivationObjectList objects;
        // The objects in the run may date from before the download. The container is looked up
        // again by its ID and the face by its psName; a face no longer found is replaced by its
        // whole container, and what is still missing its files is skipped.
        for (const ActivationObject &object : run.toActivate) {
            const FontContainerPtr owner = object.container ? object.container
                                                            : object.font ? object.font->container() : nullptr;
            const FontContainerPtr now = owner && server ? server->containerController().containerWithID(owner->containerID())
                                                         : nullptr;
            if (!now || now->isNotDownloadedFromServer())
                continue;
            FontPtr face;
            if (object.font)
                for (const FontPtr &candidate : now->fonts())
                    if (candidate && candidate->psName() == object.font->psName())
                        face = candidate;
            const ActivationObject taken = face ? ActivationObject(face) : ActivationObject(now);
            if (!objects.contains(taken))
                objects.append(taken);
        }
        if (!objects.isEmpty() && !m_quitting)
            FontController::sharedController().activateContainers(objects, true);
    } else if (!run.doNotReloadSources) {
        ReloadOptions options;
        options.ignoreAutodownloadFonts = run.ignoreAutodownloadFonts;
        options.selectSourceID = run.selectSourceID;
        options.reactivateFonts = run.reactivateFonts;
        reloadSources(options);
    }
    if (!outcome.downloaded.isEmpty())
        if (const auto &downloaded = VLServerSessions::shared().hooks().containersDownloaded)
            downloaded(this, outcome.downloaded);
    return outcome;
}

bool VLServerSession::downloadFonts(const ActivationObjectList &fonts, bool activate, VLDownloadProgress *progress)
{
    if (!m_isLoggedIn) {
        m_containerLoader->loadFromCache();
        reloadSources();
        return false;
    }
    // Collects the containers that still have to be fetched, each once. Those of other servers,
    // those already here and those that may only be previewed are left out.
    FontContainerList containers;
    qint64 faces = 0;
    for (const ActivationObject &object : fonts) {
        const FontContainerPtr owner = object.container ? object.container
                                                        : object.font ? object.font->container() : nullptr;
        if (!owner || owner->serverItem() != m_serverItem.get() || containers.contains(owner))
            continue;
        if (!owner->isNotDownloadedFromServer() || owner->isNotDownloadedFromServerAndCanNotDownload())
            continue;
        containers.append(owner);
        // A container that knows no faces yet counts as one: containers with 4, 0 and 1 faces make
        // 4 + 1 + 1 = 6.
        faces += qMax<qint64>(1, owner->fonts().size());
    }
    // The limit itself already asks: with a limit of 6, six fonts bring the question and five do
    // not. The test for more than zero keeps a limit of 0 from asking when nothing is to be
    // fetched.
    if (defaults().boolForKey(QStringLiteral("warnBeforeDownloadingServerFontsEnabled"))
        && faces >= defaults().integerForKey(QStringLiteral("warnBeforeDownloadingServerFontsNumber")) && faces > 0) {
        const int answer = Prompt::current().alert(
            localizedString("Warning"),
            localizedString("Do you really want to download %d fonts from the server?")
                .replace(QStringLiteral("%d"), QString::number(faces)),
            {localizedString("Download"), localizedString("Cancel")}, Prompt::Style::Critical);
        if (answer != 0)
            return false;
    }
    VLDownloadRun run;
    run.containers = containers;
    run.downloadFiles = true;
    run.selectedOnly = true;
    run.reactivateFonts = true;
    // The whole list is handed over, not just the containers to be fetched, so fonts already on
    // this computer are activated too.
    if (activate)
        run.toActivate = fonts;
    run.progress = progress;
    // True means that the server answered the run, not that each font arrived.
    return downloadContainers(run).answered;
}

// Returns those of the given containers that are on this computer afterwards, including ones that
// were here before. The result holds the current objects found by ID, which may differ from those
// passed in; a failed download shows as a missing entry.
FontContainerList VLServerSession::downloadContainersAndFiles_(const FontContainerList &containers, bool showProgressbar)
{
    VLServerController *server = controller();
    if (!server || !m_isConnected || !m_isLoggedIn)
        return {};
    FontContainerList wanted;
    for (const FontContainerPtr &container : containers)
        if (container && container->serverItem() == m_serverItem.get() && container->isNotDownloadedFromServer()
            && !container->isNotDownloadedFromServerAndCanNotDownload() && !wanted.contains(container))
            wanted.append(container);
    if (!wanted.isEmpty()) {
        VLDownloadRun run;
        run.containers = wanted;
        run.downloadFiles = true;
        run.selectedOnly = true;
        // The caller wants the files and no new look at the sets. downloadContainers still puts
        // the fetched containers into the sets in place of the empty ones.
        run.doNotReloadSources = true;
        run.progress = showProgressbar ? VLServerSessions::shared().downloadProgress() : nullptr;
        run.quiet = !showProgressbar;
        downloadContainers(run);
    }
    FontContainerList here;
    for (const FontContainerPtr &container : containers) {
        const FontContainerPtr now = container ? server->containerController().containerWithID(container->containerID())
                                               : nullptr;
        if (now && !now->isNotDownloadedFromServer() && !here.contains(now))
            here.append(now);
    }
    return here;
}

bool VLServerSession::autodownloadContainer(const FontContainerPtr &container, bool waitUntilDone)
{
    VLServerController *server = controller();
    if (!container || !server || !container->isOnServer() || !container->isNotDownloadedFromServer()
        || container->canOnlyPreviewButNotDownload() || container->serverItem() != m_serverItem.get()
        || container->isAutoDownloading() || !m_isLoggedIn || !m_restrictions.enableFontAutoDownload)
        return false;
    // Marks the container as busy, so that a second request for it is turned away by the check
    // above until the fetch has cleared the mark.
    container->_setIsAutoDownloading(true);
    const auto fetch = [this, container] {
        // The fetch may run later than the checks above, so login and permission are tested again.
        // The mark is cleared after success and failure alike, or the container could not be
        // requested again.
        const bool fetched = m_isLoggedIn && m_restrictions.enableFontAutoDownload
                             && m_containerLoader->autodownloadContainer(container);
        container->_setIsAutoDownloading(false);
        if (!fetched)
            return;
        VLServerController *server = controller();
        const FontContainerPtr now = server ? server->containerController().containerWithID(container->containerID())
                                            : nullptr;
        if (!now)
            return;
        m_sourceController->replaceContainers({now});
        if (const auto &downloaded = VLServerSessions::shared().hooks().containersDownloaded)
            downloaded(this, {now});
    };
    if (waitUntilDone)
        fetch();
    else
        QTimer::singleShot(0, this, fetch);
    // True says that the fetch was started or, with waitUntilDone, that it was tried. Whether the
    // font came is seen from the container itself.
    return true;
}

void VLServerSession::cancelDataTransfer()
{
    m_containerLoader->cancelDataTransfer();
}

bool VLServerSession::cancellable(const std::function<bool()> &work)
{
    // A Cancel left over from an earlier wait would end this one at once, so the wait is reset
    // first. The scope ties it to the transport just as long as the work runs.
    m_userWait.reset();
    const VLRequestCancel::Scope scope(m_userWait, m_socketController.get());
    return work();
}

void VLServerSession::_sendLogoutCommandBecauseQuit()
{
    if (m_quitLogoutSent)
        return;
    // Set before the request goes out, so that a second call during the wait does not send another
    // logout. No local state is changed, since the program is about to end.
    m_quitLogoutSent = true;
    // A server that stays silent does not hold up the quit.
    VLXMLCreator request(4, m_socketController->clientInformation());
    const std::shared_ptr<VLXMLParser> reply = m_socketController->sendRequestBeforeClosing(request, 1.0);
    if (!reply || reply->statusCode() != 1)
        std::fprintf(stderr, "failed to log out (TPX will quit)\n");
}

bool VLServerSession::changePassword()
{
    // These checks run before anything is sent. Two empty fields are equal and pass this one,
    // which is why the next check for a blank password is needed.
    if (m_fields.newPassword != m_fields.retypedPassword) {
        alert(localizedString("Error"), localizedString("Please retype the new password correctly"),
              int(Prompt::Style::Warning));
        emit focusRequested(Field::NewPassword);
        return false;
    }
    if (m_fields.newPassword.isEmpty()) {
        alert(localizedString("Error"), localizedString("Your new password cannot be left blank."),
              int(Prompt::Style::Warning));
        emit focusRequested(Field::NewPassword);
        return false;
    }
    VLXMLCreator request(106, m_socketController->clientInformation());
    const std::shared_ptr<VLUser> user = request.data()->setNewUser();
    user->setStringForKey(m_currentUserId.toStdString(), "userId");
    user->setStringForKey(lowercaseMD5(m_fields.newPassword).toStdString(), "password");
    user->setStringForKey(lowercaseMD5(m_fields.currentPassword).toStdString(), "currentPassword");
    std::shared_ptr<VLXMLParser> reply;
    // The reply is assigned inside the work so that it is still there afterwards. A wait the user
    // cancelled ends without an alert, while a missing or refusing answer shows one.
    cancellable([&] { return bool(reply = m_socketController->sendRequest(request)); });
    if (!reply && waitWasCancelled())
        return false;
    if (!reply || reply->statusCode() != 1) {
        VLServerAlertController::sharedController().alertWithResponse(reply, controller());
        return false;
    }
    if (m_fields.saveInKeychain)
        VLCredentialStore::current().setPasswordForServer(m_fields.newPassword, m_databaseIdentifier);
    m_fields.password = m_fields.newPassword;
    m_fields.passwordSource = PasswordSource::Typed;
    // The silent login after a lost session uses m_lastLogin, so it needs the new password as
    // well; with the former one it would be refused.
    if (m_lastLogin.valid)
        m_lastLogin.password = m_fields.newPassword;
    m_fields.currentPassword.clear();
    m_fields.newPassword.clear();
    m_fields.retypedPassword.clear();
    alert(localizedString("Success"), localizedString("Password was changed successfully."),
          int(Prompt::Style::Informational));
    emit changed();
    return true;
}

void VLServerSession::setLastValidOptionsResponse(const std::shared_ptr<VLXMLParser> &reply)
{
    if (!reply || !reply->data())
        return;
    std::map<std::string, std::string> values;
    // The values are copied before the lock is taken, so it is held just for the assignment. The
    // server database gets a copy too, from which licenseInfoFields reads until the server has
    // answered.
    reply->data()->copyContentMapToStringMap(values);
    {
        std::lock_guard guard(m_optionsLock);
        m_lastValidServerLicenseOptions = values;
    }
    if (VLServerController *server = controller())
        server->executeSqlQueryByAddingTransaction(VLLicenseInfo::cacheBatch(values));
    // The reply may come in on another thread. The signal is then queued to the session's thread,
    // and on that thread itself it is emitted at once.
    QMetaObject::invokeMethod(this, [this] { emit licenseOptionsChanged(); }, Qt::AutoConnection);
}

VLLicenseInfoFields VLServerSession::licenseInfoFields() const
{
    // The lock is held while the cache is read, so an answer arriving meanwhile waits and then
    // replaces the cached values; it cannot be overwritten by them.
    std::lock_guard guard(m_optionsLock);
    if (!m_lastValidServerLicenseOptions) {
        // Until the server answers, the copy of its last answer.
        std::map<std::string, std::string> cached;
        if (DBController::isSafeDatabaseIdentifier(m_databaseIdentifier))
            if (const auto db = DBController::sharedController().openServerDatabaseWithIdentifier(m_databaseIdentifier))
                cached = VLLicenseInfo::readCache(*db);
        // The cached copy is kept even when it is empty, so the database is opened once and not at
        // each call.
        m_lastValidServerLicenseOptions = cached;
    }
    return VLLicenseInfoFields(*m_lastValidServerLicenseOptions, serverHasAdvancedLicenseInfoImplementation());
}

#pragma once
// What a font server allows its user (rights) and imposes on this computer (restrictions),
// and how long its fonts may be used while it cannot be reached. No windows and no timers
// here: the offline timers are computed from an injected clock, and whoever owns the
// server's session starts them.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class VLMapObject;

namespace VLOffline {

constexpr qint64 kSecondsPerDay = 86400;
// Offline usage values: for ever, not at all, run out or not allowed.
constexpr qint64 kForever = -1;
constexpr qint64 kNotAllowed = 0;
constexpr qint64 kExpired = -2;

// Whole seconds since 1 January 2001.
using Clock = std::function<qint64()>;
qint64 systemNow();

// When the timers of a running offline period fire, in seconds from now.
struct Timers
{
    qint64 validTill = 0;
    std::optional<qint64> warningAfter; // none when no warning is wanted
    qint64 disconnectAfter = 0;
};

// The timers for a period ending at validTill; the warning is due at once when the warning
// days reach the time left, else that many days before the end.
Timers timersUntil(qint64 validTill, qint64 now, qint64 warnDays);

// The text of the warning shown while a period runs out.
QString expiryWarningText(qint64 secondsLeft);

} // namespace VLOffline

// Rights of the logged-in user's security level.
struct VLRights
{
    bool canDeleteFontsFromServer = false;
    bool canChangeOptions = false;
    bool canCreateBackups = false;
    bool canSeeStatistics = false;
    bool canManageLicenses = false;
    bool canSeeAccountManagment = false;
    bool hasSourceWritePermissions = false;
    bool hasSourceWritePermissionsOnMaster = false;

    // From the security-level record of a refresh; a slave server grants only statistics and
    // the user's rights on its master.
    static VLRights fromSecurityLevel(const VLMapObject &level, bool isSlave);
};

// Restrictions one server imposes, as received at login or stored for offline use.
struct VLRestrictions
{
    qint64 offlineUsage = VLOffline::kExpired;
    qint64 fontStoreUsage = 0;
    qint64 hideLocalLibrary = 0;
    qint64 disableImportingFonts = 0;
    bool lockdownLocalFontFolder = false;
    bool disableClientUpdates = false;
    bool hidePasswordManagement = false;
    bool enableFontDownloadOnLogin = false;
    bool enableFontAutoDownload = false;
    bool canBrowseAllFonts = false;
    bool enableWYSIWYG = false;
    bool canMultilogin = false;
    qint64 licenseViolationsCount = 0;

    // From the user record of the login reply; a missing key reads as 0, and the switches are
    // on only for -1.
    static VLRestrictions fromLoginUser(const VLMapObject &user);
};

// The offline state of one server: its usage value, the end of a running period and the
// timers that go with it.
class VLOfflineUsage
{
public:
    explicit VLOfflineUsage(VLOffline::Clock clock = VLOffline::systemNow);

    qint64 offlineUsage() const { return m_offlineUsage; }
    qint64 validTill() const { return m_validTill; }
    void setOfflineUsage(qint64 value) { m_offlineUsage = value; }
    void setValidTill(qint64 validTill) { m_validTill = validTill; }
    bool offlineUsageAllowed() const;

    // After a logout or a disconnect: a positive day count starts a period from now and answers
    // its timers; anything else ends the period and answers none.
    std::optional<VLOffline::Timers> recalculateBecauseOfLogoutOrDisconnect(qint64 warnDays);
    // The disconnect timer fired: the fonts may no longer be used.
    void disableOfflineUsageBecauseExpired() { m_offlineUsage = VLOffline::kExpired; }

    QString offlineUsageDescription(bool loggedIn) const;

private:
    VLOffline::Clock m_clock;
    qint64 m_offlineUsage = VLOffline::kExpired;
    qint64 m_validTill = 0;
};

QString lockdownLocalFontFolderDescription(bool lockdown);
QString disableClientUpdatesDescription(bool disabled);

// The two timers of a running offline period: the warning (repeating every day once due)
// and the end of the period (once).
class VLOfflineTimers : public QObject
{
    Q_OBJECT
public:
    explicit VLOfflineTimers(QObject *parent = nullptr);
    // Replaces any running timers.
    void start(const QString &databaseIdentifier, const VLOffline::Timers &timers);
    void stop();
    bool isRunning() const { return m_disconnect.isActive(); }
    bool isWarning() const { return m_warning.isActive(); }

signals:
    void warningDue(qint64 validTill);
    void periodEnded(const QString &databaseIdentifier);

private:
    static void arm(QTimer &timer, qint64 &left, qint64 seconds);

    QTimer m_warning;
    QTimer m_disconnect;
    qint64 m_warningLeft = 0;
    qint64 m_disconnectLeft = 0;
    QString m_databaseIdentifier;
    qint64 m_validTill = 0;
};

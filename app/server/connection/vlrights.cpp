/*
 * Turns what a font server sends into rights and restrictions, and works out how long its fonts
 * stay usable without it. VLRights and VLRestrictions are filled once from a server record.
 * VLOfflineUsage keeps the usage value and the end of the period, and hands out plain numbers
 * through timersUntil. VLOfflineTimers turns those numbers into running timers and signals. Times
 * are whole seconds since 1 January 2001, so a value from another epoch must be converted before
 * it gets here.
 */
#include "server/connection/vlrights.h"

#include "additions/dateadditions.h"
#include "server/shared/vlmapobject.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

QString localized(const char *english)
{
    return QCoreApplication::translate("Localizable", english);
}

// The server's switches are on only for -1.
bool switchOn(const VLMapObject &record, const char *key)
{
    // A plain 1 or a missing key (read as 0) leaves the switch off.
    return record.int64ForKey(key) == -1;
}

} // namespace

namespace VLOffline {

qint64 systemNow()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference.secsTo(QDateTime::currentDateTimeUtc());
}

Timers timersUntil(qint64 validTill, qint64 now, qint64 warnDays)
{
    Timers timers;
    timers.validTill = validTill;
    // A period that is already over counts as 0 seconds left, so the disconnect comes due at once
    // rather than at a negative time.
    const qint64 left = std::max<qint64>(0, validTill - now);
    timers.disconnectAfter = left;
    if (warnDays != 0) {
        const qint64 warning = warnDays * kSecondsPerDay;
        // With 10 days left and warnDays 3, the warning comes after 864000 - 259200 = 604800
        // seconds, which is day 7. With 2 days left it is due at once. warnDays 0 leaves
        // warningAfter unset.
        timers.warningAfter = warning >= left ? 0 : left - warning;
    }
    return timers;
}

QString expiryWarningText(qint64 secondsLeft)
{
    // Rounds down on both sides of zero: 90000 seconds give 1 day, 3600 give 0, and -1 gives -1.
    // Plain division would turn -1 into 0 and pick the text in hours.
    const qint64 days = secondsLeft >= 0 ? secondsLeft / kSecondsPerDay : -((-secondsLeft + kSecondsPerDay - 1) / kSecondsPerDay);
    if (days == 0)
        return localized("Offline font usage will expire in %i hours. Please log in to the Typarium Server to renew your offline usage and collect new font data.")
            .replace(QStringLiteral("%i"), QString::number(secondsLeft / 3600));
    if (days == 1)
        return localized("Offline font usage will expire in 1 day. Please log in to the Typarium Server to renew your offline usage and collect new font data.");
    return localized("Offline font usage will expire in %i days. Please log in to the Typarium Server to renew your offline usage and collect new font data.")
        .replace(QStringLiteral("%i"), QString::number(days));
}

} // namespace VLOffline

VLRights VLRights::fromSecurityLevel(const VLMapObject &level, bool isSlave)
{
    const auto right = [&level](const char *key) { return level.boolForKey(key); };
    VLRights rights;
    // On a slave every right that changes something is withheld here, whatever the record grants.
    rights.canDeleteFontsFromServer = !isSlave && right("deleteFontFilesRight");
    rights.canChangeOptions = !isSlave && right("changeOptionsRight");
    rights.canCreateBackups = !isSlave && right("backupRight");
    rights.canSeeStatistics = right("statisticsRight");
    rights.canManageLicenses = !isSlave && right("manageLicenseRight");
    rights.canSeeAccountManagment = !isSlave
                                    && (right("manageUsersRight") || right("manageGroupsRight")
                                        || right("manageSecurityLevelsRight"));
    rights.hasSourceWritePermissions = !isSlave && right("manageSourcesRight");
    // The same key is read again without the slave test, so on a slave this can be true while
    // hasSourceWritePermissions is false.
    rights.hasSourceWritePermissionsOnMaster = right("manageSourcesRight");
    return rights;
}

VLRestrictions VLRestrictions::fromLoginUser(const VLMapObject &user)
{
    VLRestrictions r;
    r.licenseViolationsCount = user.int64ForKey("overLicensedFontCount");
    // Kept as the raw number, since it may be a day count or one of the special values such as
    // kForever.
    r.offlineUsage = user.int64ForKey("offlineUsage");
    r.fontStoreUsage = user.int64ForKey("hideFontstore");
    r.hideLocalLibrary = user.int64ForKey("hideLocal");
    r.disableImportingFonts = user.int64ForKey("disableImportingFonts");
    r.lockdownLocalFontFolder = switchOn(user, "lockDownLocalFonts");
    r.disableClientUpdates = switchOn(user, "disableClientUpdate");
    r.hidePasswordManagement = switchOn(user, "hidePasswordManagement");
    r.enableFontDownloadOnLogin = switchOn(user, "enableFontDownloadOnLogin");
    r.enableFontAutoDownload = switchOn(user, "enableFontAutoDownload");
    r.canBrowseAllFonts = switchOn(user, "canBrowseAllFonts");
    r.enableWYSIWYG = switchOn(user, "enableWYSIWYG");
    r.canMultilogin = switchOn(user, "canMultilogin");
    return r;
}

VLOfflineUsage::VLOfflineUsage(VLOffline::Clock clock) : m_clock(std::move(clock)) {}

bool VLOfflineUsage::offlineUsageAllowed() const
{
    return m_offlineUsage != VLOffline::kNotAllowed && m_offlineUsage != VLOffline::kExpired;
}

std::optional<VLOffline::Timers> VLOfflineUsage::recalculateBecauseOfLogoutOrDisconnect(qint64 warnDays)
{
    // Cleared first, so that a usage of kForever, which is below 1 and starts no period, leaves 0
    // behind; offlineUsageDescription shows that as valid forever.
    m_validTill = 0;
    if (m_offlineUsage < 1)
        return std::nullopt;
    const qint64 now = m_clock();
    m_validTill = now + m_offlineUsage * VLOffline::kSecondsPerDay;
    return VLOffline::timersUntil(m_validTill, now, warnDays);
}

QString VLOfflineUsage::offlineUsageDescription(bool loggedIn) const
{
    if (!offlineUsageAllowed())
        return localized("Not allowed");
    if (loggedIn) {
        if (m_offlineUsage == 1)
            return localized("Allowed for 1 day");
        if (m_offlineUsage == VLOffline::kForever)
            return localized("Valid Forever");
        return localized("Allowed for %d days").replace(QStringLiteral("%d"), QString::number(m_offlineUsage));
    }
    // Reached only when usage is allowed, so an end of 0 means that no period runs out.
    if (m_validTill != 0)
        return QStringLiteral("%1 %2").arg(
            localized("Valid till"),
            descriptionWithDateAndTimeForTimeIntervalSinceReferenceDate(quint64(std::max<qint64>(0, m_validTill))));
    return localized("Valid Forever");
}

QString lockdownLocalFontFolderDescription(bool lockdown)
{
    return localized(lockdown ? "Locked down" : "Import Allowed");
}

QString disableClientUpdatesDescription(bool disabled)
{
    return localized(disabled ? "Not allowed" : "Allowed");
}

namespace {
// QTimer counts milliseconds in an int: longer waits are taken in steps.
constexpr qint64 kMaxTimerSeconds = 20 * 86400;
}

void VLOfflineTimers::arm(QTimer &timer, qint64 &left, qint64 seconds)
{
    // A wait of 30 days is split: 2592000 seconds give a first step of 1728000 and leave 864000
    // for the timeout handler. One step is 1728000000 milliseconds, which still fits an int.
    seconds = std::max<qint64>(0, seconds);
    const qint64 step = std::min(seconds, kMaxTimerSeconds);
    left = seconds - step;
    timer.start(int(step * 1000));
}

VLOfflineTimers::VLOfflineTimers(QObject *parent) : QObject(parent)
{
    m_warning.setTimerType(Qt::VeryCoarseTimer);
    m_disconnect.setTimerType(Qt::VeryCoarseTimer);
    m_warning.setSingleShot(true);
    m_disconnect.setSingleShot(true);
    // A timeout with time left over is only the end of a step, so it arms the rest and emits
    // nothing.
    connect(&m_warning, &QTimer::timeout, this, [this] {
        if (m_warningLeft > 0)
            return arm(m_warning, m_warningLeft, m_warningLeft);
        // After the first warning, one a day.
        arm(m_warning, m_warningLeft, VLOffline::kSecondsPerDay);
        // Emitted after the timer is armed again, so a receiver that calls stop() or start() has
        // the last word.
        emit warningDue(m_validTill);
    });
    connect(&m_disconnect, &QTimer::timeout, this, [this] {
        if (m_disconnectLeft > 0)
            return arm(m_disconnect, m_disconnectLeft, m_disconnectLeft);
        // Stopped before the signal, so that no daily warning follows the end of the period.
        m_warning.stop();
        emit periodEnded(m_databaseIdentifier);
    });
}

void VLOfflineTimers::start(const QString &databaseIdentifier, const VLOffline::Timers &timers)
{
    // Needed even though arm restarts a timer: without it, an old warning would go on when the new
    // period wants none.
    stop();
    m_databaseIdentifier = databaseIdentifier;
    m_validTill = timers.validTill;
    if (timers.warningAfter)
        arm(m_warning, m_warningLeft, *timers.warningAfter);
    arm(m_disconnect, m_disconnectLeft, timers.disconnectAfter);
}

void VLOfflineTimers::stop()
{
    m_warning.stop();
    m_disconnect.stop();
}

/*
 * Looks for a newer build in a feed, offers it and carries out the user's answer. A check reads
 * the feed's version list, compares builds, then reads the property list named after the new build
 * and emits the offer. `m_checking` spans a check until `finish`, which an offer reaches through
 * `offerShown`, while `m_offerVisible` blocks further checks until the offer is closed. The online
 * version, build and build info stay in members because the answers to the offer read them later.
 * `finish` also stores the time of the check and arms the timer for the next one.
 */
#include "shell/updatecontroller.h"

#include "additions/bundleadditions.h"
#include "additions/configuration.h"
#include "additions/localization.h"
#include "library/prompt.h"
#include "additions/stringadditions.h"
#include "additions/systeminfo.h"
#include "additions/userdefaults.h"
#include "shell/webrequest.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

UpdateController *s_shared = nullptr;
constexpr int kTimeoutMs = 30000;
// A one-shot timer cannot span a month; longer waits are taken in steps.
constexpr qint64 kLongestTimerStepMs = 24LL * 3600 * 1000;

UserDefaults &prefs()
{
    return UserDefaults::standardUserDefaults();
}

// The integer a version text starts with ("2.5" is 2).
int leadingInteger(const QString &text)
{
    // A text without leading digits leaves an empty string, which `toInt` turns into 0.
    qsizetype n = 0;
    while (n < text.size() && text[n].isDigit())
        ++n;
    return text.left(n).toInt();
}

// Both parts go into the key, such as "SKIPPED_VERSION_2.5(310)", so skipping one build does not
// hide a later build of the same version.
QString skippedKey(const QString &version, const QString &build)
{
    return QStringLiteral("SKIPPED_VERSION_%1(%2)").arg(version, build);
}

} // namespace

UpdateController &UpdateController::sharedController()
{
    if (!s_shared)
        s_shared = new UpdateController;
    return *s_shared;
}

// References handed out earlier dangle after this; the next `sharedController` call makes a new
// object with fresh state.
void UpdateController::resetShared()
{
    delete s_shared;
    s_shared = nullptr;
}

UpdateController::UpdateController(QObject *parent) : QObject(parent), m_timeoutMs(kTimeoutMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // A long wait taken in steps: only check once the date has come.
        const QDateTime next = prefs().objectForKey(QStringLiteral("updateNextCheck")).toDateTime();
        if (next.isValid() && next > QDateTime::currentDateTimeUtc())
            resetTimer();
        else
            checkAndNotify(false, false);
    });
    m_runningBuild = appBundleVersion();
    m_runningVersion = appShortVersion();
}

QString UpdateController::languageKey()
{
    // A result equal to the key itself counts as having no translation, and the feed's English
    // texts are used.
    const QString key = localizedString("updateKey", "LocalizableSpecial");
    return key == QLatin1String("updateKey") || key.isEmpty() ? QStringLiteral("en") : key;
}

QUrl UpdateController::feedURL() const
{
    // A feed address set on the object goes before the configured one. File names are resolved
    // against it, so it has to end in a slash, or its last path part would be replaced by the file
    // name.
    return m_feedURL.isEmpty() ? QUrl(Configuration::stringForKey(QStringLiteral("UpdateFeedURL")))
                               : m_feedURL;
}

void UpdateController::setRunningBuild(const QString &build, const QString &version)
{
    m_runningBuild = build;
    m_runningVersion = version;
}

// Read from the preferences at each call, so a restriction that arrives while a check is under way
// still affects how `finish` ends it.
bool UpdateController::clientUpdatesForbidden() const
{
    // Set from the connected font servers' restrictions.
    return prefs().boolForKey(QStringLiteral("disableClientUpdates"));
}

void UpdateController::check()
{
    // A check the user asks for reports errors and "up to date", and shows a version skipped
    // before; the background checks pass false for both.
    checkAndNotify(true, true);
}

void UpdateController::startupCheck()
{
    if (clientUpdatesForbidden())
        return;
    // The check at each start goes before the schedule. With a schedule only, a date already past
    // is checked at once; a future or missing one goes to `resetTimer`, which queues a check when
    // there is no date.
    if (prefs().boolForKey(QStringLiteral("updateCheckAtStartup"))) {
        checkAndNotify(false, false);
    } else if (prefs().boolForKey(QStringLiteral("updateCheckFrequently"))) {
        const QDateTime next = prefs().objectForKey(QStringLiteral("updateNextCheck")).toDateTime();
        if (next.isValid() && next < QDateTime::currentDateTimeUtc())
            checkAndNotify(false, false);
        else
            resetTimer();
    }
}

void UpdateController::checkAndNotify(bool notify, bool showSkippedVersion)
{
    if (clientUpdatesForbidden() || m_offerVisible || m_checking)
        return;
    // Set before the request goes out, so that a second call during the download returns above.
    // Each path from here has to reach `finish`, or no later check could start.
    m_checking = true;
    fetchVersion(notify, showSkippedVersion);
}

void UpdateController::showNoUpdate()
{
    Prompt::current().alert(localizedString("You're Up To Date!"),
                            localizedString("No new version of Typarium is available. You are "
                                            "running the latest version."),
                            {localizedString("OK")}, Prompt::Style::Informational);
}

void UpdateController::showError()
{
    Prompt::current().alert(localizedString("Failed to Check for an Update"),
                            localizedString("Typarium can't check for an update because of a "
                                            "network problem. Please check your network settings "
                                            "and make sure that your internet connection is active."),
                            {localizedString("OK")}, Prompt::Style::Critical);
}

void UpdateController::fetchVersion(bool notify, bool showSkippedVersion)
{
    const QUrl url = feedURL().resolved(QUrl(QStringLiteral("version.plist")));
    WebRequest::get(url, m_timeoutMs, this, [=, this](const WebRequest::Result &result) {
        const QVariantMap version =
            result.ok ? UserDefaults::propertyListFromData(result.body).toMap() : QVariantMap();
        m_onlineBuild = version.value(QStringLiteral("build")).toString();
        m_onlineVersion = version.value(QStringLiteral("version")).toString();
        // A failed download, an unreadable list and a list without a build all arrive here as an
        // empty build and are reported alike.
        if (m_onlineBuild.isEmpty()) {
            if (notify)
                showError();
            finish(false);
            return;
        }
        if (!showSkippedVersion && prefs().boolForKey(skippedKey(m_onlineVersion, m_onlineBuild))) {
            finish(false);
            return;
        }
        // An equal build is no update either: running 310 with 310 in the feed ends here, 311 goes
        // on to `fetchBuild`.
        if (compareNumerically(m_onlineBuild, m_runningBuild) <= 0) {
            if (notify)
                showNoUpdate();
            finish(false);
            return;
        }
        fetchBuild(notify);
    });
}

QString UpdateController::htmlForKey(const QString &key) const
{
    // An empty key reads the language entries at the top level of the build info, another key
    // those in its own nested map. The text may be stored as a string or as UTF-8 data.
    const QVariantMap entries = key.isEmpty() ? m_buildInfo : m_buildInfo.value(key).toMap();
    QVariant html = entries.value(languageKey());
    if (!html.isValid())
        html = entries.value(QStringLiteral("en"));
    return html.typeId() == QMetaType::QByteArray ? QString::fromUtf8(html.toByteArray())
                                                  : html.toString();
}

void UpdateController::fetchBuild(bool notify)
{
    // The build number comes from outside: it names a file of the feed folder only.
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(m_onlineBuild)) + QStringLiteral(".plist");
    const QUrl url = feedURL().resolved(QUrl(name));
    WebRequest::get(url, m_timeoutMs, this, [=, this](const WebRequest::Result &result) {
        const QVariant info = result.ok ? UserDefaults::propertyListFromData(result.body) : QVariant();
        if (info.typeId() != QMetaType::QVariantMap) {
            if (notify)
                showError();
            finish(false);
            return;
        }
        // Kept beyond this callback: `update` reads the minimum build and the licence limit from
        // it.
        m_buildInfo = info.toMap();
        Offer offer;
        offer.version = m_onlineVersion;
        offer.build = m_onlineBuild;
        // The leading number decides: from 2.5 to 2.9 is an "Update", from 2.5 to 3.0 an
        // "Upgrade".
        offer.buttonTitle = leadingInteger(m_onlineVersion) == leadingInteger(m_runningVersion)
                                ? localizedString("Update")
                                : localizedString("Upgrade");
        offer.message = localizedString("Version %@ (Build %@) of Typarium is now available.");
        // The first mark takes the version and the next one the build, so a translation has to
        // keep them in this order.
        offer.message.replace(offer.message.indexOf(QLatin1String("%@")), 2, m_onlineVersion);
        offer.message.replace(offer.message.indexOf(QLatin1String("%@")), 2, m_onlineBuild);
        const QString messageUpTo =
            m_buildInfo.value(QStringLiteral("showMessageForBuildsPriorOrEqualToBuild")).toString();
        // With a limit of 305, a running build 300 gets the message instead of the release text,
        // while 306 gets the normal offer. A user who ignores messages is treated as having no
        // update.
        if (!messageUpTo.isEmpty() && compareNumerically(m_runningBuild, messageUpTo) <= 0) {
            if (prefs().boolForKey(QStringLiteral("updateIgnoreMessage"))) {
                if (notify)
                    showNoUpdate();
                finish(false);
                return;
            }
            offer.isMessage = true;
            offer.html = htmlForKey(QStringLiteral("message"));
        } else {
            offer.html = htmlForKey(QString());
        }
        // Set before the signal, so a slot that starts a check from it is turned away. `finish` is
        // not called here: the check stays open until `offerShown`.
        m_offerVisible = true;
        emit offerReady(offer);
    });
}

void UpdateController::offerShown()
{
    // A repeated call does nothing, because the first one has cleared `m_checking`.
    if (m_checking)
        finish(true);
}

void UpdateController::finish(bool offerShown)
{
    // Cleared before the timer is armed and the signals go out, so that a check started from them
    // is not refused. The time is stored before `frequencyDidChange`, which counts from it. When
    // updates are forbidden, neither happens.
    m_checking = false;
    if (!clientUpdatesForbidden()) {
        prefs().setObject(QDateTime::currentDateTimeUtc(), QStringLiteral("updateLastCheck"));
        frequencyDidChange();
    }
    emit checkFinished(offerShown);
    // After an offer the plug-in check is held back; `remindMeLater` asks for it instead.
    if (!offerShown && !clientUpdatesForbidden())
        emit pluginsCheckWanted();
}

void UpdateController::frequencyDidChange()
{
    if (prefs().boolForKey(QStringLiteral("updateCheckFrequently"))) {
        QDateTime last = prefs().objectForKey(QStringLiteral("updateLastCheck")).toDateTime();
        // Without an earlier check the interval counts from now.
        if (!last.isValid())
            last = QDateTime::currentDateTimeUtc();
        // In the user's calendar: a month is a calendar month, a day a calendar day.
        const QDateTime local = last.toLocalTime();
        QDateTime next;
        // A monthly check last made on 31 January falls due on the last day of February, as
        // `addMonths` clamps the day. An unknown frequency leaves `next` invalid, and the stored
        // date stands.
        switch (prefs().integerForKey(QStringLiteral("updateCheckFrequency"))) {
        case 0: next = local.addSecs(3600); break;
        case 1: next = local.addDays(1); break;
        case 2: next = local.addDays(7); break;
        case 3: next = local.addMonths(1); break;
        default: break;
        }
        if (next.isValid())
            prefs().setObject(next.toUTC(), QStringLiteral("updateNextCheck"));
    }
    resetTimer();
}

void UpdateController::resetTimer()
{
    // Stopped first, so that switching the schedule off also cancels a wait already running.
    m_timer.stop();
    if (!prefs().boolForKey(QStringLiteral("updateCheckFrequently")))
        return;
    const QDateTime next = prefs().objectForKey(QStringLiteral("updateNextCheck")).toDateTime();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!next.isValid() || next <= now) {
        // Queued, so that a check ending here does not start the next one inside itself.
        QMetaObject::invokeMethod(this, [this] { checkAndNotify(false, false); }, Qt::QueuedConnection);
        return;
    }
    // With a date 30 days off the timer runs for 24 hours; its handler finds the date still ahead
    // and comes back here for the next step. The cap also keeps the value within `int`, which 30
    // days in milliseconds would exceed.
    m_timer.start(int(std::min(now.msecsTo(next), kLongestTimerStepMs)));
}

void UpdateController::skip(bool skipped)
{
    prefs().setBool(skipped, skippedKey(m_onlineVersion, m_onlineBuild));
    m_offerVisible = false;
    emit closeOfferRequested();
}

void UpdateController::remindMeLater()
{
    // Writing false also clears an earlier skip of this build, so that the next background check
    // offers it again.
    skip(false);
    if (!clientUpdatesForbidden())
        emit pluginsCheckWanted();
}

void UpdateController::skipThisVersion()
{
    skip(true);
}

void UpdateController::update()
{
    const QString minimumBuild = m_buildInfo.value(QStringLiteral("minimumClientBuild")).toString();
    // With a minimum of 290, a running build 280 cannot take this update directly. "OK" leaves the
    // offer open; "Visit Web Site", the second button and so choice 1, closes it.
    if (!minimumBuild.isEmpty() && compareNumerically(minimumBuild, m_runningBuild) > 0) {
        QString message = localizedString("You are running Typarium %@. In order to install this "
                                          "update, you need at least Typarium %@. Please update "
                                          "manually.");
        message.replace(message.indexOf(QLatin1String("%@")), 2, m_runningVersion);
        message.replace(message.indexOf(QLatin1String("%@")), 2,
                        m_buildInfo.value(QStringLiteral("minimumClientVersion")).toString());
        const int choice = Prompt::current().alert(
            localizedString("Warning"), message,
            {localizedString("OK"), localizedString("Visit Web Site")}, Prompt::Style::Critical);
        if (choice == 1) {
            openURL(QUrl(Configuration::stringForKey(QStringLiteral("ProductURL"))));
            m_offerVisible = false;
            emit closeOfferRequested();
        }
        return;
    }
    const qint64 eulaUpTo =
        m_buildInfo.value(QStringLiteral("showEULAForBuildsPriorOrEqualToBuild")).toLongLong();
    // A missing limit reads as 0 and asks for no licence. With a limit of 310, build 320 updates
    // at once, while 300 has to show the licence first.
    if (eulaUpTo == 0 || leadingInteger(m_runningBuild) > eulaUpTo) {
        doTheUpdateNow();
        return;
    }
    QString html = htmlForKey(QStringLiteral("EULA"));
    // Nothing is installed yet: the update goes on only when `eulaAgree` is called.
    emit licenceRequested(html.isEmpty() ? localizedString("Error") : html);
}

void UpdateController::eulaAgree()
{
    doTheUpdateNow();
}

// Returns the program's folder when it holds an `Info.plist` file and lies outside the system
// folders, otherwise an empty string. "/lib" has no closing slash, so it covers "/lib64" too.
QString UpdateController::selfManagedCopy(const QString &executableDirectory)
{
    const QString folder = QDir::cleanPath(QFileInfo(executableDirectory).absoluteFilePath());
    for (const char *system : {"/usr/", "/bin/", "/sbin/", "/lib"})
        if (folder.startsWith(QLatin1String(system)))
            return QString();
    return QFileInfo(folder + QStringLiteral("/Info.plist")).isFile() ? folder : QString();
}

QString UpdateController::selfUpdater(const QString &executableDirectory)
{
    const QString folder = selfManagedCopy(executableDirectory);
    const QString updater = folder + QStringLiteral("/typarium-updater");
    // The folder is tested as well, because an empty one would turn the path into
    // "/typarium-updater" at the file system's root.
    return !folder.isEmpty() && QFileInfo(updater).isExecutable() ? updater : QString();
}

void UpdateController::doTheUpdateNow()
{
    const QString updater = selfUpdater(Bundle::mainBundle().executableDirectory());
    if (!updater.isEmpty()) {
        const bool started = m_startUpdater ? m_startUpdater(updater) : QProcess::startDetached(updater, {});
        // The offer closes before the quit is requested. An updater that is absent or does not
        // start leads on to the download page instead.
        if (started) {
            m_offerVisible = false;
            emit closeOfferRequested();
            emit quitForUpdateRequested();
            return;
        }
    }
    openURL(QUrl(Configuration::stringForKey(QStringLiteral("UpdateDownloadURL"))));
    m_offerVisible = false;
    emit closeOfferRequested();
}

void UpdateController::openURL(const QUrl &url)
{
    // An address that is not allowed is dropped silently; the callers that close the offer do so
    // all the same.
    if (!WebRequest::isAllowed(url))
        return;
    if (m_openURL)
        m_openURL(url);
    else
        QDesktopServices::openUrl(url);
}

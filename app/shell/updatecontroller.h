#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <functional>

// Looks for a newer version in the maker's update feed: at start, on the timer of the
// frequency the user chose, and from the menu. A newer build is offered with its release
// notes (or, for some builds, a message). Nothing is installed from here: "Update" starts the
// updater of a copy installed in the user's folders and quits; a copy from the distribution's
// package manager is never replaced, and "Update" opens the download page instead.
// Lives on the main thread.
class UpdateController : public QObject
{
    Q_OBJECT
public:
    static UpdateController &sharedController();
    static void resetShared();

    // What the window shows for an offered build.
    struct Offer
    {
        bool isMessage = false;  // the message window instead of the release notes
        QString version;
        QString build;
        QString buttonTitle;     // "Update" or "Upgrade"
        QString message;         // "Version %@ (Build %@) of Typarium is now available."
        QString html;            // release notes or message; empty when the feed has none
    };

    // The menu command: tells the outcome, offers a skipped version again.
    void check();
    // At start, by the preferences.
    void startupCheck();
    void checkAndNotify(bool notify, bool showSkippedVersion);
    bool isChecking() const { return m_checking; }

    // The next check's date from the last one and the frequency; then the timer.
    void frequencyDidChange();
    void resetTimer();
    bool hasPendingTimer() const { return m_timer.isActive(); }

    // The offer window's buttons.
    void remindMeLater();
    void skipThisVersion();
    // "Update"/"Upgrade": checks the client build, then the licence text, then opens the
    // download page. Emits licenceRequested when a licence text must be accepted first.
    void update();
    void eulaAgree();
    void eulaDecline() {}
    // The window has shown the offer (or closed it).
    void offerShown();
    void offerClosed() { m_offerVisible = false; }
    const QVariantMap &buildInfo() const { return m_buildInfo; }

    // The feed folder; the configuration's "UpdateFeedURL" unless set (tests).
    void setFeedURL(const QUrl &url) { m_feedURL = url; }
    QUrl feedURL() const;
    // The time-out of each request (tests shorten it).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // The updater beside the executable when this copy may replace itself (it carries its own
    // "Info.plist" and lies outside the system's folders); else empty.
    static QString selfUpdater(const QString &executableDirectory);
    // The folder of the copy the updater manages (it carries its own "Info.plist" and lies
    // outside the system's folders); else empty.
    static QString selfManagedCopy(const QString &executableDirectory);
    // Starts the updater (detached unless set: tests); true when it started.
    void setStartUpdaterHandler(std::function<bool(const QString &)> handler) { m_startUpdater = std::move(handler); }
    // Opens an address in the browser (QDesktopServices unless set).
    void setOpenURLHandler(std::function<void(const QUrl &)> handler) { m_openURL = std::move(handler); }
    // The running build and version (the application's unless set: tests).
    void setRunningBuild(const QString &build, const QString &version);
    // The language entry of the feed's texts ("en" unless localized).
    static QString languageKey();

signals:
    void offerReady(const UpdateController::Offer &offer);
    void licenceRequested(const QString &html);
    void closeOfferRequested();
    // The updater runs and waits for the application to end.
    void quitForUpdateRequested();
    // A check ended; offered tells whether an offer is shown.
    // Unconnected: for tests, which wait for a check to end.
    void checkFinished(bool offered);
    // The plug-ins package may look for its own update now, without telling the user of
    // errors or of no update.
    void pluginsCheckWanted();

private:
    explicit UpdateController(QObject *parent = nullptr);
    bool clientUpdatesForbidden() const;
    void fetchVersion(bool notify, bool showSkippedVersion);
    void fetchBuild(bool notify);
    void finish(bool offerShown);
    void showNoUpdate();
    void showError();
    QString htmlForKey(const QString &key) const;
    void skip(bool skipped);
    void doTheUpdateNow();
    void openURL(const QUrl &url);

    QTimer m_timer;
    QUrl m_feedURL;
    int m_timeoutMs;
    QVariantMap m_buildInfo;
    QString m_onlineBuild;
    QString m_onlineVersion;
    QString m_runningBuild;
    QString m_runningVersion;
    bool m_checking = false;
    bool m_offerVisible = false;
    std::function<void(const QUrl &)> m_openURL;
    std::function<bool(const QString &)> m_startUpdater;
};

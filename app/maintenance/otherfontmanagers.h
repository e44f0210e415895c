#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class LaunchWatcher;

// Other font managers that fight over which fonts are active: found among this user's
// processes (by program file or desktop entry) and among the autostart entries that start
// them at login. Quitting re-checks that the process id still names the same program
// started at the same time and belongs to this user, and asks it to quit (SIGTERM) rather
// than killing it.
class OtherFontManagers : public QObject
{
    Q_OBJECT
public:
    struct Product
    {
        QString name;
        QStringList programs;   // program file names
        QStringList desktopIds; // desktop-entry ids
    };
    // The managers users run on Linux desktops.
    static const QList<Product> &knownProducts();

    struct RunningManager
    {
        QString product;
        qint64 pid = 0;
        QString programPath;
        quint64 startTime = 0; // clock ticks after boot, from /proc/<pid>/stat
    };
    struct AutostartEntry
    {
        QString product;
        QString path; // the entry that would start it
        QString id;   // desktop-entry id ("font-manager" for ".../font-manager.desktop")
        bool userEntry = false; // in $XDG_CONFIG_HOME/autostart
    };
    struct Findings
    {
        QList<RunningManager> running;
        QList<AutostartEntry> autostart;
        bool isEmpty() const { return running.isEmpty() && autostart.isEmpty(); }
    };

    explicit OtherFontManagers(QObject *parent = nullptr);

    // The product a program belongs to, or empty.
    static QString productForProgram(const QString &programPath, const QString &desktopId);
    static Findings find();
    static QList<RunningManager> runningManagers();
    static QList<AutostartEntry> autostartEntries();
    // The start time of the process, 0 when it is gone or unreadable.
    static quint64 processStartTime(qint64 pid);

    // The check of start-up and of the preferences: honours "detectOtherManagementApplications"
    // and "appConflictsChecked"; emits found() when something turned up.
    Findings checkForIncompatibleApps();
    // Watches launches of known managers (while detection is on) and checks again a moment
    // after one started.
    void watchLaunches(LaunchWatcher *watcher);

    // Asks the process to quit; false with the reason when it was not ours, no longer the
    // same program, or still runs after `waitMilliseconds`.
    static bool quitProcess(const RunningManager &process, QString *error,
                            int waitMilliseconds = 5000);
    // Keeps the entry from starting the manager at login: "Hidden=true" in the user's copy
    // (a system entry is overridden by a user copy); nothing is deleted.
    static bool disableAutostart(const AutostartEntry &entry, QString *error);

    // Quits and disables the chosen items; answers the failures ("name: reason").
    static QStringList proceed(const QList<RunningManager> &quit,
                               const QList<AutostartEntry> &disable);
    // The user's "do not warn again".
    static void doNotWarnAgain();

signals:
    void found(const OtherFontManagers::Findings &findings);
};

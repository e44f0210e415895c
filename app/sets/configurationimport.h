#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class DBController;
class EngineAccess;

// Importing parts of a configuration backup (a ".tpxconfig" folder with "FontDatabase.db" and
// "com.velmora.Typarium.plist") into the running library. The database changes happen in one
// transaction: a damaged or unreadable configuration changes nothing. Preferences wait for
// the next start, as those of a restored backup do. The configuration's database is read as
// data only (it is never written, its triggers and views never run, one that carries them is
// refused): its rows are copied by the columns we name into tables of our own, and only those
// are merged into the library.
class ConfigurationImport
{
public:
    // Far beyond the preferences and library of any real installation; a backup's files are
    // held to the same limits.
    static constexpr qint64 kMaxPreferencesBytes = 16LL * 1024 * 1024;
    static constexpr qint64 kMaxDatabaseBytes = 2LL * 1024 * 1024 * 1024;

    struct Options
    {
        bool fontRequests = false;
        bool preferences = false;
        bool sets = false;
        bool smartSets = false;
        bool applicationSets = false;
        // Replace the current sets, smart sets and rules instead of adding to them.
        bool replace = false;

        bool canContinue() const
        {
            return fontRequests || preferences || sets || smartSets || applicationSets;
        }
        // Application sets are replaced even when adding.
        bool showsApplicationSetsWarning() const { return applicationSets && !replace; }
        bool touchesDatabase() const { return fontRequests || sets || smartSets || applicationSets; }
        bool touchesSets() const { return sets || smartSets || applicationSets; }
    };

    struct Result
    {
        bool ok = false;
        QString error;
        // The application restarts to take the preferences.
        bool needsRestart = false;
        // The imported "openAtLogin", for the autostart entry to follow now.
        std::optional<bool> openAtLogin;
    };

    static QString databasePath(const QString &folder);
    static QString preferencesPath(const QString &folder);

    // Why the folder's database cannot be imported; empty when it can.
    static QString checkDatabase(const QString &path, const std::atomic_bool *stop = nullptr);
    // The configuration's preferences that may be taken: only keys this application knows,
    // without the locations and markers of this installation.
    static QVariantMap importablePreferences(const QVariantMap &incoming);
    // What the preferences file becomes at the next start: the registered defaults, except
    // the current locations and markers, plus the importable keys.
    static QVariantMap preferencesForNextStart(const QVariantMap &current,
                                               const QVariantMap &incoming);

    // `pendingPreferencesPath` is where the preferences for the next start are written.
    // `stop` ends the reading of the configuration; once the library is changed, the import
    // runs to its end. For a worker: it never touches a window.
    Result run(const QString &folder, const Options &options, DBController &db,
               EngineAccess *engine, const QString &pendingPreferencesPath,
               const std::function<quint64()> &unusedSerialID = {},
               const std::atomic_bool *stop = nullptr);
};
Q_DECLARE_METATYPE(ConfigurationImport::Result)

// One configuration import on a worker thread; `finished` comes on the thread the job
// belongs to (the main thread), after the worker has ended. A job that goes away stops its
// import and waits for it.
class ConfigurationImportJob : public QObject
{
    Q_OBJECT
public:
    explicit ConfigurationImportJob(QObject *parent = nullptr);
    ~ConfigurationImportJob() override;

    // False when an import runs already; a worker that cannot be started ends the job at once
    // with a result that says so.
    bool start(const QString &folder, const ConfigurationImport::Options &options,
               DBController &db, EngineAccess *engine, const QString &pendingPreferencesPath,
               const std::function<quint64()> &unusedSerialID = {});
    void cancel() { m_stop = true; }
    bool isRunning() const { return m_running; }
    bool wasCancelled() const { return m_stop; }

signals:
    void finished(const ConfigurationImport::Result &result);

private:
    void deliver(const ConfigurationImport::Result &result);

    std::atomic_bool m_stop{false};
    std::atomic_bool m_running{false};
    std::thread m_worker;
};

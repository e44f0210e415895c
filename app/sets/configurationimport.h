#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class DBController;
class FontController;

// Importing parts of a configuration backup (a ".tpxconfig" folder with "FontDatabase.db" and
// "com.velmora.Typarium.plist") into the running library. The database changes happen in one
// transaction: a damaged or unreadable configuration changes nothing. Preferences wait for
// the next start, as those of a restored backup do.
class ConfigurationImport
{
public:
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
    static QString checkDatabase(const QString &path);
    // The configuration's preferences that may be taken: only keys this application knows,
    // without the locations and markers of this installation.
    static QVariantMap importablePreferences(const QVariantMap &incoming);
    // What the preferences file becomes at the next start: the registered defaults, except
    // the current locations and markers, plus the importable keys.
    static QVariantMap preferencesForNextStart(const QVariantMap &current,
                                               const QVariantMap &incoming);

    // `pendingPreferencesPath` is where the preferences for the next start are written.
    Result run(const QString &folder, const Options &options, DBController &db,
               FontController *engine, const QString &pendingPreferencesPath,
               const std::function<quint64()> &unusedSerialID = {});
};

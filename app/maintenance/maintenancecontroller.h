#pragma once

#include "library/librarytypes.h"

#include <QList>
#include <QString>
#include <QStringList>

class DBController;

// The maintenance commands of the Tools menu: optimise the library database, clean the
// managed font folder, remove the font caches and clean the system font folders. The steps
// that need administrator rights go through AuthController and the privileged helper. Every
// failure is reported to the user; nothing is reported as done that was not.
class CleanController
{
public:
    static CleanController &sharedController();

    // --- Library database ---
    struct DatabaseReport
    {
        bool vacuumed = false;
        bool intact = false;
        QStringList problems; // what the integrity check found, or the error
        qint64 bytesBefore = -1;
        qint64 bytesAfter = -1;
    };
    // VACUUM, then SQLite's integrity check; a failure of either is shown.
    DatabaseReport optimizeDatabase(DBController *database = nullptr);
    // The same without a word to the user, for a worker; then the report on the main thread:
    // a failure as an alert, and with `tellSuccess` how small the file became.
    static DatabaseReport runDatabaseOptimization(DBController &database);
    static void reportDatabaseOptimization(const DatabaseReport &report, bool tellSuccess);

    // --- Managed font folder ---
    struct ManagedFolderScan
    {
        QString refusal;     // non-empty: nothing may be cleaned, and why
        QStringList entries; // absolute paths that no library font lies in
    };
    // What cleaning would trash under the folder `base`, given the library's container paths.
    // Refused after a load error and with an empty library: then the library cannot tell
    // what belongs to it.
    static ManagedFolderScan scanManagedFolder(const QString &base, const QStringList &libraryPaths,
                                               bool loadFailed);
    // The paths of the loaded library's containers (main thread).
    static QStringList loadedContainerPaths();
    // The scan of the managed folder of the preferences against those paths and the
    // database's own list; for a worker.
    static ManagedFolderScan scanManageFolder(const QStringList &loadedPaths, DBController *database = nullptr);
    ManagedFolderScan scanManageFolder(DBController *database = nullptr);
    // The scan told: a refusal as a failure, nothing to do as such; else the entries listed in
    // the question. True when the user lets them go.
    static bool confirmManagedFolderCleaning(const ManagedFolderScan &scan);
    // Moves the entries to the Trash; for a worker. The entries that stayed.
    static QStringList trashManagedFolderEntries(const QStringList &entries);
    // False (reported) when anything stayed.
    static bool reportManagedFolderCleaning(const QStringList &failures);
    // The whole command on this thread: scan, question, Trash.
    bool cleanManageFolder(DBController *database = nullptr);

    // --- Font caches ---
    struct CacheFile
    {
        QString path;
        qint64 size = -1; // -1 when unknown
        bool system = false;
    };
    // The user's fontconfig caches and the system's (listed by the helper).
    QList<CacheFile> fontCacheFiles(bool *cancelled = nullptr);
    // Lists the caches, asks, removes the system's through the helper and the user's here,
    // then rebuilds both.
    bool removeFontCaches();
    // The removal and rebuild alone, once the user has seen the list and agreed.
    bool cleanFontCaches();
    // "Clean" in administrator-free mode, else "Clean..." (a password follows).
    static QString cleanButtonTitle();
    // The user's fontconfig cache folder.
    static QString userFontCacheFolder();
    // Removes the cache files of the user's folder; false when any stayed.
    static bool removeUserFontCaches(QStringList *failures = nullptr);
    // The caches the user's programs read (fontconfig's, in the user's cache folder): listed
    // for the user's consent first; empty when there is nothing to remove (said) or the user
    // declined.
    static QList<CacheFile> confirmApplicationFontCacheRemoval();
    // Removes them and has fontconfig build them again; for a worker. The failures, empty
    // when all went well.
    static QString cleanApplicationFontCaches();
    static void reportApplicationFontCaches(const QString &failure);

    // --- System font folders ---
    // Fonts no package owns and those of /usr/local/share/fonts move to a reported backup on
    // the desktop (helper 101, or 103 with the caches); the library then lets go of the system
    // fonts whose files are gone.
    bool retoreFontsAfterCleanInstall(bool withCaches);

    // --- Library paths and search metadata ---
    // After the user agrees: every library file that moved gets its new path.
    bool relocateMovedFonts();
    // The question before the check, and what the check found.
    static bool confirmRelocation();
    static void reportRelocation(int relocated, int missing);
    // The question before every container's search metadata file is written again.
    static bool confirmReindexForSpotlight();
    // After the user agrees: every container's search metadata file is written again.
    bool reindexForSpotlight();

private:
    CleanController() = default;
    static bool runFontCacheRebuild();
};

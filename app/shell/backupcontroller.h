#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// Saving the library so that it can be moved to another computer or rebuilt after a clean
// install, and restoring it. A configuration backup is a folder with the library database
// and the preferences; a full backup a zip archive of the same plus every font file, with
// the fonts' paths made relative to the archive ("CLIENT_PATH/..."). A restore checks the
// whole archive before it changes anything (its list of members before anything is unpacked)
// and then replaces the open library's contents in one step; when that fails, the library is
// unchanged and stays open. The backup's database is read as data: its rows go into tables
// of our own, and nothing of its schema comes along or runs.
class BackupController : public QObject
{
    Q_OBJECT
public:
    static BackupController &sharedController();
    static void resetShared();

    struct Options
    {
        QString destinationFolder;
        bool configBackup = false; // the database and preferences
        bool fullBackup = false;   // also the font files
    };
    struct Result
    {
        bool ok = false;
        QString path;   // the product
        QString error;  // why not
    };

    // A backup of the largest library the windows are built for (150,000 fonts, each in a
    // folder of its own, some of several files) lists fewer members than this; an archive
    // that lists more is refused before anything of it is unpacked.
    static constexpr int kMaxBackupMembers = 400000;

    enum BackupKind {
        NoBackup,
        FullBackup,          // a zip archive with the fonts (".tpxbackup")
        ConfigurationBackup, // a folder with the database and preferences (".tpxconfig")
    };
    // What Load Backup does with the path: restore it, import it as a configuration, or
    // refuse it.
    static BackupKind kindOfBackup(const QString &path);

    // The date part of the products' names: the short date with "/" and ":" as "_".
    static QString dateForName();

    // Synchronous forms, for the workers and tests. `stop` is tested between containers.
    Result createBackupNow(const Options &options, const std::atomic_bool &stop);
    Result restoreBackupNow(const QString &backupFile, const QString &destinationFolder,
                            const std::atomic_bool &stop);

    // On a worker; progress and the outcome come as signals on the main thread.
    void createBackup(const Options &options);
    void restoreBackup(const QString &backupFile, const QString &destinationFolder);
    void stopThread() { m_stop = true; }
    bool isRunning() const { return m_running; }
    void waitForWorker();

    // The preferences a restore left for the next start take the place of the current ones.
    static bool applyPendingPreferences();

signals:
    void startCreatingBackup();
    void startBackingUpFiles(int count);
    void incrementBackupProgressbar();
    void startCompressingBackup();
    void startRestoringBackup();
    void backupFinished(const BackupController::Result &result);
    // The restore is done: the application restarts to use the restored library.
    void backupRestored(const BackupController::Result &result);

private:
    explicit BackupController(QObject *parent = nullptr);
    ~BackupController() override;
    // False when the system gave no thread for the work: nothing was done.
    bool runWorker(std::function<void()> work);
    static Result notStarted();

    std::atomic_bool m_stop{false};
    std::atomic_bool m_running{false};
    std::thread m_worker;
};
Q_DECLARE_METATYPE(BackupController::Result)

#pragma once

#include "additions/sqlstatement.h"
#include "library/librarytypes.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

struct sqlite3;
class SQLiteDB;
class EngineAccess;
class FontContainer;
class Font;

// One item of the vendor menu: title and vendor code, or a separator.
struct VendorMenuItem
{
    QString title;
    quint32 tag = 0;
    bool isSeparator = false;
};

// What the surrounding subsystems contribute to the database controller. The application
// installs one; the defaults do nothing, so the controller also runs headless.
class DBControllerDelegate
{
public:
    virtual ~DBControllerDelegate() = default;
    // The shell is still starting up (failures then do not stop the loading worker).
    virtual bool isStartingUp() const { return false; }
    // A statement failed with a code other than an ordinary SQL error.
    virtual void stopLoadingThread() {}
    // Code 13: the shell's disk-full alert, from whatever thread this is.
    virtual void diskIsFull() {}
};

// The single owner of the library database. Every statement runs under one lock; a
// Transaction holds that lock for its whole life.
class DBController
{
public:
    // Outcome of opening; the alert texts are kept for the shell to show.
    struct OpenError
    {
        QString title;
        QString message;
        QStringList holdingProcesses; // "name (pid)" of processes that hold the file
        SqlError sqlError;
        bool isError() const { return !message.isEmpty(); }
    };

    // The roads of the first-start check.
    struct FirstStartResult
    {
        enum Road { Created, CreatedUnattended, Migrated, Refused } road = Refused;
        QString alertTitle;   // set when refused
        QString alertMessage;
        int exitCode = 0;     // what the process should end with when refused
        SqlError sqlError;
        // Unattended installation: the user wants the application among the login items.
        bool openAtLogin = false;
    };

    // A scoped transaction on the connection. It holds the database lock from begin to end,
    // refuses to nest inside another transaction and rolls back unless committed.
    class Transaction
    {
    public:
        explicit Transaction(DBController &db, bool immediate = false);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

        bool isActive() const { return m_active; }
        const SqlError &error() const { return m_error; }
        bool commit();
        void rollback();
        // A prepared statement on the connection, valid while the transaction holds the lock.
        SqlStatement prepare(const QString &sql);

    private:
        DBController &m_db;
        std::unique_lock<std::recursive_mutex> m_lock;
        bool m_active = false;
        SqlError m_error;
    };

    static DBController &sharedController();
    // Drops the shared one; the next call makes a fresh one (each test case starts anew).
    static void resetShared();

    // A controller on another file (tests, merging); opens it at once.
    explicit DBController(const QString &path);
    ~DBController();
    DBController(const DBController &) = delete;
    DBController &operator=(const DBController &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    const OpenError &openError() const { return m_openError; }
    QString databasePath() const { return m_databasePath; }
    sqlite3 *rawDB() const { return m_db; }

    // Running texts. A failing statement stops the rest of its text.
    bool executeSqlQuery(const QString &sql, SqlError *error = nullptr);
    // The row id of the row this text inserted; 0 when it failed or inserted nothing.
    qint64 executeSqlQueryAndReturnLastRowID(const QString &sql, SqlError *error = nullptr);
    // One statement with bound values.
    bool executeSqlQuery(const QString &sql, const QVariantList &values,
                         SqlError *error = nullptr);
    qint64 executeSqlQueryAndReturnLastRowID(const QString &sql, const QVariantList &values,
                                             SqlError *error = nullptr);
    // A batch in one transaction: all of it or, when a statement fails, none of it. Inside
    // a transaction opened by beginTransaction() the text joins that transaction.
    bool executeSqlQueryByAddingTransaction(const QString &batch, SqlError *error = nullptr);
    // Each statement run for each of its rows (prepared once), in one transaction or the
    // open one.
    bool executeRowBatchesByAddingTransaction(const QList<SqlRowBatch> &batches,
                                              SqlError *error = nullptr);
    bool executeSqlQueryByAddingTransaction(const QStringList &statements,
                                            SqlError *error = nullptr);

    // The connection-wide transaction of long runs (the first import).
    void beginTransaction();
    void commitTransaction();
    bool transactionIsRunning() const { return m_transactionIsRunning.load(); }

    // Queries; rows as texts in column order, NULL as a null QString.
    bool queryRows(const QString &sql, SqlRows *rows, SqlError *error = nullptr);
    bool queryRows(const QString &sql, const QVariantList &values, SqlRows *rows,
                   SqlError *error = nullptr);
    int numberOfRowsForQuery(const QString &sql);
    // First column of the last row with a non-null value; "" for no row; null without a
    // connection.
    QString firstStringForQuery(const QString &sql, SqlError *error = nullptr);
    bool tableExists(const QString &table, SqlError *error = nullptr);
    // Whether the column exists (a SELECT of it succeeds), without printing.
    bool columnExists(const QString &table, const QString &column);

    // Holds the lock for prepared statements outside a transaction.
    std::unique_lock<std::recursive_mutex> lock() { return std::unique_lock(m_databaseLock); }

    void _closeDatabase();
    bool _databaseIsUpdating() const { return m_databaseIsUpdating.load(); }
    bool needsReindexForSpotlight() const { return m_needsReindexForSpotlight; }
    QString lastDBOpenerVersion() const { return m_lastDBOpenerVersion; }

    // Creation and migration.
    FirstStartResult checkIfIsFirstStart();
    FirstStartResult _updateDatabaseIfNeeded();
    // A new library's character names (tens of thousands of rows nothing reads while the
    // program starts) are written later, by fillDeferredCharacterNames(), when deferred.
    void setDefersCharacterNames(bool defer) { m_defersCharacterNames = defer; }
    // Writes the names a deferred creation left out; nothing when there are none.
    void fillDeferredCharacterNames();
    // Where the unattended-installation property list is looked for.
    void setUnattendedPlistPath(const QString &path) { m_unattendedPlistPath = path; }

    // Per-server cache databases.
    static QString serverDatabasePath(const QString &databaseIdentifier);
    static bool isSafeDatabaseIdentifier(const QString &databaseIdentifier);
    std::shared_ptr<SQLiteDB> openServerDatabaseWithIdentifier(const QString &databaseIdentifier);
    void closeServerDatabaseWithIdentifier(const QString &databaseIdentifier);
    void _getContainers(SqlRows &containers, SqlRows &fonts, const QString &databaseIdentifier);
    // Set serial to the ids of its containers; empty when the database cannot be opened.
    QHash<qint64, QList<qint64>> serverContainersForSetsFromDatabase(
        const QString &databaseIdentifier);
    // Active container id to the PostScript names of its disabled faces; false on failure.
    bool containersToActivateForServerDatabase(const QString &databaseIdentifier,
                                               QHash<qint64, QStringList> *result);

    // The library model: loading, file bookmarks, vendors, lookups and removal.
    // Reads every container and face and hands them to the engine (the shared one by default).
    void _loadAllFontsFromDB(EngineAccess *engine = nullptr);
    // Whether the last such load could not read the whole library (maintenance that trusts
    // the loaded library as complete refuses to run then).
    bool lastLoadFailed() const { return m_lastLoadFailed.load(); }
    // The same reading, without handing over; both lists in ascending containerID order.
    bool _readAllFontsFromDB(QList<std::shared_ptr<Font>> *fonts,
                             QList<std::shared_ptr<FontContainer>> *containers);
    // Bytes of the bookmark stored for the container's file; 0 when none was stored.
    int saveAliasForContainer(const FontContainer &container);
    // Where the container's file is now when it moved and no other container has it; else null.
    QString pathTraversingAliasForContainer(const FontContainer &container);
    void getVendorDictionary(QHash<quint32, QString> *vendors);
    QList<VendorMenuItem> vendorMenu() const;
    QList<std::shared_ptr<Font>> fontsWithFamilyName(const QString &familyName);
    QList<std::shared_ptr<FontContainer>> _lastImportedPaths();
    void removeContainerFromDatabaseAndMetadata(const FontContainer &container);
    void removeContainersFromDatabaseAndMetadata(
        const QList<std::shared_ptr<FontContainer>> &containers);

    // Merges the sets, smart sets and application sets of another library database file (a
    // backup's copy) into this one. The file is read as data and never written: the merge
    // works on its rows, copied into tables of ours in a private file. New serials come from
    // `unusedSerialID` when given.
    void _addSourceItemsToDatabaseFromDatabase(const QString &path, bool importApplicationSets,
                                               bool importSmartGroups, bool importSets,
                                               EngineAccess *engine = nullptr,
                                               const std::function<quint64()> &unusedSerialID = {});
    // The tables a merge reads from the other database (the rules of font requests too).
    static QStringList mergedSetTables();
    // The same merge from a file already attached as "backup", inside the caller's
    // transaction. False at the first failing statement; nothing is committed or rolled back.
    // `mergeSameSets` (adding a configuration to the one it may have come from): an incoming
    // set or folder with the title of one in the same place is that one (a set gets the
    // members it lacks, a folder the items it lacks), a smart set is that one when its rules
    // are the same too, and the smart sets every library makes at its first start are never
    // copied. Without it every incoming item is a new one, numbered when its title is taken.
    bool _mergeSourceItemsFromAttachedDatabase(bool importApplicationSets, bool importSmartGroups,
                                               bool importSets, EngineAccess *engine = nullptr,
                                               const std::function<quint64()> &unusedSerialID = {},
                                               bool mergeSameSets = false);

    void setDelegate(DBControllerDelegate *delegate) { m_delegate = delegate; }
    DBControllerDelegate &delegate();
    // Texts that failed for more than an ordinary SQL error (a full disk, a locked or damaged
    // file) since the connection opened: work that compares it before and after knows
    // whether all it wrote was kept.
    quint64 writeFailureCount() const { return m_writeFailures.load(); }

    // Processes other than this one that hold the file open, as "name (pid)".
    static QStringList processesHoldingFile(const QString &path);

private:
    static DBController *s_shared;
    friend class Transaction;
    DBController();
    bool open();
    bool openConnection();
    void dropForeignSchemaObjects();
    // Family and style of the stored faces from their files' typographic names.
    void _readTypographicNames();
    // Collections of PostScript-outline faces stored as TrueType collections get the
    // OpenType PostScript format (the load finds them among the rows it reads).
    void _storeCFFCollectionFormat(const QList<qint64> &containerIDs);
    void _mendFamilyNames(const FontList &fonts, const FontContainerList &containers);
    static void _mendLanguageInfo(const FontList &fonts, const FontContainerList &containers,
                                  const QSet<quint64> &claimedAnalysed);
    void reportFailure(const SqlError &error);
    QStringList unattendedDefaults();

    // A statement of the text, prepared once per connection and kept for the next row
    // (bulk inserts run the same few texts thousands of times). Null for a text of several
    // statements. Call with m_databaseLock held.
    SqlStatement *reusableStatementLocked(const QString &sql);
    // Runs such a statement to its end: its error (reported), or nothing when the text
    // cannot be reused and must take the general path.
    std::optional<SqlError> stepReusableLocked(const QString &sql, const QVariantList &values);

    // Runs `work` in the open transaction, or in one of its own that it commits.
    bool inOwnTransaction(const std::function<bool()> &work, SqlError *error);
    std::recursive_mutex m_databaseLock;
    sqlite3 *m_db = nullptr;
    // Finalized before the connection closes; guarded by m_databaseLock.
    std::unordered_map<QString, std::unique_ptr<SqlStatement>> m_reusedStatements;
    std::atomic<bool> m_databaseIsUpdating{false};
    QString m_databasePath;
    QString m_lastDBOpenerVersion;
    QHash<QString, std::shared_ptr<SQLiteDB>> m_serverDatabases;
    std::atomic<bool> m_transactionIsRunning{false};
    std::atomic<bool> m_lastLoadFailed{false};
    bool m_scopedTransactionOpen = false; // guarded by m_databaseLock
    bool m_needsReindexForSpotlight = false;
    bool m_defersCharacterNames = false;
    bool m_characterNamesPending = false;
    OpenError m_openError;
    QString m_unattendedPlistPath;
    DBControllerDelegate *m_delegate = nullptr;
    std::atomic<quint64> m_writeFailures{0};
    QList<VendorMenuItem> m_vendorMenu; // guarded by m_databaseLock
};

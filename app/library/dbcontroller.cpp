/*
 * Opens the library database, checks that it can be written, and runs SQL texts on one shared
 * connection under one lock. A text goes either through a small set of kept prepared statements or
 * through the general Sql helpers, and failures come together in reportFailure, which counts them
 * and tells the delegate. Writes can be grouped in two ways: a scoped Transaction, which holds the
 * lock until it ends, or the beginTransaction and commitTransaction pair, which frees the lock in
 * between and lets other calls join. The two exclude each other. Public methods call one another
 * while holding the lock, so it has to be recursive. When the shared controller commits a
 * transaction, the move journal is told.
 */
#include "library/dbcontroller.h"

#include "library/movejournal.h"
#include "library/prompt.h"
#include "additions/sqlitedb.h"
#include "platform/paths.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Waiting this long for another process before a statement counts as busy.
constexpr int kBusyTimeoutMs = 1000;

DBControllerDelegate defaultDelegate;

QString tr(const char *text)
{
    return QCoreApplication::translate("DBController", text);
}

// Flushed at once, so the text is out even if the process ends soon after.
void printFailure(const char *prefix, const SqlError &error)
{
    std::fprintf(stdout, "%s: %d: %s\nQuery: %s\n\n", prefix, error.code,
                 error.message.toUtf8().constData(), error.sql.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Transaction

DBController::Transaction::Transaction(DBController &db, bool immediate)
    : m_db(db), m_lock(db.m_databaseLock)
{
    // Code -1 stands for a missing connection; inOwnTransaction looks for it and then prints
    // nothing. In these early exits the lock is given back, so an inactive Transaction does not
    // keep other threads waiting while it stays in scope.
    if (!db.m_db) {
        m_error = {-1, QStringLiteral("no database connection"), QString()};
        m_lock.unlock();
        return;
    }
    // Another thread's transaction would have kept us waiting for the lock, so an open one
    // here is this thread's own: nesting by accident.
    if (db.m_scopedTransactionOpen || db.m_transactionIsRunning.load()
        || !sqlite3_get_autocommit(db.m_db)) {
        m_error = {SQLITE_MISUSE, QStringLiteral("a transaction is already open"), QString()};
        m_lock.unlock();
        return;
    }
    // IMMEDIATE takes SQLite's write lock now, so a competing writer shows up here; DEFERRED waits
    // until a statement needs a lock.
    const QString begin = immediate ? QStringLiteral("BEGIN IMMEDIATE TRANSACTION;")
                                    : QStringLiteral("BEGIN DEFERRED TRANSACTION;");
    if (!Sql::execute(db.m_db, begin, &m_error)) {
        db.reportFailure(m_error);
        m_lock.unlock();
        return;
    }
    // Makes beginTransaction and a further Transaction on this controller refuse while this one is
    // open.
    db.m_scopedTransactionOpen = true;
    m_active = true;
}

DBController::Transaction::~Transaction()
{
    // Does nothing after a commit, since m_active is false by then. Leaving the scope early in any
    // other way undoes the work.
    rollback();
}

bool DBController::Transaction::commit()
{
    if (!m_active)
        return false;
    SqlError error;
    if (!Sql::execute(m_db.m_db, QStringLiteral("COMMIT TRANSACTION;"), &error)) {
        m_error = error;
        m_db.reportFailure(error);
        // A commit that fails, for example because the file is busy, can leave the transaction
        // open in SQLite, so it is ended here before the lock goes.
        rollback();
        return false;
    }
    // The flags are cleared while the lock is still held, so the next thread to get it finds a
    // consistent state. The journal is called after this hold is released.
    m_active = false;
    m_db.m_scopedTransactionOpen = false;
    m_lock.unlock();
    if (&m_db == s_shared)
        MoveJournal::shared().libraryCommitted();
    return true;
}

void DBController::Transaction::rollback()
{
    if (!m_active)
        return;
    // A failed statement may already have ended the transaction (a full disk, for one).
    if (!sqlite3_get_autocommit(m_db.m_db))
        Sql::execute(m_db.m_db, QStringLiteral("ROLLBACK TRANSACTION;"));
    m_active = false;
    m_db.m_scopedTransactionOpen = false;
    m_lock.unlock();
}

SqlStatement DBController::Transaction::prepare(const QString &sql)
{
    // Without an active transaction the statement gets no connection, so it cannot run outside the
    // transaction by mistake.
    return SqlStatement(m_active ? m_db.m_db : nullptr, sql);
}

// ---------------------------------------------------------------------------------------
// Opening

DBController &DBController::sharedController()
{
    // Serialises creation and the retry: two threads asking at the same time get the same
    // controller, and only one opens it.
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = new DBController();
    else if (!s_shared->isOpen() && s_shared->m_openError.isError())
        s_shared->open(); // an earlier attempt failed: try again
    return *s_shared;
}

DBController::DBController()
{
    // The application's folder is known only once a QCoreApplication exists; without one the path
    // stays empty.
    m_unattendedPlistPath = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                      + QStringLiteral("/unattended.plist")
                                : QString();
    Paths::ensureDirectory(Paths::applicationSupportDirectory());
    m_databasePath = Paths::libraryDatabasePath();

    // A file of an older release beside a missing database takes its place once.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (!QFileInfo::exists(m_databasePath) && !defaults.boolForKey(QStringLiteral("oldDatabaseFormatUpgraded"))) {
        const QString old = QFileInfo(m_databasePath).dir().filePath(QStringLiteral("FontDatabase.db"));
        if (QFileInfo::exists(old))
            QFile::copy(old, m_databasePath);
    }
    // Set whether or not a file was copied, so later starts skip the search even if the database
    // is missing again.
    defaults.setBool(true, QStringLiteral("oldDatabaseFormatUpgraded"));
    defaults.synchronize();

    open();
}

DBController::DBController(const QString &path) : m_databasePath(path)
{
    if (QCoreApplication::instance())
        m_unattendedPlistPath = QCoreApplication::applicationDirPath()
                                + QStringLiteral("/unattended.plist");
    open();
}

DBController::~DBController()
{
    for (const auto &server : std::as_const(m_serverDatabases))
        if (server)
            server->close();
    // Commits what an open beginTransaction group still holds before the connection closes.
    _closeDatabase();
}

DBControllerDelegate &DBController::delegate()
{
    return m_delegate ? *m_delegate : defaultDelegate;
}

bool DBController::openConnection()
{
    // SQLite usually hands back a connection even when opening fails: the error text is read from
    // it, and it still has to be closed.
    sqlite3 *db = nullptr;
    const QByteArray path = QFile::encodeName(m_databasePath);
    const int rc = sqlite3_open_v2(path.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                       | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        m_openError.sqlError = Sql::lastError(db, QString());
        sqlite3_close(db);
        m_openError.title = tr("Error");
        m_openError.message = tr("Can't open the database from local path:\n%1").arg(m_databasePath);
        Prompt::current().alert(m_openError.title, m_openError.message, {tr("Quit")},
                                Prompt::Style::Critical);
        return false;
    }
    // Error codes now carry detail in their upper bits, which is why the comparisons in this code
    // go through primaryCode.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::lock_guard guard(m_databaseLock);
    m_db = db;
    return true;
}

// Proves that the file can be written by dropping and creating a small table. A busy file is
// reported and left alone. Another failure on the first pass sets the file aside and starts again
// with a new one; a second failure ends the attempt. On failure m_openError says what happened,
// and no connection is left open.
bool DBController::open()
{
    m_openError = OpenError();
    if (!openConnection())
        return false;

    const QString dropTest = QStringLiteral("DROP TABLE rightsTest;");
    const QString createTest = QStringLiteral("CREATE TABLE rightsTest (nix TEXT);");
    bool firstAttempt = true;
    for (;;) {
        SqlError error;
        // Step 1: a busy file shows up here; a missing table is fine.
        bool busy = false;
        // After this round the table normally exists, whether or not it did before, so the drop
        // and the create in the next step can both be required to succeed.
        for (const QString &sql : {dropTest, createTest}) {
            Sql::execute(m_db, sql, &error);
            if (error.primaryCode() == SQLITE_BUSY || error.primaryCode() == SQLITE_LOCKED)
                busy = true;
        }
        if (!busy) {
            if (Sql::execute(m_db, dropTest, &error) && Sql::execute(m_db, createTest, &error)) {
                dropForeignSchemaObjects();
                return true;
            }
            if (error.primaryCode() == SQLITE_BUSY || error.primaryCode() == SQLITE_LOCKED)
                busy = true;
        }
        // Collected before the connection is closed, so that the alert can name the processes that
        // have the file open.
        m_openError.holdingProcesses = processesHoldingFile(m_databasePath);
        m_openError.sqlError = error;
        // The kept statements belong to this connection and must go first: sqlite3_close refuses
        // to close while prepared statements are left.
        m_reusedStatements.clear();
        sqlite3_close(m_db);
        m_db = nullptr;
        if (!busy && firstAttempt) {
            firstAttempt = false;
            printFailure("SQLiteError", error);
            Prompt::current().alert(tr("Error"), tr("An unknown database error has occurred."),
                                    {tr("Create new Database")}, Prompt::Style::Critical);
            // The suffix is the time in seconds with six decimals, 1500 ms giving "1.500000", so
            // files set aside at different times keep different names. Once the old file is
            // renamed, openConnection creates an empty one at the path.
            const QString aside = m_databasePath + QLatin1Char(' ')
                + QString::number(QDateTime::currentMSecsSinceEpoch() / 1000.0, 'f', 6);
            QFile::rename(m_databasePath, aside);
            if (!openConnection())
                return false;
            continue;
        }
        m_openError.title = tr("Error");
        m_openError.message = tr("The database is locked.");
        QString shown = m_openError.message;
        if (!m_openError.holdingProcesses.isEmpty())
            shown += QLatin1String("\n\n") + tr("It is in use by: %1")
                         .arg(m_openError.holdingProcesses.join(QStringLiteral(", ")));
        Prompt::current().alert(m_openError.title, shown, {tr("Quit")}, Prompt::Style::Critical);
        return false;
    }
}

void DBController::dropForeignSchemaObjects()
{
    // The library's schema has no triggers and no views: one found here came with a file from
    // outside (a backup restored whole by an earlier release) and would run with every change.
    SqlRows rows;
    // The names are read into a list first, so no query is open on the schema while objects are
    // dropped.
    if (!Sql::query(m_db, QStringLiteral("SELECT type, name FROM sqlite_master "
                                         "WHERE type IN ('trigger', 'view');"),
                    {}, &rows))
        return;
    for (const QStringList &row : rows) {
        if (row.size() < 2)
            continue;
        QString name = row[1];
        // Inside a quoted identifier a quote is written twice: a"b becomes "a""b". Without this
        // such a name would break the DROP text.
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        SqlError error;
        const QString kind = row[0] == QLatin1String("view") ? QStringLiteral("VIEW")
                                                              : QStringLiteral("TRIGGER");
        // A failed drop is printed and the loop goes on with the next object.
        if (!Sql::execute(m_db, QStringLiteral("DROP %1 IF EXISTS \"%2\";").arg(kind, name), &error))
            printFailure("SQLiteError", error);
    }
}

// Looks through /proc for processes with an open descriptor on the file and gives entries such as
// "name (123)". The list is empty when the file does not exist, and it can only hold processes
// whose descriptors this user may read.
QStringList DBController::processesHoldingFile(const QString &path)
{
    // Descriptor links show resolved paths, so the target has to be free of symbolic links to
    // compare equal.
    const QString target = QFileInfo(path).canonicalFilePath();
    QStringList holders;
    if (target.isEmpty())
        return holders;
    // This process may have the file open itself and must not be named as the one in the way.
    const QString self = QString::number(getpid());
    const QDir proc(QStringLiteral("/proc"));
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        // Folders of other users' processes are not readable: they are skipped.
        const QStringList entries = fds.entryList(QDir::AllEntries | QDir::System
                                                  | QDir::NoDotAndDotDot);
        for (const QString &fd : entries) {
            if (QFile::symLinkTarget(fds.filePath(fd)) != target)
                continue;
            QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
            QString name = comm.open(QIODevice::ReadOnly)
                               ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                               : QString();
            holders.append(QStringLiteral("%1 (%2)").arg(name, pid));
            // One match is enough; a process with several descriptors on the file is listed once.
            break;
        }
    }
    return holders;
}

void DBController::_closeDatabase()
{
    // Closing with the transaction still open would roll its changes back.
    commitTransaction();
    std::lock_guard guard(m_databaseLock);
    if (m_db) {
        m_reusedStatements.clear();
        // Unlike sqlite3_close, this form accepts statements that are still alive elsewhere and
        // frees the connection when the last of them is finalised.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// ---------------------------------------------------------------------------------------
// Running texts

void DBController::reportFailure(const SqlError &error)
{
    printFailure("SQLiteError", error);
    const int primary = error.primaryCode();
    if (primary == SQLITE_ERROR)
        return; // an ordinary SQL error: a missing table or column
    ++m_writeFailures;
    if (!delegate().isStartingUp())
        delegate().stopLoadingThread();
    if (primary == SQLITE_FULL)
        delegate().diskIsFull();
}

bool DBController::executeSqlQuery(const QString &sql, SqlError *error)
{
    std::lock_guard guard(m_databaseLock);
    SqlError failure;
    // A missing connection is handed to the caller but does not pass through reportFailure, so it
    // is neither printed nor counted.
    if (!m_db) {
        failure = {-1, QStringLiteral("no database connection"), sql};
    } else if (!Sql::execute(m_db, sql, &failure)) {
        reportFailure(failure);
    }
    if (error)
        *error = failure;
    return !failure.isError();
}

qint64 DBController::executeSqlQueryAndReturnLastRowID(const QString &sql, SqlError *error)
{
    // Held across the whole method, so that another thread's insert cannot change the counter or
    // the row ID in between.
    std::lock_guard guard(m_databaseLock);
    // SQLite keeps the last row ID of an earlier insert, so a text that changed nothing, such as
    // an INSERT OR IGNORE that met a duplicate, would return a stale one. Comparing the change
    // counter turns that case into 0.
    const qint64 changesBefore = m_db ? sqlite3_total_changes64(m_db) : 0;
    if (!executeSqlQuery(sql, error))
        return 0;
    if (sqlite3_total_changes64(m_db) == changesBefore)
        return 0;
    return sqlite3_last_insert_rowid(m_db);
}

bool DBController::executeSqlQuery(const QString &sql, const QVariantList &values,
                                   SqlError *error)
{
    {
        std::lock_guard guard(m_databaseLock);
        // An empty optional means that nothing was run and queryRows has to do it; a value means
        // the text was executed, well or not, and must not be run a second time.
        if (const std::optional<SqlError> failure = stepReusableLocked(sql, values)) {
            if (error)
                *error = *failure;
            return !failure->isError();
        }
    }
    return queryRows(sql, values, nullptr, error);
}

namespace {
constexpr size_t kMaxReusedStatements = 64;
}

// Gives the kept statement for a text, preparing it on first use, or null when the general path
// should take over. The map owns the statement, so the pointer is good only until
// m_reusedStatements is cleared; the caller must hold the lock.
SqlStatement *DBController::reusableStatementLocked(const QString &sql)
{
    if (!m_db)
        return nullptr;
    // One statement only: the text ends at its first semicolon (a semicolon inside a quoted
    // value just takes the general path).
    const qsizetype semicolon = sql.indexOf(QLatin1Char(';'));
    // "DELETE FROM a; " passes, since only a blank follows the semicolon; "DELETE FROM a; DELETE
    // FROM b;" does not, because a prepared statement covers only the first.
    if (semicolon >= 0 && !QStringView(sql).mid(semicolon + 1).trimmed().isEmpty())
        return nullptr;
    // Looked up before the limit is checked, so texts already kept are still served when the map
    // is full.
    auto it = m_reusedStatements.find(sql);
    if (it == m_reusedStatements.end()) {
        // Texts with values written into them would each take a place: only a few are kept.
        if (m_reusedStatements.size() >= kMaxReusedStatements)
            return nullptr;
        auto statement = std::make_unique<SqlStatement>(m_db, sql);
        if (!statement->isValid())
            return nullptr; // the general path reports the failure
        it = m_reusedStatements.emplace(sql, std::move(statement)).first;
    }
    return it->second.get();
}

std::optional<SqlError> DBController::stepReusableLocked(const QString &sql,
                                                        const QVariantList &values)
{
    SqlStatement *statement = reusableStatementLocked(sql);
    if (!statement)
        return std::nullopt;
    statement->bindAll(values);
    int rc = statement->step();
    // Rows are passed over, but the statement has to run to its end for its work to be complete.
    while (rc == SQLITE_ROW)
        rc = statement->step();
    // The error is copied before the reset. Without the reset the statement would stay active and
    // could hold up a later commit; clearing the bindings keeps old values from reaching the next
    // use.
    const SqlError failure = rc == SQLITE_DONE ? SqlError() : statement->lastError();
    statement->reset();
    statement->clearBindings();
    if (failure.isError())
        reportFailure(failure);
    return failure;
}

qint64 DBController::executeSqlQueryAndReturnLastRowID(const QString &sql,
                                                       const QVariantList &values,
                                                       SqlError *error)
{
    std::lock_guard guard(m_databaseLock);
    // Zero without a connection; that case then fails in queryRows and returns before the counter
    // is read again.
    const qint64 changesBefore = m_db ? sqlite3_total_changes64(m_db) : 0;
    if (const std::optional<SqlError> failure = stepReusableLocked(sql, values)) {
        if (error)
            *error = *failure;
        if (failure->isError())
            return 0;
        return sqlite3_total_changes64(m_db) == changesBefore ? 0 : sqlite3_last_insert_rowid(m_db);
    }
    if (!queryRows(sql, values, nullptr, error))
        return 0;
    if (sqlite3_total_changes64(m_db) == changesBefore)
        return 0;
    return sqlite3_last_insert_rowid(m_db);
}

bool DBController::executeSqlQueryByAddingTransaction(const QString &batch, SqlError *error)
{
    if (error)
        *error = SqlError();
    // Looked at in place: a batch may run to megabytes, and trimmed() copies it.
    if (std::all_of(batch.cbegin(), batch.cend(), [](QChar c) { return c.isSpace(); }))
        return true;
    // The batch is undone as a whole if one of its statements fails, unless it joins a transaction
    // that is already running.
    return inOwnTransaction([&] { return executeSqlQuery(batch, error); }, error);
}

bool DBController::inOwnTransaction(const std::function<bool()> &work, SqlError *error)
{
    // In a joined transaction a failure of the work undoes nothing here; the transaction stays
    // open, and commitTransaction later decides about it.
    if (m_transactionIsRunning.load())
        return work(); // joins the open transaction
    Transaction transaction(*this);
    if (!transaction.isActive()) {
        if (error)
            *error = transaction.error();
        // Of the failures to start, only those other than a missing connection are printed here.
        if (transaction.error().code != -1)
            printFailure("SQLiteError", transaction.error());
        return false;
    }
    if (!work())
        return false; // rolled back when the transaction goes away
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    return true;
}

bool DBController::executeRowBatchesByAddingTransaction(const QList<SqlRowBatch> &batches,
                                                        SqlError *error)
{
    if (error)
        *error = SqlError();
    // Stops at the first batch that fails. In a transaction of its own, the batches before it are
    // then rolled back too.
    const auto runAll = [&] {
        for (const SqlRowBatch &batch : batches) {
            SqlError failure;
            if (!Sql::executeForRows(m_db, batch, &failure)) {
                reportFailure(failure);
                if (error)
                    *error = failure;
                return false;
            }
        }
        return true;
    };
    // runAll uses m_db directly, and a joined transaction takes no lock of its own, so the lock
    // must be held from here. The Transaction then locks a second time on the same thread.
    std::lock_guard guard(m_databaseLock);
    if (!m_db) {
        if (error)
            *error = {-1, QStringLiteral("no database connection"), QString()};
        return false;
    }
    return inOwnTransaction(runAll, error);
}

bool DBController::executeSqlQueryByAddingTransaction(const QStringList &statements,
                                                      SqlError *error)
{
    if (error)
        *error = SqlError();
    if (statements.isEmpty())
        return true;
    QString batch;
    for (const QString &statement : statements) {
        // "DELETE FROM a" and "DELETE FROM b;" become two lines, each ending in one semicolon, so
        // a statement may come with or without its own.
        batch += statement.trimmed();
        if (!batch.endsWith(QLatin1Char(';')))
            batch += QLatin1Char(';');
        batch += QLatin1Char('\n');
    }
    return executeSqlQueryByAddingTransaction(batch, error);
}

// Opens a transaction that later calls, from other threads too, run inside until
// commitTransaction. The lock is released on return, unlike with a scoped Transaction. Calling it
// while either kind is open does nothing, so calls do not nest: the first commit ends the group.
void DBController::beginTransaction()
{
    std::lock_guard guard(m_databaseLock);
    if (m_transactionIsRunning.load() || m_scopedTransactionOpen || !m_db)
        return;
    m_transactionIsRunning = true;
    // The flag is taken back when BEGIN fails, so that later work opens its own transactions
    // instead of joining one that does not exist.
    if (!executeSqlQuery(QStringLiteral("BEGIN DEFERRED TRANSACTION;")))
        m_transactionIsRunning = false;
}

void DBController::commitTransaction()
{
    // Carries the outcome out of the locked block, so that the journal is called after this hold
    // on the lock has ended.
    bool committed = false;
    {
        std::lock_guard guard(m_databaseLock);
        // Without a running group this returns from the whole method, and the journal hears
        // nothing.
        if (!m_transactionIsRunning.load())
            return;
        m_transactionIsRunning = false;
        // No transaction left open means a failed statement rolled it back: what it held
        // is not in the file.
        committed = m_db && !sqlite3_get_autocommit(m_db)
                    && executeSqlQuery(QStringLiteral("COMMIT TRANSACTION;"));
    }
    // Files moved into the managed folder leave their old places only once their new paths
    // are in the file.
    if (this == s_shared) {
        // Other controllers, opened on a path of their own, do not reach the journal.
        if (committed)
            MoveJournal::shared().libraryCommitted();
        else
            MoveJournal::shared().libraryCommitFailed();
    }
}

// ---------------------------------------------------------------------------------------
// Queries

bool DBController::queryRows(const QString &sql, SqlRows *rows, SqlError *error)
{
    return queryRows(sql, QVariantList(), rows, error);
}

bool DBController::queryRows(const QString &sql, const QVariantList &values, SqlRows *rows,
                             SqlError *error)
{
    // The rows pointer may be null: executeSqlQuery passes none when it only wants the text run.
    std::lock_guard guard(m_databaseLock);
    SqlError failure;
    if (!m_db)
        failure = {-1, QStringLiteral("no database connection"), sql};
    else if (!Sql::query(m_db, sql, values, rows, &failure))
        reportFailure(failure);
    if (error)
        *error = failure;
    return !failure.isError();
}

// Reads the whole result into memory to count it, so a SELECT COUNT is cheaper for large tables.
// Failures are neither reported nor returned.
int DBController::numberOfRowsForQuery(const QString &sql)
{
    std::lock_guard guard(m_databaseLock);
    if (!m_db)
        return 0;
    SqlRows rows;
    Sql::query(m_db, sql, {}, &rows, nullptr); // rows seen before a failure count
    return int(rows.size());
}

QString DBController::firstStringForQuery(const QString &sql, SqlError *error)
{
    std::lock_guard guard(m_databaseLock);
    if (error)
        *error = SqlError();
    if (!m_db) {
        if (error)
            *error = {-1, QStringLiteral("no database connection"), sql};
        return QString();
    }
    SqlRows rows;
    Sql::query(m_db, sql, {}, &rows, error);
    QString result = QStringLiteral("");
    // A row whose first column is not null replaces the result so far, so with several rows the
    // last such value is returned.
    for (const QStringList &row : std::as_const(rows))
        if (!row.isEmpty() && !row.first().isNull())
            result = row.first();
    return result;
}

bool DBController::tableExists(const QString &table, SqlError *error)
{
    SqlRows rows;
    // The name is bound as a value, so quotes in it need no escaping. A failed query also gives
    // false; error tells the two apart.
    queryRows(QStringLiteral("SELECT * FROM sqlite_master WHERE name = ? LIMIT 1;"), {table},
              &rows, error);
    return !rows.isEmpty();
}

bool DBController::columnExists(const QString &table, const QString &column)
{
    std::lock_guard guard(m_databaseLock);
    // Preparing is enough: SQLite resolves the names then, and the statement is not stepped. The
    // brackets matter, since an unknown name in double quotes may be taken for a text literal, and
    // the probe would then succeed for a column that does not exist.
    SqlStatement probe(m_db, QStringLiteral("SELECT [%1] FROM [%2] LIMIT 0;")
                                 .arg(column, table));
    return probe.isValid();
}

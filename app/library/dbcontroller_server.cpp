// The cache database of every font server, beside the library database.
#include "library/dbcontroller.h"

#include "additions/outsidedata.h"
#include "library/dbschema.h"

#include "additions/sqlitedb.h"
#include "additions/systeminfo.h"
#include "platform/paths.h"

#include <QFile>

#include <sqlite3.h>

#include <mutex>

namespace {

// Guards opening, creating, migrating and the table of open handles, process-wide.
std::mutex openServerDatabaseLock;

// A server identifier long enough for any real one and far below file-name limits.
constexpr int kMaxIdentifierLength = 200;

// Server migration statements run directly on the connection; their failures are expected
// (a column that exists) and not printed.
void run(sqlite3 *db, const QString &sql)
{
    Sql::execute(db, sql);
}

// A failed query, an empty result and a non-numeric value all give 0, so a cache whose versionInfo
// cannot be read is migrated from the first step on.
qint64 firstInteger(sqlite3 *db, const QString &sql)
{
    SqlRows rows;
    if (!Sql::query(db, sql, {}, &rows) || rows.isEmpty() || rows.first().isEmpty())
        return 0;
    return rows.first().first().toLongLong();
}

bool hasColumn(sqlite3 *db, const QString &table, const QString &column)
{
    // Preparing the statement is the whole test: SQLite refuses it when the table or column is
    // missing, and no row is ever fetched. Square brackets always quote a name, whereas an unknown
    // name in double quotes may be taken for a string and pass.
    return SqlStatement(db, QStringLiteral("SELECT [%1] FROM [%2] LIMIT 0;").arg(column, table))
        .isValid();
}

// For a file without any table. The versionInfo table made here is still empty;
// writeServerVersionInfo replaces and fills it.
void createServerTables(sqlite3 *db)
{
    for (const char *create : {DBSchema::kCreateFonts, DBSchema::kCreateVersionInfo,
                               DBSchema::kCreateSourceItems, DBSchema::kCreateContainers,
                               DBSchema::kCreateSetContainers, DBSchema::kCreateSmartGroupRules,
                               DBSchema::kCreateSmartSourcesTable})
        run(db, QString::fromLatin1(create));
}

// Brings an existing cache forward step by step, lowest generation first. Failures are ignored, so
// an ALTER on a column that exists, or on a table that does not, has no effect. The new generation
// is recorded by writeServerVersionInfo, which therefore has to run afterwards.
void migrateServerTables(sqlite3 *db, const QString &identifier)
{
    const qint64 generation = firstInteger(db, QStringLiteral("SELECT featuresGeneration FROM versionInfo LIMIT 1;"));
    const qint64 build = firstInteger(db, QStringLiteral("SELECT bundleVersion FROM versionInfo;"));
    const auto add = [db](const char *table, const char *column, const char *declaration,
                          bool probe) {
        if (probe && hasColumn(db, QString::fromLatin1(table), QString::fromLatin1(column)))
            return;
        run(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;")
                    .arg(QLatin1String(table), QLatin1String(column), QLatin1String(declaration)));
    };

    if (generation < 26) {
        const QString folder = QStringLiteral("/Users/Shared/Typarium Server/%1/").arg(identifier);
        for (const QString &old : {QStringLiteral("/Users/Shared/Typarium/.%1/").arg(identifier),
                                   QStringLiteral("/Users/Shared/Typarium/._%1/").arg(identifier)}) {
            // For the identifier "abc", "/Users/Shared/Typarium/.abc/F.otf" becomes
            // "/Users/Shared/Typarium Server/abc/F.otf". The last path step below then moves it on
            // to "/Users/Shared/.Typarium Server/abc/F.otf", so the order of the two matters.
            SqlStatement update(db, QStringLiteral("UPDATE containers SET path = REPLACE(path, ?, ?);"));
            update.bind(1, old);
            update.bind(2, folder);
            update.step();
        }
    }
    if (generation < 28) {
        add("serverinfo", "hideLocalLibrary", "INTEGER DEFAULT 0", true);
        add("serverinfo", "disableImportingFonts", "INTEGER DEFAULT 0", true);
    }
    if (generation < 29)
        for (const char *column : {"taggingUsages", "taggingThemes", "taggingCategories"})
            add("fonts", column, "TEXT DEFAULT ''", true);
    if (generation < 32) {
        add("fonts", "supportedLanguages", "TEXT DEFAULT ''", true);
        add("containers", "hasLanguageSupportInfo", "INTEGER DEFAULT 0", true);
    }
    if (generation < 34) {
        add("containers", "licenseCount", "INTEGER DEFAULT 0", false);
        for (const char *column : {"licenseName", "licenseLocation", "licenseComment"})
            add("containers", column, "TEXT DEFAULT ''", false);
    }
    if (generation < 35) {
        add("fonts", "opentypeFeatures", "INTEGER DEFAULT 0", false);
        add("fonts", "aatFeatures", "INTEGER DEFAULT 0", false);
    }
    if (generation < 36)
        add("containers", "isNimbrel", "INTEGER DEFAULT 0", false);
    if (generation < 37) {
        run(db, QString::fromLatin1(DBSchema::kCreateSmartGroupRules));
        run(db, QString::fromLatin1(DBSchema::kCreateSmartSourcesTable));
        // Containers whose path ends in a slash go first; the next statement then removes the
        // faces left without a container, theirs included.
        run(db, QStringLiteral("DELETE FROM containers WHERE path LIKE '%/';"));
        run(db, QStringLiteral("DELETE FROM fonts WHERE containerID NOT IN (SELECT containerId FROM containers);"));
    }
    if (generation < 38)
        for (int i = 1; i <= 5; ++i)
            run(db, QStringLiteral("ALTER TABLE containers ADD COLUMN licenseCustom%1 TEXT DEFAULT '';").arg(i));
    if (generation < 39)
        add("containers", "bookmarkData", "BLOB DEFAULT NULL", false);
    // Either condition is enough: a cache of generation 41 written by build 8000 still has its
    // paths moved. Repeating the step does no harm, as a path with the new prefix no longer starts
    // with the old one.
    if (generation < 41 || build < 8893) {
        const QString oldPrefix = QStringLiteral("/Users/Shared/Typarium Server/");
        const QString newPrefix = QStringLiteral("/Users/Shared/.Typarium Server/");
        SqlRows rows;
        Sql::query(db, QStringLiteral("SELECT containerID, path FROM containers;"), {}, &rows);
        QList<std::pair<qint64, QString>> moves;
        for (const QStringList &row : std::as_const(rows))
            if (row.size() >= 2 && !row.at(0).isNull() && row.at(1).startsWith(oldPrefix))
                moves.append({row.at(0).toLongLong(), newPrefix + row.at(1).mid(oldPrefix.size())});
        if (!moves.isEmpty()) {
            run(db, QStringLiteral("BEGIN DEFERRED TRANSACTION;"));
            SqlStatement update(db, QStringLiteral("UPDATE containers SET path = ? WHERE containerID = ?;"));
            for (const auto &[id, path] : std::as_const(moves)) {
                update.bind(1, path);
                update.bind(2, id);
                update.step();
                // SQLite refuses to bind new values to a statement that has been stepped and not
                // reset, so without this only the first path would be moved.
                update.reset();
            }
            run(db, QStringLiteral("COMMIT TRANSACTION;"));
        }
    }
}

// Used for new and migrated caches alike. Dropping the table leaves exactly the current layout
// with one record, and the indexes are made here, after the columns they may name have been added.
void writeServerVersionInfo(sqlite3 *db)
{
    run(db, QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
    run(db, QStringLiteral("DROP TABLE versionInfo;"));
    run(db, QString::fromLatin1(DBSchema::kCreateVersionInfo));
    // Prepared only now, because preparing an INSERT needs its table to exist.
    SqlStatement insert(db, QString::fromLatin1(DBSchema::kInsertVersionInfo));
    insert.bind(1, appShortVersion());
    insert.bind(2, appBundleVersion());
    insert.bind(3, DBSchema::kFeaturesGeneration);
    insert.step();
    run(db, QString::fromLatin1(DBSchema::kCreateIndexes));
    run(db, QStringLiteral("COMMIT TRANSACTION;"));
}

} // namespace

// Decides whether an outside identifier may become a file name. Slashes, spaces and non-ASCII
// letters are refused: "office-1.local" passes, "a/b" does not. At 200 characters, one byte each,
// the name with its 7-character suffix is 207 bytes long.
bool DBController::isSafeDatabaseIdentifier(const QString &identifier)
{
    if (identifier.isEmpty() || identifier.size() > kMaxIdentifierLength
        || identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        return false;
    for (const QChar c : identifier) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
                             || (u >= '0' && u <= '9') || u == '.' || u == '_' || u == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// An empty result means the identifier was refused; callers have to test for it before using the
// path.
QString DBController::serverDatabasePath(const QString &identifier)
{
    if (!isSafeDatabaseIdentifier(identifier))
        return QString();
    return Paths::applicationSupportDirectory() + QLatin1Char('/') + identifier
           + QStringLiteral(".tpxsdb");
}

// Returns the one shared handle for an identifier, opening the file at first use. A new file gets
// its tables, an existing one is migrated, and both get a fresh version record before the handle
// is handed out. Null means a refused identifier or a failed open.
std::shared_ptr<SQLiteDB> DBController::openServerDatabaseWithIdentifier(const QString &identifier)
{
    // Held through creation and migration, so a second thread waits for a finished database. The
    // mutex is not recursive: nothing called from here may open or close a server database.
    std::lock_guard guard(openServerDatabaseLock);
    // A failed open is remembered as a handle without a connection, so later calls return null at
    // once, until closing the identifier removes the entry.
    if (const auto found = m_serverDatabases.constFind(identifier); found != m_serverDatabases.cend())
        return (*found && (*found)->rawDB()) ? *found : nullptr;

    const QString path = serverDatabasePath(identifier);
    if (path.isEmpty()) {
        // An outside identifier never becomes a path unchecked.
        qWarning("Refusing the server database identifier \"%s\"", qPrintable(identifier));
        return nullptr;
    }
    Paths::ensureDirectory(Paths::applicationSupportDirectory());
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        qWarning("Could not open the Server-Database: %s", qPrintable(path));
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // all the same.
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    } else {
        sqlite3_extended_result_codes(db, 1);
        // Waits up to one second for another connection's lock. Set before the first statement,
        // since those below do not report a busy database.
        sqlite3_busy_timeout(db, 1000);
        // A cache may have been copied in from elsewhere: whatever triggers or views it
        // carries never run.
        OutsideDatabase::guardConnection(db);
        if (firstInteger(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table';")) == 0)
            createServerTables(db);
        else
            migrateServerTables(db, identifier);
        writeServerVersionInfo(db);
    }
    const auto handle = SQLiteDB::createWithRawDB(db);
    m_serverDatabases.insert(identifier, handle);
    return db ? handle : nullptr;
}

void DBController::closeServerDatabaseWithIdentifier(const QString &identifier)
{
    std::lock_guard guard(openServerDatabaseLock);
    // Taking the entry out lets the next open start afresh, also after a remembered failure. The
    // close acts on the shared object itself, so callers still holding the pointer are affected
    // too.
    const auto handle = m_serverDatabases.take(identifier);
    if (handle)
        handle->close();
}

void DBController::_getContainers(SqlRows &containers, SqlRows &fonts, const QString &identifier)
{
    const auto db = openServerDatabaseWithIdentifier(identifier);
    if (!db)
        return;
    // Both lists are sorted by containerID. The format limit applies to containers alone, so the
    // fonts may include faces whose container is not in the first list.
    db->queryRows(QStringLiteral("SELECT * FROM containers WHERE format <= 12 ORDER BY containerID ASC;"),
                  &containers);
    db->queryRows(QStringLiteral("SELECT *, ROWID FROM fonts ORDER BY containerID ASC;"), &fonts);
}

QHash<qint64, QList<qint64>> DBController::serverContainersForSetsFromDatabase(const QString &identifier)
{
    QHash<qint64, QList<qint64>> result;
    const auto db = openServerDatabaseWithIdentifier(identifier);
    if (!db)
        return result;
    SqlRows rows;
    db->queryRows(QStringLiteral("SELECT * FROM setContainers;"), &rows);
    // Groups the second column by the first: rows (3,10), (3,12) and (5,10) give 3 with 10 and 12,
    // and 5 with 10. Rows with a NULL in either are skipped.
    for (const QStringList &row : std::as_const(rows))
        if (row.size() >= 2 && !row.at(0).isNull() && !row.at(1).isNull())
            result[row.at(0).toLongLong()].append(row.at(1).toLongLong());
    return result;
}

// Maps each active container to the psNames of its disabled faces. With containers 4 and 7 active
// and "Demo-Bold" disabled in 7, the result is 4 with an empty list and 7 with "Demo-Bold". False
// means the database could not be read, which an empty map alone would not tell; the map is empty
// then as well.
bool DBController::containersToActivateForServerDatabase(const QString &identifier,
                                                         QHash<qint64, QStringList> *result)
{
    result->clear();
    const auto db = openServerDatabaseWithIdentifier(identifier);
    if (!db)
        return false;
    SqlRows active;
    SqlRows disabled;
    if (!db->queryRows(QStringLiteral("SELECT containerID FROM containers where activate=1;"), &active)
        || !db->queryRows(QStringLiteral("SELECT containerID, psName FROM fonts where disable=1;"), &disabled))
        return false;
    for (const QStringList &row : std::as_const(active))
        if (!row.isEmpty() && !row.first().isNull())
            result->insert(row.first().toLongLong(), QStringList());
    for (const QStringList &row : std::as_const(disabled)) {
        if (row.size() < 2)
            continue;
        // Looks up without inserting: a disabled face in an inactive container must not add that
        // container to the ones to activate.
        const auto entry = result->find(row.at(0).toLongLong());
        if (entry != result->end())
            entry->append(row.at(1));
    }
    return true;
}

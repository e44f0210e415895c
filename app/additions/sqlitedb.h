#pragma once

#include "additions/sqlstatement.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct sqlite3;

// One server container with its faces as database rows, each in table column order
// ("containers" and "fonts"), as the container and face records produce them.
struct ServerContainerRows
{
    QStringList container;
    QList<QStringList> fonts;
};

// What a bulk insert did.
struct ServerInsertOutcome
{
    bool ok = false;           // the whole batch was committed
    int containersWritten = 0;
    int fontsWritten = 0;
    QStringList failures;      // one line per row that could not be written
    SqlError error;            // why the batch was not committed
};

// Handle of one server cache database connection. Statements run under the handle's lock.
class SQLiteDB
{
public:
    static std::shared_ptr<SQLiteDB> createWithRawDB(sqlite3 *db);
    explicit SQLiteDB(sqlite3 *db);
    // The connection stays open until close() is called.
    ~SQLiteDB() = default;
    SQLiteDB(const SQLiteDB &) = delete;
    SQLiteDB &operator=(const SQLiteDB &) = delete;

    sqlite3 *rawDB() const { return m_rawDB; }
    void close();

    bool executeSqlQuery(const QString &sql, SqlError *error = nullptr);
    // The text in one transaction: committed whole or rolled back. Always wraps, so inside
    // a transaction of the caller's it fails at its BEGIN.
    bool executeSqlQueryByAddingTransaction(const QString &batch, SqlError *error = nullptr);
    // Each statement run for each of its rows, in one transaction, committed whole or
    // rolled back.
    bool executeRowBatchesByAddingTransaction(const QList<SqlRowBatch> &batches,
                                              SqlError *error = nullptr);
    bool queryRows(const QString &sql, SqlRows *rows, SqlError *error = nullptr);

    // Replaces the rows of these containers and of their faces, deletions and inserts in one
    // transaction, so that an interrupted run leaves the old rows.
    ServerInsertOutcome insertServerContainersAndFonts(const QList<ServerContainerRows> &containers);

private:
    std::recursive_mutex m_lock;
    sqlite3 *m_rawDB = nullptr;
};

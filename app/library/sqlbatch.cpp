/*
 * Runs a list of SQL statements with their values as one change on either kind of connection. An
 * empty batch succeeds at once. When no transaction is open, both run overloads begin one and pass
 * the list to runStatements, which stops at the first failure so that everything can be rolled
 * back. The DBController overload instead joins a transaction that is already running.
 */
#include "library/sqlbatch.h"

#include "additions/sqlitedb.h"
#include "additions/sqlstatement.h"
#include "library/dbcontroller.h"

#include <sqlite3.h>

#include <QDebug>

#include <unordered_map>

void SqlBatch::add(const QString &sql, const QVariantList &values)
{
    m_statements.append({sql, values});
}

namespace {

bool runStatements(sqlite3 *raw, const auto &statements)
{
    // A bulk change repeats a few texts many times: each is prepared once and re-bound.
    constexpr qsizetype kKeptStatements = 16;
    // Keyed by the statement's text. The first 16 different texts keep their prepared form; a 17th
    // is prepared into `uncached` for this one use, and again each time it comes up.
    std::unordered_map<QString, SqlStatement> prepared;
    for (const auto &statement : statements) {
        SqlStatement uncached;
        SqlStatement *found = nullptr;
        if (auto it = prepared.find(statement.sql); it != prepared.end()) {
            found = &it->second;
            // A statement that has been stepped must be reset before SQLite accepts new bindings
            // for it.
            found->reset();
        } else if (qsizetype(prepared.size()) < kKeptStatements) {
            found = &prepared.try_emplace(statement.sql, raw, statement.sql).first->second;
        } else {
            uncached = SqlStatement(raw, statement.sql);
            found = &uncached;
        }
        SqlStatement &st = *found;
        if (!st.isValid() || !st.bindAll(statement.values)) {
            qWarning().noquote() << st.error().toString() << statement.sql;
            return false;
        }
        int rc;
        while ((rc = st.step()) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            qWarning().noquote() << st.lastError().toString() << statement.sql;
            return false;
        }
    }
    return true;
}

} // namespace

bool SqlBatch::run(DBController &db) const
{
    if (m_statements.isEmpty())
        return true;
    // Held until return, so that the check for a running transaction still holds when the
    // statements run.
    auto lock = db.lock();
    if (!db.isOpen())
        return false;
    // A long run (the first import) holds its own transaction: join it.
    if (db.transactionIsRunning() || !sqlite3_get_autocommit(db.rawDB())) {
        // SQLite does not nest BEGIN, so the statements run inside the open transaction and its
        // owner ends it.
        bool ok = true;
        for (const Statement &statement : m_statements)
            ok = db.executeSqlQuery(statement.sql, statement.values) && ok;
        return ok;
    }
    DBController::Transaction tx(db);
    if (!tx.isActive())
        return false;
    if (!runStatements(db.rawDB(), m_statements))
        return false; // rolled back by the transaction
    return tx.commit();
}

bool SqlBatch::run(SQLiteDB &db) const
{
    if (m_statements.isEmpty())
        return true;
    sqlite3 *raw = db.rawDB();
    if (!raw)
        return false;
    if (!db.executeSqlQuery(QStringLiteral("BEGIN DEFERRED TRANSACTION;")))
        return false;
    if (!runStatements(raw, m_statements)) {
        db.executeSqlQuery(QStringLiteral("ROLLBACK TRANSACTION;"));
        return false;
    }
    return db.executeSqlQuery(QStringLiteral("COMMIT TRANSACTION;"));
}

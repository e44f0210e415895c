#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: the extended result code, the library's message and the text run.
struct SqlError
{
    int code = 0; // extended result code; 0 when nothing failed
    QString message;
    QString sql;

    bool isError() const { return code != 0; }
    int primaryCode() const { return code & 0xff; }
    // "SQLiteError: 5: database is locked"
    QString toString() const;
};

using SqlRows = QList<QStringList>;

// One statement and the rows of values it runs with, in turn.
struct SqlRowBatch
{
    QString sql;
    QList<QVariantList> rows;
};

// One prepared statement, finalized when it goes away. Values are always bound, never
// formatted into the text; the statement is reset and re-bound for bulk work.
class SqlStatement
{
public:
    SqlStatement() = default;
    SqlStatement(sqlite3 *db, const QString &sql);
    ~SqlStatement();
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    // Why preparing failed.
    const SqlError &error() const { return m_error; }

    int columnCount() const;

    // Indexes count from 1, as SQLite's. A null QString binds NULL.
    bool bindNull(int index);
    bool bind(int index, qint64 value);
    bool bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    bool bind(int index, double value);
    bool bind(int index, const QString &value);
    bool bindBlob(int index, const QByteArray &value);
    // Null, integers, doubles, byte arrays (as BLOB) and everything else as text.
    bool bind(int index, const QVariant &value);
    bool bindAll(const QVariantList &values);

    // SQLITE_ROW, SQLITE_DONE or an extended error code (kept in lastError()).
    int step();
    void reset();
    void clearBindings();

    bool isNull(int column) const;
    QString text(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QByteArray blob(int column) const;
    // The current row as texts in column order; NULL is a null QString.
    QStringList row() const;

    SqlError lastError() const;

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    SqlError m_error;
};

namespace Sql {
// Runs every statement of the text in turn; a failing statement stops the rest.
bool execute(sqlite3 *db, const QString &sql, SqlError *error = nullptr);
// Runs one statement (or several) with bound values and collects every row.
bool query(sqlite3 *db, const QString &sql, const QVariantList &values, SqlRows *rows,
           SqlError *error = nullptr);
// Prepares the statement once and runs it for every row; a failing row stops the rest.
bool executeForRows(sqlite3 *db, const SqlRowBatch &batch, SqlError *error = nullptr);
// The error currently recorded on the connection.
SqlError lastError(sqlite3 *db, const QString &sql);
// "a_b%" -> "a\_b\%" for LIKE ... ESCAPE '\'.
QString likeEscaped(const QString &text);
}

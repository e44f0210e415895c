/*
 * Wraps SQLite's C interface for Qt code in two ways: a movable object that owns one prepared
 * statement, and free functions that run whole texts or batches on a connection. With the object,
 * control goes from preparing to binding, stepping and reading columns, then through a reset
 * before the next round of values. A statement that could not be prepared stays usable as an
 * object, but its calls fail or return empty values. The connection is borrowed and nothing here
 * locks it or opens a transaction, so both are up to the caller.
 */
#include "additions/sqlstatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace {
// An empty value is "" and NULL is a null QString, so callers can tell them apart.
QString nonNullText(const char *data, int size)
{
    // SQLite may hand out a null pointer for a zero-length value, and fromUtf8() would turn that
    // into a null QString, which callers read as NULL.
    if (!data || size <= 0)
        return QStringLiteral("");
    return QString::fromUtf8(data, size);
}
}

QString SqlError::toString() const
{
    // The message goes in last, so a percent sign inside it is not taken for a placeholder.
    return QStringLiteral("SQLiteError: %1: %2").arg(code).arg(message);
}

SqlStatement::SqlStatement(sqlite3 *db, const QString &sql) : m_db(db), m_sql(sql)
{
    if (!db) {
        m_error = {SQLITE_MISUSE, QStringLiteral("no database connection"), sql};
        return;
    }
    const QByteArray utf8 = sql.toUtf8();
    // Without a tail pointer only the first statement of the text is compiled. Sql::query() is the
    // function that walks through several.
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The error is copied before any further call on the connection can replace it.
        m_error = Sql::lastError(db, sql);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    } else if (!m_stmt) {
        // Text made of blanks or comments prepares with SQLITE_OK but yields no statement.
        // Recording an error here keeps the rule that a failed construction leaves a nonzero code.
        m_error = {SQLITE_MISUSE, QStringLiteral("empty statement"), sql};
    }
}

SqlStatement::~SqlStatement()
{
    // Finalizing a null pointer does nothing, so default-constructed and moved-from objects need
    // no test.
    sqlite3_finalize(m_stmt);
}

// The source is left with null pointers, so the statement is finalized once, by its new owner.
SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_sql(std::move(other.m_sql)), m_error(std::move(other.m_error))
{
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    // Assigning to itself would otherwise finalize the very statement that is about to be kept.
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
        m_error = std::move(other.m_error);
    }
    return *this;
}

int SqlStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

bool SqlStatement::bindNull(int index)
{
    return m_stmt && sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
}

bool SqlStatement::bind(int index, qint64 value)
{
    return m_stmt && sqlite3_bind_int64(m_stmt, index, value) == SQLITE_OK;
}

bool SqlStatement::bind(int index, double value)
{
    return m_stmt && sqlite3_bind_double(m_stmt, index, value) == SQLITE_OK;
}

bool SqlStatement::bind(int index, const QString &value)
{
    // A null QString becomes NULL, while an empty one goes on and is stored as a text of length
    // zero.
    if (value.isNull())
        return bindNull(index);
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. It is required because the
    // converted array is destroyed on return, before the statement is stepped.
    return m_stmt
           && sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                  SQLITE_TRANSIENT, SQLITE_UTF8)
                  == SQLITE_OK;
}

bool SqlStatement::bindBlob(int index, const QByteArray &value)
{
    if (value.isNull())
        return bindNull(index);
    return m_stmt
           && sqlite3_bind_blob64(m_stmt, index, value.constData(), sqlite3_uint64(value.size()),
                                  SQLITE_TRANSIENT)
                  == SQLITE_OK;
}

// Picks the storage class from the type held. A variant that holds a null QString or QByteArray
// still ends up as NULL, through the tests in the overloads it is passed to.
bool SqlStatement::bind(int index, const QVariant &value)
{
    if (value.isNull())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return bind(index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return bind(index, value.toDouble());
    case QMetaType::QByteArray:
        return bindBlob(index, value.toByteArray());
    default:
        return bind(index, value.toString());
    }
}

// Value 0 goes to parameter 1, and so on. bind() stands before "&& ok", so one failure does not
// keep the later values from being bound.
bool SqlStatement::bindAll(const QVariantList &values)
{
    bool ok = true;
    for (int i = 0; i < values.size(); ++i)
        ok = bind(i + 1, values.at(i)) && ok;
    return ok;
}

int SqlStatement::step()
{
    // An invalid statement answers with the error of its preparation, so a loop that waits for
    // SQLITE_DONE also sees why nothing ran.
    if (!m_stmt)
        return m_error.code ? m_error.code : SQLITE_MISUSE;
    const int rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        m_error = Sql::lastError(m_db, m_sql);
        return m_error.code;
    }
    return rc;
}

// SQLite refuses new bindings on a statement that has been stepped and not reset. Resetting keeps
// the old values; clearBindings() sets them to NULL.
void SqlStatement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void SqlStatement::clearBindings()
{
    if (m_stmt)
        sqlite3_clear_bindings(m_stmt);
}

bool SqlStatement::isNull(int column) const
{
    // Without a statement each column counts as NULL, which lets text() and blob() go on to use
    // m_stmt after this one test.
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString SqlStatement::text(int column) const
{
    if (isNull(column))
        return QString();
    // The text is fetched before its size, because fetching may convert the value to UTF-8 and the
    // byte count must be that of the converted form.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return nonNullText(data, sqlite3_column_bytes(m_stmt, column));
}

qint64 SqlStatement::int64(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

double SqlStatement::real(int column) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0.0;
}

QByteArray SqlStatement::blob(int column) const
{
    if (isNull(column))
        return QByteArray();
    const void *data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QByteArray(static_cast<const char *>(data), size);
}

QStringList SqlStatement::row() const
{
    QStringList values;
    const int count = columnCount();
    values.reserve(count);
    for (int c = 0; c < count; ++c)
        values.append(text(c));
    return values;
}

SqlError SqlStatement::lastError() const
{
    return m_error;
}

namespace Sql {

SqlError lastError(sqlite3 *db, const QString &sql)
{
    if (!db)
        return {SQLITE_MISUSE, QStringLiteral("no database connection"), sql};
    // SQLite keeps these per connection, so they must be read before another call on the same
    // connection overwrites them.
    return {sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)), sql};
}

bool execute(sqlite3 *db, const QString &sql, SqlError *error)
{
    // Cleared first, so an object reused from an earlier call does not show an old failure after a
    // success.
    if (error)
        *error = SqlError();
    if (!db) {
        if (error)
            *error = lastError(nullptr, sql);
        return false;
    }
    char *message = nullptr;
    // toUtf8() reserves three bytes a character; a batch of statements (megabytes, nearly
    // always ASCII, where both encodings agree) is converted into a block of its own size.
    const bool ascii = std::all_of(sql.cbegin(), sql.cend(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray utf8 = ascii ? sql.toLatin1() : sql.toUtf8();
    // No transaction is added: if the third statement fails, the first two keep their effect
    // unless the caller has opened one.
    const int rc = sqlite3_exec(db, utf8.constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        if (error) {
            error->code = sqlite3_extended_errcode(db);
            // The extended code is kept only if its low byte agrees with the result. For example,
            // 2067 & 0xff is 19, so 2067 refines a result of 19; a code left by something else is
            // replaced by the plain result.
            if ((error->code & 0xff) != (rc & 0xff))
                error->code = rc;
            error->message = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
            error->sql = sql;
        }
        // SQLite allocated the message, so it is released with SQLite's own function, after the
        // copy above was taken.
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool executeForRows(sqlite3 *db, const SqlRowBatch &batch, SqlError *error)
{
    if (error)
        *error = SqlError();
    // With no rows the statement is not even prepared, so its text goes unchecked.
    if (batch.rows.isEmpty())
        return true;
    SqlStatement statement(db, batch.sql);
    if (!statement.isValid()) {
        if (error)
            *error = statement.error();
        return false;
    }
    for (const QVariantList &row : batch.rows) {
        statement.bindAll(row);
        int rc = statement.step();
        // A statement that returns rows has to be stepped to its end to complete; the rows
        // themselves are dropped.
        while (rc == SQLITE_ROW)
            rc = statement.step();
        if (rc != SQLITE_DONE) {
            if (error)
                *error = statement.lastError();
            return false;
        }
        // Reset has to come before the next bindings. Clearing them as well means that a shorter
        // row gets NULL for its missing values, not those of the row before.
        statement.reset();
        statement.clearBindings();
    }
    return true;
}

bool query(sqlite3 *db, const QString &sql, const QVariantList &values, SqlRows *rows,
           SqlError *error)
{
    if (error)
        *error = SqlError();
    if (!db) {
        if (error)
            *error = lastError(nullptr, sql);
        return false;
    }
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt *raw = nullptr;
        const char *next = nullptr;
        // Each statement is compiled only after the one before it has run, so it can use a table
        // that the earlier one created.
        if (sqlite3_prepare_v2(db, tail, int(end - tail), &raw, &next) != SQLITE_OK) {
            if (error)
                *error = lastError(db, sql);
            return false;
        }
        if (!raw) // only blanks or a comment left
            break;
        // Finalizes the statement however this pass ends: by an error return or by reaching the
        // next statement.
        struct Finalizer { sqlite3_stmt *s; ~Finalizer() { sqlite3_finalize(s); } } f{raw};
        const int count = sqlite3_bind_parameter_count(raw);
        // Every statement of the text takes its values from the start of the list again.
        // Parameters beyond the list stay NULL and surplus values are ignored.
        for (int i = 1; i <= count && i <= values.size(); ++i) {
            const QVariant &v = values.at(i - 1);
            int rc = SQLITE_OK;
            if (v.isNull()) {
                rc = sqlite3_bind_null(raw, i);
            } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
                rc = sqlite3_bind_double(raw, i, v.toDouble());
            } else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(raw, i, b.constData(), b.size(), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QChar) {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(raw, i, t.constData(), t.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            } else if (v.canConvert<qlonglong>()) {
                // Reached only after strings were handled. A QString also converts to an integer
                // type, so testing this earlier would store texts as numbers.
                rc = sqlite3_bind_int64(raw, i, v.toLongLong());
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(raw, i, t.constData(), t.size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
            if (rc != SQLITE_OK) {
                if (error)
                    *error = lastError(db, sql);
                return false;
            }
        }
        const int columns = sqlite3_column_count(raw);
        for (;;) {
            const int rc = sqlite3_step(raw);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW) {
                if (error)
                    *error = lastError(db, sql);
                return false;
            }
            // Without a result list the statement is still stepped to the end, so its changes take
            // place.
            if (!rows)
                continue;
            QStringList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(raw, c) == SQLITE_NULL) {
                    row.append(QString());
                } else {
                    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(raw, c));
                    row.append(nonNullText(data, sqlite3_column_bytes(raw, c)));
                }
            }
            // Rows are added to what the list already holds, and rows read before an error stay in
            // it.
            rows->append(row);
        }
        tail = next;
    }
    return true;
}

QString likeEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The backslash is escaped too, since otherwise one in the text would act as the escape
        // character for whatever follows it.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

} // namespace Sql

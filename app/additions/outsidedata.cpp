/*
 * Reads files that come from outside, either whole into memory or as SQLite databases. A database
 * first has its size and header checked; open() then opens it alone, or attach() adds it to a
 * connection of our own. Both end in prepare(), which takes the connection over, lists the tables
 * and installs the authorizer. Later queries and copies pass through that authorizer and through a
 * progress handler that can stop them. Failures come back as a text in why or as an SqlError.
 */
#include "additions/outsidedata.h"

#include "additions/localization.h"
#include "additions/characterlisting.h"
#include "additions/stringadditions.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// SQLite's progress handler is called after this many virtual machine steps.
constexpr int kProgressSteps = 1000;

// Owns a file descriptor and closes it at the end of the scope, whichever return is taken. It
// cannot be copied, since two owners would close the same number twice. A negative value from a
// failed open is allowed and left alone.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
int openForReading(const QString &path)
{
    // O_CLOEXEC keeps the descriptor out of programs the process starts, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

// The size of the regular file behind the descriptor, or -1 with the reason.
qint64 regularSize(int fd, QString *why)
{
    struct stat info {};
    if (fd < 0) {
        *why = fillPlaceholders(localizedString("it cannot be opened (%@)"),
                                {QString::fromLocal8Bit(std::strerror(errno))});
        return -1;
    }
    // Asked of the descriptor and not of the path, so the answer belongs to the very file that is
    // read afterwards.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = localizedString("it is no regular file");
        return -1;
    }
    return qint64(info.st_size);
}

QString tooLarge(qint64 maxBytes)
{
    return fillPlaceholders(localizedString("it is larger than %@"),
                            {sizeStringForBytes(quint64(maxBytes))});
}

// Makes an SQL identifier of any name by doubling the quotes inside it: a"b becomes "a""b". Names
// cannot be bound as parameters in most statements, so they go into the text this way.
QString quoted(const QString &identifier)
{
    QString text = identifier;
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A read-only URI that SQLite opens without locks or journals beside the file.
QByteArray readOnlyUri(const QString &path)
{
    // Encoding turns a "?" or "#" in the file name into %3F or %23; otherwise SQLite would take
    // the rest of the name for parameters. With immutable=1 SQLite does not look for changes, so
    // the file must stay as it is while it is open.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()
           + "?mode=ro&immutable=1";
}

// Compares whole words without regard to case or the kind of white space, so "create  Virtual
// TABLE x" starts with CREATE and VIRTUAL.
bool startsWithWords(const QString &sql, const QStringList &words)
{
    const QStringList parts = sql.simplified().split(QLatin1Char(' '));
    if (parts.size() < words.size())
        return false;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (parts.at(i).compare(words.at(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

} // namespace

// Both data and why must point to something. On false, why holds the reason and data may hold a
// partial content.
bool OutsideFile::read(const QString &path, qint64 maxBytes, QByteArray *data, QString *why)
{
    const Descriptor fd(openForReading(path));
    const qint64 size = regularSize(fd.get(), why);
    if (size < 0)
        return false;
    if (size > maxBytes) {
        *why = tooLarge(maxBytes);
        return false;
    }
    // A file that grows while it is read is cut at the limit and refused.
    data->resize(size + 1);
    qint64 done = 0;
    // A read may give fewer bytes than asked for, so the loop goes on until the buffer is full or
    // the file ends.
    while (done < data->size()) {
        const ssize_t got = ::read(fd.get(), data->data() + done, size_t(data->size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *why = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    // The buffer has room for one byte more than the reported size: if that was 10, an eleventh
    // byte shows that the file has grown.
    if (done > size) {
        *why = tooLarge(maxBytes);
        return false;
    }
    // A file that became shorter meanwhile is accepted with the bytes that were there.
    data->truncate(done);
    return true;
}

// Gives an empty text when the file passes, else the reason for refusing it. Only the first 100
// bytes are looked at, the length of SQLite's header, so a shorter file is refused too.
QString OutsideDatabase::checkFile(const QString &path, qint64 maxBytes)
{
    const Descriptor fd(openForReading(path));
    QString why;
    const qint64 size = regularSize(fd.get(), &why);
    if (size < 0)
        return why;
    if (size > maxBytes)
        return tooLarge(maxBytes);
    unsigned char header[100] = {};
    if (::pread(fd.get(), header, sizeof header, 0) != qint64(sizeof header)
        || std::memcmp(header, "SQLite format 3", 16) != 0)
        return localizedString("it is no SQLite database");
    // The page size: a power of two from 512 to 65536 (stored as 1).
    const unsigned pageSize = header[16] << 8 | header[17];
    const bool powerOfTwo = pageSize == 1 || (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0);
    // The file format fixes these three bytes at 64, 32 and 32.
    if (!powerOfTwo || header[21] != 64 || header[22] != 32 || header[23] != 32)
        return localizedString("it is no SQLite database");
    return QString();
}

// Limits what a schema can make SQLite do: no triggers, views or extension loading, and no
// statements that could corrupt the file on purpose. A null connection is ignored.
void OutsideDatabase::guardConnection(sqlite3 *db)
{
    if (!db)
        return;
    int unused = 0;
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &unused);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &unused);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &unused);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &unused);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &unused);
    sqlite3_exec(db, "PRAGMA trusted_schema = OFF;", nullptr, nullptr, nullptr);
}

std::unique_ptr<OutsideDatabase> OutsideDatabase::open(const QString &outside, const Limits &limits,
                                                       QString *why)
{
    *why = checkFile(outside, limits.maxFileBytes);
    if (!why->isEmpty())
        return nullptr;
    sqlite3 *raw = nullptr;
    // Without SQLITE_OPEN_URI the parameters in the name would not be understood.
    if (sqlite3_open_v2(readOnlyUri(outside).constData(), &raw,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr)
        != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_close(raw);
        return nullptr;
    }
    std::unique_ptr<OutsideDatabase> db(new OutsideDatabase);
    if (!db->prepare(raw, QStringLiteral("main"), limits, why))
        return nullptr;
    return db;
}

// Opens our database, or one in memory when ours is empty, and attaches the outside file to it
// under the name in schema.
std::unique_ptr<OutsideDatabase> OutsideDatabase::attach(const QString &ours, const QString &outside,
                                                         const QString &schema, const Limits &limits,
                                                         QString *why)
{
    *why = checkFile(outside, limits.maxFileBytes);
    if (!why->isEmpty())
        return nullptr;
    sqlite3 *raw = nullptr;
    const QByteArray ourName = ours.isEmpty() ? QByteArray(":memory:") : QFile::encodeName(ours);
    // The URI flag is needed here as well, because it also decides how ATTACH reads the name bound
    // below.
    if (sqlite3_open_v2(ourName.constData(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr)
        != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_close(raw);
        return nullptr;
    }
    // Switched off before the outside schema is read.
    guardConnection(raw);
    SqlStatement attachment(raw, QStringLiteral("ATTACH DATABASE ? AS %1;").arg(quoted(schema)));
    attachment.bind(1, QString::fromUtf8(readOnlyUri(outside)));
    if (!attachment.isValid() || attachment.step() != SQLITE_DONE) {
        *why = attachment.isValid() ? attachment.lastError().message : attachment.error().message;
        // The statement has to go before the connection: sqlite3_close() refuses to close while a
        // statement is still open. The message was taken from it beforehand.
        attachment = SqlStatement();
        sqlite3_close(raw);
        return nullptr;
    }
    attachment = SqlStatement();
    std::unique_ptr<OutsideDatabase> db(new OutsideDatabase);
    if (!db->prepare(raw, schema, limits, why))
        return nullptr;
    return db;
}

OutsideDatabase::~OutsideDatabase()
{
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool OutsideDatabase::prepare(sqlite3 *db, const QString &schema, const Limits &limits, QString *why)
{
    // Stored before anything can fail: from here on the destructor closes the connection, so the
    // callers only drop the object when this returns false.
    m_db = db;
    m_schema = schema;
    m_schemaUtf8 = schema.toUtf8();
    m_limits = limits;
    sqlite3_extended_result_codes(db, 1);
    guardConnection(db);
    // A longer text or blob makes the statement fail instead of being loaded.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, limits.maxValueBytes);
    // Set before the first query, so that even reading the schema can be stopped.
    sqlite3_progress_handler(db, kProgressSteps, &OutsideDatabase::progress, this);

    // Reading the schema table makes SQLite parse the outside schema: a damaged one fails here.
    SqlRows rows;
    SqlError error;
    if (!Sql::query(db, QStringLiteral("SELECT type, name, sql FROM %1.sqlite_master;").arg(quoted(schema)),
                    {}, &rows, &error)) {
        *why = wasStopped() ? localizedString("it was stopped") : error.message;
        return false;
    }
    // Sorts the schema by lower-case name: ordinary tables become readable, while virtual tables,
    // views and triggers are listed as code. Indexes fall through and are not kept.
    for (const QStringList &row : std::as_const(rows)) {
        const QString type = row.value(0);
        const QString name = row.value(1);
        if (type == QLatin1String("table")) {
            if (startsWithWords(row.value(2), {QStringLiteral("CREATE"), QStringLiteral("VIRTUAL")})) {
                m_code.append(QStringLiteral("virtual table ") + name);
                m_codeNames.insert(name.toLower());
            } else {
                m_tables.insert(name.toLower());
            }
        } else if (type == QLatin1String("view") || type == QLatin1String("trigger")) {
            m_code.append(type + u' ' + name);
            m_codeNames.insert(name.toLower());
        }
    }
    // Comes last because authorize() decides by the sets filled above. SQLite asks it while
    // compiling a statement, so a denied one fails before it runs.
    sqlite3_set_authorizer(db, &OutsideDatabase::authorize, this);
    return true;
}

int OutsideDatabase::authorize(void *context, int action, const char *first, const char *,
                               const char *database, const char *inner)
{
    const auto *self = static_cast<const OutsideDatabase *>(context);
    // Nothing runs on behalf of one of their triggers or views (both are switched off too).
    if (inner && self->m_codeNames.contains(QString::fromUtf8(inner).toLower()))
        return SQLITE_DENY;
    // Actions without a database name, or on another schema such as our own main after attach(),
    // are not restricted.
    if (!database || self->m_schemaUtf8 != database)
        return SQLITE_OK;
    switch (action) {
    // Virtual tables and views are not in m_tables, so reading them is denied; the schema table is
    // allowed under both of its names.
    case SQLITE_READ: {
        const QString table = QString::fromUtf8(first).toLower();
        return self->m_tables.contains(table) || table == QLatin1String("sqlite_master")
                       || table == QLatin1String("sqlite_schema")
                   ? SQLITE_OK
                   : SQLITE_DENY;
    }
    case SQLITE_PRAGMA: {
        const QByteArray pragma = QByteArray(first).toLower();
        return pragma == "table_info" || pragma == "quick_check" || pragma == "integrity_check"
                   ? SQLITE_OK
                   : SQLITE_DENY;
    }
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
        return SQLITE_OK;
    default:
        // Their file is never written or changed.
        return SQLITE_DENY;
    }
}

// A result other than 0 makes SQLite interrupt the running statement. The flag set here lets
// callers report a stop instead of SQLite's own message.
int OutsideDatabase::progress(void *context)
{
    auto *self = static_cast<OutsideDatabase *>(context);
    if (self->m_limits.stop && self->m_limits.stop->load()) {
        self->m_stopped = true;
        return 1;
    }
    return 0;
}

bool OutsideDatabase::wasStopped() const
{
    return m_stopped;
}

bool OutsideDatabase::hasTable(const QString &name) const
{
    return m_tables.contains(name.toLower());
}

QStringList OutsideDatabase::columns(const QString &table) const
{
    QStringList names;
    for (const auto &[name, type] : declaredColumns(table))
        names.append(name);
    return names;
}

// Name and declared type of each column in table order. Empty for an unknown table, and also for
// views and virtual tables, as hasTable() does not know them.
QList<QPair<QString, QString>> OutsideDatabase::declaredColumns(const QString &table) const
{
    if (!hasTable(table))
        return {};
    SqlRows rows;
    Sql::query(m_db, QStringLiteral("PRAGMA %1.table_info(%2);").arg(quoted(m_schema), quoted(table)), {},
               &rows);
    QList<QPair<QString, QString>> columns;
    // A row of table_info starts with the position, followed by the name and the type.
    for (const QStringList &row : std::as_const(rows))
        if (row.size() > 2)
            columns.append({row.at(1), row.at(2)});
    return columns;
}

QString OutsideDatabase::check(bool quick) const
{
    SqlRows rows;
    SqlError error;
    const QString pragma = quick ? QStringLiteral("quick_check") : QStringLiteral("integrity_check");
    if (!Sql::query(m_db, QStringLiteral("PRAGMA %1.%2(1);").arg(quoted(m_schema), pragma), {}, &rows,
                    &error))
        return wasStopped() ? localizedString("it was stopped") : error.message;
    return rows.value(0).value(0);
}

QList<OutsideDatabase::OurTable> OutsideDatabase::tablesOf(sqlite3 *ours, const QStringList &names,
                                                           SqlError *error)
{
    SqlRows rows;
    QList<OurTable> tables;
    // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no sql and come back with
    // their table. The underscore is escaped because LIKE would take it for any character.
    if (!Sql::query(ours,
                    QStringLiteral("SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE "
                                   "type IN ('table', 'index') AND sql IS NOT NULL AND name NOT "
                                   "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid;"),
                    {}, &rows, error))
        return tables;
    for (const QStringList &row : std::as_const(rows)) {
        if (row.value(0) == QLatin1String("table")) {
            if (names.isEmpty() || names.contains(row.value(1), Qt::CaseInsensitive))
                tables.append({row.value(1), row.value(3), {}});
            continue;
        }
        // Relies on the order by rowid: a table stands before its indexes, so it is already in the
        // list. Indexes of tables that were not asked for find no match and are dropped.
        for (OurTable &table : tables)
            if (table.name.compare(row.value(2), Qt::CaseInsensitive) == 0)
                table.indexes.append(row.value(3));
    }
    return tables;
}

// Creates our table in main, fills it with the columns both sides have and gives the number of
// rows, or -1 on failure. It needs a connection from attach(), as after open() the outside file
// itself is main and cannot be written.
qint64 OutsideDatabase::copyTable(const OurTable &table, SqlError *error, Columns kept)
{
    if (!Sql::execute(m_db, table.create, error))
        return -1;
    qint64 copied = 0;
    if (hasTable(table.name)) {
        QSet<QString> theirs;
        for (const QString &column : columns(table.name))
            theirs.insert(column.toLower());
        SqlRows ours;
        if (!Sql::query(m_db, QStringLiteral("PRAGMA main.table_info(%1);").arg(quoted(table.name)), {},
                        &ours, error))
            return -1;
        QStringList named;
        for (const QStringList &row : std::as_const(ours)) {
            if (row.size() < 2)
                continue;
            // If ours has id, name and flag and theirs has id, name and extra, only id and name
            // are copied. Then flag keeps its default or, with Columns::Shared, is dropped; extra
            // is ignored.
            if (theirs.contains(row.at(1).toLower()))
                named.append(quoted(row.at(1)));
            else if (kept == Columns::Shared)
                // The table is still empty; a key column cannot go and stays.
                Sql::execute(m_db, QStringLiteral("ALTER TABLE main.%1 DROP COLUMN %2;")
                                       .arg(quoted(table.name), quoted(row.at(1))));
        }
        if (!named.isEmpty()) {
            const QString columns = named.join(QStringLiteral(", "));
            // The columns are named on both sides, so their order in the two tables may differ.
            // One arg() call fills in all the names, so a "%2" within a name is not replaced
            // again.
            if (!Sql::execute(m_db,
                              QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM %3.%1;")
                                  .arg(quoted(table.name), columns, quoted(m_schema)),
                              error))
                return -1;
            copied = sqlite3_changes64(m_db);
        }
    }
    // Created after the rows are in, so each index is built once; a unique index that the copied
    // rows violate fails here.
    for (const QString &index : table.indexes)
        if (!Sql::execute(m_db, index, error))
            return -1;
    return copied;
}

// Copies all tables in one transaction, so a failure or a stop leaves none of them behind. Tables
// the outside file lacks are skipped and not created.
bool OutsideDatabase::copyTables(const QList<OurTable> &tables, SqlError *error, Columns columns)
{
    SqlError failure;
    bool ok = Sql::execute(m_db, QStringLiteral("BEGIN TRANSACTION;"), &failure);
    for (const OurTable &table : tables)
        ok = ok && (!hasTable(table.name) || copyTable(table, &failure, columns) >= 0);
    ok = ok && Sql::execute(m_db, QStringLiteral("COMMIT TRANSACTION;"), &failure);
    // Some errors make SQLite roll back by itself. Autocommit is then on again, and a second
    // ROLLBACK would only fail.
    if (!ok && !sqlite3_get_autocommit(m_db))
        Sql::execute(m_db, QStringLiteral("ROLLBACK TRANSACTION;"));
    if (!ok && wasStopped())
        failure.message = localizedString("it was stopped");
    // Also written on success, with an empty error, so an old message does not remain.
    if (error)
        *error = failure;
    return ok;
}

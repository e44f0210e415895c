#pragma once

#include "additions/sqlstatement.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

struct sqlite3;

// Files that come from outside (backups, configurations, other managers' libraries, server
// caches copied in) are data, never code.
namespace OutsideFile {
// The whole file when it is a regular file of at most `maxBytes`; else false with the reason.
// Checked on the descriptor it reads from, so a file swapped meanwhile is not read either.
bool read(const QString &path, qint64 maxBytes, QByteArray *data, QString *why);
} // namespace OutsideFile

// An SQLite database from outside, read as data: triggers and views are switched off and
// refused by an authorizer, the schema is not trusted (SQLite's TRUSTED_SCHEMA off,
// DEFENSIVE on), the file is opened read-only and never written, values are capped in size,
// and every statement has a progress handler that ends it once `stop` is set. Rows are taken
// only from plain tables, by columns the caller names.
class OutsideDatabase
{
public:
    struct Limits
    {
        qint64 maxFileBytes = 2LL * 1024 * 1024 * 1024;
        // Largest text, blob or row a statement may make.
        int maxValueBytes = 64 * 1024 * 1024;
        // Set by the user's Cancel; the running statement ends at its next check.
        const std::atomic_bool *stop = nullptr;
    };

    // One table of ours: its name, its CREATE TABLE statement and those of its indexes.
    struct OurTable
    {
        QString name;
        QString create;
        QStringList indexes;
    };

    // Why the file cannot be taken as an outside database: no regular file, larger than
    // `maxBytes`, no SQLite header. Empty when it can. Reads only the first 100 bytes.
    static QString checkFile(const QString &path, qint64 maxBytes);

    // The outside file alone, read-only, as the schema "main".
    static std::unique_ptr<OutsideDatabase> open(const QString &outside, const Limits &limits,
                                                 QString *why);
    // A connection to a database of ours (`ours`, created when missing) with the outside file
    // attached read-only as `schema`: rows are copied from there into our own tables.
    static std::unique_ptr<OutsideDatabase> attach(const QString &ours, const QString &outside,
                                                   const QString &schema, const Limits &limits,
                                                   QString *why);
    // The same guards on a connection of ours that opened a file from outside as its main
    // database (a server cache): its triggers and views never run.
    static void guardConnection(sqlite3 *db);

    // The tables of one of our own databases with their statements, as `sqlite_master`
    // holds them (only those named, when names are given); triggers and views are never ours
    // and are left out.
    static QList<OurTable> tablesOf(sqlite3 *ours, const QStringList &names = {},
                                    SqlError *error = nullptr);

    ~OutsideDatabase();
    OutsideDatabase(const OutsideDatabase &) = delete;
    OutsideDatabase &operator=(const OutsideDatabase &) = delete;

    sqlite3 *raw() const { return m_db; }
    const QString &schema() const { return m_schema; }

    // Plain tables of the outside schema; views and virtual tables are not among them.
    bool hasTable(const QString &name) const;
    // What the outside schema declares as code ("trigger hostile", "view containers",
    // "virtual table t"): never run, never copied.
    const QStringList &codeObjects() const { return m_code; }
    // The ordinary columns of a plain outside table, in its order (none for anything else).
    QStringList columns(const QString &table) const;
    // The same with each column's declared type.
    QList<QPair<QString, QString>> declaredColumns(const QString &table) const;

    // "ok" or what SQLite found wrong with the outside file (PRAGMA quick_check or
    // integrity_check).
    QString check(bool quick) const;

    // Which of our columns the copy of a table keeps: all of them, or only those the outside
    // table has too (a library of an earlier release then gets the others as it is brought
    // up to date, as its own file would have).
    enum class Columns { Ours, Shared };

    // Our table in the main database, made from our statement and filled with the outside
    // table's rows by the columns both have, in one statement. An outside table that is no
    // plain table leaves ours empty. Answers the rows copied, or -1 with the error.
    qint64 copyTable(const OurTable &table, SqlError *error, Columns columns = Columns::Ours);
    // Each of the tables that the outside file holds as a plain table, made and filled in one
    // transaction; the others are left out.
    bool copyTables(const QList<OurTable> &tables, SqlError *error, Columns columns = Columns::Ours);

    // Whether the last statement ended because `stop` was set.
    bool wasStopped() const;

private:
    OutsideDatabase() = default;
    bool prepare(sqlite3 *db, const QString &schema, const Limits &limits, QString *why);

    sqlite3 *m_db = nullptr;
    QString m_schema;
    QByteArray m_schemaUtf8;
    Limits m_limits;
    QSet<QString> m_tables; // plain tables, lower case
    QSet<QString> m_codeNames; // names of triggers and views, lower case
    QStringList m_code;
    mutable std::atomic_bool m_stopped{false};

    static int authorize(void *context, int action, const char *first, const char *second,
                         const char *database, const char *inner);
    static int progress(void *context);
};

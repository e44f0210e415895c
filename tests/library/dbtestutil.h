/*
 * Each call opens the SQLite file at the given path on its own connection, runs one piece of SQL
 * and closes it again, so nothing is shared between calls. The column listing is built on the row
 * query. The lock holder works from a second process instead, so that a test meets a database
 * locked from outside.
 */
#pragma once

#include "qstringprint.h"
#include "additions/sqlstatement.h"

#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

// Small helpers that look at a database file with a connection of their own.
namespace DBTest {

inline SqlRows rows(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    SqlRows result;
    SqlError error;
    // A failed query adds a row of "ERROR" and the message, so a comparison with expected rows
    // shows why it failed.
    if (!Sql::query(db, sql, {}, &result, &error))
        result.append(QStringList{QStringLiteral("ERROR"), error.message});
    sqlite3_close(db);
    return result;
}

// Creates a missing file, which rows() does not.
inline bool exec(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                    nullptr);
    SqlError error;
    const bool ok = Sql::execute(db, sql, &error);
    sqlite3_close(db);
    return ok;
}

// "name|type|notnull|default|pk" for every column, in order.
inline QStringList tableInfo(const QString &path, const QString &table)
{
    QStringList columns;
    for (const QStringList &row : rows(path, QStringLiteral("PRAGMA table_info(%1);").arg(table)))
        columns.append(QStringList{row.value(1), row.value(2), row.value(4).isNull() ? QStringLiteral("-") : row.value(4), row.value(5)}.join(QLatin1Char('|')));
    return columns;
}

// A child process that holds an exclusive lock on the file until it is killed.
struct LockHolder
{
    pid_t pid = -1;
    explicit LockHolder(const QString &path)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            sqlite3 *db = nullptr;
            sqlite3_open_v2(path.toUtf8().constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            sqlite3_exec(db, "BEGIN EXCLUSIVE; CREATE TABLE IF NOT EXISTS lockHolder (x);"
                             "INSERT INTO lockHolder VALUES (1);", nullptr, nullptr, nullptr);
            const char ready = 'r';
            if (write(fds[1], &ready, 1) != 1)
                _exit(1);
            for (;;)
                pause();
        }
        // With this end left open, read() would wait forever if the child died before writing its
        // byte.
        close(fds[1]);
        char ready = 0;
        if (read(fds[0], &ready, 1) != 1)
            ready = 0;
        close(fds[0]);
    }
    ~LockHolder()
    {
        // After a failed pipe or fork pid is -1, and kill(-1) would signal every process the user
        // may signal.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace DBTest

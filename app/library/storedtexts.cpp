/*
 * Reads licence texts on demand through one read-only SQLite connection for each registered
 * database path. sourceForDatabase puts a path in a process-wide list and answers its position
 * plus one; containerLicence finds the entry by that number, opens the connection at the first
 * read and keeps it with its prepared statement. One mutex covers the list and the reads.
 */
#include "library/storedtexts.h"

#include "library/rowvalues.h"

#include <QFile>

#include <sqlite3.h>

#include <mutex>
#include <vector>

namespace {

struct Source
{
    QString path;
    sqlite3 *connection = nullptr;
    sqlite3_stmt *licence = nullptr;

    // The statement goes before the connection, because sqlite3_close refuses a connection with
    // open statements. Both calls accept null, so a half-opened source can be closed too.
    void close()
    {
        sqlite3_finalize(licence);
        licence = nullptr;
        sqlite3_close(connection);
        connection = nullptr;
    }
    bool open()
    {
        if (connection)
            return licence != nullptr;
        const QByteArray name = QFile::encodeName(path);
        // SQLite can hand back a connection even when opening fails, so the failure path closes it
        // as well.
        if (sqlite3_open_v2(name.constData(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            close();
            return false;
        }
        // The library's connection may be writing at that moment.
        sqlite3_busy_timeout(connection, 2000);
        if (sqlite3_prepare_v2(connection, "SELECT license FROM containers WHERE containerID = ?",
                               -1, &licence, nullptr) != SQLITE_OK) {
            close();
            return false;
        }
        return true;
    }
};

std::mutex &sourcesLock()
{
    static std::mutex lock;
    return lock;
}

// Index + 1 is a source's number; entries are never removed, so numbers stay valid.
std::vector<Source> &sources()
{
    static auto *list = new std::vector<Source>; // read until the last container is gone
    return *list;
}

} // namespace

uint8_t StoredTexts::sourceForDatabase(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:"))
        return 0;
    std::lock_guard guard(sourcesLock());
    std::vector<Source> &list = sources();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].path == path) {
            list[i].close();
            return uint8_t(i + 1);
        }
    }
    // A number has to fit in a uint8_t: the 255th path gets 255, and 0 stays free for "no source".
    if (list.size() >= 255)
        return 0;
    list.push_back({path});
    return uint8_t(list.size());
}

QString StoredTexts::containerLicence(uint8_t source, uint64_t containerID)
{
    std::lock_guard guard(sourcesLock());
    std::vector<Source> &list = sources();
    if (source == 0 || source > list.size())
        return RowValues::emptyText();
    Source &s = list[source - 1];
    if (!s.open())
        return RowValues::emptyText();
    sqlite3_reset(s.licence);
    sqlite3_bind_int64(s.licence, 1, sqlite3_int64(containerID));
    QString text = RowValues::emptyText();
    if (sqlite3_step(s.licence) == SQLITE_ROW)
        text = RowValues::text(reinterpret_cast<const char *>(sqlite3_column_text(s.licence, 0)));
    // The text is already copied; the reset ends the read, which would otherwise keep its lock on
    // the database.
    sqlite3_reset(s.licence);
    return text;
}

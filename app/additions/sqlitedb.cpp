/*
 * Runs SQL on one SQLite connection behind a lock, from single statements to batches in a
 * transaction and the replacement of container rows with their fonts. Methods that run a
 * transaction hold the lock from BEGIN to COMMIT or ROLLBACK, so calls from other threads cannot
 * slip in between. Two of them call executeSqlQuery while holding it, so m_lock must be a mutex
 * the same thread can lock again. After close() the handle is null, and statements fail with code
 * -1 instead of reaching SQLite.
 */
#include "additions/sqlitedb.h"

#include <QDebug>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

namespace {

void printFailure(const SqlError &error)
{
    std::fprintf(stdout, "SDB-SQLiteError: %d: %s\nQuery: %s\n\n", error.code,
                 error.message.toUtf8().constData(), error.sql.toUtf8().constData());
    std::fflush(stdout);
}

// Positions in the "containers" and "fonts" rows (table column order).
enum ContainerColumn {
    // The gaps are columns that the insert below does not take from the row. A changed column
    // order in the table must be followed here.
    cContainerID = 0, cPath = 2, cFamilyName = 3, cFormat = 4, cIsBroken = 7,
    cIsMultifile = 8, cCopyrigth = 9, cVersion = 10, cTrademark = 11, cDescription = 12,
    cManufacturer = 13, cVendorURL = 14, cDesigner = 15, cDesignerURL = 16, cLicense = 17,
    cLicenseURL = 18, cIsInSystemFolder = 19, cIsSystemFont = 20, cVendorID = 23,
    cWindowsFamily = 24, cEmbeddingRights = 25, cAddedDate = 28, cLicenseCount = 31,
    cLicenseName = 32, cLicenseLocation = 33, cLicenseComment = 34, cLicenseCustom1 = 36,
};
enum FontColumn {
    fContainerID = 0, fFileName = 1, fPsName = 2, fFullName = 3, fFamilyName = 4,
    fUniqueName = 5, fStyle = 6, fIsBroken = 7, fAscender = 11, fDescender = 12,
    fSupportedLanguages = 17, fOpentypeFeatures = 18, fAatFeatures = 19,
};

// Has 31 placeholders, bound in this order by insertServerContainersAndFonts. labelColorID,
// lastActivated and hasLanguageSupportInfo get the constants 0, -1 and 2 instead of values from
// the row.
constexpr char kInsertContainer[] =
    "INSERT INTO containers (containerID, path, familyName, format, isBroken, isMultifile, "
    "copyrigth, version, trademark, description, manufacturer, vendorURL, designer, "
    "designerURL, license, licenseURL, isInSystemFolder, isSystemFont, vendorID, windowsFamily, "
    "embeddingRights, labelColorID, lastActivated, addedDate, hasLanguageSupportInfo, "
    "licenseCount, licenseName, licenseLocation, licenseComment, licenseCustom1, licenseCustom2, "
    "licenseCustom3, licenseCustom4, licenseCustom5) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, 0, -1, ?, 2, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr char kInsertFont[] =
    "INSERT INTO fonts (containerID, fileName, psName, fullName, familyName, uniqueName, style, "
    "isBroken, rating, labelColorID, ascender, descender, supportedLanguages, opentypeFeatures, "
    "aatFeatures) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?);";

QString at(const QStringList &row, int index)
{
    // A row shorter than the table gives empty text for the missing columns, which integerAt turns
    // into 0.
    return index < row.size() ? row.at(index) : QString();
}

qint64 integerAt(const QStringList &row, int index)
{
    return at(row, index).toLongLong();
}

// "12 3 7" -> "3 7 12": ids in ascending numeric order, one blank between them.
QString sortedLanguageIds(const QString &ids)
{
    QList<qint64> numbers;
    for (const QString &id : ids.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 value = id.toLongLong(&ok);
        // Parts that are not numbers are dropped and repeated ids stay: "7 x 3 7" gives "3 7 7".
        if (ok)
            numbers.append(value);
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList texts;
    for (qint64 n : std::as_const(numbers))
        texts.append(QString::number(n));
    return texts.join(QLatin1Char(' '));
}

} // namespace

std::shared_ptr<SQLiteDB> SQLiteDB::createWithRawDB(sqlite3 *db)
{
    return std::make_shared<SQLiteDB>(db);
}

SQLiteDB::SQLiteDB(sqlite3 *db) : m_rawDB(db) {}

void SQLiteDB::close()
{
    std::lock_guard guard(m_lock);
    if (m_rawDB) {
        // With the v2 call, statements that are still open may outlive this; SQLite frees the
        // connection when the last of them is finalized. The null handle makes a second close() do
        // nothing.
        sqlite3_close_v2(m_rawDB);
        m_rawDB = nullptr;
    }
}

bool SQLiteDB::executeSqlQuery(const QString &sql, SqlError *error)
{
    std::lock_guard guard(m_lock);
    SqlError failure;
    if (!m_rawDB) {
        failure = {-1, QStringLiteral("no database connection"), sql};
    } else if (!Sql::execute(m_rawDB, sql, &failure)) {
        printFailure(failure);
    }
    if (error)
        *error = failure;
    return !failure.isError();
}

bool SQLiteDB::executeSqlQueryByAddingTransaction(const QString &batch, SqlError *error)
{
    if (error)
        *error = SqlError();
    // A blank batch counts as success without touching the database, even after close().
    if (batch.trimmed().isEmpty())
        return true;
    std::lock_guard guard(m_lock);
    if (!executeSqlQuery(QStringLiteral("BEGIN DEFERRED TRANSACTION;"), error))
        return false;
    // A failed COMMIT can leave the transaction open, for example when the database is busy, so it
    // takes the same way out as a failed batch.
    if (!executeSqlQuery(batch, error) || !executeSqlQuery(QStringLiteral("COMMIT TRANSACTION;"), error)) {
        // Some failures make SQLite roll back by itself; autocommit is then on again and a second
        // ROLLBACK would be an error. The rollback runs without the error argument, so the caller
        // keeps the first failure.
        if (m_rawDB && !sqlite3_get_autocommit(m_rawDB))
            Sql::execute(m_rawDB, QStringLiteral("ROLLBACK TRANSACTION;"));
        return false;
    }
    return true;
}

bool SQLiteDB::executeRowBatchesByAddingTransaction(const QList<SqlRowBatch> &batches,
                                                    SqlError *error)
{
    if (error)
        *error = SqlError();
    std::lock_guard guard(m_lock);
    if (!executeSqlQuery(QStringLiteral("BEGIN DEFERRED TRANSACTION;"), error))
        return false;
    // BEGIN succeeded, so the connection exists here. The first failing batch stops the loop and
    // undoes the batches before it.
    for (const SqlRowBatch &batch : batches) {
        SqlError failure;
        if (!Sql::executeForRows(m_rawDB, batch, &failure)) {
            printFailure(failure);
            if (error)
                *error = failure;
            if (m_rawDB && !sqlite3_get_autocommit(m_rawDB))
                Sql::execute(m_rawDB, QStringLiteral("ROLLBACK TRANSACTION;"));
            return false;
        }
    }
    if (!executeSqlQuery(QStringLiteral("COMMIT TRANSACTION;"), error)) {
        if (m_rawDB && !sqlite3_get_autocommit(m_rawDB))
            Sql::execute(m_rawDB, QStringLiteral("ROLLBACK TRANSACTION;"));
        return false;
    }
    return true;
}

bool SQLiteDB::queryRows(const QString &sql, SqlRows *rows, SqlError *error)
{
    std::lock_guard guard(m_lock);
    SqlError failure;
    if (!m_rawDB)
        failure = {-1, QStringLiteral("no database connection"), sql};
    else if (!Sql::query(m_rawDB, sql, {}, rows, &failure))
        printFailure(failure);
    if (error)
        *error = failure;
    return !failure.isError();
}

// Replaces containers and their fonts in one transaction: statements are prepared once, the old
// rows of the listed containers are deleted, then the new ones inserted. A row that SQLite rejects
// is noted in failures and skipped, whereas a full disk, an I/O error or a busy database undoes
// everything.
ServerInsertOutcome SQLiteDB::insertServerContainersAndFonts(
    const QList<ServerContainerRows> &containers)
{
    ServerInsertOutcome outcome;
    std::lock_guard guard(m_lock);
    if (!m_rawDB) {
        outcome.error = {-1, QStringLiteral("no database connection"), QString()};
        return outcome;
    }
    if (containers.isEmpty()) {
        outcome.ok = true;
        return outcome;
    }
    // IMMEDIATE takes the write lock now, so a busy database shows before any work is done rather
    // than at the first DELETE.
    if (!Sql::execute(m_rawDB, QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"), &outcome.error)) {
        printFailure(outcome.error);
        return outcome;
    }
    const auto abandon = [&](const SqlError &error) {
        outcome.error = error;
        printFailure(error);
        if (!sqlite3_get_autocommit(m_rawDB))
            Sql::execute(m_rawDB, QStringLiteral("ROLLBACK TRANSACTION;"));
        // Nothing stays after the rollback, so the counts return to 0; the messages gathered in
        // failures are kept.
        outcome.containersWritten = outcome.fontsWritten = 0;
        return outcome;
    };

    // The old rows go in the same transaction as the new ones.
    SqlStatement deleteFonts(m_rawDB, QStringLiteral("DELETE FROM fonts WHERE containerID = ?;"));
    SqlStatement deleteContainer(m_rawDB, QStringLiteral("DELETE FROM containers WHERE containerID = ?;"));
    SqlStatement insertContainer(m_rawDB, QString::fromLatin1(kInsertContainer));
    SqlStatement insertFont(m_rawDB, QString::fromLatin1(kInsertFont));
    for (const SqlStatement *statement : {&deleteFonts, &deleteContainer, &insertContainer, &insertFont})
        if (!statement->isValid())
            return abandon(statement->error());

    // All deletions come before the first insert. Deleting and inserting entry by entry would let
    // a container listed twice lose the rows of its first entry when the second is reached.
    for (const ServerContainerRows &entry : containers) {
        const qint64 id = integerAt(entry.container, cContainerID);
        // Fonts go before their container, so no font row is left pointing to a deleted one. A
        // DELETE that matches no row also ends in SQLITE_DONE, so new containers pass.
        for (SqlStatement *statement : {&deleteFonts, &deleteContainer}) {
            statement->bind(1, id);
            const int rc = statement->step();
            statement->reset();
            if (rc != SQLITE_DONE)
                return abandon(statement->lastError());
        }
    }

    for (const ServerContainerRows &entry : containers) {
        const QStringList &c = entry.container;
        const qint64 id = integerAt(c, cContainerID);
        SqlStatement &s = insertContainer;
        // SQLite numbers parameters from 1. The running index ties these calls to the order of the
        // placeholders, so a placeholder added to the INSERT needs its bind at the same place.
        int p = 1;
        s.bind(p++, id);
        for (int column : {cPath, cFamilyName})
            s.bind(p++, at(c, column));
        for (int column : {cFormat, cIsBroken, cIsMultifile})
            s.bind(p++, integerAt(c, column));
        for (int column : {cCopyrigth, cVersion, cTrademark, cDescription, cManufacturer,
                           cVendorURL, cDesigner, cDesignerURL, cLicense, cLicenseURL})
            s.bind(p++, at(c, column));
        for (int column : {cIsInSystemFolder, cIsSystemFont, cVendorID})
            s.bind(p++, integerAt(c, column));
        s.bind(p++, at(c, cWindowsFamily));
        s.bind(p++, integerAt(c, cEmbeddingRights));
        s.bind(p++, integerAt(c, cAddedDate));
        s.bind(p++, integerAt(c, cLicenseCount));
        for (int column : {cLicenseName, cLicenseLocation, cLicenseComment})
            s.bind(p++, at(c, column));
        for (int i = 0; i < 5; ++i)
            s.bind(p++, at(c, cLicenseCustom1 + i));
        const int rc = s.step();
        s.reset();
        if (rc != SQLITE_DONE) {
            const SqlError error = s.lastError();
            // These would likely hit the following rows as well, so the whole replacement is given
            // up; other errors, such as a violated constraint, cost this row only.
            if (error.primaryCode() == SQLITE_FULL || error.primaryCode() == SQLITE_IOERR
                || error.primaryCode() == SQLITE_BUSY)
                return abandon(error);
            outcome.failures.append(QStringLiteral("Error inserting into containers: %1")
                                        .arg(error.message));
            qWarning().noquote() << outcome.failures.last();
            continue; // its faces would have no container
        }
        ++outcome.containersWritten;

        for (const QStringList &f : entry.fonts) {
            SqlStatement &fs = insertFont;
            int q = 1;
            // The fonts take the id of their container, not the one in their own row at
            // fContainerID.
            fs.bind(q++, id);
            for (int column : {fFileName, fPsName, fFullName, fFamilyName, fUniqueName, fStyle})
                fs.bind(q++, at(f, column));
            fs.bind(q++, integerAt(f, fIsBroken));
            fs.bind(q++, at(f, fAscender).toDouble());
            fs.bind(q++, at(f, fDescender).toDouble());
            fs.bind(q++, sortedLanguageIds(at(f, fSupportedLanguages)));
            fs.bind(q++, integerAt(f, fOpentypeFeatures));
            fs.bind(q++, integerAt(f, fAatFeatures));
            const int frc = fs.step();
            fs.reset();
            if (frc != SQLITE_DONE) {
                const SqlError error = fs.lastError();
                if (error.primaryCode() == SQLITE_FULL || error.primaryCode() == SQLITE_IOERR
                    || error.primaryCode() == SQLITE_BUSY)
                    return abandon(error);
                outcome.failures.append(QStringLiteral("Error inserting into fonts: %1")
                                            .arg(error.message));
                qWarning().noquote() << outcome.failures.last();
                continue;
            }
            ++outcome.fontsWritten;
        }
    }

    SqlError commitError;
    if (!Sql::execute(m_rawDB, QStringLiteral("COMMIT TRANSACTION;"), &commitError))
        return abandon(commitError);
    // True also when single rows were skipped, so failures has to be looked at separately.
    outcome.ok = true;
    return outcome;
}

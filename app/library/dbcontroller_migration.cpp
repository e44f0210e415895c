// Bringing a library database of an earlier release up to the current generation.
#include "library/dbcontroller.h"
#include "library/dbschema.h"
#include "library/libraryschema.h"

#include "additions/stringadditions.h"
#include "fontfile/fontformatfilter.h"
#include "fontfile/purefontcontroller.h"
#include "additions/systeminfo.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Looks texts up under the context name "DBController"; QCoreApplication::translate returns the
// source text when it finds no translation.
QString tr(const char *text)
{
    return QCoreApplication::translate("DBController", text);
}

} // namespace

// The step for generations below 42. It reads every face row first, then opens the font files and
// matches faces by their stored psName, so a row whose psName is not found in the file is left as
// it is. Containers get the file's family name as well.
void DBController::_readTypographicNames()
{
    // Faces were named by their legacy names, which split large families into one family per
    // weight; the files are read once more for the family and style users know them by.
    SqlRows rows;
    // Sorting by containerID keeps the faces of one file next to each other, which lets the loop
    // open a file once instead of once per face. The loop reads columns by position: 0 ROWID, 1
    // containerID, 2 path, 3 psName, 4 familyName, 5 style.
    queryRows(QStringLiteral("SELECT f.ROWID, c.containerID, c.path, f.psName, f.familyName, "
                             "f.style FROM fonts f JOIN containers c ON f.containerID = "
                             "c.containerID ORDER BY c.containerID;"),
              &rows);
    Transaction transaction(*this);
    if (!transaction.isActive())
        return;
    std::unique_ptr<PureContainer> pure;
    QString readPath;
    for (const QStringList &row : std::as_const(rows)) {
        if (row.size() < 6 || row.at(2).isEmpty())
            continue;
        if (row.at(2) != readPath) {
            // Remembered before the file is tried, so a missing file is looked for once and its
            // other faces fall through with pure still null.
            readPath = row.at(2);
            pure = QFileInfo(readPath).isFile()
                       ? PureFontController::sharedController().pureContainerForPath(readPath.toStdString())
                       : nullptr;
            // IS NOT compares NULL as a value, so a container without a family name is filled in,
            // while one that already has this name is not written.
            if (pure)
                executeSqlQuery(QStringLiteral("UPDATE containers SET familyName = ? WHERE "
                                               "containerID = ? AND familyName IS NOT ?;"),
                                {QString::fromStdString(pure->familyName()), row.at(1).toLongLong(),
                                 QString::fromStdString(pure->familyName())});
        }
        const PureFont *face = pure ? pure->fontWithPsName(row.at(3).toStdString()) : nullptr;
        if (!face)
            continue; // a missing or changed file keeps its stored names
        const QString family = QString::fromStdString(face->familyName());
        const QString style = QString::fromStdString(face->style());
        if (family != row.at(4) || style != row.at(5))
            executeSqlQuery(QStringLiteral("UPDATE fonts SET familyName = ?, style = ? WHERE ROWID = ?;"),
                            {family, style, row.at(0).toLongLong()});
    }
    transaction.commit();
}

void DBController::_storeCFFCollectionFormat(const QList<qint64> &containerIDs)
{
    if (containerIDs.isEmpty())
        return;
    Transaction transaction(*this);
    if (!transaction.isActive())
        return;
    // The old format is part of the condition, so an id listed twice, or one whose row has another
    // format by now, changes nothing.
    for (const qint64 id : containerIDs)
        executeSqlQuery(QStringLiteral("UPDATE containers SET format = ? WHERE containerID = ? "
                                       "AND format = ?;"),
                        {kFormatOpenTypeCFF, id, kFormatTrueTypeCollection});
    transaction.commit();
}

// Runs in three parts: checks that may refuse the database and only read from it, the steps for
// the generations passed since it was written, and the new generation record. Steps are cumulative
// and in ascending order: a database of generation 35 skips everything up to "< 35" and runs "<
// 36" through "< 42". One that is already current still gets the unconditional steps and a fresh
// record.
DBController::FirstStartResult DBController::_updateDatabaseIfNeeded()
{
    FirstStartResult result;

    // 1. The generation. A missing table reads as 0; a busy or damaged file is an error of
    // its own and no reason to tell the user to delete the library.
    if (!isOpen()) {
        result.alertTitle = m_openError.title;
        result.alertMessage = m_openError.message;
        return result;
    }
    int generation = 0;
    SqlError error;
    const bool hasVersionInfo = tableExists(QStringLiteral("versionInfo"), &error);
    if (!error.isError() && hasVersionInfo) {
        const QString value = firstStringForQuery(
            QStringLiteral("SELECT featuresGeneration FROM versionInfo;"), &error);
        generation = value.toInt();
        // Clearing the error also lets the shortVersion query below run; other codes, such as
        // SQLITE_BUSY, stay set and end in the message that follows.
        if (error.primaryCode() == SQLITE_ERROR) // no such column: no value, generation 0
            error = SqlError();
        if (!error.isError())
            m_lastDBOpenerVersion = firstStringForQuery(
                QStringLiteral("SELECT shortVersion FROM versionInfo;"), &error);
    }
    if (error.isError()) {
        result.alertTitle = tr("Error");
        result.alertMessage = tr("The database could not be read (%1). Please quit other "
                                 "programs that use it and start Typarium again.")
                                  .arg(error.toString());
        result.sqlError = error;
        return result;
    }

    // 2. Too old to carry over.
    if (generation < LibrarySchema::kOldestGeneration) {
        result.alertTitle = tr("Warning");
        result.alertMessage = tr("We're sorry, but unfortunately your database is not compatible "
                                 "with Typarium anymore. Please delete it (%1) and restart Typarium.")
                                  .arg(m_databasePath);
        return result;
    }

    // 3. Written by a newer release that this one may not open.
    const QString needed = firstStringForQuery(QStringLiteral("SELECT neededVersionInfo FROM versionInfo;"));
    // An empty neededVersionInfo sets no limit, and a needed version equal to this one passes; a
    // higher one is refused.
    if (!needed.isEmpty() && compareVersions(needed, appShortVersion()) > 0) {
        result.alertTitle = tr("Error");
        result.alertMessage = tr("Your database was created or modified with version %1 of Typarium "
                                 "and can not be opened with this version of Typarium (%2). It "
                                 "needs at least version %3 or newer!")
                                  .arg(m_lastDBOpenerVersion, appShortVersion(), needed);
        return result;
    }

    // Stays set until the migration ends, so a return added below has to clear it first, as the
    // present ones do.
    m_databaseIsUpdating = true;
    // What is added here, a library from outside may lack (LibrarySchema lists it too).
    const auto addColumn = [this](const QString &table, const QString &column,
                                  const QString &declaration, bool probe) {
        // With probe the column is looked for first, for databases that may have it already.
        // Without it the ALTER is sent regardless, and SQLite rejects a duplicate column name; the
        // result is not looked at here.
        if (probe && columnExists(table, column))
            return;
        executeSqlQuery(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;")
                            .arg(table, column, declaration));
    };
    const QString integer0 = QStringLiteral("INTEGER DEFAULT 0");
    const QString textEmpty = QStringLiteral("TEXT DEFAULT ''");

    // 5. Every generation.
    if (!tableExists(QStringLiteral("applicationSetPaths")))
        executeSqlQuery(QString::fromLatin1(DBSchema::kCreateApplicationSetPaths));
    addColumn(QStringLiteral("fonts"), QStringLiteral("disable"), integer0, true);
    addColumn(QStringLiteral("containers"), QStringLiteral("activate"), integer0, true);
    // Collections of CFF faces stored as TrueType collections are put right by the load,
    // which reads every container row anyway.

    if (generation < 26) {
        // These characters are delimiters in PostScript or start a comment there, and do not
        // belong in a font name: "Demo[A]-Bold" becomes "DemoA-Bold". A second run finds nothing
        // more to remove.
        for (const char *c : {"[", "]", "(", ")", "{", "}", "<", ">", "/", "%"})
            executeSqlQuery(QStringLiteral("UPDATE fonts SET psname = REPLACE(psname, '%1', '');")
                                .arg(QLatin1String(c)));
    }
    if (generation < 29) {
        const std::pair<const char *, const char *> tagTables[] = {
            {"tagging_usages", DBSchema::kCreateTaggingUsages},
            {"tagging_themes", DBSchema::kCreateTaggingThemes},
            {"tagging_categories", DBSchema::kCreateTaggingCategories}};
        for (const auto &[table, create] : tagTables)
            if (!tableExists(QString::fromLatin1(table)))
                executeSqlQuery(QString::fromLatin1(create));
        QFile script(Paths::resourcePath(QStringLiteral("LocalizedTaggingDatabaseInit.sql")));
        if (script.open(QIODevice::ReadOnly))
            executeSqlQueryByAddingTransaction(QString::fromUtf8(script.readAll()));
        for (const char *column : {"taggingUsages", "taggingThemes", "taggingCategories"})
            addColumn(QStringLiteral("fonts"), QString::fromLatin1(column), textEmpty, true);
    }
    if (generation < 30)
        addColumn(QStringLiteral("fonts"), QStringLiteral("supportedLanguages"), textEmpty, true);
    // The mere presence of this column refuses the database. The return comes before the
    // generation record is written, so the next start reads the same generation and stops here
    // again.
    if (generation < 31 && columnExists(QStringLiteral("fonts"), QStringLiteral("supportedLanguagesAreChecked"))) {
        // Written by a faulty pre-release; these texts were never localized.
        m_databaseIsUpdating = false;
        result.alertTitle = QStringLiteral("Error");
        result.alertMessage = QStringLiteral(
            "Die Datenbank wurde durch eine aeltere 3.1.2 kaputtgemacht. bitte einfach loeschen. danke");
        result.exitCode = -1;
        return result;
    }
    if (generation < 32)
        addColumn(QStringLiteral("containers"), QStringLiteral("hasLanguageSupportInfo"), integer0, true);
    if (generation < 33) {
        // Derives subCriteria from value: 0 gives 0, anything else gives 6, and a NULL value
        // matches neither statement. Both test value and not subCriteria, so the second cannot
        // undo the first.
        executeSqlQuery(QStringLiteral("UPDATE smartGroupRules SET subCriteria = 0 WHERE value = 0 "
                                       "AND (baseCriteria=1000 OR baseCriteria=1001 OR baseCriteria=1002);"));
        executeSqlQuery(QStringLiteral("UPDATE smartGroupRules SET subCriteria = 6 WHERE value <> 0 "
                                       "AND (baseCriteria=1000 OR baseCriteria=1001 OR baseCriteria=1002);"));
    }
    if (generation < 34) {
        addColumn(QStringLiteral("containers"), QStringLiteral("licenseCount"), integer0, false);
        for (const char *column : {"licenseName", "licenseLocation", "licenseComment"})
            addColumn(QStringLiteral("containers"), QString::fromLatin1(column), textEmpty, false);
    }
    if (generation < 35) {
        addColumn(QStringLiteral("fonts"), QStringLiteral("opentypeFeatures"), integer0, false);
        addColumn(QStringLiteral("fonts"), QStringLiteral("aatFeatures"), integer0, false);
    }
    if (generation < 36) {
        addColumn(QStringLiteral("containers"), QStringLiteral("isNimbrel"), integer0, false);
        // Fonts of the streaming service live in hidden folders directly inside the user's
        // application-support folder. The folder name is escaped for LIKE.
        const QString pattern = Sql::likeEscaped(Paths::dataHome()) + QStringLiteral("/.%");
        // With a data home of "/home/a_b" this matches "/home/a_b/.x/F.otf" but not
        // "/home/aXb/.x/F.otf", since an escaped underscore no longer stands for any one
        // character.
        executeSqlQuery(QStringLiteral("UPDATE containers SET isNimbrel = 1 WHERE isNimbrel = 0 "
                                       "AND path LIKE ? ESCAPE '\\';"),
                        {pattern});
    }
    if (generation < 38) {
        for (int i = 1; i <= 5; ++i)
            addColumn(QStringLiteral("containers"), QStringLiteral("licenseCustom%1").arg(i),
                      textEmpty, false);
    }
    if (generation < 39)
        addColumn(QStringLiteral("containers"), QStringLiteral("bookmarkData"),
                  QStringLiteral("BLOB DEFAULT NULL"), false);
    if (generation < 40)
        m_needsReindexForSpotlight = true;
    if (generation < 41) {
        SqlRows rows;
        queryRows(QStringLiteral("SELECT containerID, path FROM containers;"), &rows);
        QStringList updates;
        for (const QStringList &row : std::as_const(rows)) {
            if (row.size() < 2 || row.at(0).isNull() || row.at(1).isNull())
                continue;
            // canonicalFilePath follows symbolic links and resolves "." and ".."; it is empty for
            // a file that does not exist, and such a container keeps its stored path.
            const QString resolved = QFileInfo(row.at(1)).canonicalFilePath();
            if (resolved.isEmpty() || resolved == row.at(1))
                continue;
            updates.append(QStringLiteral("UPDATE containers SET path = '%1' WHERE containerID = %2;")
                               .arg(sqlString(resolved), QString::number(row.at(0).toLongLong())));
        }
        executeSqlQueryByAddingTransaction(updates);
    }
    // Comes after the path step and the psname clean-up, as it opens files by the stored path and
    // looks faces up by the stored psName.
    if (generation < 42)
        _readTypographicNames();
    // Indexes come after the ALTERs, because an index can name only columns that exist.
    executeSqlQuery(QString::fromLatin1(DBSchema::kCreateIndexes));

    // 19. The generation record, as one transaction: all of it or nothing. A record dropped
    // but not written again (a full disk) would read as generation 0 at the next start.
    {
        Transaction transaction(*this);
        // Starts as the transaction's own error, so a transaction that could not begin is reported
        // too. The && chain stops at the first failure, so commit is reached only with the new
        // record in place.
        SqlError failure = transaction.error();
        const bool written =
            transaction.isActive()
            && executeSqlQuery(QStringLiteral("DROP TABLE versionInfo;"), &failure)
            && executeSqlQuery(QString::fromLatin1(DBSchema::kCreateVersionInfo), &failure)
            && executeSqlQuery(QString::fromLatin1(DBSchema::kInsertVersionInfo),
                               {appShortVersion(), appBundleVersion(),
                                DBSchema::kFeaturesGeneration},
                               &failure)
            && transaction.commit();
        if (!written) {
            // Undoes the DROP, so the old generation stays readable. The steps above are outside
            // this transaction and keep their effect; the next start runs them again from that old
            // generation.
            transaction.rollback();
            m_databaseIsUpdating = false;
            result.sqlError = failure.isError() ? failure : transaction.error();
            result.alertTitle = tr("Error");
            result.alertMessage = tr("The database could not be updated (%1). Please make sure "
                                     "there is enough free disk space and start Typarium again.")
                                      .arg(result.sqlError.toString());
            return result;
        }
    }

    m_databaseIsUpdating = false;
    // Set only here: the earlier returns leave road at its initial value.
    result.road = FirstStartResult::Migrated;
    return result;
}

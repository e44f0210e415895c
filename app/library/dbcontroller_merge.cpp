// Merging the sets of another library database.

#include "library/dbcontroller.h"

#include "activation/fontcontroller.h" // reaches up: library objects call the engine directly
#include "additions/outsidedata.h"
#include "additions/stringadditions.h"
#include "library/fontcontainer.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Source item types.
constexpr unsigned kSmartSet = 6;
constexpr unsigned kSet = 7;
constexpr unsigned kSetFolder = 8;
constexpr unsigned kApplicationSetTypes[] = {31, 32, 33};
// Smart-set rules "in set" and "not in set" name a set by its serial.
constexpr unsigned kInSetCriteria = 500;
constexpr unsigned kNotInSetCriteria = 501;
// Numbered titles tried for a colliding set: " (2)" to " (99)".
constexpr unsigned long kFirstTitleNumber = 2;
constexpr unsigned long kLastTitleNumber = 99;

QString titleKey(qint64 parent, const QString &title)
{
    return QString::number(parent) + QLatin1Char('\x1f') + title;
}

} // namespace

void DBController::_addSourceItemsToDatabaseFromDatabase(
    const QString &path, bool importApplicationSets, bool importSmartGroups, bool importSets,
    FontController *engine, const std::function<quint64()> &unusedSerialID)
{
    if (!isOpen())
        return;
    // Serials are renumbered in the attached file: it is a private one of ours, holding the
    // other file's rows, so the user's backup stays as it was and none of its code runs.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("backup.db"));
    if (!folder.isValid())
        return;
    {
        QString why;
        const auto other = OutsideDatabase::attach(copy, path, QStringLiteral("other"), {}, &why);
        QList<OutsideDatabase::OurTable> ours;
        {
            auto guard = lock();
            ours = OutsideDatabase::tablesOf(m_db, mergedSetTables());
        }
        if (!other || !other->codeObjects().isEmpty() || !other->copyTables(ours, nullptr)) {
            qWarning("Sets not merged from %s: %s", qPrintable(path),
                     qPrintable(other ? QStringLiteral("it holds program code or cannot be read") : why));
            return;
        }
    }

    commitTransaction();
    if (!executeSqlQuery(QStringLiteral("ATTACH DATABASE '%1' AS backup").arg(sqlString(copy))))
        return;
    beginTransaction();
    _mergeSourceItemsFromAttachedDatabase(importApplicationSets, importSmartGroups, importSets,
                                          engine, unusedSerialID);
    commitTransaction();
    executeSqlQuery(QStringLiteral("DETACH DATABASE backup"));
}

QStringList DBController::mergedSetTables()
{
    return {QStringLiteral("sourceItems"), QStringLiteral("setContainers"),
            QStringLiteral("smartGroupRules"), QStringLiteral("applicationSetPaths"),
            QStringLiteral("containers"), QStringLiteral("fontRequestRules")};
}

bool DBController::_mergeSourceItemsFromAttachedDatabase(
    bool importApplicationSets, bool importSmartGroups, bool importSets, FontController *engine,
    const std::function<quint64()> &unusedSerialID)
{
    // The first failure stops the merge; the caller rolls its transaction back.
    bool ok = true;
    const auto executeSqlQuery = [&](const QString &sql) {
        ok = ok && this->executeSqlQuery(sql);
        return ok;
    };
    const auto queryRows = [&](const QString &sql, SqlRows *rows) {
        ok = ok && this->queryRows(sql, rows);
        return ok;
    };

    if (importApplicationSets || importSmartGroups || importSets) {
        SqlRows collisions;
        queryRows(QStringLiteral("SELECT b.serialID FROM backup.sourceItems AS b, sourceItems "
                                 "AS s WHERE b.serialID > 0 AND b.serialID = s.SerialID;"),
                  &collisions);
        // A new serial must be free in both files, or a renumbered item would merge with
        // another backup item of that serial.
        QSet<quint64> taken;
        quint64 highest = 0;
        SqlRows serials;
        queryRows(QStringLiteral("SELECT serialID FROM sourceItems UNION "
                                 "SELECT serialID FROM backup.sourceItems;"),
                  &serials);
        for (const QStringList &row : serials) {
            const quint64 serial = row.value(0).toULongLong();
            taken.insert(serial);
            highest = std::max(highest, serial);
        }
        auto newSerial = [&]() {
            quint64 serial = 0;
            if (unusedSerialID)
                for (int attempt = 0; attempt < 1000 && (serial == 0 || taken.contains(serial));
                     ++attempt)
                    serial = unusedSerialID();
            if (serial == 0 || taken.contains(serial))
                serial = ++highest;
            taken.insert(serial);
            highest = std::max(highest, serial);
            return serial;
        };
        QString text;
        for (const QStringList &row : collisions) {
            const quint64 old = row.value(0).toULongLong();
            const quint64 now = newSerial();
            text += QStringLiteral(
                        "UPDATE backup.sourceItems SET serialID = %1 WHERE serialID = %2;"
                        "UPDATE backup.sourceItems SET parentSerialID = %1 WHERE parentSerialID = %2;"
                        "UPDATE backup.setContainers SET serialID = %1 WHERE serialID = %2;"
                        "UPDATE backup.smartGroupRules SET serialID = %1 WHERE serialID = %2;"
                        "UPDATE backup.applicationSetPaths SET serialID = %1 WHERE serialID = %2;")
                        .arg(now)
                        .arg(old);
            for (unsigned criteria : {kInSetCriteria, kNotInSetCriteria})
                text += QStringLiteral("UPDATE backup.smartGroupRules SET value = %1 WHERE "
                                       "baseCriteria = %2 AND value = %3;")
                            .arg(now)
                            .arg(criteria)
                            .arg(old);
        }
        if (!text.isEmpty())
            executeSqlQuery(text);
    }

    const QString applicationTypes = QStringLiteral("type = %1 OR type = %2 OR type = %3")
                                         .arg(kApplicationSetTypes[0])
                                         .arg(kApplicationSetTypes[1])
                                         .arg(kApplicationSetTypes[2]);
    if (importApplicationSets) {
        executeSqlQuery(QStringLiteral("DELETE FROM applicationSetPaths;"));
        executeSqlQuery(QStringLiteral(
            "INSERT INTO applicationSetPaths SELECT * FROM backup.applicationSetPaths;"));
        executeSqlQuery(QStringLiteral("DELETE FROM sourceItems WHERE %1;").arg(applicationTypes));
        executeSqlQuery(QStringLiteral("INSERT INTO sourceItems SELECT * FROM backup.sourceItems "
                                       "WHERE %1;")
                            .arg(applicationTypes));
    }

    if (importSmartGroups || importSets) {
        executeSqlQuery(QStringLiteral("CREATE TEMPORARY TABLE tmpSourceItems AS SELECT * FROM "
                                       "backup.sourceItems WHERE 1 = 0;"));
        if (importSmartGroups) {
            executeSqlQuery(QStringLiteral(
                "INSERT INTO main.smartGroupRules SELECT * FROM backup.smartGroupRules"));
            executeSqlQuery(QStringLiteral("INSERT INTO tmpSourceItems SELECT * FROM "
                                           "backup.sourceItems WHERE type = %1;")
                                .arg(kSmartSet));
        }
        if (importSets)
            executeSqlQuery(QStringLiteral("INSERT INTO tmpSourceItems SELECT * FROM "
                                           "backup.sourceItems WHERE type = %1 OR type = %2;")
                                .arg(kSet)
                                .arg(kSetFolder));

        // Titles are checked in memory: the titles in use per parent, of the library's sets,
        // folders and smart sets and of the incoming items.
        const QString filter = QStringLiteral("type = %1 OR type = %2 OR type = %3")
                                   .arg(kSet)
                                   .arg(kSetFolder)
                                   .arg(kSmartSet);
        SqlRows libraryItems;
        SqlRows incomingItems;
        queryRows(QStringLiteral("SELECT parentSerialID, title FROM sourceItems WHERE %1;")
                      .arg(filter),
                  &libraryItems);
        queryRows(QStringLiteral("SELECT serialID, parentSerialID, title FROM tmpSourceItems;"),
                  &incomingItems);
        QSet<QString> libraryTitles;
        for (const QStringList &row : libraryItems)
            libraryTitles.insert(titleKey(row.value(0).toLongLong(), row.value(1)));
        QSet<QString> usedTitles = libraryTitles;
        for (const QStringList &row : incomingItems)
            usedTitles.insert(titleKey(row.value(1).toLongLong(), row.value(2)));
        QString renames;
        for (const QStringList &row : incomingItems) {
            const qint64 parent = row.value(1).toLongLong();
            const QString title = row.value(2);
            if (title.isNull() || !libraryTitles.contains(titleKey(parent, title)))
                continue;
            for (unsigned long number = kFirstTitleNumber; number <= kLastTitleNumber; ++number) {
                const QString candidate = QStringLiteral("%1 (%2)").arg(title, QString::number(number));
                if (usedTitles.contains(titleKey(parent, candidate)))
                    continue;
                usedTitles.insert(titleKey(parent, candidate));
                renames += QStringLiteral("UPDATE tmpSourceItems SET title = '%1' WHERE "
                                          "serialID = %2;\n")
                               .arg(sqlString(candidate), row.value(0));
                break;
            }
        }
        if (!renames.isEmpty())
            executeSqlQuery(renames);
        executeSqlQuery(QStringLiteral("INSERT INTO sourceItems SELECT * FROM tmpSourceItems;"));
        executeSqlQuery(QStringLiteral("DROP TABLE tmpSourceItems;"));
    }

    if (importSets || importApplicationSets) {
        QList<quint64> serials;
        SqlRows rows;
        if (importApplicationSets) {
            queryRows(QStringLiteral("SELECT serialID FROM backup.sourceItems WHERE %1;")
                          .arg(applicationTypes),
                      &rows);
            for (const QStringList &row : rows)
                serials.append(row.value(0).toULongLong());
        }
        if (importSets) {
            rows.clear();
            queryRows(QStringLiteral("SELECT serialID FROM backup.sourceItems WHERE type = %1 "
                                     "OR type = %2;")
                          .arg(kSet)
                          .arg(kSetFolder),
                      &rows);
            for (const QStringList &row : rows)
                serials.append(row.value(0).toULongLong());
        }
        QHash<QString, QString> pathForContainerID;
        rows.clear();
        queryRows(QStringLiteral("SELECT containerID, path FROM backup.containers;"), &rows);
        for (const QStringList &row : rows)
            pathForContainerID.insert(row.value(0), row.value(1));
        FontController &library = engine ? *engine : FontController::sharedController();
        QString text;
        for (quint64 serial : serials) {
            rows.clear();
            queryRows(QStringLiteral("SELECT containerID FROM backup.setContainers WHERE "
                                     "serialID = %1")
                          .arg(serial),
                      &rows);
            for (const QStringList &row : rows) {
                const QString containerPath = pathForContainerID.value(row.value(0));
                if (containerPath.isEmpty())
                    continue;
                if (const FontContainerPtr container = library.containerForPath(containerPath))
                    text += QStringLiteral("INSERT INTO setContainers VALUES(%1, %2);\n")
                                .arg(serial)
                                .arg(container->containerID());
            }
        }
        if (!text.isEmpty())
            executeSqlQuery(text);
    }
    return ok;
}

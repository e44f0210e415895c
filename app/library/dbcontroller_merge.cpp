// Merging the sets of another library database.

#include "library/dbcontroller.h"

#include "library/engineaccess.h"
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
// Application sets are replaced as a whole by the merge, whereas the types above are added to what
// the library has.
constexpr unsigned kApplicationSetTypes[] = {31, 32, 33};
// Smart-set rules "in set" and "not in set" name a set by its serial.
constexpr unsigned kInSetCriteria = 500;
constexpr unsigned kNotInSetCriteria = 501;
// The smart sets every library makes at its first start ("Activated Fonts", the language's).
constexpr qint64 kFirstStartSmartSets[] = {1, 3};
// Numbered titles tried for a colliding set: " (2)" to " (99)".
constexpr unsigned long kFirstTitleNumber = 2;
// Both ends are included, which gives 98 numbered titles to try.
constexpr unsigned long kLastTitleNumber = 99;

// Identifies a title within its folder. The unit separator keeps number and text apart: without
// it, parent 1 with the title "2 Serif" and parent 12 with the title " Serif" would give the same
// key.
QString titleKey(qint64 parent, const QString &title)
{
    return QString::number(parent) + QLatin1Char('\x1f') + title;
}

// Adds the type in front, so a set and a folder of the same title in the same place stay different
// items: "7", "0" and "Headlines" against "8", "0" and "Headlines".
QString placeKey(int type, quint64 parent, const QString &title)
{
    return QString::number(type) + QLatin1Char('\x1f') + titleKey(qint64(parent), title);
}

// The incoming items of an attached backup that are items of the library already: sets and
// folders of the same title in the same folder (from the top down, so that a folder's items
// are compared with those of the library's folder), and smart sets of the same title, place
// and rules. By the backup's serial, the library's serial; `sets` lists the library's sets
// and folders among them.
struct SameItems
{
    // Backup serial to library serial, for folders, sets and smart sets alike.
    QHash<quint64, quint64> serials;
    // Library serials of matched sets and folders; smart sets are left out, as their content is
    // rules and not members. A serial is listed twice if two incoming items matched the same one.
    QList<quint64> sets;
};

// Needs the other file attached as "backup" and `*ok` true on entry. A failed query sets `*ok` to
// false and gives an empty result. Sets and folders are matched first, because comparing the rules
// of smart sets needs the finished mapping of set serials.
SameItems sameItemsInAttachedDatabase(DBController &db, bool *ok)
{
    SameItems same;
    SqlRows library, incoming, libraryRules, incomingRules;
    const QString items = QStringLiteral("SELECT serialID, type, parentSerialID, title FROM %1sourceItems "
                                         "WHERE type IN (%2, %3, %4);");
    const QString rules = QStringLiteral("SELECT serialID, baseCriteria, subCriteria, value FROM %1smartGroupRules;");
    // The same query runs with an empty prefix for the library and with "backup." for the attached
    // file. After a failure the remaining queries are skipped.
    for (const auto &[prefix, rows] : {std::pair{QString(), &library}, std::pair{QStringLiteral("backup."), &incoming}})
        *ok = *ok && db.queryRows(items.arg(prefix).arg(kSmartSet).arg(kSet).arg(kSetFolder), rows);
    *ok = *ok && db.queryRows(rules.arg(QString()), &libraryRules)
          && db.queryRows(rules.arg(QStringLiteral("backup.")), &incomingRules);
    if (!*ok)
        return same;

    QHash<QString, quint64> byPlace;
    for (const QStringList &row : std::as_const(library)) {
        const QString key = placeKey(row.value(1).toInt(), row.value(2).toULongLong(), row.value(3));
        // If the library itself has two items of the same type, folder and title, the first one
        // read stands for both.
        if (!byPlace.contains(key))
            byPlace.insert(key, row.value(0).toULongLong());
    }
    QSet<quint64> incomingSerials;
    for (const QStringList &row : std::as_const(incoming))
        incomingSerials.insert(row.value(0).toULongLong());
    // Items whose question is settled, whether they were matched or found to be new. Without the
    // new ones in here, the content of a new folder would wait forever.
    QSet<quint64> decided;
    // The library folder an incoming item would be in; false while that is not known yet,
    // and for an item whose folder is a new one (so is the item, then).
    const auto placeOf = [&](quint64 parent, quint64 *libraryParent) {
        // The top level, and a parent that is not among the incoming items, keep their number.
        if (parent == 0 || !incomingSerials.contains(parent)) {
            *libraryParent = parent;
            return true;
        }
        if (!same.serials.contains(parent))
            return false;
        *libraryParent = same.serials.value(parent);
        return true;
    };
    // Repeats until a pass settles nothing more, since rows may come in any order. With set 20
    // inside folder 10 and the set read first, pass one skips the set and settles the folder, pass
    // two settles the set, and pass three changes nothing and ends the loop. Folders that contain
    // each other are never settled, but they cannot keep the loop running.
    for (bool progress = true; progress;) {
        progress = false;
        for (const QStringList &row : std::as_const(incoming)) {
            const quint64 serial = row.value(0).toULongLong();
            const int type = row.value(1).toInt();
            const quint64 parent = row.value(2).toULongLong();
            if (type == int(kSmartSet) || decided.contains(serial))
                continue;
            if (parent != 0 && incomingSerials.contains(parent) && !decided.contains(parent))
                continue;
            // Marked before the place is looked up, so an item in a new folder is settled as new
            // too and its own children get their turn.
            decided.insert(serial);
            progress = true;
            quint64 libraryParent = 0;
            if (!placeOf(parent, &libraryParent))
                continue;
            // The type is part of the key, so an incoming folder never matches a set of the same
            // title.
            if (const auto found = byPlace.constFind(placeKey(type, libraryParent, row.value(3)));
                found != byPlace.cend()) {
                same.serials.insert(serial, *found);
                same.sets.append(*found);
            }
        }
    }

    // A smart set's rules, in one text each, its set rules naming the library's sets.
    const auto ruleTexts = [&](const SqlRows &rows, bool incomingRows) {
        QHash<quint64, QStringList> texts;
        for (const QStringList &row : rows) {
            QString value = row.value(3);
            const unsigned base = row.value(1).toUInt();
            // Only incoming rules are translated. If the backup's set 20 is the library's set 5,
            // its rule "500, 0, 20" becomes "500, 0, 5" and can equal the library's. A serial
            // without a match stays as it is.
            if (incomingRows && (base == kInSetCriteria || base == kNotInSetCriteria))
                if (const auto mapped = same.serials.constFind(value.toULongLong()); mapped != same.serials.cend())
                    value = QString::number(*mapped);
            texts[row.value(0).toULongLong()].append(row.value(1) + QLatin1Char('\x1f') + row.value(2)
                                                     + QLatin1Char('\x1f') + value);
        }
        // Sorted, so the order in which the rules were stored does not count as a difference.
        for (QStringList &list : texts)
            list.sort();
        return texts;
    };
    const QHash<quint64, QStringList> libraryTexts = ruleTexts(libraryRules, false);
    const QHash<quint64, QStringList> incomingTexts = ruleTexts(incomingRules, true);
    for (const QStringList &row : std::as_const(incoming)) {
        if (row.value(1).toInt() != int(kSmartSet))
            continue;
        quint64 libraryParent = 0;
        // A smart set inside a new folder is new itself, whatever its title and rules are.
        if (!placeOf(row.value(2).toULongLong(), &libraryParent))
            continue;
        const auto found = byPlace.constFind(placeKey(int(kSmartSet), libraryParent, row.value(3)));
        const quint64 serial = row.value(0).toULongLong();
        // A serial without rules yields an empty list, so two smart sets that both have none
        // compare as equal. Smart sets with the same title and place but different rules stay
        // apart, and the incoming one is renamed later.
        if (found != byPlace.cend() && libraryTexts.value(*found) == incomingTexts.value(serial))
            same.serials.insert(serial, *found);
    }
    return same;
}

} // namespace

// Copies the needed tables of the other library into a temporary database, attaches that copy as
// "backup", merges from it and detaches it. The copy lives in `folder`, which is deleted when the
// method returns, so the folder has to outlive the DETACH.
void DBController::_addSourceItemsToDatabaseFromDatabase(
    const QString &path, bool importApplicationSets, bool importSmartGroups, bool importSets,
    EngineAccess *engine, const std::function<quint64()> &unusedSerialID)
{
    if (!isOpen())
        return;
    // Serials are renumbered in the attached file: it is a private one of ours, holding the
    // other file's rows, so the user's backup stays as it was and none of its code runs.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("backup.db"));
    // Without a temporary folder there is no place for the copy, and nothing has been touched yet.
    if (!folder.isValid())
        return;
    {
        QString why;
        // The enclosing block limits the life of this connection, so it is gone before the library
        // attaches the same copy below.
        const auto other = OutsideDatabase::attach(copy, path, QStringLiteral("other"), {}, &why);
        QList<OutsideDatabase::OurTable> ours;
        {
            // Held only while the layout of the library's own tables is read, not during the
            // copying.
            auto guard = lock();
            ours = OutsideDatabase::tablesOf(m_db, mergedSetTables());
        }
        // The order matters: the connection is checked before it is used, and rows are copied only
        // once the file is known to hold no code objects.
        if (!other || !other->codeObjects().isEmpty() || !other->copyTables(ours, nullptr)) {
            qWarning("Sets not merged from %s: %s", qPrintable(path),
                     qPrintable(other ? QStringLiteral("it holds program code or cannot be read") : why));
            return;
        }
    }

    // Ends a transaction that may be running, so that ATTACH is not executed inside one and the
    // merge gets its own. Changes pending from before are therefore stored regardless of how the
    // merge goes.
    commitTransaction();
    if (!executeSqlQuery(QStringLiteral("ATTACH DATABASE '%1' AS backup").arg(sqlString(copy))))
        return;
    beginTransaction();
    _mergeSourceItemsFromAttachedDatabase(importApplicationSets, importSmartGroups, importSets,
                                          engine, unusedSerialID);
    commitTransaction();
    // Comes after the commit, because the attached file takes part in the transaction.
    executeSqlQuery(QStringLiteral("DETACH DATABASE backup"));
}

// The tables that are copied from the other library. The merge reads the attached copy only, so a
// table it is to use from "backup" has to be listed here.
QStringList DBController::mergedSetTables()
{
    return {QStringLiteral("sourceItems"), QStringLiteral("setContainers"),
            QStringLiteral("smartGroupRules"), QStringLiteral("applicationSetPaths"),
            QStringLiteral("containers"), QStringLiteral("fontRequestRules")};
}

// Merges from the database attached as "backup", which it also changes: serials are renumbered and
// known items deleted there first. Then come the application sets, the smart sets and sets with
// titles made unique, and last the members. The steps build on each other, as the members are
// found by the serials that the renumbering assigned. Answers false if a statement failed.
bool DBController::_mergeSourceItemsFromAttachedDatabase(
    bool importApplicationSets, bool importSmartGroups, bool importSets, EngineAccess *engine,
    const std::function<quint64()> &unusedSerialID, bool mergeSameSets)
{
    // The first failure stops the merge; the caller rolls its transaction back.
    bool ok = true;
    // This and the next lambda hide the methods of the same name, so the calls below go through
    // them. Once `ok` is false they do nothing, and a result list keeps what it held before the
    // call.
    const auto executeSqlQuery = [&](const QString &sql) {
        ok = ok && this->executeSqlQuery(sql);
        return ok;
    };
    const auto queryRows = [&](const QString &sql, SqlRows *rows) {
        ok = ok && this->queryRows(sql, rows);
        return ok;
    };

    // Incoming sets and folders that are the library's own (by serial, the backup's to the
    // library's), and the incoming sets among them, whose members join the library's set.
    QHash<quint64, quint64> sameAs;
    QList<quint64> mergedSets;
    if (importApplicationSets || importSmartGroups || importSets) {
        if (mergeSameSets) {
            QStringList fixed;
            // These smart sets exist in a new library from the start, so the incoming ones of the
            // same serials are dropped rather than compared. Their rules go first, because the
            // subquery finds them through the items that are deleted next.
            for (qint64 serial : kFirstStartSmartSets)
                fixed.append(QString::number(serial));
            executeSqlQuery(QStringLiteral("DELETE FROM backup.smartGroupRules WHERE serialID IN "
                                           "(SELECT serialID FROM backup.sourceItems WHERE type = %1 "
                                           "AND serialID IN (%2));"
                                           "DELETE FROM backup.sourceItems WHERE type = %1 AND "
                                           "serialID IN (%2);")
                                .arg(kSmartSet)
                                .arg(fixed.join(QLatin1Char(','))));
            const SameItems same = sameItemsInAttachedDatabase(*this, &ok);
            sameAs = same.serials;
            mergedSets = same.sets;
        }
        // Serials in use on both sides. Items already matched by sameItemsInAttachedDatabase() can
        // be among them and are sorted out below.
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
        // Asks the given generator up to 1000 times for a serial that is neither 0 nor taken.
        // Without a generator, or when it finds none, it goes one above the highest: with 40 as
        // the highest, the next two are 41 and 42.
        auto newSerial = [&]() {
            quint64 serial = 0;
            if (unusedSerialID)
                for (int attempt = 0; attempt < 1000 && (serial == 0 || taken.contains(serial));
                     ++attempt)
                    serial = unusedSerialID();
            if (serial == 0 || taken.contains(serial))
                serial = ++highest;
            // Recorded at once, so the next call cannot hand out the same serial.
            taken.insert(serial);
            highest = std::max(highest, serial);
            return serial;
        };
        // Every serial that changes, old to new, applied in one pass: a serial handed to one
        // item is never changed again for another.
        QHash<quint64, quint64> renumbered = sameAs;
        for (const QStringList &row : collisions) {
            const quint64 old = row.value(0).toULongLong();
            if (!renumbered.contains(old))
                renumbered.insert(old, newSerial());
        }
        // Pairs that change nothing, such as 5 to 5, need no update. They remain in `sameAs`,
        // which still decides what is deleted below.
        for (auto it = renumbered.begin(); it != renumbered.end();)
            it = it.key() == it.value() ? renumbered.erase(it) : std::next(it);
        if (!renumbered.isEmpty()) {
            QString rows;
            for (auto it = renumbered.cbegin(); it != renumbered.cend(); ++it)
                rows += QStringLiteral("%1(%2, %3)").arg(rows.isEmpty() ? QString() : QStringLiteral(", ")).arg(it.key()).arg(it.value());
            executeSqlQuery(QStringLiteral("CREATE TEMPORARY TABLE tmpSerials (old INTEGER PRIMARY KEY, new INTEGER);"
                                           "INSERT INTO tmpSerials VALUES %1;")
                                .arg(rows));
            // One UPDATE per column reads the old value of a row and writes the new one, so
            // changes do not chain. With 5 to 12 and 12 to 41, the row with 5 ends as 12 and is
            // not carried on to 41.
            const auto renumber = [&](const char *table, const char *column) {
                executeSqlQuery(QStringLiteral("UPDATE backup.%1 SET %2 = (SELECT new FROM tmpSerials WHERE "
                                               "old = %2) WHERE %2 IN (SELECT old FROM tmpSerials);")
                                    .arg(QLatin1String(table), QLatin1String(column)));
            };
            renumber("sourceItems", "serialID");
            // Children have to follow their folder to its new serial, or they would end up in
            // whatever library item holds the old one.
            renumber("sourceItems", "parentSerialID");
            renumber("setContainers", "serialID");
            renumber("smartGroupRules", "serialID");
            renumber("applicationSetPaths", "serialID");
            // The rules "in set" and "not in set" name a set by its serial, as text.
            executeSqlQuery(QStringLiteral("UPDATE backup.smartGroupRules SET value = (SELECT CAST(new AS TEXT) "
                                           "FROM tmpSerials WHERE CAST(old AS TEXT) = value) WHERE "
                                           "baseCriteria IN (%1, %2) AND value IN (SELECT CAST(old AS TEXT) "
                                           "FROM tmpSerials);")
                                .arg(kInSetCriteria)
                                .arg(kNotInSetCriteria));
            // The name must be free again for the next merge on this connection.
            executeSqlQuery(QStringLiteral("DROP TABLE tmpSerials;"));
        }
        // Has to follow the renumbering: only now do matched items carry the library's serials,
        // and different items that held those serials have moved away. The rows in
        // backup.setContainers are kept, since the member step still reads them.
        if (!sameAs.isEmpty()) {
            // The library has them already; only the members of its sets may be missing.
            QStringList own;
            for (quint64 serial : std::as_const(sameAs))
                own.append(QString::number(serial));
            // Two incoming items can have matched the same library item.
            own.removeDuplicates();
            const QString list = own.join(QLatin1Char(','));
            executeSqlQuery(QStringLiteral("DELETE FROM backup.smartGroupRules WHERE serialID IN (%1);"
                                           "DELETE FROM backup.sourceItems WHERE serialID IN (%1);")
                                .arg(list));
        }
    }

    const QString applicationTypes = QStringLiteral("type = %1 OR type = %2 OR type = %3")
                                         .arg(kApplicationSetTypes[0])
                                         .arg(kApplicationSetTypes[1])
                                         .arg(kApplicationSetTypes[2]);
    // The library's application sets and their paths are given up entirely for those of the
    // backup, so no titles need comparing here.
    if (importApplicationSets) {
        executeSqlQuery(QStringLiteral("DELETE FROM applicationSetPaths;"));
        executeSqlQuery(QStringLiteral(
            "INSERT INTO applicationSetPaths SELECT * FROM backup.applicationSetPaths;"));
        executeSqlQuery(QStringLiteral("DELETE FROM sourceItems WHERE %1;").arg(applicationTypes));
        // SELECT * pairs the columns by position, so both tables need the same columns in the same
        // order. The same holds for the other copies in this method.
        executeSqlQuery(QStringLiteral("INSERT INTO sourceItems SELECT * FROM backup.sourceItems "
                                       "WHERE %1;")
                            .arg(applicationTypes));
    }

    if (importSmartGroups || importSets) {
        // The condition is never true, so this creates an empty table with the columns of
        // sourceItems. Incoming items wait in it until their titles are settled and the library's
        // table takes them over.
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
        // Two sets of keys with different jobs: `libraryTitles` decides which incoming items need
        // a new title, `usedTitles` which numbered titles are still free.
        QSet<QString> libraryTitles;
        for (const QStringList &row : libraryItems)
            libraryTitles.insert(titleKey(row.value(0).toLongLong(), row.value(1)));
        QSet<QString> usedTitles = libraryTitles;
        // The incoming titles are reserved too. If the library has "Work" and "Work" and "Work
        // (2)" come in for the same folder, the first becomes "Work (3)", because "Work (2)" is
        // spoken for.
        for (const QStringList &row : incomingItems)
            usedTitles.insert(titleKey(row.value(1).toLongLong(), row.value(2)));
        QString renames;
        for (const QStringList &row : incomingItems) {
            const qint64 parent = row.value(1).toLongLong();
            const QString title = row.value(2);
            // Incoming items that share a title only among themselves keep it, as only a clash
            // with the library leads to a new one.
            if (title.isNull() || !libraryTitles.contains(titleKey(parent, title)))
                continue;
            // If all numbers up to the last are in use, the loop ends without a rename and the
            // item keeps its title.
            for (unsigned long number = kFirstTitleNumber; number <= kLastTitleNumber; ++number) {
                const QString candidate = QStringLiteral("%1 (%2)").arg(title, QString::number(number));
                if (usedTitles.contains(titleKey(parent, candidate)))
                    continue;
                // Reserved right away, so a second incoming item with the same title gets the next
                // number.
                usedTitles.insert(titleKey(parent, candidate));
                // Both values go into a single arg() call, which replaces the markers in one pass,
                // so a title that contains "%2" itself is not filled in again.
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

    // Smart sets have no part in this step, because their rules were copied above.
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
            // The list is used again for the next query; emptied first, it cannot pass on the rows
            // of the previous one if that query is skipped.
            rows.clear();
            queryRows(QStringLiteral("SELECT serialID FROM backup.sourceItems WHERE type = %1 "
                                     "OR type = %2;")
                          .arg(kSet)
                          .arg(kSetFolder),
                      &rows);
            for (const QStringList &row : rows)
                serials.append(row.value(0).toULongLong());
            // Matched sets were deleted from backup.sourceItems, so the query above does not find
            // them and they are added by hand. Their member rows already carry the library's
            // serials.
            serials.append(mergedSets);
        }
        // Members a set of the library has already are not added again.
        QSet<QString> members;
        // Needed only when sets were matched. Keys have the form "5:310", for container 310 in set
        // 5.
        if (!mergedSets.isEmpty()) {
            rows.clear();
            queryRows(QStringLiteral("SELECT serialID, containerID FROM setContainers;"), &rows);
            for (const QStringList &row : rows)
                members.insert(row.value(0) + QLatin1Char(':') + row.value(1));
        }
        // Container IDs differ between the two libraries, so the path is the link: the backup's ID
        // leads to a path, and the path to the library's container.
        QHash<QString, QString> pathForContainerID;
        rows.clear();
        queryRows(QStringLiteral("SELECT containerID, path FROM backup.containers;"), &rows);
        for (const QStringList &row : rows)
            pathForContainerID.insert(row.value(0), row.value(1));
        EngineAccess &library = engine ? *engine : EngineAccess::current();
        QString text;
        for (quint64 serial : serials) {
            rows.clear();
            queryRows(QStringLiteral("SELECT containerID FROM backup.setContainers WHERE "
                                     "serialID = %1")
                          .arg(serial),
                      &rows);
            for (const QStringList &row : rows) {
                const QString containerPath = pathForContainerID.value(row.value(0));
                // A member whose container is absent from the backup, or has no path there, is
                // passed over.
                if (containerPath.isEmpty())
                    continue;
                // Files the library does not know are left out of the set; the merge adds no
                // containers.
                if (const FontContainerPtr container = library.containerForPath(containerPath)) {
                    const QString member =
                        QString::number(serial) + QLatin1Char(':') + QString::number(container->containerID());
                    if (members.contains(member))
                        continue;
                    // Also keeps out doubles within the incoming data, for instance when two
                    // backup containers have the same path.
                    members.insert(member);
                    text += QStringLiteral("INSERT INTO setContainers VALUES(%1, %2);\n")
                                .arg(serial)
                                .arg(container->containerID());
                }
            }
        }
        // The inserts are collected and run as one batch, which is skipped when no member is new.
        if (!text.isEmpty())
            executeSqlQuery(text);
    }
    return ok;
}

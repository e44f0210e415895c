/*
 * Rebuilds sets, application sets and font requests from rows of the library database. Each loader
 * reads the side tables first, keyed by serial number, then decodes the source item rows, gives
 * each item its members, rules or paths, and turns it into a FontSet. The members have to be on
 * the decoded item before that last step, because the set is built from it. A closed database
 * gives the set loaders an empty result.
 */
#include "sets/setsdatabase.h"

#include "library/engineaccess.h"
#include "library/dbcontroller.h"
#include "sets/setserialcontroller.h"

namespace {

// PureSourceItem decodes these columns by position, so their order here has to stay the order its
// constructor reads.
const char kSourceItemColumns[] =
    "SELECT serialID, type, title, labelColorID, sortDirection, specialFlag, "
    "selectedColumnIdentifier, comment, parentSerialID FROM sourceItems";

// Reads the whole membership table in one query and groups it by set serial, so the loaders look
// members up in the hash instead of querying once per set.
QHash<quint64, FontContainerList> membersFromDatabase(DBController &db, EngineAccess &engine)
{
    QHash<quint64, FontContainerList> members;
    SqlRows rows;
    db.queryRows(QStringLiteral("SELECT serialID, containerID FROM setContainers;"), &rows);
    for (const QStringList &row : std::as_const(rows)) {
        if (row.size() < 2)
            continue;
        // A stored member whose container the engine does not know is passed over; the set loads
        // with the members that are left.
        const FontContainerPtr container = engine.containerWithContainerID(row.at(1).toULongLong());
        if (container)
            members[PureSourceItem::serialFromText(row.at(0))].append(container);
    }
    return members;
}

QList<PureSourceItemPtr> pureItems(DBController &db, const QString &where)
{
    SqlRows rows;
    db.queryRows(QStringLiteral("%1 WHERE %2;").arg(QLatin1String(kSourceItemColumns), where), &rows);
    QList<PureSourceItemPtr> result;
    for (const QStringList &row : std::as_const(rows))
        result.append(PureSourceItem::pureSourceItemWithPlainArray(row));
    return result;
}

} // namespace

// Replaces whole comma-separated pieces, never parts of one: "1=3, 3=8" becomes "1=3,38=1", while
// "13=8" stays as it is. A replaced piece loses its surrounding blanks; the others keep theirs.
QString SetsDatabase::normalizedFeatureValue(const QString &value)
{
    QStringList pieces = value.split(QLatin1Char(','));
    for (QString &piece : pieces) {
        if (piece.trimmed() == QLatin1String("3=12"))
            piece = QStringLiteral("37=1");
        else if (piece.trimmed() == QLatin1String("3=8"))
            piece = QStringLiteral("38=1");
    }
    return pieces.join(QLatin1Char(','));
}

QHash<quint64, SmartGroupRuleDicts> SetsDatabase::smartGroupRulesFromDatabase(DBController &db)
{
    QHash<quint64, SmartGroupRuleDicts> rules;
    SqlRows rows;
    // Rules of criteria 200 with a value above 12 and rules of criteria above 1400 are left out in
    // the query, so a smart set that has only such rules counts as one without rules. Row order
    // keeps each set's rules in the order they were inserted.
    db.queryRows(QStringLiteral("SELECT serialID, baseCriteria, subCriteria, value FROM smartGroupRules "
                                "WHERE (baseCriteria != 200 OR CAST(value AS INTEGER) <= 12) "
                                "AND baseCriteria <= 1400 ORDER BY ROWID;"),
                 &rows);
    for (const QStringList &row : std::as_const(rows)) {
        if (row.size() < 4)
            continue;
        const int base = row.at(1).toInt();
        QString value = row.at(3).isNull() ? QStringLiteral("") : row.at(3);
        if (base == 1200)
            value = normalizedFeatureValue(value);
        rules[PureSourceItem::serialFromText(row.at(0))].append(
            {{QStringLiteral("BaseCriteria"), base},
             {QStringLiteral("SubCriteria"), row.at(2).toInt()},
             {QStringLiteral("Value"), value}});
    }
    return rules;
}

QList<FontSet::Ptr> SetsDatabase::fontSetsFromDatabase(DBController &db, EngineAccess &engine)
{
    QList<FontSet::Ptr> result;
    if (!db.isOpen())
        return result;
    const auto members = membersFromDatabase(db, engine);
    const auto rules = smartGroupRulesFromDatabase(db);
    for (const PureSourceItemPtr &pure : pureItems(db, QStringLiteral("type IN (7, 8, 6)"))) {
        if (pure->type() == 6) {
            const auto it = rules.constFind(pure->serialID());
            // Skipped before a FontSet is made, so nothing is built for a smart set without rules.
            if (it == rules.cend() || it->isEmpty())
                continue;
            for (const QVariantMap &rule : *it)
                pure->addSmartGroupRule(rule);
        }
        // Type 7 alone takes its members from the table; type 6 gets its members from its rules
        // later.
        if (pure->type() == 7)
            pure->containers() = members.value(pure->serialID());
        result.append(FontSet::setWithPureSourceItem(*pure));
    }
    return result;
}

QList<FontSet::Ptr> SetsDatabase::applicationSetsFromDatabase(DBController &db,
                                                              EngineAccess &engine)
{
    QList<FontSet::Ptr> result;
    if (!db.isOpen())
        return result;
    const auto members = membersFromDatabase(db, engine);
    QHash<quint64, QStringList> paths;
    SqlRows rows;
    db.queryRows(QStringLiteral("SELECT serialID, path FROM applicationSetPaths ORDER BY ROWID;"), &rows);
    for (const QStringList &row : std::as_const(rows))
        if (row.size() >= 2)
            paths[PureSourceItem::serialFromText(row.at(0))].append(row.at(1));
    QList<FontSet::Ptr> all;
    for (const PureSourceItemPtr &pure : pureItems(db, QStringLiteral("type IN (31, 32, 33)"))) {
        // Type 31 carries paths and no members, the other two types carry members and no paths.
        if (pure->type() != 31)
            pure->containers() = members.value(pure->serialID());
        const auto set = FontSet::setWithPureSourceItem(*pure);
        if (pure->type() == 31)
            for (const QString &path : paths.value(pure->serialID()))
                set->addApplicationPath(path);
        all.append(set);
    }
    // Children attach once every row is registered, whatever the row order.
    auto &registry = SetSerialController::sharedController();
    for (const FontSet::Ptr &set : std::as_const(all)) {
        // A parent serial of 0 marks a top-level set. Any other set is reachable only through its
        // parent, and one whose parent is not registered is in no returned list.
        if (set->parentSerialID() == 0) {
            result.append(set);
            continue;
        }
        if (const auto parent = registry.fontSetForSerialID(set->parentSerialID()))
            parent->addSubSetWithoutSorting(set);
    }
    return result;
}

QList<FontSet::Ptr> SetsDatabase::fontRequestsFromFromDatabaseWithType(DBController &db,
                                                                       EngineAccess &engine,
                                                                       int type)
{
    QList<FontSet::Ptr> result;
    // Other types are refused here, so the number put into the query text below is 51 or 52.
    if (!db.isOpen() || (type != 51 && type != 52))
        return result;
    const auto members = membersFromDatabase(db, engine);
    for (const PureSourceItemPtr &pure :
         pureItems(db, QStringLiteral("type = %1 ORDER BY ROWID").arg(type))) {
        pure->containers() = members.value(pure->serialID());
        const auto set = FontSet::setWithPureSourceItem(*pure);
        SqlRows rows;
        // The serial is bound as a signed number because that is how SQLite stores it; an unsigned
        // value with the top bit set would not match its row. Only the first path of a request is
        // used.
        db.queryRows(QStringLiteral("SELECT path FROM applicationSetPaths WHERE serialID = ? "
                                    "ORDER BY ROWID LIMIT 1;"),
                     {qint64(pure->serialID())}, &rows);
        if (!rows.isEmpty())
            set->addApplicationPath(rows.first().value(0));
        result.append(set);
    }
    return result;
}

// Answers the oldest row of type 21 with exactly this title, or null when there is none. The name
// is bound as a parameter, so quotes in it need no escaping.
PureSourceItemPtr SetsDatabase::pureCollectionSourceItemWithName(DBController &db,
                                                                  const QString &name)
{
    SqlRows rows;
    db.queryRows(QStringLiteral("%1 WHERE type = 21 AND title = ? ORDER BY ROWID LIMIT 1;")
                     .arg(QLatin1String(kSourceItemColumns)),
                 {name}, &rows);
    return rows.isEmpty() ? nullptr : PureSourceItem::pureSourceItemWithPlainArray(rows.first());
}

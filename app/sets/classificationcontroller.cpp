/*
 * Loads the usage, theme and category lists from the library database, keeps them sorted by name
 * in memory and answers name lookups from there. A type of 1, 2 or 3 selects the table and column
 * through the SQL name helpers, and the list and counter through slot(). reload() fills the lists
 * and sets the id counters, so it has to run before new ids are handed out. Adding and renaming
 * change the list in memory first and then write the row through storeEntry().
 */
#include "sets/classificationcontroller.h"

#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "library/dbcontroller.h"
#include "library/tagnames.h"

#include <algorithm>
#include <mutex>

namespace {
const ClassificationList kNoList;
// Turns a type into an array index: 1, 2, 3 become 0, 1, 2. Anything else gives -1, so callers
// must test the result before they index with it.
int slot(int type)
{
    return type >= 1 && type <= 3 ? type - 1 : -1;
}
}

ClassificationController &ClassificationController::sharedController()
{
    // The lock covers both the test and the creation, so two threads that ask first at the same
    // moment still get one object. The constructor runs while the lock is held, and std::mutex is
    // not recursive, so nothing called from there may come back to sharedController().
    static std::mutex creationLock;
    std::lock_guard guard(creationLock);
    if (!s_shared)
        s_shared = new ClassificationController();
    return *s_shared;
}

ClassificationController::ClassificationController()
{
    reload(DBController::sharedController());
    // Faces name their tags through this controller.
    TagNames::setLookup([](int kind, int number) {
        // Kinds count from 0 and types from 1, hence the + 1. The shared controller is fetched on
        // each lookup instead of being captured, so the lookup still works after resetShared() has
        // deleted this object.
        return ClassificationController::sharedController().nameForNumber(kind + 1, number);
    });
}

QString ClassificationController::sqlTaggingTableNameForClassificationType(int type)
{
    switch (type) {
    case 1: return QStringLiteral("tagging_usages");
    case 2: return QStringLiteral("tagging_themes");
    case 3: return QStringLiteral("tagging_categories");
    default: return QString();
    }
}

QString ClassificationController::sqlTaggingValueColumnNameForClassificationType(int type)
{
    switch (type) {
    case 1: return QStringLiteral("usageID");
    case 2: return QStringLiteral("themeID");
    case 3: return QStringLiteral("categoryID");
    default: return QString();
    }
}

QString ClassificationController::defaultTitleForClassificationType(int type)
{
    switch (type) {
    case 1: return localizedString("New Usage");
    case 2: return localizedString("New Theme");
    case 3: return localizedString("New Category");
    default: return QString();
    }
}

void ClassificationController::sortList(ClassificationList &list)
{
    // Being stable, the sort leaves entries whose names compare equal in the order they came in,
    // which after a reload is the order of the query.
    std::stable_sort(list.begin(), list.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return compareNumerically(a.value(QStringLiteral("name")).toString(),
                                  b.value(QStringLiteral("name")).toString()) < 0;
    });
}

// May be called repeatedly: lists and counters are reset before the database is looked at, so a
// closed database leaves empty lists and counters at 9999.
void ClassificationController::reload(DBController &db)
{
    for (int type = 1; type <= 3; ++type) {
        const int k = slot(type);
        m_velmora[k].clear();
        m_custom[k].clear();
        m_counters[k] = 9999;
        if (!db.isOpen())
            continue;
        const QString table = sqlTaggingTableNameForClassificationType(type);
        const QString column = sqlTaggingValueColumnNameForClassificationType(type);
        SqlRows rows;
        db.queryRows(QStringLiteral("SELECT MAX(%1) FROM %2;").arg(column, table), &rows);
        // Keeps custom ids above the maker's range. A highest id of 120 gives 9999, so the first
        // custom id is 10000; a highest id of 10004 stays, so the next is 10005.
        if (!rows.isEmpty())
            m_counters[k] = std::max<quint32>(9999, rows.first().value(0).toUInt());
        rows.clear();
        db.queryRows(QStringLiteral("SELECT %1, isVelmora, velmoraID, name FROM %2 ORDER BY sorting, name;")
                         .arg(column, table),
                     &rows);
        for (const QStringList &row : std::as_const(rows)) {
            const bool isVelmora = row.value(1).toInt() == 1;
            // The id is held as an unsigned number, as in addCustomEntryForClassificationType(),
            // because renameCustomEntry() compares the variants themselves.
            ClassificationEntry entry{{QStringLiteral("id"), row.value(0).toUInt()},
                                      {QStringLiteral("name"), row.value(3)},
                                      {QStringLiteral("isVelmora"), isVelmora},
                                      {QStringLiteral("velmoraID"), row.value(2).toUInt()}};
            (isVelmora ? m_velmora[k] : m_custom[k]).append(entry);
        }
        sortList(m_velmora[k]);
        sortList(m_custom[k]);
    }
}

// Returns a reference to the live list, so a later reload, rename or sort changes what the caller
// sees. An unknown type gets a shared empty list.
const ClassificationList &ClassificationController::velmoraListForClassificationType(int type) const
{
    return slot(type) < 0 ? kNoList : m_velmora[slot(type)];
}

const ClassificationList &ClassificationController::customListForClassificationType(int type) const
{
    return slot(type) < 0 ? kNoList : m_custom[slot(type)];
}

QString ClassificationController::nameForNumber(int type, int number) const
{
    const ClassificationList &list = number > 9999 ? customListForClassificationType(type)
                                                   : velmoraListForClassificationType(type);
    for (const ClassificationEntry &entry : list)
        if (entry.value(QStringLiteral("id")).toLongLong() == number)
            return entry.value(QStringLiteral("name")).toString();
    return QString();
}

QStringList ClassificationController::namesForNumbers(int type, const QSet<int> &numbers) const
{
    QStringList names;
    for (int number : numbers) {
        const QString name = nameForNumber(type, number);
        // Null stands for an id without an entry, for instance one that was deleted; such ids are
        // left out.
        if (!name.isNull())
            names.append(name);
    }
    // A QSet has no fixed order, so the names need sorting to come out in a steady one.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// Compares with custom entries only and minds upper and lower case. With "Logo" and "Logo 2" in
// the list, "Logo" becomes "Logo 3"; the numbering starts at 2.
QString ClassificationController::validatedTitle(const QString &title, int type) const
{
    const QString base = title.isEmpty() ? defaultTitleForClassificationType(type) : title;
    const auto inUse = [this, type](const QString &candidate) {
        for (const ClassificationEntry &entry : customListForClassificationType(type))
            if (entry.value(QStringLiteral("name")).toString() == candidate)
                return true;
        return false;
    };
    if (!inUse(base))
        return base;
    for (quint64 n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 %2").arg(base, QString::number(n));
        if (!inUse(candidate))
            return candidate;
    }
}

// Counts up in memory only; the id reaches the database with storeEntry(). Removing an entry does
// not lower the counter. An unknown type gives 0.
quint32 ClassificationController::generateNewTaggingIdForClassificationType(int type)
{
    const int k = slot(type);
    return k < 0 ? 0 : ++m_counters[k];
}

// Replacing by id lets one statement serve both new and renamed entries. Table and column names
// cannot be bound, so they are put into the text from the fixed sets above, while the values are
// bound. A missing velmoraID is written as 0.
void ClassificationController::storeEntry(const ClassificationEntry &entry, int type, bool isVelmora)
{
    DBController::sharedController().executeSqlQuery(
        QStringLiteral("INSERT OR REPLACE INTO %1 (%2, isVelmora, velmoraID, sorting, name) "
                       "VALUES (?, ?, ?, 0, ?);")
            .arg(sqlTaggingTableNameForClassificationType(type),
                 sqlTaggingValueColumnNameForClassificationType(type)),
        {qint64(entry.value(QStringLiteral("id")).toUInt()), isVelmora ? 1 : 0,
         qint64(entry.value(QStringLiteral("velmoraID")).toUInt()),
         entry.value(QStringLiteral("name")).toString()});
}

ClassificationEntry ClassificationController::addCustomEntryForClassificationType(int type)
{
    const int k = slot(type);
    if (k < 0)
        return {};
    // The empty title makes validatedTitle() start from the default one, giving "New Usage", then
    // "New Usage 2".
    ClassificationEntry entry{{QStringLiteral("name"), validatedTitle(QString(), type)},
                              {QStringLiteral("id"), generateNewTaggingIdForClassificationType(type)}};
    m_custom[k].append(entry);
    sortList(m_custom[k]);
    storeEntry(entry, type, false);
    return entry;
}

// False can also mean that the entry was renamed, but to another title than the one asked for:
// with "Logo" taken it is stored as "Logo 2". The entry's current name counts as taken too, so
// callers should filter out an unchanged title, as the tagging model does.
bool ClassificationController::renameCustomEntry(const ClassificationEntry &entry,
                                                 const QString &title, int type, QObject *sender)
{
    const int k = slot(type);
    if (k < 0)
        return false;
    const QString unique = validatedTitle(title, type);
    const auto id = entry.value(QStringLiteral("id"));
    for (ClassificationEntry &e : m_custom[k]) {
        if (e.value(QStringLiteral("id")) == id) {
            e.insert(QStringLiteral("name"), unique);
            storeEntry(e, type, false);
            break;
        }
    }
    sortList(m_custom[k]);
    refreshOtherWindowsWithClassificationType(type, sender);
    return unique == title;
}

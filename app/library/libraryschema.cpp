/*
 * Compares the tables and columns of a library database with those the program expects and puts
 * what is absent into words. The expectation comes from the program's own CREATE statements: they
 * run in an in-memory database, and SQLite reports the tables and columns that result. missingFrom
 * asks its callback for the other side's columns, compares names without regard to case and types
 * by affinity, and excuses what the start-up will still add. describe shortens that result for a
 * message.
 */
#include "library/libraryschema.h"

#include "additions/characterlisting.h"
#include "additions/localization.h"
#include "library/dbschema.h"

#include <QHash>

#include <sqlite3.h>

namespace LibrarySchema {

namespace {

struct Table
{
    QString name;
    Columns columns;
};

// The vendor list of a new library (resources/DatabaseInit.sql), read for the vendor menu.
constexpr char kCreateVendorInfo[] =
    "CREATE TABLE vendorinfo (vendorID INTEGER PRIMARY KEY, vendorName TEXT, vendorTag TEXT);";

// What the start-up adds to a library older than `before` (every library, for 0): such a
// library may lack it. The column is empty for a table the start-up creates whole.
struct Added
{
    const char *table;
    const char *column;
    int before;
};
// A table or column new to the CREATE statements needs a row here when the start-up adds it to
// older libraries; without one, missingFrom reports it for every older library that lacks it.
constexpr Added kAddedAtStartUp[] = {
    {"applicationSetPaths", "", 0},
    {"fonts", "disable", 0},
    {"containers", "activate", 0},
    {"tagging_usages", "", 29},
    {"tagging_themes", "", 29},
    {"tagging_categories", "", 29},
    {"fonts", "taggingUsages", 29},
    {"fonts", "taggingThemes", 29},
    {"fonts", "taggingCategories", 29},
    {"fonts", "supportedLanguages", 30},
    {"containers", "hasLanguageSupportInfo", 32},
    {"containers", "licenseCount", 34},
    {"containers", "licenseName", 34},
    {"containers", "licenseLocation", 34},
    {"containers", "licenseComment", 34},
    {"fonts", "opentypeFeatures", 35},
    {"fonts", "aatFeatures", 35},
    {"containers", "isNimbrel", 36},
    {"containers", "licenseCustom1", 38},
    {"containers", "licenseCustom2", 38},
    {"containers", "licenseCustom3", 38},
    {"containers", "licenseCustom4", 38},
    {"containers", "licenseCustom5", 38},
    {"containers", "bookmarkData", 39},
};

bool addedAtStartUp(const QString &table, const QString &column, int generation)
{
    for (const Added &added : kAddedAtStartUp) {
        if (table.compare(QLatin1String(added.table), Qt::CaseInsensitive) != 0
            || column.compare(QLatin1String(added.column), Qt::CaseInsensitive) != 0)
            continue;
        // With 30 for fonts.supportedLanguages, a library of generation 29 may lack the column and
        // one of generation 30 may not.
        return added.before == 0 || generation < added.before;
    }
    return false;
}

// Our tables as SQLite reads our own statements.
const QList<Table> &ourTables()
{
    // Built on the first call and then kept; concurrent first callers wait until the lambda has
    // run.
    static const QList<Table> tables = [] {
        QList<Table> result;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return result;
        }
        for (const char *create :
             {DBSchema::kCreateVersionInfo, DBSchema::kCreateFonts, DBSchema::kCreateSourceItems,
              DBSchema::kCreateContainers, DBSchema::kCreateSetContainers,
              DBSchema::kCreateSmartGroupRules, DBSchema::kCreateLastImported,
              DBSchema::kCreateApplicationSetPaths, DBSchema::kCreateFontRequestRules,
              DBSchema::kCreateTaggingUsages, DBSchema::kCreateTaggingThemes,
              DBSchema::kCreateTaggingCategories, kCreateVendorInfo})
            sqlite3_exec(db, create, nullptr, nullptr, nullptr);
        sqlite3_stmt *names = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid;",
                           -1, &names, nullptr);
        while (names && sqlite3_step(names) == SQLITE_ROW)
            result.append({QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(names, 0))), {}});
        sqlite3_finalize(names);
        for (Table &table : result) {
            sqlite3_stmt *info = nullptr;
            const QByteArray pragma = "PRAGMA table_info(\"" + table.name.toUtf8() + "\");";
            sqlite3_prepare_v2(db, pragma.constData(), -1, &info, nullptr);
            while (info && sqlite3_step(info) == SQLITE_ROW)
                table.columns.append(
                    {QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 1))),
                     QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info, 2)))});
            sqlite3_finalize(info);
        }
        sqlite3_close(db);
        return result;
    }();
    return tables;
}

// SQLite's type affinity of a declared type.
QString affinityOf(const QString &declared)
{
    const QString type = declared.toUpper();
    // The order of the tests is SQLite's own and decides types that fit more than one: "FLOATING
    // POINT" contains "INT" and so is INTEGER, not REAL. "DATETIME" fits none and ends as NUMERIC.
    if (type.contains(QLatin1String("INT")))
        return QStringLiteral("INTEGER");
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
        || type.contains(QLatin1String("TEXT")))
        return QStringLiteral("TEXT");
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return QStringLiteral("BLOB");
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))
        || type.contains(QLatin1String("DOUB")))
        return QStringLiteral("REAL");
    return QStringLiteral("NUMERIC");
}

QString quotedName(const QString &name)
{
    return QStringLiteral("\u201C%1\u201D").arg(name);
}

} // namespace

// The walk goes over our tables, so whatever the other library holds beyond them is not reported.
QStringList missingFrom(const ColumnsOf &columnsOf, int generation, const QStringList &tables)
{
    QStringList missing;
    for (const Table &table : ourTables()) {
        if (!tables.isEmpty() && !tables.contains(table.name, Qt::CaseInsensitive))
            continue;
        const Columns theirs = columnsOf(table.name);
        // No columns means no such table. It is reported once, not again for each column, unless
        // the start-up creates it whole, which the empty column name asks about.
        if (theirs.isEmpty()) {
            if (!addedAtStartUp(table.name, QString(), generation))
                missing.append(fillPlaceholders(localizedString("the table %@"), {quotedName(table.name)}));
            continue;
        }
        QHash<QString, QString> declared;
        // SQLite treats column names that differ only in the case of their letters as the same, so
        // both sides are compared in lower case.
        for (const auto &[name, type] : theirs)
            declared.insert(name.toLower(), type);
        for (const auto &[name, type] : table.columns) {
            const QString full = table.name + u'.' + name;
            const auto found = declared.constFind(name.toLower());
            if (found == declared.cend()) {
                if (!addedAtStartUp(table.name, name, generation))
                    missing.append(fillPlaceholders(localizedString("the column %@"), {quotedName(full)}));
                continue;
            }
            // A column of ours without a type takes any value.
            const QString wanted = affinityOf(type);
            // Comparing affinities lets other spellings pass, such as VARCHAR(40) for TEXT or
            // BIGINT for INTEGER, while a BLOB column where TEXT is wanted is reported.
            if (!type.isEmpty() && affinityOf(*found) != wanted)
                missing.append(fillPlaceholders(localizedString("the column %@ of type %@"),
                                                {quotedName(full), wanted}));
        }
    }
    return missing;
}

QString describe(const QStringList &missing)
{
    constexpr int kNamed = 4;
    QString list = missing.mid(0, kNamed).join(QStringLiteral(", "));
    // Six missing items give the first four by name and 2 as the number left over; up to four are
    // all named.
    if (missing.size() > kNamed)
        list = fillPlaceholders(localizedString("%@ and %@ more"),
                                {list, QString::number(missing.size() - kNamed)});
    return fillPlaceholders(localizedString("its library database lacks %@"), {list});
}

} // namespace LibrarySchema

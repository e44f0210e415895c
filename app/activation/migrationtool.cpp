/*
 * Turns the database of another font manager into a tree of sets with font paths. Both readers
 * follow the same path: openReadOnly opens the file, forEachRow collects flat tables of sets,
 * parents and fonts, the paths are stored in each set, and rootItems nests the sets. Fonts that
 * belong to no set are gathered in an extra set at the end of the root. The readers keep nothing
 * between calls, and a database that cannot be opened or holds no font paths gives an empty map.
 */
#include "activation/migrationtool.h"

#include "additions/localization.h"
#include "additions/outsidedata.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <functional>

namespace {

// The other program's database, opened as data: read-only and immutable (no journal or lock
// files are made beside it), its triggers and views never run.
std::unique_ptr<OutsideDatabase> openReadOnly(const QString &path)
{
    // A missing file or a folder is an ordinary case and returns null silently; the warning below
    // is kept for a file that exists but cannot be opened.
    if (!QFileInfo(path).isFile())
        return nullptr;
    QString why;
    std::unique_ptr<OutsideDatabase> db = OutsideDatabase::open(path, {}, &why);
    if (!db)
        qWarning("The library \"%s\" is not read: %s", qPrintable(path), qPrintable(why));
    return db;
}

// Runs the query and hands every row with all `columns` values present to `row`; a failing
// query gives no rows.
void forEachRow(sqlite3 *db, const char *sql, int columns,
                const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return;
    // The loop ends at the last row and equally at an error, so rows handed over before an error
    // stay in the caller's tables.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        if (sqlite3_column_count(statement) < columns)
            continue;
        bool complete = true;
        // Only the first `columns` values are checked. A query may select more columns than that,
        // and its callback must then test the rest for NULL itself.
        for (int i = 0; i < columns && complete; ++i)
            complete = sqlite3_column_type(statement, i) != SQLITE_NULL;
        if (complete)
            row(statement);
    }
    sqlite3_finalize(statement);
}

// SQLite converts a number to text here, so an integer id 12 reads as "12" and matches the same id
// from another table. The column must not be NULL, which callers ensure beforehand.
QString text(sqlite3_stmt *statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
}

// A set's dictionary with its subsets filled in, depth first, from the flat table; guards
// against parent cycles in a damaged database.
QVariantMap assembled(const QString &id, QHash<QString, QVariantMap> &sets,
                      const QHash<QString, QStringList> &children, QSet<QString> &onPath)
{
    // This is a copy, so whatever belongs in the set, such as CONTENT, must be in `sets` before
    // the tree is assembled.
    QVariantMap set = sets.value(id);
    onPath.insert(id);
    QVariantList subItems;
    for (const QString &child : children.value(id)) {
        if (!onPath.contains(child))
            subItems.append(assembled(child, sets, children, onPath));
    }
    // The id is taken off again so that onPath holds just the ancestors of the set being built,
    // not its finished siblings.
    onPath.remove(id);
    set.insert(QStringLiteral("SUB_ITEMS"), subItems);
    return set;
}

// Builds the root from the sets in enumeration order and their parents; a set whose parent
// is unknown (or part of a cycle) sits at the top.
QVariantList rootItems(const QStringList &order, QHash<QString, QVariantMap> &sets,
                       const QHash<QString, QString> &parentOf)
{
    // The sets are first divided into children by parent and top sets, and only then nested,
    // because a child may come before its parent in `order`. Siblings keep the order of the query.
    QHash<QString, QStringList> children;
    QStringList top;
    for (const QString &id : order) {
        const QString parent = parentOf.value(id);
        // Walk up to see that the chain ends at the top rather than in a loop.
        bool attached = sets.contains(parent) && parent != id;
        // Starting with the set itself catches a loop that leads back to it. If A has parent B and
        // B has parent A, the walk from A visits B, meets A again and leaves A at the top; B ends
        // there in the same way.
        QSet<QString> seen{id};
        for (QString up = parent; attached && !up.isEmpty(); up = parentOf.value(up)) {
            if (seen.contains(up)) {
                attached = false;
                break;
            }
            seen.insert(up);
            // The next ancestor is not a known set, so the chain ends properly and the set stays
            // attached to its parent.
            if (!sets.contains(parentOf.value(up)))
                break;
        }
        if (attached)
            children[parent].append(id);
        else
            top.append(id);
    }
    QVariantList items;
    QSet<QString> onPath;
    for (const QString &id : std::as_const(top))
        items.append(assembled(id, sets, children, onPath));
    return items;
}

// Has the same keys as an ordinary set, so the import can treat it like one. Callers add it only
// when there are paths to put in it.
QVariantMap unknownSet(const QStringList &paths)
{
    return {{QStringLiteral("TITLE"), localizedString("Unknown")},
            {QStringLiteral("CONTENT"), paths},
            {QStringLiteral("SUB_ITEMS"), QVariantList()}};
}

} // namespace

MigrationTool &MigrationTool::sharedController()
{
    static MigrationTool instance;
    return instance;
}

bool MigrationTool::isExtensisSuitcaseMigratableFile(const QString &path) const
{
    return QFileInfo(path).fileName() == QLatin1String("Suitcase Fusion.fontvault");
}

bool MigrationTool::isFontAgentMigratableFile(const QString &path) const
{
    return QFileInfo(path).fileName() == QLatin1String("FontAgent.db3");
}

bool MigrationTool::isMigratableFile(const QString &path) const
{
    return isExtensisSuitcaseMigratableFile(path) || isFontAgentMigratableFile(path);
}

QVariantMap MigrationTool::folderStructureWithFontPathsForFilesInMigratableFile(
    const QString &path, int *numberOfFilesToImport) const
{
    // A path that is not a FontAgent database goes to the vault reader; if there is no database
    // inside it, the result is simply empty with a count of 0.
    int count = 0;
    const QVariantMap tree = isFontAgentMigratableFile(path) ? fontAgentStructure(path, &count)
                                                             : suitcaseStructure(path, &count);
    if (numberOfFilesToImport)
        *numberOfFilesToImport = tree.isEmpty() ? 0 : count;
    return tree;
}

QVariantMap MigrationTool::suitcaseStructure(const QString &vault, int *count) const
{
    // The vault is a folder, and its database is a file within it.
    const std::unique_ptr<OutsideDatabase> database = openReadOnly(vault + QStringLiteral("/SuitcaseFusion.db"));
    if (!database)
        return {};
    sqlite3 *db = database->raw();
    QHash<QString, QVariantMap> sets;
    QHash<QString, QString> parentOf;
    QStringList order;
    // Only the id is required. A NULL parent is read as 0, which leaves the set at the top unless
    // a set with id 0 exists; a set without a name is dropped in the callback.
    forEachRow(db, "SELECT id, parentSet_id, name FROM FontSet WHERE type = 0;", 1, [&](sqlite3_stmt *row) {
        if (sqlite3_column_type(row, 2) == SQLITE_NULL)
            return;
        const QString id = QString::number(sqlite3_column_int64(row, 0));
        const qint64 parent = sqlite3_column_int64(row, 1);
        sets.insert(id, {{QStringLiteral("TITLE"), text(row, 2)},
                         {QStringLiteral("setId"), sqlite3_column_int64(row, 0)},
                         {QStringLiteral("parentSetId"), parent}});
        parentOf.insert(id, QString::number(parent));
        order.append(id);
    });
    // Relative paths are stored relative to the vault: "a/b.otf" becomes the vault path followed
    // by "/a/b.otf".
    const auto absolute = [&vault](const QString &stored) {
        return stored.startsWith(u'/') ? stored : vault + u'/' + stored;
    };
    QHash<qint64, QString> fileOfFace;
    QStringList fileOrder;
    // Maps a face to the file that contains it. The LEFT JOIN gives a NULL face for a file without
    // faces, and asking for two complete columns drops such rows.
    forEachRow(db,
               "SELECT FontFace_id, local_path FROM AssetFile AS a LEFT JOIN (FontFaceFile AS f) "
               "ON (a.id=AssetFile_id) WHERE a.isObfuscated = 0 AND a.isSuitcaseFile = 1 AND "
               "a.deleted = 0 AND serverAssignedUuid = '';",
               2, [&](sqlite3_stmt *row) {
                   fileOfFace.insert(sqlite3_column_int64(row, 0), text(row, 1));
               });
    QHash<QString, QList<qint64>> facesOfSet;
    forEachRow(db, "SELECT FontFace_id, FontSet_id FROM FontFaceSet;", 2, [&](sqlite3_stmt *row) {
        facesOfSet[QString::number(sqlite3_column_int64(row, 1))].append(sqlite3_column_int64(row, 0));
    });

    QSet<QString> all;
    for (const QString &id : std::as_const(order)) {
        // Several faces can come from one file, so a set of paths is used to list each file once.
        // It has no fixed order, hence the sort before the paths are stored.
        QSet<QString> content;
        for (const qint64 face : facesOfSet.value(id)) {
            const QString stored = fileOfFace.value(face);
            if (stored.isEmpty())
                continue;
            content.insert(absolute(stored));
        }
        all.unite(content);
        if (!content.isEmpty()) {
            QStringList paths(content.begin(), content.end());
            paths.sort();
            sets[id].insert(QStringLiteral("CONTENT"), paths);
        }
    }
    // Must come after the loop above, since nesting copies the sets together with their CONTENT.
    QVariantList root = rootItems(order, sets, parentOf);
    QStringList unassigned;
    // Adding each path to `all` at once also keeps a file with several faces from being listed
    // twice. The hash is walked in no fixed order, so the list is sorted afterwards.
    for (const QString &stored : std::as_const(fileOfFace)) {
        const QString path = stored.isEmpty() ? QString() : absolute(stored);
        if (!path.isEmpty() && !all.contains(path)) {
            all.insert(path);
            unassigned.append(path);
        }
    }
    if (!unassigned.isEmpty()) {
        unassigned.sort();
        root.append(unknownSet(unassigned));
    }
    // Sets without a single font are not worth importing, so the tree is dropped even if sets were
    // found.
    if (all.isEmpty())
        return {};
    *count = int(all.size());
    // The title is the name without its last suffix, "Suitcase Fusion" for the vault.
    return {{QStringLiteral("SUB_ITEMS"), root},
            {QStringLiteral("TITLE"), QFileInfo(vault).completeBaseName()}};
}

QVariantMap MigrationTool::fontAgentStructure(const QString &database, int *count) const
{
    const std::unique_ptr<OutsideDatabase> opened = openReadOnly(database);
    if (!opened)
        return {};
    sqlite3 *db = opened->raw();
    QHash<QString, QVariantMap> sets;
    QStringList order;
    // The three built-in containers are left out. A set directly below one of them then has an
    // unknown parent and moves to the top of the tree.
    forEachRow(db,
               "SELECT id, set_displayName FROM sets WHERE (set_displayName<>'__ROOT__' AND "
               "set_displayName<>'__ALLFONTS__' AND set_displayName<>'__ALLLIBRARIES__');",
               2, [&](sqlite3_stmt *row) {
                   const QString id = text(row, 0);
                   sets.insert(id, {{QStringLiteral("setId"), id},
                                    {QStringLiteral("TITLE"), text(row, 1)},
                                    {QStringLiteral("CONTENT"), QStringList()}});
                   order.append(id);
               });
    QHash<QString, QString> fontPaths;
    QStringList fontOrder;
    const QString home = Paths::homeDirectory();
    forEachRow(db, "SELECT id, font_path FROM fonts;", 2, [&](sqlite3_stmt *row) {
        QString path = text(row, 1);
        // Only the tilde is replaced: "~/Fonts/a.ttf" becomes the home directory followed by
        // "/Fonts/a.ttf".
        if (path.startsWith(u'~'))
            path = home + path.mid(1);
        const QString id = text(row, 0);
        if (!fontPaths.contains(id))
            fontOrder.append(id);
        fontPaths.insert(id, path);
    });
    QHash<QString, QStringList> content;
    // In `rel`, type 1 stands for a font and type 2 for a set. Links to a set or font that was not
    // read above are ignored, so this query has to run after the other two.
    forEachRow(db, "SELECT childid, parentID FROM rel WHERE childtype = 1 AND parentType = 2;", 2,
               [&](sqlite3_stmt *row) {
                   const QString font = text(row, 0);
                   const QString set = text(row, 1);
                   if (sets.contains(set) && fontPaths.contains(font))
                       content[set].append(fontPaths.value(font));
               });
    // A set has one parent in the tree; if the table links it to several, the last row read wins.
    QHash<QString, QString> parentOf;
    forEachRow(db, "SELECT childid, parentID FROM rel WHERE childtype = 2 AND parentType = 2;", 2,
               [&](sqlite3_stmt *row) { parentOf.insert(text(row, 0), text(row, 1)); });

    QSet<QString> all;
    for (const QString &id : std::as_const(order)) {
        const QStringList paths = content.value(id);
        sets[id].insert(QStringLiteral("CONTENT"), paths);
        for (const QString &path : paths)
            all.insert(path);
    }
    QVariantList root = rootItems(order, sets, parentOf);
    QStringList unassigned;
    // Walks the fonts in database order, so this list needs no sort. A path shared by two font ids
    // is added once.
    for (const QString &id : std::as_const(fontOrder)) {
        const QString path = fontPaths.value(id);
        if (!path.isEmpty() && !all.contains(path)) {
            all.insert(path);
            unassigned.append(path);
        }
    }
    if (!unassigned.isEmpty())
        root.append(unknownSet(unassigned));
    if (all.isEmpty())
        return {};
    *count = int(all.size());
    return {{QStringLiteral("SUB_ITEMS"), root},
            {QStringLiteral("TITLE"), QFileInfo(database).completeBaseName()}};
}

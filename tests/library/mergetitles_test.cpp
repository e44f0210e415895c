/*
 * Checks that a merge numbers colliding titles by appending " (2)" to the exact text, with a
 * default-constructed FontController as the engine. Backup and library get the same four titles
 * under different serials, and the stored titles are then searched for both forms.
 */
#include "dbtestutil.h"

#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Ends the transaction left by first-start setup, so the inserts that follow stand on their own.
std::unique_ptr<DBController> createdLibrary(const QString &path)
{
    auto db = std::make_unique<DBController>(path);
    EXPECT_EQ(db->checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
    db->commitTransaction();
    return db;
}

} // namespace

// Titles are the user's text: a placeholder-like "%1" in them stays as typed.
TEST(MergeSets, CollidingTitlesWithPercentSignsAreNumberedVerbatim)
{
    const QStringList titles{QStringLiteral("Serif %1"), QStringLiteral("%2 Sans"),
                             QStringLiteral("100% Mono"), QStringLiteral("%1%2")};
    QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("FontDatabase.db"));
    {
        auto backup = createdLibrary(backupPath);
        // Serials run from 900 to 903 here and from 1900 to 1903 in the library, which leaves the
        // title as the only collision.
        qint64 serial = 900;
        for (const QString &title : titles)
            ASSERT_TRUE(backup->executeSqlQuery(
                QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, 7, ?);"),
                {serial++, title}));
    }
    auto library = createdLibrary(dir.filePath(QStringLiteral("Typarium.tpxdb")));
    qint64 serial = 1900;
    for (const QString &title : titles)
        ASSERT_TRUE(library->executeSqlQuery(
            QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, 7, ?);"),
            {serial++, title}));
    FontController engine;
    library->_addSourceItemsToDatabaseFromDatabase(backupPath, false, false, true, &engine);

    SqlRows rows;
    library->queryRows(QStringLiteral("SELECT title FROM sourceItems WHERE type = 7"), &rows);
    QStringList stored;
    for (const QStringList &row : rows)
        stored.append(row.value(0));
    // Looks for exact strings in any order: "%2 Sans" must remain and "%2 Sans (2)" must appear
    // beside it.
    for (const QString &title : titles) {
        EXPECT_TRUE(stored.contains(title)) << title.toStdString();
        EXPECT_TRUE(stored.contains(title + QStringLiteral(" (2)"))) << title.toStdString();
    }
}

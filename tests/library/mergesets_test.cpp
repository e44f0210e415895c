/*
 * Merges the sets of a backup database into a library with _addSourceItemsToDatabaseFromDatabase
 * and checks which titles, serials, rules and members come out. Each test fills its backup inside
 * an inner block, so that connection is destroyed before the merge is given the file by path. Sets
 * are sourceItems rows of type 7, tied to containers through setContainers. Results are read back
 * from the library with plain SQL, so the checks depend on stored rows and not on objects in
 * memory.
 */
#include "dbtestutil.h"
#include "memoryengine.h"
#include "modeltestutil.h"
#include "testenv.h"

#include "library/dbcontroller.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mergesets_test {

namespace {

// Commits after checkIfIsFirstStart so that rows a test inserts later are not part of the creation
// transaction. A road other than Created fails the test but does not stop it, because EXPECT is
// used in a function that returns a value.
std::unique_ptr<DBController> created(const QString &path)
{
    auto db = std::make_unique<DBController>(path);
    EXPECT_EQ(db->checkIfIsFirstStart().road, DBController::FirstStartResult::Created);
    db->commitTransaction();
    return db;
}

QByteArray digest(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Lists only top-level sets. The tests insert rows without a parentSerialID and so rely on that
// column defaulting to 0. Sorting by title makes the result comparable with a fixed list.
QStringList titles(DBController &db)
{
    SqlRows rows;
    db.queryRows(QStringLiteral("SELECT title FROM sourceItems WHERE type = 7 AND "
                                "parentSerialID = 0 ORDER BY title"),
                 &rows);
    QStringList result;
    for (const QStringList &row : rows)
        result.append(row.value(0));
    return result;
}

} // namespace

TEST(MergeSets, CollidingTitlesAndSerialsTwiceInARowLeaveTheBackupUntouched)
{
    QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("FontDatabase.db"));
    {
        auto backup = created(backupPath);
        // Serial 900 collides with the library's set; 901 is the serial a naive renumbering
        // would hand out next.
        ASSERT_TRUE(backup->executeSqlQuery(QStringLiteral(
            "INSERT INTO sourceItems (serialID, type, title) VALUES (900, 7, 'Serif');"
            "INSERT INTO sourceItems (serialID, type, title) VALUES (901, 7, 'O''Brien');"
            "INSERT INTO containers (containerID, path) VALUES (1, '/nowhere/a.ttf');"
            "INSERT INTO setContainers VALUES (900, 1);"
            "INSERT INTO smartGroupRules (serialID, baseCriteria, value) VALUES (1, 500, 900);")));
    }
    auto library = created(dir.filePath(QStringLiteral("Typarium.tpxdb")));
    ASSERT_TRUE(library->executeSqlQuery(QStringLiteral(
        "INSERT INTO sourceItems (serialID, type, title) VALUES (900, 7, 'Serif');")));
    // Taken once the backup's connection is gone and before the first merge, so any byte that
    // either merge writes into the backup changes the digest.
    const QByteArray before = digest(backupPath);
    MemoryEngine engine{MemoryEngine::Apart};

    // Of the backup's two sets only "Serif" meets a taken title and becomes "Serif (2)"; "O'Brien"
    // keeps its name. Its apostrophe also has to survive whatever SQL the merge runs.
    library->_addSourceItemsToDatabaseFromDatabase(backupPath, false, true, true, &engine);
    EXPECT_EQ(titles(*library),
              (QStringList{QStringLiteral("O'Brien"), QStringLiteral("Serif"),
                           QStringLiteral("Serif (2)")}));
    // The renumbered set did not take the serial of another backup item.
    EXPECT_EQ(library->numberOfRowsForQuery(
                  QStringLiteral("SELECT serialID FROM sourceItems GROUP BY serialID "
                                 "HAVING COUNT(*) > 1")),
              0);
    // The rule "in set 900" follows the renumbered set; its container is unknown here.
    SqlRows rule;
    // Joining on the rule's value shows which set it points to. Had the merge copied 900
    // unchanged, the join would find the library's own "Serif" instead of "Serif (2)".
    library->queryRows(QStringLiteral("SELECT s.title FROM smartGroupRules AS r, sourceItems "
                                      "AS s WHERE r.baseCriteria = 500 AND s.serialID = r.value"),
                       &rule);
    // Stops here on any other count, since first() must not be called on an empty list.
    ASSERT_EQ(rule.size(), 1);
    EXPECT_EQ(rule.first().value(0), QStringLiteral("Serif (2)"));
    EXPECT_EQ(library->numberOfRowsForQuery(QStringLiteral("SELECT * FROM setContainers")), 0);

    // Merging the same backup again adds copies rather than recognising the earlier ones. The
    // number is the next free one for each title: "Serif" and "Serif (2)" are taken, which gives
    // "Serif (3)", while "O'Brien" only reaches "(2)".
    library->_addSourceItemsToDatabaseFromDatabase(backupPath, false, false, true, &engine);
    EXPECT_EQ(titles(*library),
              (QStringList{QStringLiteral("O'Brien"), QStringLiteral("O'Brien (2)"),
                           QStringLiteral("Serif"), QStringLiteral("Serif (2)"),
                           QStringLiteral("Serif (3)")}));
    EXPECT_EQ(digest(backupPath), before);
    // The merge's working table must not stay behind in the library after two runs.
    EXPECT_FALSE(library->tableExists(QStringLiteral("tmpSourceItems")));
}

// Titles are the user's text: a placeholder-like "%1" in them stays as typed.
TEST(MergeSets, CollidingTitlesWithPercentSignsAreNumberedVerbatim)
{
    // Chained QString::arg calls would spoil these titles: "%1 (%2)" filled with "Serif %1" and
    // then 2 gives "Serif 2 (%2)". "100% Mono" covers a percent sign that is no marker. Inside
    // this test the list hides the titles() helper.
    const QStringList titles{QStringLiteral("Serif %1"), QStringLiteral("%2 Sans"),
                             QStringLiteral("100% Mono"), QStringLiteral("%1%2")};
    QTemporaryDir dir;
    const QString backupPath = dir.filePath(QStringLiteral("FontDatabase.db"));
    {
        auto backup = created(backupPath);
        qint64 serial = 900;
        // Binding the titles as parameters stores them exactly as written, so any change seen
        // later comes from the merge.
        for (const QString &title : titles)
            ASSERT_TRUE(backup->executeSqlQuery(
                QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, 7, ?);"),
                {serial++, title}));
    }
    auto library = created(dir.filePath(QStringLiteral("Typarium.tpxdb")));
    // Starting at 1900 keeps these serials clear of the backup's 900 to 903, so only the titles
    // collide.
    qint64 serial = 1900;
    for (const QString &title : titles)
        ASSERT_TRUE(library->executeSqlQuery(
            QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (?, 7, ?);"),
            {serial++, title}));
    MemoryEngine engine{MemoryEngine::Apart};
    library->_addSourceItemsToDatabaseFromDatabase(backupPath, false, false, true, &engine);

    SqlRows rows;
    library->queryRows(QStringLiteral("SELECT title FROM sourceItems WHERE type = 7"), &rows);
    QStringList stored;
    for (const QStringList &row : rows)
        stored.append(row.value(0));
    for (const QString &title : titles) {
        EXPECT_TRUE(stored.contains(title)) << title.toStdString();
        EXPECT_TRUE(stored.contains(title + QStringLiteral(" (2)"))) << title.toStdString();
    }
}

TEST(MergeSets, MembersTheLibraryAlreadyHasAreKeptByPath)
{
    // Uses the shared library because importFile registers its container with the shared
    // FontController.
    DBController &library = createdSharedLibrary();
    QTemporaryDir dir;
    const QString fontPath = dir.filePath(QStringLiteral("Test.ttf"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")),
                            fontPath));
    const FontContainerPtr known = importFile(fontPath);
    ASSERT_TRUE(known);

    // The backup knows the same file under another id, and a file the library lacks.
    const QString backupPath = dir.filePath(QStringLiteral("FontDatabase.db"));
    {
        auto backup = created(backupPath);
        // The ids are offset so that a copied id would show: if the known container is 1, the
        // backup calls the same path 41 and the missing file 42. The three-argument arg() fills
        // all markers in one pass, so a marker inside the path is not expanded.
        ASSERT_TRUE(backup->executeSqlQuery(
            QStringLiteral("INSERT INTO sourceItems (serialID, type, title) VALUES (900, 7, 'Display');"
                           "INSERT INTO containers (containerID, path) VALUES (%1, '%2');"
                           "INSERT INTO containers (containerID, path) VALUES (%3, '/nowhere/b.ttf');"
                           "INSERT INTO setContainers VALUES (900, %1);"
                           "INSERT INTO setContainers VALUES (900, %3);")
                .arg(QString::number(known->containerID() + 40), fontPath,
                     QString::number(known->containerID() + 41))));
    }

    library._addSourceItemsToDatabaseFromDatabase(backupPath, false, false, true, nullptr);
    SqlRows members;
    library.queryRows(QStringLiteral("SELECT s.title, m.containerID FROM setContainers AS m, "
                                     "sourceItems AS s WHERE s.serialID = m.serialID"),
                      &members);
    // One row is expected: the shared path resolves to the library's own id, and '/nowhere/b.ttf'
    // gets no membership. The query has no filter on the set, so it relies on the shared library
    // holding no other members.
    EXPECT_EQ(members, (SqlRows{{QStringLiteral("Display"), QString::number(known->containerID())}}));
}

} // namespace mergesets_test

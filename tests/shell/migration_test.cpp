/*
 * Builds small SQLite databases in the shape of two other font programs' libraries and checks the
 * tree of sets read out of them. A test writes a file with makeDatabase, hands its path to the
 * shared migration tool, and has describe flatten the nested maps into one line that can be
 * compared whole. The databases lie below the home directory that Paths reports, and the first
 * test counts on no vault being there.
 */
#include "platform/paths.h"
#include "activation/migrationtool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace migration_test {

namespace {

// The ASSERT macros return from the function they stand in, which is why this one is void: a
// failure marks the test as failed, but the caller runs on. The scripts create their tables
// without IF NOT EXISTS, so each path can be filled once.
void makeDatabase(const QString &path, const char *sql)
{
    // SQLite creates a missing file but not the folders above it.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_close(db);
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// "Title[path, path](child, child)" for comparing trees at a glance.
QString describe(const QVariantMap &node)
{
    QString text = node.value("TITLE").toString();
    // A node without the key gets no brackets, while one with an empty list gets "[]". The two
    // sources differ in this: a set without fonts reads "Empty" in the Suitcase tree but
    // "Nothing[]" in the FontAgent tree.
    if (node.contains("CONTENT"))
        text += '[' + node.value("CONTENT").toStringList().join(',') + ']';
    QStringList children;
    for (const QVariant &child : node.value("SUB_ITEMS").toList())
        children << describe(child.toMap());
    if (!children.isEmpty())
        text += '(' + children.join(' ') + ')';
    return text;
}

} // namespace

TEST(Migration, RecognisesOnlyTheTwoLibraries)
{
    const MigrationTool &tool = MigrationTool::sharedController();
    EXPECT_TRUE(tool.isMigratableFile("/x/Suitcase Fusion.fontvault"));
    EXPECT_TRUE(tool.isMigratableFile("/x/FontAgent.db3"));
    EXPECT_FALSE(tool.isMigratableFile("/x/FontAgent.db"));
    EXPECT_FALSE(tool.isMigratableFile("/x/suitcase fusion.fontvault"));
    // The name alone without a database gives nothing.
    int count = 7;
    // The count starts at 7 so that the zero below must have been written by the call.
    EXPECT_TRUE(tool.folderStructureWithFontPathsForFilesInMigratableFile(
                        Paths::homeDirectory() + "/Suitcase Fusion.fontvault", &count).isEmpty());
    EXPECT_EQ(count, 0);
}

TEST(Migration, SuitcaseVaultGivesItsSetTree)
{
    const QString vault = Paths::homeDirectory() + "/Suitcase Fusion.fontvault";
    const QString database = vault + "/SuitcaseFusion.db";
    makeDatabase(database, R"(
CREATE TABLE FontSet (id INTEGER, parentSet_id INTEGER, name TEXT, type INTEGER);
CREATE TABLE AssetFile (id INTEGER, local_path TEXT, isObfuscated INTEGER, isSuitcaseFile INTEGER, deleted INTEGER, serverAssignedUuid TEXT);
CREATE TABLE FontFaceFile (FontFace_id INTEGER, AssetFile_id INTEGER);
CREATE TABLE FontFaceSet (FontFace_id INTEGER, FontSet_id INTEGER);
INSERT INTO FontSet VALUES (1, NULL, 'Clients', 0), (2, 1, 'Acme', 0), (3, NULL, 'Empty', 0), (4, NULL, 'Smart', 1), (5, 99, 'Orphan', 0);
INSERT INTO AssetFile VALUES (10, '/fonts/a.otf', 0, 1, 0, ''), (11, 'Fonts/b.ttf', 0, 1, 0, ''),
  (12, '/fonts/secret.otf', 1, 1, 0, ''), (13, '/fonts/gone.otf', 0, 1, 1, ''), (14, '/fonts/loose.ttf', 0, 1, 0, ''),
  (15, '/fonts/server.otf', 0, 1, 0, 'uuid');
INSERT INTO FontFaceFile VALUES (100, 10), (101, 11), (102, 12), (103, 13), (104, 14), (105, 15);
INSERT INTO FontFaceSet VALUES (100, 1), (101, 2), (100, 2), (102, 1), (101, 5);
)");
    const QByteArray before = digestOf(database);
    int count = 0;
    const QVariantMap tree = MigrationTool::sharedController()
                                 .folderStructureWithFontPathsForFilesInMigratableFile(vault, &count);
    const QString b = vault + "/Fonts/b.ttf";
    // A set's files come sorted by path, wherever the temporary home sorts beside "/fonts".
    QStringList acme{"/fonts/a.otf", b};
    acme.sort();
    EXPECT_EQ(describe(tree), "Suitcase Fusion(Clients[/fonts/a.otf](Acme[" + acme.join(',')
                                  + "]) Empty Orphan[" + b + "] Unknown[/fonts/loose.ttf])");
    // Fonts are counted once each: a.otf and b.ttf both stand in two sets, so five entries make
    // three fonts.
    EXPECT_EQ(count, 3);
    // Read only: the other program's file is unchanged and nothing was made beside it.
    EXPECT_EQ(digestOf(database), before);
    EXPECT_EQ(QDir(vault).entryList(QDir::Files), QStringList{"SuitcaseFusion.db"});
}

TEST(Migration, FontAgentDatabaseGivesItsSetTree)
{
    const QString database = Paths::homeDirectory() + "/Library/FontAgent.db3";
    // The sets "r" and "all" do not show up as nodes. The row for f9 has no font and is dropped,
    // f4 has an empty path and appears nowhere, and f1 is listed twice in Serif because its row is
    // there twice.
    makeDatabase(database, R"(
CREATE TABLE sets (id TEXT, set_displayName TEXT);
CREATE TABLE fonts (id TEXT, font_path TEXT);
CREATE TABLE rel (childid TEXT, childtype INTEGER, parentID TEXT, parentType INTEGER);
INSERT INTO sets VALUES ('r', '__ROOT__'), ('all', '__ALLFONTS__'), ('s1', 'Books'), ('s2', 'Serif'), ('s3', 'Nothing'), ('s4', 'Loop A'), ('s5', 'Loop B');
INSERT INTO fonts VALUES ('f1', '~/Fonts/a.otf'), ('f2', '/f/b.ttf'), ('f3', '/f/c.ttf'), ('f4', '');
INSERT INTO rel VALUES ('f1', 1, 's1', 2), ('f2', 1, 's2', 2), ('f1', 1, 's2', 2), ('f1', 1, 's2', 2), ('f9', 1, 's1', 2),
  ('s2', 2, 's1', 2), ('s1', 2, 'r', 2), ('s4', 2, 's5', 2), ('s5', 2, 's4', 2);
)");
    int count = 0;
    const QVariantMap tree = MigrationTool::sharedController()
                                 .folderStructureWithFontPathsForFilesInMigratableFile(database, &count);
    const QString a = Paths::homeDirectory() + "/Fonts/a.otf";
    // Sets in enumeration order; sets whose parents form a loop sit at the top instead of vanishing.
    EXPECT_EQ(describe(tree), "FontAgent(Books[" + a + "](Serif[/f/b.ttf," + a + "," + a
                                  + "]) Nothing[] Loop A[] Loop B[] Unknown[/f/c.ttf])")
        << describe(tree).toStdString();
    EXPECT_EQ(count, 3);
}

} // namespace migration_test

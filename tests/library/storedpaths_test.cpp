// Containers' paths as the library load keeps them: whatever their characters and length, the
// container, its faces and the engine's index by path answer exactly what was stored.
#include "modeltestutil.h"
#include "testenv.h"
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"

#include <gtest/gtest.h>

namespace storedpaths_test {

// Rows go into the database as text, are loaded into a fresh engine, and are then compared from
// the container, the face and the index by path.
TEST(StoredPaths, LoadedContainersAnswerTheirStoredPathsAndAreFoundByThem)
{
    DBController &db = createdSharedLibrary();
    struct Row
    {
        int id;
        QString path;
        QString fileName; // the last component
    };
    // 3000 characters are more than common file systems allow in one name, so this path can exist
    // only as stored text.
    const QString longFolder = QStringLiteral("/fonts/") + QString(3000, QLatin1Char('l'));
    // 41 and 45 share a folder, 42 has characters of two UTF-8 bytes, 43 of three, and 44 is the
    // long one. The literals break off before "e.otf" because a hex escape takes in every hex
    // digit that follows, and "e" is one.
    const std::vector<Row> rows{
        {41, QStringLiteral("/Users/u/Library/Fonts/Plain.otf"), QStringLiteral("Plain.otf")},
        {42, QString::fromUtf8("/home/\xc3\xbc/Schriften/Gr\xc3\xbc\xc3\x9f" "e.otf"),
         QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e.otf")},
        {43, QString::fromUtf8("/x/\xe6\x98\x8e\xe6\x9c\x9d/\xe6\x98\x8e\xe6\x9c\x9d.ttc"),
         QString::fromUtf8("\xe6\x98\x8e\xe6\x9c\x9d.ttc")},
        {44, longFolder + QStringLiteral("/Long.ttf"), QStringLiteral("Long.ttf")},
        {45, QStringLiteral("/Users/u/Library/Fonts/Other.otf"), QStringLiteral("Other.otf")},
    };
    for (const Row &row : rows) {
        // The path is bound as a value, so its characters need no quoting in the statement.
        ASSERT_TRUE(db.executeSqlQuery(
            QStringLiteral("INSERT INTO containers (containerID, path, format, isMultifile, hasLanguageSupportInfo, "
                           "isNimbrel, addedDate, vendorID) VALUES (?, ?, 3, 0, 3, 0, 0, 0);"),
            {row.id, row.path}));
        // The PostScript name is built from the ID, so the face can be found below without going
        // through the path under test.
        ASSERT_TRUE(db.executeSqlQuery(
            QStringLiteral("INSERT INTO fonts (containerID, fileName, psName, fullName, isBroken) "
                           "VALUES (?, ?, ?, '', 0);"),
            {row.id, row.fileName, QStringLiteral("Face%1").arg(row.id)}));
    }

    FontController engine;
    db._loadAllFontsFromDB(&engine);
    for (const Row &row : rows) {
        const FontPtr face = engine.fontWithPsName(QStringLiteral("Face%1").arg(row.id));
        ASSERT_TRUE(face) << row.id;
        const FontContainerPtr container = face->container();
        ASSERT_TRUE(container) << row.id;
        EXPECT_EQ(container->path(), row.path) << row.id;
        EXPECT_EQ(container->mainFilename(), row.fileName) << row.id;
        EXPECT_EQ(face->path(), row.path) << row.id;
        EXPECT_EQ(face->fileName(), row.fileName) << row.id;
        EXPECT_EQ(container->paths(), QStringList{row.path}) << row.id;
        // Compares pointers: the index must give the very container the face belongs to, not an
        // equal one.
        EXPECT_EQ(engine.containerForPath(row.path), container) << row.id;
    }
    // Paths no container has: another file in a known folder, a known folder itself, a
    // known name elsewhere.
    EXPECT_FALSE(engine.containerForPath(QStringLiteral("/Users/u/Library/Fonts/None.otf")));
    EXPECT_FALSE(engine.containerForPath(QStringLiteral("/Users/u/Library/Fonts")));
    EXPECT_FALSE(engine.containerForPath(QStringLiteral("/elsewhere/Plain.otf")));
    EXPECT_FALSE(engine.containerForPath(longFolder));

    // A moved file: the index follows it, and the old path finds nothing.
    const FontContainerPtr moved = engine.containerForPath(rows[0].path);
    ASSERT_TRUE(moved);
    // The new path adds both a folder and a letter outside ASCII, so the index has to take in a
    // new folder and a new kind of name.
    const QString newPath = QString::fromUtf8("/Users/u/Library/Fonts/moved/Pl\xc3\xa4in.otf");
    engine._changeContainer(moved, rows[0].path, newPath);
    EXPECT_EQ(engine.containerForPath(newPath), moved);
    EXPECT_FALSE(engine.containerForPath(rows[0].path));
    // Row 45 lies in the folder the moved file left, and must still be found there.
    EXPECT_EQ(engine.containerForPath(rows[4].path), engine.fontWithPsName(QStringLiteral("Face45"))->container());
}

} // namespace storedpaths_test

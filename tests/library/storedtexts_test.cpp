// Licence texts that library rows leave in their database: read when asked, from the file
// the rows were loaded from, as a loaded row reads its texts.
#include "memoryengine.h"
#include "modeltestutil.h"
#include "testenv.h"

#include <QFile>
#include <QTemporaryDir>

namespace storedtexts_test {

namespace {

void loadLibrary(const QString &path, EngineAccess *engine)
{
    DBController db(path);
    db._loadAllFontsFromDB(engine);
}

QString licenceOf(const EngineAccess &engine, quint64 containerID)
{
    const FontContainerPtr container = engine.containerWithContainerID(containerID);
    return container ? container->license() : QStringLiteral("<no container>");
}

} // namespace

TEST(StoredTexts, LicencesAreReadFromTheDatabaseTheRowsCameFrom)
{
    DBController &shared = createdSharedLibrary();
    ASSERT_TRUE(shared.executeSqlQuery(QStringLiteral(
        "INSERT INTO containers (containerID, path, format, license) VALUES "
        "(1, '/x/a.otf', 3, 'Licensed to Bj\u00f6rk \u4e2d for five seats'),"
        "(2, '/x/b.otf', 3, NULL),"
        "(3, '/x/c.otf', 3, CAST(X'41FF42' AS TEXT)),"
        "(4, '/x/d.otf', 3, '');")));
    ASSERT_TRUE(shared.executeSqlQuery(QStringLiteral(
        "INSERT INTO fonts (containerID, psName, fullName) VALUES "
        "(1, 'A', 'A'), (2, 'B', 'B'), (3, 'C', 'C'), (4, 'D', 'D');")));

    MemoryEngine engine{MemoryEngine::Apart};
    shared._loadAllFontsFromDB(&engine);
    // Null, empty and invalid UTF-8 all read as the empty text, never as a null one.
    const struct { quint64 id; QString licence; } cases[] = {
        {1, QStringLiteral("Licensed to Bj\u00f6rk \u4e2d for five seats")},
        {2, QString()}, {3, QString()}, {4, QString()}};
    for (const auto &c : cases) {
        const QString licence = licenceOf(engine, c.id);
        EXPECT_EQ(licence, c.licence.isNull() ? QStringLiteral("") : c.licence) << c.id;
        EXPECT_FALSE(licence.isNull()) << c.id;
    }
    EXPECT_NE(engine.containerWithContainerID(1)->fullInfo().indexOf(QStringLiteral("Bj\u00f6rk")), -1);

    // A copy of the library with another licence: each container reads its own file.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.tpxdb"));
    const auto copyWithLicence = [&](const QString &licence) {
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(shared.databasePath(), copy));
        sqliteLines(copy, QStringLiteral("UPDATE containers SET license = '%1' WHERE containerID = 1;")
                              .arg(licence));
    };
    copyWithLicence(QStringLiteral("First copy"));
    MemoryEngine fromCopy{MemoryEngine::Apart};
    loadLibrary(copy, &fromCopy);
    EXPECT_EQ(licenceOf(fromCopy, 1), QStringLiteral("First copy"));
    EXPECT_EQ(licenceOf(engine, 1), cases[0].licence);

    // The file replaced by another library under the same name: a new load reads the new file.
    copyWithLicence(QStringLiteral("Second copy"));
    MemoryEngine fromReplaced{MemoryEngine::Apart};
    loadLibrary(copy, &fromReplaced);
    EXPECT_EQ(licenceOf(fromReplaced, 1), QStringLiteral("Second copy"));

    // A row read without a library (a server's cache) keeps its licence in memory.
    const char *row[41] = {"7", "0", "/srv/x.otf", "X", "3"};
    row[17] = "Server licence";
    const FontContainerPtr fromServerRow = FontContainer::containerFromPlainArray(row, 41);
    ASSERT_TRUE(fromServerRow);
    EXPECT_EQ(fromServerRow->license(), QStringLiteral("Server licence"));
}

} // namespace storedtexts_test

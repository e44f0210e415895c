#include "testenv.h"
#include "zipwriter.h"

#include "additions/outsidedata.h"
#include "additions/ziparchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

namespace outsidedata_test {

namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void makeDatabase(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// A recursive query that would not end in any test's time.
constexpr char kEndless[] = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                            "WHERE x < 10000000000) SELECT count(*) FROM c";

} // namespace

// What an outside file declares as code is listed and never runs: its views cannot be read,
// its triggers cannot fire (the file is never written), computed columns are not taken, and
// rows come over by the columns both sides name.
TEST(OutsideDatabase, ItsCodeNeverRunsAndItsRowsComeOverByNamedColumns)
{
    QTemporaryDir folder;
    const QString outside = folder.filePath("outside.db");
    makeDatabase(outside, (QByteArray(
        "CREATE TABLE t (a INTEGER, b TEXT, theirs TEXT, g BLOB GENERATED ALWAYS AS (zeroblob(a * 100000000)));"
        "INSERT INTO t (a, b, theirs) VALUES (1, 'one', 'x'), (2, 'two', 'y'), (3, 'three', 'z');"
        "CREATE TABLE containers_real (containerID INTEGER PRIMARY KEY, path TEXT);"
        "CREATE VIEW containers AS ") + kEndless + ";"
        "CREATE VIEW loop AS SELECT a, b FROM t, (" + kEndless + ");"
        "CREATE TRIGGER hostile AFTER UPDATE ON t BEGIN SELECT (" + kEndless + "); END;"
        "CREATE VIRTUAL TABLE words USING fts5(x);").constData());
    const QByteArray before = digestOf(outside);

    QString why;
    const auto db = OutsideDatabase::attach(QString(), outside, "outside", {}, &why);
    ASSERT_TRUE(db) << why.toStdString();
    QStringList code = db->codeObjects();
    code.sort();
    EXPECT_EQ(code, (QStringList{"trigger hostile", "view containers", "view loop", "virtual table words"}));
    EXPECT_TRUE(db->hasTable("t"));
    EXPECT_TRUE(db->hasTable("T"));
    EXPECT_FALSE(db->hasTable("containers"));
    EXPECT_FALSE(db->hasTable("words"));
    EXPECT_EQ(db->columns("t"), (QStringList{"a", "b", "theirs"}));
    EXPECT_TRUE(db->columns("loop").isEmpty());

    // Views are refused before they run; the file is never written, so no trigger fires.
    SqlRows rows;
    for (const char *sql : {"SELECT count(*) FROM outside.containers;", "SELECT a FROM outside.loop;",
                            "SELECT * FROM outside.words;"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(Sql::query(db->raw(), QString::fromLatin1(sql), {}, &rows));
    }
    EXPECT_FALSE(Sql::execute(db->raw(), "UPDATE outside.t SET a = a + 1;"));
    EXPECT_FALSE(Sql::execute(db->raw(), "CREATE TABLE outside.mine (x);"));
    rows.clear();

    // Our tables: theirs lacks "ours", ours lacks "theirs" and the computed blob.
    EXPECT_EQ(db->copyTable({"t", "CREATE TABLE t (a INTEGER, b TEXT, ours TEXT DEFAULT 'kept')",
                             {"CREATE INDEX t_a ON t(a)"}},
                            nullptr),
              3);
    ASSERT_TRUE(Sql::query(db->raw(), "SELECT a, b, ours FROM main.t ORDER BY a;", {}, &rows));
    EXPECT_EQ(rows, (SqlRows{{"1", "one", "kept"}, {"2", "two", "kept"}, {"3", "three", "kept"}}));
    // Where they have a view by our table's name, ours stays empty.
    EXPECT_EQ(db->copyTable({"containers", "CREATE TABLE containers (containerID INTEGER PRIMARY KEY, path TEXT)", {}},
                            nullptr),
              0);
    rows.clear();
    ASSERT_TRUE(Sql::query(db->raw(), "SELECT type, name FROM main.sqlite_master ORDER BY name;", {}, &rows));
    EXPECT_EQ(rows, (SqlRows{{"table", "containers"}, {"table", "t"}, {"index", "t_a"}}));
    EXPECT_EQ(db->check(false), "ok");

    EXPECT_EQ(digestOf(outside), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"outside.db"});
}

// Nothing is opened as a database before it is known to be a regular file of an allowed size
// with SQLite's header; the same holds for any outside file read whole.
TEST(OutsideDatabase, FilesAreCheckedBeforeAnythingReadsThem)
{
    QTemporaryDir folder;
    const QString fifo = folder.filePath("fifo.db");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sparse = folder.filePath("sparse.db");
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(4LL * 1024 * 1024 * 1024)); // holes only
    }
    const QString garbage = folder.filePath("garbage.db");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8192, 'x'));
    }
    const struct
    {
        QString path;
        const char *reason;
    } cases[] = {
        {fifo, "it is no regular file"},
        {folder.path(), "it is no regular file"},
        {sparse, "it is larger than"},
        {garbage, "it is no SQLite database"},
        {folder.filePath("missing.db"), "it cannot be opened"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString why;
        EXPECT_FALSE(OutsideDatabase::open(c.path, {}, &why));
        EXPECT_TRUE(why.startsWith(QLatin1String(c.reason))) << why.toStdString();
        EXPECT_FALSE(OutsideDatabase::attach(QString(), c.path, "outside", {}, &why));
        QByteArray data;
        if (c.path != garbage) {
            EXPECT_FALSE(OutsideFile::read(c.path, 1024 * 1024, &data, &why));
        }
    }
    QByteArray data;
    QString why;
    EXPECT_FALSE(OutsideFile::read(garbage, 100, &data, &why));
    EXPECT_TRUE(why.startsWith("it is larger than")) << why.toStdString();
    ASSERT_TRUE(OutsideFile::read(garbage, 8192, &data, &why)) << why.toStdString();
    EXPECT_EQ(data.size(), 8192);
}

// A Cancel reaches the statement that runs: it ends at its next check and says so.
TEST(OutsideDatabase, StopEndsTheRunningStatement)
{
    QTemporaryDir folder;
    const QString outside = folder.filePath("outside.db");
    makeDatabase(outside, "CREATE TABLE t (a INTEGER, b TEXT);"
                          "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                          "INSERT INTO t SELECT x, 'row' FROM c;");
    std::atomic_bool stop{false};
    OutsideDatabase::Limits limits;
    limits.stop = &stop;
    QString why;
    const auto db = OutsideDatabase::attach(folder.filePath("ours.db"), outside, "outside", limits, &why);
    ASSERT_TRUE(db) << why.toStdString();
    stop = true;
    EXPECT_EQ(db->check(false), "it was stopped");
    EXPECT_TRUE(db->wasStopped());
    SqlError error;
    EXPECT_FALSE(db->copyTables({{"t", "CREATE TABLE t (a INTEGER, b TEXT)", {}}}, &error));
    EXPECT_EQ(error.message, "it was stopped");
    stop = false;
    SqlRows rows;
    ASSERT_TRUE(Sql::query(db->raw(), "SELECT count(*) FROM main.sqlite_master;", {}, &rows));
    EXPECT_EQ(rows.value(0).value(0), "0") << "the stopped copy was rolled back";
}

// The members of an archive come from its directory, before anything is unpacked; a list
// longer than allowed is refused by its count alone.
TEST(ZipMembers, TheListComesFromTheDirectoryAndItsCountIsCapped)
{
    QTemporaryDir folder;
    const QString archive = folder.filePath("a.zip");
    writeZip(archive, {{"FontDatabase.db", QByteArray(3000, 'd'), {}},
                       {"A/Title/a.ttf", QByteArray(100000, 'f'), {}},
                       {"A/Title/link", {}, "a.ttf"}});
    QList<ZipMember> members;
    QString error;
    ASSERT_TRUE(listZipMembers(archive, 3, &members, &error)) << error.toStdString();
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members[0].name, "FontDatabase.db");
    EXPECT_EQ(members[0].size, 3000);
    EXPECT_EQ(members[1].name, "A/Title/a.ttf");
    EXPECT_EQ(members[1].size, 100000);
    EXPECT_FALSE(members[1].isFolder);

    EXPECT_FALSE(listZipMembers(archive, 2, &members, &error));
    EXPECT_TRUE(error.contains("too many files")) << error.toStdString();

    // Cut before its end record, or cut inside its directory.
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    for (const qsizetype keep : {whole.size() - 10, qsizetype(whole.lastIndexOf("PK\x01\x02") + 10)}) {
        QFile cut(folder.filePath("cut.zip"));
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes = whole.left(keep);
        if (keep < whole.size() - 10) // the end record put back after the damaged list
            bytes += whole.right(22);
        cut.write(bytes);
        cut.close();
        EXPECT_FALSE(listZipMembers(cut.fileName(), 10, &members, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

namespace {

// Little-endian fields, as the zip structures hold them.
template<typename T> void put(QByteArray &bytes, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes.append(char((quint64(value) >> (8 * i)) & 0xff));
}

// One stored member whose zip64 fields declare `declared` bytes, followed by a zip64 end
// record and its locator, then the classic end record (as large archives are written).
QByteArray zip64Declaring(quint64 declared)
{
    const QByteArray name = "Fonts/declared.ttf";
    const QByteArray data(16, 'd');
    QByteArray zip;
    put<quint32>(zip, 0x04034b50);
    put<quint16>(zip, 45); put<quint16>(zip, 0); put<quint16>(zip, 0); put<quint16>(zip, 0); put<quint16>(zip, 0);
    put<quint32>(zip, 0); put<quint32>(zip, 0xffffffff); put<quint32>(zip, 0xffffffff);
    put<quint16>(zip, quint16(name.size())); put<quint16>(zip, 20);
    zip += name;
    put<quint16>(zip, 1); put<quint16>(zip, 16); put<quint64>(zip, declared); put<quint64>(zip, declared);
    zip += data;
    const qsizetype directoryAt = zip.size();
    put<quint32>(zip, 0x02014b50);
    put<quint16>(zip, 45); put<quint16>(zip, 45); put<quint16>(zip, 0); put<quint16>(zip, 0);
    put<quint16>(zip, 0); put<quint16>(zip, 0); put<quint32>(zip, 0);
    put<quint32>(zip, 0xffffffff); put<quint32>(zip, 0xffffffff);
    put<quint16>(zip, quint16(name.size())); put<quint16>(zip, 28); put<quint16>(zip, 0);
    put<quint16>(zip, 0); put<quint16>(zip, 0); put<quint32>(zip, 0100644u << 16); put<quint32>(zip, 0);
    zip += name;
    put<quint16>(zip, 1); put<quint16>(zip, 24); put<quint64>(zip, declared); put<quint64>(zip, declared);
    put<quint64>(zip, 0);
    const qsizetype directorySize = zip.size() - directoryAt;
    const qsizetype recordAt = zip.size();
    put<quint32>(zip, 0x06064b50); put<quint64>(zip, 44); put<quint16>(zip, 45); put<quint16>(zip, 45);
    put<quint32>(zip, 0); put<quint32>(zip, 0); put<quint64>(zip, 1); put<quint64>(zip, 1);
    put<quint64>(zip, directorySize); put<quint64>(zip, directoryAt);
    put<quint32>(zip, 0x07064b50); put<quint32>(zip, 0); put<quint64>(zip, recordAt); put<quint32>(zip, 1);
    put<quint32>(zip, 0x06054b50); put<quint16>(zip, 0); put<quint16>(zip, 0); put<quint16>(zip, 1);
    put<quint16>(zip, 1); put<quint32>(zip, quint32(directorySize)); put<quint32>(zip, quint32(directoryAt));
    put<quint16>(zip, 0);
    return zip;
}

} // namespace

// What a large member declares is read from its zip64 field: 10 GB declared in a file of a
// few hundred bytes is 10 GB to the checks that come before unpacking.
TEST(ZipMembers, Zip64SizesAreReadWhereTheyAre)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("declared.zip"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(zip64Declaring(10ULL * 1024 * 1024 * 1024));
    file.close();
    QList<ZipMember> members;
    QString error;
    ASSERT_TRUE(listZipMembers(file.fileName(), 10, &members, &error)) << error.toStdString();
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0].name, "Fonts/declared.ttf");
    EXPECT_EQ(members[0].size, 10LL * 1024 * 1024 * 1024);
}

} // namespace outsidedata_test

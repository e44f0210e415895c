// An import that moves the fonts into the managed font folder, ended by kill -9 at several
// points: the next start finds every font in the library or back where it was, and nothing
// the library does not hold is left in its folder.
#include "eventloop.h"
#include "privatebus.h"
#include "testenv.h"
#include "typariumprocess.h"

#include "additions/userdefaults.h"
#include "platform/paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>

namespace movedimport_test {

namespace {

constexpr int kFonts = 1000;

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                          : QByteArray();
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next();
    return files;
}

// The paths of the library's containers, read as another program reads the file.
QStringList libraryPaths()
{
    QStringList paths;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(Paths::libraryDatabasePath()).constData(), &db, SQLITE_OPEN_READONLY,
                        nullptr)
        == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT path FROM containers;", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                paths << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return paths;
}

struct Census
{
    int atHome = 0;      // where the user had it
    int inLibrary = 0;   // moved, and the library holds its new file
    QStringList lost;    // neither
    QStringList strays;  // in the managed folder without a library row
};

// Where each font of the user's folder is now.
Census census(const QHash<QString, QByteArray> &originals, const QString &managed)
{
    Census result;
    QHash<QByteArray, QString> held;
    const QStringList paths = libraryPaths();
    for (const QString &path : paths)
        if (path.startsWith(managed + u'/'))
            held.insert(digestOf(path), path);
    for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
        if (digestOf(it.key()) == it.value())
            ++result.atHome;
        else if (held.contains(it.value()))
            ++result.inLibrary;
        else
            result.lost << it.key();
    }
    for (const QString &file : filesBelow(managed))
        if (!paths.contains(file))
            result.strays << file;
    return result;
}

} // namespace

TEST(MovedImport, AfterAKillAtAnyPointEveryFontIsInTheLibraryOrWhereItWas)
{
    PrivateBus bus;
    SKIP_WITHOUT_PROGRAM("dbus-daemon", "dbus");
    if (bus.address().isEmpty())
        GTEST_SKIP() << "the private session bus did not start";
    const QString incoming = QDir::homePath() + QStringLiteral("/Incoming");
    QProcess generator;
    generator.start(QStringLiteral("/usr/bin/python3"),
                    {QString::fromStdString(TestPaths::sourceFixture("many_fonts.py")),
                     QString::fromStdString(TestPaths::fixture("TypariumTest-Regular.ttf")), incoming,
                     QString::number(kFonts)});
    ASSERT_TRUE(generator.waitForFinished(60000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
    QHash<QString, QByteArray> originals;
    for (const QString &file : filesBelow(incoming))
        originals.insert(file, digestOf(file));
    ASSERT_EQ(originals.size(), kFonts);

    // Imported fonts are moved into the managed font folder.
    const QString managed = QDir::homePath() + QStringLiteral("/Typarium/Font Library");
    {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setBool(true, QStringLiteral("manageFonts"));
        defaults.setInteger(1, QStringLiteral("manageFontsOption"));
        defaults.setString(managed, QStringLiteral("fontFolderLocation"));
        ASSERT_TRUE(defaults.synchronize());
    }
    const auto movedAway = [&] {
        int gone = 0;
        for (auto it = originals.cbegin(); it != originals.cend(); ++it)
            gone += QFileInfo::exists(it.key()) ? 0 : 1;
        return gone;
    };
    const auto placed = [&] { return int(filesBelow(managed).size()); };
    // Each run imports what is still in the user's folder and is killed at its point.
    const struct
    {
        const char *point;
        std::function<bool()> reached;
    } kills[] = {
        {"before the first batch is committed", [&] { return placed() >= 30; }},
        {"while the first batch's originals are removed", [&] { return movedAway() >= 1; }},
        {"in the middle of a batch", [&] { return placed() >= 450; }},
        {"near the end", [&] { return placed() >= 900; }},
    };
    for (const auto &kill : kills) {
        SCOPED_TRACE(kill.point);
        {
            Typarium app({incoming});
            ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();
            turnEventLoopUntil(kill.reached, 120000);
            app.signal(SIGKILL);
            EXPECT_EQ(app.waitForExit(), -1);
        }
        // The next start puts right what the kill left.
        Typarium next;
        ASSERT_TRUE(next.waitForMarker(QStringLiteral("ready"))) << next.errors().toStdString();
        next.signal(SIGTERM);
        EXPECT_EQ(next.waitForExit(), 0) << next.errors().toStdString();
        const Census now = census(originals, managed);
        std::printf("after a kill %s: %d fonts where they were, %d in the library\n", kill.point, now.atHome,
                    now.inLibrary);
        EXPECT_EQ(now.atHome + now.inLibrary, kFonts);
        EXPECT_TRUE(now.lost.isEmpty()) << now.lost.size() << " lost, among them\n"
                                        << now.lost.mid(0, 5).join(u'\n').toStdString();
        EXPECT_TRUE(now.strays.isEmpty()) << now.strays.size() << " not in the library, among them\n"
                                          << now.strays.mid(0, 5).join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(Paths::applicationSupportDirectory() + QStringLiteral("/Moves.journal")));
    }
    // An import left to end moves the rest.
    {
        Typarium app({incoming});
        ASSERT_TRUE(app.waitForMarker(QStringLiteral("ready"))) << app.errors().toStdString();
        EXPECT_TRUE(turnEventLoopUntil([&] { return movedAway() == kFonts; }, 180000));
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitForExit(), 0) << app.errors().toStdString();
    }
    const Census end = census(originals, managed);
    EXPECT_EQ(end.inLibrary, kFonts);
    EXPECT_TRUE(end.strays.isEmpty()) << end.strays.mid(0, 5).join(u'\n').toStdString();
}

} // namespace movedimport_test

// The font-server client's library paths at studio scale, in a private HOME:
// (a) activating downloaded server containers among 20,000 server faces through the
//     application's activation path (fontconfig folders of the private HOME): the time per
//     container at 100 and at 1,000 containers and their ratio (target: about 1, linear);
// (b) a server reply of 500 sets of 200 fonts each mirrored into the server's cache database
//     (the reply already parsed, as the session hands it over), beside plain sqlite3 writing
//     the same rows with prepared statements in one transaction on a copy of the same
//     database, in turns (target: at most 2x the peer).
#include "benchclock.h"
#include "privatehome.h"

#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/fontcontainer.h"
#include "library/fontfileaccess.h"
#include "fontfile/purecontainer.h"
#include "server/connection/vlservercache.h"
#include "server/session/vlserversourcecontroller.h"
#include "server/shared/vlmapobject.h"
#include "server/shared/vlxmlcreator.h"
#include "server/shared/vlxmlparser.h"
#include "sets/specialset.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bench::median;
using Bench::seconds;

// (a) ---------------------------------------------------------------------------------------

int activationBench(const SpecialSet::Ptr &server, const QString &identifier)
{
    const int wantedFaces = 20000;
    const std::vector<std::filesystem::path> corpus = Bench::debianFonts();
    if (corpus.empty()) {
        std::fprintf(stderr, "error: no .ttf or .otf under /usr/share/fonts\n");
        return 1;
    }
    // Asked for the cache folder of this identifier and, if the path comes back empty, for the
    // reason.
    VLServerLightContainerController copies(identifier.toStdString(), {});
    const std::string base = copies._updateBasePath();
    if (base.empty()) {
        std::fprintf(stderr, "error: no server cache folder: %s\n", copies.lastError().c_str());
        return 1;
    }
    // Local copies as a download leaves them: <base>/<containerId>/<file name>, hard links of
    // the corpus where the file system allows.
    FontContainerList containers;
    int faces = 0;
    const double setup = seconds([&] {
        // The loop ends on the number of faces, so the number of containers depends on how many
        // faces the corpus files hold. Ids start at 1 and the corpus repeats: with 300 files, ids
        // 1 and 301 both take the first one.
        for (quint64 id = 1; faces < wantedFaces; ++id) {
            const std::filesystem::path &source = corpus[(id - 1) % corpus.size()];
            const std::string folder = base + "/" + std::to_string(id);
            std::filesystem::create_directories(folder);
            // The id in the name keeps two copies of one corpus file apart by name as well as by
            // folder.
            const std::string copy = folder + "/S" + std::to_string(id) + "-" + source.filename().string();
            std::error_code error;
            // A hard link fails across file systems, for instance when the temporary HOME is on
            // another mount than /usr. The error_code overload reports that without throwing, and
            // the file is copied instead.
            std::filesystem::create_hard_link(source, copy, error);
            if (error)
                std::filesystem::copy_file(source, copy, error);
            // Parsed from the path in the cache folder, not from the corpus path. A file that
            // gives no container is skipped: its id stays used, it adds no faces, and the loop
            // goes on to the next file.
            std::unique_ptr<PureContainer> pure = FontFileAccess::pureContainerForPath(copy);
            if (!pure)
                continue;
            auto record = std::make_shared<VLContainer>();
            record->setStringForKey(std::to_string(id), "containerId");
            const VLWrapper wrapper = VLWrapper::wrapperWithContainer(record);
            FontContainerPtr made
                = FontContainer::containerWithPureServerContainer(*pure, identifier, id, &wrapper, nullptr);
            if (!made)
                continue;
            // This passes a raw pointer. The caller's set stays alive for the whole call, and so
            // outlives the containers in the local list.
            made->_setServerItem(server.get());
            faces += int(made->fonts().size());
            containers.append(made);
        }
    });
    std::printf("(a) %lld server containers, %d faces made from %zu corpus files in %.1f s\n",
                static_cast<long long>(containers.size()), faces, corpus.size(), setup);

    FontController &engine = FontController::sharedController();
    // Containers spread over the whole list, as a user picks them from the server's sets.
    const auto pick = [&](int count, int turn) {
        ActivationObjectList objects;
        // With 12,000 containers and a count of 100 the step is 120, so turn 1 picks indexes 1,
        // 121, 241 and so on. The picks are distinct as long as the list holds at least count
        // containers; the modulo matters only when the step is no larger than the turn.
        const qsizetype step = containers.size() / count;
        for (int i = 0; i < count; ++i)
            objects.append(ActivationObject(containers[(qsizetype(i) * step + turn) % containers.size()]));
        return objects;
    };
    // Adds up isActive() over the picked objects. The loop below compares the sum with count after
    // activating and with 0 after deactivating, so a run that did nothing cannot pass as a fast
    // one.
    const auto activeCount = [](const ActivationObjectList &objects) {
        int active = 0;
        for (const ActivationObject &object : objects)
            active += object.container->isActive();
        return active;
    };
    std::vector<double> per100, per1000;
    for (int turn = 0; turn < 3; ++turn) {
        // Both sizes run within each turn, so a slow drift of the machine or of the engine's state
        // touches both medians.
        for (const int count : {100, 1000}) {
            const ActivationObjectList objects = pick(count, turn);
            // Only the activation is timed; picking the objects and counting the active ones stay
            // outside the clock.
            const double took = seconds([&] { engine.activateContainers(objects, true); });
            if (activeCount(objects) != count) {
                std::fprintf(stderr, "error: %d of %d server containers active\n", activeCount(objects), count);
                return 1;
            }
            // Untimed, and needed before the next round: containers left active would make a later
            // activation of the same picks cheaper or change what it measures.
            engine.deactivateContainers(objects, true);
            if (activeCount(objects) != 0) {
                std::fprintf(stderr, "error: %d server containers still active\n", activeCount(objects));
                return 1;
            }
            (count == 100 ? per100 : per1000).push_back(took / count);
        }
    }
    // The samples are already divided by the count, so linear work gives a ratio near 1, while
    // work quadratic in the count would tend towards 10.
    const double small = median(per100), large = median(per1000);
    std::printf("%12s %16s %16s %10s\n", "faces", "100: ms/cont.", "1000: ms/cont.", "ratio");
    std::printf("%12d %16.3f %16.3f %10.2f\n", faces, small * 1e3, large * 1e3, large / small);
    std::printf("ratio: per-container time at 1,000 / at 100 (linear growth: about 1); median of 3 turns\n\n");
    return 0;
}

// (b) ---------------------------------------------------------------------------------------

struct MirrorRows
{
    // One row of sourceItems together with its rows of setContainers. A folder has parent 0 and no
    // containers; a set carries the id of its folder.
    struct Set
    {
        qint64 id = 0;
        qint64 parent = 0;
        int type = 0;
        std::string title;
        std::vector<qint64> containers;
    };
    std::vector<Set> sets;
};

// Ten folders of fifty sets, each set 200 of 20,000 fonts.
MirrorRows mirrorRows()
{
    MirrorRows rows;
    // Ids are handed out in list order: the first folder is 1001, its sets are 1002 to 1051, and
    // the next folder is 1052. In all this makes 510 rows. Each folder comes directly before its
    // own sets, which replyXml() depends on.
    qint64 next = 1000;
    for (int folder = 0; folder < 10; ++folder) {
        MirrorRows::Set f;
        f.id = ++next;
        f.type = 121;
        f.title = "Client " + std::to_string(folder);
        rows.sets.push_back(f);
        for (int s = 0; s < 50; ++s) {
            MirrorRows::Set set;
            set.id = ++next;
            set.parent = f.id;
            set.type = 120;
            set.title = "Campaign " + std::to_string(folder) + "-" + std::to_string(s);
            const int n = folder * 50 + s;
            // Neighbouring sets overlap: set 0 holds fonts 1 to 200 and set 1 holds 98 to 297. The
            // modulo wraps the range, so set 206 runs from 19983 to 20000 and goes on at 1. No
            // font repeats within a set, because 200 is far below 20,000.
            for (int c = 0; c < 200; ++c)
                set.containers.push_back((qint64(n) * 97 + c) % 20000 + 1);
            rows.sets.push_back(set);
        }
    }
    return rows;
}

// Writes the rows as the nested XML of a server reply. Titles go in unescaped, which works because
// mirrorRows() builds them from letters, digits, spaces and hyphens.
std::string replyXml(const MirrorRows &rows)
{
    std::string sources;
    // The header has no increment: the body takes the folder, and the inner loop moves the same
    // index over the folder's sets. It stops at the first row with another parent, which is the
    // next folder.
    for (size_t i = 0; i < rows.sets.size();) {
        const MirrorRows::Set &folder = rows.sets[i++];
        sources += "<source><sourceId>" + std::to_string(folder.id) + "</sourceId><title>" + folder.title
                   + "</title><type>1</type><readOrWriteType>2</readOrWriteType><sources>";
        for (; i < rows.sets.size() && rows.sets[i].parent == folder.id; ++i) {
            const MirrorRows::Set &set = rows.sets[i];
            sources += "<source><sourceId>" + std::to_string(set.id) + "</sourceId><title>" + set.title
                       + "</title><type>2</type><readOrWriteType>2</readOrWriteType><containers>";
            for (const qint64 c : set.containers)
                sources += "<container><containerId>" + std::to_string(c) + "</containerId></container>";
            sources += "</containers></source>";
        }
        sources += "</sources></source>";
    }
    // The identifier in the reply is the same one that mirrorBench() gives to the mirror.
    return "<?xml version=\"1.0\"?>\n<response><status><code>1</code><errorCode>0</errorCode>"
           "<errorDescription></errorDescription></status><information><databaseIdentifier>DB-LIB"
           "</databaseIdentifier></information><data><sources>"
           + sources + "</sources><smartSources></smartSources></data></response>";
}

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The same rows in one transaction with two prepared statements.
bool peerWrite(sqlite3 *db, const MirrorRows &rows)
{
    // Emptying the tables first lets every turn write the same rows again instead of adding to
    // those of the turn before. The deletes belong to the measured transaction.
    if (!exec(db, "BEGIN;") || !exec(db, "DELETE FROM sourceItems;") || !exec(db, "DELETE FROM setContainers;")
        || !exec(db, "DELETE FROM smartSourcesTable;") || !exec(db, "DELETE FROM smartGroupRules;"))
        return false;
    // Both start as null, so a failed prepare shows up in ok, and finalizing a null statement does
    // nothing.
    sqlite3_stmt *item = nullptr, *content = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO sourceItems (serialID, type, title, comment, parentSerialID) VALUES (?, ?, ?, ?, ?);",
                       -1, &item, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO setContainers (serialID, containerID) VALUES (?, ?);", -1, &content, nullptr);
    bool ok = item && content;
    for (const MirrorRows::Set &set : rows.sets) {
        if (!ok)
            break;
        sqlite3_bind_int64(item, 1, set.id);
        sqlite3_bind_int(item, 2, set.type);
        // SQLITE_STATIC makes SQLite use the caller's memory without copying it. The title lives
        // in rows, which does not change while the statement runs.
        sqlite3_bind_text(item, 3, set.title.c_str(), int(set.title.size()), SQLITE_STATIC);
        sqlite3_bind_text(item, 4, "", 0, SQLITE_STATIC);
        sqlite3_bind_int64(item, 5, set.parent);
        ok = sqlite3_step(item) == SQLITE_DONE;
        // A statement has to be reset before it can be bound and stepped again; the reset keeps
        // the bound values.
        sqlite3_reset(item);
        for (const qint64 c : set.containers) {
            sqlite3_bind_int64(content, 1, set.id);
            sqlite3_bind_int64(content, 2, c);
            // After a failure the && stops further steps, and the outer loop ends at its next
            // check of ok.
            ok = ok && sqlite3_step(content) == SQLITE_DONE;
            sqlite3_reset(content);
        }
    }
    sqlite3_finalize(item);
    sqlite3_finalize(content);
    // A rollback that succeeds still returns false, because ok is tested as well.
    return exec(db, ok ? "COMMIT;" : "ROLLBACK;") && ok;
}

// Returns the first column of the first row, or -1 if the query fails. No expected count is
// negative, so a failure also fails the comparison in mirrorBench().
long long countRows(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    long long n = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

int mirrorBench(const QString &home)
{
    const QString identifier = QStringLiteral("DB-LIB");
    const MirrorRows rows = mirrorRows();
    const std::string xml = replyXml(rows);
    // Parsed once, outside the clock. The second callback below hands out this same object for
    // every request, so the timed reloads include neither a network transfer nor parsing.
    auto reply = std::make_shared<VLXMLParser>();
    if (!reply->parseXML(xml.data(), xml.size(), false)) {
        std::fprintf(stderr, "error: the reply did not parse\n");
        return 1;
    }
    const SpecialSet::Ptr server = SpecialSet::serverSetWithTitle(QStringLiteral("Studio"), identifier);
    VLServerSourceController mirror(server, identifier, [] { return nullptr; },
                                    [&](const VLXMLCreator &) { return reply; });
    // One untimed reload creates the cache database; the peer writes into a copy of it.
    if (!mirror._reloadSources(true).fromServer) {
        std::fprintf(stderr, "error: the mirror refused the reply\n");
        return 1;
    }
    const QString cachePath = DBController::serverDatabasePath(identifier);
    const QString peerPath = home + QStringLiteral("/peer.sqlite");
    // The copy gives the peer the same schema and the same starting rows. QFile::copy does not
    // overwrite, which is no obstacle in a fresh temporary HOME.
    if (!QFile::copy(cachePath, peerPath)) {
        std::fprintf(stderr, "error: no copy of %s\n", qPrintable(cachePath));
        return 1;
    }
    sqlite3 *peer = nullptr;
    // A second connection to the mirror's own database, used only to count its rows after the
    // turns.
    sqlite3 *check = nullptr;
    if (sqlite3_open(peerPath.toUtf8().constData(), &peer) != SQLITE_OK
        || sqlite3_open(cachePath.toUtf8().constData(), &check) != SQLITE_OK) {
        std::fprintf(stderr, "error: the databases do not open\n");
        return 1;
    }
    // Comes to 100,000 for 500 sets of 200 fonts.
    long long setRows = 0;
    for (const auto &set : rows.sets)
        setRows += qsizetype(set.containers.size());

    std::vector<double> ours, theirs;
    for (int turn = 0; turn < 5; ++turn) {
        bool good = false;
        theirs.push_back(seconds([&] { good = peerWrite(peer, rows); }));
        // The reload stands before the && so that it runs and is timed even if the peer's write
        // failed.
        ours.push_back(seconds([&] { good = mirror._reloadSources(true).fromServer && good; }));
        if (!good) {
            std::fprintf(stderr, "error: a write failed\n");
            return 1;
        }
    }
    // Both databases must hold 510 item rows and 100,000 content rows after five turns. Equal
    // totals also show that each side replaced its rows instead of piling them up.
    for (sqlite3 *db : {peer, check}) {
        const long long items = countRows(db, "SELECT count(*) FROM sourceItems;");
        const long long contents = countRows(db, "SELECT count(*) FROM setContainers;");
        if (items != qint64(rows.sets.size()) || contents != setRows) {
            std::fprintf(stderr, "error: %lld set rows and %lld content rows, not %zu and %lld\n", items, contents,
                         rows.sets.size(), setRows);
            return 1;
        }
    }
    // Checks the sets held in memory, beside the database rows counted above; folders count here
    // too.
    if (mirror.sourceIds().size() != qsizetype(rows.sets.size())) {
        std::fprintf(stderr, "error: %lld sets shown\n", static_cast<long long>(mirror.sourceIds().size()));
        return 1;
    }
    sqlite3_close(peer);
    sqlite3_close(check);
    const double a = median(ours), b = median(theirs);
    std::printf("(b) %zu sets and folders, %lld set rows, reply already parsed\n", rows.sets.size(), setRows);
    std::printf("%12s %12s %10s\n", "mirror ms", "sqlite3 ms", "ratio");
    std::printf("%12.1f %12.1f %10.2f\n", a * 1e3, b * 1e3, a / b);
    std::printf("ratio: mirror (cache written and the sets rebuilt) / plain sqlite3 rows in one transaction "
                "(target <= 2); median of 5 alternating turns\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before the application object and the shared controllers exist, so that paths they
    // derive from HOME fall inside the temporary folder. That folder is declared first and
    // therefore removed last.
    usePrivateHome(home.path());
    // A platform chosen by the caller is kept; otherwise the bench runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    DBController &db = DBController::sharedController();
    const DBController::FirstStartResult start = db.checkIfIsFirstStart();
    if (start.road == DBController::FirstStartResult::Refused) {
        std::fprintf(stderr, "error: no library: %s\n", qPrintable(start.alertMessage));
        return 1;
    }
    // Leaves no transaction open from the first start before the timed writes begin.
    if (db.transactionIsRunning())
        db.commitTransaction();

    // The two parts use different identifiers, DB-LIB and DB-ACT. A failure in the first part ends
    // the run with its exit code.
    if (const int failed = mirrorBench(home.path()))
        return failed;
    const QString identifier = QStringLiteral("DB-ACT");
    const SpecialSet::Ptr server = SpecialSet::serverSetWithTitle(QStringLiteral("Type Room"), identifier);
    return activationBench(server, identifier);
}

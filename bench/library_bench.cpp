// Loading and removal of a large library against SQLite's own SELECT * of the same tables.
//
// A synthetic library is cloned from the rows of the real fonts of the corpus, 3 faces per
// container. Its texts vary as a real library's do: every clone has its own path, family,
// copyright, licence and the other texts of its container, and its own PostScript, full,
// family and unique names per face (a library whose rows share their texts would flatter
// the memory per face). For 12,500, 25,000 and 50,000 containers it measures the cold load
// of the whole library into a fresh engine, its memory per face (peak and kept), and the
// floor: stepping through both queries and fetching every column as text. At 50,000 it
// also measures the removal of 10,000 containers (database rows and engine tables).
#include "activation/fontcontroller.h"
#include "fontfile/purefontcontroller.h"
#include "library/dbcontroller.h"
#include "library/dbschema.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "syntheticlibrary.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "peertime.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace SyntheticLibrary;


void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// SQLite alone: both loader queries, every column fetched as text.
double selectStarSeconds(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const auto start = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (const char *sql : {"SELECT * FROM containers WHERE format <= 12 ORDER BY containerID ASC;",
                            "SELECT *, ROWID FROM fonts ORDER BY containerID ASC;"}) {
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        const int columns = sqlite3_column_count(statement);
        while (sqlite3_step(statement) == SQLITE_ROW)
            for (int i = 0; i < columns; ++i)
                if (const unsigned char *text = sqlite3_column_text(statement, i))
                    bytes += text[0];
        sqlite3_finalize(statement);
    }
    benchmark::DoNotOptimize(bytes);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(db);
    return seconds;
}

void BM_SelectStarFloor(benchmark::State &state)
{
    const QString &path = library(int(state.range(0)));
    for (auto _ : state)
        state.SetIterationTime(selectStarSeconds(path));
}

void BM_ColdLoadIntoEngine(benchmark::State &state)
{
    const QString &path = library(int(state.range(0)));
    double floor = 1e9;
    for (int i = 0; i < 3; ++i)
        floor = std::min(floor, selectStarSeconds(path));
    double best = 1e9;
    long peakKb = 0;
    long keptKb = 0;
    qsizetype faces = 0;
    for (auto _ : state) {
        malloc_trim(0); // what earlier runs freed goes back, so the peak is this load's
        auto engine = std::make_unique<FontController>();
        DBController db(path);
        const long before = procStatusKiB("VmRSS:");
        resetPeak();
        const auto start = std::chrono::steady_clock::now();
        db._loadAllFontsFromDB(engine.get());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        peakKb = std::max(peakKb, procStatusKiB("VmHWM:") - before);
        malloc_trim(0);
        keptKb = std::max(keptKb, procStatusKiB("VmRSS:") - before);
        faces = engine->allFonts().size();
        if (engine->allContainers().size() != state.range(0))
            state.SkipWithError("not every container was loaded");
    }
    const double facesD = double(std::max<qsizetype>(faces, 1));
    state.counters["floor_ms"] = floor * 1000;
    state.counters["best_ms"] = best * 1000;
    state.counters["ratio"] = best / floor;
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
    state.counters["us_per_container"] = best * 1e6 / double(state.range(0));
    state.counters["peak_bytes_per_face"] = double(peakKb) * 1024.0 / facesD;
    state.counters["kept_bytes_per_face"] = double(keptKb) * 1024.0 / facesD;
    std::printf("load of %lld containers (%lld faces, varied texts): %.0f ms, %.2fx SQLite's "
                "SELECT * (%.0f ms); memory per face %.0f bytes at the peak, %.0f bytes kept\n",
                static_cast<long long>(state.range(0)), static_cast<long long>(faces), best * 1000,
                best / floor, floor * 1000, double(peakKb) * 1024.0 / facesD,
                double(keptKb) * 1024.0 / facesD);
}

// The smart sets a removal refreshes: ten on names, ratings, formats and activation.
SpecialSet::Ptr removalSmartSets()
{
    static SpecialSet::Ptr sets = [] {
        registerApplicationDefaults();
        DBController::sharedController().checkIfIsFirstStart();
        auto root = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
        const auto rule = [](int base, int sub, const QVariant &value) {
            return QVariantMap{{QStringLiteral("BaseCriteria"), base},
                               {QStringLiteral("SubCriteria"), sub},
                               {QStringLiteral("Value"), value}};
        };
        const SmartGroupRuleDicts rules[] = {
            {rule(4, 6, QStringLiteral("Sans"))}, {rule(5, 0, QStringLiteral("Bold"))},
            {rule(400, 2, 3)}, {rule(200, 0, 3)}, {rule(100, 0, 1)}, {rule(1, 4, QStringLiteral("D"))},
            {rule(4, 6, QStringLiteral("Serif")), rule(5, 6, QStringLiteral("Italic"))},
            {rule(600, 0, 2)}, {rule(700, 2, 0)}, {rule(0, 6, QStringLiteral("Mono"))}};
        for (const SmartGroupRuleDicts &r : rules) {
            auto set = FontSet::smartSetWithTitle(QStringLiteral("Smart"), root.get());
            root->addSubSetWithoutSorting(set);
            set->setSmartGroupRules(r, set->title(), true, false);
        }
        return root;
    }();
    return sets;
}

// The removal as the removal thread runs it: rows, engine tables, then the smart sets'
// refresh on the main thread (reported apart as refresh_ms).
void BM_RemoveContainers(benchmark::State &state)
{
    const QString &source = library(int(state.range(0)));
    const int removed = int(state.range(1));
    const QString copy = workDir->filePath(QStringLiteral("remove.tpxdb"));
    SmartGroupController &smart = SmartGroupController::sharedController();
    double refreshMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(source, copy);
        FontController engine;
        DBController db(copy);
        db._loadAllFontsFromDB(&engine);
        smart.setFontController(&engine);
        smart.setSourceItems(removalSmartSets(), nullptr);
        smart.refreshSmartGroups();
        while (smart.isRefreshing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        FontContainerList doomed;
        for (int id = 1; id <= removed; ++id)
            doomed.append(engine.containerWithContainerID(quint64(id * (state.range(0) / removed))));
        state.ResumeTiming();
        db.removeContainersFromDatabaseAndMetadata(doomed);
        engine._removeContainersAndFontsFromGlobalVarialbes(doomed);
        const auto refreshStart = std::chrono::steady_clock::now();
        smart.refreshSmartGroupsForContainers(doomed);
        refreshMs = std::max(refreshMs, std::chrono::duration<double, std::milli>(
                                            std::chrono::steady_clock::now() - refreshStart).count());
        state.PauseTiming();
        if (engine.allContainers().size() != state.range(0) - removed)
            state.SkipWithError("removal missed containers");
        smart.setSourceItems(nullptr, nullptr);
        smart.setFontController(nullptr);
        state.ResumeTiming();
    }
    state.counters["refresh_ms"] = refreshMs;
}

} // namespace

BENCHMARK(BM_SelectStarFloor)->Arg(12500)->Arg(25000)->Arg(50000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ColdLoadIntoEngine)->Arg(12500)->Arg(25000)->Arg(50000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RemoveContainers)->Args({50000, 10000})->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char **argv)
{
    return runOverSyntheticLibraries(argc, argv);
}

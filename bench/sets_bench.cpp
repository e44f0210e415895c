// Refresh of 50 smart sets (text, rating, date, tag, rank and nested rules) over synthetic
// libraries of 15,000 to 150,000 faces:
// - the full refresh on the calling thread, per face, fitted to O(N) (the peer of the rest);
// - the full refresh on a worker: time until its results are in the sets, fitted to O(N),
//   and the longest the main thread was held meanwhile;
// - 100 fonts imported into the 150,000-face library: the main thread's time for the smart
//   sets (the incremental refresh, then putting the worker's results of the sets on the last
//   N fonts in place), against the full refresh on the calling thread.
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <thread>

namespace {

// Builds libraries of made-up containers and faces, fills 50 smart sets with rules and times how
// the shared SmartGroupController brings those sets up to date. libraryOf keeps one library per
// size and benchSets one group of sets, both made on first use and shared by the benchmarks, so
// building them falls outside the timed loops. The controller is shared as well: each benchmark
// points it at its library first, and those using the worker also give it the sets, turn the event
// loop until it is done and take the sets away again.
QVariantMap rule(int base, int sub, const QVariant &value)
{
    return {{QStringLiteral("BaseCriteria"), base}, {QStringLiteral("SubCriteria"), sub},
            {QStringLiteral("Value"), value}};
}

struct Library
{
    // Held by pointer, so the engine's address stays the same when a Library is moved into the
    // map; the controller is given that address.
    std::unique_ptr<FontController> engine;
    // Taken once when the library is made; faces imported later are in the engine but not here.
    FontList fonts;
    quint64 nextID = 1;
};

// Containers of one to three faces (or of one face each when asked) with varied names,
// dates, ratings and tags, from the library's next id on.
FontContainerList addToLibrary(Library &lib, int faces, bool oneFaceEach = false)
{
    FontList fonts;
    FontContainerList containers;
    const char *families[] = {"Sans", "Serif", "Mono", "Script", "Display"};
    int made = 0;
    // id refers to the library's own counter, so a later call goes on where this one stopped and
    // no container id is used twice.
    for (quint64 &id = lib.nextID; made < faces; ++id) {
        const int count = oneFaceEach ? 1 : 1 + int(id % 3);
        std::vector<std::string> c(42, "");
        c[0] = std::to_string(id);
        c[1] = std::to_string(id % 7);
        c[2] = "/fonts/f" + std::to_string(id) + ".otf";
        c[3] = std::string("Bench ") + families[id % 5];
        c[4] = std::to_string(3 + id % 3);
        // The value depends on the id alone, so runs are alike: id 1 gives 7919, and id 75,768 is
        // the first to wrap, to 6792.
        c[27] = std::to_string((id * 7919) % 600000000);
        c[28] = std::to_string((id * 104729) % 700000000);
        // Holds pointers into the strings of c, so c must stay unchanged until the call below has
        // read them.
        std::vector<const char *> cv;
        for (auto &s : c)
            cv.push_back(s.c_str());
        auto container = FontContainer::containerFromPlainArray(cv.data(), int(cv.size()));
        containers.append(container);
        // Stops inside a container once the total is reached: for 4 faces, id 1 makes 2 and id 2
        // only 2 of its 3.
        for (int f = 0; f < count && made < faces; ++f, ++made) {
            std::vector<std::string> v(21, "");
            v[0] = c[0];
            v[2] = "Bench" + std::to_string(id) + "-" + std::to_string(f);
            v[3] = c[3] + " " + std::to_string(f);
            v[4] = c[3];
            v[6] = f == 0 ? "Regular" : "Bold";
            v[7] = "0";
            v[8] = std::to_string(made % 6);
            v[10] = std::to_string(made % 8);
            v[11] = "800";
            v[12] = "-200";
            v[14] = std::to_string(1 + made % 9) + " " + std::to_string(10000 + made % 4);
            v[20] = std::to_string(made + 1);
            std::vector<const char *> fv;
            for (auto &s : v)
                fv.push_back(s.c_str());
            fonts.append(Font::fontFromPlainArray(fv.data(), int(fv.size())));
        }
    }
    lib.engine->_addInitialFonts(fonts, containers);
    return containers;
}

Library makeLibrary(int faces)
{
    Library lib;
    lib.engine = std::make_unique<FontController>();
    addToLibrary(lib, faces);
    lib.fonts = lib.engine->allFonts();
    return lib;
}

Library &libraryOf(int faces)
{
    // References into a std::map stay valid when other sizes are added, so callers may keep
    // theirs.
    static std::map<int, Library> libraries;
    auto &lib = libraries[faces];
    // The map makes an empty Library for a new size; a null engine marks it as not built yet.
    if (!lib.engine)
        lib = makeLibrary(faces);
    return lib;
}

// 50 smart sets: 30 plain ones, 10 with rank rules, 10 nested ones referring to others.
SpecialSet::Ptr makeSets()
{
    auto sets = SpecialSet::specialSetWithTitle(QStringLiteral("Sets"), 13);
    auto folder = FontSet::folderWithTitle(QStringLiteral("Folder"), {}, sets.get());
    sets->addSubSet(folder);
    QList<FontSet::Ptr> plain;
    for (int i = 0; i < 30; ++i) {
        auto set = FontSet::smartSetWithTitle(QStringLiteral("S%1").arg(i), folder.get());
        folder->addSubSetWithoutSorting(set);
        SmartGroupRuleDicts rules;
        switch (i % 5) {
        case 0: rules = {rule(4, 6, QStringLiteral("Sans")), rule(5, 0, QStringLiteral("Bold"))}; break;
        case 1: rules = {rule(400, 2, 3)}; break;
        case 2: rules = {rule(1000, 6, QString::number(1 + i % 9))}; break;
        case 3: rules = {rule(800, 3, QStringLiteral("300000000")), rule(600, 0, QString::number(i % 8))}; break;
        case 4: rules = {rule(1, 4, QStringLiteral("Bench1")), rule(200, 0, 4)}; break;
        }
        set->setSmartGroupRules(rules, set->title(), i % 2 == 0, false);
        plain.append(set);
    }
    for (int i = 0; i < 10; ++i) {
        auto set = FontSet::smartSetWithTitle(QStringLiteral("R%1").arg(i), sets.get());
        sets->addSubSetWithoutSorting(set);
        set->setSmartGroupRules({rule(i % 2 ? 702 : 801, 0, 500 + i * 100), rule(400, 3, 5)},
                                set->title(), true, false);
    }
    for (int i = 0; i < 10; ++i) {
        auto set = FontSet::smartSetWithTitle(QStringLiteral("N%1").arg(i), sets.get());
        sets->addSubSetWithoutSorting(set);
        // Set i refers to plain sets 3i and 3i + 1; the last, i = 9, takes 27 and 28, within the
        // 30 made above.
        set->setSmartGroupRules({rule(i % 2 ? 500 : 501, 0, QString::number(plain[i * 3]->serialID())),
                                 rule(500, 0, QString::number(plain[i * 3 + 1]->serialID()))},
                                set->title(), i % 3 == 0, false);
    }
    return sets;
}

const SpecialSet::Ptr &benchSets()
{
    // Built at the first call and not before main runs, so the private home and its database are
    // already set up.
    static SpecialSet::Ptr sets = makeSets();
    return sets;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Turns the event loop until the worker's results are in the sets; the longest single turn
// is the longest the main thread was held.
double waitForRefreshLongestTurnMs(SmartGroupController &controller)
{
    double longest = 0;
    while (controller.isRefreshing()) {
        const auto start = std::chrono::steady_clock::now();
        // The 1 ms limit does not interrupt an event, so one long delivery still runs to its end
        // and shows up in longest.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        longest = std::max(longest, msSince(start));
        // Outside the timed part: the pause keeps this loop from spinning and does not count as
        // time the main thread was held.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return longest;
}

double syncFullRefreshMs(SmartGroupController &controller, const Library &lib)
{
    double best = 1e12;
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Asks the engine for its fonts and does not use lib.fonts, so faces imported earlier are
        // included. The caller must have given the controller this library first.
        controller._refreshSmartGroupsInSets(benchSets()->subSets(), lib.engine->allFonts());
        best = std::min(best, msSince(start));
    }
    return best;
}

void BM_RefreshSmartSets(benchmark::State &state)
{
    auto &lib = libraryOf(int(state.range(0)));
    const SpecialSet::Ptr &sets = benchSets();
    auto &controller = SmartGroupController::sharedController();
    controller.setFontController(lib.engine.get());
    for (auto _ : state)
        controller._refreshSmartGroupsInSets(sets->subSets(), lib.fonts);
    state.SetComplexityN(state.range(0));
    // An inverted rate over faces times iterations, that is seconds per face: 3 ms for 15,000
    // faces is 2e-7 s, shown as 200n.
    state.counters["ns_per_face"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RefreshSmartSets)
    ->Arg(15000)->Arg(50000)->Arg(100000)->Arg(150000)
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_FullRefreshOnWorker(benchmark::State &state)
{
    auto &lib = libraryOf(int(state.range(0)));
    auto &controller = SmartGroupController::sharedController();
    controller.setFontController(lib.engine.get());
    controller.setSourceItems(benchSets(), nullptr);
    double longest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        controller.refreshSmartGroups();
        // The request itself also holds the main thread, so its time competes with the event
        // loop's turns for the longest.
        const double requestMs = msSince(start);
        longest = std::max({longest, requestMs, waitForRefreshLongestTurnMs(controller)});
        // The worker's share does not show in this thread's processor time, so the loop reports
        // wall time itself, in seconds.
        state.SetIterationTime(msSince(start) / 1000);
    }
    controller.setSourceItems(nullptr, nullptr);
    state.SetComplexityN(state.range(0));
    state.counters["main_thread_longest_ms"] = longest;
}
BENCHMARK(BM_FullRefreshOnWorker)
    ->Arg(15000)->Arg(50000)->Arg(100000)->Arg(150000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_MainThreadAfterImportingFonts(benchmark::State &state)
{
    auto &lib = libraryOf(150000);
    auto &controller = SmartGroupController::sharedController();
    controller.setFontController(lib.engine.get());
    const double peerMs = syncFullRefreshMs(controller, lib);
    controller.setSourceItems(benchSets(), nullptr);
    // One full refresh is finished before the loop, so the first import does not meet a refresh
    // still running.
    controller.refreshSmartGroups();
    waitForRefreshLongestTurnMs(controller);
    double incremental = 0, longestTurn = 0, untilDone = 0;
    for (auto _ : state) {
        // What the import thread does before it hands the new containers over.
        const FontContainerList imported = addToLibrary(lib, int(state.range(0)), true);
        controller.addFontsToSortedListsBecauseImportedContainers(imported);
        const auto start = std::chrono::steady_clock::now();
        controller.refreshSmartGroupsForContainers(imported);
        const double incrementalMs = msSince(start);
        const double turnMs = waitForRefreshLongestTurnMs(controller);
        untilDone = std::max(untilDone, msSince(start));
        incremental = std::max(incremental, incrementalMs);
        longestTurn = std::max(longestTurn, turnMs);
        // Only what the main thread spent: 2 ms of incremental refresh and a longest turn of 3 ms
        // count as 5 ms, even if the worker needs 80.
        state.SetIterationTime((incrementalMs + turnMs) / 1000);
    }
    controller.setSourceItems(nullptr, nullptr);
    state.counters["incremental_ms"] = incremental;
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["worker_done_ms"] = untilDone;
    state.counters["sync_full_ms"] = peerMs;
    // The two maxima may come from different iterations, so no single import had a higher ratio
    // than this.
    state.counters["ratio"] = (incremental + longestTurn) / peerMs;
}
// The count is fixed because each iteration leaves 100 more faces in the library, 500 in all; a
// free count would let the library grow with the number of iterations.
BENCHMARK(BM_MainThreadAfterImportingFonts)->Arg(100)->UseManualTime()->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Never the user's library: a private home for the database the sets write to.
    QTemporaryDir home;
    // Set before the application object and the database controller exist, so that both start with
    // the private paths.
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8());
    QCoreApplication app(argc, argv);
    registerApplicationDefaults();
    DBController::sharedController().checkIfIsFirstStart();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

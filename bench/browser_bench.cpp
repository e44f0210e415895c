// The library list over the synthetic library of bench_library, at 15,000, 50,000 and
// 150,000 faces (3 per container).
//
// Each operation is set against a peer measured in the same run on the same rows: the least
// work a list of that size cannot avoid. For showing a source, sorting and regrouping the
// peer is sorting the container pointers by title with QString::compare; for a search
// keystroke it is one case-insensitive substring scan of every face's full name per word.
// Printed per case: the best time, the peer's, their ratio and the cost per face.
#include "activation/fontcontroller.h"
#include "browser/librarycontroller.h"
#include "browser/sourcelistoperations.h"
#include "browser/sourcescontroller.h"
#include "sets/fontset.h"
#include "sets/specialset.h"
#include "additions/userdefaults.h"
#include "syntheticlibrary.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>

namespace {

using namespace SyntheticLibrary;

// The machine is shared: time is this thread's CPU time, not the wall clock.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
    }
};

struct LoadedLibrary {
    std::unique_ptr<FontController> engine;
    FontContainerList containers;
    qsizetype faces = 0;
};

// Faces -> loaded library, kept for the whole run.
std::map<int, LoadedLibrary> loaded;

const LoadedLibrary &libraryWithFaces(int faces)
{
    auto it = loaded.find(faces);
    if (it == loaded.end()) {
        LoadedLibrary library;
        library.engine = std::make_unique<FontController>();
        DBController db(SyntheticLibrary::library(faces / 3));
        db._loadAllFontsFromDB(library.engine.get());
        library.containers = library.engine->allContainers();
        for (const FontContainerPtr &container : std::as_const(library.containers))
            library.faces += container->fonts().size();
        it = loaded.emplace(faces, std::move(library)).first;
    }
    return it->second;
}

double secondsSince(Clock::time_point start)
{
    return Clock::now() - start;
}

void setGrouping(int grouping)
{
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.setBool(grouping == 2, QStringLiteral("familyView"));
    defaults.setBool(grouping == 1, QStringLiteral("openTypeView"));
}

double peerSortSeconds(const FontContainerList &containers)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        QList<FontContainer *> rows;
        rows.reserve(containers.size());
        for (const FontContainerPtr &container : containers)
            rows.append(container.get());
        std::sort(rows.begin(), rows.end(), [](const FontContainer *a, const FontContainer *b) {
            return QString::compare(a->title(), b->title()) < 0;
        });
        benchmark::DoNotOptimize(rows.data());
        best = std::min(best, secondsSince(start));
    }
    return best;
}

double peerSearchSeconds(const FontContainerList &containers, const QStringList &words)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        qsizetype hits = 0;
        for (const FontContainerPtr &container : containers)
            for (const FontPtr &face : container->fonts()) {
                bool all = true;
                for (const QString &word : words)
                    all = all && face->fullName().contains(word, Qt::CaseInsensitive);
                hits += all;
            }
        benchmark::DoNotOptimize(hits);
        best = std::min(best, secondsSince(start));
    }
    return best;
}

void report(benchmark::State &state, double best, double peer, qsizetype faces)
{
    state.counters["best_ms"] = best * 1000;
    state.counters["peer_ms"] = peer * 1000;
    state.counters["ratio"] = best / peer;
    state.counters["us_per_face"] = best * 1e6 / double(faces);
}

const char *const kGroupings[] = {"fonts", "OpenType groups", "families"};

// Selecting "Fonts": the rows of every container, grouped, sorted, counted.
void BM_SelectFonts(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(int(state.range(0)));
    const int grouping = int(state.range(1));
    state.SetLabel(kGroupings[grouping]);
    setGrouping(grouping);
    const auto fonts = SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1);
    double best = 1e9;
    for (auto _ : state) {
        LibraryController list;
        const auto start = Clock::now();
        list.setRootItem(library.containers, fonts);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        if (list.numberOfContainers() != quint64(library.containers.size()))
            state.SkipWithError("not every container is counted");
    }
    report(state, best, peerSortSeconds(library.containers), library.faces);
    setGrouping(0);
}

// One keystroke in the search field, completing one or three words: a rebuild of the rows.
// The peer scans every face for the whole text, as a search without the last keystroke's
// result would have to.
void BM_SearchKeystroke(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(int(state.range(0)));
    const QString text = state.range(1) == 1 ? QStringLiteral("sans")
                                             : QStringLiteral("sans bold oblique");
    state.SetLabel(text.toStdString());
    LibraryController list;
    list.setRootItem(library.containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    double best = 1e9;
    for (auto _ : state) {
        list.setSearchText(text.chopped(1));
        const auto start = Clock::now();
        list.setSearchText(text);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    report(state, best, peerSearchSeconds(library.containers, text.split(QLatin1Char(' '))),
           library.faces);
}

// The first keystroke on a source: it also folds the search texts of every row once, which
// the keystrokes after it reuse.
void BM_FirstKeystroke(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(int(state.range(0)));
    const QString text = QStringLiteral("s");
    state.SetLabel(text.toStdString());
    double best = 1e9;
    for (auto _ : state) {
        LibraryController list;
        list.setRootItem(library.containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
        const auto start = Clock::now();
        list.setSearchText(text);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    report(state, best, peerSearchSeconds(library.containers, {text}), library.faces);
}

const char *const kSortSelectors[] = {"main",           "status",           "rating",
                                      "formatName",     "formatNameShort",  "importDateAsString",
                                      "lastActivated",  "activationCount",  "vendorName"};

void BM_Sort(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(int(state.range(0)));
    const QString selector = QString::fromLatin1(kSortSelectors[state.range(1)]);
    state.SetLabel(selector.toStdString());
    LibraryController list;
    list.setColumnIdentifiers(LibraryController::defaultColumnIdentifiers()
                              + QStringList{"rating", "formatName", "importDateAsString",
                                            "lastActivated", "activationCount", "vendorName"});
    list.setRootItem(library.containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    double best = 1e9;
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        const auto start = Clock::now();
        list.sortEntriesWithSelector(selector, descending);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    report(state, best, peerSortSeconds(library.containers), library.faces);
}

// Select every row of the family view, then regroup to fonts and back: each rebuild restores
// the selection through the object-to-row index.
void BM_SelectAllAndRegroup(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(int(state.range(0)));
    setGrouping(2);
    LibraryController list;
    list.setRootItem(library.containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
    double best = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        QModelIndexList all;
        all.reserve(list.rowCount());
        for (int row = 0; row < list.rowCount(); ++row)
            all.append(list.index(row, 0));
        list.setSelectedRows(all);
        setGrouping(0);
        list.setFamiliesViewType();
        setGrouping(2);
        list.setFamiliesViewType();
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        if (list.selectedFonts().size() != library.faces)
            state.SkipWithError("the selection was not kept");
    }
    report(state, best, 3 * peerSortSeconds(library.containers), library.faces);
    setGrouping(0);
}

// Removing 1,000 containers from the shown rows, in the fonts and the OpenType view.
void BM_Remove1000Containers(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(int(state.range(0)));
    const int grouping = int(state.range(1));
    state.SetLabel(kGroupings[grouping]);
    setGrouping(grouping);
    FontContainerList doomed;
    const qsizetype step = library.containers.size() / 1000;
    for (qsizetype i = 0; i < 1000; ++i)
        doomed.append(library.containers.at(i * step));
    double best = 1e9;
    for (auto _ : state) {
        state.PauseTiming();
        LibraryController list;
        list.setRootItem(library.containers, SpecialSet::specialSetWithTitle(QStringLiteral("Fonts"), 1));
        state.ResumeTiming();
        const auto start = Clock::now();
        list.removeContainersFromRootItem(doomed);
        const double seconds = secondsSince(start);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
        if (list.unfilteredRows().size() != library.containers.size() - 1000)
            state.SkipWithError("removal missed containers");
    }
    report(state, best, peerSortSeconds(library.containers), library.faces);
    setGrouping(0);
}

// A source list whose Sets hold one set of 10,000 fonts and 500 sets of 200 fonts each,
// kept for the whole run.
struct SetsTree {
    std::unique_ptr<SourcesController> sources;
    std::unique_ptr<SourceListOperations> operations;
    FontSet::Ptr big;
};

SetsTree &setsTree(const LoadedLibrary &library)
{
    static SetsTree tree;
    if (!tree.sources) {
        tree.sources = std::make_unique<SourcesController>(nullptr);
        tree.operations = std::make_unique<SourceListOperations>(*tree.sources);
        const SpecialSet::Ptr sets = tree.sources->normalSetsSet();
        tree.big = FontSet::setWithTitle(QStringLiteral("Big"), library.containers.mid(0, 10000), sets.get());
        sets->addSubSetWithoutSorting(tree.big);
        for (int i = 0; i < 500; ++i) {
            const auto set = FontSet::setWithTitle(QStringLiteral("Set %1").arg(i),
                                                   library.containers.mid((i * 97) % 9800, 200), sets.get());
            sets->addSubSetWithoutSorting(set);
        }
        tree.sources->reloadData();
    }
    return tree;
}

// The peer: one hash of every membership of the other sets, then a lookup per font.
double peerDeletableSeconds(const SetsTree &tree)
{
    const auto start = Clock::now();
    QSet<const FontContainer *> held;
    for (const SourceItemPtr &set : tree.sources->normalSetsSet()->subSets())
        if (set != tree.big)
            for (const FontContainerPtr &container : set->containers())
                held.insert(container.get());
    qsizetype free = 0;
    for (const FontContainerPtr &container : tree.big->containers())
        free += !held.contains(container.get());
    benchmark::DoNotOptimize(free);
    return secondsSince(start);
}

// Which fonts of a 10,000-font set may leave the library with it, among 500 other sets.
void BM_DeletableFromLibrary(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(150000);
    SetsTree &tree = setsTree(library);
    const FontContainerList held = tree.big->containers();
    double best = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        const FontContainerList deletable = tree.operations->containersDeletableFromLibrary(tree.big, held);
        const double seconds = secondsSince(start);
        benchmark::DoNotOptimize(deletable.size());
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    double peer = 1e9;
    for (int i = 0; i < 3; ++i)
        peer = std::min(peer, peerDeletableSeconds(tree));
    report(state, best, peer, library.faces);
}

// The sets to mark for one selected font among 500 sets.
void BM_HighlightSets(benchmark::State &state)
{
    const LoadedLibrary &library = libraryWithFaces(150000);
    SetsTree &tree = setsTree(library);
    tree.sources->setExpanded(tree.sources->normalSetsSet(), true);
    const FontContainerList one{library.containers.at(150)};
    double best = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        const auto marked = tree.operations->setsToHighlight(one);
        const double seconds = secondsSince(start);
        benchmark::DoNotOptimize(marked->size());
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    // The peer: one hash lookup per set.
    const auto start = Clock::now();
    qsizetype hits = 0;
    for (const SourceItemPtr &set : tree.sources->normalSetsSet()->subSets())
        hits += std::static_pointer_cast<FontSet>(set)->containsContainer(one.first().get());
    benchmark::DoNotOptimize(hits);
    report(state, best, secondsSince(start), library.faces);
}

void sizes(benchmark::internal::Benchmark *bench, int second)
{
    for (const int faces : {15000, 50000, 150000})
        for (int arg = 0; arg < second; ++arg)
            bench->Args({faces, arg});
}

} // namespace

BENCHMARK(BM_SelectFonts)->Apply([](auto *b) { sizes(b, 3); })->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchKeystroke)->Apply([](auto *b) {
    for (const int faces : {15000, 50000, 150000})
        for (const int words : {1, 3})
            b->Args({faces, words});
})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FirstKeystroke)->Arg(15000)->Arg(50000)->Arg(150000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Sort)->Apply([](auto *b) { sizes(b, 9); })->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_SelectAllAndRegroup)->Arg(15000)->Arg(50000)->Arg(150000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Remove1000Containers)->Apply([](auto *b) { sizes(b, 3); })->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DeletableFromLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HighlightSets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return runOverSyntheticLibraries(argc, argv, [] { registerApplicationDefaults(); });
}

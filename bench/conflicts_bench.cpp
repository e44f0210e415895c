// The conflict scans over the synthetic library at 15,000, 50,000 and 150,000 faces: every
// scan in turn over a fresh engine, each reported in milliseconds, and the time per 1,000
// faces to show the growth is linear. The peer is the pairwise duplicate search (every
// container compared with every other one), run at 15,000 faces in the same benchmark; the
// ratio is pairwise time over bucketed time.
//
// The clones' files do not exist, so the missing-file scan visits every container and asks
// the database for its stored file reference each time: its worst case. Every container is
// made active, so the multi-activation scan maps every face: its worst case too.
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontconflictcollection.h"
#include "library/fontcontainer.h"
#include "maintenance/conflictscan.h"
#include "additions/userdefaults.h"
#include "syntheticlibrary.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using namespace SyntheticLibrary;
using Clock = std::chrono::steady_clock;

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool samePsNames(const FontContainer &a, const FontContainer &b)
{
    if (a.fonts().size() != b.fonts().size())
        return false;
    for (qsizetype i = 0; i < a.fonts().size(); ++i)
        if (a.fonts()[i]->psName() != b.fonts()[i]->psName())
            return false;
    return true;
}

// The search as a pairwise walk does it: each container against every other one.
qsizetype pairwiseDuplicates(const FontContainerList &all, const ConflictScan::DuplicateCriteria &c)
{
    QSet<const FontContainer *> placed;
    qsizetype groups = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const FontContainer &a = *all[i];
        if (placed.contains(&a))
            continue;
        qsizetype members = 1;
        for (qsizetype j = 0; j < all.size(); ++j) {
            const FontContainer &b = *all[j];
            if (j == i || ((c.strict || c.sameFormat) && a.formatType() != b.formatType())
                || ((c.strict || c.sameVendor) && a.vendorID() != b.vendorID())
                || ((c.strict || c.sameVersion) && a.version() != b.version())
                || !samePsNames(a, b)
                || (c.strict && !a.isBytewiseEqualToFontAtPath(b.path())))
                continue;
            ++members;
            placed.insert(&b);
        }
        if (members > 1) {
            placed.insert(&a);
            ++groups;
        }
    }
    return groups;
}

void BM_AllConflictScans(benchmark::State &state)
{
    const int containers = int(state.range(0));
    const QString &source = library(containers);
    const QString copy = workDir->filePath(QStringLiteral("conflicts.tpxdb"));
    // The shared library's stored file references would send the missing-file scan to the
    // corpus files; the clones have none.
    DBController::sharedController().executeSqlQuery(
        QStringLiteral("UPDATE containers SET bookmarkData = NULL, alias = NULL;"));
    double ms[7] = {};
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(source, copy);
        FontController engine;
        DBController db(copy);
        db._loadAllFontsFromDB(&engine);
        const FontContainerList all = engine.allContainers();
        for (const FontContainerPtr &container : all)
            container->_setIsActive(true);
        state.ResumeTiming();
        ConflictScan::DuplicateCriteria strict;
        ConflictScan::DuplicateCriteria loose;
        loose.strict = false;
        const auto start = Clock::now();
        ms[0] += millisecondsOf([&] { benchmark::DoNotOptimize(ConflictScan::duplicates(all, strict)); });
        ms[1] += millisecondsOf([&] { benchmark::DoNotOptimize(ConflictScan::duplicates(all, loose)); });
        ms[2] += millisecondsOf([&] { benchmark::DoNotOptimize(ConflictScan::multipleActivatedPsNames(all, false)); });
        ms[3] += millisecondsOf([&] { benchmark::DoNotOptimize(ConflictScan::missingMainFile(all)); });
        ms[4] += millisecondsOf([&] { benchmark::DoNotOptimize(ConflictScan::missingPrinterFile(all)); });
        ms[5] += millisecondsOf([&] { benchmark::DoNotOptimize(ConflictScan::expiredNimbrel(all)); });
        total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (containers <= 5000) {
            state.PauseTiming();
            const double pairwise = millisecondsOf([&] { benchmark::DoNotOptimize(pairwiseDuplicates(all, strict)); });
            ms[6] += pairwise;
            state.ResumeTiming();
        }
    }
    const double n = double(state.iterations());
    const double faces = containers * 3.0;
    const char *names[] = {"dup_strict_ms", "dup_criteria_ms", "multi_ms", "missing_ms",
                           "printer_ms", "expired_ms"};
    for (int i = 0; i < 6; ++i)
        state.counters[names[i]] = ms[i] / n;
    state.counters["all_ms"] = total / n;
    state.counters["ms_per_1k_faces"] = total / n / (faces / 1000.0);
    if (ms[6] > 0) {
        state.counters["pairwise_dup_ms"] = ms[6] / n;
        state.counters["pairwise_over_bucketed"] = ms[6] / ms[0];
    }
}

} // namespace

BENCHMARK(BM_AllConflictScans)->Arg(5000)->Arg(16667)->Arg(50000)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

int main(int argc, char **argv)
{
    return runOverSyntheticLibraries(argc, argv);
}

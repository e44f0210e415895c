#pragma once

// What the benchmarks of windows share: CPU time of this thread, medians, and a main over
// the synthetic libraries with a QApplication on the offscreen platform.
#include "benchclock.h"
#include "syntheticlibrary.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace WidgetBench {

// Thread CPU time in seconds.
inline double cpuNow() { return Bench::cpuMilliseconds() * 1e-3; }

using Bench::median;

inline int run(int argc, char **argv)
{
    using namespace SyntheticLibrary;
    QTemporaryDir home;
    useHome(home);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerApplicationDefaults();
    importCorpus();
    std::printf("corpus: %lld containers, %lld faces cloned into the synthetic library\n",
                static_cast<long long>(realContainers.size()), static_cast<long long>(realFonts.size()));
    benchmark::Initialize(&argc, argv);
    const int result = runBenchmarksFailingOnErrors();
    benchmark::Shutdown();
    return result;
}

} // namespace WidgetBench

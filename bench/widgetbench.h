#pragma once

// What the benchmarks of windows share: CPU time of this thread, medians, and a main over
// the synthetic libraries with a QApplication on the offscreen platform.
#include "syntheticlibrary.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace WidgetBench {

// The machine is shared: work on this thread is timed in its CPU time.
inline double cpuNow()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) + double(time.tv_nsec) * 1e-9;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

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

#pragma once

#include "platform/threadstart.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// Runs `work()` on the calling thread and on up to `threads` - 1 threads more, started for
// it, and returns when every run has ended. Threads the system refuses only make it slower:
// the runs that started do the work.
template <typename Work>
void runOnThreads(std::size_t threads, const Work &work)
{
    std::vector<std::thread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t started = 1; started < threads; ++started) {
        std::thread helper;
        if (!Threads::start(helper, work))
            break;
        helpers.push_back(std::move(helper));
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
}

// Runs `work(i)` for every i in [0, count) on up to `threads` threads, this one included.
// Each index is taken exactly once; the call returns when every one is done.
template <typename Work>
void forEachOnThreads(qsizetype count, const Work &work, int threads = QThread::idealThreadCount())
{
    std::atomic<qsizetype> next{0};
    runOnThreads(std::size_t(std::min<qsizetype>(count, std::max(1, threads))), [&] {
        for (qsizetype i; (i = next++) < count;)
            work(i);
    });
}

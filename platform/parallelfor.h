#pragma once

#include "platform/threadstart.h"

#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Runs `work(i)` for every i in [0, count) on up to `threads` threads, this one included.
// Each index is taken exactly once; the call returns when every one is done. Threads the
// system refuses only make it slower: the ones that started take their share.
template <typename Work>
void forEachOnThreads(qsizetype count, const Work &work, int threads = QThread::idealThreadCount())
{
    threads = int(std::min<qsizetype>(count, std::max(1, threads)));
    std::atomic<qsizetype> next{0};
    const auto run = [&] {
        for (qsizetype i; (i = next++) < count;)
            work(i);
    };
    std::vector<std::thread> workers;
    workers.reserve(size_t(std::max(0, threads - 1)));
    for (int t = 1; t < threads; ++t) {
        std::thread worker;
        if (!Threads::start(worker, run))
            break;
        workers.push_back(std::move(worker));
    }
    run();
    for (std::thread &worker : workers)
        worker.join();
}

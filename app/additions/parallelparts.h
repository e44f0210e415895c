#pragma once

#include "platform/parallelfor.h"
#include "platform/threadstart.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// The number of parts a large piece of work is split into: one per core the process may use,
// at most `most`.
inline std::size_t partsForCores(std::size_t most)
{
    return std::clamp<std::size_t>(Threads::usableCores(), 1, most);
}

// Runs `work(part)` for every part from 0 to `parts` - 1 and returns once every part is done:
// on the calling thread and up to one thread more per usable core, each taking the next part
// nobody has taken. A thread that starts late, or a core the system gives to someone else for
// a while, holds back only the part it has taken; the others are done by the threads that are
// there. The parts share nothing the work does not share itself, and none waits for another:
// a part the system gives no thread runs on the calling thread too.
template <typename Work>
void runInParts(std::size_t parts, const Work &work)
{
    if (parts == 0)
        return;
    std::atomic<std::size_t> next{0};
    runOnThreads(std::min<std::size_t>(parts, Threads::usableCores()), [&] {
        for (std::size_t part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;)
            work(part);
    });
}

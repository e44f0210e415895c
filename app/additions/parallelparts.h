#pragma once

#include "platform/threadstart.h"

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// The number of parts a large piece of work is split into: one per core, at most `most`.
inline std::size_t partsForCores(std::size_t most)
{
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, most);
}

// Runs `work(part)` for parts 1 to `parts` - 1 on threads of their own and part 0 on the
// calling thread, and returns once every part is done. The parts share nothing the work
// does not share itself, and none waits for another: a part the system gives no thread runs
// on the calling thread too.
template <typename Work>
void runInParts(std::size_t parts, const Work &work)
{
    std::vector<std::thread> helpers;
    helpers.reserve(parts > 1 ? parts - 1 : 0);
    std::size_t helped = 1;
    for (; helped < parts; ++helped) {
        std::thread helper;
        if (!Threads::start(helper, [&work, helped] { work(helped); }))
            break;
        helpers.push_back(std::move(helper));
    }
    if (parts > 0)
        work(0);
    for (std::size_t part = helped; part < parts; ++part)
        work(part);
    for (std::thread &helper : helpers)
        helper.join();
}

#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

// Large structures let go while the window's event loop runs are freed a part at a time
// between events: freeing a hundred thousand rows at once stalls the window for a tenth of a
// second and more.
namespace DeferredRelease {

inline constexpr std::size_t kPart = 1000;

// Whether freeing can wait: on the main thread while its event loop runs (not in workers,
// tools or while the application quits).
bool canDefer();
// Calls `step` between events until it returns false; each call frees one part.
void addSteps(std::function<bool()> step);
// Structures handed over and not yet wholly freed (on the main thread).
std::size_t waiting();

// Takes the elements of `items` (a std::vector or QList, left empty) and frees them a part at
// a time where freeing can wait, at once elsewhere.
template<class List>
void release(List &items)
{
    List taken = std::move(items);
    items.clear();
    if (std::size_t(taken.size()) <= kPart || !canDefer())
        return;
    auto held = std::make_shared<List>(std::move(taken));
    addSteps([held] {
        for (std::size_t n = 0; n < kPart && !held->empty(); ++n)
            held->pop_back();
        return !held->empty();
    });
}

// Hands `work` (which frees what it holds when it is destroyed) to the thread that frees the
// lists given to releaseBeside(); false when that thread cannot be had.
bool handOver(std::function<void()> work);

// Gives what the malloc heaps hold free back to the system from that thread, once the program
// has freed nothing there and asked for nothing for a moment: for after work that built and
// let go of large structures. Lists given to releaseBeside() ask for it themselves.
void giveBackFreedMemorySoon();

// Takes the elements of `items` and lets them go on a thread of their own, so the window's
// thread spends nothing on them: for lists of shared pointers and values whose destruction
// touches nothing of the main thread's. Between events where that thread cannot be had, at
// once outside the event loop.
template<class List>
void releaseBeside(List &items)
{
    List taken = std::move(items);
    items.clear();
    if (std::size_t(taken.size()) <= kPart || !canDefer())
        return;
    auto held = std::make_shared<List>(std::move(taken));
    if (handOver([held]() mutable { held.reset(); }))
        return;
    addSteps([held] {
        for (std::size_t n = 0; n < kPart && !held->empty(); ++n)
            held->pop_back();
        return !held->empty();
    });
}

} // namespace DeferredRelease

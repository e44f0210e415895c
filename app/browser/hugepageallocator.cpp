/*
 * Hands out anonymous mappings in multiples of 2 MB and recycles them, so that the kernel is asked
 * for a new one only when no kept area is large enough. An area moves between two lists of one
 * process-wide pool: take() enters it as in use, give() moves it to the kept ones, and a later
 * take(), the size bound, the idle timer or trim() removes it from there. One mutex guards the
 * lists and both counters; evicted and trimmed areas are gathered under it but unmapped after it
 * is released.
 */
#include "browser/hugepageallocator.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;
// Enough for the search texts of two lists of the largest libraries.
constexpr size_t kKeptAtMost = size_t(64) << 20;
constexpr int kIdleMilliseconds = 30000;

struct Area {
    void *address;
    size_t size;
};

// keptBytes is the sum of the sizes in `kept`, so both change under the same lock.
struct Pool {
    std::mutex mutex;
    std::vector<Area> inUse; // with their mapped sizes, which requests may fall short of
    std::vector<Area> kept;  // oldest first
    size_t keptBytes = 0;
    quint64 generation = 0;
};

Pool &pool()
{
    static Pool *const instance = new Pool; // outlives every static buffer given back late
    return *instance;
}

void unmapAll(std::vector<Area> &areas)
{
    for (const Area &area : areas)
        munmap(area.address, area.size);
    areas.clear();
}

// The kept areas go once nothing was taken or given back for a while.
void scheduleTrim(quint64 generation)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    QTimer::singleShot(kIdleMilliseconds, application, [generation] {
        Pool &shared = pool();
        std::vector<Area> released;
        {
            std::lock_guard lock(shared.mutex);
            // A give that leaves generation 7 starts a timer for 7; a take before it fires makes
            // it 8, and that timer then leaves the kept areas alone.
            if (shared.generation != generation)
                return;
            released.swap(shared.kept);
            shared.keptBytes = 0;
        }
        unmapAll(released);
    });
}

} // namespace

void *HugePagePool::take(size_t bytes)
{
    // Rounded up to whole huge pages: 3 MB becomes 4 MB, while 2 MB stays as it is.
    const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    Pool &shared = pool();
    {
        std::lock_guard lock(shared.mutex);
        ++shared.generation;
        // The smallest kept area that holds the request.
        auto best = shared.kept.end();
        for (auto it = shared.kept.begin(); it != shared.kept.end(); ++it)
            if (it->size >= size && (best == shared.kept.end() || it->size < best->size))
                best = it;
        if (best != shared.kept.end()) {
            // Copied out first, because erasing invalidates the iterator.
            const Area area = *best;
            shared.kept.erase(best);
            shared.keptBytes -= area.size;
            shared.inUse.push_back(area);
            return area.address;
        }
    }
    void *address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (address == MAP_FAILED)
        throw std::bad_alloc();
    // Only a hint, so its result is not checked: without huge pages the mapping works with
    // ordinary ones.
    madvise(address, size, MADV_HUGEPAGE);
    std::lock_guard lock(shared.mutex);
    shared.inUse.push_back({address, size});
    return address;
}

void HugePagePool::give(void *address, size_t bytes)
{
    Pool &shared = pool();
    std::vector<Area> released;
    quint64 generation = 0;
    {
        std::lock_guard lock(shared.mutex);
        // Looked up by address, since the caller's byte count may be less than the mapped size.
        const auto it = std::find_if(shared.inUse.begin(), shared.inUse.end(),
                                     [address](const Area &area) { return area.address == address; });
        if (it == shared.inUse.end()) { // not ours: cannot happen, but never keep a stranger
            munmap(address, bytes);
            return;
        }
        const Area area = *it;
        shared.inUse.erase(it);
        shared.kept.push_back(area);
        shared.keptBytes += area.size;
        // The oldest go first, and the area just given back may go too: 70 MB joining 10 MB makes
        // 80, dropping the 10 leaves 70, still over 64, so the 70 goes as well.
        while (shared.keptBytes > kKeptAtMost) {
            released.push_back(shared.kept.front());
            shared.keptBytes -= shared.kept.front().size;
            shared.kept.erase(shared.kept.begin());
        }
        generation = ++shared.generation;
    }
    unmapAll(released);
    scheduleTrim(generation);
}

void *HugePagePool::grow(void *address, size_t bytes)
{
    const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    Pool &shared = pool();
    std::lock_guard lock(shared.mutex);
    ++shared.generation;
    const auto it = std::find_if(shared.inUse.begin(), shared.inUse.end(),
                                 [address](const Area &area) { return area.address == address; });
    if (it == shared.inUse.end())
        throw std::bad_alloc(); // not ours: its size is unknown
    if (it->size >= size) // a reused area may be larger than its request
        return address;
    // Done under the lock so that the entry and the mapping change together. On failure the old
    // mapping and its entry stay as they were, and the caller still holds the area; on success the
    // old address must no longer be used.
    void *moved = mremap(it->address, it->size, size, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED)
        throw std::bad_alloc();
    madvise(moved, size, MADV_HUGEPAGE);
    *it = {moved, size};
    return moved;
}

void HugePagePool::trim()
{
    Pool &shared = pool();
    std::vector<Area> released;
    {
        std::lock_guard lock(shared.mutex);
        released.swap(shared.kept);
        shared.keptBytes = 0;
    }
    unmapAll(released);
}

size_t HugePagePool::keptBytes()
{
    Pool &shared = pool();
    std::lock_guard lock(shared.mutex);
    return shared.keptBytes;
}

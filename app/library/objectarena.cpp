#include "library/objectarena.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t kBlockSize = size_t(2) << 20; // one huge page

} // namespace

struct ObjectArena::Block
{
    // Objects living in the block, plus one while the arena still carves from it.
    std::atomic<long> references{1};
};

namespace {

constexpr size_t kHeaderSize =
    (sizeof(std::atomic<long>) + ObjectArena::kAlignment - 1) & ~(ObjectArena::kAlignment - 1);

void release(std::atomic<long> *references, void *block)
{
    if (references->fetch_sub(1, std::memory_order_acq_rel) == 1)
        munmap(block, kBlockSize);
}

// A block aligned to its size, so that any address inside leads back to its start.
void *mapBlock()
{
    void *area = mmap(nullptr, 2 * kBlockSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(area);
    const uintptr_t aligned = (start + kBlockSize - 1) & ~(uintptr_t(kBlockSize) - 1);
    if (aligned > start)
        munmap(area, aligned - start);
    const uintptr_t end = start + 2 * kBlockSize;
    if (end > aligned + kBlockSize)
        munmap(reinterpret_cast<void *>(aligned + kBlockSize), end - aligned - kBlockSize);
    void *block = reinterpret_cast<void *>(aligned);
    madvise(block, kBlockSize, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
    // Fault the block in with one call; without huge pages that still saves a fault a page.
    madvise(block, kBlockSize, MADV_POPULATE_WRITE);
#endif
    return block;
}

} // namespace

ObjectArena::~ObjectArena()
{
    if (m_block)
        release(&m_block->references, m_block);
}

void *ObjectArena::allocate(size_t size)
{
    size = (size + kAlignment - 1) & ~(kAlignment - 1);
    if (size > kBlockSize / 8)
        return nullptr;
    if (!m_block || m_used + size > kBlockSize) {
        void *memory = mapBlock();
        if (!memory)
            return nullptr;
        if (m_block)
            release(&m_block->references, m_block);
        m_block = new (memory) Block;
        m_used = kHeaderSize;
    }
    void *result = reinterpret_cast<unsigned char *>(m_block) + m_used;
    m_used += size;
    m_block->references.fetch_add(1, std::memory_order_relaxed);
    return result;
}

void ObjectArena::deallocate(void *pointer)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(pointer) & ~(uintptr_t(kBlockSize) - 1);
    auto *block = reinterpret_cast<Block *>(start);
    release(&block->references, block);
}

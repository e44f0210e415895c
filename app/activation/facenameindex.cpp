#include "activation/facenameindex.h"

#include "library/font.h"

#include <QHashFunctions>

size_t FaceNameIndex::hashOf(const QString &psName)
{
    return qHash(psName, size_t(0));
}

void FaceNameIndex::reserve(size_t count)
{
    size_t wanted = 16;
    while (wanted * 3 < count * 4)
        wanted *= 2;
    if (wanted > m_slots.size())
        rehash(wanted);
}

void FaceNameIndex::place(const Slot &slot)
{
    const size_t mask = m_slots.size() - 1;
    size_t i = slot.hash & mask;
    while (m_slots[i].font)
        i = (i + 1) & mask;
    m_slots[i] = slot;
}

void FaceNameIndex::rehash(size_t slotCount)
{
    std::vector<Slot> old(slotCount);
    old.swap(m_slots);
    if (old.empty())
        return;
    // From a free slot on, so that no run of one name is split by the table's end and its
    // faces keep their order.
    size_t start = 0;
    while (start < old.size() && old[start].font)
        ++start;
    for (size_t n = 0; n < old.size(); ++n) {
        const Slot &slot = old[(start + n) % old.size()];
        if (slot.font)
            place(slot);
    }
}

void FaceNameIndex::insert(Font *font)
{
    if ((m_count + 1) * 4 > m_slots.size() * 3)
        rehash(std::max<size_t>(m_slots.size() * 2, 16));
    place({font, hashOf(font->psName())});
    ++m_count;
}

// Backward-shift deletion: later faces of the run move up, in their order, so that no
// lookup stops at the freed slot.
void FaceNameIndex::eraseAt(size_t index)
{
    const size_t mask = m_slots.size() - 1;
    size_t hole = index;
    m_slots[hole] = {};
    for (size_t j = (hole + 1) & mask; m_slots[j].font; j = (j + 1) & mask) {
        const size_t home = m_slots[j].hash & mask;
        // The face may fill the hole when its home is not within (hole, j].
        const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
        if (movable) {
            m_slots[hole] = m_slots[j];
            m_slots[j] = {};
            hole = j;
        }
    }
    --m_count;
}

bool FaceNameIndex::remove(Font *font)
{
    if (m_slots.empty())
        return false;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hashOf(font->psName()) & mask; m_slots[i].font; i = (i + 1) & mask)
        if (m_slots[i].font == font) {
            eraseAt(i);
            return true;
        }
    // Renamed since it was added: found by itself, so that no stale face stays behind.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].font == font) {
            eraseAt(i);
            return true;
        }
    return false;
}

FontList FaceNameIndex::faces(const QString &psName) const
{
    FontList found;
    if (m_slots.empty())
        return found;
    const size_t hash = hashOf(psName);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].font; i = (i + 1) & mask)
        if (m_slots[i].hash == hash && m_slots[i].font->psName() == psName)
            found.append(m_slots[i].font->shared_from_this());
    return found;
}

FontPtr FaceNameIndex::first(const QString &psName) const
{
    if (m_slots.empty())
        return nullptr;
    const size_t hash = hashOf(psName);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask; m_slots[i].font; i = (i + 1) & mask)
        if (m_slots[i].hash == hash && m_slots[i].font->psName() == psName)
            return m_slots[i].font->shared_from_this();
    return nullptr;
}

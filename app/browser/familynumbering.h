#pragma once

// The families of a list's faces numbered by name, for the grouping of the library list.

#include "library/font.h"
#include "library/fontcontainer.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <vector>

namespace FamilyNames {

// The families of faces by name: open addressing over the names the faces hold,
// with no copy of a name and no node per family.
template <typename FamilyType>
class FamilyTableOf
{
public:
    using Family = FamilyType;

    // Room for `count` families without a rehash.
    void reserve(size_t count)
    {
        m_families.reserve(count);
        const size_t capacity = std::bit_ceil(std::max<size_t>(count * 2, 64));
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    // The storage of reserve(count) asked for now, laid out by reserve() later.
    void reserveStorage(size_t count)
    {
        m_families.reserve(count);
        m_slots.reserve(std::bit_ceil(std::max<size_t>(count * 2, 64)));
    }

    static quint32 tagOf(const QString &name) { return quint32(qHash(QStringView(name))); }

    // The slot a name of the tag is looked for first, asked for ahead of indexOf().
    void prefetch(quint32 tag) const { __builtin_prefetch(&m_slots[tag & m_mask]); }

    // The family's number, a new one for a name not seen before; `tag` is tagOf(name).
    qsizetype indexOf(const QString &name, quint32 tag)
    {
        for (size_t slot = tag & m_mask;; slot = (slot + 1) & m_mask) {
            Slot &entry = m_slots[slot];
            if (entry.index < 0) {
                entry = {tag, qint32(m_families.size())};
                m_families.push_back(Family{&name});
                if (m_families.size() * 2 > m_slots.size())
                    rehash(m_slots.size() * 2);
                return qsizetype(m_families.size() - 1);
            }
            if (entry.tag == tag && *m_families[size_t(entry.index)].name == name)
                return entry.index;
        }
    }

    // A face of the family from a container of the format.
    void addFace(qsizetype index, int format, bool isNimbrel)
    {
        Family &family = m_families[size_t(index)];
        family.format = family.size == 0 || family.format == format ? format : 0;
        family.isNimbrel = family.isNimbrel || isNimbrel;
        ++family.size;
    }

    const std::vector<Family> &families() const { return m_families; }

private:
    struct Slot {
        quint32 tag;
        qint32 index;
    };

    // The slots' tags place them anew: no name is hashed again.
    void rehash(size_t capacity)
    {
        if (m_families.empty() && capacity <= m_slots.capacity()) { // in the storage reserved
            m_slots.assign(capacity, Slot{0, -1});
            m_mask = capacity - 1;
            return;
        }
        std::vector<Slot> old(capacity, Slot{0, -1});
        old.swap(m_slots);
        m_mask = capacity - 1;
        for (const Slot &entry : old) {
            if (entry.index < 0)
                continue;
            size_t slot = entry.tag & m_mask;
            while (m_slots[slot].index >= 0)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = entry;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::vector<Family> m_families;
};

// A family as the numbering needs it: its name alone.
struct NamedFamily {
    const QString *name;
};

// What a face's number says until the names are numbered: no name, the name of the face
// before, or (odd) the hash of a new run's name shifted up by one.
constexpr quint32 kNoFamilyName = 0;
constexpr quint32 kSameFamily = 2;

// The scratch of the numbering: the names of the runs of one family and the table of the
// names.
struct FamilyNumbering {
    std::vector<const QString *> runs;
    FamilyTableOf<NamedFamily> table;

    // Storage for files of about two runs each, asked for by the thread that starts the
    // numbering on a thread of its own: that thread's first allocation would give it a
    // malloc arena of its own, where what it frees stays resident.
    void reserve(size_t containers)
    {
        runs.reserve(containers * 2);
        table.reserveStorage(containers * 2);
    }

    // Given back as soon as the numbers are made, while the sort still runs beside.
    void release()
    {
        std::vector<const QString *>().swap(runs);
        table = {};
    }
};

// Numbers the families of the containers' faces (0 for a face without a family name) into
// `families` (LibraryController::FaceFamilies). The kept numbers are written in place; only
// the names of the runs and the table are scratch.
template <typename Families>
void numberFamilies(const FontContainerList &containers, Families &families, FamilyNumbering &scratch)
{
    families.numbers.clear();
    families.first.clear();
    families.first.reserve(size_t(containers.size()) + 1);
    std::vector<const QString *> &runs = scratch.runs;
    runs.clear();
    // First what each face's family is, its name hashed once per run of one family, with the
    // containers and names a few containers on asked for early (they lie all over the heap);
    // then the numbers from a table of the names, with its slots asked for a few runs ahead.
    const QString *lastName = nullptr;
    constexpr qsizetype kAhead = 3;
    const auto later = [&containers](qsizetype position) -> const FontContainer * {
        return position < containers.size() ? containers.at(position).get() : nullptr;
    };
    for (qsizetype position = 0; position < containers.size(); ++position) {
        if (const FontContainer *container = later(position + 4 * kAhead)) {
            __builtin_prefetch(container);
            __builtin_prefetch(&container->family());
        }
        if (const FontContainer *container = later(position + 3 * kAhead)) {
            __builtin_prefetch(container->fonts().constData());
            __builtin_prefetch(container->family().constData());
        }
        if (const FontContainer *container = later(position + 2 * kAhead))
            for (const FontPtr &face : container->fonts())
                __builtin_prefetch(&face->_familyNameValue());
        if (const FontContainer *container = later(position + kAhead))
            for (const FontPtr &face : container->fonts())
                __builtin_prefetch(face->_familyNameValue().constData());
        const FontContainer &container = *containers.at(position);
        families.first.push_back(quint32(families.numbers.size()));
        for (const FontPtr &face : container.fonts()) {
            // Font::family() without its copy: the face's own name, else its file's.
            const QString &own = face->_familyNameValue();
            const QString &name = own.isEmpty() ? container.family() : own;
            if (name.isEmpty()) {
                families.numbers.push_back(kNoFamilyName);
                continue;
            }
            // Faces of one file mostly share their family: no hash for a repeat.
            if (lastName && (&name == lastName || name == *lastName)) {
                families.numbers.push_back(kSameFamily);
                continue;
            }
            lastName = &name;
            runs.push_back(&name);
            families.numbers.push_back((FamilyTableOf<NamedFamily>::tagOf(name) << 1) | 1);
        }
    }
    families.first.push_back(quint32(families.numbers.size()));
    FamilyTableOf<NamedFamily> &table = scratch.table;
    table.reserve(runs.size());
    // The tag of the run a few on, for its slot.
    constexpr size_t kSlotsAhead = 8;
    std::array<quint32, kSlotsAhead> tags{};
    size_t tagsRead = 0;
    size_t tagsFrom = 0; // where the next run's number is looked for
    const size_t faces = families.numbers.size();
    // The tag of the next run not read yet, from the number of its first face.
    const auto readTag = [&] {
        for (; tagsFrom < faces; ++tagsFrom)
            if (const quint32 value = families.numbers[tagsFrom]; value & 1) {
                tags[tagsRead++ % kSlotsAhead] = value >> 1;
                ++tagsFrom;
                return;
            }
    };
    while (tagsRead < kSlotsAhead && tagsFrom < faces)
        readTag();
    size_t run = 0;
    quint32 number = 0;
    for (size_t i = 0; i < faces; ++i) {
        const quint32 value = families.numbers[i];
        if (value & 1) {
            const quint32 tag = tags[run % kSlotsAhead];
            const size_t read = tagsRead;
            readTag(); // into the place of the one just taken
            if (tagsRead > read)
                table.prefetch(tags[read % kSlotsAhead]);
            number = quint32(table.indexOf(*runs[run], tag)) + 1;
            ++run;
        }
        families.numbers[i] = value == kNoFamilyName ? 0 : number;
    }
    families.count = quint32(table.families().size());
}

} // namespace FamilyNames

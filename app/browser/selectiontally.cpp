#include "browser/selectiontally.h"

#include "browser/pointermap.h"
#include "library/font.h"
#include "library/fontbasecontainer.h"
#include "library/fontcontainer.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace {

bool isSuitcaseFormat(int format)
{
    return format == kFormatTrueTypeMac || format == kFormatPostScriptMac || format == kFormatDataForkSuitcase;
}

// Family names to numbers (from 1): open addressing over the names the faces hold, which the
// rows keep alive while the table is made; no copy of a name.
class FamilyNumbers
{
public:
    explicit FamilyNumbers(size_t expected)
    {
        const size_t capacity = std::bit_ceil(std::max<size_t>(expected * 2, 64));
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
    }

    quint32 numberOf(const QString &name)
    {
        const quint32 tag = quint32(qHash(QStringView(name)));
        for (size_t slot = tag & m_mask;; slot = (slot + 1) & m_mask) {
            Slot &entry = m_slots[slot];
            if (!entry.name) {
                entry = {&name, tag, ++m_count};
                if (size_t(m_count) * 2 > m_slots.size())
                    grow();
                return m_count;
            }
            if (entry.tag == tag && *entry.name == name)
                return entry.number;
        }
    }
    quint32 count() const { return m_count; }

private:
    struct Slot {
        const QString *name = nullptr;
        quint32 tag = 0;
        quint32 number = 0;
    };
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot &entry : old) {
            if (!entry.name)
                continue;
            size_t slot = entry.tag & m_mask;
            while (m_slots[slot].name)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = entry;
        }
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    quint32 m_count = 0;
};

} // namespace

void SelectionTally::clear()
{
    m_made = false;
    m_rowBegin = {};
    m_family = {};
    m_file = {};
    m_fileIsSuitcase = {};
    m_rowFile = {};
    m_files = {};
    m_heldFiles = {};
    m_fileFlags = {};
    m_fileFlagsRead = false;
    m_familyMarks = {};
    m_fileMarks = {};
    m_families = 0;
}

void SelectionTally::make(const QList<FontBaseContainerPtr> &rows,
                          const std::function<const FontList &(const FontBaseContainer &)> &faces)
{
    clear();
    qsizetype total = 0;
    for (const FontBaseContainerPtr &row : rows)
        total += row ? faces(*row).size() : 0;
    m_rowBegin.reserve(size_t(rows.size()) + 1);
    m_rowFile.reserve(size_t(rows.size()));
    m_family.reserve(size_t(total));
    m_file.reserve(size_t(total));
    FamilyNumbers families(size_t(rows.size()));
    // Files by address, numbered as they come: a file is a row of its own, or the file of
    // faces in grouping rows (whose faces of one file mostly sit side by side).
    PointerMap<quint32> fileNumbers;
    fileNumbers.reserve(size_t(rows.size()));
    const auto fileNumber = [&](const FontContainer *file, const FontContainerPtr *held) {
        const auto next = quint32(m_fileIsSuitcase.size());
        if (!fileNumbers.tryInsert(file, next))
            return *fileNumbers.find(file);
        m_fileIsSuitcase.push_back(isSuitcaseFormat(file->formatType()));
        m_files.push_back(file);
        if (held)
            m_heldFiles.push_back(*held);
        return next;
    };
    const QString *lastName = nullptr;
    quint32 lastFamily = 0;
    // The rows and faces lie all over the heap: those a few rows on are asked for early.
    constexpr qsizetype kAhead = 4;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r + 2 * kAhead < rows.size() && rows.at(r + 2 * kAhead))
            __builtin_prefetch(rows.at(r + 2 * kAhead).get());
        if (r + kAhead < rows.size() && rows.at(r + kAhead))
            for (const FontPtr &face : faces(*rows.at(r + kAhead)))
                __builtin_prefetch(face.get());
        m_rowBegin.push_back(quint32(m_family.size()));
        if (!rows.at(r)) {
            m_rowFile.push_back(kNoFile);
            continue;
        }
        const FontBaseContainer &row = *rows.at(r);
        const FontContainer *rowFile =
            row.type() == FontObjectTypeContainer ? static_cast<const FontContainer *>(&row) : nullptr;
        const quint32 rowFileNumber = rowFile ? fileNumber(rowFile, nullptr) : kNoFile;
        m_rowFile.push_back(rowFileNumber);
        const Font *before = nullptr;
        FontContainerPtr held; // the file of the faces before, in a grouping row
        quint32 file = rowFileNumber;
        for (const FontPtr &face : faces(row)) {
            const FontContainer *owner = rowFile;
            if (!rowFile) {
                if (!before || !face->sharesContainerWith(*before)) {
                    held = face->container();
                    file = held ? fileNumber(held.get(), &held) : kNoFile;
                }
                owner = held.get();
            }
            before = face.get();
            // Font::family() without a copy: its own name, else its file's.
            const QString &own = face->_familyNameValue();
            const QString *name = !own.isEmpty() ? &own : owner ? &owner->family() : nullptr;
            quint32 family = 0;
            if (name && !name->isEmpty()) {
                // Faces of one file, and files of one family, mostly follow each other.
                if (lastName && (name == lastName || *name == *lastName)) {
                    family = lastFamily;
                } else {
                    family = families.numberOf(*name);
                    lastName = name;
                    lastFamily = family;
                }
            }
            m_family.push_back(family | (face->_isBroken() ? kBroken : 0));
            m_file.push_back(file);
        }
    }
    m_rowBegin.push_back(quint32(m_family.size()));
    m_families = families.count();
    m_made = true;
}

SelectionTally::Count::Count(const SelectionTally &tally, bool withoutBroken)
    : m_tally(tally), m_withoutBroken(withoutBroken)
{
    // A generation no mark holds yet; the marks start again when they run out.
    if (tally.m_familyMarks.size() != size_t(tally.m_families) + 1
        || tally.m_fileMarks.size() != tally.m_fileIsSuitcase.size() || ++tally.m_generation == 0) {
        tally.m_familyMarks.assign(size_t(tally.m_families) + 1, 0);
        tally.m_fileMarks.assign(tally.m_fileIsSuitcase.size(), 0);
        tally.m_generation = 1;
    }
    m_generation = tally.m_generation;
}

void SelectionTally::Count::addAt(size_t face)
{
    const quint32 family = m_tally.m_family[face];
    if (m_withoutBroken && (family & kBroken))
        return;
    ++m_counts.fonts;
    if (const quint32 file = m_tally.m_file[face]; file != kNoFile) {
        quint32 &mark = m_tally.m_fileMarks[file];
        if (mark != m_generation) {
            mark = m_generation;
            ++m_counts.files;
            m_nonSuitcase = m_nonSuitcase || !m_tally.m_fileIsSuitcase[file];
        }
    }
    if (const quint32 number = family & ~kBroken; number != 0) {
        quint32 &mark = m_tally.m_familyMarks[number];
        if (mark != m_generation) {
            mark = m_generation;
            ++m_counts.families;
        }
    }
}

void SelectionTally::Count::addRow(int top)
{
    if (top < 0 || size_t(top) + 1 >= m_tally.m_rowBegin.size())
        return;
    for (quint32 face = m_tally.m_rowBegin[size_t(top)]; face < m_tally.m_rowBegin[size_t(top) + 1]; ++face)
        addAt(face);
}

void SelectionTally::Count::addFace(int top, int child)
{
    if (top < 0 || child < 0 || size_t(top) + 1 >= m_tally.m_rowBegin.size())
        return;
    const size_t face = size_t(m_tally.m_rowBegin[size_t(top)]) + size_t(child);
    if (face < m_tally.m_rowBegin[size_t(top) + 1])
        addAt(face);
}

SelectionTally::Counts SelectionTally::Count::result() const
{
    Counts counts = m_counts;
    counts.allSuitcases = counts.files > 0 && !m_nonSuitcase;
    return counts;
}

void SelectionTally::readFileFlags() const
{
    const quint64 stamp = FontContainer::stateStamp();
    if (m_fileFlagsRead && m_fileFlagsStamp == stamp)
        return;
    m_fileFlags.resize(m_files.size());
    for (size_t file = 0; file < m_files.size(); ++file) {
        const FontContainer &container = *m_files[file];
        m_fileFlags[file] = quint8((container.isActive() ? FileActive : 0)
                                   | (container.isInSystemFolder() ? FileInSystemFolder : 0)
                                   | (container.isOnServer() ? FileOnServer : 0)
                                   | (container.isNimbrel() ? FileNimbrel : 0));
    }
    m_fileFlagsStamp = stamp;
    m_fileFlagsRead = true;
}

SelectionTally::Files::Files(const SelectionTally &tally, int mostRevealable, bool activationKnown)
    : m_tally(tally), m_revealable(mostRevealable), m_activationKnown(activationKnown), m_last(kNoFile)
{
    tally.readFileFlags();
    revealable.reserve(std::max(mostRevealable, 0));
}

bool SelectionTally::Files::done() const
{
    return (m_activationKnown || (canDeactivate && canActivate)) && revealable.size() >= m_revealable;
}

bool SelectionTally::Files::note(quint32 file)
{
    if (file == kNoFile || file == m_last)
        return true;
    m_last = file;
    const quint8 flags = m_tally.m_fileFlags[file];
    any = true;
    // The system's own folders stay active: there is nothing to deactivate there.
    if (flags & FileActive)
        canDeactivate = canDeactivate || !(flags & FileInSystemFolder);
    else
        canActivate = true;
    if (!(flags & FileOnServer)) {
        someNotOnServer = true;
        if (revealable.size() < m_revealable && !(flags & FileNimbrel))
            revealable.append(m_tally.m_files[file]->path());
    }
    return !done();
}

bool SelectionTally::Files::addRow(int top)
{
    m_last = kNoFile;
    if (top < 0 || size_t(top) + 1 >= m_tally.m_rowBegin.size())
        return true;
    if (const quint32 file = m_tally.m_rowFile[size_t(top)]; file != kNoFile) {
        const bool more = note(file);
        m_last = kNoFile;
        return more;
    }
    for (quint32 face = m_tally.m_rowBegin[size_t(top)]; face < m_tally.m_rowBegin[size_t(top) + 1]; ++face)
        if (!note(m_tally.m_file[face]))
            return false;
    m_last = kNoFile;
    return true;
}

bool SelectionTally::Files::addFace(int top, int child)
{
    if (top < 0 || child < 0 || size_t(top) + 1 >= m_tally.m_rowBegin.size())
        return true;
    const size_t face = size_t(m_tally.m_rowBegin[size_t(top)]) + size_t(child);
    return face >= m_tally.m_rowBegin[size_t(top) + 1] || note(m_tally.m_file[face]);
}

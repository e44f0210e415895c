/*
 * Lays the faces of a list's rows out in flat tables once, so that questions about a selection are
 * answered from numbers and not from font objects. make() numbers files and families and notes
 * where each row's faces begin; a selection is then given as rows, single faces or spans of face
 * numbers. Count and Files walk what they are given, while countOf() and fileKindsOf() can keep a
 * selection and work off the difference to the next. File states are read separately, and again
 * when the containers' stamp changes. Const methods write to the marks and kept counts without a
 * lock, so one tally must not be asked from two threads at once.
 */
#include "browser/selectiontally.h"

#include "browser/pointermap.h"
#include "library/font.h"
#include "library/fontbasecontainer.h"
#include "library/fontcontainer.h"

#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>

namespace {

bool isSuitcaseFormat(int format)
{
    return format == kFormatTrueTypeMac || format == kFormatPostScriptMac || format == kFormatDataForkSuitcase;
}

// Family names to numbers (from 1): open addressing over the names the faces hold, which the
// rows keep alive while the table is made; no copy of a name. A slot is a hash and a number,
// half a cache line for four: the table of a large library stays small enough to be cached.
class FamilyNumbers
{
public:
    explicit FamilyNumbers(size_t expected)
    {
        // Mostly a few faces a family: the table grows for more.
        m_names.reserve(expected / 4);
        // A power of two, so that a hash is cut to a slot with m_mask. For 1000 expected rows this
        // is 512 slots, which double when the 257th name comes in.
        const size_t capacity = std::bit_ceil(std::max<size_t>(expected / 2, 64));
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
    }

    // Keeps the address of `name`, not its text, so the string must outlive this object. The table
    // is never left more than half full, so the probe is sure to end at the name or at a free
    // slot.
    quint32 numberOf(const QString &name)
    {
        const quint32 tag = quint32(qHash(QStringView(name)));
        for (size_t slot = tag & m_mask;; slot = (slot + 1) & m_mask) {
            Slot &entry = m_slots[slot];
            if (entry.number == 0) {
                m_names.push_back(&name);
                // The size after the push is the number: the first name gets 1 and lies at
                // m_names[0], and 0 stays the sign of a free slot.
                entry = {tag, quint32(m_names.size())};
                if (m_names.size() * 2 > m_slots.size())
                    grow();
                return quint32(m_names.size());
            }
            // Different names can share a tag, so the text decides; comparing tags first spares
            // most reads of the strings.
            if (entry.tag == tag && *m_names[entry.number - 1] == name)
                return entry.number;
        }
    }
    quint32 count() const { return quint32(m_names.size()); }

private:
    struct Slot {
        quint32 tag = 0;
        quint32 number = 0; // 0: free
    };
    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        // After the swap m_slots is the doubled, empty table and `old` the former one. Entries
        // move by their stored tag, so no name is hashed again, and as they are all different a
        // free slot is all that is looked for.
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Slot &entry : old) {
            if (entry.number == 0)
                continue;
            size_t slot = entry.tag & m_mask;
            while (m_slots[slot].number != 0)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = entry;
        }
    }
    std::vector<Slot> m_slots;
    std::vector<const QString *> m_names;
    size_t m_mask = 0;
};

} // namespace

// m_generation is left as it is: the emptied family marks no longer have the size a Count expects
// (families + 1, so at least 1), and the next Count starts them anew.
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
    m_emptyFileRows = false;
    for (Kept &kept : m_kept)
        kept = Kept{};
}

namespace {
std::atomic<quint64> tablesMade{0};
}

quint64 SelectionTally::madeCount()
{
    // One number for all tallies together. Relaxed order is enough, as no other data is read on
    // the strength of it.
    return tablesMade.load(std::memory_order_relaxed);
}

// The faces of row r are the numbers m_rowBegin[r] up to, not including, m_rowBegin[r + 1]: rows
// of 2, 0 and 3 faces give 0, 2, 2, 5. m_family and m_file have one entry per face, m_rowFile one
// per row.
void SelectionTally::make(const QList<FontBaseContainerPtr> &rows,
                          const std::function<const FontList &(const FontBaseContainer &)> &faces)
{
    tablesMade.fetch_add(1, std::memory_order_relaxed);
    clear();
    // Sized for a face a row, grown for more: counting the faces first would be a walk of
    // every row of its own.
    m_rowBegin.reserve(size_t(rows.size()) + 1);
    m_rowFile.reserve(size_t(rows.size()));
    m_family.reserve(size_t(rows.size()));
    m_file.reserve(size_t(rows.size()));
    FamilyNumbers families(size_t(rows.size()));
    // Files by address, numbered as they come: a file is a row of its own, or the file of
    // faces in grouping rows (whose faces of one file mostly sit side by side).
    PointerMap<quint32> fileNumbers;
    fileNumbers.reserve(size_t(rows.size()));
    // The number is the file's index in both m_fileIsSuitcase and m_files, so the two must grow
    // together. `held` is given for files reached through their faces and keeps them alive for
    // later reads of m_files; a file that is a row itself is not held here, so the rows must
    // outlive such reads.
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
        // Two stages: the row object is asked for eight rows on, because reading its face list
        // four rows on already needs it. These are hints only and change no result.
        if (r + 2 * kAhead < rows.size() && rows.at(r + 2 * kAhead))
            __builtin_prefetch(rows.at(r + 2 * kAhead).get());
        if (r + kAhead < rows.size() && rows.at(r + kAhead))
            for (const FontPtr &face : faces(*rows.at(r + kAhead)))
                __builtin_prefetch(face.get());
        m_rowBegin.push_back(quint32(m_family.size()));
        // A null row still gets its entries in m_rowBegin and m_rowFile, with no faces, so that
        // later rows keep their numbers.
        if (!rows.at(r)) {
            m_rowFile.push_back(kNoFile);
            continue;
        }
        const FontBaseContainer &row = *rows.at(r);
        const FontContainer *rowFile =
            row.type() == FontObjectTypeContainer ? static_cast<const FontContainer *>(&row) : nullptr;
        const quint32 rowFileNumber = rowFile ? fileNumber(rowFile, nullptr) : kNoFile;
        m_rowFile.push_back(rowFileNumber);
        // The file of such a row has a number that none of the row's faces carries, so a count
        // made face by face does not see it through this row; the flag tells that there are such
        // rows.
        m_emptyFileRows = m_emptyFileRows || (rowFile && faces(row).isEmpty());
        const Font *before = nullptr;
        FontContainerPtr held; // the file of the faces before, in a grouping row
        quint32 file = rowFileNumber;
        for (const FontPtr &face : faces(row)) {
            const FontContainer *owner = rowFile;
            if (!rowFile) {
                // Only a change of file takes a new shared pointer and a lookup. A file that comes
                // back after another one finds its former number again through fileNumbers.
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
            // 0 stays for a face with no family name of its own or of its file: it counts as a
            // font but adds no family.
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
            // The broken mark shares the word with the family number, so readers must mask it off
            // before they use the number as an index.
            m_family.push_back(family | (face->_isBroken() ? kBroken : 0));
            m_file.push_back(file);
        }
    }
    // The closing entry gives the last row its end. It makes m_rowBegin one longer than the rows,
    // which is why the range checks compare top + 1 with its size.
    m_rowBegin.push_back(quint32(m_family.size()));
    m_families = families.count();
    m_made = true;
}

// A file or family is counted when its mark differs from this count's generation, so a new count
// needs no clearing of the marks. Two counts of one tally must not be filled in turns: each would
// overwrite the other's marks and count the same file again.
SelectionTally::Count::Count(const SelectionTally &tally, bool withoutBroken)
    : m_tally(tally), m_withoutBroken(withoutBroken)
{
    // A generation no mark holds yet; the marks start again when they run out.
    if (tally.m_familyMarks.size() != size_t(tally.m_families) + 1
        || tally.m_fileMarks.size() != tally.m_fileIsSuitcase.size() || ++tally.m_generation == 0) {
        tally.m_familyMarks.assign(size_t(tally.m_families) + 1, 0);
        tally.m_fileMarks.assign(tally.m_fileIsSuitcase.size(), 0);
        // Starts at 1, since the fresh marks hold 0 and would otherwise pass for already counted.
        tally.m_generation = 1;
    }
    m_generation = tally.m_generation;
}

// Files and families are counted once however often they come, but fonts rise with each call: a
// face given twice is two fonts.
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
    // A child past the row's end would name a face of the next row, so it is dropped.
    if (face < m_tally.m_rowBegin[size_t(top) + 1])
        addAt(face);
}

void SelectionTally::Count::addSpan(const Span &span)
{
    for (quint32 face = span.first; face < span.end && face < m_tally.m_family.size(); ++face)
        addAt(face);
}

SelectionTally::Counts SelectionTally::Count::result() const
{
    Counts counts = m_counts;
    // No files at all is not "all suitcases".
    counts.allSuitcases = counts.files > 0 && !m_nonSuitcase;
    return counts;
}

void SelectionTally::readFileFlags() const
{
    // The stamp is taken before the containers are read: if it moves meanwhile, the next call sees
    // a difference and reads them again.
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

// The walk may end once the paths wanted are collected and activation is settled, either because
// the caller knows it or because both a file to deactivate and one to activate were met.
bool SelectionTally::Files::done() const
{
    return (m_activationKnown || (canDeactivate && canActivate)) && revealable.size() >= m_revealable;
}

// Returns whether to go on; false ends the walk. Faces of one file mostly follow each other, so
// comparing with m_last spares reading the same flags again.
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
        // A file with FileNimbrel set still counts as not on a server, but its path is not
        // offered.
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
    // A file row is noted by its own number and not by its faces, so a file without faces is taken
    // into account here.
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
    // A child past the row's end is passed over and the walk goes on.
    return face >= m_tally.m_rowBegin[size_t(top) + 1] || note(m_tally.m_file[face]);
}

namespace {

using Span = SelectionTally::Span;
using Spans = SelectionTally::Spans;

void appendSpan(Spans &spans, Span span)
{
    if (span.first >= span.end)
        return;
    // With rows beginning at 0, 2, 2 and 5, row 0 and then row 2 give one span 0 to 5. Only the
    // last span is looked at; spans added out of order are left to settleSpans().
    if (!spans.empty() && spans.back().end == span.first)
        spans.back().end = span.end;
    else
        spans.push_back(span);
}

// Spans in order and apart, as a difference of two selections needs them.
void settleSpans(Spans &spans)
{
    // Spans that only touch pass as ordered; a neighbour that starts before the end of the one
    // ahead means disorder or overlap.
    const bool ordered = std::adjacent_find(spans.cbegin(), spans.cend(), [](const Span &a, const Span &b) {
                             return b.first < a.end;
                         }) == spans.cend();
    if (ordered)
        return;
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.first < b.first; });
    Spans merged;
    merged.reserve(spans.size());
    for (const Span &span : spans) {
        // 5 to 8, 0 to 3 and 2 to 6 are sorted by their start and become 0 to 8. The larger end is
        // kept, as a span may lie wholly within the one before. Without the merge a face in two
        // spans would be counted twice.
        if (!merged.empty() && span.first <= merged.back().end)
            merged.back().end = std::max(merged.back().end, span.end);
        else if (span.first < span.end)
            merged.push_back(span);
    }
    spans = std::move(merged);
}

qint64 facesIn(const Spans &spans)
{
    qint64 faces = 0;
    for (const Span &span : spans)
        faces += span.end - span.first;
    return faces;
}

// The faces in one selection and not the other, as spans: `visit(span, added)`, added when
// the span is in `after` alone.
template <typename Visit>
void forEachDifference(const Spans &before, const Spans &after, Visit &&visit)
{
    // Each list's bounds in order: first, end, first, end...
    const auto bound = [](const Spans &spans, size_t at) {
        // A list that is used up answers the largest number, so the smaller bound comes from the
        // other list.
        return at / 2 >= spans.size() ? std::numeric_limits<quint32>::max()
                                      : (at % 2 == 0 ? spans[at / 2].first : spans[at / 2].end);
    };
    const size_t beforeBounds = before.size() * 2, afterBounds = after.size() * 2;
    size_t b = 0, a = 0;
    bool inBefore = false, inAfter = false;
    quint32 at = 0;
    while (b < beforeBounds || a < afterBounds) {
        // Goes from bound to bound and tracks which selections it is inside. Before 0 to 5 and
        // after 3 to 8 visit 0 to 3 as removed and 5 to 8 as added; 3 to 5 is in both and is not
        // visited.
        const quint32 next = std::min(bound(before, b), bound(after, a));
        if (inBefore != inAfter && at < next)
            visit(Span{at, next}, inAfter);
        // Takes all bounds at this place together: where one span ends and the next begins at 3,
        // the two flips cancel out and the selection goes on unbroken.
        for (; b < beforeBounds && bound(before, b) == next; ++b)
            inBefore = !inBefore;
        for (; a < afterBounds && bound(after, a) == next; ++a)
            inAfter = !inAfter;
        at = next;
    }
}

qint64 facesThatDiffer(const Spans &before, const Spans &after)
{
    qint64 faces = 0;
    forEachDifference(before, after, [&faces](const Span &span, bool) { faces += span.end - span.first; });
    return faces;
}

} // namespace

void SelectionTally::appendRows(Spans &spans, int first, int last) const
{
    // Before make() the table is empty and this is -1, so the clamped range holds nothing and no
    // span is added.
    const int rows = int(m_rowBegin.size()) - 1;
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    if (first <= last)
        appendSpan(spans, {m_rowBegin[size_t(first)], m_rowBegin[size_t(last) + 1]});
}

void SelectionTally::appendFaces(Spans &spans, int top, int first, int last) const
{
    if (top < 0 || size_t(top) + 1 >= m_rowBegin.size())
        return;
    const quint32 begin = m_rowBegin[size_t(top)], end = m_rowBegin[size_t(top) + 1];
    first = std::max(first, 0);
    if (first > last || quint32(first) >= end - begin)
        return;
    // `last` is included. For a row of faces 2 to 5, children 1 to 9 give 3 to 5. The sum is made
    // in 64 bits, so a very large `last` does not wrap.
    appendSpan(spans, {begin + quint32(first), quint32(std::min<qint64>(qint64(begin) + last + 1, end))});
}

// Adds or takes away the faces of one span. Faces taken away must have been added before with the
// same withoutBroken, or the unsigned counts per file and family would fall below 0 and wrap.
void SelectionTally::changeKept(Kept &kept, const Span &span, bool withoutBroken, bool add) const
{
    // What the selected files allow follows them while the file bytes they were read from stay.
    if (kept.kindsValid && (!m_fileFlagsRead || kept.kindsStamp != m_fileFlagsStamp))
        kept.kindsValid = false;
    const qint64 step = add ? 1 : -1;
    // Uses the same tests as countKinds(), so that numbers followed change by change agree with
    // those counted anew. It runs only while kindsValid holds; otherwise countKinds() makes them
    // when they are next asked for.
    const auto changeKinds = [&](quint32 file) {
        const quint8 flags = m_fileFlags[file];
        if ((flags & FileActive) && !(flags & FileInSystemFolder))
            kept.activeOutsideSystem += step;
        if (!(flags & FileActive))
            kept.inactive += step;
        if (!(flags & FileOnServer))
            kept.notOnServer += step;
    };
    for (quint32 face = span.first; face < span.end; ++face) {
        const quint32 family = m_family[face];
        if (withoutBroken && (family & kBroken))
            continue;
        kept.counts.fonts += step;
        if (const quint32 file = m_file[face]; file != kNoFile) {
            // Counts the file's selected faces. With three selected, taking two away leaves the
            // file counted, and the third takes it out.
            quint32 &faces = kept.fileFaces[file];
            // A file counts while some of its faces do.
            if (add ? faces++ == 0 : --faces == 0) {
                kept.counts.files += step;
                if (!m_fileIsSuitcase[file])
                    kept.nonSuitcaseFiles += step;
                if (kept.kindsValid)
                    changeKinds(file);
            }
        }
        if (const quint32 number = family & ~kBroken; number != 0) {
            quint32 &faces = kept.familyFaces[number];
            if (add ? faces++ == 0 : --faces == 0)
                kept.counts.families += step;
        }
    }
}

SelectionTally::Kept &SelectionTally::keptFor(Spans spans, bool withoutBroken) const
{
    Kept &kept = m_kept[withoutBroken ? 1 : 0];
    settleSpans(spans);
    // Following the difference pays while it is no larger than the selection: 5 faces added to
    // 10,000 cost 5 steps, not 10,005. An emptied selection starts over, since any difference is
    // larger than its 0 faces.
    if (kept.valid && facesThatDiffer(kept.spans, spans) <= facesIn(spans)) {
        forEachDifference(kept.spans, spans, [&](const Span &span, bool added) {
            changeKept(kept, span, withoutBroken, added);
        });
    } else {
        kept = Kept{};
        kept.fileFaces.assign(m_fileIsSuitcase.size(), 0);
        kept.familyFaces.assign(size_t(m_families) + 1, 0);
        for (const Span &span : spans)
            changeKept(kept, span, withoutBroken, true);
        kept.valid = true;
    }
    // Replaced only now, as the difference above is taken against the former spans.
    kept.spans = std::move(spans);
    return kept;
}

SelectionTally::Counts SelectionTally::countOf(Spans spans, bool withoutBroken) const
{
    settleSpans(spans);
    // The same entry keptFor() changes below, so nonSuitcaseFiles is read from it after the
    // change.
    const Kept &kept = m_kept[withoutBroken ? 1 : 0];
    // A few faces far from the selection kept are counted alone, which leaves it for the
    // next (a click in a whole list selected, then the whole list again).
    const qint64 faces = facesIn(spans);
    if (!kept.valid || facesThatDiffer(kept.spans, spans) > faces) {
        // Starting over clears an entry for every file and family, which a small selection does
        // not repay. With 900 files and 100 families, up to 249 faces are counted alone and 250
        // are kept.
        if (faces * 4 < qint64(m_fileIsSuitcase.size()) + m_families) {
            Count count(*this, withoutBroken);
            for (const Span &span : spans)
                count.addSpan(span);
            return count.result();
        }
    }
    Counts counts = keptFor(std::move(spans), withoutBroken).counts;
    counts.allSuitcases = counts.files > 0 && kept.nonSuitcaseFiles == 0;
    return counts;
}

// Needs m_fileFlags to be read already, and goes through the files and not the faces: a file takes
// part when at least one of its faces is in the kept selection.
void SelectionTally::countKinds(Kept &kept) const
{
    kept.activeOutsideSystem = kept.inactive = kept.notOnServer = 0;
    for (size_t file = 0; file < kept.fileFaces.size(); ++file) {
        if (kept.fileFaces[file] == 0)
            continue;
        const quint8 flags = m_fileFlags[file];
        kept.activeOutsideSystem += (flags & FileActive) && !(flags & FileInSystemFolder);
        kept.inactive += !(flags & FileActive);
        kept.notOnServer += !(flags & FileOnServer);
    }
    kept.kindsValid = true;
    kept.kindsStamp = m_fileFlagsStamp;
}

SelectionTally::FileKinds SelectionTally::fileKindsOf(Spans spans) const
{
    readFileFlags();
    settleSpans(spans);
    // The entry that includes broken faces, so their files count too. countOf() without the broken
    // filter uses the same one, and asking both about one selection leaves the second no
    // difference to follow.
    const Kept &before = m_kept[0];
    const qint64 faces = facesIn(spans);
    if ((!before.valid || facesThatDiffer(before.spans, spans) > faces)
        && faces * 4 < qint64(m_fileIsSuitcase.size()) + m_families) {
        // A few faces: their files' bytes are read where they lie.
        FileKinds kinds;
        for (const Span &span : spans)
            for (quint32 face = span.first; face < span.end; ++face) {
                const quint32 file = m_file[face];
                if (file == kNoFile)
                    continue;
                const quint8 flags = m_fileFlags[file];
                kinds.any = true;
                kinds.canDeactivate = kinds.canDeactivate || ((flags & FileActive) && !(flags & FileInSystemFolder));
                kinds.canActivate = kinds.canActivate || !(flags & FileActive);
                kinds.someNotOnServer = kinds.someNotOnServer || !(flags & FileOnServer);
            }
        return kinds;
    }
    Kept &kept = keptFor(std::move(spans), false);
    // The numbers are missing after a fresh start, and outdated when the flags were read again
    // since they were counted.
    if (!kept.kindsValid || kept.kindsStamp != m_fileFlagsStamp)
        countKinds(kept);
    return {kept.counts.files > 0, kept.activeOutsideSystem > 0, kept.inactive > 0, kept.notOnServer > 0};
}

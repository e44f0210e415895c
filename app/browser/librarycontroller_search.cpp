// Sorting, searching and grouping of the library list.
#include "browser/librarycontroller.h"
#include "browser/librarycontroller_limits.h"
#include "browser/familynumbering.h"
#include "browser/keptrows.h"
#include "browser/searchwords.h"

#include "additions/deferredrelease.h"
#include "additions/parallelparts.h"
#include "additions/localization.h"
#include "additions/stringadditions.h"
#include "sets/fontset.h"
#include "sets/smartgroupcontroller.h"
#include "additions/userdefaults.h"
#include "platform/threadstart.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr quint64 kSignBit = quint64(1) << 63;

// Rows from which a sort by text readies them on a few threads.
constexpr qsizetype kRowsReadiedInParts = 20000;

// Signed values as unsigned ones of the same order.
quint64 orderedSigned(qint64 value)
{
    return quint64(value) ^ kSignBit;
}

bool isNotDownloadedFromServer(const FontBaseContainer &row)
{
    if (row.type() == FontObjectTypeContainer)
        return static_cast<const FontContainer &>(row).isNotDownloadedFromServer();
    if (row.fonts().isEmpty())
        return false;
    for (const FontPtr &face : row.fonts())
        if (!face->isNotDownloadedFromServer())
            return false;
    return true;
}

quint64 truncatedToDay(qint64 value, qint64 mixed)
{
    if (value == mixed || value < 0)
        return quint64(value);
    return quint64((value / 86400) * 86400);
}

// The key of a row in ascending order of the mode's usual direction (the one that shows
// when the direction flag is off).
quint64 rankForRow(const FontBaseContainer &row, LibraryController::SortMode mode)
{
    const auto *container =
        row.type() == FontObjectTypeContainer ? static_cast<const FontContainer *>(&row) : nullptr;
    switch (mode) {
    case LibraryController::SortStatus: {
        qint64 key = row.stateForContainerActivity();
        if (isNotDownloadedFromServer(row))
            key -= 10;
        else if (key == 0) // no state maps to -2, so this keeps equal keys equal
            key = -2;
        return ~orderedSigned(key); // higher first
    }
    case LibraryController::SortRating:
        return ~orderedSigned(row.rating());
    case LibraryController::SortFormat:
        return orderedSigned(row.formatTypeSortID());
    case LibraryController::SortShortFormat:
        return orderedSigned(row.shortFormatTypeSortID());
    case LibraryController::SortImportDate:
        return ~(container ? container->truncatedImportDate() : truncatedToDay(row.importDate(), -1));
    case LibraryController::SortLastActivation:
        return ~(container ? quint64(container->truncatedLastActivated())
                           : truncatedToDay(row.lastActivated(), -2));
    case LibraryController::SortActivationCount:
        return quint64(row.activationCount());
    case LibraryController::SortText:
        break;
    }
    return 0;
}

} // namespace

namespace {

// The row sorts its faces by insertion, which is quadratic on large families unless they
// come in order already; short lists it sorts as fast as anything (most families have one
// to four faces).
void sortLargeFamily(FontList &faces)
{
    if (faces.size() > 16)
        std::stable_sort(faces.begin(), faces.end(), [](const FontPtr &a, const FontPtr &b) {
            // Font::compare() collates the full names; the same name needs no collation.
            if (a->_isBroken() == b->_isBroken() && !a->fullName().isEmpty() && a->fullName() == b->fullName())
                return false;
            return a->compare(*b) < 0;
        });
}

// A family of the shown rows.
struct ShownFamily {
    const QString *name;
    qsizetype size = 0;
    int format = -1; // the faces' common format, 0 when they differ
    bool isNimbrel = false;
};

// On the heap, as the rest of the grouping's scratch: what a sort or search freed there just
// before is reused, where huge pages of their own would be resident beside it.
using FamilyTable = FamilyNames::FamilyTableOf<ShownFamily>;

} // namespace

FontBaseContainerPtr LibraryController::groupingRow(FontList &faces, int kind,
                                                   bool countInFamilyTitle)
{
    sortLargeFamily(faces);
    return FontBaseContainer::baseContainerWithFonts(faces, kind, countInFamilyTitle);
}

namespace {

// Asks for the line of a text's use count and first characters, which lie just before them.
void prefetchText(const QString &text)
{
    __builtin_prefetch(reinterpret_cast<const char *>(text.constData()) - sizeof(QArrayData), 1);
}

// A row's keys copied out once, so the sort compares integers held side by side.
template <typename Row>
struct SortEntryOf {
    quint64 rank;
    quint64 rep;
    quint64 rep2;
    const Row *row;
    quint32 position;
    // Where the text's key starts in `TextKeys`, for runs that tie on the integers.
    quint32 keyOffset = 0;
};
using SortEntry = SortEntryOf<FontBaseContainer>;

// What the sort reads of a family row, from its name alone: the order of a large grouping is
// found on another thread while the rows themselves are made.
struct FamilyNameRow {
    const QString *name;
    const QString &currentCompareString() const { return *name; }
    const QString &title() const { return *name; }
    int type() const { return FontObjectTypeGroupingRow; }
    quint64 containerID() const { return 0; }
    int compare(const FamilyNameRow &other) const { return compareNumerically(*name, *other.name); }
    quint64 titleRankStamp() const { return 0; } // no kept places
    quint32 titleRank() const { return 0; }
};

// compareNumerically() as plain code units, built once per row instead of once per
// comparison: case-folded characters, and each digit run as '0', its length without leading
// zeros, then those digits. Runs tie on long shared prefixes (families of one foundry), where
// the collation per comparison was most of the sort.
struct TextKeys {
    std::u16string units;

    // A key is its length in two units, low half first, then its units: the entries stay
    // small. False when the text cannot be keyed (a digit run too long for one code unit).
    template <typename Entry>
    bool append(const QString &text, Entry &entry)
    {
        const size_t at = units.size();
        entry.keyOffset = quint32(at);
        const qsizetype n = text.size();
        const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
        // Written in place: a digit run of k units takes k + 2.
        units.resize(at + 2 + 3 * size_t(n));
        char16_t *out = units.data() + at + 2;
        for (qsizetype i = 0; i < n;) {
            const char16_t c = in[i];
            if (c < u'0' || c > u'9') {
                *out++ = c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) : QChar::toCaseFolded(c);
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < n && in[end] >= u'0' && in[end] <= u'9')
                ++end;
            while (i < end - 1 && in[i] == u'0')
                ++i;
            if (end - i > 0xffff) {
                units.resize(at);
                return false;
            }
            *out++ = u'0';
            *out++ = char16_t(end - i);
            for (; i < end; ++i)
                *out++ = in[i];
        }
        const size_t length = size_t(out - units.data()) - at - 2;
        units[at] = char16_t(length & 0xffff);
        units[at + 1] = char16_t(length >> 16);
        units.resize(size_t(out - units.data()));
        return true;
    }

    // Emptied for the keys of the entries from `run` to `end`, with room for them all
    // (`text` gives an entry's text): doubling a buffer of a whole library's titles would
    // hold the old and the new one at once. A key takes its text's length and two units, a
    // digit run two more, and append() writes up to three units a character before it trims.
    template <typename Iterator, typename Text>
    void startRun(Iterator run, Iterator end, const Text &text)
    {
        units.clear();
        size_t room = 0;
        size_t longest = 0;
        for (auto it = run; it != end; ++it) {
            const size_t length = size_t(text(*it).size());
            room += length + 6;
            longest = std::max(longest, length);
        }
        units.reserve(room + 2 * longest);
    }

    template <typename Entry>
    std::u16string_view key(const Entry &entry) const
    {
        const size_t length = size_t(units[entry.keyOffset]) | size_t(units[entry.keyOffset + 1]) << 16;
        return std::u16string_view(units).substr(entry.keyOffset + 2, length);
    }
};

// The order of compareUsingInteger() after the integers: FontContainer::compare(), the title,
// then the higher container id first.
template <typename Entry>
int rowOrder(const Entry &a, const Entry &b)
{
    if (a.row->type() == FontObjectTypeContainer && b.row->type() == FontObjectTypeContainer
        && a.row->title() == b.row->title() && a.row->containerID() != b.row->containerID())
        return a.row->containerID() > b.row->containerID() ? -1 : 1;
    return a.row->compare(*b.row);
}

// The order of compareUsingInteger(), with the text and title collation skipped where the
// texts are the same: clones and families of one name meet there all the time.
template <typename Entry>
int textOrder(const Entry &a, const Entry &b)
{
    if (a.rep != b.rep)
        return a.rep < b.rep ? -1 : 1;
    if (a.rep != 0) {
        if (a.rep2 != b.rep2)
            return a.rep2 < b.rep2 ? -1 : 1;
        const QString &textA = a.row->currentCompareString();
        const QString &textB = b.row->currentCompareString();
        if (a.rep2 != 0 && textA != textB)
            if (const int order = compareNumerically(textA, textB))
                return order;
    }
    return rowOrder(a, b);
}

// Sorts with `less`, which orders no two entries alike. A large range is cut in four parts at
// the quartiles of a sample and the parts are sorted side by side: no merge, and no buffer (a
// helper's allocation would give it a malloc arena of its own). The parts are disjoint since
// no two entries tie.
template <typename Iterator, typename Less>
void sortInQuarters(Iterator first, Iterator last, const Less &less)
{
    using Entry = typename std::iterator_traits<Iterator>::value_type;
    constexpr std::ptrdiff_t kSortedInParts = 20000;
    const std::ptrdiff_t count = last - first;
    if (count < kSortedInParts || std::thread::hardware_concurrency() <= 1) {
        std::sort(first, last, less);
        return;
    }
    constexpr std::ptrdiff_t kSample = 64;
    std::array<Entry, kSample> sample;
    for (std::ptrdiff_t i = 0; i < kSample; ++i)
        sample[size_t(i)] = first[count * i / kSample];
    std::sort(sample.begin(), sample.end(), less);
    const auto below = [&](size_t quarter) {
        return [&less, &pivot = sample[kSample * quarter / 4]](const Entry &entry) { return less(entry, pivot); };
    };
    std::array<Iterator, 5> cuts{first, {}, {}, {}, last};
    cuts[2] = std::partition(cuts[0], cuts[4], below(2));
    runInParts(2, [&](size_t half) {
        cuts[1 + 2 * half] = std::partition(cuts[2 * half], cuts[2 * half + 2], below(1 + 2 * half));
    });
    runInParts(4, [&](size_t part) { std::sort(cuts[part], cuts[part + 1], less); });
}

// The keys of a run share a prefix (for texts 16 characters at least, mostly more): the four
// units after it go into `rank`, which the run no longer needs, and decide most comparisons.
template <typename Iterator>
void rankByUnitsAfterCommonPrefix(Iterator run, Iterator end, const TextKeys &keys)
{
    const std::u16string_view first = keys.key(*run);
    size_t common = first.size();
    for (auto it = run + 1; it != end && common > 0; ++it) {
        const std::u16string_view key = keys.key(*it);
        size_t same = 0;
        while (same < common && same < key.size() && key[same] == first[same])
            ++same;
        common = same;
    }
    for (auto it = run; it != end; ++it) {
        const std::u16string_view key = keys.key(*it);
        quint64 packed = 0;
        for (size_t i = common; i < common + 4; ++i)
            packed = (packed << 16) | (i < key.size() ? quint64(key[i]) : 0);
        it->rank = packed;
    }
}

// Sorts a run in the order of rowOrder(), which is the titles' compareNumerically() first:
// the titles are keyed once (TextKeys) instead of collated in every comparison, and the rest
// of rowOrder() and then the position (the order a stable sort keeps) decide ties. Styles and
// kinds tie across most of a library, and its titles share little.
template <typename Iterator>
void sortRunByTitle(Iterator run, Iterator end, TextKeys &keys, quint64 titleStamp = 0)
{
    using Entry = typename std::iterator_traits<Iterator>::value_type;
    // Rows whose places in this order were kept from an earlier sort need no texts: the
    // kept places decide, and rows tied there keep their order.
    if (titleStamp != 0 && std::all_of(run, end, [titleStamp](const Entry &entry) {
            return entry.row->titleRankStamp() == titleStamp;
        })) {
        for (auto it = run; it != end; ++it)
            it->rank = it->row->titleRank();
        sortInQuarters(run, end, [](const Entry &a, const Entry &b) {
            return a.rank != b.rank ? a.rank < b.rank : a.position < b.position;
        });
        return;
    }
    keys.startRun(run, end, [](const Entry &entry) -> const QString & { return entry.row->title(); });
    constexpr std::ptrdiff_t kAhead = 8;
    for (auto it = run; it != end; ++it) {
        if (end - it > 2 * kAhead)
            __builtin_prefetch(&(it + 2 * kAhead)->row->title());
        if (end - it > kAhead)
            __builtin_prefetch((it + kAhead)->row->title().constData());
        if (!keys.append(it->row->title(), *it)) {
            std::stable_sort(run, end, [](const Entry &a, const Entry &b) { return rowOrder(a, b) < 0; });
            return;
        }
    }
    rankByUnitsAfterCommonPrefix(run, end, keys);
    sortInQuarters(run, end, [&keys](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (const int order = keys.key(a).compare(keys.key(b)))
            return order < 0;
        const QString &titleA = a.row->title();
        const QString &titleB = b.row->title();
        // compareNumerically()'s last word where the keys agree.
        if (titleA != titleB)
            return QString::compare(titleA, titleB, Qt::CaseSensitive) < 0;
        if (const int order = rowOrder(a, b))
            return order < 0;
        return a.position < b.position;
    });
}

// Sorts a run that ties on the integers with texts that need the full comparison.
// `keys` is the buffer of every run of one sort, emptied here.
template <typename Iterator>
void sortRunByText(Iterator run, Iterator end, TextKeys &keys, quint64 titleStamp)
{
    using Entry = typename std::iterator_traits<Iterator>::value_type;
    // Copies of one font tie on the whole text, and containers of one title then go by id.
    const QString &firstText = run->row->currentCompareString();
    const QString &firstTitle = run->row->title();
    bool sameText = true;
    bool sameContainerTitle = true;
    for (auto it = run; it != end && it - run < 8; ++it)
        __builtin_prefetch(it->row->currentCompareString().constData());
    for (auto it = run + 1; it != end && sameText; ++it) {
        if (end - it > 8)
            __builtin_prefetch((it + 8)->row->currentCompareString().constData());
        sameText = it->row->currentCompareString() == firstText;
        sameContainerTitle = sameContainerTitle && it->row->type() == FontObjectTypeContainer
                             && it->row->title() == firstTitle;
    }
    // Texts that are the titles themselves go in the order of titles: kept places decide.
    if (!sameText && titleStamp != 0 && std::all_of(run, end, [titleStamp](const Entry &entry) {
            return entry.row->titleRankStamp() == titleStamp
                   && entry.row->currentCompareString().isSharedWith(entry.row->title());
        })) {
        sortRunByTitle(run, end, keys, titleStamp);
        return;
    }
    if (sameText) {
        if (sameContainerTitle && run->row->type() == FontObjectTypeContainer) {
            for (auto it = run; it != end; ++it)
                it->rank = ~quint64(it->row->containerID()); // the higher id first
            std::stable_sort(run, end, [](const Entry &a, const Entry &b) {
                return a.rank != b.rank ? a.rank < b.rank : a.row->compare(*b.row) < 0;
            });
        } else {
            sortRunByTitle(run, end, keys, titleStamp);
        }
        return;
    }
    keys.startRun(run, end, [](const Entry &entry) -> const QString & { return entry.row->currentCompareString(); });
    // The rows and their texts lie apart: those a few on are asked for early.
    constexpr std::ptrdiff_t kAhead = 8;
    for (auto it = run; it != end; ++it) {
        if (end - it > 2 * kAhead)
            __builtin_prefetch(&(it + 2 * kAhead)->row->currentCompareString());
        if (end - it > kAhead)
            __builtin_prefetch((it + kAhead)->row->currentCompareString().constData());
        if (!keys.append(it->row->currentCompareString(), *it)) {
            std::stable_sort(run, end, [](const Entry &a, const Entry &b) { return textOrder(a, b) < 0; });
            return;
        }
    }
    rankByUnitsAfterCommonPrefix(run, end, keys);
    std::stable_sort(run, end, [&keys](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (const int order = keys.key(a).compare(keys.key(b)))
            return order < 0;
        const QString &textA = a.row->currentCompareString();
        const QString &textB = b.row->currentCompareString();
        if (textA != textB)
            return QString::compare(textA, textB, Qt::CaseSensitive) < 0;
        return rowOrder(a, b) < 0;
    });
}

} // namespace

namespace {

// The identifier whose values sort the rows in the mode.
QString sortIdentifier(LibraryController::SortMode mode, const QString &selector)
{
    return mode == LibraryController::SortText ? selector : QStringLiteral("main");
}

// Readies the row for comparing and copies its keys out.
SortEntry sortEntryForRow(FontBaseContainer &row, qsizetype position, LibraryController::SortMode mode,
                          const QString &identifier)
{
    row.prepareForComparingWithIdentifier(row.sortableValueForColumnIdentifier(identifier));
    return {mode == LibraryController::SortText ? 0 : rankForRow(row, mode), row.fourcharStringRep(),
            row.fourcharStringRep2(), &row, quint32(position)};
}

// sortEntryForRow() for the name column of a row whose value there is its title.
SortEntry sortEntryForTitle(FontBaseContainer &row, qsizetype position, LibraryController::SortMode mode)
{
    row.prepareForComparingWithIdentifier(row.title());
    return {mode == LibraryController::SortText ? 0 : rankForRow(row, mode), row.fourcharStringRep(),
            row.fourcharStringRep2(), &row, quint32(position)};
}

// Puts the entries in the rows' order.
template <typename Entry>
void orderEntries(std::vector<Entry> &entries, LibraryController::SortMode mode, bool sortDescending,
                  quint64 titleStamp = 0)
{
    // First the integers alone; then only runs of equal keys need the texts and titles.
    const bool descending = sortDescending && mode != LibraryController::SortText;
    const auto keysLess = [descending](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return descending ? a.rank > b.rank : a.rank < b.rank;
        if (a.rep != b.rep)
            return a.rep < b.rep;
        return a.rep2 < b.rep2;
    };
    // The position breaks every tie as the stable sort would, so the sort needs no buffer
    // of half the entries.
    const auto entryLess = [descending](const Entry &a, const Entry &b) {
        if (a.rank != b.rank)
            return descending ? a.rank > b.rank : a.rank < b.rank;
        if (a.rep != b.rep)
            return a.rep < b.rep;
        if (a.rep2 != b.rep2)
            return a.rep2 < b.rep2;
        return a.position < b.position;
    };
    sortInQuarters(entries.begin(), entries.end(), entryLess);
    // Runs that tie on the integers go by title, never reversed. Each run is sorted on its
    // own: a large list's runs are spread over a few threads.
    using Iterator = typename std::vector<Entry>::iterator;
    std::vector<std::pair<Iterator, Iterator>> runs;
    size_t inRuns = 0;
    for (auto run = entries.begin(); run != entries.end();) {
        const auto end = std::find_if(run + 1, entries.end(), [&](const Entry &entry) {
            return keysLess(*run, entry);
        });
        if (end - run > 1) {
            runs.emplace_back(run, end);
            inRuns += size_t(end - run);
        }
        run = end;
    }
    const auto sortRuns = [&runs, titleStamp](size_t first, size_t last) {
        TextKeys keys;
        for (size_t i = first; i < last; ++i) {
            const auto [run, end] = runs[i];
            // A run whose texts are at most eight characters (or none) ties on them: only
            // rowOrder() decides there.
            if (run->rep != 0 && run->rep2 != 0)
                sortRunByText(run, end, keys, titleStamp);
            else
                sortRunByTitle(run, end, keys, titleStamp);
        }
    };
    constexpr size_t kRunEntriesSpread = 20000;
    const size_t parts = inRuns >= kRunEntriesSpread && runs.size() > 1
                             ? std::min(runs.size(), partsForCores(8))
                             : 1;
    if (parts == 1) {
        sortRuns(0, runs.size());
    } else {
        // Parts of about the same number of entries, in run order.
        std::vector<size_t> bounds{0};
        size_t counted = 0;
        for (size_t i = 0; i < runs.size() && bounds.size() < parts; ++i) {
            counted += size_t(runs[i].second - runs[i].first);
            if (counted * parts >= inRuns * bounds.size())
                bounds.push_back(i + 1);
        }
        bounds.push_back(runs.size());
        runInParts(bounds.size() - 1, [&](size_t part) { sortRuns(bounds[part], bounds[part + 1]); });
    }
    if (mode == LibraryController::SortText && sortDescending)
        std::reverse(entries.begin(), entries.end());
}

// Puts `rows` in the order of their entries, one per row.
void sortRows(QList<FontBaseContainerPtr> &rows, std::vector<SortEntry> &entries,
              LibraryController::SortMode mode, bool sortDescending, quint64 titleStamp = 0)
{
    orderEntries(entries, mode, sortDescending, titleStamp);
    QList<FontBaseContainerPtr> sorted;
    sorted.reserve(rows.size());
    for (const SortEntry &entry : entries)
        sorted.append(std::move(rows[entry.position]));
    rows = std::move(sorted);
}

// Gives every row its place in the order of titles that sortRunByTitle() follows, under
// `stamp`; rows that tie there share one.
void rankTitles(const QList<FontBaseContainerPtr> &rows, quint64 stamp)
{
    std::vector<SortEntry> entries(static_cast<size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        entries[size_t(i)] = SortEntry{0, 0, 0, rows.at(i).get(), quint32(i)};
    TextKeys keys;
    sortRunByTitle(entries.begin(), entries.end(), keys);
    quint32 rank = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool tied = i > 0 && entries[i - 1].row->title() == entries[i].row->title()
                          && rowOrder(entries[i - 1], entries[i]) == 0;
        if (i > 0 && !tied)
            ++rank;
        rows.at(entries[i].position)->setTitleRank(stamp, rank);
    }
}

std::atomic<quint64> g_lastTitleRankStamp{0};

} // namespace

void LibraryController::sort()
{
    const SortMode mode = sortModeForSelector(m_sortSelector);
    const QString identifier = sortIdentifier(mode, m_sortSelector);
    const qsizetype count = m_rows.size();
    // Ties go by title: the rows' places in the order of titles are found once and kept until
    // titles change or new rows come, so that a sort by a column that most rows share
    // compares integers. The sort by name at the start has short runs and finds no places.
    // They are found before the sort's own entries are made: the two lists of every row and
    // the titles' keys are never held at once.
    const bool byName = mode == SortText && identifier == QLatin1String("main");
    if (!byName && count > 1
        && (m_titleRankStamp == 0 || !std::all_of(m_rows.cbegin(), m_rows.cend(), [this](const FontBaseContainerPtr &row) {
                return row->titleRankStamp() == m_titleRankStamp;
            }))) {
        m_titleRankStamp = ++g_lastTitleRankStamp;
        rankTitles(m_rows, m_titleRankStamp);
    }
    std::vector<SortEntry> entries(static_cast<size_t>(count));
    // The rows and their titles lie all over the heap, and a title's use count is written
    // through a locked instruction that waits for its line: those a few rows on are asked
    // for early.
    const auto prepare = [&](qsizetype begin, qsizetype end) {
        constexpr qsizetype kAhead = 8;
        for (qsizetype i = begin; i < end; ++i) {
            if (i + 2 * kAhead < end)
                __builtin_prefetch(m_rows.at(i + 2 * kAhead).get());
            if (i + kAhead < end)
                prefetchText(m_rows.at(i + kAhead)->title());
            entries[size_t(i)] = sortEntryForRow(*m_rows.at(i), i, mode, identifier);
        }
    };
    // Readying a row for the comparison of texts writes only that row: a large list's rows
    // are readied in parts side by side.
    const int parts = mode == SortText && count >= kRowsReadiedInParts
                          ? int(partsForCores(4))
                          : 1;
    runInParts(size_t(parts), [&](size_t part) {
        prepare(count * qsizetype(part) / parts, count * qsizetype(part + 1) / parts);
    });
    sortRows(m_rows, entries, mode, m_sortDescending, m_titleRankStamp);
}

// --- Searching ---

void LibraryController::setSearchText(const QString &text)
{
    const std::optional<QSet<QString>> words = preparedSearchStringSet(text);
    m_narrowSearch = m_lastMatchesValid && m_lastWords && words && text != m_searchText
                     && m_lastSelector == m_searchSelector && narrows(*words, *m_lastWords);
    m_searchText = text;
    m_searchingText = true;
    search();
    m_searchingText = false;
    m_narrowSearch = false;
}

namespace {


} // namespace

void LibraryController::search()
{
    // Every row selected stays so when the new rows show the same faces: all of the source's,
    // in another grouping. They are selected as they are, not found again one by one. A
    // search or a smart set's rules pick faces in families but files without them, and a
    // change the source does not remember takes what the old rows leave it first.
    const std::optional<WholeSelectionBack> wholeSelectionBack = std::exchange(m_wholeSelectionBack, std::nullopt);
    std::optional<KeptSelection> keptSelectionBack = std::exchange(m_keptSelectionBack, std::nullopt);
    // The rows whose whole selection the source has yet to remember.
    const QList<FontBaseContainerPtr> unwrittenWhole =
        wholeSelectionBack && !wholeSelectionBack->written ? m_allRowsSorted : QList<FontBaseContainerPtr>();
    const std::optional<QSet<QString>> words = preparedSearchStringSet(m_searchText);
    const bool wholeListStays = !m_rowsFiltered && !(words && !words->isEmpty()) && !m_ignoreNextSelectionChange
                                && m_sourceType != SourceItemTypeSmartSet && selectionIsTheWholeList();
    // The new rows restore what the old ones leave to remember.
    if (!wholeListStays)
        settleRememberedSelection();
    // The same files in new rows: what the walk of them since the last reset found stays
    // known across this one.
    const bool filesAnswerStays = wholeListStays && m_wholeListFiles && !m_wholeListFiles->carried
                                  && m_wholeListFiles->contentsGeneration == m_contentsGeneration
                                  && m_wholeListFiles->resetStamp == m_resetStamp;
    if (!filesAnswerStays)
        m_wholeListFiles.reset();
    beginResetModel();
    if (filesAnswerStays) {
        m_wholeListFiles->contentsGeneration = m_contentsGeneration;
        m_wholeListFiles->carried = true;
        // For the rows this reset ends with, while they stay.
        m_wholeListFiles->resetStamp = m_resetStamp + 1;
    }
    const bool sorted = rebuildRows(words);
    // Every row of a large source: its faces' families are numbered beside the sort, for
    // the count that follows. Both only read the rows' texts; the sort writes its own keys.
    FaceFamilies numbered;
    FamilyNames::FamilyNumbering scratch;
    std::thread numbering;
    const bool numberedToo =
        !sorted && m_rowsAreAll && !m_faceFamilies.valid && m_backup.size() >= kFamiliesNumberedBeside;
    if (numberedToo) {
        // Sized here (the numbers for files of about three faces): a thread's first allocation
        // would give it a malloc arena of its own.
        numbered.numbers.reserve(size_t(m_backup.size()) * 3);
        numbered.first.reserve(size_t(m_backup.size()) + 1);
        scratch.reserve(size_t(m_backup.size()));
        // Without a thread they are numbered here, before the sort.
        Threads::startOrRunHere(numbering, [this, &numbered, &scratch] {
            FamilyNames::numberFamilies(m_backup, numbered, scratch);
            scratch.release();
        });
    }
    if (!sorted)
        sort();
    if (numberedToo) {
        if (numbering.joinable())
            numbering.join();
        numbered.valid = true;
        m_faceFamilies = std::move(numbered);
    }
    clearSelectionRows();
    invalidateIndex();
    endResetModel();
    // A restored selection recounts the rows already; they have not changed since.
    const quint64 counted = m_countGeneration;
    if (wholeListStays) {
        selectEveryRow();
    } else if (wholeSelectionBack && m_rowsAreAll && !m_rowsFiltered) {
        // What the files allow, known when they were left, is carried to these rows.
        if (const std::optional<WholeListFiles> &files = wholeSelectionBack->files;
            files && files->files == m_backup.size())
            m_wholeListFiles = WholeListFiles{m_contentsGeneration, m_resetStamp, files->files, files->canDeactivate,
                                              files->canActivate, true};
        selectEveryRow();
        // The source remembers what this selection gives already, or it is written when
        // the selection is next asked for.
        if (wholeSelectionBack->written)
            m_rememberPending = false;
    } else if (keptSelectionBack && m_rowsAreAll && !m_rowsFiltered) {
        // The same rows in the same order, and the objects the selection left the source.
        bringSelectionBack(std::move(*keptSelectionBack));
        m_rememberPending = false;
    } else {
        if (!unwrittenWhole.isEmpty() && m_source) {
            m_selectedLibraryObjects = rememberedForEveryRow(unwrittenWhole);
            m_source->setSelectedObjects(m_selectedLibraryObjects);
        }
        loadSelectionState();
    }
    if (m_countGeneration == counted)
        refreshNumberOfContainersAndFonts();
    refreshStatusbar();
}

void LibraryController::setFamiliesViewType()
{
    // search() restores the remembered selection in the new grouping.
    search();
}

void LibraryController::setGroupOpenTypeFonts()
{
    search();
}

void LibraryController::numberFaceFamilies(const FontContainerList &containers, FaceFamilies &families)
{
    FamilyNames::FamilyNumbering scratch;
    FamilyNames::numberFamilies(containers, families, scratch);
}

bool LibraryController::rebuildRows(const std::optional<QSet<QString>> &words)
{
    // The rows of the last search, sorted, for a narrowing keystroke in the fonts view.
    const bool previousAreLastMatches = m_rowsAreLastMatches;
    const bool previousAreAll = m_rowsAreAll;
    const bool previousAreAllFamilies = std::exchange(m_rowsAreAllFamilies, false);
    m_rowsAreLastMatches = false;
    m_rowsAreAll = false;
    QList<FontBaseContainerPtr> previous = std::move(m_rows);
    m_rows.clear();
    // Rows of families go after the repaint, a part at a time.
    const auto releasePrevious = qScopeGuard([&previous] { DeferredRelease::releaseBeside(previous); });
    m_expanded.clear();
    m_builtCounts.reset();
    const std::optional<BuiltCounts> returnedCounts = std::exchange(m_returnedRowsCounts, std::nullopt);
    const bool withoutBroken = readHideBroken();
    const UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const bool familyView = defaults.boolForKey(QStringLiteral("familyView"));
    const bool openTypeView = defaults.boolForKey(QStringLiteral("openTypeView"));
    const bool countInFamilyTitle = defaults.boolForKey(QStringLiteral("familyViewCount"));
    const bool filtered = words && !words->isEmpty();
    m_rowsFiltered = filtered;
    const QStringList folded = filtered ? foldedWords(*words) : QStringList();
    const SearchTexts *texts = filtered ? &searchTexts() : nullptr;
    // Family rows of the whole source are kept across a toggle of the grouping, for as long as
    // no reset but the toggle's own came between: any other (a change of the faces, an
    // activation, a sort) may have changed what they or their counts show.
    const FamilyRowsKey familyKey{m_source.get(), m_backup.constData(), m_backup.size(), m_sortSelector,
                                  m_sortDescending, withoutBroken, countInFamilyTitle};
    const bool familiesKeepable =
        !filtered && m_sourceType != SourceItemTypeSmartSet && !Browser::isServerSource(m_sourceType);
    if (!familyView && previousAreAllFamilies && m_contentsGeneration == m_familyRowsBuiltGeneration + 1) {
        dropKeptFamilyRows();
        m_familyRowsKept = std::move(previous);
        m_familyRowsKeptKey = m_familyRowsKey;
        m_familyRowsTally = takeTallyOfPreviousRows();
        m_familyRowsFlags = m_rowFlags.resetStamp == m_resetStamp - 1
                                    && m_rowFlags.bytes.size() == size_t(m_familyRowsKept.size())
                                ? std::exchange(m_rowFlags, {})
                                : RowFlagBytes{};
    }

    if (familyView) {
        m_lastMatchesValid = false;
        // Every container sorted, for the list without families.
        if (previousAreAll && previous.size() == m_backup.size()) {
            m_allRowsSorted = std::move(previous);
            m_allRowsSelector = m_sortSelector;
            m_allRowsDescending = m_sortDescending;
            // Their flags and tally too, when made for them.
            m_allRowsFlags = m_rowFlags.resetStamp == m_resetStamp - 1
                                     && m_rowFlags.bytes.size() == size_t(m_allRowsSorted.size())
                                 ? std::exchange(m_rowFlags, {})
                                 : RowFlagBytes{};
            m_allRowsTally = takeTallyOfPreviousRows();
            // And their counts, when made for them.
            m_allRowsSortedCounts = m_allRowsCounts.valid && m_allRowsCounts.hideBroken == withoutBroken
                                            && m_allRowsCounts.contentsGeneration + 1 == m_contentsGeneration
                                        ? std::optional(m_allRowsCounts.counts)
                                        : std::nullopt;
            m_allRowsSortedGeneration = m_contentsGeneration;
        }
        if (familiesKeepable && !m_familyRowsKept.isEmpty() && m_familyRowsKeptKey == familyKey
            && m_contentsGeneration == m_familyRowsBuiltGeneration + 2) {
            m_rows = std::exchange(m_familyRowsKept, {});
            restoreTally(std::exchange(m_familyRowsTally, {}));
            if (m_familyRowsFlags.bytes.size() == size_t(m_rows.size())) {
                m_rowFlags = std::exchange(m_familyRowsFlags, {});
                m_rowFlags.resetStamp = m_resetStamp + 1;
            }
            m_builtCounts = m_familyRowsCounts;
            m_rowsAreAllFamilies = true;
            m_familyRowsBuiltGeneration = m_contentsGeneration;
            return true;
        }
        dropKeptFamilyRows();
        std::optional<SmartGroupRuleList> rules;
        bool matchesAll = false;
        if (m_sourceType == SourceItemTypeSmartSet) {
            if (auto set = std::dynamic_pointer_cast<FontSet>(m_source)) {
                rules = SmartGroupController::sharedController().smartGroupRulesFromSmartGroup(*set);
                matchesAll = set->smartGroupMustMatchAllCriterias();
            }
        }
        // Every shown face with its family's name, then its number; the faces of a file
        // mostly share their family, so the name is looked up once per run of them. The
        // names are looked up in a second pass, which asks for their slots a few ahead.
        struct Member {
            const FontPtr *face;
            const QString *name; // the family's name where a run of one family starts
            quint32 tag;
            qint32 family;
            qint8 format;
            bool isNimbrel;
            bool isBroken;
            FontBaseContainer::Switchable switchable;
        };
        // A large source's faces are gathered in parts side by side, each into scratch of its
        // own sized here (a thread's first allocation would give it a malloc arena of its
        // own), and numbered in order afterwards. Gathering only reads the faces and their
        // files; the rules of a smart set are left to this thread.
        const qsizetype containerCount = m_backup.size();
        const SortMode mode = sortModeForSelector(m_sortSelector);
        const QString identifier = sortIdentifier(mode, m_sortSelector);
        // A new family row's value in the name column is its title: no lookup and no copy.
        const bool byTitle = identifier == QLatin1String("main");
        const QString noFamilyName = localizedString("No Family Name");
        // A large list sorted by name packs the sort keys of each family's name where the
        // name is met first, while its text is at hand.
        const bool namesPacked =
            mode == SortText && byTitle && !countInFamilyTitle && containerCount >= kRowsReadiedInParts;
        struct RunStart {
            std::array<quint64, 2> keys;
            bool nameless;
        };
        const size_t gatherParts = !rules && containerCount >= kRowsReadiedInParts
                                       ? partsForCores(8)
                                       : 1;
        const auto partBegin = [&](size_t part) { return qsizetype(size_t(containerCount) * part / gatherParts); };
        // Each part's list is reserved for three faces a file, far more than most parts
        // write: from the heap, whose pages become resident only where written, where
        // huge pages would be resident whole.
        using Members = std::vector<Member>;
        std::vector<Members> memberParts(gatherParts);
        for (size_t part = 0; part < gatherParts; ++part)
            memberParts[part].reserve(size_t(partBegin(part + 1) - partBegin(part)) * 3);
        std::vector<BuiltCounts> partCounts(gatherParts);
        // The runs of one family each part met: the most families it can hold.
        std::vector<size_t> partRuns(gatherParts, 0);
        std::vector<std::vector<RunStart>> runStartParts(namesPacked ? gatherParts : 0);
        for (size_t part = 0; part < runStartParts.size(); ++part)
            runStartParts[part].reserve(size_t(partBegin(part + 1) - partBegin(part)) * 3);
        // The containers and faces lie all over the heap: those a few containers on are
        // asked for early, so that their loads overlap instead of waiting one after the other.
        // Each step asks for what the one before brought in: the container, its face list,
        // the faces' names, then the names' texts.
        constexpr qsizetype kAhead = 3;
        const auto listOf = [withoutBroken](const FontContainer &container) -> const FontList & {
            return withoutBroken ? container.nonBrokenFonts() : container.fonts();
        };
        const auto later = [this](qsizetype position) -> const FontContainer * {
            return position < m_backup.size() ? m_backup.at(position).get() : nullptr;
        };
        const auto gather = [&](size_t part) {
            Members &members = memberParts[part];
            BuiltCounts &counts = partCounts[part];
            std::vector<RunStart> *runStarts = namesPacked ? &runStartParts[part] : nullptr;
            const QString *lastFamily = nullptr;
            size_t runs = 0;
            for (qsizetype position = partBegin(part); position < partBegin(part + 1); ++position) {
                if (const FontContainer *container = later(position + 4 * kAhead)) {
                    __builtin_prefetch(container);
                    __builtin_prefetch(&container->family());
                }
                if (const FontContainer *container = later(position + 3 * kAhead)) {
                    __builtin_prefetch(listOf(*container).constData());
                    __builtin_prefetch(container->family().constData());
                }
                if (const FontContainer *container = later(position + 2 * kAhead))
                    for (const FontPtr &face : listOf(*container))
                        __builtin_prefetch(&face->_familyNameValue());
                if (const FontContainer *container = later(position + kAhead))
                    for (const FontPtr &face : listOf(*container))
                        __builtin_prefetch(face->_familyNameValue().constData());
                const FontContainerPtr &container = m_backup.at(position);
                const FontList &faces = listOf(*container);
                bool containerCounted = false;
                bool activeContainerCounted = false;
                // Whether a face of it can be switched on or off, as far as its file's kind says:
                // files on a server depend on the connection and are asked when shown.
                using Switchable = FontBaseContainer::Switchable;
                const Switchable containerSwitchable =
                    container->isSystemFont() || container->isWebFont()
                            || container->canOnlyPreviewButNotDownload()
                        ? Switchable::No
                        : container->isOnServer() ? Switchable::AskTheFaces : Switchable::Yes;
                // The folded texts are in fonts() order; without the damaged faces they line up
                // only when there are none.
                const bool textsLineUp = faces.size() == container->fonts().size();
                for (qsizetype i = 0; i < faces.size(); ++i) {
                    const FontPtr &face = faces.at(i);
                    if (filtered) {
                        const bool match = textsLineUp
                            ? containsAll(texts->text(texts->first[size_t(position)] + 1 + i), folded)
                            : containsAll(face->sortableValueForColumnIdentifier(m_searchSelector).toCaseFolded(), folded);
                        if (!match)
                            continue;
                    }
                    if (rules && !SmartGroupController::fontMatchesAll(*face, *container, matchesAll, *rules))
                        continue;
                    // Font::family() without its copy: the face's own name, else its file's.
                    const QString &own = face->_familyNameValue();
                    // Faces without a family name share a row of their own.
                    const QString &family = own.isEmpty() ? container->family() : own;
                    const bool startsRun = !lastFamily || (&family != lastFamily && family != *lastFamily);
                    if (startsRun) {
                        lastFamily = &family;
                        ++runs;
                        if (runStarts)
                            runStarts->push_back({FontBaseContainer::packedKeys(family.isEmpty() ? noFamilyName : family),
                                                  family.isEmpty()});
                    }
                    const bool isBroken = face->_isBroken();
                    members.push_back({&face, startsRun ? &family : nullptr,
                                       startsRun ? FamilyTable::tagOf(family) : 0, -1,
                                       qint8(container->formatType()), container->isNimbrel(), isBroken,
                                       isBroken ? Switchable::No : containerSwitchable});
                    // The counts of refreshNumberOfContainersAndFonts() over family rows.
                    if (!containerCounted) {
                        containerCounted = true;
                        ++counts.containers;
                        if (isSuitcaseFormat(container->formatType()))
                            ++counts.suitcases;
                    }
                    if (!withoutBroken || !isBroken)
                        ++counts.fonts;
                    if (!isBroken && face->isEnabled() && container->isActive()) {
                        ++counts.activeFonts;
                        if (!activeContainerCounted) {
                            activeContainerCounted = true;
                            ++counts.activeContainers;
                        }
                    }
                }
            }
            partRuns[part] = runs;
        };
        runInParts(gatherParts, gather);
        BuiltCounts counts;
        size_t memberCount = 0;
        for (size_t part = 0; part < gatherParts; ++part) {
            counts.containers += partCounts[part].containers;
            counts.suitcases += partCounts[part].suitcases;
            counts.fonts += partCounts[part].fonts;
            counts.activeFonts += partCounts[part].activeFonts;
            counts.activeContainers += partCounts[part].activeContainers;
            memberCount += memberParts[part].size();
        }
        FamilyTable families;
        families.reserve(std::accumulate(partRuns.cbegin(), partRuns.cend(), size_t(0)));
        constexpr size_t kSlotsAhead = 8;
        qint32 index = -1;
        // Each family's keys and whether it is the row without a name, from its first run.
        std::vector<RunStart> familyNames;
        size_t runCount = 0;
        for (const std::vector<RunStart> &runStarts : runStartParts)
            runCount += runStarts.size();
        familyNames.reserve(runCount);
        for (size_t part = 0; part < gatherParts; ++part) {
            Members &members = memberParts[part];
            size_t run = 0;
            // A part starts a run of its own even where the part before ended in its family.
            for (size_t m = 0; m < members.size(); ++m) {
                if (m + kSlotsAhead < members.size() && members[m + kSlotsAhead].name)
                    families.prefetch(members[m + kSlotsAhead].tag);
                Member &member = members[m];
                if (member.name) {
                    const size_t known = families.families().size();
                    index = qint32(families.indexOf(*member.name, member.tag));
                    if (namesPacked) {
                        if (size_t(index) == known)
                            familyNames.push_back(runStartParts[part][run]);
                        ++run;
                    }
                }
                families.addFace(index, member.format, member.isNimbrel);
                member.family = index;
            }
        }
        // The faces laid out family by family, in the order they came, then one row each.
        const auto &found = families.families();
        std::vector<qsizetype> start(found.size() + 1, 0);
        for (size_t family = 0; family < found.size(); ++family)
            start[family + 1] = start[family] + found[family].size;
        std::vector<const FontPtr *> ordered(memberCount);
        std::vector<bool> anyBroken(found.size());
        // A family can be switched when any face can; asked of the faces when none surely can
        // and some may.
        std::vector<FontBaseContainer::Switchable> switchable(found.size(), FontBaseContainer::Switchable::No);
        std::vector<bool> everySwitchable(found.size(), true);
        {
            std::vector<qsizetype> next(start.begin(), start.end() - 1);
            for (const Members &members : memberParts) {
                for (const Member &member : members) {
                    const size_t family = size_t(member.family);
                    ordered[size_t(next[family]++)] = member.face;
                    if (member.isBroken)
                        anyBroken[family] = true;
                    if (member.switchable != FontBaseContainer::Switchable::Yes)
                        everySwitchable[family] = false;
                    if (member.switchable == FontBaseContainer::Switchable::Yes
                        || (member.switchable == FontBaseContainer::Switchable::AskTheFaces
                            && switchable[family] == FontBaseContainer::Switchable::No))
                        switchable[family] = member.switchable;
                }
            }
        }
        // Sorted by name, a large list's order comes from its families' names alone: they are
        // put in order on a thread of its own (the runs that tie on a few more) while the rows
        // are made, and each row takes its keys while it is at hand.
        const bool keysFromNames = namesPacked && qsizetype(found.size()) >= kRowsReadiedInParts;
        std::vector<SortEntry> entries;
        std::vector<FamilyNameRow> nameRows;
        std::vector<SortEntryOf<FamilyNameRow>> nameEntries;
        std::thread ordering;
        if (keysFromNames) {
            nameRows.resize(found.size());
            nameEntries.resize(found.size());
            // Without a thread they are put in order here, before the rows are made.
            Threads::startOrRunHere(ordering, [&, descending = m_sortDescending] {
                // The names themselves are read only where runs tie on the keys: their use
                // counts are written by the rows being made meanwhile.
                for (size_t family = 0; family < found.size(); ++family) {
                    const RunStart &named = familyNames[family];
                    nameRows[family] = {named.nameless ? &noFamilyName : found[family].name};
                    nameEntries[family] = {0, named.keys[0], named.keys[1], &nameRows[family], quint32(family)};
                }
                orderEntries(nameEntries, mode, descending);
            });
        } else {
            entries.reserve(found.size());
        }
        // The rows are made in parts side by side, each from a run of families: a family's
        // faces and names are written by its part alone. Each face's use count and each
        // name's are written through a locked instruction, which waits for its line: those
        // of the faces a few on are asked for early. The faces' full names are compared
        // where a family has several faces.
        const size_t rowParts =
            qsizetype(found.size()) >= kRowsReadiedInParts ? partsForCores(8) : 1;
        const auto familyBegin = [&](size_t part) { return found.size() * part / rowParts; };
        QList<FontBaseContainerPtr> made(qsizetype(found.size()));
        FontBaseContainerPtr *const madeRows = made.data();
        std::vector<char> namelessIn(rowParts, 0);
        const auto makeRows = [&](size_t part) {
            constexpr size_t kFacesAhead = 8;
            const size_t last = familyBegin(part + 1);
            size_t slotsAsked = size_t(start[familyBegin(part)]);
            size_t facesAsked = slotsAsked, namesAsked = slotsAsked;
            const size_t facesEnd = size_t(start[last]);
            for (size_t family = familyBegin(part); family < last; ++family) {
                const qsizetype begin = start[family];
                const qsizetype end = start[family + 1];
                for (; slotsAsked < std::min(size_t(end) + 3 * kFacesAhead, facesEnd); ++slotsAsked)
                    __builtin_prefetch(ordered[slotsAsked]);
                for (; facesAsked < std::min(size_t(end) + 2 * kFacesAhead, facesEnd); ++facesAsked) {
                    const Font *face = ordered[facesAsked]->get();
                    // The counts of a face made by std::make_shared lie just before it.
                    __builtin_prefetch(reinterpret_cast<const char *>(face) - 8, 1);
                    __builtin_prefetch(&face->fullName());
                }
                for (; namesAsked < std::min(size_t(end) + kFacesAhead, facesEnd); ++namesAsked)
                    __builtin_prefetch((*ordered[namesAsked])->fullName().constData());
                if (family + 2 * kFacesAhead < last)
                    __builtin_prefetch(found[family + 2 * kFacesAhead].name);
                if (family + kFacesAhead < last)
                    prefetchText(*found[family + kFacesAhead].name);
                FontList faces;
                faces.reserve(end - begin);
                for (qsizetype i = begin; i < end; ++i)
                    faces.append(*ordered[size_t(i)]);
                sortLargeFamily(faces);
                const bool nameless = keysFromNames ? familyNames[family].nameless : found[family].name->isEmpty();
                if (nameless)
                    namelessIn[part] = 1;
                const QString &name = nameless ? noFamilyName : *found[family].name;
                FontBaseContainerPtr row = FontBaseContainer::groupingRowWithFonts(
                    std::move(faces), BaseContainerTypeFamily,
                    countInFamilyTitle ? QStringLiteral("%1 (%2)").arg(name, QString::number(found[family].size)) : name,
                    found[family].format, found[family].isNimbrel, anyBroken[family], switchable[family]);
                row->_setEveryFaceSwitchable(everySwitchable[family]);
                if (keysFromNames)
                    row->_setTitleComparisonKeys(familyNames[family].keys[0], familyNames[family].keys[1]);
                madeRows[family] = std::move(row);
            }
        };
        runInParts(rowParts, makeRows);
        m_rows = std::move(made);
        const bool anyNameless = std::find(namelessIn.cbegin(), namelessIn.cend(), 1) != namelessIn.cend();
        if (!keysFromNames)
            for (qsizetype position = 0; position < m_rows.size(); ++position)
                entries.push_back(byTitle ? sortEntryForTitle(*m_rows.at(position), position, mode)
                                          : sortEntryForRow(*m_rows.at(position), position, mode, identifier));
        if (keysFromNames) {
            if (ordering.joinable())
                ordering.join();
            QList<FontBaseContainerPtr> sorted;
            sorted.reserve(m_rows.size());
            for (const auto &entry : nameEntries)
                sorted.append(std::move(m_rows[entry.position]));
            m_rows = std::move(sorted);
        } else {
            sortRows(m_rows, entries, mode, m_sortDescending);
        }
        // The row of faces without a family name is no family.
        counts.families = quint64(found.size()) - (anyNameless ? 1 : 0);
        m_builtCounts = counts;
        if (familiesKeepable) {
            m_rowsAreAllFamilies = true;
            m_familyRowsKey = familyKey;
            m_familyRowsCounts = counts;
            m_familyRowsBuiltGeneration = m_contentsGeneration;
        }
        return true;
    }

    // Back to every row of the source, as they were sorted before a search narrowed them.
    if (!filtered && !openTypeView && !m_allRowsSorted.isEmpty() && m_allRowsSorted.size() == m_backup.size()
        && m_allRowsSelector == m_sortSelector && m_allRowsDescending == m_sortDescending) {
        m_rows = std::exchange(m_allRowsSorted, {});
        restoreTally(std::exchange(m_allRowsTally, {}));
        m_rowsAreAll = true;
        // A source's kept rows back: counted as they were when it was left; or back from a
        // grouping, with nothing but its toggles between.
        m_builtCounts = returnedCounts;
        if (!m_builtCounts && m_contentsGeneration == m_allRowsSortedGeneration + 1)
            m_builtCounts = m_allRowsSortedCounts;
        m_allRowsSortedCounts.reset();
        // Their flags as they were, for the rows this reset ends with.
        if (m_allRowsFlags.bytes.size() == size_t(m_rows.size())) {
            m_rowFlags = std::exchange(m_allRowsFlags, {});
            m_rowFlags.resetStamp = m_resetStamp + 1;
        }
        m_allRowsFlags = {};
        m_lastMatchesValid = false;
        return true;
    }

    // The containers that match, in source order; a narrowing keystroke looks only at the
    // ones the last search kept.
    FontContainerList matches;
    std::optional<BuiltCounts> matchCounts;
    // The rows are the matches now: their families are numbered, and the counts hold.
    const auto keepMatchCounts = [&] {
        if (!matchCounts)
            return;
        if (const std::optional<quint64> families = familiesByNumber()) {
            matchCounts->families = *families;
            m_builtCounts = matchCounts;
        }
    };
    if (!filtered) {
        matches = m_backup;
        m_lastMatchesValid = false;
    } else {
        const auto containerMatches = [&](qsizetype position) {
            // The container's own text, then its faces'.
            for (qsizetype number = texts->first[size_t(position)];
                 number < texts->first[size_t(position) + 1]; ++number)
                if (containsAll(texts->text(number), folded))
                    return true;
            return false;
        };
        // The candidates: the last matches for a narrowing keystroke, else every container.
        const bool amongLast = m_narrowSearch;
        const size_t candidates = amongLast ? m_lastMatches.size() : size_t(m_backup.size());
        const auto candidate = [&](size_t i) { return amongLast ? m_lastMatches[i] : qsizetype(i); };
        // A large source is looked through in parts side by side, each into a list of its own
        // sized here (a thread's first allocation would give it a malloc arena of its own).
        const size_t parts = candidates >= size_t(kRowsReadiedInParts) ? partsForCores(8) : 1;
        std::vector<std::vector<qsizetype>> keptParts(parts);
        for (size_t part = 0; part < parts; ++part)
            keptParts[part].reserve(candidates * (part + 1) / parts - candidates * part / parts);
        // The matches of the list without groups are its rows: their counts are made here, in
        // the same parts, instead of in a walk of the rows afterwards.
        std::vector<BuiltCounts> countParts(openTypeView ? 0 : parts);
        runInParts(parts, [&](size_t part) {
            std::vector<qsizetype> &kept = keptParts[part];
            BuiltCounts *counts = countParts.empty() ? nullptr : &countParts[part];
            const size_t begin = candidates * part / parts;
            const size_t end = candidates * (part + 1) / parts;
            if (!amongLast) {
                // Every container of the part: their texts lie side by side, scanned at once.
                keepContainersMatching({texts->units.data(), texts->offsets.data(), texts->first.data()},
                                       qsizetype(begin), qsizetype(end), folded, kept);
                if (counts)
                    for (const qsizetype position : kept)
                        countContainer(*m_backup.at(position), withoutBroken, *counts);
                return;
            }
            for (size_t i = begin; i < end; ++i) {
                if (!containerMatches(candidate(i)))
                    continue;
                kept.push_back(candidate(i));
                if (counts)
                    countContainer(*m_backup.at(candidate(i)), withoutBroken, *counts);
            }
        });
        std::vector<qsizetype> kept = std::move(keptParts[0]);
        for (size_t part = 1; part < parts; ++part)
            kept.insert(kept.end(), keptParts[part].cbegin(), keptParts[part].cend());
        if (!countParts.empty()) {
            BuiltCounts &counts = matchCounts.emplace(BuiltCounts{});
            for (const BuiltCounts &part : countParts) {
                counts.fonts += part.fonts;
                counts.activeFonts += part.activeFonts;
                counts.containers += part.containers;
                counts.suitcases += part.suitcases;
                counts.activeContainers += part.activeContainers;
            }
        }
        m_lastMatches = std::move(kept);
        m_lastWords = words;
        m_lastSelector = m_searchSelector;
        m_lastMatchesValid = true;
    }

    // The matching containers as a list, made only where the rows are not the previous ones.
    const auto listMatches = [&] {
        if (!filtered)
            return;
        matches.reserve(qsizetype(m_lastMatches.size()));
        for (const qsizetype position : m_lastMatches)
            matches.append(m_backup.at(position));
    };

    if (!openTypeView) {
        m_rowsAreLastMatches = filtered;
        m_rowsAreAll = !filtered;
        // A subset of rows already in order keeps that order: no sort. The rows were the
        // last matches of a search this one narrows, or every row of the source.
        if (filtered && ((m_narrowSearch && previousAreLastMatches)
                         || (previousAreAll && previous.size() == m_backup.size()))) {
            const qsizetype count = qsizetype(m_lastMatches.size());
            PointerSet kept;
            kept.reserve(size_t(count));
            for (const qsizetype position : m_lastMatches)
                kept.insert(m_backup.at(position).get());
            // Every row kept for the search's end is shared; the last matches move.
            m_rows = rowsKeptInOrder(previous, kept, previousAreAll, count,
                                     previous.size() >= kRowsReadiedInParts ? partsForCores(8) : 1);
            if (previousAreAll) {
                m_allRowsSorted = std::move(previous);
                m_allRowsSelector = m_sortSelector;
                m_allRowsDescending = m_sortDescending;
                // Their flags and tally too, when made for them.
                m_allRowsFlags = m_rowFlags.resetStamp == m_resetStamp - 1
                                         && m_rowFlags.bytes.size() == size_t(m_allRowsSorted.size())
                                     ? std::exchange(m_rowFlags, {})
                                     : RowFlagBytes{};
                m_allRowsTally = takeTallyOfPreviousRows();
            }
            if (m_rows.size() == count) {
                keepMatchCounts();
                return true;
            }
            m_allRowsSorted.clear();
            m_allRowsFlags = {};
            m_allRowsTally.reset();
        }
        listMatches();
        m_rows = QList<FontBaseContainerPtr>(matches.cbegin(), matches.cend());
        keepMatchCounts();
        return false;
    }
    listMatches();

    // OpenType grouping: one row per Windows family; formats that hold whole families on
    // their own stay single rows. Most families are one file: a list is made only for a
    // family that gets a second one.
    struct Group {
        qsizetype row;
        FontContainerList members;
    };
    QHash<QString, qsizetype> groupIndex;
    groupIndex.reserve(matches.size());
    std::vector<Group> groups;
    m_rows.reserve(matches.size());
    for (const FontContainerPtr &container : std::as_const(matches)) {
        const int format = container->formatType();
        const QString &family = container->windowsFamily();
        if (format == kFormatPostScriptMac || format == kFormatDataForkSuitcase
            || format == kFormatTrueTypeCollection || family.isEmpty()) {
            m_rows.append(container);
            continue;
        }
        qsizetype &slot = groupIndex[family]; // 0 for a new name, else its number + 1
        if (slot == 0) {
            groups.push_back({m_rows.size(), {}});
            slot = qsizetype(groups.size());
            m_rows.append(container);
            continue;
        }
        Group &group = groups[size_t(slot - 1)];
        if (group.members.isEmpty())
            group.members.append(std::static_pointer_cast<FontContainer>(m_rows.at(group.row)));
        group.members.append(container);
    }
    for (const Group &group : groups) {
        if (group.members.size() < 2)
            continue;
        FontList faces;
        for (const FontContainerPtr &container : group.members)
            faces.append(container->fonts());
        m_rows[group.row] = groupingRow(faces, BaseContainerTypeWindowsFamily, countInFamilyTitle);
    }
    return false;
}

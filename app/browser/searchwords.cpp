// The search field's words: how one search relates to the last, and matching them against
// the folded texts of the rows.
#include "browser/searchwords.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool narrows(const QSet<QString> &words, const QSet<QString> &former)
{
    for (const QString &old : former) {
        if (old.isEmpty())
            continue;
        const bool within = std::any_of(words.cbegin(), words.cend(), [&old](const QString &word) {
            return word.contains(old, Qt::CaseInsensitive);
        });
        if (!within)
            return false;
    }
    return true;
}

QStringList foldedWords(const QSet<QString> &words)
{
    QStringList folded;
    for (const QString &word : words)
        if (!word.isEmpty())
            folded.append(word.toCaseFolded());
    return folded;
}

namespace {

// The first position in [from, n - m] where the needle starts, else n. Eight positions are
// sifted at a time by the needle's first and last units; only those that pass are compared.
size_t findUnits(const char16_t *hay, size_t from, size_t n, const char16_t *needle, size_t m)
{
    if (m > n)
        return n;
    const size_t last = n - m;
    const auto matchesAt = [&](size_t p) {
        return std::memcmp(hay + p + 1, needle + 1, (m - 1) * sizeof(char16_t)) == 0;
    };
    size_t i = from;
#if defined(__SSE2__)
    const __m128i head = _mm_set1_epi16(short(needle[0]));
    const __m128i tail = _mm_set1_epi16(short(needle[m - 1]));
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + i + m - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, head), _mm_cmpeq_epi16(b, tail))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (matchesAt(i + size_t(bit / 2)))
                return i + size_t(bit / 2);
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= last; ++i)
        if (hay[i] == needle[0] && matchesAt(i))
            return i;
    return n;
}

} // namespace

void keepContainersMatching(const PackedTexts &texts, qsizetype begin, qsizetype end,
                            const QStringList &foldedWords, std::vector<qsizetype> &kept)
{
    if (begin >= end)
        return;
    const auto longest = std::max_element(foldedWords.cbegin(), foldedWords.cend(),
                                          [](const QString &a, const QString &b) { return a.size() < b.size(); });
    // No words, or empty ones only: every text holds them.
    if (longest == foldedWords.cend() || longest->isEmpty()) {
        for (qsizetype container = begin; container < end; ++container)
            kept.push_back(container);
        return;
    }
    const bool onlyWord = foldedWords.size() == 1;
    const char16_t *needle = reinterpret_cast<const char16_t *>(longest->utf16());
    const size_t m = size_t(longest->size());
    const qsizetype endText = texts.first[end];
    const size_t endUnit = texts.offsets[endText];
    qsizetype container = begin;
    qsizetype text = texts.first[begin];
    size_t from = texts.offsets[text];
    while (container < end) {
        const size_t hit = findUnits(texts.units, from, endUnit, needle, m);
        if (hit >= endUnit)
            return;
        // The text the hit starts in: the last one that starts at or before it (empty ones
        // start where the next does).
        text = qsizetype(std::upper_bound(texts.offsets + text + 1, texts.offsets + endText + 1, std::uint32_t(hit))
                         - texts.offsets) - 1;
        const size_t textEnd = texts.offsets[text + 1];
        if (hit + m > textEnd) {
            from = hit + 1;
            continue;
        }
        container = qsizetype(std::upper_bound(texts.first + container + 1, texts.first + end + 1, text)
                              - texts.first) - 1;
        if (!onlyWord) {
            const QStringView whole(texts.units + texts.offsets[text], qsizetype(textEnd - texts.offsets[text]));
            if (!containsAll(whole, foldedWords)) {
                from = textEnd;
                continue;
            }
        }
        kept.push_back(container);
        // On to the next container's texts.
        ++container;
        if (container >= end)
            return;
        text = texts.first[container];
        from = texts.offsets[text];
    }
}

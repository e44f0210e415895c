#include "fontfile/glyphanalysis.h"

#include <algorithm>
#include <cstdio>

std::optional<uint16_t> CharToGlyphMap::glyphForCharacter(uint32_t character) const
{
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), character,
                                     [](const Entry &e, uint32_t c) { return e.character < c; });
    if (it == m_entries.end() || it->character != character)
        return std::nullopt;
    return it->glyph;
}

void CharToGlyphMap::finish()
{
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry &a, const Entry &b) { return a.character < b.character; });
}

std::optional<int16_t> KerningPairs::valueFor(uint16_t left, uint16_t right) const
{
    const uint32_t key = keyFor(left, right);
    const auto it = std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                     [](const Pair &p, uint32_t k) { return p.key < k; });
    if (it == m_pairs.end() || it->key != key)
        return std::nullopt;
    return it->value;
}

bool KerningCollector::store(uint16_t left, uint16_t right, int16_t value, bool replaceEarlier)
{
    if (value == 0)
        return true;
    if (full()) {
        m_capped = true;
        return false;
    }
    ++m_counted;
    if (left != 0 && right != 0) {
        m_entries.push_back({KerningPairs::keyFor(left, right), value, replaceEarlier});
        if (m_entries.size() >= m_compactAt)
            compact();
    }
    return true;
}

void KerningCollector::reportDamage(const char *message)
{
    if (m_reportedDamage)
        return;
    m_reportedDamage = true;
    std::fprintf(stderr, "%s\n", message);
}

void KerningCollector::compact()
{
    const auto byKey = [](const Entry &a, const Entry &b) { return a.key < b.key; };
    if (m_entries.size() < 65536) {
        std::stable_sort(m_entries.begin(), m_entries.end(), byKey);
    } else {
        // Stable radix sort in two passes of 16 bits: linear in the pairs collected, which
        // a crafted table can make millions.
        std::vector<Entry> sorted(m_entries.size());
        std::vector<size_t> start(65537);
        for (const int shift : {0, 16}) {
            std::fill(start.begin(), start.end(), 0);
            for (const Entry &e : m_entries)
                ++start[((e.key >> shift) & 0xFFFF) + 1];
            for (size_t i = 1; i < start.size(); ++i)
                start[i] += start[i - 1];
            for (const Entry &e : m_entries)
                sorted[start[(e.key >> shift) & 0xFFFF]++] = e;
            m_entries.swap(sorted);
        }
    }
    // A kept pair never overrides an earlier one and a replacing pair always does, so per key
    // the last replacing entry wins, else the first entry. The merged entry replaces when one
    // of its entries did, and so stands for all of them against later ones.
    size_t kept = 0;
    for (size_t i = 0; i < m_entries.size();) {
        Entry merged = m_entries[i];
        size_t end = i + 1;
        for (; end < m_entries.size() && m_entries[end].key == merged.key; ++end) {
            if (m_entries[end].replace) {
                merged.value = m_entries[end].value;
                merged.replace = true;
            }
        }
        m_entries[kept++] = merged;
        i = end;
    }
    m_entries.resize(kept);
    // Pairs met again and again (a crafted table) stay merged; distinct pairs are sorted
    // again only after the collection has doubled.
    m_compactAt = std::max(kCompactFrom, 2 * kept);
}

KerningPairs KerningCollector::finish()
{
    compact();
    KerningPairs result;
    result.m_capped = m_capped || full();
    result.m_pairs.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        result.m_pairs.push_back({e.key, e.value});
    m_entries = {};
    return result;
}

CharactersAndGlyphsInfo::CharactersAndGlyphsInfo(bool withCharToGlyphMap)
    : drawnGlyphs(kGlyphFieldSize, 0), usedGlyphs(kGlyphFieldSize, 0),
      validCharactersField(kCharacterFieldSize, 0)
{
    if (withCharToGlyphMap)
        charToGlyphMap.emplace();
}

void CharactersAndGlyphsInfo::markDrawn(uint32_t glyph)
{
    if (glyph >= kGlyphIdCount)
        return;
    setBit(drawnGlyphs, glyph);
    hasDrawnGlyphs = true;
}

namespace {

// The bits of first..last with glyphs from firstGlyph on, every character past the ones
// recordCharacter treats apart and every glyph within the fields.
template <bool withMap>
uint32_t recordPlainRun(uint32_t first, uint32_t last, uint32_t glyph, const uint8_t *drawn,
                        uint8_t *used, uint8_t *valid, CharToGlyphMap *map)
{
    uint32_t highest = 0;
    for (uint32_t c = first; c <= last; ++c, ++glyph) {
        if (!(drawn[glyph >> 3] >> (glyph & 7) & 1))
            continue;
        used[glyph >> 3] |= uint8_t(1u << (glyph & 7));
        highest = c;
        uint8_t &bits = valid[c >> 3];
        const uint8_t bit = uint8_t(1u << (c & 7));
        if (withMap && !(bits & bit))
            map->append(c, uint16_t(glyph));
        bits |= bit;
    }
    return highest;
}

} // namespace

void CharactersAndGlyphsInfo::recordRun(uint32_t first, uint32_t last, uint32_t firstGlyph)
{
    // Characters at U+3000 and below hold the ones refused or taken whatever their glyph
    // draws; glyph 0 and glyphs from 0xFFFF or the glyph count on are refused.
    const uint32_t glyphEnd = std::min<uint32_t>(numberOfGlyphs, 0xFFFF);
    const uint32_t plainFirst = std::max({first, 0x3001u, firstGlyph == 0 ? first + 1 : first});
    const bool fieldsWhole = drawnGlyphs.size() >= kGlyphFieldSize && usedGlyphs.size() >= kGlyphFieldSize
                             && validCharactersField.size() >= kCharacterFieldSize;
    if (!fieldsWhole || last > kLastCharacter || firstGlyph >= glyphEnd || plainFirst > last
        || plainFirst - first > glyphEnd - 1 - firstGlyph) {
        // Glyphs past the end are all refused, as are the characters past the last.
        for (uint64_t c = first; c <= last && firstGlyph + (c - first) < glyphEnd; ++c)
            recordCharacter(uint32_t(c), uint32_t(firstGlyph + (c - first)));
        return;
    }
    for (uint32_t c = first; c < plainFirst; ++c)
        recordCharacter(c, firstGlyph + (c - first));
    const uint32_t plainGlyph = firstGlyph + (plainFirst - first);
    // The run stops at the last glyph within the count.
    const uint32_t plainLast = std::min<uint64_t>(last, uint64_t(plainFirst) + (glyphEnd - 1 - plainGlyph));
    const uint32_t highest
        = charToGlyphMap ? recordPlainRun<true>(plainFirst, plainLast, plainGlyph, drawnGlyphs.data(),
                                                usedGlyphs.data(), validCharactersField.data(), &*charToGlyphMap)
                         : recordPlainRun<false>(plainFirst, plainLast, plainGlyph, drawnGlyphs.data(),
                                                 usedGlyphs.data(), validCharactersField.data(), nullptr);
    highestValidCharacter = std::max(highestValidCharacter, highest);
}

void CharactersAndGlyphsInfo::dropGlyphFields()
{
    drawnGlyphs = {};
    usedGlyphs = {};
    if (charToGlyphMap)
        charToGlyphMap->finish();
}

void CharactersAndGlyphsInfo::collectGlyphVariants()
{
    const uint32_t count = std::min(numberOfGlyphs, kGlyphIdCount);
    // A byte of eight glyphs at a time: most are all used or none drawn.
    for (uint32_t first = 0; first < count; first += 8) {
        const size_t byte = first >> 3;
        uint8_t variants = byte < drawnGlyphs.size() ? drawnGlyphs[byte] : 0;
        if (byte < usedGlyphs.size())
            variants &= uint8_t(~usedGlyphs[byte]);
        for (uint32_t bit = 0; variants != 0 && bit < 8 && first + bit < count; ++bit)
            if (variants >> bit & 1)
                glyphVariants.push_back(uint16_t(first + bit));
    }
    drawnGlyphs = {};
    usedGlyphs = {};
    if (charToGlyphMap)
        charToGlyphMap->finish();
}

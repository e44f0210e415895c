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

bool CharactersAndGlyphsInfo::isSpaceSeparator(uint32_t character)
{
    // Unicode's category Zs: their glyphs draw nothing, and a face that maps them has them.
    return character == 0x20 || character == 0xA0 || character == 0x1680
           || (character >= 0x2000 && character <= 0x200A) || character == 0x202F
           || character == 0x205F || character == 0x3000;
}

void CharactersAndGlyphsInfo::recordCharacter(uint32_t character, uint32_t glyph)
{
    if (character < 0x20 || character == 0x2028 || character == 0x2029 || character == 0x7F)
        return;
    if (glyph == 0 || glyph >= 0xFFFF || glyph >= numberOfGlyphs)
        return;
    if (character > kLastCharacter)
        return;
    if (!isDrawn(glyph) && !isSpaceSeparator(character))
        return;
    setBit(usedGlyphs, glyph);
    highestValidCharacter = std::max(highestValidCharacter, character);
    // The first mapping of a character wins: a set bit means the map holds it already.
    if (charToGlyphMap && !testBit(validCharactersField, character))
        charToGlyphMap->append(character, uint16_t(glyph));
    setBit(validCharactersField, character);
}

void CharactersAndGlyphsInfo::collectGlyphVariants()
{
    const uint32_t count = std::min(numberOfGlyphs, kGlyphIdCount);
    for (uint32_t glyph = 0; glyph < count; ++glyph) {
        if (isDrawn(glyph) && !isUsed(glyph))
            glyphVariants.push_back(uint16_t(glyph));
    }
    drawnGlyphs = {};
    usedGlyphs = {};
    if (charToGlyphMap)
        charToGlyphMap->finish();
}

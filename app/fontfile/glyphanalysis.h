#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// Containers of the glyph analysis: the character-to-glyph map, the kerning pairs and the
// working record that the table readers fill for one face. Bit fields keep bit n in byte
// n >> 3 at bit position n & 7, least significant bit first.

// Accepted characters and their glyphs, sorted by character; each character once.
class CharToGlyphMap
{
public:
    struct Entry
    {
        uint32_t character;
        uint16_t glyph;
    };

    std::optional<uint16_t> glyphForCharacter(uint32_t character) const;
    const std::vector<Entry> &entries() const { return m_entries; }
    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }

    // Building: append each character once, then sort.
    void append(uint32_t character, uint16_t glyph) { m_entries.push_back({character, glyph}); }
    void finish();

private:
    std::vector<Entry> m_entries;
};

// Kerning pairs keyed left glyph << 16 | right glyph, sorted by key, values in font units
// (thousandths of an em for 'FOND' kerning). Held flat: a large face has hundreds of
// thousands of pairs.
class KerningPairs
{
public:
    struct Pair
    {
        uint32_t key;
        int16_t value;
    };

    static constexpr uint32_t keyFor(uint16_t left, uint16_t right)
    {
        return uint32_t(left) << 16 | right;
    }
    std::optional<int16_t> valueFor(uint16_t left, uint16_t right) const;
    const std::vector<Pair> &pairs() const { return m_pairs; }
    size_t size() const { return m_pairs.size(); }
    bool empty() const { return m_pairs.empty(); }
    // The face holds more pairs than the collector keeps: these are the first of them.
    bool isCapped() const { return m_capped; }

private:
    friend class KerningCollector;
    std::vector<Pair> m_pairs;
    bool m_capped = false;
};

// Collects kerning pairs from the sources in their order. A pair met again is either
// replaced or kept, as its source decides. Expansion of class kerning is capped, so that a
// crafted font cannot make billions of pairs.
class KerningCollector
{
public:
    // Class kerning of real faces reaches millions of pairs (Junicode's faces 3.4 to 4.8
    // million); twice that and more is left to crafted tables. At 8 bytes a pair the kept
    // map of a face at the cap is 64 MB (bench_glyph measures it).
    static constexpr size_t kMaxEntries = size_t(1) << 23;

    // Pairs with value 0 or glyph 0 are never stored. Every pair with a value counts against
    // the cap, stored or not, so that pairs of glyph 0 cannot run on unbounded. False once
    // the cap is reached.
    bool store(uint16_t left, uint16_t right, int16_t value, bool replaceEarlier);
    bool full() const { return m_counted >= kMaxEntries; }
    // A pair was refused at the cap.
    bool capped() const { return m_capped; }
    KerningPairs finish();
    // A damaged table is reported once per face, not once per subtable.
    void reportDamage(const char *message);

private:
    struct Entry
    {
        uint32_t key;
        int16_t value;
        bool replace;
    };
    // Sorts by key and merges the entries of each key into one.
    void compact();

    static constexpr size_t kCompactFrom = size_t(1) << 20;
    std::vector<Entry> m_entries;
    size_t m_compactAt = kCompactFrom;
    size_t m_counted = 0;
    bool m_capped = false;
    bool m_reportedDamage = false;
};

// The working record of one analysis.
struct CharactersAndGlyphsInfo
{
    static constexpr uint32_t kGlyphIdCount = 65536;
    static constexpr uint32_t kGlyphFieldSize = kGlyphIdCount / 8;
    static constexpr uint32_t kLastCharacter = 0x10FFFF;
    static constexpr uint32_t kCharacterFieldSize = 0x22000;

    explicit CharactersAndGlyphsInfo(bool withCharToGlyphMap);

    bool hasDrawnGlyphs = false;
    // 32 bits: a bitmap strike ending at glyph 0xFFFF counts 65,536 glyphs.
    uint32_t numberOfGlyphs = 0;
    std::vector<uint8_t> drawnGlyphs;
    std::vector<uint8_t> usedGlyphs;
    std::vector<uint16_t> glyphVariants; // ascending
    uint32_t highestValidCharacter = 0;
    std::vector<uint8_t> validCharactersField;
    std::optional<CharToGlyphMap> charToGlyphMap;

    void markDrawn(uint32_t glyph);
    bool isDrawn(uint32_t glyph) const { return testBit(drawnGlyphs, glyph); }
    bool isUsed(uint32_t glyph) const { return testBit(usedGlyphs, glyph); }
    // A space character (category Zs), accepted whatever its glyph draws.
    static bool isSpaceSeparator(uint32_t character)
    {
        // Unicode's category Zs: their glyphs draw nothing, and a face that maps them has them.
        return character == 0x20 || character == 0xA0 || character == 0x1680
               || (character >= 0x2000 && character <= 0x200A) || character == 0x202F
               || character == 0x205F || character == 0x3000;
    }
    // The common step that accepts or refuses one mapping of a character to a glyph; inline,
    // as a character map of a CJK face gives it some 65,000 characters.
    [[gnu::always_inline]] void recordCharacter(uint32_t character, uint32_t glyph)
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
    // recordCharacter for each character of first..last, mapped to firstGlyph onwards, as a
    // format 12 group maps them; the checks that hold for a whole run of ideographs are made
    // once for it, not for each of its characters.
    void recordRun(uint32_t first, uint32_t last, uint32_t firstGlyph);
    // Drawn glyphs that no accepted character reaches; frees the glyph fields.
    void collectGlyphVariants();
    // Frees the glyph fields without gathering the variants.
    void dropGlyphFields();

    static bool testBit(const std::vector<uint8_t> &field, uint32_t bit)
    {
        return (bit >> 3) < field.size() && (field[bit >> 3] >> (bit & 7) & 1);
    }
    static void setBit(std::vector<uint8_t> &field, uint32_t bit)
    {
        if ((bit >> 3) < field.size())
            field[bit >> 3] |= uint8_t(1u << (bit & 7));
    }
};

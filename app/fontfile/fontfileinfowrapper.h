#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "fontfile/glyphanalysis.h"

// The result of the glyph analysis of one face: the characters it really draws, the glyphs
// no character reaches, and on request its character-to-glyph map and kerning pairs. Only
// read after it is made; the containers it hands out live as long as it does.
class FontFileInfoWrapper
{
public:
    // Takes over the record's containers and its character field, cut after the highest
    // accepted character.
    static std::unique_ptr<FontFileInfoWrapper> wrapperWithCharactersAndGlyphsInfo(
        CharactersAndGlyphsInfo &&info, std::optional<KerningPairs> kerningPairs,
        uint32_t unitsPerEm);
    FontFileInfoWrapper(CharactersAndGlyphsInfo &&info, std::optional<KerningPairs> kerningPairs,
                        uint32_t unitsPerEm);

    uint16_t unitsPerEm() const { return _unitsPerEm; }
    // Drawn glyphs that no accepted character reaches, ascending.
    const std::vector<uint16_t> &glyphVariants() const { return _glyphVariants; }
    // Null unless map and kerning were asked for.
    const CharToGlyphMap *charToGlyphMap() const
    {
        return _charToGlyphMap ? &*_charToGlyphMap : nullptr;
    }
    const KerningPairs *kerningPairs() const { return _kerningPairs ? &*_kerningPairs : nullptr; }
    uint32_t highestValidCharacter() const { return _highestValidCharacter; }
    // The bit field of accepted characters (bit n in byte n >> 3, least significant bit
    // first), validCharactersFieldSize() bytes long; null when no character was accepted.
    uint32_t validCharactersFieldSize() const { return _validCharactersFieldSize; }
    const uint8_t *validCharactersField() const
    {
        return _validCharactersField.empty() ? nullptr : _validCharactersField.data();
    }
    bool isValidCharacter(uint32_t character) const
    {
        return CharactersAndGlyphsInfo::testBit(_validCharactersField, character);
    }
    // The accepted characters in ascending order; tests compare them with other readers'.
    std::vector<uint32_t> validCharacters() const;

private:
    uint16_t _unitsPerEm = 1000;
    std::vector<uint16_t> _glyphVariants;
    std::optional<CharToGlyphMap> _charToGlyphMap;
    std::optional<KerningPairs> _kerningPairs;
    uint32_t _highestValidCharacter = 0;
    uint32_t _validCharactersFieldSize = 0;
    std::vector<uint8_t> _validCharactersField;
};

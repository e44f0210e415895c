/*
 * Turns a finished analysis record into a result that is only read afterwards. The constructor
 * moves the containers out of the record and trims the character bits to whole bytes;
 * validCharacters() later expands those bits into a list.
 */
#include "fontfile/fontfileinfowrapper.h"

std::unique_ptr<FontFileInfoWrapper> FontFileInfoWrapper::wrapperWithCharactersAndGlyphsInfo(
    CharactersAndGlyphsInfo &&info, std::optional<KerningPairs> kerningPairs,
    uint32_t unitsPerEm)
{
    return std::make_unique<FontFileInfoWrapper>(std::move(info), std::move(kerningPairs),
                                                 unitsPerEm);
}

FontFileInfoWrapper::FontFileInfoWrapper(CharactersAndGlyphsInfo &&info,
                                         std::optional<KerningPairs> kerningPairs,
                                         uint32_t unitsPerEm)
    : _unitsPerEm(uint16_t(unitsPerEm)), _glyphVariants(std::move(info.glyphVariants)),
      _charToGlyphMap(std::move(info.charToGlyphMap)), _kerningPairs(std::move(kerningPairs)),
      _highestValidCharacter(info.highestValidCharacter)
{
    if (info.validCharactersField.empty()) {
        _highestValidCharacter = 0;
    } else if (_highestValidCharacter > 0) {
        // Enough bytes to hold the highest bit: for 65, 65 >> 3 is 8, so 9 bytes are kept and the
        // last covers characters 64 to 71.
        _validCharactersFieldSize = (_highestValidCharacter >> 3) + 1;
        _validCharactersField = std::move(info.validCharactersField);
        _validCharactersField.resize(_validCharactersFieldSize);
        _validCharactersField.shrink_to_fit();
    }
    // The record ends with an empty field on every path, also when its bits were not taken over.
    info.validCharactersField = {};
}

std::vector<uint32_t> FontFileInfoWrapper::validCharacters() const
{
    std::vector<uint32_t> characters;
    for (uint32_t byte = 0; byte < _validCharactersField.size(); ++byte) {
        for (uint32_t bit = 0; bit < 8; ++bit) {
            // The shift binds tighter than the mask, so this tests one bit: byte 8, bit 1 gives
            // character 65.
            if (_validCharactersField[byte] >> bit & 1)
                characters.push_back(byte * 8 + bit);
        }
    }
    return characters;
}

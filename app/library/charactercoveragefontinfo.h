#pragma once

#include "library/librarytypes.h"

#include <QString>

#include <cstdint>
#include <map>

// One face's data in the comparison of faces over a text: covered characters, glyphs met so
// far with their ink and advance, and the totals of the current text.
class CharacterCoverageFontInfo
{
public:
    // The face keeps its record, so the record refers to the face without owning it.
    explicit CharacterCoverageFontInfo(std::weak_ptr<Font> font) : _font(std::move(font)) {}

    FontPtr font() const { return _font.lock(); }
    std::map<uint32_t, uint16_t> &characterToGlypMap() { return _characterToGlypMap; }
    std::map<uint16_t, double> &inkUsageForGlypMap() { return _inkUsageForGlypMap; }
    std::map<uint16_t, double> &advanceForGlypMap() { return _advanceForGlypMap; }

    void setCoveredCharactersCount(uint64_t count) { _coveredCharactersCount = count; }
    uint64_t coveredCharactersCount() const { return _coveredCharactersCount; }
    void setCurrentInkUsage(double value) { _currentInkUsage = value; }
    double currentInkUsage() const { return _currentInkUsage; }
    void setCurrentAdvance(double value) { _currentAdvance = value; }
    double currentAdvance() const { return _currentAdvance; }

    // "+12.3 %", "±0.0 %", "-5.1 %" in the user's locale; "–" for a base of 0.
    static QString _percentageStringFromPercentage(double percentage);

    // More covered characters first, then full names without regard to case.
    int compare(const CharacterCoverageFontInfo &other) const;

private:
    std::weak_ptr<Font> _font;
    uint64_t _coveredCharactersCount = 0;
    double _currentInkUsage = 0;
    double _currentAdvance = 0;
    std::map<uint32_t, uint16_t> _characterToGlypMap;
    std::map<uint16_t, double> _inkUsageForGlypMap;
    std::map<uint16_t, double> _advanceForGlypMap;
};

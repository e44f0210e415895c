#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fontfile/bytereader.h"
#include "fontfile/fontfileinfowrapper.h"
#include "fontfile/glyphanalysis.h"

class PureFont;

// What the glyph analysis needs of a library face.
struct GlyphAnalysisFace
{
    int32_t formatType = 0; // FontFormatType of the face's container
    std::string path;       // the face's file (a Mac PostScript face: its outline file)
    std::string psName;
    std::string containerPath; // the container's file (a Mac PostScript face: the suitcase)
    // Receives the line gap and units per em the analysis finds; may be empty.
    std::function<void(int16_t lineGap, uint16_t unitsPerEm)> setLineGap;
    // Only the characters are wanted (the languages of a face): no glyph variants gathered.
    bool charactersOnly = false;
};

// The shared glyph analyser: which characters a face really draws, which glyphs no character
// reaches, and which glyph pairs it kerns. Safe to use from several threads at once; it holds
// only the constant glyph-name table.
class FontFileFunctions
{
public:
    static const FontFileFunctions &sharedFunctions();

    // The analysis from the face's own tables (its sfnt data, or its Type 1 program); null
    // when the face cannot be read, or when map and kerning are asked for and it has neither
    // a character nor a glyph variant.
    std::unique_ptr<FontFileInfoWrapper> infoWrapperForFont(const GlyphAnalysisFace &face,
                                                            bool withCharToGlyphMapAndKerning) const;
    // With fromRawFile the tables come from the parse record (null gives null); kerning is
    // not read from it.
    std::unique_ptr<FontFileInfoWrapper> infoWrapperForFont(const GlyphAnalysisFace &face,
                                                            bool withCharToGlyphMapAndKerning,
                                                            bool fromRawFile,
                                                            const PureFont *pureFont) const;
    // The analysis of one face's sfnt data already in memory.
    std::unique_ptr<FontFileInfoWrapper> infoWrapperForSfntData(
        fontfile::ByteSpan sfnt, const GlyphAnalysisFace &face,
        bool withCharToGlyphMapAndKerning) const;

    // The Unicode value the Adobe Glyph List gives a glyph name.
    std::optional<uint16_t> unicodeForGlyphName(std::string_view name) const;
    // The character a glyph name stands for, as every reader of glyph names takes it: the
    // Adobe Glyph List, else "uni" and four upper-case hexadecimal digits, else "u" and four
    // to six of them (no surrogates, nothing above U+10FFFF).
    std::optional<uint32_t> characterForGlyphName(std::string_view name) const;

    // Glyph names of a Type 1 program and the ids the analysis gives them.
    using Type1GlyphIds = std::map<std::string, uint32_t, std::less<>>;
    // Drawn glyphs and characters of a Type 1 program from its encrypted and clear-text parts.
    // A glyph's character comes from its name, whatever code the encoding gives it: a font
    // with an encoding of its own puts its glyphs at codes whose Mac OS Roman characters it
    // does not draw. With glyphIds, the names and their ids are handed back.
    void GetValidGlyphsFromPOSTIntoCharactersAndGlyphsInfo(CharactersAndGlyphsInfo &info,
                                                           fontfile::ByteSpan binaryPost,
                                                           fontfile::ByteSpan asciiPost,
                                                           Type1GlyphIds *glyphIds = nullptr) const;

private:
    FontFileFunctions() = default;
};

// The table of an sfnt font with that tag; empty when absent or outside the data.
fontfile::ByteReader sfntTable(fontfile::ByteReader font, uint32_t tag);

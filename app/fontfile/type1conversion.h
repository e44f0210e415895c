#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A Type 1 program made into an OpenType font with CFF outlines, in this process, for the
// previews that draw through HarfBuzz and FreeType: the outlines as the program draws them
// (flex and accented characters resolved), without hints, and the characters from the glyph
// names as the glyph analysis takes them. Nothing when the program holds what is not drawn
// so (multiple masters, other subroutines of its own), which is then left to a converter.
namespace Type1 {

// One glyph: its advance and its contours of points, each point on the outline or a cubic
// control point, in font units.
struct OutlinePoint
{
    double x = 0, y = 0;
    bool onCurve = true;
};
struct Glyph
{
    std::string name;
    double advance = 0;
    std::vector<std::vector<OutlinePoint>> contours;
};

// What a program gives its font.
struct Program
{
    std::string fontName, familyName, fullName, weight, notice, version;
    double italicAngle = 0;
    bool fixedPitch = false;
    double underlinePosition = -100, underlineThickness = 50;
    // [a b c d tx ty]; units per em are 1 / a when it is a plain scale.
    double fontMatrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    double bbox[4] = {0, 0, 0, 0};
    // The code of each glyph name of the built-in encoding ("StandardEncoding" gives none).
    std::vector<std::pair<int, std::string>> encoding;
    // .notdef first, then the others in the order of the program.
    std::vector<Glyph> glyphs;
};

// The program of a PFB, PFA or ".t1" file's segments (clear text, then the encrypted part).
std::optional<Program> readProgram(const std::vector<uint8_t> &clearText, const std::vector<uint8_t> &encrypted);

// The OpenType font of a program; nothing when it has no glyph but .notdef.
std::optional<std::vector<uint8_t>> openTypeFont(const Program &program);

// Both for the program of a file (PFB, PFA, ".t1", or a Mac outline file's 'POST' resources).
std::optional<std::vector<uint8_t>> openTypeFontFromFile(const std::string &path);

} // namespace Type1

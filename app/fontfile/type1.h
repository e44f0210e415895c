#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// PostScript Type 1 pieces that need no parse record: outline file names of Mac families,
// the PostScript names of a 'FOND', the header keys of a Type 1 program, and the PFB, PFM
// and AFM files of Windows and Unix Type 1 fonts.
namespace Type1 {

// Name codes the header keys feed (the sfnt name ids, plus 99 italic angle, 101 ascender and
// 102 descender).
constexpr int kNameCodeItalicAngle = 99;
constexpr int kNameCodeAscender = 101;
constexpr int kNameCodeDescender = 102;

// The name code of a Type 1 header key (lower case), or -1. The keys "fontname", "ascent"
// and "descent" count only for Windows PostScript fonts.
int nameCodeForKey(const std::string &lowercaseKey, bool windowsPostScript);

// Feeds the keys of a Type 1 header text to set(code, value) when needed(code) is true; a
// string value is read as PostScript reads it (balanced parentheses, escapes, up to its
// end). Returns the number of recognised keys.
int64_t processPostData(std::string &text, bool windowsPostScript,
                        const std::function<bool(int)> &needed,
                        const std::function<void(int, const std::string &)> &set);

// The file name of the Mac outline ("printer") file of a PostScript name: 5 characters of the
// first word and 3 of every later one.
std::string printerFileFromPsName(const std::string &psName);

// The PostScript names of the outline faces a 'FOND' describes. Names whose style index is
// the base name are listed only when their outline file lies beside the suitcase at path.
std::vector<std::string> psNamesFromFONDTable(const uint8_t *data, size_t size,
                                              const std::string &path);

// The PFM file of a PFB file: same name with extension "pfm", else a file of that name in any
// case; empty when there is none. The AFM file likewise.
std::string pfmPathFromPfbPath(const std::string &pfbPath);
std::string afmPathFromPath(const std::string &outlinePath);

// The clear-text header of a Type 1 font program, decoded to UTF-8 (bytes above 127 as ISO
// Latin 1): the first segment of a PFB file, or the text up to "eexec" of a PFA file or of a
// ".t1" file (the binary form without segments). Nothing when the file holds no such program.
std::optional<std::string> programHeaderText(const std::string &path);

// The font's bounding box from its header text ("/FontBBox {xMin yMin xMax yMax}").
struct BoundingBox
{
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
std::optional<BoundingBox> fontBBox(const std::string &headerText);

// The segments of a PFB file joined by kind; false when the segment chain is damaged.
struct PfbSegments
{
    std::vector<uint8_t> ascii;
    std::vector<uint8_t> binary;
};
bool parsePfb(const std::vector<uint8_t> &bytes, PfbSegments &out);
// The same for a font program in any form: PFB segments, or the clear text and the encrypted
// part (hexadecimal in a PFA file, binary in a ".t1" file) without the closing zeros.
bool parseProgram(const std::vector<uint8_t> &bytes, PfbSegments &out);

// The ascent of a PFM file (dfAscent, per 1000 units); nothing when the file is too short.
std::optional<int> pfmAscent(const std::string &pfmPath);

// The header values of an AFM file.
struct AfmInfo
{
    std::string fontName;
    std::string fullName;
    std::string familyName;
    std::string weight;
    std::string notice;
    std::string version;
    double italicAngle = 0;
    std::optional<int> ascender;
    std::optional<int> descender;
};
std::optional<AfmInfo> readAfm(const std::string &afmPath);
// Hands each KPX pair of an AFM file (left name, right name, x value) to pair until it
// answers false; false when the file is no AFM file.
bool readAfmKerning(const std::string &afmPath,
                    const std::function<bool(std::string_view, std::string_view, int)> &pair);

} // namespace Type1

// Type 1 programs made into OpenType fonts in the process: FreeType draws every glyph of the
// made font exactly as it draws the program (points, contours, advance), the font maps the
// characters the glyph analysis finds in the program, and what cannot be read gives no font.
#include "fontfile/fontfilefunctions.h"
#include "fontfile/fontfileinfowrapper.h"
#include "fontfile/purefontcontroller.h"
#include "fontfile/type1conversion.h"
#include "testenv.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

namespace type1conversion_test {

namespace fs = std::filesystem;

namespace {

// Ties the library's lifetime to a scope. FT_Done_FreeType also closes faces that are still open,
// so an ASSERT that leaves a test in mid-loop leaks none.
struct FreeType
{
    FT_Library library = nullptr;
    FreeType() { FT_Init_FreeType(&library); }
    ~FreeType() { FT_Done_FreeType(library); }
};

// One glyph's outline as plain values. The defaulted comparison covers all four fields, so a
// differing advance counts as much as a moved point.
struct Drawn
{
    long advance = 0;
    std::vector<std::pair<long, long>> points;
    std::vector<int> tags;
    std::vector<int> contours;
    bool operator==(const Drawn &) const = default;
};

// A glyph that fails to load gives the empty record: advance 0 and no points.
Drawn drawn(FT_Face face, FT_UInt glyph)
{
    Drawn d;
    // FT_LOAD_NO_SCALE gives integers in font units and needs no size set on the face, so two
    // fonts can be compared exactly, without rounding.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
        return d;
    const FT_Outline &outline = face->glyph->outline;
    d.advance = face->glyph->metrics.horiAdvance;
    for (int i = 0; i < outline.n_points; ++i) {
        d.points.emplace_back(outline.points[i].x, outline.points[i].y);
        // The low two bits tell an on-curve point from a conic or cubic control point. The higher
        // bits carry drop-out hints for the rasteriser, which are no part of the shape.
        d.tags.push_back(outline.tags[i] & 3);
    }
    // Holds the index of the last point of each contour. The values are copied because the next
    // FT_Load_Glyph on this face reuses the glyph slot.
    d.contours.assign(outline.contours, outline.contours + outline.n_contours);
    return d;
}

// The fixtures always come first, so the tests have programs to work on even where the font corpus
// is absent.
std::vector<std::string> type1Programs()
{
    std::vector<std::string> files;
    for (const char *name : {"TypariumSans-Bold.pfb", "type1-forms/TypariumSansHex-Bold.pfa",
                             "type1-forms/TypariumSansRaw-Bold.t1", "GlyphCustom-Regular.pfb",
                             "TypariumFlex-Regular.pfb"})
        files.push_back(TestPaths::fixture(name));
    // With the error_code overloads, a corpus folder that cannot be opened gives the end iterator
    // instead of an exception, and the walk is skipped.
    std::error_code ec;
    for (fs::recursive_directory_iterator it(TestPaths::fontCorpus(), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && fontfile::isType1Extension(fontfile::lowerCaseExtension(it->path().string())))
            files.push_back(it->path().string());
    return files;
}

} // namespace

TEST(Type1Conversion, TheMadeFontIsDrawnAsTheProgramIs)
{
    FreeType freetype;
    size_t fonts = 0, glyphs = 0;
    for (const std::string &path : type1Programs()) {
        SCOPED_TRACE(path);
        const auto font = Type1::openTypeFontFromFile(path);
        ASSERT_TRUE(font);
        FT_Face original = nullptr, made = nullptr;
        ASSERT_EQ(FT_New_Face(freetype.library, path.c_str(), 0, &original), 0);
        // FreeType reads from the caller's buffer without copying it, so font must outlive this
        // face.
        ASSERT_EQ(FT_New_Memory_Face(freetype.library, font->data(), FT_Long(font->size()), 0, &made), 0);
        EXPECT_STREQ(FT_Get_Postscript_Name(made), FT_Get_Postscript_Name(original));
        EXPECT_EQ(made->num_glyphs, original->num_glyphs);
        for (FT_UInt glyph = 0; glyph < FT_UInt(original->num_glyphs); ++glyph) {
            char name[128] = {};
            FT_Get_Glyph_Name(original, glyph, name, sizeof name);
            // Glyphs are paired by name, since the made font may number them in another order than
            // the program does.
            const FT_UInt same = FT_Get_Name_Index(made, name);
            // FT_Get_Name_Index gives 0 both for an unknown name and for glyph 0, so 0 is accepted
            // for .notdef alone.
            ASSERT_TRUE(same != 0 || std::strcmp(name, ".notdef") == 0) << name;
            EXPECT_TRUE(drawn(made, same) == drawn(original, glyph)) << name;
            ++glyphs;
        }
        FT_Done_Face(made);
        FT_Done_Face(original);
        ++fonts;
    }
    // Keeps the test from passing when hardly anything was compared.
    EXPECT_GE(fonts, 4u);
    EXPECT_GT(glyphs, 100u);
}

// Every character the glyph analysis finds in the program is in the made font's character
// map, and the analysis of the made font finds them all but those whose glyph draws nothing
// and that are not space characters (a Type 1 program's glyphs all count as drawn).
TEST(Type1Conversion, TheMadeFontHasTheCharactersOfTheProgram)
{
    FreeType freetype;
    const FontFileFunctions &functions = FontFileFunctions::sharedFunctions();
    for (const std::string &path : type1Programs()) {
        SCOPED_TRACE(path);
        const auto font = Type1::openTypeFontFromFile(path);
        ASSERT_TRUE(font);
        const auto container = PureFontController::sharedController().pureContainerForPath(path);
        ASSERT_TRUE(container && !container->pureFonts().empty());
        GlyphAnalysisFace face;
        face.formatType = kFormatPostScriptWin;
        face.path = face.containerPath = path;
        face.psName = container->pureFonts().front()->psName();
        // The program's wrapper is built while the face still says Type 1. The same face then
        // describes the made font, with only the format type changed.
        const auto program = functions.infoWrapperForFont(face, false);
        face.formatType = kFormatOpenTypeCFF;
        const auto made = functions.infoWrapperForSfntData(*font, face, false);
        ASSERT_TRUE(program && made);
        FT_Face drawnFace = nullptr;
        ASSERT_EQ(FT_New_Memory_Face(freetype.library, font->data(), FT_Long(font->size()), 0, &drawnFace), 0);
        std::vector<uint32_t> expected;
        for (const uint32_t character : program->validCharacters()) {
            const FT_UInt glyph = FT_Get_Char_Index(drawnFace, character);
            // FreeType selects a Unicode character map when it opens a face, so the character can
            // be looked up directly; 0 means that the map lacks it.
            ASSERT_NE(glyph, 0u) << character;
            if (CharactersAndGlyphsInfo::isSpaceSeparator(character) || !drawn(drawnFace, glyph).points.empty())
                expected.push_back(character);
        }
        FT_Done_Face(drawnFace);
        // The vectors are compared in order. The expected one keeps the order of the program's
        // characters, so both analyses must list them alike.
        EXPECT_EQ(made->validCharacters(), expected);
    }
}

TEST(Type1Conversion, WhatCannotBeReadGivesNoFont)
{
    ScopedTestHome home;
    const std::string empty = home.root() + "/empty.pfb";
    { std::FILE *f = std::fopen(empty.c_str(), "wb"); std::fclose(f); }
    // The inputs fail in different ways: a damaged program, two files of other formats, a file of
    // no bytes and a path where nothing was created.
    for (const std::string &path : {TestPaths::fixture("type1-damaged/TypariumSans-Bold.pfb"),
                                    TestPaths::fixture("TypariumTest-Regular.svg"),
                                    TestPaths::fixture("TypariumSans-Bold.otf"), empty, home.root() + "/missing.pfb"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(Type1::openTypeFontFromFile(path));
    }
}

} // namespace type1conversion_test

// The font fixtures read from their files.
#include "reader_support.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace fixtures_reader_test {

using fontfile::fourCC;

// Checks both levels of the reader: format, family, vendor and rights are asked of the container,
// while names, metrics and tables are asked of its face.
TEST(FixtureFonts, TrueTypeAndOpenTypeFiles)
{
    // The embedding value tells the restricted fixture from the others, and cff says which outline
    // table the face must have.
    struct Case {
        const char *file; const char *psName; const char *family; const char *style;
        int32_t format; int64_t embedding; bool cff;
    };
    const Case cases[] = {
        {"TypariumTest-Regular.ttf", "TypariumTest-Regular", "Typarium Test", "Regular", 5, 1, false},
        {"TypariumRestricted-Regular.ttf", "TypariumRestricted-Regular", "Typarium Restricted",
         "Regular", 5, 2, false},
        {"TypariumSans-Bold.otf", "TypariumSans-Bold", "Typarium Sans", "Bold", 3, 1, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.file);
        auto c = PureFontController::sharedController().pureContainerForPath(
            TestPaths::fixture(k.file));
        ASSERT_TRUE(c);
        // Must stop the test on failure, because front() on an empty list is undefined.
        ASSERT_EQ(c->count(), 1);
        // The face belongs to the container, so the reference is good only while c lives.
        const PureFont &f = *c->pureFonts().front();
        EXPECT_EQ(f.psName(), k.psName);
        EXPECT_EQ(c->familyName(), k.family);
        EXPECT_EQ(f.style(), k.style);
        EXPECT_EQ(c->format(), k.format);
        EXPECT_EQ(c->embeddingRights(), k.embedding);
        EXPECT_EQ(c->vendorID(), fourCC("TYPR"));
        EXPECT_EQ(c->copyright(), "Copyright (c) 2026 Typarium test fixtures");
        EXPECT_EQ(c->manufacturer(), "Typarium Tests");
        EXPECT_EQ(f.rawUnitsPerEm(), 1000);
        // The scaled metrics are parts of the em: with 1000 units, 0.8 means 800 units. The
        // descender comes out as a positive number.
        EXPECT_DOUBLE_EQ(f.ascender(), 0.8);
        EXPECT_DOUBLE_EQ(f.descender(), 0.2);
        EXPECT_EQ(f.glyphCount(), 6);
        EXPECT_TRUE(f.tableData_cmap());
        // Each face carries exactly one of the two outline tables: CFF in the format 3 file, loca
        // in the format 5 files.
        EXPECT_EQ(bool(f.tableData_CFF()), k.cff);
        EXPECT_EQ(bool(f.tableData_loca()), !k.cff);
        // Only the file's name is expected, although the container was read from a full path.
        EXPECT_EQ(f.fileName(), k.file);
    }
}

// Family and style come from the typographic names where a face has them, so the weights
// of a large family stay one family; faces without them keep their legacy names.
TEST(FixtureFonts, TypographicNamesMakeFamilyAndStyle)
{
    // The PostScript name serves as the lookup key as well as the trace, since two of the cases
    // read different faces of the same collection.
    struct Case { const char *file; const char *psName; const char *family; const char *style; };
    const Case cases[] = {
        {"TypariumWide-ExtraBold.ttf", "TypariumWide-ExtraBold", "Typarium Wide", "ExtraBold"},
        {"TypariumWide-LightItalic.ttf", "TypariumWide-LightItalic", "Typarium Wide", "Light Italic"},
        {"TypariumWide-Bold.ttf", "TypariumWide-Bold", "Typarium Wide", "Bold"},
        {"TypariumInk.ttc", "TypariumInk-Heavy", "Typarium Ink", "Heavy"},
        {"TypariumInk.ttc", "TypariumInk-Regular", "Typarium Ink", "Regular"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.psName);
        auto c = PureFontController::sharedController().pureContainerForPath(
            TestPaths::fixture(k.file));
        ASSERT_TRUE(c);
        // Looked up by name because the first face of a collection need not be the one wanted; the
        // pointer is used only while c is alive.
        const PureFont *f = c->fontWithPsName(k.psName);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->familyName(), k.family);
        EXPECT_EQ(f->style(), k.style);
        // A container's family equals its face's family with certainty only when there is a single
        // face; the collection gets its own check after the loop.
        if (c->count() == 1) {
            EXPECT_EQ(c->familyName(), k.family);
        }
    }
    // The faces of the collection now share their family.
    auto ink = PureFontController::sharedController().pureContainerForPath(
        TestPaths::fixture("TypariumInk.ttc"));
    // Stops here on null, which the next line would dereference.
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->familyName(), "Typarium Ink");
}

TEST(FixtureFonts, FilterSkipsByFormat)
{
    FontFormatFilter skipCFF;
    // Setting a format to true makes the reader skip it; formats left unset still pass.
    skipCFF.setFormat(3, true);
    auto &reader = PureFontController::sharedController();
    // The same file reads without a filter in the first test, so null here comes from the filter.
    // The TrueType file, format 5, then shows that the filter does not refuse everything.
    EXPECT_FALSE(reader.pureContainerForPath(TestPaths::fixture("TypariumSans-Bold.otf"), &skipCFF));
    EXPECT_TRUE(reader.pureContainerForPath(TestPaths::fixture("TypariumTest-Regular.ttf"), &skipCFF));
}

} // namespace fixtures_reader_test

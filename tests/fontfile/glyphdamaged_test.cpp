// Damaged fonts never crash the glyph analysis: every fixture cut short and with bytes
// overwritten throughout is analysed to a result or null.
#include "glyphsupport.h"
#include "reader_support.h"
#include "testenv.h"

#include <gtest/gtest.h>

// Each fixture goes through two passes, prefixes and then overwritten copies, which share one
// count of non-null results; a null result alone is no failure.
TEST(GlyphDamaged, CutAndOverwrittenFontsAreSurvived)
{
    for (const char *name : {"GlyphCmap-Regular.ttf", "GlyphCFF-Regular.otf",
                             "GlyphKern-Regular.ttf", "GlyphKernApple-Regular.ttf"}) {
        const ByteVector original = readFile(TestPaths::fixture(name));
        ASSERT_FALSE(original.empty()) << name;
        GlyphAnalysisFace face;
        face.formatType = 5;
        size_t results = 0;
        // Lengths run 0, 97, 194 and so on, so empty input is covered and the whole font is not.
        for (size_t cut = 0; cut < original.size(); cut += 97) {
            const ByteVector shortened(original.begin(), original.begin() + cut);
            results += FontFileFunctions::sharedFunctions().infoWrapperForSfntData(
                           shortened, face, true) != nullptr;
        }
        // Starting at 12 keeps the sfnt header intact, so the damage begins in the table
        // directory; the odd step alternates even and odd offsets.
        for (size_t at = 12; at < original.size(); at += 13) {
            ByteVector damaged = original;
            // The values overwrite the same two bytes in turn, so damage does not build up.
            for (uint8_t value : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x80)}) {
                damaged[at] = value;
                if (at + 1 < damaged.size())
                    damaged[at + 1] = value;
                results += FontFileFunctions::sharedFunctions().infoWrapperForSfntData(
                               damaged, face, true) != nullptr;
            }
        }
        EXPECT_GT(results, 0u) << name;
    }
}

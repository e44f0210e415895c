// Feeds arbitrary bytes to the glyph analysis as the sfnt data of a TrueType and of an
// OpenType CFF face, with map and kerning, and reads the whole result.
#include "fontfile/fontfilefunctions.h"
#include "fuzztarget.h"

#include <cstddef>
#include <cstdint>

TYPARIUM_FUZZ_TARGET(glyphs)
{
    for (int32_t format : {5, 3}) {
        GlyphAnalysisFace face;
        face.formatType = format;
        const auto info = FontFileFunctions::sharedFunctions().infoWrapperForSfntData(
            fontfile::ByteSpan(data, size), face, true);
        if (!info)
            continue;
        volatile size_t sink = info->validCharacters().size() + info->glyphVariants().size()
                               + (info->kerningPairs() ? info->kerningPairs()->size() : 0);
        (void)sink;
    }
    return 0;
}

// Feeds arbitrary bytes to the font file reader, as a plain sfnt file and as an EOT file
// (whose dispatch does not look at the signature), and reads every getter of the result.
#include "fontfile/purefontcontroller.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto &reader = PureFontController::sharedController();
    for (const char *name : {"fuzz.ttf", "fuzz.eot"}) {
        auto container = reader.pureContainerForData(fontfile::ByteSpan(data, size), name);
        if (!container)
            continue;
        volatile size_t sink = container->description().size() + container->familyName().size()
                               + size_t(container->format());
        for (const auto &font : container->pureFonts())
            sink = sink + size_t(font->ascender() * 1000 + font->descender() * 1000)
                   + font->style().size() + font->opentypeFeatures() + font->aatFeatures();
        (void)sink;
    }
    return 0;
}

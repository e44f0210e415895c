// Feeds arbitrary bytes to the making of an OpenType font of a Type 1 program: as a PFB, PFA or
// ".t1" file's bytes, and as the clear text and the encrypted part given apart, and reads the
// font that comes of it.
#include "fontfile/type1.h"
#include "fontfile/type1conversion.h"
#include "fuzztarget.h"

#include <cstddef>
#include <cstdint>
#include <vector>

TYPARIUM_FUZZ_TARGET(type1program)
{
    const std::vector<uint8_t> bytes(data, data + size);
    Type1::PfbSegments segments;
    if (!Type1::parseProgram(bytes, segments)) {
        // The first half as the clear text, the rest as the encrypted part.
        segments.ascii.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(size / 2));
        segments.binary.assign(bytes.begin() + std::ptrdiff_t(size / 2), bytes.end());
    }
    if (const auto program = Type1::readProgram(segments.ascii, segments.binary)) {
        const auto font = Type1::openTypeFont(*program);
        volatile size_t sink = font ? font->size() : 0;
        (void)sink;
    }
    return 0;
}

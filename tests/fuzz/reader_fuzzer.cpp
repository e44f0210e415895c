// Feeds arbitrary bytes to the font file reader, as a plain sfnt file and as an EOT file
// (whose dispatch does not look at the signature) and as an 'sfnt' resource in memory, and
// reads the getters of the result.
#include "fontfile/purefontcontroller.h"
#include "fuzzsupport.h"
#include "fuzztarget.h"

#include <algorithm>

TYPARIUM_FUZZ_TARGET(reader)
{
    auto &reader = PureFontController::sharedController();
    volatile size_t sink = 0;
    for (const char *name : {"fuzz.ttf", "fuzz.eot"})
        sink = sink + FuzzSupport::readContainer(
                          reader.pureContainerForData(fontfile::ByteSpan(data, size), name).get());
    // The same bytes as an 'sfnt' resource, read from memory.
    PureContainer resource("fuzz");
    reader._getDataForkInfoFromData(data, uint32_t(std::min<size_t>(size, UINT32_MAX)), resource);
    resource.finish();
    return 0;
}

// Feeds arbitrary bytes to the reader as an SVG font file.
#include "fuzzsupport.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(svg)
{
    volatile size_t sink = FuzzSupport::readContainer(
        PureFontController::sharedController()
            .pureContainerForData(fontfile::ByteSpan(data, size), "fuzz.svg")
            .get());
    (void)sink;
    return 0;
}

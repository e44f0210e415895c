// Feeds arbitrary bytes to the reader as an SVG font file (read from its path, as SVG fonts
// are), and every face found to the glyph analysis.
#include "fuzzsupport.h"
#include "fuzztarget.h"

TYPARIUM_FUZZ_TARGET(svg)
{
    auto &folder = FuzzSupport::Folder::shared();
    folder.clear();
    const std::string path = folder.write("f.svg", fontfile::ByteSpan(data, size));
    volatile size_t sink = FuzzSupport::readContainer(
        PureFontController::sharedController().pureContainerForPath(path).get(), path);
    (void)sink;
    return 0;
}

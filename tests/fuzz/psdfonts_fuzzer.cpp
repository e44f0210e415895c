// Feeds arbitrary bytes to the Photoshop plug-in's reading of a document's fonts, as the
// host hands it every file it opens. Inputs starting with "8BPS" are read as documents; the
// rest, after the first byte, as the text engine's data of one text layer.
#include "fuzztarget.h"

#include "psdparser.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

TYPARIUM_FUZZ_TARGET(psdfonts)
{
    using TPX::Photoshop::PSDParser;
    if (size >= 4 && std::memcmp(data, "8BPS", 4) == 0) {
        PSDParser parser("");
        parser.parseBytes(data, size);
        for (const std::string &name : parser.fontNames)
            if (name.empty())
                __builtin_trap();
        return 0;
    }
    if (size < 1)
        return 0;
    std::vector<std::string> problems;
    try {
        PSDParser::fontsOfEngineData(std::string(reinterpret_cast<const char *>(data) + 1, size - 1), problems);
    } catch (const std::runtime_error &) {
        // No style runs or no font set: a clear error for that layer.
    }
    return 0;
}

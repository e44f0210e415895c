#pragma once

// The fonts a Photoshop document's text layers use, read from the file without the host.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace TPX::Photoshop {

class PSDParser
{
public:
    explicit PSDParser(std::string path);

    // False when the file cannot be read or is no layered Photoshop document (`errors` says
    // why). True otherwise, also when some layers were damaged: their errors are listed and
    // the fonts of every readable layer are kept.
    bool parse();
    // The same over bytes in memory.
    bool parseBytes(const void *data, size_t size);

    const std::string path;
    // Every font name used by any text layer, ascending byte-wise, without duplicates.
    std::vector<std::string> fontNames;
    // The text layers in file order, with the fonts each uses (ascending).
    struct TextLayer
    {
        std::string name;
        std::vector<std::string> fonts;
    };
    std::vector<TextLayer> textLayers;
    // One line per damaged part of the file.
    std::vector<std::string> errors;
    size_t layerCount = 0;
    size_t textLayerCount = 0;

    // The fonts the style runs of a text engine's data name, looked up in its font set.
    // Throws std::runtime_error when the data has no style runs or no font set; indices the
    // font set does not hold are listed in `problems` and skipped.
    static std::set<std::string> fontsOfEngineData(const std::string &engineData,
                                                   std::vector<std::string> &problems);

    // Limits that keep a hostile file from taking the host down.
    static constexpr uint64_t kMaxTextBlock = 64u << 20;
    static constexpr size_t kMaxFontIndex = 1u << 16;

    class Source;

private:
    bool run(Source &source);
};

} // namespace TPX::Photoshop

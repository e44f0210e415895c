#pragma once
// Writes small Photoshop documents with text layers, the way the application writes them:
// the header, the layer records with their tagged blocks, and the type tool's engine data.
// Also used by the benchmark and the fuzz seeds, so it stays free of the test framework.

#include <cstdint>
#include <string>
#include <vector>

namespace PsdWriter {

inline void be(std::string &out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
}

// A font name as the engine data stores it: UTF-16 big-endian after FE FF, with the
// string's delimiters escaped.
inline std::string engineString(const std::string &raw)
{
    std::string out = "(";
    for (char c : raw) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

inline std::string utf16be(const std::u16string &text)
{
    std::string out = "\xFE\xFF";
    for (char16_t u : text)
        be(out, u, 2);
    return out;
}

inline std::string ascii16(const std::string &text)
{
    return utf16be(std::u16string(text.begin(), text.end()));
}

// Engine data whose style runs use `indices` of a font set holding `rawNames` (stored bytes).
inline std::string engineData(const std::vector<std::string> &rawNames, const std::vector<int> &indices,
                              bool withStyleRun = true, bool withFontSet = true)
{
    std::string text = "\n\n<<\n\t/EngineDict\n\t<<\n\t\t/Editor\n\t\t<<\n\t\t\t/Text " + engineString(ascii16("Text\r"))
                       + "\n\t\t>>\n";
    if (withStyleRun) {
        text += "\t\t/StyleRun\n\t\t<<\n\t\t\t/DefaultRunData\n\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n"
                "\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n\t\t\t/RunArray\n\t\t\t[\n";
        for (int index : indices)
            text += "\t\t\t<<\n\t\t\t\t/StyleSheet\n\t\t\t\t<<\n\t\t\t\t\t/StyleSheetData\n\t\t\t\t\t<<\n\t\t\t\t\t\t/Font "
                    + std::to_string(index) + "\n\t\t\t\t\t\t/FontSize 24.0\n\t\t\t\t\t>>\n\t\t\t\t>>\n\t\t\t>>\n";
        text += "\t\t\t]\n\t\t\t/RunLengthArray [ 5 ]\n\t\t>>\n";
    }
    text += "\t>>\n\t/ResourceDict\n\t<<\n";
    if (withFontSet) {
        text += "\t\t/FontSet\n\t\t[\n";
        for (const std::string &name : rawNames)
            text += "\t\t\t<<\n\t\t\t\t/Name " + engineString(name)
                    + "\n\t\t\t\t/Script 0\n\t\t\t\t/FontType 1\n\t\t\t\t/Synthetic 0\n\t\t\t>>\n";
        text += "\t\t]\n";
    }
    text += "\t>>\n>>";
    return text;
}

inline std::string unicodeString(const std::string &text)
{
    std::string out;
    be(out, text.size(), 4);
    for (char c : text)
        be(out, uint8_t(c), 2);
    return out;
}

// A type tool block: version, transform, a text descriptor with the text and the engine data,
// and an empty warp.
inline std::string typeToolBlock(const std::string &engine)
{
    std::string out;
    be(out, 1, 2);
    out.append(48, '\0');
    be(out, 50, 2);
    be(out, 16, 4);
    out += unicodeString("");
    be(out, 0, 4);
    out += "TxLr";
    be(out, 2, 4);
    be(out, 0, 4);
    out += "Txt TEXT";
    out += unicodeString("Text");
    be(out, 10, 4);
    out += "EngineDatatdta";
    be(out, engine.size(), 4);
    out += engine;
    be(out, 1, 2);
    be(out, 16, 4);
    out += unicodeString("");
    be(out, 0, 4);
    out += "warp";
    be(out, 0, 4);
    out.append(16, '\0');
    return out;
}

struct Block
{
    std::string key;
    std::string data;
};

struct Layer
{
    std::string name = "Layer";
    std::vector<Block> blocks;
    uint64_t channelBytes = 2; // per channel, of image data after the records
    bool noExtraData = false;
    // Bytes written as the whole extra data when set (for damaged layers).
    std::string rawExtra;
};

inline Layer textLayer(const std::string &name, const std::vector<std::string> &fonts, std::vector<int> indices = {})
{
    if (indices.empty())
        for (size_t i = 0; i < fonts.size(); ++i)
            indices.push_back(int(i));
    std::vector<std::string> raw;
    for (const std::string &font : fonts)
        raw.push_back(ascii16(font));
    Layer layer;
    layer.name = name;
    layer.blocks.push_back({"TySh", typeToolBlock(engineData(raw, indices))});
    return layer;
}

struct Document
{
    std::vector<Layer> layers;
    int version = 1;
    bool negativeCount = false;
    bool globalMask = true;
    std::string imageResources;
};

inline std::string layerExtra(const Layer &layer, int version)
{
    if (!layer.rawExtra.empty())
        return layer.rawExtra;
    std::string extra;
    be(extra, 0, 4); // mask
    be(extra, 0, 4); // blending ranges
    std::string name;
    name += char(layer.name.size());
    name += layer.name;
    while (name.size() % 4)
        name += '\0';
    extra += name;
    for (const Block &block : layer.blocks) {
        extra += "8BIM" + block.key;
        std::string data = block.data;
        while (data.size() % 2)
            data += '\0';
        be(extra, data.size(), version == 2 && block.key == "Lr16" ? 8 : 4);
        extra += data;
    }
    return extra;
}

inline std::string write(const Document &document)
{
    const int lengthBytes = document.version == 2 ? 8 : 4;
    std::string out = "8BPS";
    be(out, document.version, 2);
    out.append(6, '\0');
    be(out, 3, 2);
    be(out, 64, 4);
    be(out, 64, 4);
    be(out, 8, 2);
    be(out, 3, 2);
    be(out, 0, 4);
    be(out, document.imageResources.size(), 4);
    out += document.imageResources;

    std::string info;
    const auto count = int16_t(document.layers.size());
    be(info, uint16_t(document.negativeCount ? -count : count), 2);
    uint64_t imageBytes = 0;
    for (const Layer &layer : document.layers) {
        be(info, 0, 16);
        be(info, 3, 2);
        for (int channel = 0; channel < 3; ++channel) {
            be(info, uint16_t(channel), 2);
            be(info, layer.channelBytes, lengthBytes);
            imageBytes += layer.channelBytes;
        }
        info += "8BIMnorm";
        info += char(255);
        info += '\0';
        info += char(8);
        info += '\0';
        if (layer.noExtraData) {
            be(info, 0, 4);
            continue;
        }
        const std::string extra = layerExtra(layer, document.version);
        be(info, extra.size(), 4);
        info += extra;
    }
    // Channel image data: compression 0 and zeros, as far as the test needs bytes there.
    const size_t infoHead = info.size();
    info.resize(infoHead + size_t(imageBytes), '\0');
    if (info.size() % 2)
        info += '\0';

    std::string section;
    be(section, info.size(), lengthBytes);
    section += info;
    if (document.globalMask)
        be(section, 0, 4);
    be(out, section.size(), lengthBytes);
    out += section;
    // Image data: raw, empty.
    be(out, 0, 2);
    return out;
}

} // namespace PsdWriter

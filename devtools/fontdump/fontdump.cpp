// fontdump FILE...: prints the parse record of each file as one JSON object per line, in the
// order of the arguments. A file the reader cannot use prints {"path": ..., "record": null}.
#include "fontfile/purefontcontroller.h"

#include <cstdio>
#include <string>

namespace {

// Works byte by byte. The loop variable is unsigned, so the bytes of UTF-8 text from 0x80 up
// compare above 0x20 and pass through unchanged; as signed values they could be negative and be
// taken for control characters. An empty text gives just the two quotes.
std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                out += escape;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string fourCharacters(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

// The key goes in without escaping, so it has to be a plain name; the value alone passes through
// quoted().
std::string field(const char *key, const std::string &value)
{
    return std::string("\"") + key + "\":" + quoted(value);
}

// Writes numbers without quotes. A std::string still reaches the overload above, because a plain
// function wins over an equally good template. std::to_string gives a floating point value six
// decimals, so 12.5 becomes 12.500000.
template <typename Number>
std::string field(const char *key, Number value)
{
    return std::string("\"") + key + "\":" + std::to_string(value);
}

std::string faceJson(const PureFont &font)
{
    std::string out = "{";
    out += field("psName", font.psName()) + ",";
    out += field("familyName", font.familyName()) + ",";
    out += field("style", font.style()) + ",";
    out += field("fullName", font.fullName()) + ",";
    out += field("uniqueName", font.uniqueName()) + ",";
    out += field("fileName", font.fileName()) + ",";
    out += field("unitsPerEm", font.rawUnitsPerEm()) + ",";
    out += field("ascender", font.rawAscender()) + ",";
    out += field("descender", font.rawDescender()) + ",";
    out += field("lineGap", font.lineGap()) + ",";
    out += field("glyphCount", font.glyphCount()) + ",";
    out += field("locaFormat", font.locaTableOffsetFormat()) + ",";
    out += field("italicAngle", font.italicAngle()) + ",";
    out += field("opentypeFeatures", font.opentypeFeatures()) + ",";
    out += field("aatFeatures", font.aatFeatures()) + ",";
    out += std::string("\"broken\":") + (font.isBroken() ? "true" : "false") + ",";
    out += std::string("\"tables\":[");
    bool first = true;
    // A null pointer means the table's name is left out. The comma comes before a name, not after
    // it, so skipped tables leave no stray comma behind.
    auto table = [&](const char *name, const PureFont::TableData *data) {
        if (!data)
            return;
        out += (first ? "" : ",") + quoted(name);
        first = false;
    };
    table("cmap", font.tableData_cmap());
    table("loca", font.tableData_loca());
    table("bloc", font.tableData_bloc());
    table("CFF ", font.tableData_CFF());
    out += "]}";
    return out;
}

std::string containerJson(PureContainer &container)
{
    std::string out = "{";
    out += field("path", container.path()) + ",";
    out += field("format", container.format()) + ",";
    out += field("formatName", container.formatName()) + ",";
    // The vendor code is written twice, as text and as a number, because fourCharacters() loses
    // the bytes it cannot print.
    out += field("vendor", fourCharacters(container.vendorID())) + ",";
    out += field("vendorID", container.vendorID()) + ",";
    out += field("embeddingRights", container.embeddingRights()) + ",";
    out += field("familyName", container.familyName()) + ",";
    out += field("windowsFamilyName", container.windowsFamilyName()) + ",";
    out += field("copyright", container.copyright()) + ",";
    out += field("version", container.version()) + ",";
    out += field("trademark", container.trademark()) + ",";
    out += field("manufacturer", container.manufacturer()) + ",";
    out += field("designer", container.designer()) + ",";
    out += field("description", container._description()) + ",";
    out += field("vendorURL", container.vendorURL()) + ",";
    out += field("designerURL", container.designerURL()) + ",";
    out += field("license", container.license()) + ",";
    out += field("licenseURL", container.licenseURL()) + ",";
    out += std::string("\"broken\":") + (container.isBroken() ? "true" : "false") + ",";
    out += "\"faces\":[";
    bool first = true;
    for (const auto &font : container.pureFonts()) {
        out += (first ? "" : ",") + faceJson(*font);
        first = false;
    }
    return out + "]}";
}

} // namespace

// A missing argument ends with status 2. A file without a container prints its null record and the
// loop goes on, so the status is still 0.
int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fontdump FILE...\n");
        return 2;
    }
    auto &reader = PureFontController::sharedController();
    for (int i = 1; i < argc; ++i) {
        auto container = reader.pureContainerForPath(argv[i]);
        const std::string line = container
                                     ? containerJson(*container)
                                     : "{" + field("path", std::string(argv[i])) + ",\"record\":null}";
        std::puts(line.c_str());
    }
    return 0;
}

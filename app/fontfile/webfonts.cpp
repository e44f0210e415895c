#include "fontfile/mtx/quilloncomp.h"
#include "fontfile/webfonts.h"

#include "fontfile/formatbytes.h"
#include "fontfile/regularfile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace formatbytes;

namespace WebFonts {

namespace {

// zlib cannot expand a stream by more than about 1032:1; anything claiming more is damaged
// or hostile.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr uint64_t kInflateSlack = 1024;

// A range of the source, refused before allocating when it lies outside or over the cap.
bool readRange(const fontfile::FontSource &source, uint64_t offset, uint64_t length,
               std::vector<uint8_t> &out)
{
    return length <= kMaxFontDataSize && source.readBytes(offset, length, out);
}

uint64_t align4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// A compressed EOT holds MicroType Express data; a stream the decoder refuses gives no data.
std::vector<uint8_t> unpackMicroTypeExpress(const std::vector<uint8_t> &data)
{
    std::vector<uint8_t> ttf;
    if (mtx::unpackMTX(data.data(), data.size(), ttf) != 0)
        return {};
    return ttf;
}

} // namespace

bool readTtcOffsets(const fontfile::FontSource &file, std::vector<uint32_t> &offsets)
{
    offsets.clear();
    std::vector<uint8_t> head;
    if (!readRange(file, 0, 12, head) || be32(head, 0) != fourCC("ttcf"))
        return false;
    // Only as many offsets as the file holds; a cut list gives the faces before the cut.
    const uint64_t room = file.size() > 12 ? (file.size() - 12) / 4 : 0;
    const uint64_t count = std::min<uint64_t>(be32(head, 8), room);
    std::vector<uint8_t> list;
    if (!readRange(file, 12, count * 4, list))
        return false;
    for (uint64_t i = 0; i < count; ++i)
        offsets.push_back(be32(list, i * 4));
    return true;
}

std::vector<uint8_t> extractTTFFromTTCFile(const fontfile::FontSource &file, uint32_t offset)
{
    std::vector<uint8_t> head;
    if (!readRange(file, offset, 12, head))
        return {};
    const uint16_t numTables = be16(head, 4);
    std::vector<uint8_t> directory;
    if (!readRange(file, uint64_t(offset) + 12, uint64_t(numTables) * 16, directory))
        return {};
    uint64_t total = 12 + directory.size();
    for (uint16_t i = 0; i < numTables; ++i) {
        const uint64_t tableOffset = be32(directory, i * 16u + 8);
        const uint64_t length = be32(directory, i * 16u + 12);
        if (!fits(file.size(), tableOffset, length))
            return {};
        total += length;
    }
    if (total > kMaxFontDataSize)
        return {};

    std::vector<uint8_t> font;
    font.reserve(size_t(total));
    font.insert(font.end(), head.begin(), head.end());
    font.insert(font.end(), directory.begin(), directory.end());
    for (uint16_t i = 0; i < numTables; ++i) {
        const uint64_t tableOffset = be32(directory, i * 16u + 8);
        const uint64_t length = be32(directory, i * 16u + 12);
        const size_t position = font.size();
        putBE32(font, 12 + i * 16u + 8, uint32_t(position));
        font.resize(position + size_t(length));
        if (!file.readAt(tableOffset, font.data() + position, size_t(length)))
            return {};
    }
    return font;
}

bool readWoffDirectory(const fontfile::FontSource &file, WoffHeader &header,
                       std::vector<WoffTableEntry> &entries)
{
    std::vector<uint8_t> head;
    if (!readRange(file, 0, 44, head) || be32(head, 0) != fourCC("wOFF"))
        return false;
    header.flavor = be32(head, 4);
    header.numTables = be16(head, 12);
    header.totalSfntSize = be32(head, 16);
    std::vector<uint8_t> directory;
    if (!readRange(file, 44, uint64_t(header.numTables) * 20, directory))
        return false;
    entries.clear();
    for (uint16_t i = 0; i < header.numTables; ++i) {
        const size_t at = i * 20u;
        entries.push_back({be32(directory, at), be32(directory, at + 4), be32(directory, at + 8),
                           be32(directory, at + 12), be32(directory, at + 16)});
    }
    return true;
}

bool woffEntryIsSane(const WoffTableEntry &entry, uint64_t fileSize)
{
    if (!fits(fileSize, entry.offset, entry.compLength) || entry.origLength > kMaxFontDataSize)
        return false;
    if (entry.compLength >= entry.origLength)
        return true; // stored plain
    return entry.origLength <= uint64_t(entry.compLength) * kMaxInflateRatio + kInflateSlack;
}

std::vector<uint8_t> fontDataFromWOFFSource(const fontfile::FontSource &file)
{
    WoffHeader header;
    std::vector<WoffTableEntry> entries;
    if (!readWoffDirectory(file, header, entries))
        return {};
    // Everything is checked before the font's buffer is made: a header that asks for more
    // than its tables can fill is refused without allocating.
    const uint64_t directoryEnd = 12 + uint64_t(header.numTables) * 16;
    uint64_t needed = directoryEnd;
    for (const auto &entry : entries) {
        if (!woffEntryIsSane(entry, file.size()))
            return {};
        needed += align4(entry.origLength);
    }
    if (header.totalSfntSize < directoryEnd || header.totalSfntSize > needed
        || header.totalSfntSize > kMaxFontDataSize)
        return {};

    std::vector<uint8_t> font(header.totalSfntSize, 0);
    putBE32(font, 0, header.flavor);
    putBE16(font, 4, header.numTables);
    uint64_t position = directoryEnd;
    std::vector<uint8_t> stored;
    for (size_t i = 0; i < entries.size(); ++i) {
        const WoffTableEntry &entry = entries[i];
        if (position + entry.origLength > font.size())
            return {};
        const size_t at = 12 + i * 16;
        putBE32(font, at, entry.tag);
        putBE32(font, at + 4, entry.origChecksum);
        putBE32(font, at + 8, uint32_t(position));
        putBE32(font, at + 12, entry.origLength);
        if (entry.compLength >= entry.origLength) {
            if (!file.readAt(entry.offset, font.data() + position, entry.origLength))
                return {};
        } else {
            if (!readRange(file, entry.offset, entry.compLength, stored)
                || !inflateExactly(stored.data(), stored.size(), font.data() + position,
                                   entry.origLength))
                return {};
        }
        position += align4(entry.origLength);
    }
    return font;
}

std::vector<uint8_t> fontDataFromWOFF(const std::string &path)
{
    fontfile::FontFile file(path);
    if (!file.isOpen())
        return {};
    return fontDataFromWOFFSource(file);
}

bool readEotHeader(const fontfile::FontSource &file, EotHeader &header)
{
    std::vector<uint8_t> head;
    if (!readRange(file, 0, 16, head))
        return false;
    header.eotSize = le32(head, 0);
    header.fontDataSize = le32(head, 4);
    header.version = le32(head, 8);
    header.flags = le32(head, 12);
    if (header.fontDataSize == 0 || header.fontDataSize > header.eotSize
        || header.eotSize > file.size())
        return false;
    header.fontDataOffset = uint64_t(header.eotSize) - header.fontDataSize;
    return header.fontDataOffset >= 16 && header.fontDataSize <= kMaxFontDataSize;
}

std::vector<uint8_t> eotFontData(const fontfile::FontSource &file, const EotHeader &header)
{
    std::vector<uint8_t> data;
    if (!readRange(file, header.fontDataOffset, header.fontDataSize, data))
        return {};
    if (header.isXorObfuscated()) {
        for (auto &byte : data)
            byte ^= 0x50;
    }
    if (header.isCompressed())
        return unpackMicroTypeExpress(data);
    return data;
}

std::vector<uint8_t> fontDataFromEOT(const std::string &path)
{
    fontfile::FontFile file(path);
    if (!file.isOpen())
        return {};
    EotHeader header;
    if (!readEotHeader(file, header))
        return {};
    return eotFontData(file, header);
}

// --- SVG -----------------------------------------------------------------------------------

namespace {

constexpr size_t kMaxSvgText = 64 * 1024;

bool hasName(const xmlNode *node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name
           && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// The node itself, then depth-first through its children in order.
xmlNode *findFirstNodeWithName(xmlNode *node, const char *name)
{
    if (!node)
        return nullptr;
    if (hasName(node, name))
        return node;
    for (xmlNode *child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (xmlNode *found = findFirstNodeWithName(child, name))
            return found;
    }
    return nullptr;
}

std::optional<std::string> attribute(xmlNode *node, const char *name)
{
    if (!node)
        return std::nullopt;
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    if (!value)
        return std::nullopt;
    std::string text(reinterpret_cast<const char *>(value));
    xmlFree(value);
    return text;
}

// Text and CDATA of the node and its descendants. Entity references are not followed, so a
// document cannot make us expand entities.
void appendContent(const xmlNode *node, std::string &out)
{
    for (const xmlNode *child = node->children; child && out.size() < kMaxSvgText;
         child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            && child->content)
            out += reinterpret_cast<const char *>(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            appendContent(child, out);
    }
    if (out.size() > kMaxSvgText)
        out.resize(kMaxSvgText);
}

std::optional<std::string> content(xmlNode *node)
{
    if (!node)
        return std::nullopt;
    std::string text;
    appendContent(node, text);
    return text;
}

int intAttribute(xmlNode *node, const char *name)
{
    const auto text = attribute(node, name);
    if (!text)
        return 0;
    const char *p = text->c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    const long long value = std::strtoll(p, nullptr, 10);
    if (value > INT32_MAX || value < INT32_MIN)
        return 0;
    return int(value);
}

} // namespace

std::optional<SvgFontInfo> parseSvgFont(const std::string &path)
{
    // Read here, not by libxml2 from the path, so that only a regular file is read.
    std::vector<uint8_t> bytes;
    if (!fontfile::RegularFile(path).readAll(bytes, kMaxFontDataSize) || bytes.size() > INT_MAX)
        return std::nullopt;
    // No network, no external DTD, no entity substitution.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc *doc = xmlReadMemory(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()),
                                path.c_str(), nullptr, options);
    if (!doc)
        return std::nullopt;
    std::optional<SvgFontInfo> result;
    xmlNode *svg = findFirstNodeWithName(xmlDocGetRootElement(doc), "svg");
    xmlNode *font = nullptr;
    if (svg) {
        for (xmlNode *child = svg->children; child && !font; child = child->next)
            font = child->type == XML_ELEMENT_NODE ? findFirstNodeWithName(child, "font") : nullptr;
    }
    xmlNode *face = nullptr;
    if (font) {
        for (xmlNode *child = font->children; child && !face; child = child->next)
            face = child->type == XML_ELEMENT_NODE ? findFirstNodeWithName(child, "font-face")
                                                   : nullptr;
    }
    const int unitsPerEm = intAttribute(face, "units-per-em");
    if (face && unitsPerEm > 0 && unitsPerEm <= 0xFFFF) {
        SvgFontInfo info;
        info.unitsPerEm = unitsPerEm;
        info.ascender = unitsPerEm * 800 / 1000;
        info.descender = unitsPerEm - info.ascender;
        const int ascent = intAttribute(face, "ascent");
        const int descent = intAttribute(face, "descent");
        if (ascent != 0 && descent != 0) {
            info.hasAscentAndDescent = true;
            info.ascender = ascent;
            info.descender = descent;
        }
        info.familyName = attribute(face, "font-family");
        info.weight = attribute(face, "font-weight");
        const auto id = attribute(font, "id");
        if (id && !id->empty())
            info.name = *id;
        else if (info.familyName && !info.familyName->empty())
            info.name = *info.familyName;
        else
            info.name = "Unknown";
        xmlNode *metadata = nullptr;
        for (xmlNode *child = svg->children; child && !metadata; child = child->next)
            metadata = child->type == XML_ELEMENT_NODE ? findFirstNodeWithName(child, "metadata")
                                                       : nullptr;
        if (metadata) {
            info.trademark = content(findFirstNodeWithName(metadata, "trademark"));
            info.copyright = content(findFirstNodeWithName(metadata, "copyright"));
        }
        result = std::move(info);
    }
    xmlFreeDoc(doc);
    return result;
}

} // namespace WebFonts

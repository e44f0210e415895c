/*
 * Reads an sfnt 'name' table into the container: each record is bounds-checked, decoded to UTF-8,
 * tidied and stored. The container is asked first whether it still wants a record, so text that
 * does not outrank the stored one is not decoded. Face names go to the current face, so
 * prepareForNewFont() has to run before readNameTable(). A bad record is skipped, while a bad
 * header or record array drops the whole table.
 */
#include "fontfile/nametable.h"

#include "fontfile/purecontainer.h"
#include "fontfile/textutil.h"

namespace fontfile {

namespace {

constexpr size_t kNameHeaderSize = 6;
constexpr size_t kNameRecordSize = 12;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformISO = 2;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kWindowsUnicodeBMP = 1;
constexpr uint16_t kLastMacScript = 32;
constexpr uint16_t kStyleNameID = 2;
constexpr uint16_t kPostScriptNameID = 6;

bool isControl(char32_t c) { return c < 32 || c == 127; }

std::optional<std::u32string> decodeRaw(ByteSpan bytes, uint16_t platformID, uint16_t encodingID)
{
    if (platformID == kPlatformISO)
        return encodingID == 0 ? decodeNonLossyAscii(bytes) : decodeLatin1(bytes);
    if (platformID == kPlatformMacintosh)
        return decodeMacScript(bytes, encodingID <= kLastMacScript ? encodingID : 0);
    // The order tests below look at two bytes, so a shorter Unicode or Windows record counts as
    // undecodable. A byte order mark is stripped and sets the order; 00 41 matches no test and is
    // read as big-endian 'A'.
    if (bytes.size() < 2)
        return std::nullopt;
    // Some fonts store little-endian UTF-16 despite the specification; their first
    // character shows it.
    if (bytes[0] != 0 && bytes[1] == 0)
        return decodeUtf16(bytes, false);
    if (bytes[0] == 0xFE && bytes[1] == 0xFF)
        return decodeUtf16(bytes.subspan(2), true);
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        return decodeUtf16(bytes.subspan(2), false);
    return decodeUtf16(bytes, true);
}

} // namespace

std::u32string withoutControlCharacters(const std::u32string &text)
{
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size() && isControl(text[i]))
        ++i;
    for (; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (!isControl(c) || c == U'\n' || c == U'\r')
            out += c;
    }
    return out;
}

std::optional<std::string> decodeNameRecord(ByteSpan bytes, uint16_t platformID,
                                            uint16_t encodingID)
{
    const auto raw = decodeRaw(bytes, platformID, encodingID);
    if (!raw)
        return std::nullopt;
    return toUtf8(withoutControlCharacters(*raw));
}

void readNameTable(ByteReader table, PureContainer &container)
{
    if (table.size() < kNameHeaderSize)
        return;
    const uint16_t count = table.u16(2);
    const uint32_t stringOffset = table.u16(4);
    const uint64_t recordsEnd = kNameHeaderSize + uint64_t(kNameRecordSize) * count;
    // With 10 records the array ends at 6 + 12 * 10 = 126, so the strings may not begin before
    // 126. Passing this test also keeps the record reads in the loop inside the table.
    if (count == 0 || recordsEnd > table.size() || recordsEnd > stringOffset)
        return;

    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t record = kNameHeaderSize + uint64_t(kNameRecordSize) * i;
        const uint16_t platformID = table.u16(record);
        const uint16_t encodingID = table.u16(record + 2);
        const uint16_t nameID = table.u16(record + 6);
        const uint16_t length = table.u16(record + 8);
        const uint64_t start = uint64_t(stringOffset) + table.u16(record + 10);
        if (!table.has(start, length))
            continue; // FreeType does the same: drop the one record, keep the table
        // Symbol and full-repertoire Windows records hold no readable names.
        if (platformID == kPlatformWindows && encodingID != kWindowsUnicodeBMP)
            continue;
        // A record that fails further down leaves the slot's priority untouched, so another record
        // can still fill it.
        if (!container.valueNeededForNameID(nameID, platformID))
            continue;
        const auto decoded = decodeNameRecord(table.bytes(start, length), platformID, encodingID);
        if (!decoded)
            continue;
        std::string text = *decoded;
        // "-Bold" becomes "Bold"; a lone hyphen becomes empty and is skipped below.
        if (nameID == kStyleNameID && !text.empty() && text.front() == '-')
            text.erase(0, 1);
        if (text.empty())
            continue;
        // finish() discards a face with so short a PostScript name, and storing it would shut out
        // later records of equal rank.
        if (nameID == kPostScriptNameID && fromUtf8(text).size() < 2)
            continue;
        container.setValue(text, nameID, platformID);
    }
}

} // namespace fontfile

// Glyphs and characters of a Type 1 program: the charstrings of the encrypted part number
// the glyphs, and their names give their characters.
#include "fontfile/fontfilefunctions.h"

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using fontfile::ByteSpan;

namespace {

using GlyphnameToGlyphIdMap = FontFileFunctions::Type1GlyphIds;

constexpr size_t kLeadingRandomBytes = 4;

bool isWhite(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0';
}
bool isDigit(uint8_t c)
{
    return c >= '0' && c <= '9';
}
std::vector<uint8_t> eexecDecrypted(ByteSpan data)
{
    std::vector<uint8_t> plain(data.size());
    uint16_t r = 55665;
    for (size_t i = 0; i < data.size(); ++i) {
        const uint8_t cipher = data[i];
        plain[i] = uint8_t(cipher ^ (r >> 8));
        r = uint16_t((cipher + r) * 52845u + 22719u);
    }
    return plain;
}

} // namespace

// One line of the decrypted part; answers how many bytes of binary data run past its end.
static size_t GetValidGlyphsFromBinaryPOSTLine(const uint8_t *line, size_t length,
                                               std::string_view key,
                                               CharactersAndGlyphsInfo &info,
                                               GlyphnameToGlyphIdMap &names)
{
    size_t i = 0;
    while (i < length && isWhite(line[i]))
        ++i;
    const size_t tokenStart = i;
    while (i < length && !isWhite(line[i]))
        ++i;
    const std::string_view token(reinterpret_cast<const char *>(line + tokenStart), i - tokenStart);
    while (i < length && isWhite(line[i]))
        ++i;
    if (token.empty() || i >= length || !isDigit(line[i]))
        return 0;
    const auto readNumber = [&]() {
        uint64_t value = 0;
        while (i < length && isDigit(line[i])) {
            value = std::min<uint64_t>(value * 10 + (line[i] - '0'), UINT32_MAX);
            ++i;
        }
        return value;
    };
    uint64_t number = readNumber();
    // "dup index length RD": the second number is the length.
    size_t j = i;
    while (j < length && isWhite(line[j]))
        ++j;
    if (j > i && j < length && isDigit(line[j])) {
        i = j;
        number = readNumber();
    }
    if (i + key.size() + 2 > length || line[i] != ' '
        || std::string_view(reinterpret_cast<const char *>(line + i + 1), key.size()) != key
        || line[i + 1 + key.size()] != ' ')
        return 0;
    if (token.front() == '/') {
        const std::string name(token.substr(1));
        if (name != ".notdef") {
            const uint32_t id = uint32_t(names.size());
            info.numberOfGlyphs = id + 1;
            if (id < 65535)
                info.markDrawn(id);
            names.emplace(name, id);
        }
    }
    const size_t dataStart = i + key.size() + 2;
    const uint64_t dataEnd = dataStart + number;
    return dataEnd > length ? size_t(dataEnd - length) : 0;
}

static bool GetValidGlyphsFromBinaryPOST(CharactersAndGlyphsInfo &info, ByteSpan binary,
                                         GlyphnameToGlyphIdMap &names)
{
    if (binary.size() < 5)
        return false;
    const std::vector<uint8_t> plain = eexecDecrypted(binary);
    const std::string_view text(reinterpret_cast<const char *>(plain.data()) + kLeadingRandomBytes,
                                plain.size() - kLeadingRandomBytes);
    const size_t found = text.find("string currentfile");
    const size_t slash = found == std::string_view::npos ? found : text.rfind('/', found);
    std::string_view key;
    if (slash != std::string_view::npos) {
        size_t end = slash + 1;
        while (end < text.size() && !isWhite(uint8_t(text[end])) && text[end] != '{')
            ++end;
        key = text.substr(slash + 1, end - slash - 1);
    }
    if (key.empty()) {
        std::fprintf(stderr, "OMG, charstringKey is NULL\n");
        return false;
    }
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.data());
    size_t position = size_t(key.data() - text.data()) + key.size();
    while (position < text.size()) {
        size_t end = position;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        if (end < text.size())
            ++end; // the line end belongs to the line
        const size_t skip = GetValidGlyphsFromBinaryPOSTLine(bytes + position, end - position,
                                                             key, info, names);
        position = end + std::min(skip, text.size() - end);
    }
    return true;
}

void FontFileFunctions::GetValidGlyphsFromPOSTIntoCharactersAndGlyphsInfo(
    CharactersAndGlyphsInfo &info, ByteSpan binaryPost, ByteSpan, Type1GlyphIds *glyphIds) const
{
    GlyphnameToGlyphIdMap names{{".notdef", 0}};
    GetValidGlyphsFromBinaryPOST(info, binaryPost, names);
    if (names.size() >= 2) {
        // Characters from the glyph names, as FreeType, fontconfig and fontTools take them:
        // the encoding's codes name no characters of their own (a symbol font puts its
        // glyphs at the codes of letters). In name order, the first glyph of a character
        // wins.
        for (const auto &[name, id] : names) {
            if (id == 0)
                continue;
            if (const auto character = characterForGlyphName(name))
                info.recordCharacter(*character, id);
        }
    }
    if (glyphIds)
        *glyphIds = std::move(names);
}

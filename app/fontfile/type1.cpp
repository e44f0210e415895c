#include "fontfile/type1.h"

#include "fontfile/formatbytes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <fstream>

using namespace formatbytes;

namespace Type1 {

namespace {

bool isControl(unsigned char c) { return c < 32 || c == 127; }

void replaceAll(std::string &text, const std::string &from, const std::string &to,
                bool untilNoneLeft = false)
{
    bool changed = true;
    while (changed) {
        changed = false;
        std::string out;
        out.reserve(text.size());
        size_t pos = 0;
        for (;;) {
            const size_t hit = text.find(from, pos);
            if (hit == std::string::npos)
                break;
            out.append(text, pos, hit - pos);
            out += to;
            pos = hit + from.size();
            changed = true;
        }
        out.append(text, pos, std::string::npos);
        text.swap(out);
        if (!untilNoneLeft)
            break;
    }
}

bool removeSuffix(std::string &text, const std::string &suffix)
{
    if (text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
        text.resize(text.size() - suffix.size());
        return true;
    }
    return false;
}

std::string cleanedValue(const std::string &raw)
{
    std::string value;
    size_t i = 0;
    while (i < raw.size() && (isControl(uint8_t(raw[i])) || raw[i] == '('))
        ++i;
    for (; i < raw.size(); ++i) {
        const unsigned char c = uint8_t(raw[i]);
        if (isControl(c) && c != '\n' && c != '\r')
            continue;
        value += char(c);
    }
    for (const char *suffix : {"\n", "\nend readonly def", " def", "def", " readonly", "readonly", ")"})
        removeSuffix(value, suffix);
    return value;
}

std::string latin1ToUtf8(const uint8_t *data, size_t size)
{
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t c = data[i];
        if (c < 0x80) {
            out += char(c);
        } else {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string pathWithExtension(const std::string &path, const std::string &ext)
{
    const std::string name = lastPathComponent(path);
    const auto dot = name.find_last_of('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    const std::string folder = directoryOf(path);
    return (path.find('/') == std::string::npos ? std::string() : folder + "/") + stem + "." + ext;
}

// The file beside path with the given extension, or one of the same name in another case.
std::string siblingWithExtension(const std::string &path, const std::string &ext)
{
    const std::string exact = pathWithExtension(path, ext);
    if (isRegularFile(exact))
        return exact;
    const std::string wanted = lowercased(lastPathComponent(exact));
    const std::string folder = directoryOf(path);
    std::vector<std::string> matches;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *entry = readdir(dir)) {
            if (lowercased(entry->d_name) == wanted)
                matches.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
    }
    std::sort(matches.begin(), matches.end());
    for (const auto &match : matches) {
        if (isRegularFile(match))
            return match;
    }
    return {};
}

std::string trimmed(const std::string &s)
{
    size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(uint8_t(s[begin])))
        ++begin;
    while (end > begin && std::isspace(uint8_t(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

} // namespace

int64_t integerValue(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(uint8_t(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(uint8_t(text[i])); ++i) {
        if (value > (INT64_MAX - 9) / 10)
            break;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

int nameCodeForKey(const std::string &key, bool windowsPostScript)
{
    static const std::pair<const char *, int> keys[] = {
        {"copyright", 0}, {"version", 5},  {"notice", 7},  {"fullname", 4},
        {"familyname", 1}, {"weight", 2}, {"italicangle", kNameCodeItalicAngle},
    };
    static const std::pair<const char *, int> windowsKeys[] = {
        {"fontname", 6}, {"ascent", kNameCodeAscender}, {"descent", kNameCodeDescender},
    };
    for (const auto &[name, code] : keys) {
        if (key == name)
            return code;
    }
    if (windowsPostScript) {
        for (const auto &[name, code] : windowsKeys) {
            if (key == name)
                return code;
        }
    }
    return -1;
}

int64_t processPostData(std::string &text, bool windowsPostScript,
                        const std::function<bool(int)> &needed,
                        const std::function<void(int, const std::string &)> &set)
{
    replaceAll(text, "\r", "\n");
    replaceAll(text, "  ", " ", true);
    replaceAll(text, "\n ", "\n", true);
    replaceAll(text, "\n\t", "\n", true);
    replaceAll(text, "\\(", "(");
    replaceAll(text, "\\)", ")");

    int64_t count = 0;
    std::string previousKey;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\n/", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        start = end + 2;

        size_t keyBegin = 0;
        while (keyBegin < piece.size() && std::isspace(uint8_t(piece[keyBegin])))
            ++keyBegin;
        std::string key;
        size_t keyEnd = keyBegin;
        if (keyBegin < piece.size() && piece[keyBegin] == '(') {
            key = previousKey;
        } else {
            while (keyEnd < piece.size() && piece[keyEnd] != ' ' && piece[keyEnd] != '(')
                ++keyEnd;
            key = lowercased(piece.substr(keyBegin, keyEnd - keyBegin));
            previousKey = key;
        }
        const int code = nameCodeForKey(key, windowsPostScript);
        if (code >= 0) {
            ++count;
            if (keyEnd < piece.size() && needed(code)) {
                const std::string value = cleanedValue(piece.substr(keyEnd + 1));
                if (!value.empty())
                    set(code, value);
            }
        }
        if (end == text.size())
            break;
    }
    return count;
}

std::string printerFileFromPsName(const std::string &psName)
{
    std::string out;
    size_t limit = 5;
    size_t takenInWord = 0;
    for (const char c : psName) {
        if (c >= 'A' && c <= 'Z') {
            if (takenInWord > 0)
                limit = 3;
            takenInWord = 0;
        }
        const bool usable = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                            || (c >= '0' && c <= '9') || c == '_';
        if (usable && takenInWord < limit) {
            out += c;
            ++takenInWord;
        }
    }
    return out;
}

std::vector<std::string> psNamesFromFONDTable(const uint8_t *data, size_t size,
                                              const std::string &path)
{
    std::vector<std::string> names;
    if (!data || size < 28)
        return names;
    const uint64_t styleTable = be32(data, size, 24);
    if (styleTable + 60 > size)
        return names;

    // Pascal strings from styleTable + 60; string 1 is the base name.
    const uint16_t stringCount = be16(data, size, styleTable + 58);
    const size_t wanted = std::min<size_t>(std::max<size_t>(stringCount, 1), 64);
    std::vector<std::string> strings; // strings[0] is string 1
    uint64_t at = styleTable + 60;
    for (size_t i = 0; i < wanted; ++i) {
        const uint8_t length = u8(data, size, at);
        if (!fits(size, at, 1) || !fits(size, at + 1, length))
            break;
        strings.emplace_back(reinterpret_cast<const char *>(data + at + 1), length);
        at += 1 + length;
    }
    if (strings.empty())
        return names;
    const std::string base = strings[0];
    if (std::any_of(base.begin(), base.end(), [](char c) { return uint8_t(c) > 127; }))
        return names;
    if (stringCount <= 1) {
        names.push_back(base);
        return names;
    }

    const std::string folder = directoryOf(path);
    int previous = 1;
    for (int i = 0; i < 48; ++i) {
        const int index = int8_t(u8(data, size, styleTable + 10 + i));
        if (index < previous)
            break;
        if (index == 1) {
            if (isRegularFile(folder + "/" + printerFileFromPsName(base)))
                names.push_back(base);
        } else if (index != previous && size_t(index) <= strings.size()) {
            std::string name = base;
            for (const char number : strings[size_t(index) - 1]) {
                const size_t n = uint8_t(number);
                if (n < 2 || n > strings.size())
                    continue;
                name += strings[n - 1];
            }
            names.push_back(name);
        }
        previous = index;
    }
    return names;
}

std::string pfmPathFromPfbPath(const std::string &pfbPath)
{
    return siblingWithExtension(pfbPath, "pfm");
}

std::string afmPathFromPath(const std::string &outlinePath)
{
    return siblingWithExtension(outlinePath, "afm");
}

std::optional<std::string> pfbHeaderText(const std::string &pfbPath)
{
    File file(pfbPath);
    if (!file.isOpen())
        return std::nullopt;
    const uint64_t size = file.size();
    std::vector<uint8_t> head;
    if (!readAt(file.get(), size, 0, 6, head))
        return std::nullopt;
    const uint32_t length = le32(head, 2);
    std::vector<uint8_t> text;
    if (!readAt(file.get(), size, 6, length, text))
        return std::nullopt;
    return latin1ToUtf8(text.data(), text.size());
}

bool parsePfb(const std::vector<uint8_t> &bytes, PfbSegments &out)
{
    size_t at = 0;
    while (at + 2 <= bytes.size()) {
        if (bytes[at] != 0x80)
            return false;
        const uint8_t kind = bytes[at + 1];
        if (kind == 3)
            return true;
        const uint64_t length = le32(bytes, at + 2);
        if (at + 6 > bytes.size() || !fits(bytes.size(), at + 6, length))
            return false;
        const auto begin = bytes.begin() + ptrdiff_t(at + 6);
        if (kind == 1)
            out.ascii.insert(out.ascii.end(), begin, begin + ptrdiff_t(length));
        else if (kind == 2)
            out.binary.insert(out.binary.end(), begin, begin + ptrdiff_t(length));
        else
            return false;
        at += 6 + size_t(length);
    }
    return at == bytes.size() && !out.ascii.empty();
}

std::optional<int> pfmAscent(const std::string &pfmPath)
{
    File file(pfmPath);
    std::vector<uint8_t> bytes;
    if (!file.isOpen() || !readAt(file.get(), file.size(), 74, 2, bytes))
        return std::nullopt;
    return int(le16(bytes, 0));
}

std::optional<AfmInfo> readAfm(const std::string &afmPath)
{
    if (fileSize(afmPath) > kMaxFontDataSize)
        return std::nullopt;
    std::ifstream in(afmPath, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line.rfind("StartFontMetrics", 0) != 0)
        return std::nullopt;
    AfmInfo info;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("StartCharMetrics", 0) == 0 || line.rfind("EndFontMetrics", 0) == 0)
            break;
        const auto space = line.find_first_of(" \t");
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        const std::string raw = trimmed(line.substr(space + 1));
        const std::string value = latin1ToUtf8(reinterpret_cast<const uint8_t *>(raw.data()),
                                               raw.size());
        if (key == "FontName")
            info.fontName = value;
        else if (key == "FullName")
            info.fullName = value;
        else if (key == "FamilyName")
            info.familyName = value;
        else if (key == "Weight")
            info.weight = value;
        else if (key == "Notice")
            info.notice = value;
        else if (key == "Version")
            info.version = value;
        else if (key == "ItalicAngle")
            info.italicAngle = std::strtod(value.c_str(), nullptr);
        else if (key == "Ascender")
            info.ascender = int(integerValue(value));
        else if (key == "Descender")
            info.descender = int(integerValue(value));
    }
    return info;
}

} // namespace Type1

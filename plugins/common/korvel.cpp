#include "korvel.h"

#include <cctype>

namespace Korvel {

std::vector<std::string> tokenize(const std::string &text, const std::string &separators)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const std::string::size_type end = text.find_first_of(separators, start);
        const std::string piece =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!piece.empty())
            pieces.push_back(piece);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return pieces;
}

bool safeParse(const std::string &text, uint32_t &value)
{
    std::string::size_type pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    uint64_t result = 0;
    const std::string::size_type first = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        result = result * 10 + uint64_t(text[pos] - '0');
        if (result > UINT32_MAX)
            return false;
        ++pos;
    }
    if (pos == first)
        return false;
    value = uint32_t(result);
    return true;
}

std::string replaceAllCopy(const std::string &text, const std::string &search,
                           const std::string &replacement)
{
    if (search.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type found = text.find(search, start);
        if (found == std::string::npos)
            break;
        result.append(text, start, found - start);
        result += replacement;
        start = found + search.size();
    }
    result.append(text, start, std::string::npos);
    return result;
}

namespace {

// Length of the reference at `pos` ("&amp;", "&#38;", "&#x26;"), 0 when there is none.
std::string::size_type referenceLength(const std::string &text, std::string::size_type pos)
{
    std::string::size_type end = pos + 1;
    if (end < text.size() && text[end] == '#') {
        ++end;
        const bool hex = end < text.size() && (text[end] == 'x' || text[end] == 'X');
        if (hex)
            ++end;
        const std::string::size_type digits = end;
        while (end < text.size()
               && (hex ? std::isxdigit(static_cast<unsigned char>(text[end]))
                       : std::isdigit(static_cast<unsigned char>(text[end]))))
            ++end;
        if (end == digits)
            return 0;
    } else {
        const std::string::size_type name = end;
        while (end < text.size()
               && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'
                   || text[end] == '-' || text[end] == '.'))
            ++end;
        if (end == name || std::isdigit(static_cast<unsigned char>(text[name])))
            return 0;
    }
    return end < text.size() && text[end] == ';' ? end + 1 - pos : 0;
}

} // namespace

std::string escapeBareAmpersands(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (std::string::size_type pos = 0; pos < text.size(); ++pos) {
        if (text[pos] == '&' && referenceLength(text, pos) == 0)
            result += "&amp;";
        else
            result += text[pos];
    }
    return result;
}

std::string oneLine(const std::string &value)
{
    std::string result;
    result.reserve(value.size());
    for (const char c : value)
        if (c != '\n' && c != '\r' && c != '\0')
            result += c;
    return result;
}

} // namespace Korvel

#include <mutex>

namespace Korvel {

std::string validUtf8(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = byte(i);
        size_t length = 0;
        uint32_t min = 0, code = 0;
        if (c < 0x80) {
            result += char(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        }
        bool ok = length != 0 && i + length <= text.size();
        for (size_t k = 1; ok && k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                ok = false;
            else
                code = (code << 6) | (byte(i + k) & 0x3F);
        }
        ok = ok && code >= min && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (ok) {
            result.append(text, i, length);
            i += length;
        } else {
            result += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return result;
}

} // namespace Korvel

namespace Logger {

namespace {
std::mutex sinkLock;
Sink currentSink;
} // namespace

void setSink(Sink sink)
{
    std::lock_guard guard(sinkLock);
    currentSink = std::move(sink);
}

void log(const std::string &component, const std::string &message, int level)
{
    Sink sink;
    {
        std::lock_guard guard(sinkLock);
        sink = currentSink;
    }
    if (sink)
        sink(component, message, level);
}

} // namespace Logger

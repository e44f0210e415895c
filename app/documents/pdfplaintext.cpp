#include "documents/pdfplaintext.h"

namespace DocumentFonts::PlainText {

size_t plainContainerEnd(const unsigned char *data, size_t size, size_t at)
{
    while (at < size && isPdfSpace(data[at]))
        ++at;
    if (at >= size || (data[at] != '[' && data[at] != '<'))
        return 0;
    std::array<char, kMaxPdfDepth> open{};
    size_t depth = 0;
    size_t i = at;
    while (i < size) {
        const unsigned char c = data[i];
        if (c == '(') {
            int parens = 1;
            for (++i; i < size && parens > 0; ++i) {
                if (data[i] == '\\')
                    ++i;
                else if (data[i] == '(')
                    ++parens;
                else if (data[i] == ')')
                    --parens;
            }
            if (parens > 0)
                return 0;
        } else if (c == '%') {
            while (i < size && data[i] != '\r' && data[i] != '\n')
                ++i;
        } else if (c == '<' && i + 1 < size && data[i + 1] == '<') {
            if (depth == open.size())
                return 0;
            open[depth++] = '<';
            i += 2;
        } else if (c == '<') {
            for (++i; i < size && data[i] != '>'; ++i) {
                if (!std::isxdigit(data[i]) && !isPdfSpace(data[i]))
                    return 0;
            }
            if (i >= size)
                return 0;
            ++i;
        } else if (c == '[') {
            if (depth == open.size())
                return 0;
            open[depth++] = '[';
            ++i;
        } else if (c == '>' || c == ']') {
            const bool dictionaryEnd = c == '>' && i + 1 < size && data[i + 1] == '>';
            if (depth == 0 || (c == ']' ? open[depth - 1] != '[' : !dictionaryEnd || open[depth - 1] != '<'))
                return 0;
            i += dictionaryEnd ? 2 : 1;
            if (--depth == 0)
                return i;
        } else if (c == ')' || c == '{' || c == '}') {
            return 0;
        } else {
            ++i;
        }
    }
    return 0;
}

bool textLeadsNowhere(const unsigned char *data, size_t at, size_t end)
{
    static constexpr char kBaseFont[] = "basefont";
    for (size_t i = at; i < end; ++i) {
        const unsigned char c = data[i];
        if (c == '#')
            return false;
        if (c == 'R' && i > at && !isAsciiLetter(data[i - 1]) && data[i - 1] != '/')
            return false;
        if ((c == 'b' || c == 'B') && end - i >= 8) {
            size_t k = 1;
            while (k < 8 && std::tolower(data[i + k]) == kBaseFont[k])
                ++k;
            if (k == 8)
                return false;
        }
    }
    return true;
}

// The objects of an object stream's header, as (number, where its text starts in the data)
// pairs read as qpdf reads them (spaces and comments between the numbers, a sign before one),
// or false when qpdf gets none of them out of it (no /N pairs of numbers, /N or /First
// missing or out of range). An object starting outside the data is left out: it is none.
bool readObjectOffsets(const Buffer &data, QPDFObjectHandle &dictionary,
                       std::vector<std::pair<qint64, qint64>> *objects)
{
    const unsigned char *bytes = data.getBuffer();
    const size_t size = data.getSize();
    QPDFObjectHandle n = dictionary.getKey("/N");
    QPDFObjectHandle first = dictionary.getKey("/First");
    if (!n.isInteger() || !first.isInteger() || n.getIntValue() < 0 || first.getIntValue() < 0
        || first.getIntValue() > qint64(size) || n.getIntValue() > qint64(size))
        return false;
    const qint64 start = first.getIntValue();
    size_t at = 0;
    auto readNumber = [&](qint64 *value) {
        while (at < size && (isPdfSpace(bytes[at]) || bytes[at] == '%')) {
            if (bytes[at] == '%') {
                while (at < size && bytes[at] != '\r' && bytes[at] != '\n')
                    ++at;
            } else {
                ++at;
            }
        }
        const bool negative = at < size && bytes[at] == '-';
        if (at < size && (bytes[at] == '-' || bytes[at] == '+'))
            ++at;
        const size_t begin = at;
        qint64 v = 0;
        while (at < size && std::isdigit(bytes[at]) && at - begin < 11)
            v = v * 10 + (bytes[at++] - '0');
        if (at == begin || at >= size || v > INT_MAX
            || !(isPdfSpace(bytes[at]) || std::strchr("()<>[]{}/%", bytes[at])))
            return false;
        *value = negative ? -v : v;
        return true;
    };
    for (qint64 i = 0; i < n.getIntValue(); ++i) {
        qint64 object = 0;
        qint64 offset = 0;
        if (!readNumber(&object) || !readNumber(&offset))
            return false;
        if (start + offset >= 0 && start + offset < qint64(size))
            objects->emplace_back(object, start + offset);
    }
    return true;
}

} // namespace DocumentFonts::PlainText

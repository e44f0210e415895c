/*
 * Scans raw PDF bytes so that an object's extent, and whether it could matter for fonts, is known
 * without a parse. One function walks an object with a stack of open brackets and gives the offset
 * just past its end; the other searches such a span for anything that might lead to a font. Both
 * answer on the side of a full parse when in doubt: 0 from the first, false from the second.
 */
#include "documents/pdfplaintext.h"

namespace DocumentFonts::PlainText {

size_t plainContainerEnd(const unsigned char *data, size_t size, size_t at)
{
    while (at < size && isPdfSpace(data[at]))
        ++at;
    if (at >= size || (data[at] != '[' && data[at] != '<'))
        return 0;
    // Holds the open brackets, innermost last, so a closer must match the latest opener. In "<< /A
    // [1 2] >>" the "]" at 10 pops the array and the ">>" at 12 the dictionary, giving 14.
    std::array<char, kMaxPdfDepth> open{};
    size_t depth = 0;
    size_t i = at;
    while (i < size) {
        const unsigned char c = data[i];
        if (c == '(') {
            if (skipPdfString(data, i, size) > 0)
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
        // An escape can hide any letter: "/Base#46ont" is BaseFont.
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

} // namespace DocumentFonts::PlainText

#pragma once

// Reading the text of PDF objects laid out plainly, byte by byte, before qpdf parses any of it:
// where a dictionary or array ends, and whether it can lead to a font at all.

#include "documents/documentfontinfo.h"

#include <qpdf/QPDFObjGen.hh>

#include <array>
#include <climits>
#include <cctype>
#include <cstddef>
#include <cstring>

namespace DocumentFonts::PlainText {

// As qpdf's tokenizer has it.
inline bool isPdfSpace(unsigned char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

inline bool isAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Steps `i` from a string's '(' past its closing ')', escapes and nested parentheses
// included; answers how many parentheses were still open at `end`.
inline int skipPdfString(const unsigned char *data, size_t &i, size_t end)
{
    int parens = 1;
    for (++i; i < end && parens > 0; ++i) {
        if (data[i] == '\\')
            ++i;
        else if (data[i] == '(')
            ++parens;
        else if (data[i] == ')')
            --parens;
    }
    return parens;
}

// Where the dictionary or array at offset ends, or 0 when it is not one laid out plainly:
// strings, comments and brackets as qpdf's tokenizer reads them, anything it would take for a
// fault (a stray ")", ">" or brace, a bracket closed by the other kind, a hex string with other
// than hex digits) gives 0, and so does an object nested deeper than the walk goes.
size_t plainContainerEnd(const unsigned char *data, size_t size, size_t at);

// Whether the text of a plain dictionary or array can lead to no font: nothing in it could stand
// for a reference ("R" after a space or a delimiter) or a "BaseFont" key (in any case, or spelt
// with "#" escapes). The text of strings and comments is looked at too: what looks like a
// reference there costs a parse, never a font.
bool textLeadsNowhere(const unsigned char *data, size_t at, size_t end);

// Calls found with each object that a dictionary of a plain container's text names as the value
// of one of its keys ("number generation R"), which qpdf resolves when the dictionary is asked
// for its keys. Array items are not resolved so, nor is anything in strings and comments.
template<typename Found>
void forEachDictionaryValueReference(const unsigned char *data, size_t at, size_t end, Found found)
{
    std::array<char, kMaxPdfDepth> open{};
    size_t depth = 0;
    for (size_t i = at; i < end;) {
        const unsigned char c = data[i];
        if (c == '(') {
            skipPdfString(data, i, end);
        } else if (c == '%') {
            while (i < end && data[i] != '\r' && data[i] != '\n')
                ++i;
        } else if (c == '<' && i + 1 < end && data[i + 1] == '<') {
            if (depth < open.size())
                open[depth++] = '<';
            i += 2;
        } else if (c == '<') {
            while (i < end && data[i] != '>')
                ++i;
            ++i;
        } else if (c == '[') {
            if (depth < open.size())
                open[depth++] = '[';
            ++i;
        } else if (c == ']' || (c == '>' && i + 1 < end && data[i + 1] == '>')) {
            if (depth > 0)
                --depth;
            i += c == ']' ? 1 : 2;
        } else if (c == 'R' && depth > 0 && open[depth - 1] == '<' && isPdfSpace(data[i - 1])) {
            // Back over the generation and the number.
            size_t k = i - 1;
            qint64 parts[2] = {0, 0};
            bool ok = true;
            for (qint64 &part : parts) {
                while (k > at && isPdfSpace(data[k]))
                    --k;
                qint64 scale = 1;
                int digits = 0;
                while (k > at && std::isdigit(data[k]) && digits < 10) {
                    part += (data[k] - '0') * scale;
                    scale *= 10;
                    ++digits;
                    --k;
                }
                ok = ok && digits > 0 && (isPdfSpace(data[k]) || std::strchr("<>[]/()%", data[k]));
            }
            if (ok && parts[1] > 0 && parts[1] <= INT_MAX && parts[0] <= 65535)
                found(QPDFObjGen(int(parts[1]), int(parts[0])));
            ++i;
        } else {
            ++i;
        }
    }
}

} // namespace DocumentFonts::PlainText

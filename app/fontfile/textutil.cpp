/*
 * Converts font text between byte encodings, UTF-32 and UTF-8, and cleans, compares and parses
 * short strings. The decoders return UTF-32, and toUtf8 takes that to UTF-8 through appendUtf8,
 * which replaces surrogates and values above U+10FFFF. Decoders that can refuse their input return
 * nullopt for the whole text instead of a partial result. No state is kept between calls.
 */
#include "fontfile/textutil.h"

#include "fontfile/macroman.h"

#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace fontfile {

void appendUtf8(std::string &out, char32_t c)
{
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    // The lead byte carries the length and the top bits, and each further byte carries six bits:
    // U+00E9 becomes C3 A9.
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string toUtf8(const std::u32string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        appendUtf8(out, c);
    return out;
}

std::u32string fromUtf8(const std::string &text)
{
    std::u32string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = uint8_t(text[i]);
        // The number of continuation bytes, read from the top bits of the lead; 4 marks a byte
        // that cannot begin a sequence.
        const size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2
                             : (lead >> 3) == 30 ? 3 : 4;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = extra < 4 && i + extra < text.size();
        for (size_t k = 1; valid && k <= extra; ++k) {
            const auto next = uint8_t(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!valid) {
            out += U'\uFFFD';
            // Only the lead is skipped, so the byte after it gets its own chance: E2 41 gives
            // U+FFFD and then A.
            ++i;
            continue;
        }
        out += c;
        i += extra + 1;
    }
    return out;
}

std::u32string decodeUtf16(std::span<const uint8_t> bytes, bool bigEndian)
{
    std::u32string out;
    const size_t units = bytes.size() / 2;
    out.reserve(units);
    auto unit = [&](size_t i) -> char32_t {
        const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        return bigEndian ? char32_t(a << 8 | b) : char32_t(b << 8 | a);
    };
    for (size_t i = 0; i < units; ++i) {
        const char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                out += 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
                continue;
            }
        }
        out += (c >= 0xD800 && c <= 0xDFFF) ? U'\uFFFD' : c;
    }
    return out;
}

std::u32string decodeLatin1(std::span<const uint8_t> bytes)
{
    // Latin 1 codes equal the first 256 Unicode code points, so widening each byte is the whole
    // conversion.
    return std::u32string(bytes.begin(), bytes.end());
}

std::optional<std::u32string> decodeNonLossyAscii(std::span<const uint8_t> bytes)
{
    std::u32string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const uint8_t b = bytes[i];
        if (b > 127)
            return std::nullopt;
        // A backslash at the very end has nothing to escape and stands for itself.
        if (b != '\\' || i + 1 >= bytes.size()) {
            out += char32_t(b);
            continue;
        }
        const uint8_t next = bytes[i + 1];
        if (next == '\\') {
            out += U'\\';
            ++i;
        } else if (next == 'u' && i + 5 < bytes.size()) {
            char32_t value = 0;
            for (size_t k = 2; k < 6; ++k) {
                const int d = bytes[i + k];
                const int digit = std::isdigit(d) ? d - '0'
                                  : std::isxdigit(d) ? (d | 0x20) - 'a' + 10 : -1;
                if (digit < 0)
                    return std::nullopt;
                value = value << 4 | char32_t(digit);
            }
            out += value;
            // Five here and one from the loop pass the six characters of the escape.
            i += 5;
        } else if (next >= '0' && next <= '3' && i + 3 < bytes.size()) {
            char32_t value = 0;
            for (size_t k = 1; k < 4; ++k) {
                if (bytes[i + k] < '0' || bytes[i + k] > '7')
                    return std::nullopt;
                // The first digit is at most 3, so the value fits in a byte: \351 is 3*64 + 5*8 +
                // 1 = 233.
                value = value << 3 | char32_t(bytes[i + k] - '0');
            }
            out += value;
            i += 3;
        } else {
            // An unknown or cut-off escape keeps its backslash, and the next round copies what
            // follows it.
            out += U'\\';
        }
    }
    return out;
}

namespace {
// iconv names of the Mac OS scripts that glibc can convert; the others are not decoded.
const char *iconvNameForMacScript(int script)
{
    switch (script) {
    case 1: return "SHIFT_JIS";
    case 2: return "BIG5";
    case 3: return "EUC-KR";
    case 7: return "MAC-CYRILLIC";
    case 25: return "EUC-CN";
    default: return nullptr;
    }
}
} // namespace

std::optional<std::u32string> decodeMacScript(std::span<const uint8_t> bytes, int script)
{
    // Codes above 32 are taken as Roman too; a code from 1 to 32 without a converter gives
    // nullopt.
    if (script == 0 || script > 32)
        return fromUtf8(macRomanToUtf8(bytes));
    const char *name = iconvNameForMacScript(script);
    if (!name)
        return std::nullopt;
    // The byte order is named so that iconv writes no byte order mark and the loop below can join
    // the bytes the same way on any machine.
    iconv_t cd = iconv_open("UTF-32BE", name);
    if (cd == iconv_t(-1))
        return std::nullopt;
    std::vector<char> input(bytes.begin(), bytes.end());
    // Four bytes for each input byte leave room for one code point per byte, so a single iconv
    // call can take the whole text.
    std::vector<char> output(bytes.size() * 4 + 4);
    char *in = input.data();
    size_t inLeft = input.size();
    char *outp = output.data();
    size_t outLeft = output.size();
    const size_t result = iconv(cd, &in, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // An invalid or incomplete sequence drops the whole text.
    if (result == size_t(-1) || inLeft != 0)
        return std::nullopt;
    std::u32string out;
    for (char *p = output.data(); p + 4 <= outp; p += 4) {
        const auto *u = reinterpret_cast<const uint8_t *>(p);
        out += char32_t(u[0]) << 24 | char32_t(u[1]) << 16 | char32_t(u[2]) << 8 | u[3];
    }
    return out;
}

std::string cleanedPsName(const std::string &name)
{
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        const auto c = uint8_t(ch);
        // Every byte of a multi-byte UTF-8 sequence is >= 0x80, so whole characters go.
        if (c >= 127)
            continue;
        switch (c) {
        case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
        case '/': case '%':
            continue;
        default:
            out += ch;
        }
    }
    return out;
}

// Digit runs are compared as text, without converting them, so a long run cannot overflow: 9 comes
// before 10, and a007 equals a7.
int compareNumerically(const std::string &a, const std::string &b)
{
    size_t i = 0, j = 0;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // With leading zeros gone, the longer run is the larger number; a run of only zeros is
            // empty by now and sorts below 1.
            if (ei - i != ej - j)
                return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            continue;
        }
        const int ca = std::tolower(uint8_t(a[i])), cb = std::tolower(uint8_t(b[j]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // Everything compared so far is equal, so the text with something left sorts last.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

long long integerValue(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(uint8_t(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    // Saturate rather than overflow on absurd digit runs.
    constexpr long long kLimit = 1000000000000LL;
    // Digits past the limit are stepped over but not added, so the largest result is
    // 9,999,999,999,999. A text of -12abc gives -12.
    for (; i < text.size() && std::isdigit(uint8_t(text[i])); ++i)
        if (value < kLimit)
            value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

} // namespace fontfile

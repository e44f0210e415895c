/*
 * Gives the plug-in core its text work (splitting, trimming, parsing, changing encodings, checking
 * and repairing UTF-8), the text of its exceptions and its log hook. Narrow and wide overloads of
 * the same operation mostly pass through one template, so a rule changed there changes for both.
 * The strict encoding conversions share a loop that grows its buffer and gives an empty text on
 * failure. What outlasts a call is the description cached in an exception and the log sink, which
 * a mutex guards.
 */
#include "korvel.h"

#include "convertutf.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <istream>
#include <locale>
#include <type_traits>
#include <vector>

namespace Korvel {

// The text is built on the first call and kept in the object, so the returned pointer outlives
// this call. description() is virtual, so a derived class can supply its own text. Nothing may
// escape from here: an exception leaving a noexcept function ends the process.
const char *Exception::what() const noexcept
{
    if (m_whatText.empty()) {
        try {
            m_whatText = description();
        } catch (...) {
            // A literal needs no memory, so this answer works even when building the text failed
            // for lack of it.
            return "Exception";
        }
    }
    return m_whatText.c_str();
}

std::string Exception::description() const
{
    return descriptionHeader() + descriptionMessage() + descriptionCode();
}

std::string Exception::descriptionHeader() const
{
    return exceptionName() + " in file " + (m_file.empty() ? "<unknown>" : "'" + m_file + "'")
           + " at line " + (m_line == kNoLine ? std::string("<unknown>") : std::to_string(m_line));
}

std::string Exception::descriptionMessage() const
{
    // An empty message gives up its line break too, so the description gets no blank line.
    return m_message.empty() ? std::string() : "\n    User Message : " + m_message;
}

std::string Exception::descriptionCode() const
{
    return m_code.empty() ? std::string()
                          : "\n---vvv----- CODE SNIPPET -----vvv---\n" + m_code
                                + "\n---^^^--- END CODE SNIPPET ---^^^---";
}

namespace {

// The narrow and the wide forms share these.
template<typename S>
std::vector<S> tokenizeText(const S &text, const S &separators, bool skipEmpty)
{
    // With "," as separator, "a,,b" gives "a" and "b" when empty pieces are skipped, and "a", "",
    // "b" when they are kept.
    std::vector<S> pieces;
    typename S::size_type start = 0;
    for (;;) {
        if (skipEmpty) {
            start = text.find_first_not_of(separators, start);
            if (start == S::npos)
                break;
        }
        const typename S::size_type end = text.find_first_of(separators, start);
        pieces.push_back(text.substr(start, end == S::npos ? S::npos : end - start));
        if (end == S::npos)
            break;
        // After a separator at the very end, start equals the text's size. substr() accepts that
        // position, so "a," yields a last empty piece when empty pieces are kept.
        start = end + 1;
    }
    return pieces;
}

template<typename S>
S trimText(const S &text, const typename S::value_type *blanks)
{
    const typename S::size_type first = text.find_first_not_of(blanks);
    // An empty or wholly blank text leaves here, so find_last_not_of() below is sure to find a
    // character.
    if (first == S::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

template<typename S>
S resizeText(const S &text, unsigned width, typename S::value_type fill, bool cutFront)
{
    // The subtraction is made only for a shorter text, so the unsigned difference cannot wrap.
    // With width 3, "7" filled with '0' becomes "007", and "12345" becomes "345" when cutFront is
    // set.
    if (text.size() < width)
        return S(width - text.size(), fill) + text;
    return cutFront ? text.substr(text.size() - width) : text;
}

// The words are ASCII, so a wide text compares against their widened forms.
template<typename S>
bool safeParseBoolText(S word, bool &ok)
{
    // The whole word has to match, so callers trim first. A line feed survives that trimming, and
    // "yes\n" is therefore not recognised.
    upCase(word);
    const auto is = [&word](const char *ascii) { return word == S(ascii, ascii + std::strlen(ascii)); };
    ok = true;
    for (const char *yes : {"1", "T", "Y", "ON", "YES", "TRUE"})
        if (is(yes))
            return true;
    for (const char *no : {"0", "F", "N", "OFF", "NO", "FALSE"})
        if (is(no))
            return false;
    // The result is false here as well, so only ok tells an unknown word from a "no".
    ok = false;
    return false;
}

} // namespace

std::vector<std::string> tokenize(const std::string &text, const std::string &separators,
                                  bool skipEmpty)
{
    return tokenizeText(text, separators, skipEmpty);
}

std::vector<std::wstring> tokenize(const std::wstring &text, const std::wstring &separators,
                                   bool skipEmpty)
{
    return tokenizeText(text, separators, skipEmpty);
}

std::string trim(const std::string &text)
{
    return trimText(text, " \t\r");
}

std::wstring trim(const std::wstring &text)
{
    return trimText(text, L" \t\r");
}

void upCase(std::string &text)
{
    // toupper() is undefined for negative values other than EOF, hence the cast. Bytes are mapped
    // singly, so a multi-byte UTF-8 letter is not mapped as a letter.
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
}

void upCase(std::wstring &text)
{
    for (wchar_t &c : text)
        c = wchar_t(std::towupper(wint_t(c)));
}

// The arguments are taken by value because upCase() changes its text in place.
bool compareCaseInsensitive(std::string a, std::string b)
{
    upCase(a);
    upCase(b);
    return a == b;
}

bool compareCaseInsensitive(std::wstring a, std::wstring b)
{
    upCase(a);
    upCase(b);
    return a == b;
}

std::string resize(const std::string &text, unsigned width, char fill, bool cutFront)
{
    return resizeText(text, width, fill, cutFront);
}

std::wstring resize(const std::wstring &text, unsigned width, wchar_t fill, bool cutFront)
{
    return resizeText(text, width, fill, cutFront);
}

std::string toString(bool value, unsigned width)
{
    // Nothing is cut: width 6 gives "  true", while width 2 still gives "true".
    return resize(value ? "true" : "false", width, ' ', false);
}

std::wstring toWString(bool value, unsigned width)
{
    return resize(value ? L"true" : L"false", width, L' ', false);
}

bool safeParseBool(const std::string &text, bool &ok)
{
    return safeParseBoolText(trim(text), ok);
}

bool safeParseBool(const std::wstring &text, bool &ok)
{
    return safeParseBoolText(trim(text), ok);
}

bool parseBool(const std::string &text)
{
    // ok is dropped, so an unrecognised text reads as false.
    bool ok = false;
    return safeParseBool(text, ok);
}

bool parseBool(const std::wstring &text)
{
    bool ok = false;
    return safeParseBool(text, ok);
}

std::string streamToString(std::istream &stream)
{
    std::string text;
    char block[4096];
    // A short last read puts the stream in a failed state but still reports its bytes through
    // gcount(), so they are appended before the state is tested again. For 5000 bytes the rounds
    // bring 4096 and 904.
    while (stream) {
        stream.read(block, sizeof block);
        text.append(block, size_t(stream.gcount()));
    }
    return text;
}

// Each byte read becomes one wide character of its value.
std::wstring streamToWString(std::istream &stream)
{
    std::wstring text;
    char block[4096];
    while (stream) {
        stream.read(block, sizeof block);
        // The cast keeps bytes from 0x80 up positive: 0xE9 becomes character 0xE9, not a
        // sign-extended value.
        for (std::streamsize i = 0; i < stream.gcount(); ++i)
            text.push_back(wchar_t(static_cast<unsigned char>(block[i])));
    }
    return text;
}

std::wstring makeUNICODE(const std::string &text, const std::locale &locale)
{
    // Without a zero byte this is npos, and substr() then takes the whole text.
    const std::string::size_type zero = text.find('\0');
    const std::string bytes = text.substr(0, zero);
    std::wstring wide(bytes.size(), L'\0');
    if (!bytes.empty())
        std::use_facet<std::ctype<wchar_t>>(locale).widen(bytes.data(), bytes.data() + bytes.size(), wide.data());
    return wide;
}

namespace {

// Converts the whole source strictly into a target of 2 x (source units) + 1 units, doubled
// while it is too small; a source that is not valid or ends inside a character gives nothing.
template<typename Out, typename In, typename Convert>
Out convertWhole(const In *data, size_t count, Convert convert)
{
    using Unit = typename Out::value_type;
    using Target = std::conditional_t<std::is_same_v<Unit, char>, UTF::UTF8, Unit>;
    // The extra unit keeps the buffer non-empty for an empty source, so doubling does make it
    // larger. Ten UTF-16 units of three UTF-8 bytes need 30 bytes: the first buffer of 21 is too
    // small, the next of 42 holds them.
    std::vector<Target> buffer(2 * count + 1);
    for (;;) {
        // The converter moves both pointers, so each attempt starts again from the beginning of
        // the source and of the buffer.
        const In *source = data;
        Target *target = buffer.data();
        switch (convert(&source, data + count, &target, buffer.data() + buffer.size(), UTF::strictConversion)) {
        case UTF::conversionOK:
            return Out(buffer.data(), target);
        case UTF::targetExhausted:
            buffer.assign(buffer.size() * 2, Target());
            break;
        default:
            return Out();
        }
    }
}

} // namespace

std::u16string makeUTF16(const std::string &text, const std::locale &locale)
{
    const std::string bytes = text.substr(0, text.find('\0'));
    std::u16string units(bytes.size(), u'\0');
    if (bytes.empty())
        return units;
    // The standard does not require a locale to have this facet, and use_facet() throws
    // std::bad_cast when it is absent.
    if (std::has_facet<std::ctype<char16_t>>(locale)) {
        std::use_facet<std::ctype<char16_t>>(locale).widen(bytes.data(), bytes.data() + bytes.size(), units.data());
        // A byte widened to zero ends the text there. When there is none, find() gives npos and
        // min() keeps the full size.
        units.resize(std::min(units.size(), units.find(u'\0')));
    } else {
        // Without the facet the bytes are taken as Latin-1.
        for (size_t i = 0; i < bytes.size(); ++i)
            units[i] = char16_t(static_cast<unsigned char>(bytes[i]));
    }
    return units;
}

std::u16string UTF8toUTF16(const std::string &text)
{
    return convertWhole<std::u16string>(reinterpret_cast<const UTF::UTF8 *>(text.data()), text.size(),
                                        UTF::ConvertUTF8toUTF16);
}

std::string UTF16toUTF8(const std::u16string &text)
{
    return convertWhole<std::string>(text.data(), text.size(), UTF::ConvertUTF16toUTF8);
}

std::string toUTF8(const std::u32string &text)
{
    return convertWhole<std::string>(text.data(), text.size(), UTF::ConvertUTF32toUTF8);
}

std::string makeASCII(const std::wstring &text, const std::locale &locale)
{
    const std::wstring characters = text.substr(0, text.find(L'\0'));
    std::string narrow(characters.size(), '\0');
    if (characters.empty())
        return narrow;
    if (std::has_facet<std::ctype<wchar_t>>(locale)) {
        std::use_facet<std::ctype<wchar_t>>(locale).narrow(characters.data(), characters.data() + characters.size(),
                                                           '?', narrow.data());
    } else {
        // Different characters can fall together here: U+0141 becomes 0x41, the letter "A".
        for (size_t i = 0; i < characters.size(); ++i)
            narrow[i] = char(characters[i] & 0xFF);
    }
    return narrow;
}

std::string makeASCII(const wchar_t *text, const std::locale &locale)
{
    // Constructing a std::wstring from a null pointer is undefined, so null becomes an empty text
    // first.
    return text ? makeASCII(std::wstring(text), locale) : std::string();
}

std::string toUTF8(const std::wstring &text)
{
    return toUTF8(std::u32string(text.begin(), text.end()));
}

bool safeParse(const std::string &text, uint32_t &value)
{
    std::string::size_type pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    // One plus sign is stepped over, so "+12" gives 12. A minus sign is not a digit and ends in
    // the no-digit failure below.
    if (pos < text.size() && text[pos] == '+')
        ++pos;
    uint64_t result = 0;
    const std::string::size_type first = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        result = result * 10 + uint64_t(text[pos] - '0');
        // Tested after each digit, so the 64-bit sum stays far from wrapping however long the
        // number is. "4294967295" passes, and "4294967296" fails at its last digit.
        if (result > UINT32_MAX)
            return false;
        ++pos;
    }
    if (pos == first)
        return false;
    // The caller's value is written on success alone; the failing returns leave it as it was.
    value = uint32_t(result);
    return true;
}

std::string replaceAllCopy(const std::string &text, const std::string &search,
                           const std::string &replacement)
{
    // An empty search text would be found at start again and again without moving on, and the loop
    // would not end.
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
        // The search goes on behind the match in the source, so replacements are not searched
        // themselves. Replacing "aa" by "b" turns "aaa" into "ba", and replacing "a" by "aa" still
        // ends.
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
        // "&#;" and "&#x;" have no digits and are no references.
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
    // For "&amp;" at 0 the scan stops at 4 and the length is 5; without the semicolon it is 0. The
    // name is not looked up, so "&foo;" counts as a reference too.
    return end < text.size() && text[end] == ';' ? end + 1 - pos : 0;
}

} // namespace

std::string escapeBareAmpersands(const std::string &text)
{
    std::string result;
    result.reserve(text.size());
    for (std::string::size_type pos = 0; pos < text.size(); ++pos) {
        // "a & b &lt;" becomes "a &amp; b &lt;". A second pass changes nothing, since the inserted
        // text is a reference itself.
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
    // The characters are dropped without a blank in their place: "a\nb" becomes "ab".
    for (const char c : value)
        if (c != '\n' && c != '\r' && c != '\0')
            result += c;
    return result;
}

} // namespace Korvel

#include <mutex>

namespace Korvel {

// Builds no copy and stops at the first bad sequence. It has to accept the same sequences as
// validUtf8(), because callers repair a text on the strength of this answer.
bool isValidUtf8(const std::string &text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        // Replies are mostly ASCII: eight bytes at a time while they are.
        std::uint64_t word;
        // memcpy() reads the word at any alignment. The mask picks the top bit of all eight bytes,
        // so byte order does not matter.
        while (size - i >= sizeof word) {
            std::memcpy(&word, bytes + i, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            i += sizeof word;
        }
        // The eight-byte steps can end exactly at the end of the text, with no byte left to
        // classify.
        if (i == size)
            break;
        const unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
        // 0xC0 and 0xC1 could begin only overlong forms of ASCII, so they are refused below along
        // with stray continuation bytes and 0xF5 and above.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // overlong
            else if (c == 0xED)
                high = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // After 0xF0 a second byte under 0x90 would encode a value below U+10000, which fits
            // in three bytes.
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // beyond U+10FFFF
        } else {
            return false;
        }
        // The length is tested first, so the bytes read afterwards exist. E2 82 AC passes: three
        // bytes are there, 82 lies within 80 to BF, and AC is a continuation byte.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Decodes each sequence to its code point and judges the number, where isValidUtf8() compares byte
// ranges. A change to what one accepts belongs in both.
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
            // min is the smallest code point that needs this length. C0 80 decodes to 0, below
            // 0x80, and is refused as overlong.
            length = 2, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = c & 0x07;
        }
        // A byte that can start no sequence has left length at 0 and fails here, as does a
        // sequence cut off by the end of the text.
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
            // Only one byte is passed over, so the next is examined afresh. E2 41 gives one mark
            // and "A"; a cut-off E2 82 gives two marks.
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
// Kept beside the sink so that enabled() can answer without taking the lock.
std::atomic_bool hasSink{false};
} // namespace

void setSink(Sink sink)
{
    std::lock_guard guard(sinkLock);
    currentSink = std::move(sink);
    // Asks the stored sink, since the parameter has been moved from. Setting an empty function
    // turns logging off.
    hasSink = bool(currentSink);
}

bool enabled() { return hasSink; }

void log(const std::string &component, const std::string &message, int level)
{
    // The sink is copied under the lock and called outside it, so a sink may itself call log() or
    // setSink() without deadlock. A call already under way can therefore still reach the old sink
    // after setSink() returns.
    Sink sink;
    {
        std::lock_guard guard(sinkLock);
        sink = currentSink;
    }
    if (sink)
        sink(component, message, level);
}

} // namespace Logger

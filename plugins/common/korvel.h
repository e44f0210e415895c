#pragma once

#include <cstdint>
#include <iosfwd>
#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

// Small helpers of the plug-in core: no Qt, the host process has its own.
namespace Korvel {

// An error of the plug-in core. what() is the description: the name, the source file and
// line, then the message ("Exception in file 'x.cpp' at line 12\n    User Message : ...").
class Exception : public std::exception
{
public:
    static constexpr uint32_t kNoLine = 0xffffffffu;

    Exception(const std::string &message, const std::string &file, uint32_t line = kNoLine,
              const std::string &code = std::string())
        : m_message(message), m_file(file), m_code(code), m_line(line)
    {
    }
    const char *what() const noexcept override;
    virtual std::string description() const;
    virtual std::string exceptionName() const { return "Exception"; }
    std::string descriptionHeader() const;
    std::string descriptionMessage() const;
    std::string descriptionCode() const;
    const std::string &message() const { return m_message; }

private:
    std::string m_message;
    std::string m_file;
    std::string m_code;
    mutable std::string m_whatText;
    uint32_t m_line;
};

// The pieces between separators (a set of characters); without `skipEmpty` empty pieces
// stay, so an empty text gives one empty piece.
std::vector<std::string> tokenize(const std::string &text, const std::string &separators,
                                  bool skipEmpty = true);
// Without leading and trailing blanks, tabs and carriage returns (line feeds stay).
std::string trim(const std::string &text);
void upCase(std::string &text);
bool compareCaseInsensitive(std::string a, std::string b);
// Filled on the left to `width`; a longer text keeps its last `width` characters when
// `cutFront`, else stays whole.
std::string resize(const std::string &text, unsigned width, char fill, bool cutFront);
std::string toString(bool value, unsigned width = 0);
// "1", "T", "Y", "ON", "YES", "TRUE" (any case, blanks around) are true; with `ok`, "0", "F",
// "N", "OFF", "NO", "FALSE" are false and any other text sets ok to false.
bool parseBool(const std::string &text);
bool safeParseBool(const std::string &text, bool &ok);

// The wide forms: one 32-bit character per element, the same rules as the narrow ones.
std::vector<std::wstring> tokenize(const std::wstring &text, const std::wstring &separators,
                                   bool skipEmpty = true);
std::wstring trim(const std::wstring &text);
void upCase(std::wstring &text);
bool compareCaseInsensitive(std::wstring a, std::wstring b);
std::wstring resize(const std::wstring &text, unsigned width, wchar_t fill, bool cutFront);
std::wstring toWString(bool value, unsigned width = 0);
bool parseBool(const std::wstring &text);
bool safeParseBool(const std::wstring &text, bool &ok);

// The whole stream, its last partial block included; the wide form widens each byte.
std::string streamToString(std::istream &stream);
std::wstring streamToWString(std::istream &stream);
// The bytes up to the first zero byte, widened through the locale.
std::wstring makeUNICODE(const std::string &text, const std::locale &locale);
// The same as UTF-16 units, through the locale's facet for 16-bit units when it has one, else
// each byte as one unit of its value.
std::u16string makeUTF16(const std::string &text, const std::locale &locale);

// The text up to its first zero character, narrowed through the locale ("?" for a character
// without a narrow form; without the locale's facet, each character's low 8 bits).
std::string makeASCII(const std::wstring &text, const std::locale &locale);
std::string makeASCII(const wchar_t *text, const std::locale &locale);

// Strict conversions: a source that is not valid in its encoding, or that ends inside a
// character, gives an empty result, never a partial one.
std::u16string UTF8toUTF16(const std::string &text);
std::string UTF16toUTF8(const std::u16string &text);
std::string toUTF8(const std::u32string &text);
// Each wide character as one UTF-32 unit.
std::string toUTF8(const std::wstring &text);

// An unsigned decimal number from the start of the text (blanks before it skipped), read up
// to the first non-digit. A sign, no digit or a value beyond 32 bits fails.
bool safeParse(const std::string &text, uint32_t &value);

// A copy with every occurrence of `search` replaced; occurrences do not overlap.
std::string replaceAllCopy(const std::string &text, const std::string &search,
                           const std::string &replacement);

// Every "&" that does not begin an entity or character reference becomes "&amp;".
std::string escapeBareAmpersands(const std::string &text);

// The value with line ends and NUL taken out, so it stays on its line of a request.
std::string oneLine(const std::string &value);

} // namespace Korvel

namespace Korvel {
// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string &text);
// Whether the bytes are UTF-8 throughout, as the bus checks its strings: the common case
// of a valid text is then taken as it is.
bool isValidUtf8(const std::string &text);
} // namespace Korvel

// The plug-ins' logging hook: writes nothing until a sink is set.
#include <functional>
namespace Logger {
using Sink = std::function<void(const std::string &component, const std::string &message, int level)>;
void setSink(Sink sink);
void log(const std::string &component, const std::string &message, int level = 0);
// Whether a sink takes the lines: a caller may leave a costly message unmade otherwise.
bool enabled();
} // namespace Logger

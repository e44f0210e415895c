/*
 * Reads Type 1 font programs and the metric files that lie beside them. programHeaderText returns
 * the clear-text header as UTF-8, the form that processPostData and fontBBox search for keys,
 * while parseProgram splits a whole program into its clear and encrypted parts. The sibling
 * lookups find the PFM or AFM file of an outline, which pfmAscent, readAfm and readAfmKerning then
 * read. psNamesFromFONDTable rebuilds PostScript names from the style table of a FOND. Failures
 * come back as nullopt, false or an empty result, and no state is kept between calls.
 */
#include "fontfile/type1.h"

#include "fontfile/formatbytes.h"
#include "fontfile/regularfile.h"
#include "fontfile/textutil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <sstream>
#include <string_view>

using namespace formatbytes;

namespace Type1 {

namespace {

bool isControl(unsigned char c) { return c < 32 || c == 127; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

bool removeSuffix(std::string &text, const std::string &suffix)
{
    if (text.size() >= suffix.size()
        && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) {
        text.resize(text.size() - suffix.size());
        return true;
    }
    return false;
}

bool isOctalDigit(char c) { return c >= '0' && c <= '7'; }

// A character of a string's text; control characters other than line breaks are dropped.
// The text is UTF-8 made from ISO Latin 1, so an escaped byte above 127 is that Latin 1
// character.
void appendStringByte(std::string &value, unsigned code)
{
    // Three octal digits can reach 511, and PostScript ignores the overflow: \777 becomes 255,
    // which is written as C3 BF.
    code &= 0xFF;
    if (isControl(uint8_t(code)) && code != '\n' && code != '\r')
        return;
    if (code < 0x80) {
        value += char(code);
    } else {
        value += char(0xC0 | (code >> 6));
        value += char(0x80 | (code & 0x3F));
    }
}

// The PostScript string that begins at text[at] == '(', decoded as PostScript reads it:
// parentheses balance, a backslash escapes, and the string ends at its closing parenthesis
// (what follows it, "readonly def" and comments, is not part of it). Runs of spaces count
// as one, as in the rest of the header. An unclosed string runs to the end of the text.
std::string decodedString(std::string_view text, size_t at)
{
    std::string value;
    int depth = 0;
    bool closed = false;
    bool afterSpace = false;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        const bool space = c == ' ';
        if (space && afterSpace)
            continue;
        // A backslash counts as something other than a space here, so a space written as \040 is
        // kept next to a plain one.
        afterSpace = space;
        if (c == '\\' && i + 1 < text.size()) {
            // The escaped character is consumed here, so an escaped parenthesis does not reach the
            // depth count below.
            const char next = text[++i];
            switch (next) {
            // Ends of line are line feeds, as in the rest of the header.
            case 'n':
            case 'r': value += '\n'; break;
            case 't': case 'b': case 'f': break; // control characters: dropped
            case '\r': // a line break escaped continues the string
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
                break;
            case '\n': break;
            default:
                if (isOctalDigit(next)) {
                    unsigned code = unsigned(next - '0');
                    // An octal escape has one to three digits and ends early at the first
                    // character that is not one: \53 followed by a letter is code 43.
                    for (int digits = 1;
                         digits < 3 && i + 1 < text.size() && isOctalDigit(text[i + 1]); ++digits)
                        code = code * 8 + unsigned(text[++i] - '0');
                    appendStringByte(value, code);
                } else {
                    value += next; // "\(", "\)", "\\" and any other character stand for it
                }
            }
            continue;
        }
        // The outermost parenthesis only opens the string; nested ones raise the depth and are
        // copied further down, so (a(b)c) gives a(b)c.
        if (c == '(' && depth++ == 0)
            continue;
        // The depth drops at each closing parenthesis, but only the one that brings it to 0 ends
        // the string; the others become part of the value.
        if (c == ')' && --depth == 0) {
            closed = true;
            break;
        }
        if (c == '\r') {
            // An end of line in a string is a line feed, whatever it was written with.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            value += '\n';
            continue;
        }
        // The text itself is UTF-8 already.
        if (!isControl(uint8_t(c)) || c == '\n')
            value += c;
    }
    // A string without its end has also taken in the line ends and spaces that follow it, so these
    // are cut off. A closed string keeps its own trailing spaces.
    if (!closed)
        while (!value.empty() && (value.back() == '\n' || value.back() == ' '))
            value.pop_back();
    // Control characters never begin a value.
    size_t first = 0;
    while (first < value.size() && isControl(uint8_t(value[first])))
        ++first;
    return value.substr(first);
}

// A value that is not a string (a number, a name, a boolean): its line, without a comment,
// and without the "readonly def" that ends the definition.
std::string plainValue(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && !isLineEnd(text[end]) && text[end] != '%')
        ++end;
    std::string value;
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (c == ' ' && !value.empty() && value.back() == ' ')
            continue;
        if (!isControl(uint8_t(c)))
            value += c;
    }
    // Trailing spaces go first, because the suffixes below match only at the very end of the
    // value.
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    // The order follows the text from its end inwards: "-12 readonly def" loses " def", then "
    // readonly", and leaves "-12". The forms without a space catch a value that consists of the
    // word alone.
    for (const char *suffix : {" def", "def", " readonly", "readonly"})
        removeSuffix(value, suffix);
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    return value;
}

// The key definitions of a header: the pieces that begin where a line (after its leading
// blanks) begins with "/", without that "/". The text before the first is a piece too.
std::vector<std::string_view> definitionPieces(std::string_view text)
{
    // The pieces are views into text, so text has to outlive them. "%!\n/A 1\n /B 2" gives "%!\n",
    // "A 1\n " and "B 2".
    std::vector<std::string_view> pieces;
    size_t start = 0;
    bool lineStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isLineEnd(c)) {
            lineStart = true;
        } else if (lineStart && c == '/') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
            lineStart = false;
        } else if (!isBlank(c)) {
            // Once a line has shown anything but blanks, a slash in it is part of a value, such as
            // a name, and starts no new piece.
            lineStart = false;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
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
    // A dot in first place begins a hidden name and no extension, so ".face" becomes ".face.pfm"
    // and not ".pfm".
    const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    const std::string folder = directoryOf(path);
    // A path without a slash gives a result without a folder, so it stays relative in the same
    // way.
    return (path.find('/') == std::string::npos ? std::string() : folder + "/") + stem + "." + ext;
}

// The file beside path with the given extension, or one of the same name in another case.
std::string siblingWithExtension(const std::string &path, const std::string &ext)
{
    // The exact name is tried first, which spares a scan of the folder in the usual case. Without
    // a match, or when the folder cannot be opened, the result is an empty string.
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
    // readdir gives entries in no fixed order; sorting makes the choice the same on each run when
    // several names differ only in case.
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

// The key must already be in lower case, since the comparison is exact. The answer is -1 for a key
// that is not listed, and fontname, ascent and descent are known only with windowsPostScript set.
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

// Walks through the definitions of a header and passes the values of known keys to set. For
// "/FamilyName (Foo) readonly def" the piece begins with FamilyName, its code is 1, and set
// receives 1 and "Foo". The result counts the pieces that belong to a known key, including those
// whose value is empty or not needed.
int64_t processPostData(std::string &text, bool windowsPostScript,
                        const std::function<bool(int)> &needed,
                        const std::function<void(int, const std::string &)> &set)
{
    int64_t count = 0;
    int previousCode = -1; // a piece that begins with "(" continues the key before it
    for (const std::string_view piece : definitionPieces(text)) {
        size_t keyBegin = 0;
        while (keyBegin < piece.size() && std::isspace(uint8_t(piece[keyBegin])))
            ++keyBegin;
        size_t keyEnd = keyBegin;
        // A piece that starts with a parenthesis has no key of its own and leaves previousCode
        // alone. Any other piece sets it anew, to -1 for an unknown key, so a later string cannot
        // attach itself to an older key.
        if (keyBegin >= piece.size() || piece[keyBegin] != '(') {
            // The key also ends at a parenthesis or slash, so "/Notice(Text)" is read without a
            // space between key and value.
            while (keyEnd < piece.size() && !std::isspace(uint8_t(piece[keyEnd]))
                   && piece[keyEnd] != '(' && piece[keyEnd] != '/')
                ++keyEnd;
            previousCode = nameCodeForKey(
                lowercased(std::string(piece.substr(keyBegin, keyEnd - keyBegin))),
                windowsPostScript);
        }
        const int code = previousCode;
        if (code < 0)
            continue;
        ++count;
        size_t valueBegin = keyEnd;
        while (valueBegin < piece.size() && isBlank(piece[valueBegin]))
            ++valueBegin;
        // needed is asked before the value is decoded, so unwanted strings cost no work.
        if (valueBegin >= piece.size() || !needed(code))
            continue;
        const std::string value = piece[valueBegin] == '('
                                      ? decodedString(piece, valueBegin)
                                      : plainValue(piece.substr(valueBegin));
        if (!value.empty())
            set(code, value);
    }
    return count;
}

// Builds the file name from the first five usable characters of the first word and three of each
// later one, where a capital begins a word: HelveticaNeue-BoldItalic becomes HelveNeuBolIta.
std::string printerFileFromPsName(const std::string &psName)
{
    std::string out;
    size_t limit = 5;
    size_t takenInWord = 0;
    for (const char c : psName) {
        if (c >= 'A' && c <= 'Z') {
            // The limit drops only once a word has given a character, so the capital that opens
            // the name does not shorten the first word.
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

// Rebuilds the PostScript names that a FOND's style-mapping table describes: a base name plus
// suffixes picked by number. A resource that is too short, or a base name with bytes above 127,
// gives no names.
std::vector<std::string> psNamesFromFONDTable(const uint8_t *data, size_t size,
                                              const std::string &path)
{
    std::vector<std::string> names;
    if (!data || size < 28)
        return names;
    // Kept in 64 bits so that adding to a large 32-bit offset cannot wrap around and pass the size
    // check.
    const uint64_t styleTable = be32(data, size, 24);
    if (styleTable + 60 > size)
        return names;

    // Pascal strings from styleTable + 60; string 1 is the base name.
    const uint16_t stringCount = be16(data, size, styleTable + 58);
    // A count of 0 still reads one string, the base name, and 64 bounds the work whatever count
    // the data gives.
    const size_t wanted = std::min<size_t>(std::max<size_t>(stringCount, 1), 64);
    std::vector<std::string> strings; // strings[0] is string 1
    uint64_t at = styleTable + 60;
    for (size_t i = 0; i < wanted; ++i) {
        const uint8_t length = u8(data, size, at);
        // A string that runs past the end stops the reading; the ones before it stay usable.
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
    // With the base name alone there are no suffixes to combine, so the name is returned without
    // looking for a printer file.
    if (stringCount <= 1) {
        names.push_back(base);
        return names;
    }

    const std::string folder = directoryOf(path);
    int previous = 1;
    // One signed byte for each of 48 styles, from offset 10 up to the string count at offset 58.
    // The indexes are expected in rising order: 0, a negative value or any step back ends the
    // list.
    for (int i = 0; i < 48; ++i) {
        const int index = int8_t(u8(data, size, styleTable + 10 + i));
        if (index < previous)
            break;
        // Index 1 means the plain base name, which is listed only when its printer file lies in
        // the folder of path.
        if (index == 1) {
            // An index equal to the one before it, for styles that share a font, adds no second
            // name when it is above 1.
            if (isRegularFile(folder + "/" + printerFileFromPsName(base)))
                names.push_back(base);
        } else if (index != previous && size_t(index) <= strings.size()) {
            std::string name = base;
            // The indexed string is itself a list of string numbers, one per byte. With base Foo,
            // string 3 "-" and string 4 "Bold", the bytes 3 and 4 give Foo-Bold.
            for (const char number : strings[size_t(index) - 1]) {
                const size_t n = uint8_t(number);
                // String 1 is the base that name already starts with, and a number beyond the
                // strings read has nothing to add.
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

namespace {

// A PFA or ".t1" file begins with its header in clear text.
bool isClearTextProgram(const uint8_t *data, size_t size)
{
    return size >= 2 && data[0] == '%' && data[1] == '!';
}

constexpr std::string_view kEexec = "eexec";

// The end of "eexec" in a clear-text program, or npos.
size_t endOfClearText(std::string_view text)
{
    const size_t at = text.find(kEexec);
    return at == std::string_view::npos ? at : at + kEexec.size();
}

bool isHexDigit(uint8_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked the digit with isHexDigit. Setting bit 0x20 folds capitals to small
// letters, so B and b both give 11.
uint8_t hexValue(uint8_t c)
{
    return c <= '9' ? uint8_t(c - '0') : uint8_t((c | 0x20) - 'a' + 10);
}

} // namespace

std::optional<std::string> programHeaderText(const std::string &path)
{
    File file(path);
    if (!file.isOpen())
        return std::nullopt;
    const uint64_t size = file.size();
    std::vector<uint8_t> head;
    if (!readAt(file.get(), size, 0, 6, head))
        return std::nullopt;
    // A PFB file opens with a six-byte segment header: 0x80, the kind, and a little-endian length.
    // The first segment is the header text, so nothing has to be searched for.
    if (head[0] == 0x80) {
        const uint32_t length = le32(head, 2);
        std::vector<uint8_t> text;
        if (!readAt(file.get(), size, 6, length, text))
            return std::nullopt;
        return latin1ToUtf8(text.data(), text.size());
    }
    if (!isClearTextProgram(head.data(), head.size()))
        return std::nullopt;
    // Headers are a few kilobytes; read in growing steps until "eexec" shows.
    std::vector<uint8_t> text;
    // The steps are 64 KiB, 256 KiB, 1 MiB and so on. Each one reads from the start again, so an
    // "eexec" that lies across the end of a step is found in the next.
    for (uint64_t want = 64 * 1024;; want *= 4) {
        const uint64_t length = std::min(want, size);
        if (!readAt(file.get(), size, 0, length, text))
            return std::nullopt;
        const std::string_view view(reinterpret_cast<const char *>(text.data()), text.size());
        const size_t end = endOfClearText(view);
        if (end != std::string_view::npos)
            return latin1ToUtf8(text.data(), end);
        // The whole file or the largest allowed amount has been searched by now; without this the
        // loop would not end.
        if (length == size || length >= kMaxFontDataSize)
            return std::nullopt;
    }
}

std::optional<BoundingBox> fontBBox(const std::string &headerText)
{
    const size_t key = headerText.find("/FontBBox");
    if (key == std::string::npos)
        return std::nullopt;
    // 9 is the length of "/FontBBox".
    size_t at = key + 9;
    while (at < headerText.size() && (headerText[at] == ' ' || headerText[at] == '\t'))
        ++at;
    if (at >= headerText.size() || (headerText[at] != '{' && headerText[at] != '['))
        return std::nullopt;
    // Four numbers within the rest of the line.
    const size_t lineEnd = std::min(headerText.find('\n', at), headerText.size());
    // When no line feed follows, min has turned npos into the end of the text, so the last line
    // needs no special case.
    const std::string line = headerText.substr(at + 1, lineEnd - at - 1);
    double values[4];
    const char *cursor = line.c_str();
    // strtod skips the blanks before a number and stops right after it, so end is where the next
    // one is looked for. In "{-168 -218 1000 898} def" the brace and the rest stay unread.
    for (double &value : values) {
        char *end = nullptr;
        value = std::strtod(cursor, &end);
        // strtod also accepts words such as inf and nan, which are no use as bounds.
        if (end == cursor || !std::isfinite(value))
            return std::nullopt;
        cursor = end;
    }
    return BoundingBox{values[0], values[1], values[2], values[3]};
}

// Joins the segments of a PFB file by kind, in file order: 1 is text, 2 is binary. The data is
// appended to out, so out should be empty at the call.
bool parsePfb(const std::vector<uint8_t> &bytes, PfbSegments &out)
{
    size_t at = 0;
    while (at + 2 <= bytes.size()) {
        if (bytes[at] != 0x80)
            return false;
        const uint8_t kind = bytes[at + 1];
        // The end marker is two bytes without a length, so it has to be handled before the length
        // is read. What follows it is ignored.
        if (kind == 3)
            return true;
        const uint64_t length = le32(bytes, at + 2);
        // The length must fit in what is left of the file before the iterators are formed; beyond
        // that, begin + length would leave the vector.
        if (at + 6 > bytes.size() || !fits(bytes.size(), at + 6, length))
            return false;
        const auto begin = bytes.begin() + ptrdiff_t(at + 6);
        if (kind == 1)
            out.ascii.insert(out.ascii.end(), begin, begin + ptrdiff_t(length));
        else if (kind == 2)
            out.binary.insert(out.binary.end(), begin, begin + ptrdiff_t(length));
        else
            return false;
        // A segment of 5 bytes at offset 0 puts the next header at 11.
        at += 6 + size_t(length);
    }
    // A file without an end marker is accepted when it stops exactly after a segment and has given
    // some text.
    return at == bytes.size() && !out.ascii.empty();
}

// Accepts both forms of a Type 1 program and fills the same two parts. In a clear-text program the
// part after "eexec" may be raw bytes or hexadecimal digits, and the latter are decoded so that
// out.binary holds bytes in either case. The closing zeros and "cleartomark" are left out of both
// parts.
bool parseProgram(const std::vector<uint8_t> &bytes, PfbSegments &out)
{
    if (!bytes.empty() && bytes[0] == 0x80)
        return parsePfb(bytes, out);
    if (!isClearTextProgram(bytes.data(), bytes.size()))
        return false;
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    size_t clearEnd = endOfClearText(text);
    if (clearEnd == std::string_view::npos)
        return false;
    // The line ends after "eexec" are counted with the clear text, so the hex test below starts at
    // the first byte of the encrypted part.
    while (clearEnd < text.size() && (text[clearEnd] == '\r' || text[clearEnd] == '\n'))
        ++clearEnd;
    // The encrypted part ends where the closing zeros before "cleartomark" begin.
    size_t encryptedEnd = text.size();
    // The last occurrence is taken, and only if it lies after the clear part; otherwise the
    // encrypted part runs to the end of the file.
    if (const size_t mark = text.rfind("cleartomark"); mark != std::string_view::npos
                                                        && mark > clearEnd) {
        encryptedEnd = mark;
        while (encryptedEnd > clearEnd
               && std::strchr("0\r\n \t", text[encryptedEnd - 1]) != nullptr)
            --encryptedEnd;
    }
    out.ascii.assign(bytes.begin(), bytes.begin() + ptrdiff_t(clearEnd));
    // Hexadecimal when its first four characters are hex digits, as the format defines it.
    bool hex = encryptedEnd - clearEnd >= 4;
    for (size_t i = clearEnd; hex && i < clearEnd + 4; ++i)
        hex = isHexDigit(bytes[i]);
    if (!hex) {
        out.binary.assign(bytes.begin() + ptrdiff_t(clearEnd),
                          bytes.begin() + ptrdiff_t(encryptedEnd));
        return true;
    }
    out.binary.reserve((encryptedEnd - clearEnd) / 2);
    // The first digit of a pair waits here, and -1 means none is waiting. "4F a1" gives 4F and A1,
    // and an odd last digit is dropped.
    int high = -1;
    for (size_t i = clearEnd; i < encryptedEnd; ++i) {
        const uint8_t c = bytes[i];
        if (!isHexDigit(c)) {
            // White space may fall anywhere, even between the two digits of a byte; any other
            // character ends the data.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                continue;
            break;
        }
        if (high < 0) {
            high = hexValue(c);
        } else {
            out.binary.push_back(uint8_t(high << 4 | hexValue(c)));
            high = -1;
        }
    }
    return true;
}

// The ascent is a 16-bit little-endian number at offset 74, so two bytes are read and not the
// whole file.
std::optional<int> pfmAscent(const std::string &pfmPath)
{
    File file(pfmPath);
    std::vector<uint8_t> bytes;
    if (!file.isOpen() || !readAt(file.get(), file.size(), 74, 2, bytes))
        return std::nullopt;
    return int(le16(bytes, 0));
}

// Reads the key lines at the head of an AFM file. Only the first line is required; keys that do
// not occur leave their field as AfmInfo sets it up, and a repeated key overwrites the earlier
// value.
std::optional<AfmInfo> readAfm(const std::string &afmPath)
{
    const fontfile::RegularFile file(afmPath);
    std::vector<uint8_t> bytes;
    if (!file.readAll(bytes, kMaxFontDataSize))
        return std::nullopt;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    if (!in || !std::getline(in, line) || line.rfind("StartFontMetrics", 0) != 0)
        return std::nullopt;
    AfmInfo info;
    while (std::getline(in, line)) {
        // getline splits at the line feed, so a file with CR LF line ends leaves a carriage return
        // on each line.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The header values come before the character metrics, so the long lists after this point
        // need no parsing.
        if (line.rfind("StartCharMetrics", 0) == 0 || line.rfind("EndFontMetrics", 0) == 0)
            break;
        const auto space = line.find_first_of(" \t");
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        const std::string raw = trimmed(line.substr(space + 1));
        // The values become UTF-8 from Latin 1, as the program header does, so names from both
        // sources compare alike.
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
            info.ascender = int(fontfile::integerValue(value));
        else if (key == "Descender")
            info.descender = int(fontfile::integerValue(value));
    }
    return info;
}

// Calls pair for each KPX line with the two glyph names and the rounded value. The names are views
// into the local file buffer and are valid only during the call, so pair has to copy what it
// keeps. When pair returns false the reading stops, and the result is still true; false means the
// file could not be read or is no AFM file.
bool readAfmKerning(const std::string &afmPath,
                    const std::function<bool(std::string_view, std::string_view, int)> &pair)
{
    const fontfile::RegularFile file(afmPath);
    std::vector<uint8_t> bytes;
    if (!file.readAll(bytes, kMaxFontDataSize))
        return false;
    const std::string_view text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    if (text.rfind("StartFontMetrics", 0) != 0)
        return false;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    for (size_t at = 0; at < text.size();) {
        // Either character ends a line. CR LF therefore gives an extra empty line, which the KPX
        // test skips.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // The blank after KPX is checked so that a longer keyword with the same beginning does not
        // match.
        if (line.rfind("KPX", 0) != 0 || line.size() < 4 || !isBlank(line[3]))
            continue;
        // KPX left right value
        std::string_view words[3];
        size_t i = 3;
        for (auto &word : words) {
            while (i < line.size() && isBlank(line[i]))
                ++i;
            const size_t start = i;
            while (i < line.size() && !isBlank(line[i]))
                ++i;
            word = line.substr(start, i - start);
        }
        // Words missing from a short line come out empty, so testing the third covers the others
        // too.
        if (words[2].empty())
            continue;
        const std::string value(words[2]);
        char *valueEnd = nullptr;
        const double number = std::strtod(value.c_str(), &valueEnd);
        if (valueEnd == value.c_str() || !std::isfinite(number))
            continue;
        // The value is rounded to the nearest whole number, halves away from zero, and held to the
        // 16-bit range: -70.5 becomes -71 and 40000 becomes 32767.
        if (!pair(words[0], words[1], int(std::clamp(std::lround(number), -32768L, 32767L))))
            break;
    }
    return true;
}

} // namespace Type1

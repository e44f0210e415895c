// The outlines of a Type 1 program: its dictionaries read from the clear text and the
// decrypted private part, and each charstring run to the contours it draws.
#include "fontfile/type1conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>

namespace Type1 {

namespace {

// Starting state for the cipher over the whole private part. Each charstring inside it is then
// decrypted separately from the other key, so the two must not be swapped.
constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharstringKey = 4330;
// Applies to the private part alone. The bytes dropped from each charstring come from lenIV in
// readProgram, which merely starts at the same value.
constexpr size_t kLeadingRandomBytes = 4;
// Limits that a real program stays far below.
constexpr int kMaxSubroutineDepth = 10;
// Checked when a charstring number is pushed, so a run of operands with no operator ends in
// failure instead of growing the vector.
constexpr size_t kMaxStack = 64;
constexpr size_t kMaxGlyphs = 65535;
// Numbers and operators both count, across subroutines and both parts of an accented character.
// The depth limit alone would not bound the work, since a few levels of subroutines that each call
// the next many times multiply quickly.
constexpr size_t kMaxOperations = 1u << 16; // per glyph

// Undoes the Type 1 stream cipher, whose state depends on every earlier cipher byte. The skipped
// bytes therefore still have to pass through the state update; starting at data + skip would
// garble all that follows. Input no longer than skip gives an empty result.
std::vector<uint8_t> decrypted(const uint8_t *data, size_t size, uint16_t key, size_t skip)
{
    std::vector<uint8_t> plain;
    plain.reserve(size > skip ? size - skip : 0);
    uint16_t r = key;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t cipher = data[i];
        if (i >= skip)
            plain.push_back(uint8_t(cipher ^ (r >> 8)));
        // The state is fed with the cipher byte, not the plain one. The product is computed
        // unsigned and cut to its low 16 bits, which is the arithmetic the cipher is defined with.
        r = uint16_t((cipher + r) * 52845u + 22719u);
    }
    return plain;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}
bool isDelimiter(char c)
{
    // The isSpace test also settles '\0' before strchr sees it; strchr would otherwise match that
    // character with the end of its own list.
    return isSpace(c) || std::strchr("()<>[]{}/%", c) != nullptr;
}

// A cursor over PostScript text with binary strings of known length inside.
class Tokens
{
public:
    // Holds only a view, so the text must outlive the cursor and the tokens it hands out. A start
    // position lets a caller begin right behind a key found by findKey.
    Tokens(std::string_view text, size_t at = 0) : m_text(text), m_at(at) {}
    size_t position() const { return m_at; }
    bool atEnd()
    {
        skipSpace();
        return m_at >= m_text.size();
    }
    // The next token: a name with its slash, a number, a word, or a single delimiter.
    std::string_view next()
    {
        // An empty result means the end of the text and nothing else, which the callers' loops
        // rely on to stop. A slash also ends the token before it, so "/FontName/Foo" reads as two
        // names, and "[0.001" as "[" and then "0.001".
        skipSpace();
        if (m_at >= m_text.size())
            return {};
        const size_t start = m_at;
        if (m_text[m_at] == '/')
            ++m_at;
        else if (isDelimiter(m_text[m_at])) {
            ++m_at;
            return m_text.substr(start, 1);
        }
        while (m_at < m_text.size() && !isDelimiter(m_text[m_at]))
            ++m_at;
        return m_text.substr(start, m_at - start);
    }
    // `length` bytes after the one space that follows a binary string's token.
    std::string_view binary(size_t length)
    {
        // Exactly one byte is skipped, not a run of white space: the data may itself begin with a
        // byte that looks like a space.
        if (m_at < m_text.size())
            ++m_at;
        // Comparing with what remains, rather than adding length to the position, keeps a huge
        // length from wrapping round. The empty result can also stand for a length of zero, so
        // callers compare the size with what they asked for.
        if (m_at > m_text.size() || length > m_text.size() - m_at)
            return {};
        const std::string_view bytes = m_text.substr(m_at, length);
        m_at += length;
        return bytes;
    }
    // A string in parentheses, with its escapes and nested parentheses.
    std::string string()
    {
        std::string value;
        // The opening parenthesis has already been consumed by next(), hence the depth of one.
        // With "a(b)c)" ahead the result is "a(b)c": the inner pair is kept and the last
        // parenthesis is dropped. Text that ends first yields what was collected so far.
        int depth = 1;
        while (m_at < m_text.size()) {
            char c = m_text[m_at++];
            if (c == '\\' && m_at < m_text.size()) {
                c = m_text[m_at++];
                // Every branch continues the outer loop, so an escaped parenthesis is added as
                // text and never reaches the depth count below.
                switch (c) {
                case 'n': value += '\n'; continue;
                case 'r': value += '\r'; continue;
                case 't': value += '\t'; continue;
                default:
                    if (c >= '0' && c <= '7') {
                        int code = c - '0';
                        // Up to two more octal digits follow the first: \101 gives 1, then 8, then
                        // 65, which is 'A'. A shorter escape ends at the first character that is
                        // not an octal digit.
                        for (int k = 0; k < 2 && m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '7'; ++k)
                            code = code * 8 + (m_text[m_at++] - '0');
                        value += char(code);
                    } else {
                        value += c;
                    }
                    continue;
                }
            }
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                break;
            value += c;
        }
        return value;
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size()) {
            if (isSpace(m_text[m_at]))
                ++m_at;
            else if (m_text[m_at] == '%')
                while (m_at < m_text.size() && m_text[m_at] != '\n' && m_text[m_at] != '\r')
                    ++m_at;
            else
                break;
        }
    }
    std::string_view m_text;
    size_t m_at;
};

std::optional<double> number(std::string_view token)
{
    // Real numbers are short, so the cap only avoids copying long junk. The copy is needed because
    // strtod wants a terminated string and a token is a slice of a larger text.
    if (token.empty() || token.size() > 64)
        return std::nullopt;
    const std::string text(token);
    char *end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole token has to be used up, so "12abc" and "16#FF" are refused rather than read as 12
    // and 16. Infinities and NaN, which strtod accepts, are refused as well.
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Where the key ("/Name") stands as a whole token, from `from` on.
size_t findKey(std::string_view text, std::string_view key, size_t from = 0)
{
    // A hit that is only the start of a longer name is passed over: "/Weight" does not match
    // inside "/WeightVector". The first whole match wins, and npos means there is none.
    for (size_t at = text.find(key, from); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const size_t after = at + key.size();
        if (after >= text.size() || isDelimiter(text[after]))
            return at;
    }
    return std::string_view::npos;
}

// The value that follows a key of the clear text, as its first token (with a string's text).
struct Value
{
    std::string text;
    bool isString = false;
};
std::optional<Value> valueOf(std::string_view text, std::string_view key)
{
    const size_t at = findKey(text, key);
    if (at == std::string_view::npos)
        return std::nullopt;
    Tokens tokens(text, at + key.size());
    const std::string_view token = tokens.next();
    // Only the opening parenthesis has been read at this point, which is where string() expects to
    // start. For other values just the first token is kept, and it is empty if the text ends after
    // the key.
    if (token == "(")
        return Value{tokens.string(), true};
    return Value{std::string(token), false};
}

std::string stringOf(std::string_view text, std::string_view key)
{
    const std::optional<Value> value = valueOf(text, key);
    if (!value)
        return {};
    // A name loses its slash, so "/Foo" and "(Foo)" both give "Foo". A bare word or number counts
    // as no value.
    return value->isString ? value->text : (value->text.starts_with('/') ? value->text.substr(1) : std::string());
}

// The numbers of an array value ("[a b c]" or "{a b c}").
std::vector<double> arrayOf(std::string_view text, std::string_view key)
{
    std::vector<double> values;
    const size_t at = findKey(text, key);
    if (at == std::string_view::npos)
        return values;
    Tokens tokens(text, at + key.size());
    const std::string_view open = tokens.next();
    if (open != "[" && open != "{")
        return values;
    for (std::string_view token = tokens.next(); !token.empty() && token != "]" && token != "}"; token = tokens.next()) {
        const std::optional<double> value = number(token);
        // One entry that is not a number discards the whole array. Callers then only have to check
        // the size to know that they hold a complete set.
        if (!value)
            return {};
        values.push_back(*value);
    }
    return values;
}

// The names of Adobe's standard encoding that accented characters are composed of.
std::string_view standardEncodingName(int code)
{
    // Built once, on first use. The mapped values are views, so what they point at has to live as
    // long as the table: string literals do, and the letters need storage of their own.
    static const std::map<int, std::string_view> names = [] {
        std::map<int, std::string_view> table;
        const char *ascii[] = {"space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand",
                               "quoteright", "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen",
                               "period", "slash", "zero", "one", "two", "three", "four", "five", "six", "seven",
                               "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question", "at"};
        for (int i = 0; i < int(std::size(ascii)); ++i)
            table[32 + i] = ascii[i];
        // Static because the table's views point into these strings, which would otherwise die
        // with the lambda and leave the letters dangling.
        static std::array<std::string, 26> upper, lower;
        for (int i = 0; i < 26; ++i) {
            upper[size_t(i)] = std::string(1, char('A' + i));
            lower[size_t(i)] = std::string(1, char('a' + i));
            table[65 + i] = upper[size_t(i)];
            table[97 + i] = lower[size_t(i)];
        }
        const std::pair<int, const char *> rest[] = {
            {91, "bracketleft"}, {92, "backslash"}, {93, "bracketright"}, {94, "asciicircum"},
            {95, "underscore"}, {96, "quoteleft"}, {123, "braceleft"}, {124, "bar"}, {125, "braceright"},
            {126, "asciitilde"}, {161, "exclamdown"}, {162, "cent"}, {163, "sterling"}, {164, "fraction"},
            {165, "yen"}, {166, "florin"}, {167, "section"}, {168, "currency"}, {169, "quotesingle"},
            {170, "quotedblleft"}, {171, "guillemotleft"}, {172, "guilsinglleft"}, {173, "guilsinglright"},
            {174, "fi"}, {175, "fl"}, {177, "endash"}, {178, "dagger"}, {179, "daggerdbl"},
            {180, "periodcentered"}, {182, "paragraph"}, {183, "bullet"}, {184, "quotesinglbase"},
            {185, "quotedblbase"}, {186, "quotedblright"}, {187, "guillemotright"}, {188, "ellipsis"},
            {189, "perthousand"}, {191, "questiondown"}, {193, "grave"}, {194, "acute"}, {195, "circumflex"},
            {196, "tilde"}, {197, "macron"}, {198, "breve"}, {199, "dotaccent"}, {200, "dieresis"},
            {202, "ring"}, {203, "cedilla"}, {205, "hungarumlaut"}, {206, "ogonek"}, {207, "caron"},
            {208, "emdash"}, {225, "AE"}, {227, "ordfeminine"}, {232, "Lslash"}, {233, "Oslash"}, {234, "OE"},
            {235, "ordmasculine"}, {241, "ae"}, {245, "dotlessi"}, {248, "lslash"}, {249, "oslash"},
            {250, "oe"}, {251, "germandbls"}};
        for (const auto &[code, name] : rest)
            table[code] = name;
        return table;
    }();
    const auto it = names.find(code);
    // A code the encoding leaves unassigned gives an empty name, which drawPart treats as a
    // failure.
    return it == names.end() ? std::string_view() : it->second;
}

// Runs charstrings to contours, as FreeType's Type 1 decoder draws them.
class Interpreter
{
public:
    // Keeps references only, so all three containers must outlive the interpreter and stay
    // unchanged. The indexes in glyphByName have to be positions in charstrings. One interpreter
    // draws many glyphs in turn, because draw() sets its state anew each time.
    Interpreter(const std::vector<std::vector<uint8_t>> &subrs,
                const std::map<std::string, size_t, std::less<>> &glyphByName,
                const std::vector<std::vector<uint8_t>> &charstrings)
        : m_subrs(subrs), m_glyphByName(glyphByName), m_charstrings(charstrings)
    {
    }

    // The glyph's contours and advance; false when it cannot be drawn so.
    bool draw(size_t glyph, Glyph &out)
    {
        // Contours are appended to the caller's glyph, so it should arrive without any. After a
        // false result it may hold part of an outline and is not to be used.
        m_out = &out;
        m_originX = m_originY = 0;
        m_part = Part::Whole;
        m_ended = false;
        m_failed = false;
        m_operations = 0;
        m_sideBearing = 0;
        // Comes after the origin is zeroed, because reset() puts the pen on the origin.
        reset();
        if (!run(m_charstrings[glyph], 0))
            return false;
        closeContour();
        return !m_failed;
    }

private:
    void reset()
    {
        m_stack.clear();
        m_ps.clear();
        m_flex = false;
        m_flexPoints.clear();
        m_contour.clear();
        m_x = m_originX;
        m_y = m_originY;
    }
    void closeContour()
    {
        // A lone point is a move that nothing was drawn from, and it leaves no contour. The start
        // point is not repeated at the end, so closing is implied for whoever reads the contours.
        if (m_contour.size() > 1)
            m_out->contours.push_back(std::move(m_contour));
        m_contour.clear();
    }
    void moveTo(double x, double y)
    {
        closeContour();
        m_x = x;
        m_y = y;
        m_contour.push_back({x, y, true});
    }
    void lineTo(double x, double y)
    {
        // Drawing can begin without a move, for instance right after closepath or hsbw. The
        // contour then starts at the current pen position, which closing leaves untouched.
        if (m_contour.empty())
            m_contour.push_back({m_x, m_y, true});
        m_x = x;
        m_y = y;
        m_contour.push_back({x, y, true});
    }
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3)
    {
        if (m_contour.empty())
            m_contour.push_back({m_x, m_y, true});
        // The flag tells points on the outline (true) from the control points of a cubic curve
        // (false), so a curve always adds false, false, true.
        m_contour.push_back({x1, y1, false});
        m_contour.push_back({x2, y2, false});
        m_contour.push_back({x3, y3, true});
        m_x = x3;
        m_y = y3;
    }
    double pop()
    {
        if (m_stack.empty()) {
            // The flag stays set until the next draw(), so the zero returned here cannot end up in
            // an accepted outline: run() and callOtherSubr() check it.
            m_failed = true;
            return 0;
        }
        const double value = m_stack.back();
        m_stack.pop_back();
        return value;
    }
    // The bottom n values, taken off the stack in order.
    bool take(size_t n, double *values)
    {
        if (m_stack.size() < n) {
            m_failed = true;
            return false;
        }
        // These are the n values pushed last, copied in the order they were pushed, so values[0]
        // is the first operand of the operator. With 1 2 3 on the stack, taking two gives 2 and 3
        // and leaves 1.
        const size_t base = m_stack.size() - n;
        for (size_t i = 0; i < n; ++i)
            values[i] = m_stack[base + i];
        m_stack.resize(base);
        return true;
    }
    void relativeMove(double dx, double dy)
    {
        // Inside a flex the moves only mark points of the coming curves. They advance the pen but
        // must not reach moveTo, which would break the open contour in two.
        if (m_flex) {
            m_x += dx;
            m_y += dy;
            m_flexPoints.push_back({m_x, m_y});
            return;
        }
        moveTo(m_x + dx, m_y + dy);
    }
    // The base or the accent of an accented character: a glyph of the standard encoding
    // drawn at an origin.
    enum class Part { Whole, Base, Accent };
    bool drawPart(int code, Part part, double originX, double originY)
    {
        const std::string_view name = standardEncodingName(code);
        const auto it = m_glyphByName.find(name);
        if (name.empty() || it == m_glyphByName.end())
            return false;
        // The part starts with a clean stack and its own origin. The operation count is
        // deliberately carried on, so the limit covers the accented character as a whole.
        closeContour();
        m_part = part;
        // Must be cleared before the part runs: were it still set, the part's first callsubr would
        // return as though the glyph had ended.
        m_ended = false;
        const double savedX = m_originX, savedY = m_originY;
        m_originX = originX;
        m_originY = originY;
        m_stack.clear();
        m_ps.clear();
        m_flex = false;
        m_x = originX;
        m_y = originY;
        // Starting at depth 1 counts the part as one nested call. The contours go to the same
        // output glyph as those of the character being composed.
        const bool drawn = run(m_charstrings[it->second], 1);
        closeContour();
        m_originX = savedX;
        m_originY = savedY;
        m_ended = true;
        return drawn;
    }
    bool callOtherSubr()
    {
        // The operands lie as "arg1 ... argn n which", so the number of the routine comes off
        // first and the argument count second.
        const int which = int(pop());
        const int count = int(pop());
        if (m_failed || count < 0 || size_t(count) > m_stack.size())
            return false;
        std::vector<double> arguments(m_stack.end() - count, m_stack.end());
        m_stack.resize(m_stack.size() - size_t(count));
        switch (which) {
        case 0: { // the end of a flex: two curves of the seven points (the first is a reference)
            // The three arguments are required but not read. The end point is taken from the
            // seventh recorded move, which already includes the origin an accent is drawn at; the
            // charstring's own coordinates do not.
            if (m_flexPoints.size() != 7 || count != 3)
                return false;
            const auto &p = m_flexPoints;
            m_flex = false;
            curveTo(p[1].first, p[1].second, p[2].first, p[2].second, p[3].first, p[3].second);
            curveTo(p[4].first, p[4].second, p[5].first, p[5].second, p[6].first, p[6].second);
            m_flexPoints.clear();
            // "pop pop setcurrentpoint" takes the end point back.
            m_ps = {m_y, m_x};
            return true;
        }
        case 1:
            m_flex = true;
            m_flexPoints.clear();
            return true;
        case 2:
            // The point itself was recorded by the move before this call; what remains is to
            // refuse the call outside a flex.
            return m_flex;
        case 12:
        case 13: // counter control: nothing to draw
            m_ps.clear();
            return true;
        default:
            // Multiple masters blend their designs: left to a converter.
            if (which >= 14 && which <= 18)
                return false;
            // Hint replacement (3) and unknown ones give their arguments back.
            m_ps.assign(arguments.rbegin(), arguments.rend());
            return true;
        }
    }

    // Executes one charstring or subroutine, calling itself for callsubr and, through drawPart,
    // for the parts of an accented character. All levels share the stack, pen and contour. True
    // means it returned, ended the glyph or ran out of code without an error; false gives up the
    // whole glyph.
    bool run(const std::vector<uint8_t> &code, int depth)
    {
        if (depth > kMaxSubroutineDepth)
            return false;
        for (size_t i = 0; i < code.size() && !m_failed;) {
            if (++m_operations > kMaxOperations)
                return false;
            const uint8_t b = code[i++];
            if (b >= 32) {
                double value = 0;
                if (b <= 246) {
                    // One byte covers -107 to 107: 32 gives -107, 139 gives 0 and 246 gives 107.
                    value = int(b) - 139;
                } else if (b <= 250) {
                    if (i >= code.size())
                        return false;
                    // Two bytes go on where one stops: 247 0 gives 108 and 250 255 gives 3 * 256 +
                    // 255 + 108 = 1131. The next branch mirrors this for -108 to -1131.
                    value = (int(b) - 247) * 256 + code[i++] + 108;
                } else if (b <= 254) {
                    if (i >= code.size())
                        return false;
                    value = -(int(b) - 251) * 256 - code[i++] - 108;
                } else {
                    if (i + 4 > code.size())
                        return false;
                    // Four bytes, highest first, reinterpreted as signed. The shifts are done
                    // unsigned so that a set top bit does not overflow.
                    value = int32_t(uint32_t(code[i]) << 24 | uint32_t(code[i + 1]) << 16
                                    | uint32_t(code[i + 2]) << 8 | code[i + 3]);
                    i += 4;
                }
                if (m_stack.size() >= kMaxStack)
                    return false;
                m_stack.push_back(value);
                continue;
            }
            int op = b;
            if (b == 12) {
                if (i >= code.size())
                    return false;
                // Two-byte operators are moved to 100 and above so that one switch serves both
                // kinds: 12 12 becomes 112, while a plain 12 never gets that far.
                op = 100 + code[i++];
            }
            double v[6];
            switch (op) {
            case 13: // hsbw: the advance is the glyph's, or its base's
                if (!take(2, v))
                    return false;
                // An accented character runs its own hsbw first and its base's after that, so the
                // base's width is the one that stays. The accent must not overwrite it.
                if (m_part != Part::Accent)
                    m_out->advance = v[1];
                // Remembered only from the character itself, since seac needs it after the base
                // has run its own hsbw.
                if (m_part == Part::Whole)
                    m_sideBearing = v[0];
                // Sets the pen without opening a contour; the first move or line does that.
                m_x = m_originX + v[0];
                m_y = m_originY;
                break;
            case 107: // sbw
                if (!take(4, v))
                    return false;
                if (m_part != Part::Accent)
                    m_out->advance = v[2];
                // The operands are the side bearing's x and y, then the advance's x and y. The
                // vertical advance is read off the stack and otherwise ignored.
                if (m_part == Part::Whole)
                    m_sideBearing = v[0];
                m_x = m_originX + v[0];
                m_y = m_originY + v[1];
                break;
            case 21: // rmoveto
                if (!take(2, v))
                    return false;
                relativeMove(v[0], v[1]);
                break;
            case 22: // hmoveto
                if (!take(1, v))
                    return false;
                relativeMove(v[0], 0);
                break;
            case 4: // vmoveto
                if (!take(1, v))
                    return false;
                relativeMove(0, v[0]);
                break;
            case 5: // rlineto
                if (!take(2, v))
                    return false;
                lineTo(m_x + v[0], m_y + v[1]);
                break;
            case 6: // hlineto
                if (!take(1, v))
                    return false;
                lineTo(m_x + v[0], m_y);
                break;
            case 7: // vlineto
                if (!take(1, v))
                    return false;
                lineTo(m_x, m_y + v[0]);
                break;
            case 8: { // rrcurveto
                if (!take(6, v))
                    return false;
                // Each pair is relative to the point before it, not to the pen, so the control
                // points have to be built up in sequence.
                const double x1 = m_x + v[0], y1 = m_y + v[1], x2 = x1 + v[2], y2 = y1 + v[3];
                curveTo(x1, y1, x2, y2, x2 + v[4], y2 + v[5]);
                break;
            }
            case 30: { // vhcurveto
                if (!take(4, v))
                    return false;
                // Leaves vertically and arrives horizontally, which saves two operands. From (0,
                // 0), the operands 10 20 30 40 give (0, 10), (20, 40) and the end (60, 40).
                const double x1 = m_x, y1 = m_y + v[0], x2 = x1 + v[1], y2 = y1 + v[2];
                curveTo(x1, y1, x2, y2, x2 + v[3], y2);
                break;
            }
            case 31: { // hvcurveto
                if (!take(4, v))
                    return false;
                // The mirrored case: from (0, 0), the operands 10 20 30 40 give (10, 0), (30, 30)
                // and the end (30, 70).
                const double x1 = m_x + v[0], y1 = m_y, x2 = x1 + v[1], y2 = y1 + v[2];
                curveTo(x1, y1, x2, y2, x2, y2 + v[3]);
                break;
            }
            case 9: // closepath
                closeContour();
                m_stack.clear();
                break;
            case 10: { // callsubr; endchar inside it ends the glyph
                const double index = pop();
                // The index is compared before it is converted, since a negative value has no
                // meaning as size_t. A subroutine the program declared but never filled in is
                // empty and returns at once.
                if (m_failed || index < 0 || size_t(index) >= m_subrs.size() || !run(m_subrs[size_t(index)], depth + 1))
                    return false;
                // Without this the caller would carry on with its own code after the glyph was
                // ended further down.
                if (m_ended)
                    return true;
                break;
            }
            case 11: // return
                return true;
            case 14: // endchar
                closeContour();
                m_stack.clear();
                m_ended = true;
                return true;
            case 106: { // seac
                // Operands are the accent's side bearing, its x and y offset, the base's code and
                // the accent's code. Refusing it inside a part keeps composed characters from
                // nesting, or from naming themselves without end.
                if (!take(5, v) || m_part != Part::Whole)
                    return false;
                // The base where this glyph stands, the accent moved by its offset from this
                // glyph's side bearing, as Adobe's interpreter and FreeType place it; the width
                // is the base's.
                const bool drawn = drawPart(int(v[3]), Part::Base, 0, 0)
                                   && drawPart(int(v[4]), Part::Accent, v[1] - v[0] + m_sideBearing, v[2]);
                m_part = Part::Whole;
                if (!drawn)
                    return false;
                m_stack.clear();
                m_ended = true;
                return true;
            }
            case 112: // div
                if (!take(2, v) || v[1] == 0)
                    return false;
                // The quotient stays a fraction, which is how charstrings express coordinates that
                // are not whole numbers.
                m_stack.push_back(v[0] / v[1]);
                break;
            case 116: // callothersubr
                if (!callOtherSubr())
                    return false;
                break;
            case 117: // pop
                // Values get here only through callothersubr, so a pop with nothing handed back is
                // an error rather than a zero.
                if (m_ps.empty())
                    return false;
                m_stack.push_back(m_ps.back());
                m_ps.pop_back();
                break;
            case 133: // setcurrentpoint
                if (!take(2, v))
                    return false;
                m_x = v[0];
                m_y = v[1];
                break;
            case 1: case 3: case 101: case 102: case 100: // hints and dot sections
                // Hints draw nothing, but their operands have to go, or they would pile up beneath
                // those of later operators.
                m_stack.clear();
                break;
            default:
                return false;
            }
        }
        return !m_failed;
    }

    const std::vector<std::vector<uint8_t>> &m_subrs;
    const std::map<std::string, size_t, std::less<>> &m_glyphByName;
    const std::vector<std::vector<uint8_t>> &m_charstrings;
    Glyph *m_out = nullptr;
    // m_stack holds the charstring's operands. m_ps stands in for the PostScript stack:
    // callothersubr fills it and pop moves values from its back to m_stack.
    std::vector<double> m_stack, m_ps;
    // The pen is kept in the output glyph's coordinates, with the origin already added. The origin
    // is non-zero only while an accent is drawn.
    double m_x = 0, m_y = 0, m_originX = 0, m_originY = 0;
    double m_sideBearing = 0; // of the glyph itself, for an accent's place
    bool m_flex = false;
    std::vector<std::pair<double, double>> m_flexPoints;
    std::vector<OutlinePoint> m_contour;
    Part m_part = Part::Whole;
    // Set by endchar and seac to unwind nested subroutines. It marks a normal end, whereas
    // m_failed marks an error.
    bool m_ended = false;
    bool m_failed = false;
    size_t m_operations = 0;
};

} // namespace

// Reads the clear text first, then decrypts the private part and draws every glyph. The encrypted
// part must arrive as raw bytes, since no hexadecimal form is decoded here. The result is all or
// nothing: a damaged entry or a single glyph that cannot be drawn gives nullopt.
std::optional<Program> readProgram(const std::vector<uint8_t> &clearText, const std::vector<uint8_t> &encrypted)
{
    const std::string_view clear(reinterpret_cast<const char *>(clearText.data()), clearText.size());
    Program program;
    program.fontName = stringOf(clear, "/FontName");
    program.familyName = stringOf(clear, "/FamilyName");
    program.fullName = stringOf(clear, "/FullName");
    program.weight = stringOf(clear, "/Weight");
    program.notice = stringOf(clear, "/Notice");
    program.version = stringOf(clear, "/version");
    if (const auto angle = valueOf(clear, "/ItalicAngle"); angle && !angle->isString)
        program.italicAngle = number(angle->text).value_or(0);
    if (const auto fixed = valueOf(clear, "/isFixedPitch"))
        program.fixedPitch = fixed->text == "true";
    if (const auto at = valueOf(clear, "/UnderlinePosition"))
        program.underlinePosition = number(at->text).value_or(program.underlinePosition);
    if (const auto thickness = valueOf(clear, "/UnderlineThickness"))
        program.underlineThickness = number(thickness->text).value_or(program.underlineThickness);
    // An array of any other length is ignored and the Program keeps the values it was created
    // with. The bounding box is treated alike.
    if (const std::vector<double> matrix = arrayOf(clear, "/FontMatrix"); matrix.size() == 6)
        std::copy(matrix.begin(), matrix.end(), program.fontMatrix);
    if (const std::vector<double> box = arrayOf(clear, "/FontBBox"); box.size() == 4)
        std::copy(box.begin(), box.end(), program.bbox);
    // A name is required, and so is a first matrix element other than zero. This is tested before
    // the costlier private part is touched.
    if (program.fontName.empty() || program.fontMatrix[0] == 0)
        return std::nullopt;
    // A built-in encoding lists its codes with "dup code /name put".
    if (const size_t at = findKey(clear, "/Encoding"); at != std::string_view::npos) {
        Tokens tokens(clear, at + 9);
        if (tokens.next() != "StandardEncoding") {
            // The three tokens before the current one. For "dup 65 /A put" they are dup, 65 and /A
            // when put arrives, which maps 65 to A. The usual loop filling the array with .notdef
            // also contains a put, but no dup stands three tokens before it, so it adds nothing.
            std::string_view previous[3];
            for (std::string_view token = tokens.next(); !token.empty() && token != "readonly" && token != "def";
                 token = tokens.next()) {
                if (token == "put" && previous[0] == "dup" && previous[2].starts_with('/'))
                    if (const auto code = number(previous[1]); code && *code >= 0 && *code < 256)
                        program.encoding.emplace_back(int(*code), std::string(previous[2].substr(1)));
                previous[0] = previous[1];
                previous[1] = previous[2];
                previous[2] = token;
                if (token == "put")
                    previous[0] = previous[1] = previous[2] = {};
            }
        }
    }

    // The private part, decrypted; its charstrings are encrypted once more.
    if (encrypted.size() <= kLeadingRandomBytes)
        return std::nullopt;
    const std::vector<uint8_t> plain = decrypted(encrypted.data(), encrypted.size(), kEexecKey, kLeadingRandomBytes);
    const std::string_view text(reinterpret_cast<const char *>(plain.data()), plain.size());
    size_t lenIV = 4;
    if (const size_t at = findKey(text, "/lenIV"); at != std::string_view::npos) {
        Tokens tokens(text, at + 6);
        // A negative lenIV means the charstrings are not encrypted at all. The largest size_t
        // serves as the marker for that and is tested before any decryption.
        if (const auto value = number(tokens.next()))
            lenIV = *value < 0 ? size_t(-1) : size_t(*value);
    }
    const auto charstring = [lenIV](std::string_view bytes) {
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
        if (lenIV == size_t(-1))
            return std::vector<uint8_t>(data, data + bytes.size());
        return decrypted(data, bytes.size(), kCharstringKey, lenIV);
    };
    std::vector<std::vector<uint8_t>> subrs;
    const size_t subrsAt = findKey(text, "/Subrs");
    const size_t charstringsAt = findKey(text, "/CharStrings");
    if (charstringsAt == std::string_view::npos)
        return std::nullopt;
    if (subrsAt != std::string_view::npos && subrsAt < charstringsAt) {
        Tokens tokens(text, subrsAt + 6);
        const auto count = number(tokens.next());
        // Bounds the resize below, so a nonsensical count cannot ask for a vast allocation.
        if (!count || *count < 0 || *count > 65535)
            return std::nullopt;
        subrs.resize(size_t(*count));
        // "dup index length RD <bytes> NP", up to the charstrings.
        while (tokens.position() < charstringsAt) {
            // Stepping token by token passes over "array", the closing NP and whatever else stands
            // between entries. The bytes themselves are jumped over by length, so their content is
            // never taken for tokens.
            if (tokens.next() != "dup")
                continue;
            const auto index = number(tokens.next());
            const auto length = number(tokens.next());
            tokens.next(); // RD, -| or the program's own name for it
            if (!index || !length || *index < 0 || *length < 0 || size_t(*index) >= subrs.size())
                return std::nullopt;
            const std::string_view bytes = tokens.binary(size_t(*length));
            // A short read means the stated length runs past the text, and the position of
            // everything after it would be unknown.
            if (bytes.size() != size_t(*length))
                return std::nullopt;
            subrs[size_t(*index)] = charstring(bytes);
        }
    }
    // "/name length RD <bytes> ND" up to the dictionary's end.
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> charstrings;
    {
        Tokens tokens(text, charstringsAt + 12);
        while (!tokens.atEnd()) {
            const std::string_view token = tokens.next();
            if (token == "end")
                break;
            if (!token.starts_with('/') || token.size() < 2)
                continue;
            const auto length = number(tokens.next());
            // The word after the name has been consumed here, but the next entry is still found,
            // because the loop looks for the next name.
            if (!length)
                continue; // "/CharStrings 300 dict dup begin" and the like
            tokens.next();
            if (*length < 0)
                return std::nullopt;
            const std::string_view bytes = tokens.binary(size_t(*length));
            if (bytes.size() != size_t(*length) || charstrings.size() >= kMaxGlyphs)
                return std::nullopt;
            // Names and charstrings grow together, so one index serves both, in the ordering and
            // in the lookup by name.
            names.emplace_back(token.substr(1));
            charstrings.push_back(charstring(bytes));
        }
    }
    // .notdef first, the others in the program's order.
    std::vector<size_t> order;
    const auto notdef = std::find(names.begin(), names.end(), ".notdef");
    if (notdef != names.end())
        order.push_back(size_t(notdef - names.begin()));
    // Only the first .notdef was added above and this loop skips them all, so a repeated one is
    // dropped. Other repeated names each remain a glyph of their own.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] != ".notdef")
            order.push_back(i);
    std::map<std::string, size_t, std::less<>> byName;
    for (size_t i = 0; i < names.size(); ++i)
        byName.emplace(names[i], i);
    Interpreter interpreter(subrs, byName, charstrings);
    // A program without .notdef gets an empty one, so that the first glyph has that name in either
    // case.
    if (notdef == names.end()) {
        Glyph empty;
        empty.name = ".notdef";
        program.glyphs.push_back(std::move(empty));
    }
    for (const size_t i : order) {
        Glyph glyph;
        glyph.name = names[i];
        // Drawing goes by the index in the program's order, while the results are stored in the
        // new order with .notdef in front.
        if (!interpreter.draw(i, glyph))
            return std::nullopt;
        program.glyphs.push_back(std::move(glyph));
    }
    return program;
}

} // namespace Type1

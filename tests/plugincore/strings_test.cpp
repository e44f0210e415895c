// Text helpers of the plug-in core; Python's strict codecs are the oracle for UTF conversion.
#include "convertutf.h"
#include "korvel.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace strings_test {

using namespace Korvel;

// Every row and check is an EXPECT, so one failure doesn't hide the later ones; the row's text is
// printed to tell which input failed.
TEST(CoreStrings, SplitTrimFillAndWords)
{
    using Pieces = std::vector<std::string>;
    const struct
    {
        // The separators form a set of characters, not one delimiter string: "a-b_c" with "-_" is
        // cut at both the dash and the underscore.
        std::string text, separators;
        // Without skipping, n separators give n + 1 pieces, so "" still gives one empty piece and
        // ",a," gives three. With skipping, "" and ",," give no piece at all.
        bool skipEmpty;
        Pieces pieces;
    } splits[] = {
        {"a,,b", ",", false, {"a", "", "b"}}, {"a,,b", ",", true, {"a", "b"}},
        {"", ",", false, {""}},               {"", ",", true, {}},
        {",a,", ",", false, {"", "a", ""}},   {",,", ",", true, {}},
        {"Sans-Bold-Italic", "-", true, {"Sans", "Bold", "Italic"}},
        {"a-b_c", "-_", true, {"a", "b", "c"}}, {"4.10", ".", true, {"4", "10"}},
    };
    for (const auto &c : splits)
        EXPECT_EQ(tokenize(c.text, c.separators, c.skipEmpty), c.pieces) << c.text;

    // Spaces, tabs and carriage returns are cut at the ends, but a newline is kept, as the third
    // case shows.
    EXPECT_EQ(trim("  ab  "), "ab");
    EXPECT_EQ(trim("\t\r"), "");
    EXPECT_EQ(trim("ab\n"), "ab\n");
    // Short text is padded in front. The last argument matters for text that is too long: true
    // drops characters from the front, so "12345" at width 3 leaves "345", while false returns the
    // text whole and longer than asked.
    EXPECT_EQ(resize("7", 3, '0', true), "007");
    EXPECT_EQ(resize("12345", 3, '0', true), "345");
    EXPECT_EQ(resize("12345", 3, '0', false), "12345");
    EXPECT_EQ(toString(true, 6), "  true");
    EXPECT_TRUE(compareCaseInsensitive("Arvenna", "ARVENNA"));

    // The flag starts true, so the failed parse of "2" has to clear it, and the later " off" has
    // to set it again. The flag is also what tells a parsed false from a failure, as both return
    // false.
    bool ok = true;
    EXPECT_TRUE(parseBool("  yes "));
    EXPECT_FALSE(parseBool("2"));
    EXPECT_FALSE(safeParseBool("2", ok));
    EXPECT_FALSE(ok);
    EXPECT_FALSE(safeParseBool(" off", ok));
    EXPECT_TRUE(ok);

    const struct
    {
        std::string text;
        bool ok;
        // Leading blanks and trailing text are accepted, but a sign or a value above 32 bits is a
        // failure: 4294967295 passes and 4294967296 does not wrap round to 0 with success.
        uint32_t value;
    } numbers[] = {{"", false, 0}, {"10", true, 10}, {" 12abc", true, 12}, {"abc", false, 0},
                   {"-1", false, 0}, {"4294967295", true, 4294967295u}, {"4294967296", false, 0}};
    for (const auto &c : numbers) {
        // Starting from 0 means a failing row accepts a target that was left alone as well as one
        // that was set to 0.
        uint32_t value = 0;
        EXPECT_EQ(safeParse(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

namespace {
// Copies character by character without decoding, which is right for ASCII alone: where char is
// signed, a byte from 0x80 up would turn into a huge wide value.
std::wstring wide(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }
} // namespace

// The wide forms give what the narrow ones give for the same (ASCII) text.
TEST(CoreStrings, WideFormsFollowTheNarrowOnes)
{
    for (const std::string text : {"a,,b", "", ",a,", ",,", "a-b_c", "Sans-Bold-Italic"})
        for (const bool skipEmpty : {false, true}) {
            // The expected list is built from the narrow result, so this loop proves agreement
            // only; the table in the test above fixes what the narrow form must return.
            std::vector<std::wstring> expected;
            for (const std::string &piece : tokenize(text, ",-_", skipEmpty))
                expected.push_back(wide(piece));
            EXPECT_EQ(tokenize(wide(text), L",-_", skipEmpty), expected) << text;
        }
    for (const std::string text : {"  ab  ", "\t\r", "ab\n", " \tx y\r"})
        EXPECT_EQ(trim(wide(text)), wide(trim(text))) << text;
    // One text shorter than the width, one longer and one empty, so padding and cutting are both
    // compared in both modes.
    for (const std::string text : {"7", "12345", ""})
        for (const bool cutFront : {false, true})
            EXPECT_EQ(resize(wide(text), 3, L'0', cutFront), wide(resize(text, 3, '0', cutFront))) << text;
    EXPECT_EQ(toWString(false, 7), L"  false");
    EXPECT_TRUE(compareCaseInsensitive(std::wstring(L"Arvenna"), std::wstring(L"ARVENNA")));
    for (const std::string text : {"  yes ", "2", " off", "TRUE", "n", ""}) {
        // The two flags start out different, so if neither call wrote its flag, the comparison of
        // the flags below would fail.
        bool narrowOk = false, wideOk = true;
        EXPECT_EQ(safeParseBool(wide(text), wideOk), safeParseBool(text, narrowOk)) << text;
        EXPECT_EQ(wideOk, narrowOk) << text;
        EXPECT_EQ(parseBool(wide(text)), parseBool(text)) << text;
    }

    // Each wide character is one UTF-32 unit; one that is none makes the result empty.
    EXPECT_EQ(toUTF8(std::wstring(L"A\u00e9\U0001F600")), "A\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(toUTF8(std::wstring(1, wchar_t(0xD800))), "");

    // Streams are read to their end, the last partial block included.
    const std::string bytes = std::string(5000, 'x') + "\xe9z";
    // Reading uses a stream up, so each reader gets its own over the same 5002 bytes.
    std::istringstream narrow(bytes), widened(bytes);
    EXPECT_EQ(streamToString(narrow), bytes);
    const std::wstring read = streamToWString(widened);
    // This must stop the test on a mismatch, since the next line indexes position 5000.
    ASSERT_EQ(read.size(), bytes.size());
    // The byte after the 5000 x's has its top bit set; it must widen to 0xE9 and not be
    // sign-extended.
    EXPECT_EQ(read[5000], wchar_t(0xE9));
    // The explicit length 5 gets the zero into the string; built from the bare literal, it would
    // end at "ab" and the stop at the zero would go untested.
    EXPECT_EQ(makeUNICODE(std::string("ab\0cd", 5), std::locale::classic()), L"ab");
    EXPECT_EQ(makeUNICODE("", std::locale::classic()), L"");
}

// The string forms return all or nothing: one bad unit empties the result, even where valid text
// came before it, as with the "A" in front of the lone surrogate.
TEST(CoreStrings, UtfConversionsAreStrict)
{
    EXPECT_EQ(UTF16toUTF8(u"A\u00e9"), "A\xC3\xA9");
    EXPECT_EQ(UTF16toUTF8(std::u16string{u'A', char16_t(0xD800)}), "");
    // C3 opens a two-byte character, but 28 lies outside 80 to BF and can't continue it. The next
    // case is well formed in shape but spells the surrogate D800.
    EXPECT_EQ(UTF8toUTF16("\xC3\x28"), u"");
    EXPECT_EQ(UTF8toUTF16("\xED\xA0\x80"), u"");
    EXPECT_EQ(toUTF8(std::u32string{0x1F600}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(toUTF8(std::u32string{0x110000}), "");
    // A long input for the string forms: 150000 bytes become 50000 units, and on the way back each
    // unit grows to three bytes again, so room for one byte per unit would not do.
    std::string euros;
    for (int i = 0; i < 50000; ++i)
        euros += "\xE2\x82\xAC";
    EXPECT_EQ(UTF8toUTF16(euros).size(), 50000u);
    EXPECT_EQ(UTF16toUTF8(UTF8toUTF16(euros)), euros);
}

// The cursor-level routines: what they report, and where they leave both cursors.
TEST(CoreStrings, ReferenceConversionsReportAndStopWhereTheyShould)
{
    using namespace Korvel::UTF;
    // Runs one conversion into a target of exactly the given room and reports the result code, the
    // units written and the bytes consumed, the last two measured from how far the cursors moved.
    const auto from8 = [](const std::string &bytes, size_t room, ConversionFlags flags, std::u16string &out,
                          size_t &consumed) {
        const auto *begin = reinterpret_cast<const UTF8 *>(bytes.data());
        const UTF8 *source = begin;
        std::u16string target(room, u'\0');
        UTF16 *cursor = target.data();
        const ConversionResult result =
            ConvertUTF8toUTF16(&source, begin + bytes.size(), &cursor, target.data() + room, flags);
        // The target was created at full size, so it is cut back to the part the cursor passed.
        out = target.substr(0, size_t(cursor - target.data()));
        consumed = size_t(source - begin);
        return result;
    };
    const struct
    {
        std::string bytes;
        size_t room;
        // Lenient mode doesn't loosen the reading of UTF-8: the overlong C0 80 and the encoded
        // surrogate ED A0 80 are illegal there too.
        ConversionFlags flags;
        ConversionResult result;
        std::u16string written;
        // On a stop the source rests at the first byte of the character that failed, not inside
        // it. For "A", E2, 82 that is 1, so a caller could add the missing byte and go on from
        // there.
        size_t consumed;
    } eightToSixteen[] = {
        {"A\xC3\xA9", 8, strictConversion, conversionOK, u"A\u00e9", 3},
        // Ends inside a character: what came before is converted.
        {"A\xE2\x82", 8, strictConversion, sourceExhausted, u"A", 1},
        {"A\xC3\x28", 8, strictConversion, sourceIllegal, u"A", 1},
        {"\xC0\x80", 8, lenientConversion, sourceIllegal, u"", 0},
        {"A\xED\xA0\x80", 8, lenientConversion, sourceIllegal, u"A", 1},
        {"A\xF4\x90\x80\x80", 8, strictConversion, sourceIllegal, u"A", 1},
        // Lead bytes with a narrowed range still need a continuation byte after them.
        {"A\xED\x7F\x9F", 8, strictConversion, sourceIllegal, u"A", 1},
        {"A\xF4\x57\x8F\xBF", 8, strictConversion, sourceIllegal, u"A", 1},
        {"\x80", 8, strictConversion, sourceIllegal, u"", 0},
        // A full target leaves the source at the start of the character that did not fit,
        // and a pair of surrogates needs both units free.
        {"AB\xC3\xA9", 2, strictConversion, targetExhausted, u"AB", 2},
        {"A\xF0\x9F\x98\x80", 2, strictConversion, targetExhausted, u"A", 1},
        {"A\xF0\x9F\x98\x80", 3, strictConversion, conversionOK, u"A\U0001F600", 5},
    };
    for (const auto &c : eightToSixteen) {
        std::u16string written;
        size_t consumed = 0;
        // This call fills written and consumed, so it has to come before the two checks below.
        EXPECT_EQ(from8(c.bytes, c.room, c.flags, written, consumed), c.result) << c.bytes;
        EXPECT_EQ(written, c.written) << c.bytes;
        EXPECT_EQ(consumed, c.consumed) << c.bytes;
    }

    const auto from16 = [](const std::u16string &units, ConversionFlags flags, std::string &out, size_t &consumed) {
        const UTF16 *source = units.data();
        // Room for 32 bytes is more than the rows below need, so a full target plays no part in
        // these results.
        UTF8 target[32];
        UTF8 *cursor = target;
        const ConversionResult result =
            ConvertUTF16toUTF8(&source, units.data() + units.size(), &cursor, target + sizeof target, flags);
        out.assign(target, cursor);
        consumed = size_t(source - units.data());
        return result;
    };
    const struct
    {
        std::u16string units;
        ConversionFlags flags;
        // A high surrogate at the very end is sourceExhausted, since its partner might still
        // follow. Followed by "B", or with a low surrogate coming first, it is sourceIllegal.
        ConversionResult result;
        // In the lenient row the literal is split before "B" because B is a hex digit and would
        // otherwise be read as part of the \x80 escape.
        std::string written;
        size_t consumed;
    } sixteenToEight[] = {
        {{u'A', char16_t(0xD83D)}, strictConversion, sourceExhausted, "A", 1},
        {{u'A', char16_t(0xDE00)}, strictConversion, sourceIllegal, "A", 1},
        {{u'A', char16_t(0xD83D), u'B'}, strictConversion, sourceIllegal, "A", 1},
        // Lenient mode passes unpaired surrogates through as they are.
        {{char16_t(0xDE00), u'B'}, lenientConversion, conversionOK, "\xED\xB8\x80" "B", 2},
        {{char16_t(0xD83D), char16_t(0xDE00)}, strictConversion, conversionOK, "\xF0\x9F\x98\x80", 2},
    };
    for (const auto &c : sixteenToEight) {
        std::string written;
        size_t consumed = 0;
        EXPECT_EQ(from16(c.units, c.flags, written, consumed), c.result) << c.written;
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(consumed, c.consumed);
    }

    // From UTF-32 a value beyond U+10FFFF is written as U+FFFD and reported without stopping;
    // a surrogate stops the conversion.
    const char32_t wide[] = {U'A', 0x110000, U'B', 0xDC00, U'C'};
    const UTF32 *source = wide;
    UTF8 target[16];
    UTF8 *cursor = target;
    EXPECT_EQ(ConvertUTF32toUTF8(&source, wide + 5, &cursor, target + 16, strictConversion), sourceIllegal);
    EXPECT_EQ(std::string(target, cursor), "A\xEF\xBF\xBD" "B");
    // The result code is the same for the replaced value and for the surrogate, so the cursor is
    // what shows where it stopped: at index 3, with "C" unread.
    EXPECT_EQ(source, wide + 3);
    // Round trips through UTF-32 and back.
    const std::u16string units = u"z\u00e9\u20ac\U0001F600";
    char32_t points[8];
    const UTF16 *from = units.data();
    UTF32 *to = points;
    // Five units become four points. The cursor left behind marks the end of the points and serves
    // as the end of the input for the way back, hence the ASSERT.
    ASSERT_EQ(ConvertUTF16toUTF32(&from, units.data() + units.size(), &to, points + 8, strictConversion), conversionOK);
    EXPECT_EQ(std::u32string(points, to), U"z\u00e9\u20ac\U0001F600");
    std::u16string back(8, u'\0');
    const UTF32 *again = points;
    UTF16 *out = back.data();
    ASSERT_EQ(ConvertUTF32toUTF16(&again, to, &out, back.data() + 8, strictConversion), conversionOK);
    EXPECT_EQ(std::u16string(back.data(), out), units);
    const std::string bytes = "z\xC3\xA9\xF0\x9F\x98\x80";
    const auto *b = reinterpret_cast<const UTF8 *>(bytes.data());
    // The array is reused here, which is fine because the way back to UTF-16 has already read it.
    UTF32 *p = points;
    ASSERT_EQ(ConvertUTF8toUTF32(&b, b + bytes.size(), &p, points + 8, strictConversion), conversionOK);
    EXPECT_EQ(std::u32string(points, p), U"z\u00e9\U0001F600");

    // The end passed is the end of the string, so a lead byte without its continuation, such as C3
    // alone, is refused for lack of bytes.
    const auto legal = [](const std::string &s) {
        const auto *u = reinterpret_cast<const UTF8 *>(s.data());
        return isLegalUTF8Sequence(u, u + s.size());
    };
    // F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80 would be the next value. E0 9F
    // BF spells U+07FF in three bytes where two are enough, and F8 would open a five-byte form.
    EXPECT_TRUE(legal("\xF4\x8F\xBF\xBF"));
    EXPECT_FALSE(legal("\xF4\x90\x80\x80"));
    EXPECT_FALSE(legal("\xE0\x9F\xBF"));
    EXPECT_FALSE(legal("\xC3"));
    EXPECT_FALSE(legal("\xF8\x88\x80\x80\x80"));
}

TEST(CoreStrings, MakeUtf16WidensBytesUpToTheFirstZero)
{
    EXPECT_EQ(makeUTF16(std::string("ab\0cd", 5), std::locale::classic()), u"ab");
    EXPECT_EQ(makeUTF16("", std::locale::classic()), u"");
    // The standard locales hold no facet for 16-bit units: a byte is a unit of its value.
    EXPECT_EQ(makeUTF16("\xE9\xFF", std::locale::classic()), (std::u16string{0xE9, 0xFF}));
}

// Random sequences are written to a file as hex, a Python script converts each one strictly, and
// its output is compared with the functions under test. The two sides are matched by line order
// alone, so the script has to print exactly one line for each line it reads.
TEST(CoreStrings, UtfConversionsAgreeWithPythonsCodecs)
{
    // Short random sequences, weighted towards the bytes and units where encodings break.
    std::mt19937 random(20201);
    const unsigned char bytes[] = {0x00, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                   0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x9F, 0xA0, 0x8F, 0x90};
    const char16_t units[] = {0x0041, 0x00E9, 0x07FF, 0x0800, 0xD7FF, 0xD800, 0xDBFF,
                              0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    // The three lists run in parallel: index i in each of them belongs to line i of the file.
    std::vector<std::string> utf8;
    const char32_t points[] = {0x41, 0xE9, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDFFF, 0xE000,
                               0xFFFF, 0x10000, 0x10FFFF, 0x110000, 0xFFFFFFFF};
    std::vector<std::u16string> utf16;
    std::vector<std::u32string> utf32;
    // The engine's sequence is fixed by the standard and the draws follow a set order, so each run
    // gets the same 3000 triples and a failure can be repeated.
    for (int i = 0; i < 3000; ++i) {
        std::string b;
        std::u16string u;
        std::u32string w;
        // Lengths run from 0 to 6, so empty sources occur and show up as empty fields in the file.
        const int length = int(random() % 7);
        for (int k = 0; k < length; ++k) {
            // Two draws in three come from the table and the third is any byte value.
            b += char(random() % 3 ? bytes[random() % std::size(bytes)] : random() % 256);
            u += units[random() % std::size(units)];
            // Points are added about half the time, so these sequences are shorter; one invalid
            // point makes the whole line an error for the oracle.
            if (random() % 2)
                w += points[random() % std::size(points)];
        }
        utf8.push_back(b);
        utf16.push_back(u);
        utf32.push_back(w);
    }
    const std::string home = getenv("HOME");
    {
        // The inner block ends before Python is started, so the stream is closed and its contents
        // are on disk by then.
        std::ofstream input(home + "/utf.txt");
        for (size_t i = 0; i < utf8.size(); ++i) {
            for (const unsigned char c : utf8[i])
                input << std::hex << (c >> 4) << (c & 15);
            // The separator is written even after an empty field, because the script splits at
            // single spaces and would otherwise take one encoding for another.
            input << ' ';
            for (const char16_t unit : utf16[i]) {
                char hex[5];
                // Four padded digits with the high ones first, so 0x41 becomes "0041"; that is why
                // the script decodes as utf-16-be, and as utf-32-be for the eight-digit form.
                std::snprintf(hex, sizeof hex, "%04x", unsigned(unit));
                input << hex;
            }
            input << ' ';
            for (const char32_t point : utf32[i]) {
                char hex[9];
                std::snprintf(hex, sizeof hex, "%08x", unsigned(point));
                input << hex;
            }
            input << "\n";
        }
    }
    // A decoding error prints "-" and an empty result ".", so no field is ever blank. The reading
    // side splits at whitespace and would lose its place on a blank field.
    const std::string script =
        "import sys\n"
        "for line in open(sys.argv[1]):\n"
        "    a, b, c = (line.rstrip('\\n').split(' ') + ['', ''])[:3]\n"
        "    try: x = bytes.fromhex(a).decode('utf-8').encode('utf-16-be').hex()\n"
        "    except UnicodeDecodeError: x = '-'\n"
        "    try: y = bytes.fromhex(b).decode('utf-16-be').encode('utf-8').hex()\n"
        "    except UnicodeDecodeError: y = '-'\n"
        "    try: z = bytes.fromhex(c).decode('utf-32-be').encode('utf-8').hex()\n"
        "    except UnicodeDecodeError: z = '-'\n"
        "    print(x or '.', y or '.', z or '.')\n";
    // The stream is a temporary, closed at the end of this statement and thus before the script is
    // run.
    std::ofstream(home + "/utf.py") << script;
    FILE *oracle = popen((TestPaths::python() + " '" + home + "/utf.py' '" + home + "/utf.txt'").c_str(), "r");
    ASSERT_TRUE(oracle);
    std::string output;
    char buffer[4096];
    // Output is drained to its end before pclose, which waits for the child; a child blocked on a
    // full pipe would never exit.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, oracle)) > 0;)
        output.append(buffer, n);
    // If the script fails, the test ends here instead of comparing against partial output.
    ASSERT_EQ(pclose(oracle), 0);

    // Uses the script's "." for an empty result, so both sides can be compared as plain text.
    const auto hex8 = [](const std::string &s) {
        std::ostringstream out;
        for (const unsigned char c : s)
            out << std::hex << (c >> 4) << (c & 15);
        return s.empty() ? std::string(".") : out.str();
    };
    const auto hex16 = [](const std::u16string &s) {
        std::string out;
        for (const char16_t unit : s) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "%04x", unsigned(unit));
            out += hex;
        }
        return s.empty() ? std::string(".") : out;
    };
    std::istringstream lines(output);
    std::string expected8to16, expected16to8, expected32to8;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Fails if Python printed fewer lines than there are cases.
        ASSERT_TRUE(lines >> expected8to16 >> expected16to8 >> expected32to8);
        // The oracle's error and an empty source both read as an empty result here.
        const std::string got8to16 = hex16(UTF8toUTF16(utf8[i]));
        const std::string got16to8 = hex8(UTF16toUTF8(utf16[i]));
        // An error counts as an empty result, but the reverse isn't excused: returning nothing for
        // valid, non-empty text fails, since the oracle then holds hex digits.
        EXPECT_EQ(got8to16, expected8to16 == "-" ? "." : expected8to16) << "UTF-8 " << hex8(utf8[i]);
        EXPECT_EQ(got16to8, expected16to8 == "-" ? "." : expected16to8) << "UTF-16 " << hex16(utf16[i]);
        EXPECT_EQ(hex8(toUTF8(utf32[i])), expected32to8 == "-" ? "." : expected32to8) << "UTF-32 line " << i;
    }
}

} // namespace strings_test

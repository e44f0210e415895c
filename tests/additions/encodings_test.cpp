/*
 * Checks the text conversions: Mac Roman, Windows code pages, web escaping, byte searches and the
 * store text scrambler. Mac Roman is held against fixed characters and against the C library's
 * iconv table. Code page calls report through both their result and an ok flag, and the two must
 * be read together. The scrambler is tested with a local inverse, so _storeDecode has to bring
 * back what scramble was given.
 */
#include "additions/dataadditions.h"
#include "additions/macroman.h"
#include "additions/textencodings.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace encodings_test {

TEST(Encodings, MacRomanDecodesEveryByteWithEuroAt0xDB)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = MacRoman::decode(all);
    // Each byte becomes one UTF-16 unit, so the positions in the text below are the byte values
    // themselves.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text.at(0xDB), QChar(0x20AC));
    EXPECT_EQ(text.at(0xA5), QChar(0x2022));
    EXPECT_EQ(text.at(0xF0), QChar(0xF8FF));
    EXPECT_EQ(text.at(0xC6), QChar(0x2206));
}

TEST(Encodings, MacRomanAgreesWithGlibcTable)
{
    // glibc's MACINTOSH table is an independent peer. It puts the Apple logo in another private
    // use slot and reads 0xC6 as Greek Delta where Apple's table has INCREMENT.
    iconv_t cd = iconv_open("UTF-16BE", "MACINTOSH");
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int b = 0x80; b < 0x100; ++b) {
        if (b == 0xF0 || b == 0xC6)
            continue;
        char in[1] = {char(b)};
        unsigned char out[4] = {};
        char *inp = in;
        char *outp = reinterpret_cast<char *>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), size_t(-1)) << b;
        // UTF-16BE puts the high byte first and adds no byte order mark: byte 0x80 yields 00 C4,
        // which joins to U+00C4.
        EXPECT_EQ(MacRoman::toUnicode(uchar(b)), char16_t(out[0] << 8 | out[1])) << b;
    }
    iconv_close(cd);
}

TEST(Encodings, WindowsCodePagesThroughIconv)
{
    bool ok = false;
    EXPECT_EQ(TextEncodings::decodeCodePage("\x80\x9F\xE9", 1252, &ok),
              QString::fromUtf8("\xE2\x82\xAC\xC5\xB8\xC3\xA9"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextEncodings::decodeCodePage("\x8A\xB9\xE8", 1250, &ok),
              QString::fromUtf8("\xC5\xA0\xC4\x85\xC4\x8D"));
    EXPECT_TRUE(ok);
    // 0x81 is undefined in 1252: replaced and reported, the rest kept.
    EXPECT_EQ(TextEncodings::decodeCodePage("a\x81z", 1252, &ok),
              QString::fromUtf8("a\xEF\xBF\xBDz"));
    EXPECT_FALSE(ok);

    EXPECT_EQ(TextEncodings::encodeCodePage(QString::fromUtf8("\xC5\xA0\xC4\x8D"), 1250, &ok),
              QByteArray("\x8A\xE8"));
    EXPECT_TRUE(ok);
    // The emoji is a surrogate pair, two units in a QString, yet it must give a single question
    // mark. Unmappable characters clear ok but keep the rest of the text.
    EXPECT_EQ(TextEncodings::encodeCodePage(QString::fromUtf8("x\xC4\x8D\xF0\x9F\x98\x80y"),
                                            1252, &ok),
              QByteArray("x??y"));
    EXPECT_FALSE(ok);

    // A code page that is not supported gives null and clears ok, unlike a bad character, which
    // still leaves a result.
    EXPECT_TRUE(TextEncodings::decodeCodePage("abc", 437, &ok).isNull());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(TextEncodings::encodeCodePage(QStringLiteral("abc"), 1251, &ok).isNull());
    EXPECT_FALSE(ok);
    EXPECT_EQ(TextEncodings::decodeCodePage(QByteArray(), 1252, &ok), QString(""));
    EXPECT_TRUE(ok);
}

TEST(Encodings, WebFormEscaping)
{
    EXPECT_EQ(specialEncode(QStringLiteral("a+b&c")), QStringLiteral("a%2Bb%26c"));
    // Here '&' stays as it is, so fields joined with it remain separate; specialEncode escapes it
    // as well.
    EXPECT_EQ(storeEncode(QStringLiteral("a+b&c")), QStringLiteral("a%2Bb&c"));
    EXPECT_EQ(encodeURL(QString::fromUtf8("https://x.org/a b?q=1&r=+/\xC3\xA9\"")),
              QStringLiteral("https://x.org/a%20b?q=1&r=+/%C3%A9%22"));
    // Letters and digits stay; other characters become numeric entities whose '&' and '#' are
    // percent-escaped. A space is "&#32;", written as "%26%2332;".
    EXPECT_EQ(toHTML(QString::fromUtf8("Az9 &\xC3\xA9")),
              QStringLiteral("Az9%26%2332;%26%2338;%26%23233;"));
}

TEST(Encodings, RangeOfDataKeepsMatchesInsideTheRange)
{
    // The text has 11 bytes, with XYZ at 3 to 5 and a cut-off XY at 9 and 10. A range is an offset
    // and a length, and a match has to lie wholly inside it.
    const QByteArray data("abcXYZabcXY");
    const QByteArray xyz("XYZ");
    EXPECT_EQ(rangeOfData(data, xyz, {0, 11}), (DataRange{3, 3}));
    EXPECT_EQ(rangeOfData(data, QByteArray("abc"), {1, 10}), (DataRange{6, 3}));
    // Begins inside the range but would end behind it.
    EXPECT_FALSE(rangeOfData(data, xyz, {0, 5}).found());
    // The data ends before the last pattern byte.
    EXPECT_FALSE(rangeOfData(data, xyz, {6, 100}).found());
    // Huge lengths are clipped, not overflowed.
    EXPECT_EQ(rangeOfData(data, xyz, {1, std::numeric_limits<qsizetype>::max()}),
              (DataRange{3, 3}));
    EXPECT_FALSE(rangeOfData(data, QByteArray(), {0, 11}).found());
    EXPECT_FALSE(rangeOfData(data, xyz, {11, 5}).found());
    EXPECT_FALSE(rangeOfData(data, QByteArray(20, 'a'), {0, 11}).found());
    EXPECT_FALSE(rangeOfData(data, xyz, {-1, 4}).found());
}

namespace {
// The inverse of the application's unscrambling, as the scrambled texts are made outside it.
QString scramble(const QString &plain)
{
    QString buffer = plain;
    // The shift goes on before the swaps, so a moved character keeps the shift of its first place.
    // "abcd" becomes "hmjo" and, after swapping 0 and 3, "omjh".
    for (qsizetype p = 0; p < buffer.size(); ++p)
        buffer[p] = QChar(char16_t(buffer[p].unicode() + (p % 2 == 0 ? 7 : 11)));
    std::vector<qsizetype> starts;
    // Starts are even and partners odd, as in (0, 3), (2, 5), (4, 7), so no position is swapped
    // twice.
    for (qsizetype p = 0; p + 3 < buffer.size(); p += 2)
        starts.push_back(p);
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        std::swap(buffer[*it], buffer[*it + 3]);
    return buffer;
}
} // namespace

TEST(Encodings, StoreDecodeReversesTheScrambler)
{
    // Four characters are the shortest text with a swap; three or fewer have only the shifts.
    for (const char *plain : {"https://store.velmora.com/typarium/", "&PRODUCT=TPX_LNX", "abcd",
                              "abc", "a", ""}) {
        const QString text = QString::fromUtf8(plain);
        EXPECT_EQ(_storeDecode(scramble(text)), text) << plain;
    }
    // No longer than the swap distance: only the offsets apply.
    EXPECT_EQ(_storeDecode(QStringLiteral("hlj")), QStringLiteral("aac"));
}

TEST(Encodings, StoreFragmentComesFromConfiguration)
{
    const QString fragment = stringWithData();
    EXPECT_EQ(fragment.size(), 16);
    EXPECT_EQ(fragment, stringWithData());
    // Equal text in separate buffers: each call builds its own string.
    EXPECT_FALSE(fragment.isSharedWith(stringWithData()));
}

} // namespace encodings_test

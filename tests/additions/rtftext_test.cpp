/*
 * Runs RTF snippets through plainTextFromRtf() and compares the plain text, including escapes,
 * skipped destinations, and truncated or unbalanced input.
 */
#include "additions/rtftext.h"

#include <gtest/gtest.h>

namespace rtftext_test {

TEST(RtfText, TextWithoutFormattingOrDestinations)
{
    const struct
    {
        const char *rtf;
        const char *text; // UTF-8
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}{\colortbl;\red0\green0\blue0;}\f0 Hello\par World})", "Hello\nWorld"},
        {R"({\rtf1 a\tab b\line c})", "a\tb\nc"},
        {R"({\rtf1 \{braces\} and \\ back})", "{braces} and \\ back"},
        {R"({\rtf1 Gr\'fc\'dfe \'80})", "Grüße €"},
        // \u with its fallback character dropped, also under \uc2 and inside groups.
        {R"({\rtf1 x\u8364?y{\uc2\u8364??}z\u-10179?\u-8704?})", "x€y€z😀"},
        {R"({\rtf1 {\*\unknowndest hidden}{\info{\title T}}shown})", "shown"},
        {R"({\rtf1 {\b bold} plain\~nbsp})", "bold plain\u00a0nbsp"},
        {R"({\rtf1 \bin3 {}}after})", "after"},
        {"", ""},
        {R"({\rtf1 truncated \'4)", "truncated "},
        {R"(}}}{\rtf1 unbalanced)", "unbalanced"},
    };
    // The failing snippet is printed as its raw RTF, which identifies the table row.
    for (const auto &c : cases)
        EXPECT_EQ(plainTextFromRtf(QByteArray(c.rtf)), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(RtfText, DeepNestingIsCappedAndStaysLinear)
{
    // The input has 200,000 opening braces and no RTF header, yet the text at the bottom must come
    // out. A parser that recursed once per brace could exhaust the stack here.
    QByteArray deep(200000, '{');
    deep += "text";
    deep += QByteArray(200000, '}');
    EXPECT_EQ(plainTextFromRtf(deep), "text");
}

} // namespace rtftext_test

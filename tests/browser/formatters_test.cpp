/*
 * Checks which partial texts a number field accepts, how text and stored values convert, and how
 * loosely typed variants become numbers and colours.
 */
#include "browser/formatters.h"

#include <gtest/gtest.h>

TEST(NumberFormatterTest, PartialTextsAndDigits)
{
    const NumberFormatter four(4);
    struct Case {
        const char *text;
        bool valid;
    };
    // The accents pass though they are no digits, and bring "1" to exactly the four characters
    // allowed.
    const Case cases[] = {
        {"", true}, {"1234", true}, {"12345", false}, {"12a4", false},
        {"12^", true}, {"1\u00b4`\u00a8", true}, {"1 2", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(four.isPartialStringValid(QString::fromUtf8(c.text)), c.valid) << c.text;

    // Static, so no limit of four applies: all six digits stay.
    EXPECT_EQ(NumberFormatter::objectValueForString(QStringLiteral("12 34-56^")), QStringLiteral("123456"));
    EXPECT_EQ(NumberFormatter::stringForObjectValue(QStringLiteral("0815")), QStringLiteral("0815"));
    // An integer gives a null string, not "42".
    EXPECT_TRUE(NumberFormatter::stringForObjectValue(42).isNull());
}

TEST(ValueTransformersTest, NumbersAndColours)
{
    EXPECT_EQ(ValueTransformers::numberValue(QStringLiteral("42abc")), 42);
    EXPECT_EQ(ValueTransformers::numberValue(QStringLiteral(" -7 days")), -7);
    EXPECT_EQ(ValueTransformers::numberValue(QVariant()), 0);
    // Cut off, not rounded to 4.
    EXPECT_EQ(ValueTransformers::numberValue(3.9), 3);
    EXPECT_EQ(ValueTransformers::manageColor(QVariant()), ValueTransformers::manageColor(false));
    EXPECT_NE(ValueTransformers::manageColor(true), ValueTransformers::manageColor(false));
}

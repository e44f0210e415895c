#include "additions/stringadditions.h"

#include <gtest/gtest.h>

TEST(StringAdditions, SqlStringDoublesSingleQuotesOnly)
{
    EXPECT_EQ(sqlString(QStringLiteral("O'Brien's")), QStringLiteral("O''Brien''s"));
    EXPECT_EQ(sqlString(QStringLiteral("''")), QStringLiteral("''''"));
    EXPECT_EQ(sqlString(QStringLiteral("a\\b\"c")), QStringLiteral("a\\b\"c"));
    const QString plain = QString::fromUtf8("plain");
    EXPECT_TRUE(sqlString(plain).isSharedWith(plain));
}

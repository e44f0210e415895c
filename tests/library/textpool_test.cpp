// The pool of repeated row texts: equal column bytes give one shared text whose value is
// what the plain reading gives, whatever the mix of texts and however many there are.
#include "library/rowvalues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textpool_test {

TEST(TextPool, EqualBytesShareOneTextWithThePlainValue)
{
    RowValues::TextPool pool;
    const std::vector<std::string> values{"Regular", "Bold Italic", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80",
                                          "Copyright (c) Foundry", "Regular ", "regular"};
    std::vector<QString> first;
    for (const std::string &value : values)
        first.push_back(pool.text(value.c_str()));
    for (size_t i = 0; i < values.size(); ++i) {
        // A fresh copy of the bytes, so nothing can match by address.
        const std::string copy = values[i];
        const QString again = pool.text(copy.c_str());
        EXPECT_EQ(again, RowValues::text(values[i].c_str())) << values[i];
        EXPECT_EQ(again.constData(), first[i].constData()) << values[i];
    }
    EXPECT_EQ(first[0], QStringLiteral("Regular"));
    EXPECT_EQ(first[2], QString::fromUtf8("caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80"));
    EXPECT_NE(first[0].constData(), first[4].constData());
    EXPECT_NE(first[0].constData(), first[5].constData());
}

TEST(TextPool, NullEmptyAndInvalidTextsReadAsTheEmptyText)
{
    RowValues::TextPool pool;
    for (const char *value : {static_cast<const char *>(nullptr), "", "\xff\xfe", "abc\xc3", "\xc0\x80"}) {
        const QString text = pool.text(value);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_FALSE(text.isNull());
        // Asked again, and a valid text after an invalid one is still its own.
        EXPECT_TRUE(pool.text(value).isEmpty());
    }
    EXPECT_EQ(pool.text("abc"), QStringLiteral("abc"));
}

TEST(TextPool, ManyTextsStayFoundAcrossGrowth)
{
    RowValues::TextPool pool;
    constexpr int count = 20000;
    std::vector<QString> first;
    first.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string value = (i % 3 == 0 ? "Lic\xc3\xa9nce " : "Licence ") + std::to_string(i);
        first.push_back(pool.text(value.c_str()));
    }
    for (int i = count - 1; i >= 0; --i) {
        const std::string value = (i % 3 == 0 ? "Lic\xc3\xa9nce " : "Licence ") + std::to_string(i);
        const QString again = pool.text(value.c_str());
        ASSERT_EQ(again, QString::fromUtf8(value.c_str())) << i;
        ASSERT_EQ(again.constData(), first[size_t(i)].constData()) << i;
    }
}

} // namespace textpool_test

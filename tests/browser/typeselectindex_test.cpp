#include "browser/typeselectindex.h"

#include <QStringList>

#include <algorithm>

#include <gtest/gtest.h>

namespace typeselectindex_test {

namespace {

// What a look at every whole name gives: the first row that equals the typed letters as far
// as both go, or sorts on the expected side of them.
qsizetype firstMatchByName(const QStringList &names, const QString &typed, int expected)
{
    for (qsizetype row = 0; row < names.size(); ++row) {
        const int sign = TypeSelectIndex::order(names.at(row), typed);
        if (sign == 0 || sign == expected)
            return row;
    }
    return -1;
}

qsizetype firstMatch(const QStringList &names, const QString &typed, int expected, int *wholeNamesRead)
{
    TypeSelectIndex index;
    const auto title = [&](qsizetype row) {
        ++*wholeNamesRead;
        return QStringView(names.at(row));
    };
    index.build(names.size(), title);
    *wholeNamesRead = 0;
    return index.firstMatch(typed, expected, title);
}

} // namespace

// Typed prefixes against rows in the list's order: the row found is the one the whole names
// give, whatever the case, accents, letters that fold to others, letters outside the basic
// plane, empty names or typed text longer than the letters kept; descending lists alike.
TEST(TypeSelectIndexTest, FindsTheRowTheWholeNamesGive)
{
    const QStringList names{
        QStringLiteral("adobe Caslon"),
        QStringLiteral("bodoni Seventytwo Condensed Display"),
        QStringLiteral("Bodoni Seventytwo Condensed Text"),
        QStringLiteral("Fira"),
        QStringLiteral("\u017Ferif long s"),
        QStringLiteral("Zapf"),
        QStringLiteral("\u00C4rger"),
        QStringLiteral("\u00C9clair"),
        QStringLiteral("\U0001D400 Math Bold"),
        QStringLiteral("\U0001D401 Math Bold"),
    };
    const struct {
        const char *typed; // UTF-8
        qsizetype row;
    } cases[] = {
        {"b", 1},
        {"BOD", 1},
        {"bodoni seventytwo condensed t", 2}, // beyond the kept letters
        {"bodoni seventytwo condensed z", 3},
        {"e", 3},
        {"\xC3\xA9", 7},                      // é finds É
        {"\xC3\x84R", 6},                     // ÄR finds Är
        {"s", 4},                              // the long s folds to s
        {"SE", 4},
        {"~", 6},
        {"\xF0\x9D\x90\x81", 9},              // a letter of two units
        {"\xF0\x9D\x90\x82", -1},
    };
    QStringList descending = names;
    std::reverse(descending.begin(), descending.end());
    QStringList withEmpty = names;
    withEmpty.insert(3, QString());
    int read = 0;
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(firstMatch(names, typed, 1, &read), c.row) << c.typed;
        EXPECT_EQ(firstMatchByName(names, typed, 1), c.row) << c.typed;
        EXPECT_EQ(firstMatch(descending, typed, -1, &read), firstMatchByName(descending, typed, -1)) << c.typed;
        // An empty name agrees with any letters.
        EXPECT_EQ(firstMatch(withEmpty, typed, 1, &read), std::min<qsizetype>(c.row < 0 ? 3 : c.row, 3)) << c.typed;
    }
    // Short typed text is answered from the kept letters alone.
    EXPECT_EQ(firstMatch(names, QStringLiteral("zap"), 1, &read), 5);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(firstMatch({}, QStringLiteral("a"), 1, &read), -1);
}

} // namespace typeselectindex_test

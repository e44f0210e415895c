/*
 * Finds a character's name in three steps: Hangul syllables are computed, single characters are
 * found by binary search, and ideographs get a range's prefix plus their code. The table behind
 * this is built on the first call and then kept. It holds the whole database text and refers to
 * names by offset, so a name becomes a string only when it is asked for.
 */
#include "inspect/unicodenames.h"

#include "additions/unicodedata.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

namespace {

// The offsets are only valid for these exact bytes, so `names` must not be edited once `entries`
// is filled.
struct NameTable
{
    struct Entry
    {
        char32_t character;
        uint32_t offset; // into names, the name ends at the next line feed
    };
    // Ranges whose names are the prefix and the code in hex.
    struct Range
    {
        char32_t first;
        char32_t last;
        QString prefix;
    };
    QByteArray names;
    std::vector<Entry> entries;
    std::vector<Range> ranges;
};

// Matching by prefix also takes in the extension ranges, such as "CJK Ideograph Extension A". An
// empty result means that the range gets no generated names.
QString generatedPrefix(QByteArrayView rangeName)
{
    if (rangeName.startsWith("CJK Ideograph"))
        return QStringLiteral("CJK UNIFIED IDEOGRAPH-");
    if (rangeName.startsWith("Tangut Ideograph"))
        return QStringLiteral("TANGUT IDEOGRAPH-");
    return {};
}

NameTable loadTable()
{
    NameTable table;
    table.names = UnicodeData::readFile();
    // Ranges come as two entries, First and then Last, so the start is remembered until its end
    // arrives.
    char32_t rangeFirst = 0;
    UnicodeData::forEachEntry(table.names, [&](char32_t code, QByteArrayView name, QByteArrayView,
                                               qsizetype) {
        if (name.endsWith(", First>")) {
            rangeFirst = code;
        } else if (name.endsWith(", Last>")) {
            // Drops the leading angle bracket so that the prefix test starts at the range's name.
            // The order check that follows keeps out a Last without a fitting First.
            const QString prefix = generatedPrefix(name.sliced(1));
            if (!prefix.isEmpty() && rangeFirst <= code)
                table.ranges.push_back({rangeFirst, code, prefix});
        } else if (!name.startsWith('<')) {
            // The name is a view into `table.names`, so the pointer difference is its offset.
            // Bracketed placeholders such as "<control>" are skipped and end up with no name.
            table.entries.push_back({code, uint32_t(name.data() - table.names.constData())});
        }
    });
    // The file is sorted; a damaged copy must not break the search.
    std::stable_sort(table.entries.begin(), table.entries.end(),
                     [](const auto &a, const auto &b) { return a.character < b.character; });
    return table;
}

// Hangul syllables are named from the short names of their jamo, as Unicode composes them.
constexpr char32_t kHangulFirst = 0xAC00;
// 11172 syllables: 19 leading consonants, 21 vowels and 28 endings. The arrays below are indexed
// by arithmetic, so their order is part of the algorithm.
constexpr char32_t kHangulCount = 19 * 21 * 28;
// The empty string at index 11 is the silent leading consonant; it has to stay to keep the later
// ones in place.
constexpr const char *kLeadingJamo[19] = {"G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S",
                                          "SS", "", "J", "JJ", "C", "K", "T", "P", "H"};
constexpr const char *kVowelJamo[21] = {"A",  "AE", "YA", "YAE", "EO", "E",  "YEO",
                                        "YE", "O",  "WA", "WAE", "OE", "YO", "U",
                                        "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
// Index 0 stands for a syllable without a trailing consonant.
constexpr const char *kTrailingJamo[28] = {"",   "G",  "GG", "GS", "N",  "NJ", "NH",
                                           "D",  "L",  "LG", "LM", "LB", "LS", "LT",
                                           "LP", "LH", "M",  "B",  "BS", "S",  "SS",
                                           "NG", "J",  "C",  "K",  "T",  "P",  "H"};

// The character must lie in the Hangul block, or the indices leave the arrays. For U+D55C the
// index is 10588: 10588 / 588 = 18 gives "H", the remainder 4 gives vowel 0, "A", and ending 4,
// "N", so the name ends in "HAN".
QString hangulSyllableName(char32_t character)
{
    const char32_t index = character - kHangulFirst;
    QString name = QStringLiteral("HANGUL SYLLABLE ");
    name += QLatin1StringView(kLeadingJamo[index / (21 * 28)]);
    name += QLatin1StringView(kVowelJamo[(index % (21 * 28)) / 28]);
    name += QLatin1StringView(kTrailingJamo[index % 28]);
    return name;
}

const NameTable &nameTable()
{
    static const NameTable table = loadTable();
    return table;
}

} // namespace

QString UnicodeNames::nameForCharacter(char32_t character)
{
    // The Hangul test below needs one comparison only: the subtraction is unsigned, so characters
    // before the block wrap round to huge values and fail it.
    const NameTable &table = nameTable();
    // Only where the database knows the block: a missing file names nothing.
    if (character - kHangulFirst < kHangulCount && !table.names.isEmpty())
        return hangulSyllableName(character);
    const auto it = std::lower_bound(
        table.entries.begin(), table.entries.end(), character,
        [](const NameTable::Entry &entry, char32_t value) { return entry.character < value; });
    if (it != table.entries.end() && it->character == character) {
        // The name field ends at the next semicolon.
        const qsizetype end = table.names.indexOf(';', it->offset);
        return QString::fromLatin1(table.names.constData() + it->offset, end - it->offset);
    }
    // Reached only without an entry of its own: U+4E00 becomes "CJK UNIFIED IDEOGRAPH-4E00".
    for (const NameTable::Range &range : table.ranges) {
        if (range.first <= character && character <= range.last)
            return range.prefix + QString::number(uint(character), 16).toUpper();
    }
    return {};
}

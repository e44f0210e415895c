#include "browser/searchwords.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>

namespace searchwords_test {

namespace {

// Containers' texts folded and packed as the library list packs them.
struct Packed {
    QString units;
    std::vector<std::uint32_t> offsets;
    std::vector<qsizetype> first;
    std::vector<QStringList> folded; // per container, for the plain answer

    explicit Packed(const std::vector<QStringList> &containers)
    {
        for (const QStringList &texts : containers) {
            first.push_back(qsizetype(offsets.size()));
            QStringList own;
            for (const QString &text : texts) {
                offsets.push_back(std::uint32_t(units.size()));
                units += text.toCaseFolded();
                own.append(text.toCaseFolded());
            }
            folded.push_back(own);
        }
        first.push_back(qsizetype(offsets.size()));
        offsets.push_back(std::uint32_t(units.size()));
    }

    PackedTexts view() const
    {
        return {reinterpret_cast<const char16_t *>(units.utf16()), offsets.data(), first.data()};
    }

    std::vector<qsizetype> scanned(const QStringList &words, qsizetype begin, qsizetype end) const
    {
        std::vector<qsizetype> kept;
        keepContainersMatching(view(), begin, end, foldedWords(QSet<QString>(words.cbegin(), words.cend())), kept);
        return kept;
    }

    // Every text asked on its own.
    std::vector<qsizetype> plain(const QStringList &words, qsizetype begin, qsizetype end) const
    {
        const QStringList wordsFolded = foldedWords(QSet<QString>(words.cbegin(), words.cend()));
        std::vector<qsizetype> kept;
        for (qsizetype c = begin; c < end; ++c)
            if (std::any_of(folded[size_t(c)].cbegin(), folded[size_t(c)].cend(),
                            [&](const QString &text) { return containsAll(text, wordsFolded); }))
                kept.push_back(c);
        return kept;
    }
};

} // namespace

// Where a word sits in the texts and how it folds decide which containers are kept; the
// scan over the packed texts keeps exactly the containers a search of each text would.
TEST(SearchWordsTest, ScanKeepsTheContainersWhoseTextsHoldTheWords)
{
    const Packed packed({
        {QStringLiteral("Alpha Sans"), QStringLiteral("Alpha Sans Bold")}, // 0
        {QString(), QStringLiteral("Beta Serif")},                          // 1: empty own text
        {QStringLiteral("Gamma"), QStringLiteral("Mono")},                  // 2: "gammamono" only across
        {QStringLiteral("STRASSE Grotesk"), QStringLiteral("Groß")},        // 3
        {QStringLiteral("GROẞ Display")},                                   // 4: capital sharp s
        {QStringLiteral("İstanbul Text"), QStringLiteral("Kırmızı")},       // 5: Turkish dotted and dotless i
        {QString()},                                                        // 6: nothing but an empty text
        {QStringLiteral("Zeta 𝒜 Script")},                                  // 7: beyond the basic plane
        {QStringLiteral("Omega"), QStringLiteral("Sans Omega Bold")},       // 8
    });
    const qsizetype all = 9;
    const struct {
        const char *what;
        QStringList words;
        std::vector<qsizetype> kept;
    } cases[] = {
        {"at a text's start", {QStringLiteral("alpha")}, {0}},
        {"at a text's end", {QStringLiteral("serif")}, {1}},
        {"a whole text", {QStringLiteral("mono")}, {2}},
        {"across two texts of one container", {QStringLiteral("gammamono")}, {}},
        {"across two containers", {QStringLiteral("boldbeta")}, {}},
        {"across the last text into the next container", {QStringLiteral("DISPLAYİSTANBUL")}, {}},
        {"case folded", {QStringLiteral("OMEGA")}, {8}},
        {"sharp s is not ss", {QStringLiteral("straße")}, {}},
        {"sharp s", {QStringLiteral("groß")}, {3, 4}},
        {"ss is not sharp s", {QStringLiteral("grosse")}, {}},
        {"dotted capital I", {QStringLiteral("İstanbul")}, {5}},
        {"dotless i is not i", {QStringLiteral("kirmizi")}, {}},
        {"dotless i", {QStringLiteral("KıRMıZı")}, {5}},
        {"beyond the basic plane", {QStringLiteral("𝒜")}, {7}},
        {"two words in one text", {QStringLiteral("sans"), QStringLiteral("bold")}, {0, 8}},
        {"two words only in different texts", {QStringLiteral("omega"), QStringLiteral("alpha")}, {}},
        {"the longer word first in a text without the other", {QStringLiteral("omega"), QStringLiteral("bold")}, {8}},
        {"a letter and a longer word", {QStringLiteral("o"), QStringLiteral("grotesk")}, {3}},
        {"a word in many containers", {QStringLiteral("a")}, {0, 1, 2, 3, 4, 5, 7, 8}},
        {"nothing holds it", {QStringLiteral("quux")}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(packed.scanned(c.words, 0, all), c.kept);
        EXPECT_EQ(packed.plain(c.words, 0, all), c.kept);
    }
    // A part of the containers keeps only its own.
    EXPECT_EQ(packed.scanned({QStringLiteral("a")}, 2, 5), (std::vector<qsizetype>{2, 3, 4}));
    EXPECT_EQ(packed.scanned({QStringLiteral("omega")}, 0, 8), std::vector<qsizetype>{});
    EXPECT_EQ(packed.scanned({QStringLiteral("alpha")}, 1, 9), std::vector<qsizetype>{});
    EXPECT_EQ(packed.scanned({QStringLiteral("a")}, 4, 4), std::vector<qsizetype>{});
    // Words that fold to nothing keep every container, as a search of each text would.
    EXPECT_EQ(packed.scanned({QString()}, 5, 8), (std::vector<qsizetype>{5, 6, 7}));
}

// Texts of a few letters, so that words land at every place, across boundaries and in runs
// longer and shorter than the scan's steps: the scan keeps what each text asked alone keeps,
// for every part of the containers.
TEST(SearchWordsTest, ScanAgreesWithEachTextSearchedAlone)
{
    std::mt19937 random(86);
    const QString letters = QStringLiteral("abAB ß");
    const auto word = [&](int most) {
        QString text;
        for (int n = int(random() % unsigned(most + 1)); n > 0; --n)
            text += letters.at(qsizetype(random() % unsigned(letters.size())));
        return text;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<QStringList> containers(size_t(1 + random() % 12));
        for (QStringList &texts : containers)
            for (int n = int(1 + random() % 4); n > 0; --n)
                texts.append(word(20));
        const Packed packed(containers);
        QStringList words{word(4)};
        if (random() % 3 == 0)
            words.append(word(3));
        const qsizetype size = qsizetype(containers.size());
        const qsizetype begin = qsizetype(random() % unsigned(size + 1));
        const qsizetype end = begin + qsizetype(random() % unsigned(size - begin + 1));
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << words.join(u'|').toStdString());
        ASSERT_EQ(packed.scanned(words, begin, end), packed.plain(words, begin, end));
    }
}

} // namespace searchwords_test

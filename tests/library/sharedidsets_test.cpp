#include "modeltestutil.h"
#include "testenv.h"
#include "activation/fontcontroller.h"
#include "library/dbcontroller.h"
#include "library/font.h"
#include "library/fontcontainer.h"
#include "library/sharedidsets.h"

#include <gtest/gtest.h>

namespace sharedidsets_test {

namespace {

// Two sets hold one copy of their data when their elements lie at one address.
bool shareData(const QSet<int> &a, const QSet<int> &b)
{
    return !a.isEmpty() && !b.isEmpty() && &*a.cbegin() == &*b.cbegin();
}

} // namespace

TEST(SharedIdSets, EqualSetsShareOneCopyThatChangesApart)
{
    QSet<int> built;
    for (int id = 40; id > 0; --id)
        built.insert(id * 3);
    QSet<int> other(built.cbegin(), built.cend());
    other.reserve(500); // equal, laid out otherwise

    const QSet<int> first = SharedIdSets::shared(built);
    QSet<int> second = SharedIdSets::shared(other);
    EXPECT_EQ(first, built);
    EXPECT_TRUE(shareData(first, second));
    EXPECT_TRUE(SharedIdSets::shared(QSet<int>()).isEmpty());

    // A face that changes its set changes only its own.
    second.insert(1000);
    second.remove(3);
    EXPECT_EQ(first, built);
    EXPECT_TRUE(shareData(SharedIdSets::shared(built), first));
    EXPECT_TRUE(shareData(SharedIdSets::shared(second), SharedIdSets::shared(second)));
    EXPECT_FALSE(SharedIdSets::shared(second).contains(3));
    built.insert(7);
    EXPECT_FALSE(first.contains(7));
}

TEST(SharedIdSets, SetsNoOneHoldsAnyMoreAreDropped)
{
    const QSet<int> held = SharedIdSets::shared({-5, -6});
    // Many sets that live only for a moment (an analysis that found other languages later).
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 10000; ++i)
            (void)SharedIdSets::shared({round, 100000 + i});
    EXPECT_LT(SharedIdSets::keptCount(), 20000);
    EXPECT_TRUE(shareData(SharedIdSets::shared({-6, -5}), held));
}

TEST(SharedIdSets, LoadedFacesKeepWhatTheyShareOnce)
{
    DBController &db = createdSharedLibrary();
    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral(
        "INSERT INTO containers (containerID, path, format, isMultifile, hasLanguageSupportInfo, "
        "isNimbrel, addedDate, vendorID) VALUES "
        "(31, '/x/s1.otf', 3, 0, 3, 0, 0, 0), (32, '/x/s2.otf', 3, 0, 3, 0, 0, 0);")));
    ASSERT_TRUE(db.executeSqlQuery(QStringLiteral(
        "INSERT INTO fonts (containerID, fileName, psName, fullName, taggingUsages, supportedLanguages, "
        "isBroken) VALUES (31, 's1.otf', 'S1', '', '4 9', '1 2 3', 0), (31, 's1.otf', 'S2', '', '4 9', '1 2 3', 0),"
        "(32, 's2.otf', 'S3', '', '9', '1 2', 0), (32, 'other.otf', 'S4', '', '', '1 2 3', 0);")));

    FontController engine;
    db._loadAllFontsFromDB(&engine);
    const FontPtr s1 = engine.fontWithPsName(QStringLiteral("S1"));
    const FontPtr s2 = engine.fontWithPsName(QStringLiteral("S2"));
    const FontPtr s3 = engine.fontWithPsName(QStringLiteral("S3"));
    const FontPtr s4 = engine.fontWithPsName(QStringLiteral("S4"));
    ASSERT_TRUE(s1 && s2 && s3 && s4);
    EXPECT_EQ(s1->supportedLanguageIds(), (QSet<int>{1, 2, 3}));
    EXPECT_EQ(s3->supportedLanguageIds(), (QSet<int>{1, 2}));
    EXPECT_EQ(s1->taggingUsages(), (QSet<int>{4, 9}));
    EXPECT_TRUE(s4->taggingUsages().isEmpty());
    EXPECT_TRUE(shareData(s1->supportedLanguageIds(), s2->supportedLanguageIds()));
    EXPECT_TRUE(shareData(s1->supportedLanguageIds(), s4->supportedLanguageIds()));
    EXPECT_TRUE(shareData(s1->taggingUsages(), s2->taggingUsages()));
    // A face in the file its container is named after keeps no name of its own.
    ASSERT_EQ(s1->fileName(), QStringLiteral("s1.otf"));
    EXPECT_EQ(s1->fileName().constData(), s1->container()->mainFilename().constData());
    EXPECT_EQ(s4->fileName(), QStringLiteral("other.otf"));

    // What an analysis finds is shared with what was loaded; the faces still change apart.
    s3->_setSupportedLanguageIds({3, 2, 1}, 0, 0, nullptr);
    EXPECT_TRUE(shareData(s3->supportedLanguageIds(), s1->supportedLanguageIds()));
    s3->_setSupportedLanguageIds({5}, 0, 0, nullptr);
    EXPECT_EQ(s1->supportedLanguageIds(), (QSet<int>{1, 2, 3}));
    EXPECT_EQ(s3->supportedLanguageIds(), (QSet<int>{5}));
}

} // namespace sharedidsets_test

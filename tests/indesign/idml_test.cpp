// IDML packages as the simulated host reads them: fonts, composite fonts and story runs, and
// damaged or hostile packages refused with a reason.
#include "fakehost.h"
#include "idmldocument.h"
#include "idmlwriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace idml_test {

using namespace HostSim;

namespace {

// The packages lie directly in the home directory, so a test replaces a file of the same name
// there.
QString packagePath(const char *name) { return QDir::homePath() + QLatin1Char('/') + QLatin1String(name); }

} // namespace

TEST(Idml, DocumentModelFromThePackage)
{
    const QString path = packagePath("poster.idml");
    // Two of the three listed fonts share a family. "Unlisted Face" is used by a run but has no
    // font resource, and its text is made of characters that the XML must escape.
    writeIdml(path,
              {{"Minion Pro", "Regular", "MinionPro-Regular"}, {"Minion Pro", "Bold", "MinionPro-Bold", "TrueType"},
               {"Here Sans", "Regular", "HereSans-Regular"}},
              {{{"Minion Pro", "Bold", "Hello"}, {"Unlisted Face", "Regular", "<&>"}},
               {{"Here Sans", "Regular", QStringLiteral("caf\u00e9 \U0001F600")}}},
              {"KozMinComposite"});
    FakeFontMgr fonts;
    // The manager decides what counts as missing: it knows only this font, so the two Minion Pro
    // styles are missing and one font is available.
    fonts.add("Here Sans", "Regular", "HereSans-Regular");
    QString error;
    auto document = IdmlDocument::open(path, &fonts, &error);
    ASSERT_TRUE(document) << error.toStdString();
    ASSERT_EQ(document->missingFontStyles().size(), 2u);
    ASSERT_EQ(document->availableFontStyles().size(), 1u);
    TPX::ID::FontFamily family;
    // Both styles of Minion Pro belong to one family, so the uid of the second missing entry leads
    // to a family whose second style is the Bold.
    ASSERT_TRUE(document->family(document->missingFontStyles()[1].familyUID, family));
    EXPECT_EQ(family.name, "Minion Pro");
    EXPECT_EQ(family.styles[1].psName, "MinionPro-Bold");
    EXPECT_EQ(family.styles[1].technology, TPX::ID::kTrueType);
    // A family used in a story but absent from the font resources is reported by name instead of
    // by uid, and its run below carries uid 0.
    ASSERT_EQ(document->namedFonts().size(), 1u);
    EXPECT_EQ(document->namedFonts()[0].fontName, "Unlisted Face");
    EXPECT_TRUE(document->namedFonts()[0].missing);
    std::vector<std::string> composites;
    std::vector<bool> valid;
    ASSERT_TRUE(document->compositeFonts(composites, valid));
    EXPECT_EQ(composites, std::vector<std::string>{"KozMinComposite"});

    ASSERT_EQ(document->storyCount(), 2);
    std::vector<TPX::ID::TextRun> runs;
    ASSERT_TRUE(document->storyRuns(0, runs));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].length, 5);
    EXPECT_EQ(runs[0].styleName, "Bold");
    // The package holds `&lt;&amp;&gt;`, yet the length is that of the text after unescaping, 3.
    EXPECT_EQ(runs[1].length, 3);
    EXPECT_EQ(runs[1].familyUID, 0u);
    ASSERT_TRUE(document->storyRuns(1, runs));
    // Four letters, a space and an emoji that takes a surrogate pair: 4 + 1 + 2 = 7.
    EXPECT_EQ(runs[0].length, 7); // UTF-16 units

    // A change applies to exactly its range.
    ASSERT_TRUE(document->applyFontFamily(0, 1, 3, document->missingFontStyles()[0].familyUID));
    ASSERT_TRUE(document->applyFontStyle(0, 1, 3, "Regular"));
    // Each line gives story, start, end and PostScript name, with positions counted from 0 in each
    // story. The run of the unlisted family shows "?".
    EXPECT_EQ(document->describeRuns(),
              (std::vector<std::string>{"0 0 1 MinionPro-Bold", "0 1 3 MinionPro-Regular", "0 3 5 MinionPro-Bold",
                                        "0 5 8 ?", "1 0 7 HereSans-Regular"}));
}

TEST(Idml, DamagedPackagesAreRefusedWithAReason)
{
    // Used whole where only the designmap is absent, and cut in half where the font resources
    // themselves must fail to parse.
    const QByteArray fonts = idmlFontsXml({{"A", "Regular", "A-Regular"}});
    auto designmap = [](const QByteArray &parts) {
        return "<?xml version=\"1.0\"?><Document xmlns:idPkg=\"p\">" + parts + "</Document>";
    };
    struct Case
    {
        const char *what;
        QList<ZipEntry> entries; // empty: not a zip at all
        // Text the error has to contain, so that a package refused for some other reason does not
        // pass.
        const char *reason;
    };
    // In the entities case each level repeats the one before it ten times: `a` is 10 characters
    // long and `e` 100,000, so the three uses would expand to 300,000. The refusal has to name the
    // story.
    const QList<Case> cases = {
        {"not a zip", {}, "not a zip"},
        {"no designmap", {{"Resources/Fonts.xml", fonts, {}}}, "designmap.xml"},
        {"broken font resources",
         {{"designmap.xml", designmap("<idPkg:Fonts src=\"Resources/Fonts.xml\"/>"), {}},
          {"Resources/Fonts.xml", fonts.left(fonts.size() / 2) + "<Font", {}}},
         "Resources/Fonts.xml"},
        {"a part outside the package",
         {{"designmap.xml", designmap("<idPkg:Story src=\"../../etc/passwd\"/>"), {}}}, "outside the package"},
        {"an absolute part", {{"designmap.xml", designmap("<idPkg:Story src=\"/etc/passwd\"/>"), {}}},
         "outside the package"},
        {"a missing story",
         {{"designmap.xml", designmap("<idPkg:Story src=\"Stories/Story_u9.xml\"/>"), {}}}, "Stories/Story_u9.xml"},
        {"entities in a story",
         {{"designmap.xml", designmap("<idPkg:Story src=\"Stories/S.xml\"/>"), {}},
          {"Stories/S.xml",
           "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
           "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
           "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]><Story><CharacterStyleRange><Content>&e;&e;&e;"
           "</Content></CharacterStyleRange></Story>",
           {}}},
         "Stories/S.xml"},
    };
    for (const Case &c : cases) {
        const QString path = packagePath("damaged.idml");
        // All cases share one path; without the removal, a package left by the case before could
        // be read in place of this one.
        QFile::remove(path);
        if (c.entries.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 not a package");
        } else {
            writeZip(path, c.entries);
        }
        FakeFontMgr manager;
        QString error;
        // An expectation and not an assertion, so that one failing case does not hide the rest;
        // `what` tells them apart in the output.
        EXPECT_FALSE(IdmlDocument::open(path, &manager, &error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
    }
}

// A long family name that a great many fonts or runs inherit from their enclosing element is
// held once, not copied into each (a short package would make the reader hold and copy
// hundreds of megabytes).
TEST(Idml, AnInheritedNameIsHeldOnce)
{
    // Copied into each of the 190,000 fonts, these 1,000 bytes would take 190 MB, and as much
    // again for the runs.
    const QByteArray longName(1000, 'N');
    QByteArray manyFonts = "<idPkg:Fonts xmlns:idPkg=\"p\"><FontFamily Name=\"" + longName + "\">";
    QByteArray manyRuns = "<Story><ParagraphStyleRange AppliedFont=\"" + longName + "\">";
    constexpr int kCount = 190000;
    for (int i = 0; i < kCount; ++i) {
        // Neither element has attributes of its own, so the name can come only from the enclosing
        // family or paragraph.
        manyFonts += "<Font/>";
        manyRuns += "<CharacterStyleRange/>";
    }
    manyFonts += "</FontFamily></idPkg:Fonts>";
    // The second paragraph sets no font: its first run must not keep the long name from the
    // paragraph before, and its second names a family that the font resources lack.
    manyRuns += "</ParagraphStyleRange><ParagraphStyleRange><CharacterStyleRange/><CharacterStyleRange "
                "AppliedFont=\"Other\"/></ParagraphStyleRange></Story>";
    const QString path = packagePath("inherited.idml");
    writeZip(path, {{"designmap.xml",
                     "<?xml version=\"1.0\"?><Document xmlns:idPkg=\"p\"><idPkg:Fonts src=\"Resources/Fonts.xml\"/>"
                     "<idPkg:Story src=\"Stories/S.xml\"/></Document>",
                     {}},
                    {"Resources/Fonts.xml", manyFonts, {}},
                    {"Stories/S.xml", manyRuns, {}}});
    IdmlFontList list;
    QString error;
    ASSERT_TRUE(readIdmlFonts(path, list, &error)) << error.toStdString();
    // The font reader is checked on its own first; opening the document below covers the families
    // and runs built from the same package.
    ASSERT_EQ(list.fonts.size(), size_t(kCount));
    EXPECT_EQ(list.familyOf(list.fonts.back()), longName.toStdString());

    FakeFontMgr manager;
    const auto document = IdmlDocument::open(path, &manager, &error);
    ASSERT_TRUE(document) << error.toStdString();
    std::vector<TPX::ID::TextRun> runs;
    ASSERT_TRUE(document->storyRuns(0, runs));
    // Runs without any content are still listed one by one: 190,000 inherited ones and the two of
    // the last paragraph.
    ASSERT_EQ(runs.size(), size_t(kCount + 2));
    TPX::ID::FontFamily family;
    // Index 189,999 is the last run of the first paragraph. Its family holds all the styles, which
    // shows that the fonts were gathered into one family.
    ASSERT_TRUE(document->family(runs[kCount - 1].familyUID, family));
    EXPECT_EQ(family.name, longName.toStdString());
    EXPECT_EQ(family.styles.size(), size_t(kCount));
    // The paragraph's font ends with the paragraph; a family no font resource lists is named.
    EXPECT_EQ(runs[kCount].familyUID, 0u);
    EXPECT_EQ(runs[kCount + 1].familyUID, 0u);
    // Only "Other" is listed: a run with no font at all has uid 0 as well but adds no name.
    ASSERT_EQ(document->namedFonts().size(), 1u);
    EXPECT_EQ(document->namedFonts()[0].fontName, "Other");
}

} // namespace idml_test

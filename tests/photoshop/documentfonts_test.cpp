// The fonts of the host's open documents, read and replaced through the host's descriptors;
// the names a file gives become document fonts; the plug-in's message texts.
#include "languagemgr.h"
#include "typariumplugin.h"
#include "wexelfontsuite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace documentfonts_test {

using namespace TPX::Photoshop;
namespace Host = TPX::Photoshop::Host;

namespace {

// Documents of text layers as the host's descriptors give them; the set events it receives.
class FakeHost final : public Host::IHost
{
public:
    // One call to setTextStyles() as received, so tests can count the writes and see which ranges
    // each one carried.
    struct Set
    {
        int document, layer;
        std::vector<Host::TextStyleRange> ranges;
    };

    Host::HostError documentCount(int &count) override
    {
        count = int(documents.size());
        return Host::kNoError;
    }
    Host::HostError layerCount(int document, int &count) override
    {
        // The host counts documents and layers from 1, the vectors from 0. An index out of range
        // makes at() throw instead of reading a wrong layer.
        count = int(documents.at(size_t(document - 1)).size());
        return Host::kNoError;
    }
    Host::HostError layer(int document, int layer, Host::LayerDescriptor &descriptor) override
    {
        // A failing layer returns its error before the descriptor is touched; the test expects
        // this same number back from the suite.
        if (failing.count({document, layer}))
            return -108;
        descriptor = documents.at(size_t(document - 1)).at(size_t(layer - 1));
        return Host::kNoError;
    }
    Host::HostError setTextStyles(int document, int layer, const std::vector<Host::TextStyleRange> &changed) override
    {
        // Each call is recorded, then applied to the stored layer, so a second replacement run
        // sees the new fonts. An update takes effect only where both ends of a range match
        // exactly; with other bounds it would be recorded but change nothing.
        sets.push_back({document, layer, changed});
        for (const Host::TextStyleRange &update : changed)
            for (Host::TextStyleRange &range : documents.at(size_t(document - 1)).at(size_t(layer - 1)).ranges)
                if (range.from == update.from && range.to == update.to)
                    range = update;
        return Host::kNoError;
    }
    std::vector<Host::HostFont> availableFonts() override { return {}; }
    void report(const std::string &) override {}

    std::vector<std::vector<Host::LayerDescriptor>> documents;
    // Pairs of document and layer, both counted from 1.
    std::set<std::pair<int, int>> failing;
    std::vector<Set> sets;
};

// Builds a text layer with one range of four characters per font, end to end: three fonts give 0
// to 4, 4 to 8 and 8 to 12.
Host::LayerDescriptor textLayer(std::vector<std::pair<std::string, std::string>> fonts)
{
    Host::LayerDescriptor layer;
    layer.isTextLayer = true;
    int from = 0;
    for (const auto &[ps, style] : fonts) {
        Host::TextStyleRange range;
        range.from = from;
        // The assignment also moves `from` forward, so the next range starts where this one ends.
        range.to = from += 4;
        // The font name is the part before the first hyphen, "Alpha" for "Alpha-Regular"; a name
        // without a hyphen is used whole.
        range.style = {ps.substr(0, ps.find('-')), style, ps};
        layer.ranges.push_back(range);
    }
    return layer;
}

// Keeps the order of the list, so a comparison checks the sorting as well as the names.
std::vector<std::string> psNames(const TPX::TPXFontList &list)
{
    std::vector<std::string> names;
    for (const auto &record : list)
        names.push_back(record->font.psName);
    return names;
}

// Sets only the three names a replacement is written with; the other members keep their defaults.
TPX::TPXFontInfoPtr replacement(const std::string &ps, const std::string &family, const std::string &style)
{
    auto record = std::make_shared<TPX::TPXFontInfo>();
    record->font.psName = ps;
    record->font.familyName = family;
    record->font.styleName = style;
    return record;
}

} // namespace

TEST(DocumentFonts, OpenDocumentsGiveOneSortedEntryPerPostScriptName)
{
    FakeHost host;
    // Not marked as a text layer, so it stands between two text layers as something the scan has
    // to pass over.
    Host::LayerDescriptor picture;
    host.documents = {
        {textLayer({{"beta-Bold", "Bold"}, {"Alpha-Regular", "Regular"}}), picture, textLayer({{"Alpha-Regular", "Later"}})},
        {textLayer({{"Zeta-Italic", "Italic"}}), textLayer({{"Lost-Regular", "Regular"}}), textLayer({{"AfterFailure", "x"}})},
        {textLayer({{"Gamma-Light", "Light"}})},
    };
    // The second layer of the second document fails. "Zeta-Italic", read before it, stays in the
    // result, and "AfterFailure" is never reached. The third document is still read, and the error
    // is returned all the same.
    host.failing = {{2, 2}};
    TPX::TPXFontList fonts;
    EXPECT_EQ(WexelFontSuite::getMissingFontInfos(host, fonts), -108);
    // Capitals first; the failing layer stops its document only.
    EXPECT_EQ(psNames(fonts), (std::vector<std::string>{"Alpha-Regular", "Gamma-Light", "Zeta-Italic", "beta-Bold"}));
    // "Alpha-Regular" occurs twice, with the styles "Regular" and "Later"; the first one found is
    // kept.
    EXPECT_EQ(fonts[0]->font.styleName, "Regular");
    // For fonts from a document the id is the PostScript name, a hyphen and the style, which is
    // why "Regular" appears twice.
    EXPECT_EQ(fonts[0]->font.syncID, "Alpha-Regular-Regular");
    EXPECT_EQ(fonts[0]->documentFontName, "Alpha");

    FakeHost empty;
    TPX::TPXFontList none;
    EXPECT_EQ(WexelFontSuite::getMissingFontInfos(empty, none), 0);
    EXPECT_TRUE(none.empty());
    // With no documents open a replacement has nothing to write, and that counts as success.
    EXPECT_EQ(WexelFontSuite::replaceFontWithFont(empty, {{"A", replacement("B", "B", "Regular")}}), 0);
}

// Only the ranges that used a replaced font are written back, once per layer, so running the
// replacement again leaves the documents as they are.
TEST(DocumentFonts, ReplacementWritesBackOnlyTheChangedRanges)
{
    FakeHost host;
    // The old font stands on both sides of a kept one, so the changed ranges of the first layer
    // are not adjacent. The second layer does not use it at all.
    host.documents = {{textLayer({{"Old-Bold", "Bold"}, {"Kept-Regular", "Regular"}, {"Old-Bold", "Bold"}}),
                       textLayer({{"Kept-Regular", "Regular"}})},
                      {textLayer({{"Old-Bold", "Bold"}})}};
    const ReplacementMap map{{"Old-Bold", replacement("New-Heavy", "New", "Heavy")}};
    EXPECT_EQ(WexelFontSuite::replaceFontWithFont(host, map), 0);

    // Two writes for three layers: the layer with only the kept font gets none.
    ASSERT_EQ(host.sets.size(), 2u);
    EXPECT_EQ(host.sets[0].document, 1);
    EXPECT_EQ(host.sets[0].layer, 1);
    ASSERT_EQ(host.sets[0].ranges.size(), 2u);
    EXPECT_EQ(host.sets[0].ranges[0].from, 0);
    // The second range written starts at 8, because the kept range from 4 to 8 is left out of the
    // update.
    EXPECT_EQ(host.sets[0].ranges[1].from, 8);
    EXPECT_EQ(host.sets[0].ranges[1].style.fontPostScriptName, "New-Heavy");
    EXPECT_EQ(host.sets[0].ranges[1].style.fontName, "New");
    EXPECT_EQ(host.sets[0].ranges[1].style.fontStyleName, "Heavy");
    EXPECT_EQ(host.sets[1].document, 2);
    // The layer still has its three ranges, so the update replaced two of them in place and added
    // none.
    EXPECT_EQ(host.documents[0][0].ranges.size(), 3u);
    EXPECT_EQ(host.documents[0][0].ranges[1].style.fontPostScriptName, "Kept-Regular");

    host.sets.clear();
    // The fake host applied the first run, so the old name no longer occurs and no layer needs a
    // write.
    EXPECT_EQ(WexelFontSuite::replaceFontWithFont(host, map), 0);
    EXPECT_TRUE(host.sets.empty());
    EXPECT_EQ(host.documents[0][0].ranges.size(), 3u);
}

TEST(DocumentFonts, CountsOfMissingAndUninstalledFonts)
{
    TPX::TPXFontList fonts;
    // An active library font, an inactive library font and an inactive font outside the library.
    for (const auto &[active, inLibrary] : std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, false}}) {
        auto record = std::make_shared<TPX::TPXFontInfo>();
        record->font.isActive = active;
        record->isInLibrary = inLibrary;
        fonts.push_back(record);
    }
    // Both inactive fonts count as missing, whether or not the library has them; only the one
    // outside the library counts as not installed.
    EXPECT_EQ(WexelFontSuite::getNumMissingFonts(fonts), 2);
    EXPECT_EQ(WexelFontSuite::getNumFontsNotInstalled(fonts), 1);
}

TEST(DocumentFonts, NamesFromAFileBecomeFamilyAndStyle)
{
    struct Case
    {
        std::string name, family, style;
    };
    // A name is split only at a single hyphen with text before it. Two hyphens or a leading one
    // leave the name whole, with the style "Regular". Spaces around the name are dropped from the
    // family and style.
    const Case cases[] = {
        {"Sans-Bold", "Sans", "Bold"},
        {"Sans", "Sans", "Regular"},
        {"Sans-Bold-Oblique", "Sans-Bold-Oblique", "Regular"},
        {" Serif-Italic ", "Serif", "Italic"},
        {"-Lead", "-Lead", "Regular"},
    };
    for (const Case &c : cases) {
        const TPX::TPXFontList list = TypariumPlugin::fontInfosFromNames({c.name});
        ASSERT_EQ(list.size(), 1u);
        // The PostScript name and the id keep the name exactly as given, so " Serif-Italic " still
        // has its spaces here.
        EXPECT_EQ(list[0]->font.psName, c.name);
        EXPECT_EQ(list[0]->font.syncID, c.name);
        EXPECT_EQ(list[0]->font.familyName, c.family) << c.name;
        EXPECT_EQ(list[0]->font.styleName, c.style) << c.name;
        EXPECT_EQ(list[0]->documentFontName, c.family);
        EXPECT_FALSE(list[0]->font.isActive);
    }
}

TEST(DocumentFonts, MessagesInTheSystemLanguage)
{
    // The language part decides: neither the region in "fr_CH" nor an encoding suffix matters.
    // Languages without a list of their own, and the plain "C" locale, fall back to English.
    const std::pair<const char *, int> locales[] = {
        {"de_DE.UTF-8", TPXLanguageMgr::kGerman}, {"fr_CH", TPXLanguageMgr::kFrench},
        {"en_GB.UTF-8", TPXLanguageMgr::kEnglish}, {"ja_JP", TPXLanguageMgr::kEnglish}, {"C", TPXLanguageMgr::kEnglish}};
    for (const auto &[locale, list] : locales)
        EXPECT_EQ(TPXLanguageMgr::listForLocale(locale), list) << locale;

    // LC_ALL overrides the other locale variables, so the outcome does not depend on the machine.
    // It is removed again below so that it does not reach later tests.
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    TPXLanguageMgr *german = TPXLanguageMgr::getLanguageMgr(&locales, false);
    EXPECT_EQ(german->getString(TPXLanguageMgr::kNotFound), "Typarium wurde nicht gefunden.");
    unsetenv("LC_ALL");
    // Without a reference the same manager comes back; with one, a new one.
    EXPECT_EQ(TPXLanguageMgr::getLanguageMgr(nullptr, false), german);
    TPXLanguageMgr *fresh = TPXLanguageMgr::getLanguageMgr(&locales, false);
    ASSERT_NE(fresh, nullptr);
    // Numbers below, above and at zero that have no message give a fixed text instead of an error.
    for (int number : {0, 99, -1})
        EXPECT_EQ(fresh->getString(number), "strtable error");
    EXPECT_EQ(TPXLanguageMgr::getLanguageMgr(nullptr, true), nullptr);

    // The separator is matched as a whole string, so "--" does not split at the single hyphen in
    // "b-c". Leading separators each give an empty token, which keeps the positions of the later
    // ones.
    EXPECT_EQ(tokenize("a:b:c", ":"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(tokenize("::a", ":"), (std::vector<std::string>{"", "", "a"}));
    EXPECT_EQ(tokenize("a--b-c", "--"), (std::vector<std::string>{"a", "b-c"}));
    // Both kinds of slash end a folder name, and a name without a folder comes back unchanged.
    EXPECT_EQ(extractFilename("dir/sub\\file.psd"), "file.psd");
    EXPECT_EQ(extractFilename("file.psd"), "file.psd");
}

} // namespace documentfonts_test

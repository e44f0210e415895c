// The document font suite over a host in memory: what a scan records, what counts as
// missing, when requests are (not) sent, and replacement in the document's runs.
#include "hostfixture.h"
#include "idobserver.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace suite_test {

using namespace TPX;

namespace {

class Suite : public FakeHostTest
{
protected:
    TPXFontInfoPtr record(const std::string &id, bool available, bool inLibrary = false)
    {
        auto made = std::make_shared<TPXFontInfo>();
        made->font.syncID = id;
        made->font.psName = id;
        made->isAvailableInHost = made->wasAvailableInHost = available;
        made->isInLibrary = inLibrary;
        return made;
    }
};

} // namespace

TEST_F(Suite, ScanRecordsTheThreeListsInOrderWithTheirNames)
{
    const uint32_t minion = document.addFamily("Minion", {{"Regular", "Minion-Regular", ID::kOpenTypeCFF},
                                                          {"", "", ID::kType1}});
    const uint32_t gothic = document.addFamily("Gothic", {{"Bold", "Gothic-Bold", ID::kTrueType}});
    const uint32_t kozuka = document.addFamily("Kozuka", {{"Light", "KozMin", ID::kOpenTypeTT}});
    document.missing = {{"Regular", minion}, {"", minion}, {"Italic", minion} /* no such style */,
                        {"Bold", 99} /* no such family */, {"Light", kozuka} /* a composite font's name */};
    document.available = {{"Bold", gothic}};
    document.composites = {"KozMin", ""};
    session.fonts.add("Futura", "Medium", "Futura-Medium");
    document.named = {{"Futura Medium", true}, {"Unknown Font", true}};
    session.fonts.fonts["Futura Medium"] = {"Futura", "Medium", "Futura-Medium"};

    // The host's random numbers are its own: a scan leaves their sequence alone.
    std::srand(7);
    const int next = std::rand();
    std::srand(7);
    const TPXFontList list = IDFontSuite::ScanDocument(&document);
    EXPECT_EQ(std::rand(), next);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]->font.syncID, std::to_string(minion) + "-Minion-Regular");
    EXPECT_EQ(list[0]->font.type, 2);
    EXPECT_FALSE(list[0]->isAvailableInHost);
    // No style name is "Regular"; no PostScript name is the family's.
    EXPECT_EQ(list[1]->font.styleName, "Regular");
    EXPECT_EQ(list[1]->font.psName, "Minion");
    EXPECT_EQ(list[1]->font.syncID, std::to_string(minion) + "-Minion");
    EXPECT_EQ(list[1]->font.type, 0);
    EXPECT_EQ(list[2]->font.psName, "Gothic-Bold");
    EXPECT_TRUE(list[2]->isAvailableInHost);
    EXPECT_EQ(list[2]->font.type, 1);
    EXPECT_EQ(list[3]->documentFontName, "Futura Medium");
    EXPECT_EQ(list[3]->font.psName, "Futura-Medium");
    EXPECT_EQ(list[3]->font.type, 4);
    EXPECT_EQ(list[3]->font.syncID, "0-Futura-Medium");
    EXPECT_FALSE(list[3]->isAvailableInHost);

    // A second scan of the unchanged document pairs with the first by sync id.
    const TPXFontList again = IDFontSuite::ScanDocument(&document);
    ASSERT_EQ(again.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(again[i]->font.syncID, list[i]->font.syncID);
    EXPECT_TRUE(IDFontSuite::ScanDocument(nullptr).empty());
}

TEST_F(Suite, FontTypesFromTheHostsTechnology)
{
    struct Case { int technology; bool openType; int type; };
    const Case cases[] = {{0, false, 0}, {0, true, 2}, {1, false, 1}, {1, true, 3},
                          {6, false, 2}, {8, false, 3}, {5, false, 4}, {-1, true, 4}};
    for (const Case &c : cases) {
        TPXFontInfo info;
        IDFontSuite::applyFontType(info, c.technology, c.openType);
        EXPECT_EQ(info.font.type, c.type) << c.technology << " " << c.openType;
    }
}

TEST_F(Suite, MissingCountsAndTheMissingList)
{
    EXPECT_EQ(IDFontSuite::getNumMissingFonts({}, true), 0);
    TPXFontInfoPtr hostHas = record("a", true, true);
    hostHas->font.isTypeMatchingActive = false; // host has it, its library match is not on
    TPXFontInfoPtr matched = record("b", true, true);
    matched->font.isTypeMatchingActive = true;
    TPXFontInfoPtr lacking = record("c", false);
    const TPXFontList list{hostHas, matched, lacking};
    for (const TPXFontInfoPtr &each : list)
        each->selectedContainerID = "42";
    EXPECT_EQ(IDFontSuite::getNumMissingFonts(list, false), 1);
    EXPECT_EQ(IDFontSuite::getNumMissingFonts(list, true), 2);
    EXPECT_EQ(IDFontSuite::getNumFontsNotInstalled(list), 1);
    const TPXFontList missing = IDFontSuite::getMissingFonts(list, true);
    ASSERT_EQ(missing.size(), 2u);
    EXPECT_EQ(missing[0], hostHas);
    EXPECT_EQ(missing[1], lacking);
    // Every record's chosen container is reset, also of those not returned.
    for (const TPXFontInfoPtr &each : list)
        EXPECT_EQ(each->selectedContainerID, "-1");
}

TEST_F(Suite, NothingToActivateSendsNothing)
{
    TPXFontInfoPtr replaced = record("a", false, true);
    replaced->isReplaced = true;
    TPXFontInfoPtr outside = record("b", false, false);
    TPXFontInfoPtr onAlready = record("c", true, true);
    onAlready->font.isTypeMatchingActive = true;
    IDFontSuite::activateAll({replaced, outside, onAlready});
    EXPECT_TRUE(session.alerts.empty());
    // One that can be activated is asked for, and the missing application is reported once.
    IDFontSuite::activateAll({replaced, record("d", false, true)});
    EXPECT_EQ(session.alerts.size(), 1u);
}

TEST_F(Suite, WithoutTheApplicationRequestsStopAfterTheAlert)
{
    TPXFontList list{record("a", false)};
    EXPECT_EQ(IDFontSuite::basicTpxChecks(), -1);
    ASSERT_EQ(session.alerts.size(), 1u);
    EXPECT_EQ(session.alerts[0], Helpers::text("0x11f300kTypariumNotFoundKey"));
    EXPECT_FALSE(IDFontSuite::syncFontsWithTpx(list, true));
    IDFontSuite::showInfo(list);
    IDFontSuite::buyFonts(list);
    EXPECT_EQ(session.alerts.size(), 4u);
    EXPECT_FALSE(list[0]->isInLibrary);
}

TEST_F(Suite, ReplacementSetsFamilyThenStyleOfEveryRunOfTheOldFont)
{
    session.fonts.add("Helvetica", "Bold", "Helvetica-Bold");
    const uint32_t minion = document.addFamily("Minion", {{"Regular", "Minion-Regular", 6}, {"Bold", "Minion-Bold", 6}});
    const uint32_t other = document.addFamily("Other", {{"Regular", "Other-Regular", 6}});
    document.stories = {{{5, minion, "Regular"}, {3, other, "Regular"}, {4, minion, "Regular"}},
                        {{0, minion, "Regular"}},
                        {{2, minion, "Bold"}, {7, minion, "Regular"}}};
    IDFontSuite::replaceFont(&document, "Minion-Regular", "Helvetica-Bold");
    // Two commands a run; the empty run and the other fonts' runs are left alone.
    EXPECT_EQ(document.commands, 6);
    const uint32_t helvetica = document.documentFamilyFor({"Helvetica", "Bold", "Helvetica-Bold"});
    for (const auto &[story, run] : std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {2, 1}}) {
        EXPECT_EQ(document.stories[story][run].familyUID, helvetica);
        EXPECT_EQ(document.stories[story][run].styleName, "Bold");
    }
    EXPECT_EQ(document.stories[0][1].familyUID, other);
    EXPECT_EQ(document.stories[2][0].styleName, "Bold");
    EXPECT_EQ(document.stories[2][0].familyUID, minion);

    // A name the host does not know, or no run uses: nothing is run.
    const int before = document.commands;
    IDFontSuite::replaceFont(&document, "Minion-Bold", "NoSuch-Font");
    IDFontSuite::replaceFont(&document, "Unused-Font", "Helvetica-Bold");
    IDFontSuite::replaceFont(nullptr, "Minion-Bold", "Helvetica-Bold");
    EXPECT_EQ(document.commands, before);
}

TEST_F(Suite, AFailedCommandLeavesEachRunWholeAndMovesToTheNextStory)
{
    session.fonts.add("Helvetica", "Bold", "Helvetica-Bold");
    const uint32_t minion = document.addFamily("Minion", {{"Regular", "Minion-Regular", 6}});
    const uint32_t helvetica = document.documentFamilyFor({"Helvetica", "Bold", "Helvetica-Bold"});
    using Run = std::pair<uint32_t, std::string>;
    const Run before{minion, "Regular"}, after{helvetica, "Bold"};
    // The failing command: the second run's family ends the story there; the first run's
    // style puts its family back and ends the story. The next story is changed either way.
    const struct
    {
        int failing;
        Run first, second;
    } cases[] = {{2, after, before}, {1, before, before}};
    for (const auto &c : cases) {
        document.stories = {{{1, minion, "Regular"}, {1, minion, "Regular"}}, {{1, minion, "Regular"}}};
        document.attempts = 0;
        document.failing = c.failing;
        IDFontSuite::replaceFont(&document, "Minion-Regular", "Helvetica-Bold");
        const auto runOf = [&](int story, int run) {
            return Run{document.stories[story][run].familyUID, document.stories[story][run].styleName};
        };
        EXPECT_EQ(runOf(0, 0), c.first) << c.failing;
        EXPECT_EQ(runOf(0, 1), c.second) << c.failing;
        EXPECT_EQ(runOf(1, 0), after) << c.failing;
    }
}

TEST_F(Suite, RescanKeepsTheRecordsOfFontsStillInTheDocument)
{
    TPXFontInfoPtr kept = record("1-Kept", false, true);
    kept->isReplaced = true;
    kept->isCollapsed = false;
    kept->selectedContainerID = "7";
    kept->font.count = 3;
    TPXFontInfoPtr gone = record("2-Gone", false);
    const TPXFontList old{kept, gone};

    TPXFontInfoPtr rescanned = record("1-Kept", true);
    rescanned->isInLibrary = false;
    TPXFontInfoPtr fresh = record("3-New", false);
    const TPXFontList merged = FontChangeObserver::mergeRescan(old, {fresh, rescanned});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0], fresh);
    EXPECT_EQ(merged[1], kept); // the same object, with what the user gave it
    EXPECT_TRUE(kept->isReplaced);
    EXPECT_FALSE(kept->isCollapsed);
    EXPECT_EQ(kept->font.count, 3u);
    // Availability and library state come from the new scan.
    EXPECT_TRUE(kept->isAvailableInHost);
    EXPECT_TRUE(kept->wasAvailableInHost);
    EXPECT_FALSE(kept->isInLibrary);
}

TEST_F(Suite, FontListChangesOutsideADialogPhaseAreIgnored)
{
    const uint32_t minion = document.addFamily("Minion", {{"Regular", "Minion-Regular", 6}});
    document.missing = {{"Regular", minion}};
    FontChangeObserver &observer = fontChangeObserver();
    observer.SetEnabled(true);
    TPXFontInfoPtr old = record("x", false);
    IDFontSuite::getFontSuite(false).setFontList({old});
    observer.Update(ID::kFontListChangedMessage); // no document
    IDFontSuite::getFontSuite(false).setDocument(&document);
    observer.Update(0x1234); // another change
    EXPECT_EQ(IDFontSuite::getFontSuite(false).fontList(), TPXFontList{old});
    observer.Update(ID::kFontListChangedMessage);
    ASSERT_EQ(IDFontSuite::getFontSuite(false).fontList().size(), 1u);
    EXPECT_EQ(IDFontSuite::getFontSuite(false).fontList()[0]->font.psName, "Minion-Regular");
    observer.SetEnabled(false);
}

} // namespace suite_test

// The font tree's model and what its rows show, headless.
#include "fonttree.h"
#include "idfontsuite.h"
#include "idhelpers.h"

#include <gtest/gtest.h>

namespace tree_test {

using namespace TPX;

namespace {

TPXFontInfoPtr font(const std::string &id, bool available, bool inLibrary, int candidates = 0)
{
    auto made = std::make_shared<TPXFontInfo>();
    made->font.syncID = id;
    made->documentFontName = id;
    made->isAvailableInHost = available;
    made->isInLibrary = inLibrary;
    for (int i = 0; i < candidates; ++i)
        made->font.fontInfos.push_back({id + "#" + std::to_string(i), "candidate " + std::to_string(i)});
    return made;
}

class Tree : public ::testing::Test
{
protected:
    void SetUp() override { IDFontSuite::getFontSuite(true); }
    void TearDown() override { IDFontSuite::getFontSuite(true); }
    void setList(const TPXFontList &list) { IDFontSuite::getFontSuite(false).setFontList(list); }
    TreeViewDataModel model;
};

} // namespace

TEST_F(Tree, RebuildNumbersFontsAndCandidates)
{
    TPXFontInfoPtr two = font("two", false, true, 2);
    TPXFontInfoPtr outside = font("outside", false, false, 3); // not in the library: no candidates
    TPXFontInfoPtr present = font("present", true, true, 1);   // the host has it: not listed
    TPXFontInfoPtr none = font("none", false, true, 0);
    two->selectedContainerID = "9";
    setList({two, present, outside, none});
    model.Rebuild();
    const TreeViewDataNode *root = model.GetRootNode();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetNodeType(), TreeViewDataNode::kRoot);
    EXPECT_EQ(root->GetNodeNo(), 0);
    EXPECT_EQ(root->GetContainerID(), "-10");
    ASSERT_EQ(model.GetChildCount(root), 3);
    const TreeViewDataNode *first = model.GetNthChildNode(root, 0);
    EXPECT_EQ(first->GetNodeNo(), 1);
    EXPECT_EQ(first->GetContainerID(), "-1"); // every rebuild resets the choice
    ASSERT_EQ(model.GetChildCount(first), 2);
    EXPECT_EQ(first->GetNthChild(0)->GetNodeNo(), 1);
    EXPECT_EQ(first->GetNthChild(1)->GetNodeNo(), 2);
    EXPECT_EQ(first->GetNthChild(1)->GetContainerID(), "two#1");
    EXPECT_EQ(first->GetNthChild(1)->GetData(), two);
    EXPECT_EQ(model.GetNthChildNode(root, 1)->GetNodeNo(), 4);
    EXPECT_EQ(model.GetChildCount(model.GetNthChildNode(root, 1)), 0);
    EXPECT_EQ(model.GetChildCount(model.GetNthChildNode(root, 2)), 0);
    EXPECT_EQ(model.GetParentNode(first), root);
    EXPECT_EQ(model.GetParentNode(root), nullptr);
    EXPECT_EQ(model.GetChildIndexFor(root, model.GetNthChildNode(root, 2)), 2);
    EXPECT_EQ(model.GetChildIndexFor(root, first->GetNthChild(0)), -1); // another parent's child
    EXPECT_EQ(model.GetChildIndexFor(nullptr, first), -1);
}

TEST_F(Tree, StaleWhenTheMissingFontsOrTheirReplacedMarksChange)
{
    EXPECT_TRUE(model.NeedRebuild()); // no tree yet
    TPXFontInfoPtr a = font("a", false, true), b = font("b", false, false);
    setList({});
    model.Rebuild();
    EXPECT_FALSE(model.NeedRebuild()); // nothing missing: the root alone
    setList({a, b});
    EXPECT_TRUE(model.NeedRebuild());
    model.Rebuild();
    EXPECT_FALSE(model.NeedRebuild());
    a->font.count = 5; // counts and activity alone do not matter
    a->font.isActive = true;
    EXPECT_FALSE(model.NeedRebuild());
    a->isReplaced = true;
    EXPECT_TRUE(model.NeedRebuild());
    model.Rebuild();
    b->isAvailableInHost = true; // gone from the missing list
    EXPECT_TRUE(model.NeedRebuild());
    model.Rebuild();
    // Repeated sync ids with partners on both sides count as unchanged.
    TPXFontInfoPtr twin = font("a", false, true);
    twin->isReplaced = true;
    setList({a, twin, b});
    EXPECT_FALSE(model.NeedRebuild());
}

TEST_F(Tree, NodeOrder)
{
    TPXFontInfoPtr alpha = font("Alpha", false, true, 1);
    TPXFontInfoPtr beta = font("Beta", false, true, 0);
    setList({alpha, beta});
    model.Rebuild();
    const TreeViewDataNode *fontNode = model.GetRootNode()->GetNthChild(0);
    const TreeViewDataNode *candidate = fontNode->GetNthChild(0);
    EXPECT_EQ(compareNodes(fontNode, candidate), 1); // the candidate comes first
    EXPECT_EQ(compareNodes(candidate, fontNode), -1);
    EXPECT_LT(compareNodes(fontNode, model.GetRootNode()->GetNthChild(1)), 0);
    EXPECT_EQ(compareNodes(fontNode, nullptr), 0);
    // Same type and number in two trees: by display name, then style.
    TreeViewDataModel other;
    beta->documentFontName = "Alpha";
    setList({beta});
    other.Rebuild();
    alpha->font.styleName = "Bold";
    beta->font.styleName = "Italic";
    EXPECT_LT(compareNodes(fontNode, other.GetRootNode()->GetNthChild(0)), 0);
}

TEST(TreeRows, StatusTextAndColour)
{
    struct Case
    {
        uint32_t typeMatching;
        bool active, available, inLibrary, replaced;
        const char *key;
        double red;
    };
    const Case cases[] = {
        {3, false, false, true, false, "0x11f300kTypariumMulitpleTextKey", 0.98},
        {3, false, false, true, true, "0x11f300kTypariumReplacedTextKey", 0.98},
        {1, false, false, true, false, "0x11f300kTypariumAvailableTextKey", 0.2},
        {1, true, false, true, false, "0x11f300kTypariumPendingTextKey", 0.2},
        {1, true, true, false, false, "0x11f300kTypariumAvailableTextKey", 0.8},
        {0, false, false, false, false, "0x11f300kTypariumMissingTextKey", 0.8},
        {0, false, false, true, false, "", 0.8},
        {0, false, false, true, true, "0x11f300kTypariumReplacedTextKey", 0.98},
    };
    for (const Case &c : cases) {
        TPXFontInfo info;
        info.font.typeMatchingCount = c.typeMatching;
        info.font.isTypeMatchingActive = c.active;
        info.isAvailableInHost = c.available;
        info.isInLibrary = c.inLibrary;
        info.isReplaced = c.replaced;
        const RowStatus status = rowStatus(info);
        EXPECT_EQ(status.key, c.key) << c.typeMatching << c.active << c.available << c.inLibrary << c.replaced;
        EXPECT_DOUBLE_EQ(status.red, c.red) << c.key;
    }
    EXPECT_FALSE(Helpers::text("0x11f300kTypariumPendingTextKey").empty());
}

TEST(TreeRows, ExpansionFollowsTheUsersChoiceOrTheCandidateCount)
{
    TPXFontInfo info;
    EXPECT_EQ(expansionFor(info), Expansion::Leave);
    info.font.fontInfos = {{"1", "one"}};
    EXPECT_EQ(expansionFor(info), Expansion::Collapse);
    info.font.fontInfos.push_back({"2", "two"});
    EXPECT_EQ(expansionFor(info), Expansion::Expand);
    info.font.fontInfos.pop_back();
    info.isCollapsed = false; // the user opened it
    EXPECT_EQ(expansionFor(info), Expansion::Expand);
}

TEST(TreeRows, CandidateRowsAreAsHighAsTheirWrappedDescription)
{
    TPXFontInfo info;
    info.font.fontInfos = {{"7", "abcdefghij"}, {"8", "x"}, {"7", "abcdefghijklmnopqrstu"}};
    const Helpers::Measure tenPerChar = [](const std::u32string &piece) { return 10.0 * double(piece.size()); };
    // The last matching entry counts: 21 characters at 80 wide are 8 + 8 + 5.
    EXPECT_EQ(candidateLines(info, "7", 80, tenPerChar), 3);
    EXPECT_EQ(kRowLineHeight * candidateLines(info, "7", 80, tenPerChar), 57);
    EXPECT_EQ(candidateDescription(info, "7"), "abcdefghijklmnopqrstu");
    EXPECT_EQ(candidateLines(info, "8", 80, tenPerChar), 1);
    EXPECT_EQ(candidateLines(info, "none", 80, tenPerChar), 0);
}

TEST(Helpers, LineBreaking)
{
    const Helpers::Measure tenPerChar = [](const std::u32string &piece) { return 10.0 * double(piece.size()); };
    struct Case { std::u32string text; double width; std::vector<std::u32string> lines; };
    const Case cases[] = {
        {U"", 50, {U""}},
        {U"abc", 50, {U"abc"}},                 // narrower than the width
        {U"abcde", 50, {U"abcde"}},             // exactly the width ends the text
        {U"abcdefg", 50, {U"abcde", U"fg"}},    // a line ends where it reaches the width
        {U"ab\U0001F600cd", 20, {U"ab", U"\U0001F600c", U"d"}},
        {U"abcdefghijklmnopqrstuvw", 30, {U"abc", U"def", U"ghi", U"jkl", U"mno", U"pqr", U"stu", U"vw"}},
        {U"ab", 0, {U"", U"a", U"b"}}, // even an empty piece reaches no width
    };
    for (const Case &c : cases)
        EXPECT_EQ(Helpers::breakString(c.text, c.width, tenPerChar), c.lines);
}

TEST(Helpers, Utf8FromHostStrings)
{
    EXPECT_EQ(Helpers::convertToUTF8(u""), "");
    EXPECT_EQ(Helpers::convertToUTF8(u"Caf\u00e9 \U0001D11E"), "Caf\xc3\xa9 \xf0\x9d\x84\x9e");
    EXPECT_EQ(Helpers::convertToUTF8(std::u16string(1, char16_t(0xD800))), ""); // a lone surrogate
}

} // namespace tree_test

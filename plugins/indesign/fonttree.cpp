/*
 * Turns the suite's missing-font records into a root, font and candidate tree, and works out each
 * row's text, colour and opening state from the same records. Rebuild makes the nodes and notes
 * every shown font's sync id and replaced mark; NeedRebuild asks the suite again and compares the
 * answer with those notes. Nodes share their records with the suite, so a record changed there
 * shows through the existing rows. A rebuild destroys the earlier nodes, so node pointers handed
 * out before it must not be used afterwards.
 */
#include "fonttree.h"

#include "idfontsuite.h"
#include "korvel.h"

#include <unordered_map>

namespace TPX {

void TreeViewDataNode::AddChild(std::unique_ptr<TreeViewDataNode> child)
{
    // The vector owns the child and the parent link is a plain pointer back. The link is set first
    // because the move leaves child empty.
    child->SetParent(this);
    m_children.push_back(std::move(child));
}

const TreeViewDataNode *TreeViewDataModel::GetParentNode(const TreeViewDataNode *node) const
{
    return node ? node->GetParent() : nullptr;
}

int TreeViewDataModel::GetChildCount(const TreeViewDataNode *node) const
{
    return node ? node->ChildCount() : 0;
}

TreeViewDataNode *TreeViewDataModel::GetNthChildNode(const TreeViewDataNode *node, int index) const
{
    // GetNthChild indexes the vector unchecked, so the range has to be tested here.
    if (!node || index < 0 || index >= node->ChildCount())
        return nullptr;
    return node->GetNthChild(index);
}

int TreeViewDataModel::GetChildIndexFor(const TreeViewDataNode *parent, const TreeViewDataNode *child) const
{
    if (!parent || !child)
        return -1;
    for (int i = 0; i < parent->ChildCount(); ++i)
        if (parent->GetNthChild(i) == child)
            return i;
    return -1;
}

void TreeViewDataModel::Rebuild()
{
    // The root stays null until the last line. If building stops halfway with an exception,
    // NeedRebuild still answers true.
    m_root.reset();
    m_shown.clear();
    IDFontSuite &suite = IDFontSuite::getFontSuite(false);
    const TPXFontList missing = IDFontSuite::getMissingFonts(suite.fontList(), false);
    auto root = std::make_unique<TreeViewDataNode>();
    root->SetNodeType(TreeViewDataNode::kRoot);
    root->SetNodeNo(0);
    root->SetData(std::make_shared<TPXFontInfo>());
    int number = 1;
    for (const TPXFontInfoPtr &record : missing) {
        auto font = std::make_unique<TreeViewDataNode>();
        font->SetData(record);
        font->SetNodeType(TreeViewDataNode::kMissingFont);
        font->SetNodeNo(number);
        // getMissingFonts has just written "-1" into the record, so a font row starts with that,
        // while its candidates carry real container ids.
        font->SetContainerID(record->selectedContainerID);
        if (record->isInLibrary) {
            for (const TpxProtocol::Font::Info &info : record->font.fontInfos) {
                auto candidate = std::make_unique<TreeViewDataNode>();
                candidate->SetData(record);
                candidate->SetNodeType(TreeViewDataNode::kCandidate);
                candidate->SetNodeNo(number);
                candidate->SetContainerID(info.containerID);
                font->AddChild(std::move(candidate));
                // Numbers keep rows in list order under compareNodes. A first font with two
                // candidates gets 1, its candidates 1 and 2, and the next font 4; the shared 1 is
                // harmless because the node types differ.
                ++number;
            }
        }
        root->AddChild(std::move(font));
        m_shown.emplace_back(record->font.syncID, record->isReplaced);
        ++number;
    }
    m_root = std::move(root);
}

bool TreeViewDataModel::NeedRebuild() const
{
    if (!m_root)
        return true;
    const TPXFontList missing = IDFontSuite::getMissingFonts(IDFontSuite::getFontSuite(false).fontList(), false);
    std::vector<std::pair<std::string, bool>> now;
    now.reserve(missing.size());
    for (const TPXFontInfoPtr &record : missing)
        now.emplace_back(record->font.syncID, record->isReplaced);
    const bool missingIsBig = now.size() >= m_shown.size();
    const auto &big = missingIsBig ? now : m_shown;
    const auto &small = missingIsBig ? m_shown : now;
    // For each sync id of the smaller list: which replaced states it has (bit 0 false, bit 1 true).
    std::unordered_map<std::string, int> partners;
    partners.reserve(small.size());
    for (const auto &[id, replaced] : small)
        partners[id] |= replaced ? 2 : 1;
    // The longer list is walked so that an extra font finds no partner. A font noted as not
    // replaced gives mask 1; once it is replaced the test is 1 & 2, which is 0, and the tree
    // counts as stale.
    for (const auto &[id, replaced] : big) {
        const auto found = partners.find(id);
        if (found == partners.end() || !(found->second & (replaced ? 2 : 1)))
            return true;
    }
    return false;
}

int compareNodes(const TreeViewDataNode *a, const TreeViewDataNode *b)
{
    if (!a || !b)
        return 0;
    if (a->GetNodeType() != b->GetNodeType())
        return b->GetNodeType() > a->GetNodeType() ? 1 : -1;
    if (a->GetNodeNo() != b->GetNodeNo())
        return a->GetNodeNo() < b->GetNodeNo() ? -1 : 1;
    const TPXFontInfoPtr left = a->GetData();
    const TPXFontInfoPtr right = b->GetData();
    if (!left || !right)
        return 0;
    const int byName = left->documentFontName.compare(right->documentFontName);
    return byName != 0 ? byName : left->font.styleName.compare(right->font.styleName);
}

RowStatus rowStatus(const TPXFontInfo &record)
{
    static const RowStatus orange{"", 0.98, 0.56, 0.4};
    static const RowStatus green{"", 0.2, 0.6, 0.4};
    static const RowStatus red{"", 0.8, 0.2, 0.2};
    RowStatus status;
    // The replaced mark outranks the match count, so a replaced font stays orange however many
    // matches it has.
    if (record.isReplaced) {
        status = orange;
        status.key = "0x11f300kTypariumReplacedTextKey";
    } else if (record.font.typeMatchingCount >= 2) {
        status = orange;
        status.key = "0x11f300kTypariumMulitpleTextKey";
    } else if (record.font.typeMatchingCount == 1) {
        status = record.isInLibrary ? green : red;
        // Pending means the match is active but the host does not list the font yet. The colour is
        // chosen separately, from library membership alone.
        status.key = record.font.isTypeMatchingActive && !record.isAvailableInHost
                         ? "0x11f300kTypariumPendingTextKey"
                         : "0x11f300kTypariumAvailableTextKey";
    } else {
        status = red;
        status.key = record.isInLibrary ? "" : "0x11f300kTypariumMissingTextKey";
    }
    return status;
}

Expansion expansionFor(const TPXFontInfo &record)
{
    if (!record.isCollapsed)
        return Expansion::Expand;
    const std::size_t candidates = record.font.fontInfos.size();
    if (candidates == 1)
        return Expansion::Collapse;
    // A collapsed font with no candidates is left alone, as there is nothing to open or close.
    return candidates >= 2 ? Expansion::Expand : Expansion::Leave;
}

std::string candidateDescription(const TPXFontInfo &record, const std::string &containerID)
{
    std::string description;
    // No early exit: a later entry with the same id overwrites an earlier one, the same choice
    // candidateLineTexts makes.
    for (const TpxProtocol::Font::Info &info : record.font.fontInfos)
        if (info.containerID == containerID)
            description = info.description;
    return description;
}

std::vector<std::u32string> candidateLineTexts(const TPXFontInfo &record, const std::string &containerID, double width,
                                               const Helpers::Measure &measure)
{
    // The last matching entry is the one shown.
    const TpxProtocol::Font::Info *match = nullptr;
    for (const TpxProtocol::Font::Info &info : record.font.fontInfos)
        if (info.containerID == containerID)
            match = &info;
    if (!match)
        return {};
    const std::u16string wide = Korvel::UTF8toUTF16(Korvel::validUtf8(match->description));
    std::u32string text;
    text.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t code = wide[i];
        // Joins a surrogate pair into one character so that a line break cannot split it: 0xD83D
        // 0xDE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600. The bounds test keeps a high
        // surrogate at the very end from reading past the text.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < wide.size())
            code = 0x10000 + ((code - 0xD800) << 10) + (char32_t(wide[++i]) - 0xDC00);
        text.push_back(code);
    }
    return Helpers::breakString(text, width, measure);
}

int candidateLines(const TPXFontInfo &record, const std::string &containerID, double width,
                   const Helpers::Measure &measure)
{
    // Counts the lines of the same breaking that yields the texts, so a row's height and its
    // content agree when width and measure are the same.
    return int(candidateLineTexts(record, containerID, width, measure).size());
}

} // namespace TPX

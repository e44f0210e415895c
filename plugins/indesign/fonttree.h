#pragma once

// The fonts dialog's tree: one node per missing font and, under a font the library holds,
// one per candidate it offers. What each row shows (status, colour, height, expansion) is
// worked out here, away from the widgets.
#include "idhelpers.h"
#include "tpxfontinfo.h"

#include <memory>
#include <string>
#include <vector>

namespace TPX {

class TreeViewDataNode
{
public:
    enum NodeType : int32_t { kRoot = 1, kMissingFont = 2, kCandidate = 3 };
    virtual ~TreeViewDataNode() = default;

    void AddChild(std::unique_ptr<TreeViewDataNode> child);
    int ChildCount() const { return int(m_children.size()); }
    TreeViewDataNode *GetNthChild(int index) const { return m_children[std::size_t(index)].get(); }
    const TreeViewDataNode *GetParent() const { return m_parent; }
    void SetParent(const TreeViewDataNode *parent) { m_parent = parent; }
    TPXFontInfoPtr GetData() const { return m_data; }
    void SetData(const TPXFontInfoPtr &data)
    {
        if (data != m_data)
            m_data = data;
    }
    NodeType GetNodeType() const { return m_type; }
    void SetNodeType(NodeType type) { m_type = type; }
    int GetNodeNo() const { return m_number; }
    void SetNodeNo(int number) { m_number = number; }
    const std::string &GetContainerID() const { return m_containerID; }
    void SetContainerID(const std::string &id) { m_containerID = id; }

private:
    std::vector<std::unique_ptr<TreeViewDataNode>> m_children;
    TPXFontInfoPtr m_data;
    const TreeViewDataNode *m_parent = nullptr;
    std::string m_containerID = "-10";
    NodeType m_type = kRoot;
    int m_number = -1;
};

// Builds the tree from the suite's font list and tells when it has gone stale.
class TreeViewDataModel
{
public:
    TreeViewDataNode *GetRootNode() const { return m_root.get(); }
    const TreeViewDataNode *GetParentNode(const TreeViewDataNode *node) const;
    int GetChildCount(const TreeViewDataNode *node) const;
    TreeViewDataNode *GetNthChildNode(const TreeViewDataNode *node, int index) const;
    int GetChildIndexFor(const TreeViewDataNode *parent, const TreeViewDataNode *child) const;
    void Rebuild();
    bool NeedRebuild() const;
    void Clear()
    {
        m_root.reset();
        m_shown.clear();
    }

private:
    std::unique_ptr<TreeViewDataNode> m_root;
    // The fonts as the tree shows them: the records are shared with the suite, so their
    // replaced marks are noted when the tree is built.
    std::vector<std::pair<std::string, bool>> m_shown;
};

// The order of two nodes (negative: a first): a greater node type first, then by number,
// then by the fonts' display and style names. Null nodes are equal.
int compareNodes(const TreeViewDataNode *a, const TreeViewDataNode *b);

// What a font row's status shows: a string-table key (empty: no text) and its colour.
struct RowStatus
{
    std::string key;
    double red = 0, green = 0, blue = 0;
};
RowStatus rowStatus(const TPXFontInfo &record);

// How a font row opens when it is made for display.
enum class Expansion { Leave, Collapse, Expand };
Expansion expansionFor(const TPXFontInfo &record);

inline constexpr int kRowLineHeight = 19;
inline constexpr double kTextViewWidth = 480;

// The description of the candidate with this container id (the last that matches), empty
// when none does.
std::string candidateDescription(const TPXFontInfo &record, const std::string &containerID);
// A candidate row's description broken into lines at the width; none when no candidate
// matches.
std::vector<std::u32string> candidateLineTexts(const TPXFontInfo &record, const std::string &containerID, double width,
                                               const Helpers::Measure &measure);
// The number of those lines.
int candidateLines(const TPXFontInfo &record, const std::string &containerID, double width,
                   const Helpers::Measure &measure);

} // namespace TPX

#pragma once

// The page-layout host's side of the simulator: a document model read from an IDML package
// (its fonts, composite fonts and stories) and a font manager over fontconfig.
#include "host/idhost.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace HostSim {

// The fonts the simulated host has: fontconfig's, read afresh on a rescan.
class FontconfigFontMgr final : public TPX::ID::IFontMgr
{
public:
    FontconfigFontMgr();
    uint64_t stateValue() override { return m_state; }
    void rescan() override;
    bool findFont(const std::string &name, TPX::ID::HostFont &font) override;
    int fontGroupCount() override { return int(m_groups.size()); }
    bool fontGroup(int index, std::vector<std::string> &psNames) override;
    void attach(TPX::ID::IFontListObserver *observer) override { m_observers.insert(observer); }
    void detach(TPX::ID::IFontListObserver *observer) override { m_observers.erase(observer); }
    int changesSeen() const { return m_changes; }

private:

    void load(bool reinitialize);

    std::map<std::string, TPX::ID::HostFont> m_byName;
    std::vector<std::vector<std::string>> m_groups;
    std::set<TPX::ID::IFontListObserver *> m_observers;
    uint64_t m_state = 0;
    int m_changes = 0;
};

// The font list of an IDML package alone: every font its font resources name. The fonts of a
// family (named by the enclosing element, often) share its name, held once in `families`.
struct IdmlFont
{
    size_t family = 0; // in IdmlFontList::families
    std::string style, psName, status, fontType;
};
struct IdmlFontList
{
    std::vector<std::string> families;
    std::vector<IdmlFont> fonts;
    std::vector<std::string> compositeFonts;
    const std::string &familyOf(const IdmlFont &font) const { return families[font.family]; }
};
// False with the reason in `error` for a package that cannot be read.
bool readIdmlFonts(const QString &path, IdmlFontList &fonts, QString *error);

class IdmlDocument final : public TPX::ID::IDocument
{
public:
    // The document of an IDML package, or null with the reason in `error`.
    static std::unique_ptr<IdmlDocument> open(const QString &path, TPX::ID::IFontMgr *fonts, QString *error);

    std::string name() const override { return m_name; }
    void rebuildUsedFonts() override;
    std::vector<TPX::ID::UsedFontEntry> missingFontStyles() override { return m_missing; }
    std::vector<TPX::ID::UsedFontEntry> availableFontStyles() override { return m_available; }
    std::vector<TPX::ID::NamedFontEntry> namedFonts() override { return m_named; }
    bool family(uint32_t uid, TPX::ID::FontFamily &family) override;
    bool compositeFonts(std::vector<std::string> &names, std::vector<bool> &valid) override;
    int storyCount() override { return int(m_stories.size()); }
    bool storyRuns(int story, std::vector<TPX::ID::TextRun> &runs) override;
    uint32_t documentFamilyFor(const TPX::ID::HostFont &font) override;
    bool applyFontFamily(int story, int32_t start, int32_t end, uint32_t familyUID) override;
    bool applyFontStyle(int story, int32_t start, int32_t end, const std::string &styleName) override;

    int commandsRun() const { return m_commands; }
    // "family|style story start end value" per command run, in order.
    const std::vector<std::string> &commandLog() const { return m_commandLog; }
    // "story start end PostScript-name" per run, for the simulator's report.
    std::vector<std::string> describeRuns();

private:
    IdmlDocument() = default;
    // One command: the runs are split at start and end and those between are changed.
    template<typename Change> bool applyAttribute(int story, int32_t start, int32_t end, Change change);

    std::string m_name;
    TPX::ID::IFontMgr *m_fonts = nullptr;
    std::vector<TPX::ID::FontFamily> m_families; // uid = index + 1
    std::map<std::string, uint32_t> m_familyByName;
    std::vector<std::string> m_composites;
    std::vector<std::string> m_unlistedFamilies; // named in stories, not in the font resources
    std::vector<std::vector<TPX::ID::TextRun>> m_stories;
    std::vector<TPX::ID::UsedFontEntry> m_missing, m_available;
    std::vector<TPX::ID::NamedFontEntry> m_named;
    int m_commands = 0;
    std::vector<std::string> m_commandLog;
};

} // namespace HostSim

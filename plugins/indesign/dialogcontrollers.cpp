/*
 * Decides how the missing-fonts dialog behaves: which buttons suit a selection, what a button
 * press sets off, and whether a notice rebuilds or closes the dialog. Selected tree nodes are
 * reduced to font records, which go to IDFontSuite, the source of the font list and document used
 * here. Replacement names gather in a map and are applied when OK is pressed. Two free functions
 * supply the progress shown while waiting and the sorted font names to choose from.
 */
#include "dialogcontrollers.h"

#include "idfontsuite.h"
#include "korvel.h"
#include "tpxnotifyhandler.h"

#include <algorithm>

namespace TPX {

namespace {

// The nodes walked by the dialog: up to the first that holds no font.
template<typename F> void walkSelection(const std::vector<const TreeViewDataNode *> &selected, F visit)
{
    // The walk ends at the first null node or node without a record instead of skipping it: for A,
    // null, B only A is visited.
    for (const TreeViewDataNode *node : selected) {
        if (!node)
            return;
        const TPXFontInfoPtr record = node->GetData();
        if (!record)
            return;
        visit(*node, record);
    }
}

} // namespace

bool TypariumDialogController::synchronizeDialog(bool force)
{
    if (!force && !m_model.NeedRebuild())
        return false;
    m_model.Rebuild();
    return true;
}

TypariumDialogController::ButtonStates
TypariumDialogController::selectionSync(const std::vector<const TreeViewDataNode *> &selected) const
{
    ButtonStates states;
    const bool store = isStoreEnabled();
    const std::size_t n = selected.size();
    // With nothing selected, the activate button gets the caption for activating all fonts,
    // matching ApplyDialogFields, which then takes the whole list.
    if (n == 0) {
        states.activateCaptionKey = "0x11f300kActiveAllButtonCaptionKey";
        return states;
    }
    states.buy = store && n == 1;
    states.replace = true;
    states.info = true;
    bool anyInLibrary = false;
    bool emptyContainer = false;
    walkSelection(selected, [&](const TreeViewDataNode &node, const TPXFontInfoPtr &record) {
        anyInLibrary = anyInLibrary || record->isInLibrary;
        emptyContainer = emptyContainer || node.GetContainerID().empty();
    });
    // One visited node with an empty container ID is enough to turn replacing off for the whole
    // selection.
    if (emptyContainer)
        states.replace = false;
    // A single library font among those visited keeps info and activate as they are.
    if (!anyInLibrary) {
        states.info = false;
        states.activate = false;
    }
    // A document's fonts can only be replaced while the dialog belongs to that document.
    if (!IDFontSuite::getFontSuite(false).document())
        states.replace = false;
    return states;
}

TPXFontList TypariumDialogController::chosenFonts(const std::vector<const TreeViewDataNode *> &selected)
{
    TPXFontList chosen;
    walkSelection(selected, [&](const TreeViewDataNode &node, const TPXFontInfoPtr &record) {
        // Fonts active through type matching or already given a replacement are passed over, so no
        // button acts on them again.
        if (record->font.isTypeMatchingActive || record->isReplaced)
            return;
        // Written into the shared record itself, so it stays there after the returned list is
        // gone.
        record->selectedContainerID = node.GetContainerID();
        chosen.push_back(record);
    });
    return chosen;
}

// Returns true only when the list was rebuilt, which happens for Replace alone and only while
// there is a document.
bool TypariumDialogController::ApplyDialogFields(Widget widget,
                                                 const std::vector<const TreeViewDataNode *> &selected)
{
    const TPXFontList chosen = chosenFonts(selected);
    switch (widget) {
    case Widget::OK:
        DoFontReplacements();
        return false;
    case Widget::Info:
        IDFontSuite::showInfo(chosen);
        return false;
    case Widget::Buy:
        IDFontSuite::buyFonts(chosen);
        return false;
    case Widget::Activate:
        Logger::log("activation", "starting font activation", 0);
        // The test is on the selection, not on the filtered list: if every selected font was
        // filtered out, an empty list is passed on rather than all fonts.
        IDFontSuite::activateAll(selected.empty() ? IDFontSuite::getFontSuite(false).fontList() : chosen);
        Logger::log("activation", "ending font activation", 0);
        return false;
    case Widget::Replace: {
        if (!IDFontSuite::getFontSuite(false).document())
            return false;
        const std::string name = replacerDialog ? replacerDialog() : std::string();
        // An empty name means none was picked. The map then stays unchanged, yet the list is still
        // rebuilt below.
        if (!name.empty()) {
            for (const TPXFontInfoPtr &record : chosen) {
                // Keyed by PostScript name, so records that share one also share the replacement,
                // and the latest choice wins.
                m_replacements[record->font.psName] = name;
                record->isReplaced = true;
            }
        }
        return synchronizeDialog(true);
    }
    case Widget::Other:
        return false;
    }
    return false;
}

TypariumDialogController::NoticeOutcome TypariumDialogController::OnTPXNotify()
{
    // Closing is tested before rebuilding, so a list with nothing missing is not rebuilt first.
    const TPXFontList copy = IDFontSuite::getFontSuite(false).fontList();
    if (IDFontSuite::getMissingFonts(copy, false).empty())
        return NoticeOutcome::Close;
    return synchronizeDialog(false) ? NoticeOutcome::Rebuilt : NoticeOutcome::Unchanged;
}

void TypariumDialogController::DoFontReplacements()
{
    IDFontSuite::replaceFonts(IDFontSuite::getFontSuite(false).document(), m_replacements);
}

WaitingStatus waitingStatus()
{
    WaitingStatus status;
    const TPXFontList copy = IDFontSuite::getFontSuite(false).fontList();
    status.total = int(copy.size());
    const int missing = int(IDFontSuite::getMissingFonts(copy, false).size());
    // With 5 fonts and 2 missing this gives 3, the text reads "Please Wait, 3 of 5 fonts
    // activated", and close stays false.
    status.activated = status.total - missing;
    status.close = missing == 0;
    status.text = "Please Wait, " + std::to_string(status.activated) + " of " + std::to_string(status.total)
                  + " fonts activated";
    return status;
}

bool replacerNames(ID::IFontMgr *manager, std::vector<std::string> &names)
{
    if (!manager)
        return false;
    // Collected apart from the caller's vector, so names keeps its old content when a group cannot
    // be read.
    std::vector<std::string> collected;
    const int groups = manager->fontGroupCount();
    for (int g = 0; g < groups; ++g) {
        std::vector<std::string> group;
        if (!manager->fontGroup(g, group))
            return false;
        collected.insert(collected.end(), group.begin(), group.end());
    }
    // The host's strings compare as UTF-16.
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(collected.size());
    // The cleaned text serves only as the sort key; the name itself keeps its original bytes.
    // std::move is just a cast here, so the key is computed before the name is moved from.
    for (std::string &name : collected)
        keyed.emplace_back(Korvel::UTF8toUTF16(Korvel::validUtf8(name)), std::move(name));
    // UTF-16 order differs from byte order above U+FFFF: U+1F600 starts with the unit D83D and
    // sorts before U+FF21, while in UTF-8 it comes after. Equal names are all kept, in group
    // order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    names.clear();
    for (auto &entry : keyed)
        names.push_back(std::move(entry.second));
    return true;
}

} // namespace TPX

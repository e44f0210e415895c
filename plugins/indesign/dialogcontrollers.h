#pragma once

// What the three dialogs decide, apart from their widgets: the fonts dialog's buttons,
// chosen fonts and replacements; the waiting dialog's progress; the replacer's names.
#include "fonttree.h"
#include "host/idhost.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace TPX {

class TypariumDialogController
{
public:
    enum class Widget { OK, Info, Buy, Activate, Replace, Other };
    struct ButtonStates
    {
        bool buy = false, replace = false, info = false, activate = true;
        std::string activateCaptionKey = "0x11f300kActiveButtonCaptionKey";
    };
    enum class NoticeOutcome { Rebuilt, Unchanged, Close };

    // Asks the user for the replacement font's name; empty when none was chosen.
    std::function<std::string()> replacerDialog;

    TreeViewDataModel &model() { return m_model; }
    // Rebuilds the tree when forced or stale; true when it did.
    bool synchronizeDialog(bool force);
    ButtonStates selectionSync(const std::vector<const TreeViewDataNode *> &selected) const;
    // The selection's fonts that can still be acted on, their chosen container written in.
    static TPXFontList chosenFonts(const std::vector<const TreeViewDataNode *> &selected);
    // A pressed button with the tree's selection; true when the tree was rebuilt.
    bool ApplyDialogFields(Widget widget, const std::vector<const TreeViewDataNode *> &selected);
    // A change notice while the dialog is open.
    NoticeOutcome OnTPXNotify();
    void DoFontReplacements();
    const std::map<std::string, std::string> &replacements() const { return m_replacements; }

private:
    TreeViewDataModel m_model;
    std::map<std::string, std::string> m_replacements;
};

struct WaitingStatus
{
    bool close = false;
    int total = 0;
    int activated = 0;
    std::string text;
};
// The waiting dialog's status for the suite's current list.
WaitingStatus waitingStatus();

// The PostScript names of the host's fonts, sorted as the host sorts its strings; false (and
// `names` untouched) when a font group cannot be had.
bool replacerNames(ID::IFontMgr *manager, std::vector<std::string> &names);

} // namespace TPX

#pragma once

// The legacy plug-in's missing-fonts and replace dialogs as models: the host's dialog
// manager draws their rows and items and hands them the user's clicks.

#include "legacyhost.h"
#include "tpxnotifyhandler.h"
#include "wexelfontsuite.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TPX::Photoshop::Legacy {

// The operations the host's dialog manager calls are virtual, so that they run the plug-in's
// own code whatever the host linked.
class ReplaceDialog
{
public:
    virtual ~ReplaceDialog() = default;
    enum Item { Ok = 1, Cancel = 2, List = 3 };
    // Fills the list with the host's fonts, in the host's order; nothing selected.
    virtual void init(Host::IHost &host);
    const TPXFontList &fonts() const { return m_fonts; }
    // The host's list: the active entry (-1 none).
    virtual void setActiveEntry(int index) { m_active = index; }
    virtual void press(int item);
    TPXFontInfoPtr getSelectedFont(bool &ok) const
    {
        ok = bool(m_selected);
        return m_selected;
    }
    std::string itemText(int item) const;

private:
    TPXFontList m_fonts;
    TPXFontInfoPtr m_selected;
    int m_active = -1;
};

class MissingFontsDialog : public ITPXChangeNotifier
{
public:
    enum Item {
        Ok = 1, Cancel = 2, Info = 3, Buy = 4, Activate = 5, Replace = 6, List = 7, StateHeader = 8,
        NameHeader = 9, StyleHeader = 10, TechnologyHeader = 11
    };
    enum RowKind { ChoiceRow = 1, FontRow = 2 };
    struct Row
    {
        RowKind kind = FontRow;
        std::string containerID;
        TPXFontInfoPtr font;
        std::string text; // a choice row's description
        std::string family, style, technology, state;
        uint32_t stateColour = 0;
        bool expanded = false;
        std::vector<Row> choices;
    };
    // A row: the font row's index, and the choice's index under it (-1: the font row).
    struct RowRef
    {
        size_t font = 0;
        int choice = -1;
        bool operator<(const RowRef &o) const { return font != o.font ? font < o.font : choice < o.choice; }
        bool operator==(const RowRef &o) const { return font == o.font && choice == o.choice; }
    };
    struct ItemState
    {
        std::string text;
        bool enabled = true;
    };
    // The close once nothing is missing leaves the user a moment to see it.
    static constexpr int kCloseDelayMilliseconds = 3333;
    static constexpr int kRefreshMilliseconds = 1000;

    explicit MissingFontsDialog(ILegacyHost &host);
    ~MissingFontsDialog() override;

    void setFontData(const TPXFontList &fonts) { m_fonts = fonts; }
    // Opening: rows, buttons, the notice listener, and a font request for the whole list.
    virtual void init();
    // Closing: the listener goes.
    void destroy();

    const std::vector<Row> &rows() const { return m_rows; }
    const Row *row(const RowRef &ref) const;
    virtual ItemState item(int item) const;
    virtual void setSelection(std::vector<RowRef> selection);
    void setActiveRow(const RowRef *ref);
    virtual void setExpanded(size_t fontRow, bool expanded);
    // A click of an item; OK and Cancel end the dialog.
    virtual void press(int item);
    virtual void doubleClick(const RowRef &ref);
    // The refresh timer.
    virtual void tick();
    void OnTPXNotify(const std::string &notice) override;

    bool ended() const { return m_endItem != 0; }
    int endItem() const { return m_endItem; }
    // How long the host keeps the ended dialog up (an end on its own once nothing is missing).
    int closeDelayMilliseconds() const { return m_closeDelay; }
    const ReplacementMap &replacements() const { return m_replacements; }
    ReplaceDialog &replaceDialog() { return m_replaceDialog; }

    void synchronizeDialog();
    void updateFontList();
    void processReplacements();

private:
    // The application must run and be recent enough for a request; false ended the dialog.
    bool applicationReady();
    void request();

    ILegacyHost &m_host;
    TPXFontList m_fonts;
    ReplacementMap m_replacements;
    ReplaceDialog m_replaceDialog;
    std::vector<Row> m_rows;
    std::vector<RowRef> m_selection;
    bool m_hasActive = false;
    RowRef m_active;
    std::map<int, ItemState> m_items;
    bool m_registered = false;
    int m_endItem = 0;
    int m_closeDelay = 0;
};

} // namespace TPX::Photoshop::Legacy

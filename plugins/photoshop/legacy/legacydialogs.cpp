/*
 * Keeps the state of the missing fonts dialog and its replacement picker, while windows and modal
 * loops are left to the host. m_fonts is the source: synchronizeDialog() builds the rows from it,
 * and updateFontList() derives the buttons from the selection. press() sends events to the
 * application or notes replacements and then rebuilds the rows. A notice makes the dialog request
 * the fonts again and rebuild. Noted replacements reach the document only through
 * processReplacements(), on OK or when no font is missing any more.
 */
#include "legacydialogs.h"

#include "legacystrings.h"
#include "tpxcontroller.h"
#include "tpxevents.h"

#include <algorithm>

namespace TPX::Photoshop::Legacy {

namespace {

std::string text(int number) { return TPXLanguageMgr::getLanguageMgr().getString(number); }

} // namespace

// Clears the former choice and active row, so each opening starts without a pick, then builds one
// record for each font the host offers.
void ReplaceDialog::init(Host::IHost &host)
{
    m_selected.reset();
    m_active = -1;
    m_fonts.clear();
    for (const Host::HostFont &font : host.availableFonts()) {
        auto record = std::make_shared<TPXFontInfo>();
        record->font.psName = font.postScriptName;
        record->font.familyName = font.familyName;
        record->font.styleName = font.styleName;
        record->documentFontName = font.familyName;
        m_fonts.push_back(record);
    }
}

void ReplaceDialog::press(int item)
{
    // OK without a valid active row selects null. The sign is tested before the cast, as -1 means
    // no row.
    if (item == Ok)
        m_selected = m_active >= 0 && size_t(m_active) < m_fonts.size() ? m_fonts[size_t(m_active)] : nullptr;
}

std::string ReplaceDialog::itemText(int item) const
{
    return item == Ok ? text(TPXLanguageMgr::Ok) : item == Cancel ? text(TPXLanguageMgr::Cancel) : std::string();
}

MissingFontsDialog::MissingFontsDialog(ILegacyHost &host) : m_host(host) {}

MissingFontsDialog::~MissingFontsDialog() { destroy(); }

void MissingFontsDialog::init()
{
    synchronizeDialog();
    m_items[Info].enabled = false;
    m_items[Replace].enabled = false;
    m_items[Buy].enabled = false;
    // Registered before the request goes out, so that a notice following it finds the dialog.
    NotifiyHandlerFactory::getNotifyHandler(false)->registerNotifier(this);
    m_registered = true;
    request();
}

void MissingFontsDialog::destroy()
{
    // The flag makes destroy() repeatable: the destructor calls it again after an explicit call,
    // and the dialog is unregistered once.
    if (m_registered)
        NotifiyHandlerFactory::getNotifyHandler(false)->unregisterNotifier(this);
    m_registered = false;
}

void MissingFontsDialog::request()
{
    // A reply that cannot be read leaves the fonts as they were.
    try {
        TPXFontRequestEvent event;
        event.activate = false;
        // The event shares the dialog's records and does not copy them, so what it changes in them
        // shows at the next rebuild.
        event.fontList = m_fonts;
        event.build();
        event.send();
    } catch (const std::exception &e) {
        m_host.report(std::string("error: ") + e.what());
    }
}

// {2, -1} names the third font row and {2, 0} its first choice; anything out of range gives null.
// The pointer leads into m_rows and is valid only until synchronizeDialog() rebuilds them.
const MissingFontsDialog::Row *MissingFontsDialog::row(const RowRef &ref) const
{
    if (ref.font >= m_rows.size())
        return nullptr;
    const Row &font = m_rows[ref.font];
    if (ref.choice < 0)
        return &font;
    return size_t(ref.choice) < font.choices.size() ? &font.choices[size_t(ref.choice)] : nullptr;
}

MissingFontsDialog::ItemState MissingFontsDialog::item(int item) const
{
    const auto found = m_items.find(item);
    return found == m_items.end() ? ItemState{} : found->second;
}

void MissingFontsDialog::setSelection(std::vector<RowRef> selection)
{
    // References that lead to no row are dropped here, because updateFontList() and press() use
    // row() on the selection without testing for null.
    selection.erase(std::remove_if(selection.begin(), selection.end(), [this](const RowRef &r) { return !row(r); }),
                    selection.end());
    m_selection = std::move(selection);
    updateFontList();
}

void MissingFontsDialog::setActiveRow(const RowRef *ref)
{
    m_hasActive = ref && row(*ref);
    if (m_hasActive)
        m_active = *ref;
}

void MissingFontsDialog::setExpanded(size_t fontRow, bool expanded)
{
    // A font row without choices has nothing to open, so the call is ignored.
    if (fontRow < m_rows.size() && !m_rows[fontRow].choices.empty())
        m_rows[fontRow].expanded = expanded;
}

void MissingFontsDialog::synchronizeDialog()
{
    // The open state is kept by record and not by row number, since rows move: when the first of
    // three fonts becomes active, the second takes its place.
    std::map<TPXFontInfoPtr, bool> expanded;
    for (const Row &row : m_rows)
        if (!row.choices.empty())
            expanded[row.font] = row.expanded;
    // Rows are rebuilt: a selection of old rows would name other fonts.
    std::vector<TPXFontInfoPtr> selectedFontRows;
    // Only selected font rows are carried over; selected choice rows are lost in a rebuild.
    for (const RowRef &ref : m_selection)
        if (ref.choice < 0 && ref.font < m_rows.size())
            selectedFontRows.push_back(m_rows[ref.font].font);
    m_rows.clear();
    m_selection.clear();
    m_hasActive = false;
    for (const TPXFontInfoPtr &record : m_fonts) {
        // A font that has become active gets no row, so the list shrinks as activation goes on.
        if (record->font.isActive)
            continue;
        Row row;
        row.kind = FontRow;
        row.containerID = record->font.containerID;
        row.font = record;
        row.family = record->font.familyName;
        row.style = record->font.styleName;
        row.technology = record->getTechnology();
        row.state = text(record->isInLibrary ? TPXLanguageMgr::InLibrary : TPXLanguageMgr::NotInLibrary);
        row.stateColour = record->font.count == 1 && record->isInLibrary ? 0x339966FFu : 0xCC3333FFu;
        // Later cases overwrite earlier ones: a font with a count of 2 that has also been replaced
        // is shown as replaced, not as multiple.
        if (record->font.count > 1) {
            row.state = text(TPXLanguageMgr::Multiple);
            row.stateColour = 0xE58F1CFFu;
        }
        if (record->isReplaced) {
            row.state = text(TPXLanguageMgr::Replaced);
            row.stateColour = 0x00FF00FFu;
        }
        // A replaced font offers no choices, as its replacement is already settled.
        if (!record->font.fontInfos.empty() && !record->isReplaced) {
            for (const TpxProtocol::Font::Info &info : record->font.fontInfos) {
                Row choice;
                choice.kind = ChoiceRow;
                choice.containerID = info.containerID;
                choice.font = record;
                choice.text = info.description;
                row.choices.push_back(choice);
            }
            const auto before = expanded.find(record);
            // A state from before the rebuild wins. Otherwise a font with one choice starts closed
            // and one with three starts open.
            row.expanded = before != expanded.end() ? before->second : record->font.fontInfos.size() != 1;
        }
        // The row is not in the list yet, so the present size is the index it is about to get.
        // This must stay ahead of the push_back.
        if (std::find(selectedFontRows.begin(), selectedFontRows.end(), record) != selectedFontRows.end())
            m_selection.push_back({m_rows.size(), -1});
        m_rows.push_back(row);
    }
    updateFontList();
    // The test for ended() keeps a dialog that is already closing from applying its replacements
    // again on a later rebuild.
    if (WexelFontSuite::getNumMissingFonts(m_fonts) == 0 && !ended()) {
        processReplacements();
        // Ended with OK; the host keeps it up a moment longer without blocking its thread.
        m_endItem = Ok;
        m_closeDelay = kCloseDelayMilliseconds;
    }
}

void MissingFontsDialog::updateFontList()
{
    // Each item is first set afresh and then restricted by the selection, so nothing disabled for
    // an earlier selection stays behind.
    m_items[Ok] = {text(TPXLanguageMgr::Ok), true};
    m_items[Cancel] = {text(TPXLanguageMgr::Cancel), true};
    m_items[Info] = {text(TPXLanguageMgr::Info), true};
    m_items[Buy] = {text(TPXLanguageMgr::Buy), isStoreEnabled()};
    m_items[Activate] = {text(TPXLanguageMgr::ActivateAll), true};
    m_items[Replace] = {text(TPXLanguageMgr::Replace), true};
    m_items[NameHeader] = {text(TPXLanguageMgr::NameHeader), true};
    m_items[StyleHeader] = {text(TPXLanguageMgr::StyleHeader), true};
    m_items[TechnologyHeader] = {text(TPXLanguageMgr::TechnologyHeader), true};
    m_items[StateHeader] = {text(TPXLanguageMgr::StateHeader), true};
    // With nothing selected, Activate stays enabled under its "all" text, which matches what
    // press() does then.
    if (m_selection.empty()) {
        m_items[Info].enabled = m_items[Replace].enabled = m_items[Buy].enabled = false;
        return;
    }
    m_items[Activate].text = text(TPXLanguageMgr::Activate);
    if (m_selection.size() >= 2)
        m_items[Buy].enabled = false;
    // One selected font from the library is enough to keep Info and Activate enabled, while a
    // single selected choice row is enough to disable Replace.
    bool anyInLibrary = false;
    for (const RowRef &ref : m_selection) {
        const Row *selected = row(ref);
        if (selected->kind == ChoiceRow)
            m_items[Replace].enabled = false;
        anyInLibrary = anyInLibrary || selected->font->isInLibrary;
    }
    if (!anyInLibrary)
        m_items[Info].enabled = m_items[Activate].enabled = false;
}

// Starts the application before asking for its version. On false the caller has to return at once,
// as the dialog has already ended; exceptions are left to the caller's handler.
bool MissingFontsDialog::applicationReady()
{
    TPXController::LaunchTyparium();
    if (TPXController::CheckRunningVersion() != 0) {
        // Too old: ended as OK, but nothing the user chose is applied.
        m_endItem = Ok;
        return false;
    }
    return true;
}

// Cases that break go on to rebuild the rows, and so does a caught exception. Cases that return
// skip the rebuild, either because the dialog has ended or because no font has changed.
void MissingFontsDialog::press(int item)
{
    if (ended())
        return;
    try {
        switch (item) {
        case Ok:
            processReplacements();
            m_endItem = Ok;
            return;
        case Cancel:
            m_endItem = Cancel;
            return;
        case Info: {
            if (!applicationReady())
                return;
            TPXFontInfoEvent event;
            for (const RowRef &ref : m_selection) {
                const Row *selected = row(ref);
                // A font row sends "-1" in place of a container; a choice row sends the container
                // it stands for.
                selected->font->selectedContainerID = selected->kind == FontRow ? "-1" : selected->containerID;
                event.fontList.push_back(selected->font);
            }
            event.build();
            event.send();
            break;
        }
        case Buy: {
            if (!applicationReady())
                return;
            TPXFontBuyEvent event;
            // Buy goes by the active row and not by the selection. row() is asked again, so a
            // reference that no longer leads to a row adds nothing.
            if (m_hasActive && row(m_active))
                event.fontList.push_back(row(m_active)->font);
            event.build();
            event.send();
            break;
        }
        case Activate: {
            if (!applicationReady())
                return;
            TPXFontActivateEvent event;
            if (!m_selection.empty()) {
                for (const RowRef &ref : m_selection) {
                    const Row *selected = row(ref);
                    selected->font->selectedContainerID = selected->containerID;
                    // Fonts that are already active or replaced are left out, even when their rows
                    // are selected.
                    if (!selected->font->font.isActive && !selected->font->isReplaced)
                        event.fontList.push_back(selected->font);
                }
            } else {
                // No selection means all: every font that is neither active nor replaced is sent.
                for (const TPXFontInfoPtr &record : m_fonts) {
                    if (record->font.isActive || record->isReplaced)
                        continue;
                    record->selectedContainerID = "-1";
                    event.fontList.push_back(record);
                }
            }
            event.build();
            event.send();
            break;
        }
        case Replace: {
            m_replaceDialog.init(m_host);
            if (m_host.runReplaceModal(m_replaceDialog, "XTyparium Dialog", 17001) == ReplaceDialog::Ok) {
                bool ok = false;
                const TPXFontInfoPtr chosen = m_replaceDialog.getSelectedFont(ok);
                // Without a valid choice the loop ends before it marks a font. With one, all
                // selected fonts get the same replacement.
                for (const RowRef &ref : m_selection) {
                    if (!ok)
                        break;
                    const Row *selected = row(ref);
                    // Stored by PostScript name, so choosing again for the same font overwrites
                    // the earlier choice. Cancel ends the dialog without applying any of them.
                    m_replacements[selected->font->font.psName] = chosen;
                    selected->font->isReplaced = true;
                }
            }
            break;
        }
        // Only the buttons are worked out again; rows and selection stay, as a rebuild would lose
        // selected choices.
        case List:
            updateFontList();
            return;
        default:
            return;
        }
    } catch (const std::exception &e) {
        m_host.report(std::string("error: ") + e.what());
    }
    synchronizeDialog();
}

// Asks for information as the Info button does, but for the clicked row alone, whatever is
// selected. The rows are not rebuilt, so the pointer stays valid throughout.
void MissingFontsDialog::doubleClick(const RowRef &ref)
{
    const Row *clicked = row(ref);
    if (!clicked)
        return;
    try {
        TPXController::LaunchTyparium();
        TPXFontInfoEvent event;
        clicked->font->selectedContainerID = clicked->kind == FontRow ? "-1" : clicked->containerID;
        event.fontList.push_back(clicked->font);
        event.build();
        event.send();
    } catch (const std::exception &e) {
        m_host.report(std::string("error: ") + e.what());
    }
    // A collapsed font row keeps no selection of the rows it hides.
    if (ref.choice < 0 && !m_rows[ref.font].expanded) {
        m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                         [&](const RowRef &r) { return r.font == ref.font && r.choice >= 0; }),
                          m_selection.end());
        // The font row takes over the selection from its hidden choices, and the search keeps it
        // from being listed twice.
        if (std::find(m_selection.begin(), m_selection.end(), ref) == m_selection.end())
            m_selection.push_back(ref);
        updateFontList();
    }
}

void MissingFontsDialog::tick()
{
    // An error while notices are pushed is reported and goes no further, so the next tick can try
    // again.
    try {
        NotifiyHandlerFactory::getNotifyHandler(false)->push();
    } catch (const std::exception &e) {
        m_host.report(std::string("error: ") + e.what());
    }
}

// The text of the notice is not read: each one leads to a request for the current state. request()
// reports its errors and does not throw them, so the rebuild follows in either case.
void MissingFontsDialog::OnTPXNotify(const std::string &)
{
    request();
    synchronizeDialog();
}

void MissingFontsDialog::processReplacements()
{
    // With nothing to replace, the document is not touched.
    if (!m_replacements.empty())
        WexelFontSuite::replaceFontWithFont(m_host, m_replacements);
}

} // namespace TPX::Photoshop::Legacy

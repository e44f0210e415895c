/*
 * Holds the font records behind the missing-fonts dialog and turns row selections into events for
 * the application. Rows are built from the records on request, and a font row and its match rows
 * point to the same record, so an action on either changes what the next rows() call shows.
 * Replacing sends no event: it marks the record and fills a map that is read through
 * replacements().
 */
#include "missingfonts.h"

#include "tpxevents.h"
#include "tpxnotifyhandler.h"

namespace TPX::Photoshop {

MissingFontsController::MissingFontsController(TPXFontList fonts) : m_fonts(std::move(fonts)) {}

bool MissingFontsController::nothingMissing() const
{
    // Replaced fonts still count as missing, since isActive alone is tested; an empty list gives
    // true.
    for (const TPXFontInfoPtr &record : m_fonts)
        if (!record->font.isActive)
            return false;
    return true;
}

MissingFontsController::Row MissingFontsController::fontRow(const TPXFontInfoPtr &record)
{
    Row row;
    row.kind = FontRow;
    row.containerID = record->font.containerID;
    row.font = record;
    row.family = record->font.familyName;
    row.style = record->font.styleName;
    row.technology = record->getTechnology();
    // The first test that fits wins. A count of 2 gives "Multiple" whatever isInLibrary says, a
    // count of 1 outside the library gives "Missing", and a count of 1 inside it gives
    // "Available".
    if (record->isReplaced) {
        row.status = "Replaced";
        row.statusColour = {0, 255, 0};
    } else if (record->font.count >= 2) {
        row.status = "Multiple";
        row.statusColour = {229, 143, 28};
    } else if (record->font.count == 0 || !record->isInLibrary) {
        row.status = "Missing";
        row.statusColour = {204, 51, 51};
    } else {
        row.status = "Available";
        row.statusColour = {51, 153, 102};
    }
    // A replaced font gets no match rows, so no library match can be picked for it any more.
    if (!record->isReplaced) {
        for (const TpxProtocol::Font::Info &match : record->font.fontInfos) {
            Row child;
            child.kind = MatchRow;
            child.containerID = match.containerID;
            child.font = record;
            child.description = match.description;
            row.matches.push_back(child);
        }
    }
    return row;
}

std::vector<MissingFontsController::Row> MissingFontsController::rows() const
{
    std::vector<Row> rows;
    for (const TPXFontInfoPtr &record : m_fonts)
        if (!record->font.isActive)
            rows.push_back(fontRow(record));
    return rows;
}

MissingFontsController::Buttons MissingFontsController::buttons(const std::vector<const Row *> &selected)
{
    Buttons state;
    state.activateText = selected.empty() ? kActivateAll : kActivate;
    state.buyEnabled = isStoreEnabled() && selected.size() == 1;
    state.replaceEnabled = !selected.empty();
    // Activate keeps its default of enabled here, because an empty selection means "Activate All".
    if (selected.empty()) {
        state.infoEnabled = false;
        return state;
    }
    // One library font in the selection is enough to keep Info and Activate enabled. With two rows
    // and none in the library, Replace alone stays on.
    for (const Row *row : selected)
        if (row->font && row->font->isInLibrary)
            return state;
    state.infoEnabled = false;
    state.activateEnabled = false;
    return state;
}

void MissingFontsController::refresh()
{
    TPXFontRequestEvent event;
    event.activate = false;
    event.fontList = m_fonts;
    event.build();
    event.send();
}

void MissingFontsController::activate(const std::vector<const Row *> &selected)
{
    TPXFontActivateEvent event;
    if (selected.empty()) {
        for (const TPXFontInfoPtr &record : m_fonts) {
            if (record->font.isActive || record->isReplaced)
                continue;
            // Overwrites a container ID left on the record by an earlier selection.
            record->selectedContainerID = "-1";
            event.fontList.push_back(record);
        }
    } else {
        for (const Row *row : selected) {
            if (!row->font || row->font->font.isActive || row->font->isReplaced)
                continue;
            // A match row carries its own container ID, which is how the chosen library font
            // reaches the event through the shared record.
            row->font->selectedContainerID = row->containerID;
            event.fontList.push_back(row->font);
        }
    }
    event.build();
    event.send();
}

void MissingFontsController::info(const std::vector<const Row *> &selected)
{
    TPXFontInfoEvent event;
    for (const Row *row : selected) {
        if (!row->font)
            continue;
        row->font->selectedContainerID = row->kind == MatchRow ? "-1" : row->containerID;
        event.fontList.push_back(row->font);
    }
    event.build();
    event.send();
}

void MissingFontsController::buy(const Row *current)
{
    if (!current || !current->font)
        return;
    TPXFontBuyEvent event;
    event.fontList = {current->font};
    event.build();
    event.send();
}

void MissingFontsController::replace(const std::vector<const Row *> &selected, const TPXFontInfoPtr &replacement)
{
    if (!replacement)
        return;
    for (const Row *row : selected) {
        if (!row->font)
            continue;
        // Keyed by PostScript name, so a second choice for the same font overwrites the first. The
        // flag set below makes activate() pass over the record.
        m_replacements[row->font->font.psName] = replacement;
        row->font->isReplaced = true;
    }
}

} // namespace TPX::Photoshop

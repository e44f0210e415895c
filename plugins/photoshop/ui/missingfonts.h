#pragma once

// What the missing-fonts dialog shows and does, without its widgets: the rows of the
// document's missing fonts with their library matches, the state of the buttons for a
// selection, and the requests the buttons send. The Photoshop and the Illustrator plug-ins
// share it.

#include "tpxfontinfo.h"

#include <map>
#include <string>
#include <vector>

namespace TPX::Photoshop {

// Old PostScript name to the font that replaces it.
using ReplacementMap = std::map<std::string, TPXFontInfoPtr>;

class MissingFontsController
{
public:
    enum RowKind { MatchRow = 1, FontRow = 2 };
    struct Colour
    {
        int red = 0, green = 0, blue = 0;
        bool operator==(const Colour &other) const { return red == other.red && green == other.green && blue == other.blue; }
    };
    struct Row
    {
        RowKind kind = FontRow;
        std::string containerID;
        TPXFontInfoPtr font;
        // Font rows: family, style, technology, status; match rows: the description.
        std::string family, style, technology, status, description;
        Colour statusColour;
        std::vector<Row> matches;
    };
    struct Buttons
    {
        std::string activateText;
        bool activateEnabled = true;
        bool infoEnabled = true;
        bool buyEnabled = true;
        bool replaceEnabled = true;
    };

    explicit MissingFontsController(TPXFontList fonts);

    const TPXFontList &fonts() const { return m_fonts; }
    const ReplacementMap &replacements() const { return m_replacements; }

    // The rows of the fonts that are not active, in list order (the view sorts them).
    std::vector<Row> rows() const;
    static Row fontRow(const TPXFontInfoPtr &record);
    // The buttons for these selected rows.
    static Buttons buttons(const std::vector<const Row *> &selected);
    // No font is left that is not active.
    bool nothingMissing() const;

    // After a change notice: the application's state of every font, asked again.
    void refresh();
    // Activates the selected fonts (a font row: its best match; a match row: that library
    // font); with nothing selected every font that is neither active nor replaced.
    void activate(const std::vector<const Row *> &selected);
    void info(const std::vector<const Row *> &selected);
    void buy(const Row *current);
    // The selected fonts are to be replaced with `replacement` in the documents.
    void replace(const std::vector<const Row *> &selected, const TPXFontInfoPtr &replacement);

    // The texts the controller sets, looked up by the view's translator.
    static constexpr const char *kActivateAll = "Activate All";
    static constexpr const char *kActivate = "Activate";

private:
    TPXFontList m_fonts;
    ReplacementMap m_replacements;
};

} // namespace TPX::Photoshop

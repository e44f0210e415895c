#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

class FontFileInfoWrapper;
class QMimeData;

// One collection of characters as the characters tab keeps it: a range of code points, or
// (without range) the glyphs no character reaches.
struct CharacterCollection
{
    QString name;
    bool visible = true;
    uint64_t numberOfChars = 0;
    std::optional<uint32_t> first; // with extent: the code points first to first + extent
    uint32_t extent = 0;
};

// The face's characters per collection, counted over the analysis's bit field; the glyph
// collection counts the glyph variants.
void countCharactersInCollections(QList<CharacterCollection> &collections,
                                  const FontFileInfoWrapper *analysis);

// One cell of the character grid: a character with its glyph (0: the face lacks it), a glyph
// without character (character 0), or an empty filler.
struct CharCellData
{
    uint32_t character = 0;
    uint16_t glyph = 0;
    bool isEmpty = true;

    static CharCellData emptyCell() { return {}; }
    bool operator==(const CharCellData &) const = default;
    bool isGlyphVariant() const { return !isEmpty && character == 0 && glyph != 0; }
};

// The character grid of one face: its cells in rows, the selection, the highlighted range,
// the keyboard moves and copying. Holds 8 bytes per cell, so that showing every missing code
// point of a face (about 1.1 million) stays small; views read it through the table model.
class CharacterMapModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Status { NothingShown = -1, NotAvailable = -2, CharactersShown = 0 };
    enum Role {
        CharacterRole = Qt::UserRole + 1, // uint, 0 for a glyph or an empty cell
        GlyphRole,                        // uint
        EmptyRole,                        // bool
        HighlightedRole,                  // bool
        SelectedRole,                     // bool
        NameRole,                         // the character's Unicode name
        KeyComboRole,                     // the key combination on the current layout
    };
    enum class Move { Up, Down, Left, Right };
    // A highlight location that marks the glyph variants.
    static constexpr uint64_t kNotFound = uint64_t(std::numeric_limits<int64_t>::max());

    explicit CharacterMapModel(QObject *parent = nullptr);

    // The column count for an index of the cells-per-row control: 2, 4, 8, 10, 16 or 20.
    static int cellsPerRowForIndex(int index);

    Status statusType() const { return m_status; }
    int cellsPerRow() const { return m_cellsPerRow; }
    int cellCount() const { return int(m_cells.size()); }
    const CharCellData &cellAt(int index) const { return m_cells[size_t(index)]; }
    // -1 when nothing is selected.
    int selectedIndex() const { return m_selected; }
    std::optional<CharCellData> selectedCell() const;

    // Fills the grid with the face's characters of the visible collections. A null analysis
    // or a broken face gives the single "Not Available" cell. faceKey names the face
    // stably, so that refilling with the same face and cells changes nothing. True when the
    // cells changed.
    bool showCharacters(const QList<CharacterCollection> &collections, bool showMissing,
                        const FontFileInfoWrapper *analysis, const QString &faceKey,
                        bool faceIsBroken = false);
    // Columns from the cells-per-row control's index; re-flows the cells.
    void setCellsPerRowIndex(int index);
    void setCellsPerRow(int count);

    // Selects the cell (an empty or missing one is refused); emits selectionChanged.
    bool selectCell(int index);
    bool moveSelection(Move move);
    // Selects the first cell with the typed character unless the selection has it already.
    bool selectByTyping(uint32_t character);

    // The range location to location + length inclusive; {0, 0} clears; kNotFound marks the
    // glyph variants. Answers the cells to scroll to: first the end, then the start.
    std::pair<int, int> highlightCellsWithCharsInRange(uint64_t location, uint64_t length);
    bool characterIsHighlighted(const CharCellData &cell) const;

    // The selected cell as plain text and RTF; null in the "Not Available" state or without
    // a selection.
    QMimeData *copySelection(const QString &psName) const;
    static QByteArray rtfForCharacter(const QString &psName, uint32_t character);
    static QByteArray rtfForGlyph(const QString &psName, uint16_t glyph);

    // Answers the key combination text of a character; none by default.
    void setKeyComboProvider(std::function<QString(uint32_t)> provider);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int indexFor(const QModelIndex &index) const;
    QModelIndex modelIndexFor(int cell) const;

signals:
    void selectionChanged(int index);

private:
    void setCells(std::vector<CharCellData> cells);
    void padToRow(std::vector<CharCellData> &cells) const;

    std::vector<CharCellData> m_cells;
    Status m_status = NothingShown;
    int m_cellsPerRow = 16;
    int m_selected = -1;
    QString m_faceKey;
    uint64_t m_highlightLocation = 0;
    uint64_t m_highlightLength = 0;
    QString m_highlightFaceKey; // the face the range was last scrolled to
    std::function<QString(uint32_t)> m_keyCombo;
};

#pragma once

#include "fontfile/glyphanalysis.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FontFileInfoWrapper;

// The kerning pairs of a face as the kerning tab lists them: filtered by a text, grouped in
// rows by left glyph (one row per left glyph, its pairs in right-glyph order). Rows are
// offsets into the listed pairs, so a face with a million pairs costs no grid.
class KerningPairList
{
public:
    struct Pair
    {
        uint16_t left = 0;
        uint16_t right = 0;
        int16_t value = 0;
    };

    void setAnalysis(std::shared_ptr<const FontFileInfoWrapper> analysis);
    // Empty: every pair. One character: the pairs starting with its glyph. More: the pairs
    // of neighbouring characters, each once. Characters are full code points.
    void applyFilter(const QString &filter);

    bool hasAnalysis() const { return bool(m_analysis); }
    size_t totalCount() const;
    size_t listedCount() const { return m_listed ? m_listed->size() : 0; }
    // "12" without a filter, "3 of 12" with one; a face with more pairs than are kept says so.
    QString countText() const;
    bool isCapped() const;

    int rowCount() const { return int(m_rowStarts.size()); }
    // The widest row: the column count of the right list.
    int columnCount() const { return m_widestRow; }
    int pairsInRow(int row) const;
    uint16_t leftGlyphOfRow(int row) const;
    std::optional<Pair> pairAt(int row, int column) const;

    // The highest character mapped to the glyph, as "A (U+0041)"; "Not Available" when none.
    QString characterTextForGlyph(uint16_t glyph) const;
    uint16_t unitsPerEm() const;

    // What the tab shows of the pair at a cell; all empty for a cell without a pair.
    struct PairDetails
    {
        QString leftCharacter;
        QString rightCharacter;
        QString value;            // "-74 units"
        QString valuePerThousand; // "-36 units": truncated toward zero, "—" without units per em
    };
    PairDetails detailsAt(int row, int column) const;
    // The size of the pair display from the size field's text ("72 pt"); nullopt when the
    // text holds no usable size.
    static std::optional<int> pointSizeFromText(const QString &text);

private:
    void buildRows();

    std::shared_ptr<const FontFileInfoWrapper> m_analysis;
    bool m_filtered = false;
    std::vector<KerningPairs::Pair> m_filteredPairs;
    const std::vector<KerningPairs::Pair> *m_listed = nullptr;
    std::vector<uint32_t> m_rowStarts;
    int m_widestRow = 0;
    mutable std::vector<uint32_t> m_characterForGlyph; // made on first use
};

// The arrow keys of a glyph grid whose last row may end in filler cells: up and down by a
// row, left and right by a column across row ends, and a move into fillers lands on the last
// glyph of that row. Nothing when the target row doesn't exist or is all filler.
namespace KerningMatrixNavigation {
enum class Key { Up, Down, Left, Right };
std::optional<std::pair<int, int>> move(int rows, int columns,
                                        const std::function<bool(int, int)> &isEmpty, int row,
                                        int column, Key key);
} // namespace KerningMatrixNavigation

// One of the two glyph lists of the kerning tab over a pair list: the left list has one cell
// per left glyph, the right list one row per left glyph with the right glyphs of its pairs
// and filler cells after them.
class KerningGlyphModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class Side { Left, Right };
    enum Role { GlyphRole = Qt::UserRole + 1, EmptyRole };

    KerningGlyphModel(const KerningPairList *pairs, Side side, QObject *parent = nullptr);
    // After the list was filtered again.
    void reload();
    bool isEmptyCell(int row, int column) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const KerningPairList *m_pairs;
    Side m_side;
};

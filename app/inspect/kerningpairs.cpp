/*
 * Turns a face's kerning pairs into rows that two table models show, and moves the selection
 * through such a grid. setAnalysis() and applyFilter() pick the listed pairs, then buildRows()
 * records where each left glyph's run starts; the cell lookups are index arithmetic on those two.
 * The models read the pair list through a pointer and copy nothing, so the list must outlive them
 * and reload() must follow a change of filter or analysis.
 */
#include "inspect/kerningpairs.h"

#include "fontfile/fontfileinfowrapper.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <set>

void KerningPairList::setAnalysis(std::shared_ptr<const FontFileInfoWrapper> analysis)
{
    // m_listed may still point into the previous analysis after this, so applyFilter() has to
    // follow to point it anew. The glyph-to-character table belongs to the old face as well and is
    // emptied.
    m_analysis = std::move(analysis);
    m_characterForGlyph.clear();
    applyFilter({});
}

size_t KerningPairList::totalCount() const
{
    const KerningPairs *pairs = m_analysis ? m_analysis->kerningPairs() : nullptr;
    return pairs ? pairs->size() : 0;
}

void KerningPairList::applyFilter(const QString &filter)
{
    m_filteredPairs.clear();
    m_filtered = !filter.isEmpty();
    const KerningPairs *pairs = m_analysis ? m_analysis->kerningPairs() : nullptr;
    const CharToGlyphMap *map = m_analysis ? m_analysis->charToGlyphMap() : nullptr;
    m_listed = nullptr;
    if (pairs && !m_filtered) {
        // Without a filter the analysis' own vector is listed, not a copy; m_analysis keeps it
        // alive.
        m_listed = &pairs->pairs();
    } else if (pairs && map) {
        const std::u32string characters = filter.toStdU32String();
        std::vector<std::optional<uint16_t>> glyphs;
        // A character the face does not map leaves an empty entry, which keeps its neighbours from
        // being joined into a pair that was not typed.
        for (const char32_t c : characters)
            glyphs.push_back(map->glyphForCharacter(c));
        const auto &all = pairs->pairs();
        if (glyphs.size() == 1) {
            if (glyphs[0]) {
                // A key holds the left glyph in its high 16 bits and the right glyph in the low
                // 16. The smallest key of glyph 36 is therefore 36 << 16 = 2359296, and the binary
                // search lands on its first pair. This relies on the pairs being sorted by key;
                // the loop stops at the next left glyph.
                const uint32_t from = KerningPairs::keyFor(*glyphs[0], 0);
                auto it = std::lower_bound(all.begin(), all.end(), from,
                                           [](const auto &p, uint32_t k) { return p.key < k; });
                for (; it != all.end() && (it->key >> 16) == *glyphs[0]; ++it)
                    m_filteredPairs.push_back(*it);
            }
        } else {
            // The set drops repeats and sorts by key, which puts pairs with the same left glyph
            // side by side as buildRows() needs. "AVAV" gives the neighbours AV, VA and AV, so two
            // pairs are listed if the face kerns both.
            std::set<uint32_t> keys;
            for (size_t i = 1; i < glyphs.size(); ++i) {
                if (glyphs[i - 1] && glyphs[i] && pairs->valueFor(*glyphs[i - 1], *glyphs[i]))
                    keys.insert(KerningPairs::keyFor(*glyphs[i - 1], *glyphs[i]));
            }
            for (const uint32_t key : keys)
                m_filteredPairs.push_back({key, *pairs->valueFor(key >> 16, key & 0xFFFF)});
        }
        m_listed = &m_filteredPairs;
    } else if (pairs) {
        // With pairs but no character map the filter can't be turned into glyphs, so the empty
        // list is shown.
        m_listed = &m_filteredPairs;
    }
    buildRows();
}

void KerningPairList::buildRows()
{
    m_rowStarts.clear();
    m_widestRow = 0;
    if (!m_listed)
        return;
    const auto &listed = *m_listed;
    for (size_t i = 0; i < listed.size(); ++i) {
        // A row begins wherever the left glyph differs from the pair before. Left glyphs 5, 5, 5,
        // 9 give the starts 0 and 3, and a widest row of 3.
        if (i == 0 || (listed[i].key >> 16) != (listed[i - 1].key >> 16)) {
            if (!m_rowStarts.empty())
                m_widestRow = std::max(m_widestRow, int(i - m_rowStarts.back()));
            m_rowStarts.push_back(uint32_t(i));
        }
    }
    // The loop measures a row only when the next one starts, so the last row is measured here.
    if (!m_rowStarts.empty())
        m_widestRow = std::max(m_widestRow, int(listed.size() - m_rowStarts.back()));
}

QString KerningPairList::countText() const
{
    const QString text =
        !m_filtered ? QString::number(totalCount())
                    : QCoreApplication::translate("KerningPairList", "%1 of %2")
                          .arg(listedCount())
                          .arg(totalCount());
    if (!isCapped())
        return text;
    // The face kerns more pairs than are kept: the count is a floor, not the face's own.
    return QCoreApplication::translate("KerningPairList", "%1 (the face has more pairs than "
                                                          "are shown)")
        .arg(text);
}

bool KerningPairList::isCapped() const
{
    const KerningPairs *pairs = m_analysis ? m_analysis->kerningPairs() : nullptr;
    return pairs && pairs->isCapped();
}

int KerningPairList::pairsInRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    // The last row has no following start and runs to the end of the list.
    const size_t end = size_t(row) + 1 < m_rowStarts.size() ? m_rowStarts[size_t(row) + 1]
                                                            : m_listed->size();
    return int(end - m_rowStarts[size_t(row)]);
}

uint16_t KerningPairList::leftGlyphOfRow(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return uint16_t((*m_listed)[m_rowStarts[size_t(row)]].key >> 16);
}

std::optional<KerningPairList::Pair> KerningPairList::pairAt(int row, int column) const
{
    // pairsInRow() is 0 for a row outside the list, so this test rejects bad rows as well as bad
    // columns.
    if (column < 0 || column >= pairsInRow(row))
        return std::nullopt;
    const KerningPairs::Pair &pair = (*m_listed)[m_rowStarts[size_t(row)] + size_t(column)];
    return Pair{uint16_t(pair.key >> 16), uint16_t(pair.key & 0xFFFF), pair.value};
}

QString KerningPairList::characterTextForGlyph(uint16_t glyph) const
{
    const CharToGlyphMap *map = m_analysis ? m_analysis->charToGlyphMap() : nullptr;
    // Built once per analysis. The 65536 slots cover every 16-bit glyph number, so no lookup needs
    // a range check. Later entries overwrite earlier ones, so the highest character wins as long
    // as entries() runs in ascending order.
    if (map && m_characterForGlyph.empty()) {
        // The reverse map: the highest character of each glyph, as the details show it.
        m_characterForGlyph.assign(65536, 0);
        for (const CharToGlyphMap::Entry &entry : map->entries())
            m_characterForGlyph[entry.glyph] = entry.character;
    }
    // Zero stands for "no character", both for an unmapped glyph and when there is no map at all.
    const uint32_t c = m_characterForGlyph.empty() ? 0 : m_characterForGlyph[glyph];
    if (!c)
        return QCoreApplication::translate("KerningPairList", "Not Available");
    const char32_t character = c;
    // The hexadecimal number is padded to at least four digits: 0x41 becomes U+0041, while 0x1F600
    // keeps its five.
    return QStringLiteral("%1 (U+%2)")
        .arg(QString::fromUcs4(&character, 1), QString::number(c, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

KerningPairList::PairDetails KerningPairList::detailsAt(int row, int column) const
{
    PairDetails details;
    const std::optional<Pair> pair = pairAt(row, column);
    if (!pair)
        return details;
    const auto units = [](qint64 value) {
        return QCoreApplication::translate("KerningPairList", "%1 units").arg(value);
    };
    details.leftCharacter = characterTextForGlyph(pair->left);
    details.rightCharacter = characterTextForGlyph(pair->right);
    details.value = units(pair->value);
    const uint16_t upem = unitsPerEm();
    // Scales to an em of 1000: -74 at 2048 units per em is -36.13, and the cast cuts it to -36.
    // Zero units per em would divide by zero, hence the dash.
    details.valuePerThousand = upem ? units(qint64(double(pair->value) * (1000.0 / upem)))
                                    : QStringLiteral("\u2014");
    return details;
}

std::optional<int> KerningPairList::pointSizeFromText(const QString &text)
{
    // Takes up to four digits at the start and ignores the rest: "72 pt" gives 72 and "12.5" gives
    // 12. "12345" is read as 1234, which the range check refuses; text without a leading number
    // becomes 0 and is refused too.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*(\\d{1,4})"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    const int size = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (size < 1 || size > 1000)
        return std::nullopt;
    return size;
}

uint16_t KerningPairList::unitsPerEm() const
{
    return m_analysis ? m_analysis->unitsPerEm() : 0;
}

std::optional<std::pair<int, int>>
KerningMatrixNavigation::move(int rows, int columns, const std::function<bool(int, int)> &isEmpty,
                              int row, int column, Key key)
{
    switch (key) {
    case Key::Up: --row; break;
    case Key::Down: ++row; break;
    // From the first column the move goes to the last column of the row above, which may be a
    // filler; the loop below walks back from there.
    case Key::Left:
        if (column > 0) {
            --column;
        } else {
            --row;
            column = columns - 1;
        }
        break;
    case Key::Right:
        // A filler to the right counts as the end of the row, so the move wraps to the next row
        // instead of stopping.
        if (column + 1 < columns && !isEmpty(row, column + 1)) {
            ++column;
        } else {
            ++row;
            column = 0;
        }
        break;
    }
    // The target is checked before isEmpty() is asked about it. Up from the first row and Down
    // from the last end here.
    if (row < 0 || row >= rows || column < 0 || column >= columns)
        return std::nullopt;
    // In a grid of 5 columns, going Left from the start of a row to one with 3 glyphs arrives at
    // column 4 and steps back to column 2. If column 0 is empty as well, the row has no glyph to
    // land on.
    while (column > 0 && isEmpty(row, column))
        --column;
    if (isEmpty(row, column))
        return std::nullopt;
    return std::make_pair(row, column);
}

KerningGlyphModel::KerningGlyphModel(const KerningPairList *pairs, Side side, QObject *parent)
    : QAbstractTableModel(parent), m_pairs(pairs), m_side(side)
{
}

void KerningGlyphModel::reload()
{
    // The model keeps no rows of its own, so a reset is enough to make the views ask for counts
    // and cells again.
    beginResetModel();
    endResetModel();
}

bool KerningGlyphModel::isEmptyCell(int row, int column) const
{
    if (m_side == Side::Left)
        return column != 0 || row < 0 || row >= m_pairs->rowCount();
    // A row outside the list has no pairs, so all its columns count as empty.
    return column < 0 || column >= m_pairs->pairsInRow(row);
}

int KerningGlyphModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_pairs->rowCount();
}

int KerningGlyphModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_pairs->rowCount())
        return 0;
    return m_side == Side::Left ? 1 : m_pairs->columnCount();
}

QVariant KerningGlyphModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const bool empty = isEmptyCell(index.row(), index.column());
    // Answered before the filler check, because fillers must be able to report that they are
    // empty.
    if (role == EmptyRole)
        return empty;
    if (role != GlyphRole || empty)
        return {};
    if (m_side == Side::Left)
        return m_pairs->leftGlyphOfRow(index.row());
    // pairAt() applies the same bounds as isEmptyCell(), so it holds a value once the cell is
    // known not to be empty.
    return m_pairs->pairAt(index.row(), index.column())->right;
}

Qt::ItemFlags KerningGlyphModel::flags(const QModelIndex &index) const
{
    // Without flags a filler can be neither selected nor made current.
    if (!index.isValid() || isEmptyCell(index.row(), index.column()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

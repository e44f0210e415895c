/*
 * Counts a face's characters per collection and turns the visible collections into a flat,
 * row-major list of cells served as a table. The counts must be current before the grid is filled,
 * because showCharacters skips a collection whose count is 0. Fillers stand after the last real
 * cell, so a cell keeps its list index when the column count changes, and selection and scroll
 * targets are such indexes. Keyboard moves and typing go through selectCell, which checks the
 * target and emits the signals, while a refill picks its selection itself.
 */
#include "inspect/charactermap.h"

#include "fontfile/fontfileinfowrapper.h"
#include "inspect/unicodenames.h"

#include <QMimeData>

#include <algorithm>
#include <bit>

namespace {

constexpr uint32_t kLastCodePoint = 0x10FFFF;

// The inclusive last code point of a collection, kept inside Unicode.
uint32_t lastOf(const CharacterCollection &collection)
{
    // The sum is taken in 64 bits so that a large extent can't wrap around before the cap applies.
    // The collection must have a first code point; both callers branch off the glyph collection
    // earlier.
    return uint32_t(std::min<uint64_t>(uint64_t(*collection.first) + collection.extent,
                                       kLastCodePoint));
}

// Set bits of the field from first to last inclusive, a 64-bit word at a time inside.
uint64_t countBits(const uint8_t *field, uint32_t fieldSize, uint32_t first, uint32_t last)
{
    if (!field || first > last)
        return 0;
    const uint64_t bitCount = uint64_t(fieldSize) * 8;
    // Also catches an empty field, for which bitCount - 1 below would wrap around.
    if (first >= bitCount)
        return 0;
    last = uint32_t(std::min<uint64_t>(last, bitCount - 1));
    uint64_t count = 0;
    uint32_t bit = first;
    auto single = [&](uint32_t b) { return (field[b >> 3] >> (b & 7)) & 1; };
    // Single bits up to a multiple of 64, then whole words, then the rest. For 70 to 200 the first
    // loop takes 70 to 127, the middle one the word 128 to 191, and the last 192 to 200.
    for (; bit <= last && (bit & 63); ++bit)
        count += single(bit);
    for (; bit + 63 <= last; bit += 64) {
        uint64_t word = 0;
        for (int i = 7; i >= 0; --i)
            word = word << 8 | field[(bit >> 3) + uint32_t(i)];
        count += uint64_t(std::popcount(word));
    }
    for (; bit <= last; ++bit)
        count += single(bit);
    return count;
}

// An RTF font table name: no group or control characters.
QByteArray rtfFontName(const QString &psName)
{
    QByteArray name;
    for (const QChar ch : psName) {
        const ushort u = ch.unicode();
        // Puts the escape in front of the character, which is appended below. A semicolon is
        // dropped because it would end the font table's entry.
        if (u == '\\' || u == '{' || u == '}')
            name += '\\';
        if (u < 0x20 || u == ';' || u >= 0x7F)
            continue;
        name += char(u);
    }
    return name;
}

// \u takes a signed 16-bit number.
QByteArray rtfUnit(uint16_t unit)
{
    // Units from 0x8000 up come out negative: 0xFFFD is written as -3.
    return "\\u" + QByteArray::number(int(int16_t(unit)));
}

QByteArray rtfHeader(const QString &psName)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil " + rtfFontName(psName) + ";}}\\f0 \\uc0";
}

} // namespace

void countCharactersInCollections(QList<CharacterCollection> &collections,
                                  const FontFileInfoWrapper *analysis)
{
    for (CharacterCollection &collection : collections) {
        if (!analysis)
            collection.numberOfChars = 0;
        else if (!collection.first)
            collection.numberOfChars = analysis->glyphVariants().size();
        else
            collection.numberOfChars =
                countBits(analysis->validCharactersField(), analysis->validCharactersFieldSize(),
                          *collection.first, lastOf(collection));
    }
}

CharacterMapModel::CharacterMapModel(QObject *parent) : QAbstractTableModel(parent)
{
    // One filler makes a table of one cell before the first fill, as columnCount answers 1 in that
    // state.
    m_cells.push_back(CharCellData::emptyCell());
}

int CharacterMapModel::cellsPerRowForIndex(int index)
{
    // Index 4 has no case of its own: it gets 16 from the default, as does an unknown index.
    switch (index) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 8;
    case 3: return 10;
    case 5: return 20;
    default: return 16;
    }
}

std::optional<CharCellData> CharacterMapModel::selectedCell() const
{
    if (m_selected < 0 || m_selected >= cellCount())
        return std::nullopt;
    return m_cells[size_t(m_selected)];
}

void CharacterMapModel::padToRow(std::vector<CharCellData> &cells) const
{
    const size_t per = size_t(m_cellsPerRow);
    // With 16 columns, 35 cells leave 3 in the last row and grow to 48. A full last row or an
    // empty grid stays as it is.
    if (cells.size() % per)
        cells.resize(cells.size() + per - cells.size() % per);
}

void CharacterMapModel::setCells(std::vector<CharCellData> cells)
{
    // The reset makes views drop their old indexes. m_selected isn't touched, so a caller that
    // changes the content must set it too.
    beginResetModel();
    m_cells = std::move(cells);
    endResetModel();
}

bool CharacterMapModel::showCharacters(const QList<CharacterCollection> &collections,
                                       bool showMissing, const FontFileInfoWrapper *analysis,
                                       const QString &faceKey, bool faceIsBroken)
{
    if (faceIsBroken || !analysis) {
        // Set before the reset, so that views asking again already get a single column.
        m_status = NotAvailable;
        m_faceKey = faceKey;
        m_selected = -1;
        setCells({CharCellData::emptyCell()});
        return true;
    }
    std::vector<CharCellData> cells;
    const CharToGlyphMap *map = analysis->charToGlyphMap();
    for (const CharacterCollection &collection : collections) {
        // A count of 0 drops the collection even with showMissing, so a block that the face lacks
        // entirely adds no cells.
        if (!collection.numberOfChars || !collection.visible)
            continue;
        if (!collection.first) {
            for (const uint16_t glyph : analysis->glyphVariants())
                cells.push_back({0, glyph, false});
            continue;
        }
        if (!map)
            continue;
        const uint32_t first = *collection.first;
        const uint32_t last = lastOf(collection);
        const auto &entries = map->entries();
        // The entries must be sorted by character. Both branches below move this iterator forward
        // and never back.
        auto it = std::lower_bound(entries.begin(), entries.end(), first,
                                   [](const CharToGlyphMap::Entry &e, uint32_t c) {
                                       return e.character < c;
                                   });
        // Must be asked with ascending characters, since the iterator isn't rewound; a whole range
        // then costs one pass over the entries.
        auto glyphFor = [&](uint32_t c) -> uint16_t {
            if (c > analysis->highestValidCharacter() || !analysis->isValidCharacter(c))
                return 0;
            while (it != entries.end() && it->character < c)
                ++it;
            return it != entries.end() && it->character == c ? it->glyph : 0;
        };
        if (showMissing) {
            for (uint32_t c = first; c <= last && c >= first; ++c)
                cells.push_back({c, glyphFor(c), false});
        } else {
            // Only mapped characters can have cells: walk the map, not the range.
            for (; it != entries.end() && it->character <= last; ++it) {
                const uint32_t c = it->character;
                if (c <= analysis->highestValidCharacter() && analysis->isValidCharacter(c))
                    cells.push_back({c, it->glyph, false});
            }
        }
    }
    padToRow(cells);

    // Compared after padding, because m_cells is padded too. An unchanged grid leaves here without
    // a reset and keeps its selection.
    if (m_status == CharactersShown && faceKey == m_faceKey && cells == m_cells)
        return false;
    m_faceKey = faceKey;
    // Has to be read while m_selected and m_cells still belong together. A glyph variant gives 0,
    // which isn't searched for, so the selection then goes to the first cell.
    const uint32_t remembered = selectedCell() ? selectedCell()->character : 0;
    m_status = CharactersShown;
    m_selected = -1;
    setCells(std::move(cells));
    int selection = 0;
    if (remembered) {
        const auto found = std::find_if(m_cells.begin(), m_cells.end(), [&](const auto &cell) {
            return !cell.isEmpty && cell.character == remembered;
        });
        if (found != m_cells.end())
            selection = int(found - m_cells.begin());
    }
    // Cell 0 is a real one whenever there are cells, as padding only follows. The signal comes
    // after the reset, so that listeners read the new grid.
    if (!m_cells.empty()) {
        m_selected = selection;
        emit selectionChanged(m_selected);
    }
    return true;
}

void CharacterMapModel::setCellsPerRowIndex(int index)
{
    setCellsPerRow(cellsPerRowForIndex(index));
}

void CharacterMapModel::setCellsPerRow(int count)
{
    if (count <= 0 || count == m_cellsPerRow)
        return;
    const int oldCount = m_cellsPerRow;
    m_cellsPerRow = count;
    // The other states show one column whatever the count; the new one is kept for the next fill.
    if (m_status != CharactersShown) {
        beginResetModel();
        endResetModel();
        return;
    }
    // Re-flow row-major, then drop one trailing row that starts empty.
    std::vector<CharCellData> cells = m_cells;
    // With 30 characters at 16 columns there are 32 cells in 2 rows. At 10 columns they become 4
    // rows of 10, and since cell 30 is empty the last row goes, which leaves 30 cells.
    const size_t rows = (cells.size() + size_t(oldCount) - 1) / size_t(oldCount);
    const size_t total = rows * size_t(oldCount);
    size_t newRows = (total + size_t(count) - 1) / size_t(count);
    cells.resize(newRows * size_t(count));
    if (newRows > 1 && cells[(newRows - 1) * size_t(count)].isEmpty)
        cells.resize(--newRows * size_t(count));
    // m_selected stays valid: the order is unchanged and the dropped row held fillers.
    setCells(std::move(cells));
}

bool CharacterMapModel::selectCell(int index)
{
    if (m_status != CharactersShown || index < 0 || index >= cellCount()
        || m_cells[size_t(index)].isEmpty)
        return false;
    // SelectedRole is worked out from m_selected, so the old cell needs a dataChanged as well, or
    // a view would keep showing it as selected.
    const int old = m_selected;
    m_selected = index;
    if (old >= 0 && old < cellCount())
        emit dataChanged(modelIndexFor(old), modelIndexFor(old));
    emit dataChanged(modelIndexFor(index), modelIndexFor(index));
    emit selectionChanged(index);
    return true;
}

bool CharacterMapModel::moveSelection(Move move)
{
    if (m_selected < 0)
        return false;
    // Row-major order makes left from column 0 the previous row's last cell and right from
    // the last column the next row's first.
    int target = m_selected;
    // The target isn't checked here. With 16 columns, Up from cell 5 gives -11, which selectCell
    // refuses, as it does a step onto a filler.
    switch (move) {
    case Move::Up: target -= m_cellsPerRow; break;
    case Move::Down: target += m_cellsPerRow; break;
    case Move::Left: target -= 1; break;
    case Move::Right: target += 1; break;
    }
    return selectCell(target);
}

bool CharacterMapModel::selectByTyping(uint32_t character)
{
    // 0 is refused because glyph variants and fillers carry character 0.
    if (m_selected < 0 || !character)
        return false;
    if (m_cells[size_t(m_selected)].character == character)
        return true;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (!m_cells[i].isEmpty && m_cells[i].character == character)
            return selectCell(int(i));
    }
    return false;
}

std::pair<int, int> CharacterMapModel::highlightCellsWithCharsInRange(uint64_t location,
                                                                      uint64_t length)
{
    // The same range again only matters after a new face was shown.
    if (location == m_highlightLocation && length == m_highlightLength
        && m_highlightFaceKey == m_faceKey)
        return {-1, -1};
    // Stored before dataChanged goes out, since views answer it by asking for HighlightedRole,
    // which reads these fields.
    m_highlightFaceKey = m_faceKey;
    m_highlightLocation = location;
    m_highlightLength = length;
    if (!m_cells.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {HighlightedRole});
    if (location == 0 && length == 0)
        return {-1, -1};
    if (location == kNotFound) {
        for (size_t i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].isGlyphVariant())
                return {int(i), int(i)};
        }
        return {-1, -1};
    }
    // The first cell at or past the location, which may lie behind the range if none of its
    // characters is shown. For location 0x41 and length 25, with A to Z shown, start is the cell
    // of A and end that of Z, 0x5A.
    int start = -1;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (!m_cells[i].isEmpty && m_cells[i].character >= location) {
            start = int(i);
            break;
        }
    }
    if (start < 0)
        return {-1, -1};
    int end = cellCount() - 1;
    for (size_t i = size_t(start) + 1; i < m_cells.size(); ++i) {
        if (!m_cells[i].isEmpty && m_cells[i].character >= location + length) {
            end = int(i);
            break;
        }
    }
    return {end, start};
}

bool CharacterMapModel::characterIsHighlighted(const CharCellData &cell) const
{
    // A length of 0 marks one character, except at location 0, where it means no highlight.
    if (cell.isEmpty || (m_highlightLocation == 0 && m_highlightLength == 0))
        return false;
    if (m_highlightLocation == kNotFound)
        return cell.isGlyphVariant();
    return cell.character >= m_highlightLocation
           && cell.character <= m_highlightLocation + m_highlightLength;
}

QByteArray CharacterMapModel::rtfForCharacter(const QString &psName, uint32_t character)
{
    QByteArray text = rtfHeader(psName);
    // Beyond U+FFFF a surrogate pair is needed. U+1F600 leaves 0xF600, whose upper bits 0x3D give
    // 0xD83D, and its low ten bits 0x200 give 0xDE00; they are written as -10179 and -8704.
    if (character >= 0x10000 && character <= kLastCodePoint) {
        text += rtfUnit(uint16_t(((character - 0x10000) >> 10) + 0xD800));
        text += rtfUnit(uint16_t((character & 0x3FF) | 0xDC00));
    } else {
        text += rtfUnit(uint16_t(character));
    }
    return text + '}';
}

QByteArray CharacterMapModel::rtfForGlyph(const QString &psName, uint16_t glyph)
{
    // The glyph id rides in an ignorable destination; other readers see U+FFFD.
    return rtfHeader(psName) + "{\\*\\glid " + QByteArray::number(glyph) + "}" + rtfUnit(0xFFFD)
           + '}';
}

QMimeData *CharacterMapModel::copySelection(const QString &psName) const
{
    const std::optional<CharCellData> cell = selectedCell();
    if (m_status != CharactersShown || !cell || cell->isEmpty)
        return nullptr;
    // The caller owns the object. A glyph variant has no character, so it gets RTF but no plain
    // text.
    auto *mime = new QMimeData;
    if (cell->character) {
        const char32_t c = cell->character;
        mime->setText(QString::fromUcs4(&c, 1));
        mime->setData(QStringLiteral("text/rtf"), rtfForCharacter(psName, cell->character));
    } else {
        mime->setData(QStringLiteral("text/rtf"), rtfForGlyph(psName, cell->glyph));
    }
    return mime;
}

void CharacterMapModel::setKeyComboProvider(std::function<QString(uint32_t)> provider)
{
    m_keyCombo = std::move(provider);
}

int CharacterMapModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Rounds up to whole rows. The divisor is at least 1, because setCellsPerRow refuses smaller
    // counts.
    const int per = columnCount();
    return (cellCount() + per - 1) / per;
}

int CharacterMapModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_status == CharactersShown ? m_cellsPerRow : 1;
}

int CharacterMapModel::indexFor(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    // A position past the last cell gives -1, which data answers with an empty value and flags
    // with no flags.
    const int cell = index.row() * columnCount() + index.column();
    return cell < cellCount() ? cell : -1;
}

QModelIndex CharacterMapModel::modelIndexFor(int cell) const
{
    if (cell < 0 || cell >= cellCount())
        return {};
    // Undoes indexFor: at 16 columns, cell 35 is row 2, column 3.
    return index(cell / columnCount(), cell % columnCount());
}

QVariant CharacterMapModel::data(const QModelIndex &modelIndex, int role) const
{
    const int i = indexFor(modelIndex);
    if (i < 0)
        return {};
    const CharCellData &cell = m_cells[size_t(i)];
    switch (role) {
    case Qt::DisplayRole: {
        if (cell.isEmpty || !cell.character)
            return QString();
        const char32_t c = cell.character;
        return QString::fromUcs4(&c, 1);
    }
    case Qt::ToolTipRole:
    case NameRole: {
        if (cell.isEmpty || !cell.character)
            return QString();
        const QString name = UnicodeNames::nameForCharacter(cell.character);
        if (role == NameRole)
            return name;
        // The number is padded to four digits, so A starts with U+0041. Upper-casing also covers
        // the hex digits, and trimming drops the space that an empty name leaves.
        return QStringLiteral("U+%1 %2")
            .arg(cell.character, 4, 16, QLatin1Char('0'))
            .arg(name)
            .toUpper()
            .trimmed();
    }
    case KeyComboRole:
        return m_keyCombo && cell.character ? m_keyCombo(cell.character) : QString();
    case CharacterRole: return cell.character;
    case GlyphRole: return cell.glyph;
    case EmptyRole: return cell.isEmpty;
    case HighlightedRole: return characterIsHighlighted(cell);
    case SelectedRole: return i == m_selected;
    default: return {};
    }
}

Qt::ItemFlags CharacterMapModel::flags(const QModelIndex &modelIndex) const
{
    const int i = indexFor(modelIndex);
    // Matches what selectCell refuses, so views offer no cell that the model would turn down.
    if (i < 0 || m_cells[size_t(i)].isEmpty || m_status != CharactersShown)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

/*
 * Keeps a print template as rows of cells, lays them out on a miniature page and turns points on
 * it into drop targets. Each change of the rows or the page size ends in layout(), which rewrites
 * the frames that hit testing and the marker read. A drag runs from a point through
 * paletteDropTarget() or moveDropTarget() to insertNew() or move(). Positions and targets are
 * plain indexes that go stale once the rows change; the shared component pointer is the lasting
 * identity, which is how the selection survives a move.
 */
#include "print/pageconfigmodel.h"

#include <cmath>

using namespace PrintConfig;

void PageConfigModel::load(const Configuration &configuration)
{
    m_rows.clear();
    for (const QVariant &row : normalized(configuration)) {
        QList<Cell> cells;
        for (const QVariant &component : row.toList())
            cells.append(Cell{std::make_shared<Component>(component.toMap()), {}, {}});
        // Empty rows are dropped because first().first() below needs a cell in the row and
        // layout() divides by the cell count.
        if (!cells.isEmpty())
            m_rows.append(cells);
    }
    m_selected = m_rows.isEmpty() ? nullptr : m_rows.first().first().component;
    layout();
}

Configuration PageConfigModel::configuration() const
{
    Configuration rows;
    for (const QList<Cell> &cells : m_rows) {
        Row row;
        for (const Cell &cell : cells)
            row.append(QVariant(*cell.component));
        rows.append(QVariant(row));
    }
    return rows;
}

int PageConfigModel::columnCount(int row) const
{
    return row >= 0 && row < m_rows.size() ? int(m_rows[row].size()) : 0;
}

PageConfigModel::ComponentPtr PageConfigModel::component(Position position) const
{
    if (position.column < 0 || position.column >= columnCount(position.row))
        return nullptr;
    return m_rows[position.row][position.column].component;
}

int PageConfigModel::type(Position position) const
{
    const ComponentPtr c = component(position);
    return c ? componentType(*c) : INT_MIN;
}

void PageConfigModel::setViewSize(const QSizeF &size)
{
    // A view of 214 by 342 gives a page of 200 by 328 at (7, 7); a view smaller than its borders
    // gives an empty page, not a negative size.
    m_page = QRectF(kGap, kGap, std::max(0.0, size.width() - 2 * kGap), std::max(0.0, size.height() - 2 * kGap));
    layout();
}

QRectF PageConfigModel::frame(Position position) const
{
    return position.column >= 0 && position.column < columnCount(position.row)
               ? m_rows[position.row][position.column].frame
               : QRectF();
}

QRectF PageConfigModel::widenedFrame(Position position) const
{
    return position.column >= 0 && position.column < columnCount(position.row)
               ? m_rows[position.row][position.column].widened
               : QRectF();
}

// A point on an edge counts as inside, so where two cells share an edge the one earlier in row
// order wins.
std::optional<PageConfigModel::Position> PageConfigModel::cellAt(const QPointF &point, bool widened) const
{
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_rows[r].size(); ++c)
            if ((widened ? m_rows[r][c].widened : m_rows[r][c].frame).contains(point))
                return Position{r, c};
    return std::nullopt;
}

PageConfigModel::Position PageConfigModel::positionOf(const ComponentPtr &component) const
{
    if (!component)
        return {};
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < m_rows[r].size(); ++c)
            if (m_rows[r][c].component == component)
                return Position{r, c};
    return {};
}

bool PageConfigModel::select(Position position)
{
    const ComponentPtr c = component(position);
    if (!c || c == m_selected)
        return false;
    m_selected = c;
    return true;
}

// Skips the leading rows that hold a lone header or page break and accepts just the row after
// them: for header, page break, text that is row 2.
bool PageConfigModel::comesAfterHeader(int row) const
{
    int first = 0;
    while (first < m_rows.size() && m_rows[first].size() == 1) {
        const int t = componentType(*m_rows[first].first().component);
        if (t != Header && t != PageBreak)
            break;
        ++first;
    }
    return row == first;
}

bool PageConfigModel::canMove(Position position) const
{
    // Between header and footer a single body row must hold two cells before one may leave, or the
    // template would lose its last content.
    if (rowCount() < 3 || (rowCount() == 3 && columnCount(1) < 2))
        return false;
    const int t = type(position);
    return t != INT_MIN && t != Header && t != Footer;
}

PageConfigModel::DropTarget PageConfigModel::rawTarget(const QPointF &point, int draggedType,
                                                       std::optional<Position> *cell) const
{
    *cell = cellAt(point, true);
    if (!*cell)
        return {};
    const QRectF f = widenedFrame(**cell);
    const bool leftHalf = point.x() < f.center().x();
    const bool topHalf = point.y() < f.center().y();
    // In a frame from 0 to 100, x from 25 to 75 asks for a new row, x = 10 for the place before
    // the cell and x = 90 for the one after it.
    const bool centralBand = point.x() >= f.left() + f.width() / 4 && point.x() <= f.left() + f.width() * 3 / 4;
    DropTarget target{(*cell)->row, std::nullopt};
    if (!centralBand)
        target.column = leftHalf ? (*cell)->column : (*cell)->column + 1;
    // A page break stands alone, whether it is dropped or dropped on.
    if (draggedType == PageBreak || type(**cell) == PageBreak)
        target.column.reset();
    if (target.isNewRow() && !topHalf)
        target.row += 1;
    return target;
}

// Keeps drops between header and footer. With five rows, row 0 becomes 1, and 4 or more becomes a
// new row at 4, which pushes the footer down; the column is cleared so that nothing lands beside
// the footer.
PageConfigModel::DropTarget PageConfigModel::clampedToBody(DropTarget target) const
{
    target.row = std::max(target.row, 1);
    const int footer = rowCount() - 1;
    if (target.row >= footer) {
        target.row = footer;
        target.column.reset();
    }
    return target;
}

PageConfigModel::DropTarget PageConfigModel::paletteDropTarget(const QPointF &point, int type) const
{
    std::optional<Position> cell;
    const DropTarget target = rawTarget(point, type, &cell);
    return target.isValid() ? clampedToBody(target) : target;
}

PageConfigModel::DropTarget PageConfigModel::moveDropTarget(const QPointF &point, Position from,
                                                            bool *overNoCell) const
{
    std::optional<Position> cell;
    const DropTarget target = rawTarget(point, type(from), &cell);
    if (overNoCell)
        *overNoCell = !cell;
    if (!target.isValid() || *cell == from)
        return {};
    // The places just before and just after the cell are where it already stands. A cell alone in
    // its row likewise gains nothing from a new row directly above or below.
    if (target.column && target.row == from.row
        && (*target.column == from.column || *target.column == from.column + 1))
        return {};
    if (target.isNewRow() && columnCount(from.row) == 1 && (target.row == from.row || target.row == from.row + 1))
        return {};
    return clampedToBody(target);
}

PageConfigModel::Position PageConfigModel::insertNew(int type, const DropTarget &target, qint64 infoTextSize)
{
    if (!target.isValid())
        return {};
    Cell cell{std::make_shared<Component>(defaultComponent(type, infoTextSize)), {}, {}};
    // Stays invalid when a column target names a row that does not exist; nothing is inserted
    // then.
    Position at;
    if (target.isNewRow()) {
        at = Position{std::min(target.row, rowCount()), 0};
        m_rows.insert(at.row, QList<Cell>{cell});
    } else if (target.row < rowCount()) {
        at = Position{target.row, std::min(*target.column, columnCount(target.row))};
        m_rows[at.row].insert(at.column, cell);
    }
    layout();
    return at;
}

PageConfigModel::Position PageConfigModel::move(Position from, const DropTarget &target)
{
    const ComponentPtr moved = component(from);
    if (!moved || !target.isValid())
        return positionOf(moved);
    // A row emptied here stays in m_rows until the cell is back in, so target.row still counts the
    // rows as they were when the target was worked out.
    const Cell cell = m_rows[from.row].takeAt(from.column);
    if (target.isNewRow()) {
        m_rows.insert(std::min(target.row, rowCount()), QList<Cell>{cell});
    } else if (target.row < rowCount()) {
        // Moving A in A B C to column 2 leaves B C, so the column becomes 1 and the row B A C.
        int column = *target.column;
        // The cell has left its place in the same row: the places after it moved up by one.
        if (target.row == from.row && column > from.column)
            --column;
        QList<Cell> &row = m_rows[target.row];
        row.insert(std::min<qsizetype>(column, row.size()), cell);
    } else {
        m_rows[from.row].insert(from.column, cell);
    }
    removeEmptyRows();
    layout();
    return positionOf(moved);
}

void PageConfigModel::remove(Position position)
{
    if (!component(position))
        return;
    m_rows[position.row].removeAt(position.column);
    removeEmptyRows();
    layout();
}

// Must run after a moved cell is back in a row, since a selected component found nowhere is
// deselected here, and before layout(), which cannot take a row without cells.
void PageConfigModel::removeEmptyRows()
{
    m_rows.removeIf([](const QList<Cell> &row) { return row.isEmpty(); });
    if (positionOf(m_selected).row < 0)
        m_selected = nullptr;
}

void PageConfigModel::layout()
{
    const int n = rowCount();
    if (n == 0)
        return;
    const double h = (m_page.height() - kGap * (n + 1)) / n;
    for (int r = 0; r < n; ++r) {
        QList<Cell> &cells = m_rows[r];
        const int c = int(cells.size());
        // Whole points only: two cells on a page 200 wide get floor((200 - 21) / 2) = 89 each.
        const double w = std::floor((m_page.width() - kGap * (c + 1)) / c);
        const double y = m_page.y() + kGap + r * (h + kGap);
        // The widened frames tile the page: half of each gap, the whole margin at the edges.
        const double wy = r == 0 ? m_page.y() : y - kGap / 2;
        const double wh = h + kGap + (r == 0 ? kGap / 2 : 0) + (r == n - 1 ? kGap / 2 : 0);
        double wx = m_page.x();
        for (int j = 0; j < c; ++j) {
            cells[j].frame = QRectF(m_page.x() + kGap + j * (w + kGap), y, w, h);
            const double ww = w + kGap + (j == 0 ? kGap / 2 : 0) + (j == c - 1 ? kGap / 2 : 0);
            cells[j].widened = QRectF(wx, wy, ww, wh);
            wx += ww;
        }
    }
}

QLineF PageConfigModel::insertionMarker(const DropTarget &target) const
{
    if (!target.isValid() || m_rows.isEmpty())
        return {};
    if (target.isNewRow()) {
        // Half a gap above the row at the target, or below the last row when the target lies past
        // the end.
        const double y = target.row < rowCount() ? frame({target.row, 0}).top() - kGap / 2
                                                 : frame({rowCount() - 1, 0}).bottom() + kGap / 2;
        return QLineF(m_page.left() + 8, y, m_page.right() - 8, y);
    }
    if (target.row >= rowCount())
        return {};
    const int count = columnCount(target.row);
    const QRectF row = frame({target.row, 0});
    const double x = *target.column < count ? frame({target.row, *target.column}).left() - kGap / 2
                                            : frame({target.row, count - 1}).right() + kGap / 2;
    return QLineF(x, row.top(), x, row.bottom());
}

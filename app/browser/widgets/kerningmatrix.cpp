/*
 * Lays out glyphs on a fixed grid of 30-pixel cells, paints the exposed ones and keeps one cell
 * selected. The owner sizes the grid with setNumberOfRows and then fills cells through
 * cellStructAt, while setFace supplies the raw font for painting. Mouse presses, drags and arrow
 * keys end in selectCellAt, which changes the selection and emits selectionChanged. The cells sit
 * in one vector, row after row.
 */
#include "browser/widgets/kerningmatrix.h"

#include "additions/widgets/cellsupport.h"

#include <QApplication>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <cmath>

VLKerningMatrix::VLKerningMatrix(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Kerning pairs"));
}

void VLKerningMatrix::setFont(const FontPtr &font, double size)
{
    setFace(TextEngine::FaceCache::shared().faceForFont(font), size);
}

// A null face leaves an invalid raw font; paintEvent then draws the background and the selection
// but no glyphs.
void VLKerningMatrix::setFace(const TextEngine::FacePtr &face, double size)
{
    m_face = face;
    m_fontSize = size;
    m_raw = face ? face->rawFont(size) : QRawFont();
}

// Clears every cell, so the cells must be filled after this call, and references taken earlier
// from cellStructAt no longer hold. Negative counts become 0.
void VLKerningMatrix::setNumberOfRows(qint64 rows, qint64 columns)
{
    m_rows = std::max<qint64>(0, rows);
    m_columns = std::max<qint64>(0, columns);
    m_cells.assign(size_t(m_rows * m_columns), Cell());
    updateFrameSize();
    update();
}

// The spare is cleared on each call outside the grid, so it reads as not valid whatever was
// written to it before. The Right key relies on this when it looks one column past the last.
VLKerningMatrix::Cell &VLKerningMatrix::cellStructAt(qint64 row, qint64 column)
{
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns) {
        m_spare = Cell();
        return m_spare;
    }
    return m_cells[size_t(row * m_columns + column)];
}

quint16 VLKerningMatrix::selectedGlyph() const
{
    if (m_selectedRow < 0 || m_selectedColumn < 0 || m_selectedRow >= m_rows || m_selectedColumn >= m_columns)
        return 0;
    return m_cells[size_t(m_selectedRow * m_columns + m_selectedColumn)].glyph;
}

// Returns true only when the selection moved. Refusing the cell already selected also keeps a drag
// inside one cell from emitting again and again.
bool VLKerningMatrix::selectCellAt(qint64 row, qint64 column)
{
    if ((row == m_selectedRow && column == m_selectedColumn) || column >= m_columns || row >= m_rows || row < 0
        || column < 0 || !cellStructAt(row, column).isValid)
        return false;
    m_selectedRow = row;
    m_selectedColumn = column;
    // The cell's centre with half a cell of margin brings the whole cell into view: column 2 gives
    // x 75 with margin 15, thus 60 to 90.
    if (auto *scroll = CellSupport::enclosingScrollArea(this))
        scroll->ensureVisible(int(column * kCellSize + kCellSize / 2), int(row * kCellSize + kCellSize / 2),
                              kCellSize / 2, kCellSize / 2);
    update();
    emit selectionChanged();
    return true;
}

bool VLKerningMatrix::selectCellAtPoint(const QPointF &point)
{
    // floor matters left of and above the grid: x = -5 gives column -1, which is refused, where a
    // plain cast would give column 0.
    return selectCellAt(qint64(std::floor(point.y() / kCellSize)), qint64(std::floor(point.x() / kCellSize)));
}

QRect VLKerningMatrix::visibleArea() const
{
    return visibleRegion().boundingRect().isEmpty() ? rect() : visibleRegion().boundingRect();
}

void VLKerningMatrix::updateFrameSize()
{
    QSize visible;
    if (auto *scroll = CellSupport::enclosingScrollArea(this))
        visible = scroll->viewport()->size();
    resize(std::max<int>(visible.width(), int(m_columns * kCellSize)),
           std::max<int>(visible.height(), int(m_rows * kCellSize)));
}

QSize VLKerningMatrix::sizeHint() const
{
    return {int(m_columns * kCellSize), int(m_rows * kCellSize)};
}

void VLKerningMatrix::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect area = event->rect();
    painter.fillRect(area, Qt::white);
    if (m_selectedRow >= 0 && m_selectedColumn >= 0) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(m_selectedColumn * kCellSize, m_selectedRow * kCellSize, kCellSize, kCellSize),
                             kCellSize / 3.0, kCellSize / 3.0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(plate, palette().color(QPalette::Highlight).lighter(160));
    }
    if (!m_raw.isValid() || !m_face)
        return;
    // Only rows and columns touching the exposed area are drawn. With top 45 and bottom 100,
    // firstRow is 1 and endRow is ceil(101 / 30) = 4, thus rows 1 to 3.
    const qint64 firstRow = area.top() / kCellSize;
    const qint64 endRow = std::min<qint64>(m_rows, qint64(std::ceil(double(area.bottom() + 1) / kCellSize)));
    const qint64 firstColumn = area.left() / kCellSize;
    const qint64 endColumn = std::min<qint64>(m_columns, qint64(std::ceil(double(area.right() + 1) / kCellSize)));
    if (firstRow >= endRow)
        return;
    const TextEngine::FaceMetrics metrics = m_face->metrics(m_fontSize);
    // Half of the height the line leaves over goes below the descent: line height 24 and descent 6
    // put the baseline at 30 - (6 + 3) = 21.
    const double baseline = kCellSize - (metrics.descent + (kCellSize - metrics.lineHeight()) / 2);
    // Every visible glyph in one run, placed by glyph id.
    QList<quint32> glyphs;
    QList<QPointF> positions;
    for (qint64 row = firstRow; row < endRow; ++row)
        for (qint64 column = firstColumn; column < endColumn; ++column) {
            const Cell &cell = m_cells[size_t(row * m_columns + column)];
            if (!cell.isValid)
                continue;
            const QList<QPointF> advance = m_raw.advancesForGlyphIndexes(QList<quint32>{cell.glyph});
            glyphs.append(cell.glyph);
            positions.append(QPointF(column * kCellSize + (kCellSize - advance.value(0).x()) / 2,
                                     row * kCellSize + baseline));
        }
    QGlyphRun run;
    run.setRawFont(m_raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.setPen(Qt::black);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

void VLKerningMatrix::mousePressEvent(QMouseEvent *event)
{
    selectCellAtPoint(event->position());
    setFocus(Qt::MouseFocusReason);
}

void VLKerningMatrix::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        selectCellAtPoint(event->position());
}

// Coming from column 7 to a row with glyphs in columns 0 to 2, this steps back to column 2. In an
// empty row it stops at column 0, which selectCellAt refuses.
bool VLKerningMatrix::tryToSelectAndModify(qint64 row, qint64 column)
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return false;
    // Onto the last glyph of a shorter row.
    while (column > 0 && !cellStructAt(row, column).isValid)
        --column;
    return selectCellAt(row, column);
}

void VLKerningMatrix::keyPressEvent(QKeyEvent *event)
{
    const qint64 r = m_selectedRow, c = m_selectedColumn;
    bool moved = false;
    if (r >= 0 && c >= 0) {
        switch (event->key()) {
        case Qt::Key_Up: moved = tryToSelectAndModify(r - 1, c); break;
        case Qt::Key_Down: moved = tryToSelectAndModify(r + 1, c); break;
        case Qt::Key_Left: moved = c == 0 ? tryToSelectAndModify(r - 1, m_columns - 1) : tryToSelectAndModify(r, c - 1); break;
        case Qt::Key_Right:
            moved = cellStructAt(r, c + 1).isValid ? tryToSelectAndModify(r, c + 1) : tryToSelectAndModify(r + 1, 0);
            break;
        default: break;
        }
    }
    if (!moved) {
        // Left, Up, Right and Down are consecutive key codes, so the range covers the four arrows.
        // A key that moved nothing still goes to the base class.
        if (event->key() >= Qt::Key_Left && event->key() <= Qt::Key_Down)
            QApplication::beep();
        QWidget::keyPressEvent(event);
    }
}

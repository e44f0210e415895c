#pragma once

#include "library/librarytypes.h"
#include "print/textengine.h"

#include <QRawFont>
#include <QWidget>

#include <vector>

// A grid of glyphs of one face, drawn by glyph id, with one selected cell that the mouse and
// the arrow keys move. Every row's glyphs start at column 0; cells past them are empty.
class VLKerningMatrix : public QWidget
{
    Q_OBJECT

public:
    struct Cell {
        quint16 glyph = 0;
        bool isValid = false;
    };
    static constexpr int kCellSize = 30;

    explicit VLKerningMatrix(QWidget *parent = nullptr);

    // Reads the face (not a paint-time job); the size is in points.
    void setFont(const FontPtr &font, double size);
    void setFace(const TextEngine::FacePtr &face, double size);
    void setNumberOfRows(qint64 rows, qint64 columns);
    qint64 numberOfRows() const { return m_rows; }
    qint64 numberOfColumns() const { return m_columns; }
    // The cell, or a cleared spare one outside the grid (writes to it are lost).
    Cell &cellStructAt(qint64 row, qint64 column);
    quint16 selectedGlyph() const;
    qint64 selectedRow() const { return m_selectedColumn < 0 ? -1 : m_selectedRow; }
    qint64 selectedColumn() const { return m_selectedColumn; }
    bool selectCellAt(qint64 row, qint64 column);
    bool selectCellAtPoint(const QPointF &point);

    QSize sizeHint() const override;

signals:
    // The user or the owner selected another cell.
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool tryToSelectAndModify(qint64 row, qint64 column);
    void updateFrameSize();
    QRect visibleArea() const;

    qint64 m_rows = 0;
    qint64 m_columns = 0;
    qint64 m_selectedRow = -1;
    qint64 m_selectedColumn = -1;
    std::vector<Cell> m_cells;
    Cell m_spare;
    TextEngine::FacePtr m_face;
    QRawFont m_raw;
    double m_fontSize = 24;
};

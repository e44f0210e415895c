#pragma once

// The page configuration editor without its widget: the rows of a template as cells on a
// miniature page, where palette items and moved cells may be dropped, and what a drop changes.
// Cells hold their component dictionaries shared, so that an editor keeps changing the
// component it was loaded with while cells move around it.

#include "print/printconfiguration.h"

#include <QLineF>
#include <QList>
#include <QRectF>

#include <memory>
#include <optional>

class PageConfigModel
{
public:
    using ComponentPtr = std::shared_ptr<PrintConfig::Component>;
    static constexpr double kGap = 7;

    struct Position
    {
        int row = -1;
        int column = -1;
        bool isValid() const { return row >= 0 && column >= 0; }
        bool operator==(const Position &) const = default;
    };
    // Where a drop lands: into `row` before `column`, or with no column as a row of its own
    // inserted at `row`.
    struct DropTarget
    {
        int row = -1;
        std::optional<int> column;
        bool isValid() const { return row >= 0; }
        bool isNewRow() const { return isValid() && !column; }
        bool operator==(const DropTarget &) const = default;
    };

    // Takes the rows in (normalised: a default header and footer where missing), selects the
    // first cell of the first row.
    void load(const PrintConfig::Configuration &configuration);
    // The rows with the cells' current dictionaries.
    PrintConfig::Configuration configuration() const;

    int rowCount() const { return int(m_rows.size()); }
    int columnCount(int row) const;
    ComponentPtr component(Position position) const;
    int type(Position position) const;

    // The page is the view less a 7-point border; every change of it lays the cells out again.
    void setViewSize(const QSizeF &size);
    QRectF pageRect() const { return m_page; }
    QRectF frame(Position position) const;
    QRectF widenedFrame(Position position) const;
    // The first cell whose frame (or widened frame) holds the point.
    std::optional<Position> cellAt(const QPointF &point, bool widened = false) const;

    Position selected() const { return positionOf(m_selected); }
    ComponentPtr selectedComponent() const { return m_selected; }
    // False when the cell was selected already.
    bool select(Position position);
    // True for a cell of the first row that is neither the header nor a lone page break.
    bool comesAfterHeader(int row) const;

    // A move may start from the cell: never the header or footer, nor the last content
    // component of the template.
    bool canMove(Position position) const;
    DropTarget paletteDropTarget(const QPointF &point, int type) const;
    // The target of a moved cell, or an invalid one when the drop would change nothing or the
    // point is over no cell; `*overNoCell` says the latter (the cell is then removed).
    DropTarget moveDropTarget(const QPointF &point, Position from, bool *overNoCell = nullptr) const;

    // A new component of the type with its defaults; returns where it went.
    Position insertNew(int type, const DropTarget &target, qint64 infoTextSize = 12);
    Position move(Position from, const DropTarget &target);
    void remove(Position position);

    // The line that shows where a pending drop lands (empty when there is none).
    QLineF insertionMarker(const DropTarget &target) const;

    // Where the cell of the component stands now; invalid when it is gone.
    Position positionOf(const ComponentPtr &component) const;

private:
    struct Cell
    {
        ComponentPtr component;
        QRectF frame;
        QRectF widened;
    };
    DropTarget rawTarget(const QPointF &point, int draggedType, std::optional<Position> *cell) const;
    DropTarget clampedToBody(DropTarget target) const;
    void removeEmptyRows();
    void layout();

    QList<QList<Cell>> m_rows;
    QRectF m_page{kGap, kGap, 0, 0};
    ComponentPtr m_selected;
};

#pragma once

#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTreeView>

#include <functional>

// Gives a press on a cell that tracks the mouse (the font row cell's or a link cell's store
// arrow) to that cell until the release; any other press goes to the view as usual.
template <typename Base>
class CellTrackingView : public Base
{
public:
    using Base::Base;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool sendToCell(const QModelIndex &index, QMouseEvent *event);
    QPersistentModelIndex m_tracked;
};

// An outline whose information command opens the first selected row's item, and which tells
// its owner of double clicks before handling them as usual.
class ShortCutOutlineView : public CellTrackingView<QTreeView>
{
    Q_OBJECT

public:
    explicit ShortCutOutlineView(QWidget *parent = nullptr);
    // The first selected row, in the order shown.
    QModelIndex firstSelectedRow() const;

public slots:
    // With a row selected: infoRequested for it; nothing without.
    void info();

signals:
    void infoRequested(const QModelIndex &row);
    void didDoubleClickOnColumnRow(int column, int row);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// A table whose information command opens the owner's selected fonts.
class ShortCutTableView : public CellTrackingView<QTableView>
{
    Q_OBJECT

public:
    explicit ShortCutTableView(QWidget *parent = nullptr);

public slots:
    void info();

signals:
    void infoRequested();
};

// The classification lists: the first column's cells reach 16 points further left, and a
// selection is made only when the owner's rule agrees (a refused one clears the selection).
class ClassificationOutlineView : public QTreeView
{
    Q_OBJECT

public:
    // Rows asked for, and whether they extend the current selection.
    using SelectionRule = std::function<bool(const QModelIndexList &rows, bool extending)>;

    explicit ClassificationOutlineView(QWidget *parent = nullptr);
    // Without a rule every selection request is ignored.
    void setSelectionRule(SelectionRule rule) { m_rule = std::move(rule); }
    const SelectionRule &selectionRule() const { return m_rule; }
    // The classification panel's rule: exactly one row, not extending, with no image.
    static bool singleRowWithoutImage(const QModelIndexList &rows, bool extending);
    // The frame of a cell given the standard one; `columnLeft` is where the column starts.
    static QRect frameOfCell(int column, const QRect &frame, int columnLeft);

    void setModel(QAbstractItemModel *model) override;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    SelectionRule m_rule;
};

// The classification cell: an image and a name from a row of the classification lists, or a
// plain text cell shifted 1 point right and 3 down.
class ClassificationTableViewCell : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text's colour: light on a focused selection for rows with an image.
    static QColor textColor(const QStyleOptionViewItem &option, bool hasImage);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

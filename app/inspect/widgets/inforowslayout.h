#pragma once

#include <QLayout>
#include <QList>

#include <optional>

// The information rows: each row's title at the top right of the first column, its value at
// the top of the second, which takes the rest of the width; the rows keep their heights and
// the room left over stays below them. They are placed as a two-column grid would place
// them, but a new value only moves the widgets whose places change: a grid lays out and
// places every row again whenever one value's text changes, as it does on every face.
class InfoRowsLayout : public QLayout
{
public:
    explicit InfoRowsLayout(QWidget *parent);
    ~InfoRowsLayout() override;

    void addRow(QWidget *title, QWidget *value);
    // The title widget of a row, or null.
    QWidget *titleAt(int row) const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

    static constexpr int kMargin = 8;
    static constexpr int kColumnSpacing = 8;
    static constexpr int kRowSpacing = 4;

private:
    // The columns' widths as the items ask for them; kept until an item changes.
    struct Columns
    {
        int titleHint = 0;
        int titleMinimum = 0;
        int valueHint = 0;
        int valueMinimum = 0;
        bool hasTitles = false;
        bool hasValues = false;
        bool heightForWidth = false;
        int spacing() const { return hasTitles && hasValues ? kColumnSpacing : 0; }
    };
    const Columns &columns() const;
    // The value column's width within a contents width.
    int valueWidth(int contentsWidth) const;
    // The rows' heights at a contents width; hidden rows are 0 and take no spacing.
    QList<int> rowHeights(int contentsWidth) const;
    static int itemHeight(const QLayoutItem *item, int width);
    // The shown rows' heights by one measure of their items, with the spacing between them.
    int stackedHeight(QSize (QLayoutItem::*measure)() const) const;

    QList<QLayoutItem *> m_items; // title, value, title, value...
    mutable std::optional<Columns> m_columns;
    mutable int m_heightWidth = -1;
    mutable int m_height = 0;
};

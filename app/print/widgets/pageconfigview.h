#pragma once

// The miniature page on which a print template is composed, and the palettes whose items are
// dragged onto it.

#include "print/pageconfigmodel.h"

#include <QWidget>

class QMimeData;

namespace PrintDrag {
// A palette item's type as decimal text.
inline const QString kPaletteType = QStringLiteral("application/x-vlprinttoolbardragtype");
// A cell moved inside the page, its type as decimal text.
inline const QString kCellType = QStringLiteral("application/x-vlprintpagelayoutcontrolpboardtype");
} // namespace PrintDrag

// Draws a component's icon into the square (content types only).
void drawComponentIcon(QPainter &painter, int type, const QRectF &square, const QColor &color);
// The item that vanishes where a cell dragged off the page was let go: 64 by 64 points centred
// on the point, fading out; it deletes itself when the fade ends.
QWidget *showDisappearingItem(QWidget *window, int type, QPoint globalPoint);

class PageConfigView : public QWidget
{
    Q_OBJECT
public:
    explicit PageConfigView(QWidget *parent = nullptr);

    PageConfigModel &model() { return m_model; }
    const PageConfigModel &model() const { return m_model; }
    void loadConfiguration(const PrintConfig::Configuration &configuration);
    // Palette drops are refused while read-only (the font book takes no components).
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    // The text size of the information components added next.
    void setInfoTextSize(qint64 size) { m_infoTextSize = size > 0 ? size : 12; }
    PageConfigModel::DropTarget pendingDrop() const { return m_pending; }

    // Ends a move that left the page: the cell goes when it was let go over no cell.
    void finishMove();
    // Adds a component below the selected cell's row (before the footer), as the keyboard
    // adds palette items.
    void addBelowSelection(int type);

    QSize sizeHint() const override { return QSize(200, 260); }
    QSize minimumSizeHint() const override { return QSize(120, 160); }

signals:
    // The user changed the template (the rows are the model's).
    void configurationChanged();
    // A cell was selected; the editor of its type is to be shown.
    void cellSelected(PageConfigModel::ComponentPtr component, int type, bool comesAfterHeader);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void selectCell(PageConfigModel::Position position);
    bool updateTarget(const QMimeData *mime, const QPointF &point);

    PageConfigModel m_model;
    PageConfigModel::DropTarget m_pending;
    std::optional<QPoint> m_pressPoint;
    PageConfigModel::ComponentPtr m_dragged;
    bool m_markedForDeletion = false;
    bool m_readOnly = false;
    qint64 m_infoTextSize = 12;
};

// One column of palette items; an item is dragged, never clicked.
class PaletteView : public QWidget
{
    Q_OBJECT
public:
    explicit PaletteView(QWidget *parent = nullptr);
    void addItem(const QString &label, int type);
    void setReadOnly(bool readOnly);
    int itemCount() const { return int(m_items.size()); }
    QRectF itemRect(int index) const;
    // The drag data of an item; null while read-only.
    QMimeData *mimeDataForItem(int index) const;
    QSize sizeHint() const override;

signals:
    // Return or Space on the focused item: the keyboard's way to add what a drag adds.
    void itemActivated(int type);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Item
    {
        QString label;
        int type;
    };
    QList<Item> m_items;
    bool m_readOnly = false;
    int m_pressed = -1;
    int m_focused = 0;
    QPoint m_pressPoint;
};
